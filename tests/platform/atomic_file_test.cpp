/*
 * Checks that a file is replaced as a whole or not at all: after a committed write, an abandoned
 * one, a failed one or a signal, the folder holds one complete file and no temporary one. The
 * writer puts new content into a temporary file beside the target, and that takes the target's
 * place on commit. Each test works in a folder of its own, so counting the entries is enough to
 * find a leftover.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "platform/temp_files.h"

using namespace orbidex;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char name[] = "/tmp/orbidex-atomic-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { fs::remove_all(dir_); }
    size_t EntryCount() const {
        return static_cast<size_t>(
            std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    std::string dir_;
};

TEST_F(AtomicFileTest, ReplacesContentAndLeavesNoTemporaryFile) {
    std::string path = dir_ + "/a.bin";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old content, longer")));
    ::chmod(path.c_str(), 0600);
    // The explicit length keeps the zero byte and the "x" after it; a plain literal would end at
    // "new". The content is also shorter than the old one, so a leftover tail would show.
    ASSERT_TRUE(WriteFileAtomically(path, std::string("new\0x", 5)));
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, std::string("new\0x", 5));
    EXPECT_EQ(EntryCount(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // a replaced file keeps its mode
}

// Ctrl+C, SIGTERM or SIGHUP ending a program halfway through a write leaves the old file and
// no temporary file; the process still ends by the signal.
TEST_F(AtomicFileTest, ExitSignalMidWriteLeavesNoTemporaryFile) {
    const std::string path = dir_ + "/a.bin";
    ASSERT_TRUE(WriteFileAtomically(path, std::string("old")));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        // The child writes one byte once its temporary file exists, so the signal cannot come too
        // early. If the child fails and exits, the pipe closes, the read returns 0 and the test
        // fails instead of hanging.
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // Installed in the child, after the fork, so the test program keeps its own signal
            // handling.
            RemoveTemporaryFilesOnExitSignals();
            AtomicFileWriter writer(path);
            // _exit skips the exit handlers and buffered output that the child inherited from the
            // test program.
            if (!writer.Open() || !writer.Write(std::string("half of the new"))) ::_exit(3);
            (void)!::write(ready[1], "w", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        ASSERT_EQ(EntryCount(), 2u);  // the file and the temporary one
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Cleaning up must not turn the signal into a normal exit: the parent has to see a death
        // by that same signal.
        EXPECT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(EntryCount(), 1u);
        std::string back;
        ASSERT_TRUE(ReadWholeFile(path, back));
        EXPECT_EQ(back, "old");
    }
}

TEST_F(AtomicFileTest, UncommittedWriteLeavesTheOldFile) {
    std::string path = dir_ + "/keep.txt";
    ASSERT_TRUE(WriteFileAtomically(path, "kept"));
    {
        // The inner block ends the writer's life before the checks, since its destructor is what
        // removes the temporary file.
        AtomicFileWriter writer(path);
        ASSERT_TRUE(writer.Open());
        ASSERT_TRUE(writer.Write("half of a new"));
    }  // no Commit: as after a failure part-way
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, "kept");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST_F(AtomicFileTest, FailuresCarryTheSystemMessage) {
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(dir_ + "/missing/x.c2k", "x", &error));
    EXPECT_EQ(error, dir_ + "/missing/x.c2k: arquivo ou pasta inexistente");

    std::string data;
    EXPECT_FALSE(ReadWholeFile(dir_ + "/nothing", data, &error));
    EXPECT_EQ(error, dir_ + "/nothing: arquivo ou pasta inexistente");
    EXPECT_FALSE(ReadWholeFile(dir_, data, &error));
    EXPECT_EQ(error, dir_ + ": é uma pasta, não um arquivo");

    ASSERT_TRUE(WriteFileAtomically(dir_ + "/big", std::string(100, 'x')));
    // The last argument is the largest size accepted, inclusive: 100 bytes fail with 99 and pass
    // with 100.
    EXPECT_FALSE(ReadWholeFile(dir_ + "/big", data, &error, 99));
    EXPECT_TRUE(ReadWholeFile(dir_ + "/big", data, &error, 100));
}

TEST_F(AtomicFileTest, FailedWriteIsReportedAndTheOldFileStays) {
    std::string path = dir_ + "/out.txt";
    ASSERT_TRUE(WriteFileAtomically(path, "previous"));
    // A file-size limit makes write() fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Lowers the soft limit alone, so the old value can be set again without privileges. With
    // SIGXFSZ ignored, writing past 1000 of the 5000 bytes fails with an error instead of killing
    // the process.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    bool ok = WriteFileAtomically(path, std::string(5000, 'x'), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // Checked after the limit is restored, because it holds for every file the process writes, the
    // test's own output included.
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("arquivo grande demais"), std::string::npos) << error;
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, back));
    EXPECT_EQ(back, "previous");
    EXPECT_EQ(EntryCount(), 1u);
}

TEST(SafeFileNamePart, KeepsOnlyHarmlessCharacters) {
    // Letters and digits stay; dots, slashes, spaces, backslashes, colons and the byte E7 are
    // dropped, not replaced. The result can therefore be empty, and different inputs can give the
    // same name.
    EXPECT_EQ(SafeFileNamePart("QZ0101BR00001234"), "QZ0101BR00001234");
    EXPECT_EQ(SafeFileNamePart("../../etc/passwd"), "etcpasswd");
    EXPECT_EQ(SafeFileNamePart("AB 12\\x/y\xE7:"), "AB12xy");
    EXPECT_EQ(SafeFileNamePart(""), "");
}

}  // namespace
