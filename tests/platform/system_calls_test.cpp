// The platform's system calls as every system implements them (run on Linux and, cross-built,
// under Wine): files by UTF-8 names, atomic replacement, mapping, calendar conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/atomic_file.h"
#include "platform/file_io.h"
#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/mapped_file.h"
#include "platform/process.h"
#include "platform/regular_file.h"
#include "platform/settings.h"

#ifdef _WIN32
#define NOMINMAX
#include <windows.h>
// After windows.h:
#include <devguid.h>
#include <setupapi.h>

#include "platform/port_map.h"
#endif

namespace orbidex {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own. Tests count the entries in it to show that nothing
// extra was left behind, so nothing else may be put there.
class SystemCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device seed;
        // The random suffix keeps runs that overlap out of each other's folder.
        folder = fs::temp_directory_path() / ("orbidex-system-" + std::to_string(seed()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        // With an error code remove_all reports failure instead of throwing, so a file that cannot
        // be deleted, such as one still open on Windows, does not fail the test during clean-up.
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
    // The length is given because a plain literal would end at the NUL: 7 letters, NUL, CR and LF
    // make 10 bytes. These are the bytes that string handling or text mode would lose or change.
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
    // The expected messages are built with ErrorText, so the test fixes which error is reported
    // and leaves its wording to the system.
    EXPECT_FALSE(ReadWholeFile(Path("não-existe.txt"), data, &error));
    EXPECT_EQ(error, Path("não-existe.txt") + ": " + ErrorText(ENOENT));

    EXPECT_FALSE(ReadWholeFile(Utf8Text(folder), data, &error));
    EXPECT_EQ(error, Utf8Text(folder) + ": " + ErrorText(EISDIR));

    ASSERT_TRUE(WriteFileAtomically(Path("grande.bin"), std::string(100, 'x'), &error));
    // The last argument is a size limit. 100 bytes against 99 must fail as too big, and no partial
    // data may be handed back.
    EXPECT_FALSE(ReadWholeFile(Path("grande.bin"), data, &error, 99));
    EXPECT_EQ(error, Path("grande.bin") + ": " + ErrorText(EFBIG));
    EXPECT_TRUE(data.empty());

    // The writer does not create missing folders, and its error names the target that was asked
    // for, not a temporary file.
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
        // Closed explicitly because a write error can surface as late as the close, and a
        // destructor has no way to return it.
        ASSERT_TRUE(file->Close(&error)) << error;
    }
    auto file = SystemFile::Open(path, SystemFile::Mode::Read, &error);
    ASSERT_TRUE(file) << error;
    // "abc\ndef" is 7 bytes; text mode on Windows would have stored 8, with a CR before the LF.
    EXPECT_EQ(file->Size(), std::optional<uint64_t>(7));
    char buffer[16];
    EXPECT_EQ(file->Read(buffer, sizeof buffer, &error), 7);
    EXPECT_EQ(std::string(buffer, 7), "abc\ndef");
    // At the end of the file a read gives 0, which callers can tell from a failure.
    EXPECT_EQ(file->Read(buffer, sizeof buffer, &error), 0);
}

TEST_F(SystemCalls, FoldersAreWritableOrNot) {
    EXPECT_TRUE(IsFolderWritable(Utf8Text(folder)));
    EXPECT_FALSE(IsFolderWritable(Path("pasta-que-falta")));
    // The folder comes back with its separator at the end, so a file name can be appended
    // directly.
    const std::string user = UserDataFolder();
    ASSERT_FALSE(user.empty());
    EXPECT_TRUE(IsPathSeparator(user.back())) << user;
    const std::string exe = RunningExecutableFolder();
    EXPECT_TRUE(fs::is_directory(Utf8Path(exe))) << exe;
}

TEST(LocalTime, CalendarConversionsAreEachOthersInverse) {
    // Includes the epoch, a leap day and the largest signed 32-bit time. At the epoch a zone west
    // of Greenwich is still in 1969, so the local check needs negative instants: three hours
    // behind UTC, t = 0 gives -10800 on both sides.
    const std::time_t instants[] = {0, 951782400 /* 29/02/2000 */, 1797300000, 2147483647};
    for (std::time_t t : instants) {
        const std::tm utc = UtcTime(t);
        EXPECT_EQ(UtcInstant(utc), t);
        // Local time is UTC moved by the zone's offset at that instant.
        EXPECT_EQ(UtcInstant(LocalTime(t)) - t, UtcOffsetSeconds(t)) << t;
    }
    // tm_mon counts from 0, so 1 is February; tm_year counts from 1900, so 100 is 2000.
    const std::tm leap = UtcTime(951782400);
    EXPECT_EQ(leap.tm_mday, 29);
    EXPECT_EQ(leap.tm_mon, 1);
    EXPECT_EQ(leap.tm_year, 100);
}

// Reading either device would succeed and look like an empty file, so the refusal has to come from
// a check on what the path is.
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

// Only the last component counts, without regard to case. What follows its first dot is ignored,
// and so are spaces before that dot: "lpt9.bin.old" is judged as "lpt9" and "NUL .txt" as "NUL". A
// path that ends in a separator has an empty last component, so "C:\COM5\" is no device.
TEST(DeviceNames, TheNamesWindowsKeepsForDevicesInEveryFolder) {
    // COM and LPT need exactly one digit from 1 to 9, so COM0 and COM10 are ordinary names. The
    // superscript digit one, C2 B9 in UTF-8, counts as a digit too.
    const struct {
        const char* path;
        bool device;
    } cases[] = {
        {"NUL", true},          {"nul", true},           {"Nul.txt", true},
        {"CON", true},          {"prn.c2k", true},       {"AUX", true},
        {"COM1", true},         {"com5.c2k", true},      {"COM9", true},
        {"LPT1", true},         {"lpt9.bin.old", true},  {"C:\\pasta\\NUL.c2k", true},
        {"pasta/CON", true},    {"C:NUL", true},         {"NUL .txt", true},
        {"COM1:", true},        {"CONIN$", true},        {"com\xC2\xB9", true},
        {"COM0", false},        {"COM10", false},        {"LPT", false},
        {"NULL", false},        {"CONSOLE.txt", false},  {"nul\\arquivo.txt", false},
        {"arquivo.nul", false}, {"bancada.c2k", false},  {"", false},
        {"xNUL", false},        {"C:\\COM5\\", false}, {"cópia.c2k", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWindowsDeviceName(c.path), c.device) << c.path;
}

// A device given as a file name is refused by every file call, before it is opened: opening
// COM5 would take the port from the program talking to the printer.
TEST_F(SystemCalls, DevicesGivenAsFileNamesAreRefusedByEveryFileCall) {
#ifdef _WIN32
    // Neither a folder in front nor an extension behind makes these ordinary files, hence the two
    // paths inside the test folder.
    const std::string devices[] = {"NUL", "con", "nul.txt", Utf8Text(folder) + "\\COM5.c2k",
                                   Utf8Text(folder) + "/Lpt1", "PRN.usr", "aux"};
#else
    // /dev/zero has no end, so a reader that got as far as opening it could go on reading without
    // limit.
    const std::string devices[] = {"/dev/null", "/dev/zero"};
#endif
    for (const std::string& device : devices) {
        const std::string refused = device + ": é um dispositivo, não um arquivo comum";
        // The same string serves every call in turn, so each failure must replace the previous
        // message and not add to it.
        std::string error, data;
        EXPECT_FALSE(CheckRegularTarget(device, &error)) << device;
        EXPECT_EQ(error, refused);
        // Where a new file is renamed into place, a write with enough rights could put an ordinary
        // file where the device node was.
        EXPECT_FALSE(WriteFileAtomically(device, "x", &error)) << device;
        EXPECT_EQ(error, refused);
        EXPECT_FALSE(ReadWholeFile(device, data, &error)) << device;
        EXPECT_EQ(error, refused);
        MappedFile mapped;
        EXPECT_FALSE(mapped.Open(device, &error)) << device;
        EXPECT_EQ(error, refused);
#ifdef _WIN32
        EXPECT_FALSE(SystemFile::Open(device, SystemFile::Mode::Replace, &error)) << device;
        EXPECT_EQ(error, refused);
#endif
    }
    // Nothing was made in their place.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0);
}

TEST(PathJoining, FoldersAndRelativeNamesJoinWithTheSystemsSeparator) {
    // The folder may come with or without its final separator. An empty folder yields the relative
    // name alone, since a separator in front would make it start at the root. On Windows the
    // forward slashes of both parts become backslashes.
    const struct {
        const char* folder;
        const char* relative;
        const char* joined;
    } cases[] = {
#ifdef _WIN32
        {"C:\\Orbidex\\", "c2k/NS123.c2k", "C:\\Orbidex\\c2k\\NS123.c2k"},
        {"C:\\Orbidex", "c2k/bancos.txt", "C:\\Orbidex\\c2k\\bancos.txt"},
        {"C:/Orbidex/", "c2k/a.c2k", "C:\\Orbidex\\c2k\\a.c2k"},
        {"", "c2k/x.c2k", "c2k\\x.c2k"},
#else
        {"/opt/orbidex/", "c2k/NS123.c2k", "/opt/orbidex/c2k/NS123.c2k"},
        {"", "c2k/x.c2k", "c2k/x.c2k"},
        {"/opt/orbidex", "c2k/bancos.txt", "/opt/orbidex/c2k/bancos.txt"},
#endif
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinPath(c.folder, c.relative), c.joined) << c.folder << " + " << c.relative;
}

// Accented names through the C streams and std::filesystem, as macro recording and the file
// checks use them: the name on the disk is the one asked for.
TEST_F(SystemCalls, AccentedNamesReachTheDiskThroughCStreamsAndFilesystem) {
    const std::string name = "cópia da bancada.b2k";
    const std::string path = Path(name);
    // Binary mode matters for the size check below: the line is 11 bytes in UTF-8, and text mode
    // on Windows would make it 12.
    std::FILE* file = OpenCFile(path, "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_GE(std::fputs("linha çã\n", file), 0);
    EXPECT_EQ(std::fclose(file), 0);
    std::error_code ec;
    EXPECT_TRUE(fs::is_regular_file(Utf8Path(path), ec));
    // On failure this overload returns the largest possible value instead of throwing, so the
    // comparison fails as it should.
    EXPECT_EQ(fs::file_size(Utf8Path(path), ec), std::string("linha çã\n").size());
    ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // Reads the name back from the folder listing. Opening the same path again would not notice a
    // name garbled the same way both times.
    EXPECT_EQ(Utf8Text(fs::directory_iterator(folder)->path().filename()), name);
    std::string data, error;
    ASSERT_TRUE(ReadWholeFile(path, data, &error)) << error;
    EXPECT_EQ(data, "linha çã\n");
}

#ifdef _WIN32
// An installed copy lives under Program Files, writable or not (Wine lets anyone write there).
TEST(ProgramsFolderTest, ProgramFilesAndNothingElse) {
    wchar_t buffer[MAX_PATH];
    // Zero means the variable is not set, and the cases below would then have no folder to build
    // on.
    ASSERT_GT(::GetEnvironmentVariableW(L"ProgramFiles", buffer, MAX_PATH), 0u);
    std::string programs = Utf8Text(fs::path(buffer));
    std::string lower = programs;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which bytes of accented letters can be.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Case and the kind of separator do not matter, and the folder counts as inside itself. The
    // "X" case shows that a matching prefix is not enough: the match must end at a separator or at
    // the end of the path.
    const struct {
        std::string folder;
        bool programs;
    } cases[] = {
        {programs + "\\Orbidex\\", true},
        {programs + "/Orbidex", true},
        {lower + "\\orbidex\\bin\\", true},
        {programs, true},
        {programs + "X\\Orbidex\\", false},
        {Utf8Text(fs::temp_directory_path()), false},
        {UserDataFolder(), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsProgramsFolder(c.folder), c.programs) << c.folder;
}

// A port as Device Manager lists it: a device of the Ports class whose device key names its
// COM port. Registering one needs an administrator (Wine's prefix user is one).
class DeviceManagerPort {
  public:
    // Works through the registration step by step and, since a constructor returns nothing, leaves
    // the code of a failed SetupDi step in error_ for the test to ask about. The object may then
    // be only partly set up, which the destructor allows for.
    DeviceManagerPort(const wchar_t* portName, const wchar_t* friendlyName) {
        devices_ = ::SetupDiCreateDeviceInfoList(&GUID_DEVCLASS_PORTS, nullptr);
        // SetupDi calls reject the structure unless its size is filled in first.
        device_.cbSize = sizeof device_;
        // The order matters: the list must exist before a device can be created in it, and the
        // device before it can be registered. The || chain stops at the first step that fails.
        if (devices_ == INVALID_HANDLE_VALUE ||
            !::SetupDiCreateDeviceInfoW(devices_, L"OrbidexTestPort", &GUID_DEVCLASS_PORTS, nullptr,
                                        nullptr, DICD_GENERATE_ID, &device_) ||
            !::SetupDiRegisterDeviceInfo(devices_, &device_, 0, nullptr, nullptr, nullptr)) {
            // Read at once, before another system call can replace it; the test tells missing
            // rights from other failures by this code.
            error_ = ::GetLastError();
            return;
        }
        // Set as soon as the device is known to the system, so the destructor removes it even if
        // naming it fails below.
        registered_ = true;
        // The size is in bytes and includes the final NUL, at two bytes per wchar_t on Windows.
        // "COM41" would take (5 + 1) * 2 = 12.
        const DWORD friendlyBytes = static_cast<DWORD>((std::wcslen(friendlyName) + 1) * 2);
        // The device's key can be created only once the device is registered, so this cannot move
        // above the registration.
        HKEY key = ::SetupDiCreateDevRegKeyW(devices_, &device_, DICS_FLAG_GLOBAL, 0, DIREG_DEV,
                                             nullptr, nullptr);
        if (!::SetupDiSetDeviceRegistryPropertyW(devices_, &device_, SPDRP_FRIENDLYNAME,
                                                 reinterpret_cast<const BYTE*>(friendlyName),
                                                 friendlyBytes) ||
            key == INVALID_HANDLE_VALUE) {
            error_ = ::GetLastError();
            return;
        }
        ::RegSetValueExW(key, L"PortName", 0, REG_SZ, reinterpret_cast<const BYTE*>(portName),
                         static_cast<DWORD>((std::wcslen(portName) + 1) * 2));
        ::RegCloseKey(key);
    }
    // Takes the device out of the system first, because that call still needs the list, and then
    // frees the list. The test relies on this to see the port disappear.
    ~DeviceManagerPort() {
        if (registered_) ::SetupDiRemoveDevice(devices_, &device_);
        if (devices_ != INVALID_HANDLE_VALUE) ::SetupDiDestroyDeviceInfoList(devices_);
    }
    DWORD Error() const { return error_; }

  private:
    HDEVINFO devices_ = INVALID_HANDLE_VALUE;
    SP_DEVINFO_DATA device_{};
    bool registered_ = false;
    DWORD error_ = 0;
};

// Ports are named as Device Manager names them, where it has a name for them.
TEST(WindowsPortsTest, DeviceManagerNamesThePorts) {
    // The machine's own ports are not known in advance, so the listing is kept as text and
    // compared with the one made after the test port is gone.
    std::string before;
    for (const PortMapEntry& e : SystemPortMap()) before += e.name + " ";
    {
        // Lives only to the end of this block, so the port is unregistered before the second
        // listing.
        DeviceManagerPort port(L"COM41", L"USB Serial Port (COM41)");
        // Missing rights say nothing about the code under test, so the test is skipped. The skip
        // returns from the test, and the destructor still runs.
        if (port.Error() == ERROR_ACCESS_DENIED) GTEST_SKIP() << "needs an administrator";
        ASSERT_EQ(port.Error(), 0u);
        const std::vector<PortMapEntry> map = SystemPortMap();
        const auto com41 = std::find_if(map.begin(), map.end(),
                                        [](const PortMapEntry& e) { return e.name == "COM41"; });
        ASSERT_NE(com41, map.end()) << "listed: " << before;
        // The "\\.\" prefix is what lets Windows open ports numbered 10 and above by name.
        EXPECT_EQ(com41->device, "\\\\.\\COM41");
        EXPECT_EQ(com41->description, "USB Serial Port (COM41)");
    }
    std::string after;
    for (const PortMapEntry& e : SystemPortMap()) after += e.name + " ";
    EXPECT_EQ(after, before);
}

// The command line and the window share the user's registry key.
TEST(UserSettingsTest, NumbersLiveInTheUsersRegistryKey) {
    const auto store = OpenUserSettings();
    EXPECT_FALSE(store->ReadInt("TesteOrbidexAusente").has_value());
    store->WriteInt("TesteOrbidex", -1);
    // A second store reads the value back, so it must have reached the registry and not just the
    // first object. The -1 shows that the sign survives.
    EXPECT_EQ(OpenUserSettings()->ReadInt("TesteOrbidex"), -1);
    store->WriteInt("TesteOrbidex", 5);
    EXPECT_EQ(OpenUserSettings()->ReadInt("TesteOrbidex"), 5);
}

// The window writes through QSettings: an int as REG_DWORD, a qint64 as REG_QWORD, anything
// else as REG_SZ text; whatever is a number in range is read as one.
TEST(UserSettingsTest, NumbersAreReadAsQSettingsWritesThem) {
    const wchar_t* key = L"Software\\KESTRA\\VORNA\\TR";
    // 1 << 40 is 1099511627776, far beyond 32 bits: it must read as missing and not be cut down to
    // its low half, which is 0.
    const int64_t quad = 115200, huge = 1LL << 40;
    const DWORD dword = 0xFFFFFFFF;  // -1 as QSettings writes it
    // The byte counts of the texts include the final NUL at two bytes per character: "-12" takes
    // (3 + 1) * 2 = 8, and "99999999999" takes 24.
    const struct {
        DWORD type;
        std::string bytes;
        std::optional<int32_t> read;
    } cases[] = {
        {REG_DWORD, std::string(reinterpret_cast<const char*>(&dword), 4), -1},
        {REG_QWORD, std::string(reinterpret_cast<const char*>(&quad), 8), 115200},
        {REG_QWORD, std::string(reinterpret_cast<const char*>(&huge), 8), std::nullopt},
        {REG_SZ, std::string(reinterpret_cast<const char*>(L"5"), 4), 5},
        {REG_SZ, std::string(reinterpret_cast<const char*>(L"-12"), 8), -12},
        {REG_SZ, std::string(reinterpret_cast<const char*>(L"true"), 10), std::nullopt},
        {REG_SZ, std::string(reinterpret_cast<const char*>(L""), 2), std::nullopt},
        {REG_SZ, std::string(reinterpret_cast<const char*>(L"99999999999"), 24), std::nullopt},
        {REG_BINARY, "\x05\x00\x00\x00", std::nullopt},
    };
    for (const auto& c : cases) {
        // Creates the key if it is not there yet. Every case overwrites the same value, type
        // included, so a single delete after the loop clears up.
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key, L"TesteOrbidexTipo", c.type,
                                    c.bytes.data(), static_cast<DWORD>(c.bytes.size())),
                  ERROR_SUCCESS);
        EXPECT_EQ(OpenUserSettings()->ReadInt("TesteOrbidexTipo"), c.read)
            << "type " << c.type << ", " << c.bytes.size() << " bytes";
    }
    ::RegDeleteKeyValueW(HKEY_CURRENT_USER, key, L"TesteOrbidexTipo");
}
#endif

}  // namespace
}  // namespace orbidex
