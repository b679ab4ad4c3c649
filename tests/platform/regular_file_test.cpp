// Files a user names: every opener refuses what is not a regular file at once (a FIFO would
// make it wait for a writer forever) and says what it is; a regular file still reads and
// writes as before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "platform/atomic_file.h"
#include "platform/mapped_file.h"
#include "platform/regular_file.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

class RegularFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/orbidex-regular-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        fifo_ = dir_ + "/fifo";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        folder_ = dir_ + "/folder";
        fs::create_directory(folder_);
        regular_ = dir_ + "/regular";
        ASSERT_TRUE(WriteFileAtomically(regular_, "abc"));
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Runs `open` with a deadline; a FIFO opener that blocks is released by opening the FIFO's
    // other side, so a hang fails the case instead of the whole run.
    static bool Finishes(const std::function<void()>& open, const std::string& fifo) {
        auto done = std::async(std::launch::async, open);
        if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
        const int other = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        done.wait();
        if (other >= 0) ::close(other);
        return false;
    }

    std::string dir_, fifo_, folder_, regular_;
};

TEST_F(RegularFileTest, EveryOpenerRefusesFifosFoldersAndDevicesAtOnce) {
    struct Opener {
        const char* name;
        std::function<bool(const std::string&, std::string*)> open;
    };
    const Opener openers[] = {
        {"OpenRegularFile",
         [](const std::string& p, std::string* e) {
             const int fd = OpenRegularFile(p, e);
             if (fd >= 0) ::close(fd);
             return fd >= 0;
         }},
        {"ReadWholeFile",
         [](const std::string& p, std::string* e) {
             std::string data;
             return ReadWholeFile(p, data, e);
         }},
        {"ReadFilePrefix",
         [](const std::string& p, std::string* e) {
             std::string data;
             return ReadFilePrefix(p, 11, data, e);
         }},
        {"MappedFile",
         [](const std::string& p, std::string* e) { return MappedFile().Open(p, e); }},
        {"WriteFileAtomically",
         [](const std::string& p, std::string* e) { return WriteFileAtomically(p, "new", e); }},
        {"CheckRegularTarget",
         [](const std::string& p, std::string* e) { return CheckRegularTarget(p, e); }},
    };
    struct Kind {
        std::string path;
        const char* said;
    };
    const Kind kinds[] = {
        {fifo_, "é um FIFO (pipe)"}, {folder_, "é uma pasta"}, {"/dev/null", "é um dispositivo"}};
    for (const Opener& opener : openers) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(std::string(opener.name) + " on " + kind.path);
            bool ok = true;
            std::string error;
            ASSERT_TRUE(Finishes([&] { ok = opener.open(kind.path, &error); }, fifo_)) << "hung";
            EXPECT_FALSE(ok);
            EXPECT_EQ(error,
                      kind.path + ": " + kind.said +
                          (kind.path == folder_ ? ", não um arquivo" : ", não um arquivo comum"));
        }
        SCOPED_TRACE(opener.name);
        std::string error;
        EXPECT_TRUE(opener.open(regular_, &error)) << error;
    }
    // Nothing was put in place of the FIFO or into the folder.
    EXPECT_EQ(fs::status(fifo_).type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(folder_));
    std::string data;
    ASSERT_TRUE(ReadWholeFile(regular_, data));
    EXPECT_EQ(data, "new");
}

TEST_F(RegularFileTest, ANewFileIsATargetAndASymbolicLinkCountsAsWhatItPointsTo) {
    EXPECT_TRUE(CheckRegularTarget(dir_ + "/new"));
    fs::create_symlink(regular_, dir_ + "/to-regular");
    fs::create_symlink(fifo_, dir_ + "/to-fifo");
    EXPECT_TRUE(CheckRegularTarget(dir_ + "/to-regular"));
    std::string error;
    EXPECT_FALSE(CheckRegularTarget(dir_ + "/to-fifo", &error));
    EXPECT_NE(error.find("FIFO"), std::string::npos);
    std::string data;
    EXPECT_TRUE(ReadFilePrefix(dir_ + "/to-regular", 2, data));
    EXPECT_EQ(data, "ab");
}

}  // namespace
}  // namespace orbidex
