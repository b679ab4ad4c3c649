// `orbidexctl sensors --watch` against a printer that falls silent or is switched off while it
// watches: the silence is said once, in the screen's words, polling goes on, the printer's
// return is said, no failure shows up as a sensor value, and the exit status tells whether the
// run ended while the printer was answering.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "shared/printer_model.h"
#include "support/running_program.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

namespace fs = std::filesystem;

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class SensorsWatch : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/orbidex-sensors-watch-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        dir_ = name;
        vprinter::PrinterState state;
        state.model = ModelTR30M;
        vprinter::PtyOptions options = test::VirtualPrinter::NoPacing();
        options.linkPath = dir_ + "/com1";  // the same name after the printer is switched on
        printer_ = std::make_unique<test::VirtualPrinter>(state, options);
    }
    void TearDown() override {
        printer_.reset();
        fs::remove_all(dir_);
    }

    std::unique_ptr<test::RunningProgram> Watch() {
        return std::make_unique<test::RunningProgram>(
            ORBIDEXCTL,
            std::vector<std::string>{"sensors", "--watch", "--port", "COM1", "--speed", "9600"},
            dir_,
            std::map<std::string, std::string>{{"ORBIDEX_PORTS", "COM1=" + dir_ + "/com1"},
                                               {"XDG_RUNTIME_DIR", dir_},
                                               {"XDG_CONFIG_HOME", dir_},
                                               {"LC_ALL", "C.UTF-8"}});
    }

    void Silent(bool on) {
        printer_->Faults([on](vprinter::Faults& f) { f.silent = on; });
    }

    std::string dir_;
    std::unique_ptr<test::VirtualPrinter> printer_;
};

TEST_F(SensorsWatch, SaysWhenThePrinterFallsSilentAndWhenItAnswersAgain) {
    auto watch = Watch();
    ASSERT_TRUE(watch->Started());
    ASSERT_TRUE(watch->WaitForOutput("Gaveta: não\n", 20000)) << watch->Errors();

    struct Step {
        const char* what;
        std::function<void()> act;
        std::string err;  // awaited on stderr (empty: nothing)
        std::string out;  // awaited on stdout (empty: nothing)
    };
    const Step steps[] = {
        {"falls silent", [&] { Silent(true); }, " A impressora não responde.\n", ""},
        {"the drawer opens meanwhile",
         [&] {
             printer_->State([](vprinter::PrinterState& s) { s.conditions.drawerOpen = true; });
         },
         "", ""},
        {"answers again", [&] { Silent(false); }, " A impressora responde de novo.\n",
         " Gaveta: sim\n"},
        {"switched off", [&] { printer_->SwitchOff(); }, " A impressora não responde.\n", ""},
        {"switched on", [&] { printer_->SwitchOn(); }, " A impressora responde de novo.\n", ""},
        {"the drawer closes",
         [&] {
             printer_->State([](vprinter::PrinterState& s) { s.conditions.drawerOpen = false; });
         },
         "", " Gaveta: não\n"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const size_t outBefore = watch->Output().size(), errBefore = watch->Errors().size();
        step.act();
        if (!step.err.empty()) {
            EXPECT_TRUE(watch->WaitForErrors(step.err, 20000, errBefore)) << watch->Errors();
        }
        if (!step.out.empty()) {
            EXPECT_TRUE(watch->WaitForOutput(step.out, 20000, outBefore)) << watch->Output();
        }
    }
    watch->Interrupt();
    EXPECT_EQ(watch->Wait(20000), 0) << watch->Errors();
    const std::string out = watch->Output(), err = watch->Errors();
    // Each silence told once, however many polls it lasted; never on stdout as a value.
    EXPECT_EQ(Count(err, "A impressora não responde."), 2u) << err;
    EXPECT_EQ(Count(err, "A impressora responde de novo."), 2u) << err;
    EXPECT_EQ(out.find("responde"), std::string::npos) << out;
}

// Stopped (Ctrl+C) while the printer is silent or switched off: exit 1 and since when.
TEST_F(SensorsWatch, EndingWhileThePrinterIsSilentIsAFailure) {
    struct Ending {
        const char* what;
        std::function<void()> silence;
    };
    const Ending endings[] = {
        {"silent", [&] { Silent(true); }},
        {"switched off", [&] { printer_->SwitchOff(); }},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.what);
        printer_->SwitchOn();
        Silent(false);
        auto watch = Watch();
        ASSERT_TRUE(watch->Started());
        ASSERT_TRUE(watch->WaitForOutput("Gaveta: não\n", 20000)) << watch->Errors();
        ending.silence();
        ASSERT_TRUE(watch->WaitForErrors(" A impressora não responde.\n", 20000))
            << watch->Errors();
        watch->Interrupt();
        EXPECT_EQ(watch->Wait(20000), 1) << watch->Errors();
        EXPECT_NE(
            watch->Errors().find("orbidexctl: interrompido; a impressora não responde desde "),
            std::string::npos)
            << watch->Errors();
    }
}

}  // namespace
}  // namespace orbidex
