// The platform's system calls as every system implements them (run on Linux and, cross-built,
// under Wine): files by UTF-8 names, atomic replacement, mapping, calendar conversions.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/mapped_file.h"
#include "platform/process.h"
#include "platform/settings.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

class SystemCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        folder = fs::temp_directory_path() / ("orbidex-system-" + std::to_string(seed()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // A path under the test folder whose name is not ASCII: it must survive as UTF-8.
    std::string Path(const std::string& name) const { return Utf8Text(folder) + "/" + name; }

    fs::path folder;
};

TEST_F(SystemCalls, FilesWithAccentedNamesAreWrittenReplacedAndReadBack) {
    const std::string path = Path("configuração.c2k");
    std::string error;
    ASSERT_TRUE(WriteFileAtomically(path, "primeira", &error)) << error;
    ASSERT_TRUE(WriteFileAtomically(path, std::string("segunda\0\r\n", 10), &error)) << error;
    std::string data;
    ASSERT_TRUE(ReadWholeFile(path, data, &error)) << error;
    EXPECT_EQ(data, std::string("segunda\0\r\n", 10));  // bytes as written, no text mode
    EXPECT_TRUE(fs::exists(Utf8Path(path)));
    // No temporary file left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    MappedFile mapped;
    ASSERT_TRUE(mapped.Open(path, &error)) << error;
    EXPECT_EQ(mapped.Data(), std::string_view("segunda\0\r\n", 10));
}

TEST_F(SystemCalls, FailuresNameTheFileAndTheReason) {
    std::string data, error;
    EXPECT_FALSE(ReadWholeFile(Path("não-existe.txt"), data, &error));
    EXPECT_EQ(error, Path("não-existe.txt") + ": " + ErrorText(ENOENT));

    EXPECT_FALSE(ReadWholeFile(Utf8Text(folder), data, &error));
    EXPECT_EQ(error, Utf8Text(folder) + ": " + ErrorText(EISDIR));

    ASSERT_TRUE(WriteFileAtomically(Path("grande.bin"), std::string(100, 'x'), &error));
    EXPECT_FALSE(ReadWholeFile(Path("grande.bin"), data, &error, 99));
    EXPECT_EQ(error, Path("grande.bin") + ": " + ErrorText(EFBIG));
    EXPECT_TRUE(data.empty());

    AtomicFileWriter writer(Path("pasta-que-falta/arquivo.txt"));
    EXPECT_FALSE(writer.Open());
    EXPECT_EQ(writer.Error(), Path("pasta-que-falta/arquivo.txt") + ": " + ErrorText(ENOENT));
}

TEST_F(SystemCalls, SystemFileWritesReadsAndReportsItsSize) {
    const std::string path = Path("fita.bin");
    std::string error;
    {
        auto file = SystemFile::Open(path, SystemFile::Mode::Replace, &error);
        ASSERT_TRUE(file) << error;
        ASSERT_TRUE(file->Write("abc\ndef", 7, &error)) << error;
        ASSERT_TRUE(file->Close(&error)) << error;
    }
    auto file = SystemFile::Open(path, SystemFile::Mode::Read, &error);
    ASSERT_TRUE(file) << error;
    EXPECT_EQ(file->Size(), std::optional<uint64_t>(7));
    char buffer[16];
    EXPECT_EQ(file->Read(buffer, sizeof buffer, &error), 7);
    EXPECT_EQ(std::string(buffer, 7), "abc\ndef");
    EXPECT_EQ(file->Read(buffer, sizeof buffer, &error), 0);
}

TEST_F(SystemCalls, FoldersAreWritableOrNot) {
    EXPECT_TRUE(IsFolderWritable(Utf8Text(folder)));
    EXPECT_FALSE(IsFolderWritable(Path("pasta-que-falta")));
    const std::string user = UserDataFolder();
    ASSERT_FALSE(user.empty());
    EXPECT_TRUE(IsPathSeparator(user.back())) << user;
    const std::string exe = RunningExecutableFolder();
    EXPECT_TRUE(fs::is_directory(Utf8Path(exe))) << exe;
}

TEST(LocalTime, CalendarConversionsAreEachOthersInverse) {
    const std::time_t instants[] = {0, 951782400 /* 29/02/2000 */, 1797300000, 2147483647};
    for (std::time_t t : instants) {
        const std::tm utc = UtcTime(t);
        EXPECT_EQ(UtcInstant(utc), t);
        // Local time is UTC moved by the zone's offset at that instant.
        EXPECT_EQ(UtcInstant(LocalTime(t)) - t, UtcOffsetSeconds(t)) << t;
    }
    const std::tm leap = UtcTime(951782400);
    EXPECT_EQ(leap.tm_mday, 29);
    EXPECT_EQ(leap.tm_mon, 1);
    EXPECT_EQ(leap.tm_year, 100);
}

TEST(SystemFileTest, DevicesAreNotFilesToRead) {
#ifdef _WIN32
    const std::string device = "NUL";
#else
    const std::string device = "/dev/null";
#endif
    std::string error;
    EXPECT_FALSE(SystemFile::Open(device, SystemFile::Mode::Read, &error).has_value());
    EXPECT_EQ(error, device + ": é um dispositivo, não um arquivo comum");
}

#ifdef _WIN32
// The command line and the window share the user's registry key.
TEST(UserSettingsTest, NumbersLiveInTheUsersRegistryKey) {
    const auto store = OpenUserSettings();
    EXPECT_FALSE(store->ReadInt("TesteOrbidexAusente").has_value());
    store->WriteInt("TesteOrbidex", -1);
    EXPECT_EQ(OpenUserSettings()->ReadInt("TesteOrbidex"), -1);
    store->WriteInt("TesteOrbidex", 5);
    EXPECT_EQ(OpenUserSettings()->ReadInt("TesteOrbidex"), 5);
}
#endif

}  // namespace
}  // namespace orbidex
