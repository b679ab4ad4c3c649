// The state file given with --state: a FIFO, a folder or a device is refused at once with a
// message that says what it is, instead of the printer waiting on it before it starts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "vprinter/printer_state.h"

namespace orbidex::vprinter {
namespace {

namespace fs = std::filesystem;

TEST(StateFile, RefusesWhatIsNotARegularFileAtOnce) {
    char name[] = "/tmp/orbidex-state-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    const std::string dir = name, fifo = dir + "/fifo", folder = dir + "/folder";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);

    struct Case {
        std::string path;
        std::string error;
    };
    const Case cases[] = {
        {fifo, fifo + ": é um FIFO (pipe), não um arquivo comum"},
        {folder, folder + ": é uma pasta, não um arquivo"},
        {"/dev/null", "/dev/null: é um dispositivo, não um arquivo comum"},
        {dir + "/missing", dir + "/missing: arquivo ou pasta inexistente"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        auto read = std::async(std::launch::async, [&] {
            StateFile file;
            return StateFile::Read(c.path, file, &error);
        });
        if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // Waiting on the FIFO for a writer: one that comes and goes ends the read (at its
            // end of file), so the case fails instead of hanging.
            const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
            read.wait();
            ADD_FAILURE() << "the read waited on " << c.path;
            continue;
        }
        EXPECT_FALSE(read.get());
        EXPECT_EQ(error, c.error);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orbidex::vprinter
