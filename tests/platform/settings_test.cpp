// The settings file orbidexctl shares with the desktop application.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/settings.h"

using namespace orbidex;

namespace {

namespace fs = std::filesystem;

// Gives each test the path of a settings file whose folders do not exist yet, so a test starts
// without settings and must create what it needs.
class IniSettings : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("settings-test-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        path_ = (dir_ / "KESTRA" / "VORNA.conf").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Content() const {
        std::ifstream in(path_);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
    std::string path_;
};

}  // namespace

TEST_F(IniSettings, WritesIntoTheGroupAndKeepsEveryOtherLine) {
    IniFileSettings settings(path_);
    EXPECT_EQ(settings.ReadInt("UltimaPorta"), std::nullopt);  // no file yet
    settings.WriteInt("UltimaPorta", 3);                       // creates folder and file
    EXPECT_EQ(Content(), "[TR]\nUltimaPorta=3\n");

    // Replaces the whole file behind the existing `settings` object, so the calls below pass only
    // if it reads the file again instead of relying on what it wrote earlier.
    std::ofstream(path_)
        << "[General]\nEstado=7\n\n[TR]\nHorarioVerao=1\nEstado=-1\n\n[Outro]\nx=y\n";
    settings.WriteInt("UltimaVelocidade", 115200);
    settings.WriteInt("Estado", 4);
    // A known key changes in place; a new one goes after the group's last key, before the blank
    // line that sets off the next group.
    EXPECT_EQ(Content(),
              "[General]\nEstado=7\n\n[TR]\nHorarioVerao=1\nEstado=4\nUltimaVelocidade=115200\n\n"
              "[Outro]\nx=y\n");
    EXPECT_EQ(settings.ReadInt("Estado"), 4);  // the group's own, not [General]'s
    EXPECT_EQ(settings.ReadInt("HorarioVerao"), 1);
    EXPECT_EQ(settings.ReadInt("x"), std::nullopt);
}

TEST_F(IniSettings, ValuesThatAreNoNumberAreMissing) {
    fs::create_directories(fs::path(path_).parent_path());
    // Covers CRLF line ends, quotes and spaces around "=". Trailing letters spoil a number instead
    // of being cut off, and 99999999999 does not fit in 32 bits.
    std::ofstream(path_) << "[TR]\r\nA=12abc\r\nB=\r\nC=\"-5\"\r\nD = 9\r\nE=99999999999\r\n";
    IniFileSettings settings(path_);
    EXPECT_EQ(settings.ReadInt("A"), std::nullopt);
    EXPECT_EQ(settings.ReadInt("B"), std::nullopt);
    EXPECT_EQ(settings.ReadInt("C"), -5);
    EXPECT_EQ(settings.ReadInt("D"), 9);
    EXPECT_EQ(settings.ReadInt("E"), std::nullopt);
}
