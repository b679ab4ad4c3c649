// The console's list reading against the virtual printer: it stays out of the macro recorder's
// way, and a failed decimals read keeps the decimals in force and says so.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fiscal/console_lists.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

struct ConsoleListsReading : ::testing::Test {
    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    std::string printerDecimals;  // what the printer's own register 139 holds

    void SetUp() override {
        ResetAppState();
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
    }
    void TearDown() override {
        SetTrafficHook(nullptr);
        ClosePort();
    }
    // The position (1-based) of the first frame that starts with `prefix` among those one list
    // reading sends.
    size_t FramePosition(const std::string& prefix) {
        const size_t before = printer.Frames().size();
        ConsoleTables tables;
        EXPECT_TRUE(ReadConsoleLists(tables));
        printerDecimals = tables.PrinterDecimals;
        const auto frames = printer.Frames();
        for (size_t i = before; i < frames.size(); ++i)
            if (frames[i].compare(0, prefix.size(), prefix) == 0) return i - before + 1;
        return 0;
    }
};

// "Gravar" or "Pausa" pressed while the lists are read: the recorder's state is the one the
// buttons set, and the list reads never reach the macro file.
TEST_F(ConsoleListsReading, TheRecorderKeepsWhatItsButtonsSetDuringTheReading) {
    struct Case {
        const char* name;
        MacroPhase before;   // MacroState when the reading starts
        MacroPhase pressed;  // what the button sets while the reading runs
    };
    const Case cases[] = {
        {"Gravar during the reading", MacroPhase::Idle, MacroPhase::Recording},
        {"Pausa during a recording", MacroPhase::Recording, MacroPhase::Paused},
        {"Pausa again: recording goes on", MacroPhase::Paused, MacroPhase::Recording},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        App().MacroFile = c.before != MacroPhase::Idle ? file : nullptr;
        App().MacroState = c.before;
        // The button is pressed on the first frame the reading sends.
        bool pressed = false;
        SetTrafficHook([&](TrafficDirection direction, const uint8_t*, size_t) {
            if (direction != TrafficDirection::Sent || pressed) return;
            pressed = true;
            App().MacroFile = file;
            App().MacroState = c.pressed;
        });
        ConsoleTables tables;
        EXPECT_TRUE(ReadConsoleLists(tables));
        SetTrafficHook(nullptr);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(App().MacroState.load(), c.pressed);
        std::fflush(file);
        EXPECT_EQ(std::ftell(file), 0L) << "list reads recorded";
        App().MacroFile = nullptr;
        App().MacroState = MacroPhase::Idle;
        std::fclose(file);
    }
}

// Register "139" answered with an error or not at all: the decimals in force stay (a printer
// with 3 value decimals keeps "23"), the operator is told, and the reading reports failure so
// that it runs again.
TEST_F(ConsoleListsReading, AFailedDecimalsReadKeepsTheDecimalsInForce) {
    const size_t at = FramePosition(std::string("\x1CR\xC8") + "139");
    ASSERT_GT(at, 0u);
    ASSERT_NE(printerDecimals, "23");
    struct Case {
        vprinter::Faults::FailKind kind;
        const char* said;
    };
    const Case cases[] = {{vprinter::Faults::FailKind::Error, "088"},
                          {vprinter::Faults::FailKind::Silence, "sem resposta"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        dialogs.Clear();
        printer.FailAt(at, c.kind, "088");
        ConsoleTables tables;
        tables.PrinterDecimals = "23";
        EXPECT_FALSE(ReadConsoleLists(tables));
        EXPECT_EQ(tables.PrinterDecimals, "23");
        EXPECT_FALSE(tables.icms.empty());
        ASSERT_EQ(dialogs.Messages().size(), 1u);
        const std::string shown = dialogs.Messages()[0].text;
        EXPECT_NE(shown.find("registrador 139"), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
        EXPECT_NE(shown.find("2 na quantidade e 3 no valor"), std::string::npos) << shown;
        printer.Faults([](vprinter::Faults& f) { f = {}; });  // speaks again
    }
    // Read again: the printer's own decimals.
    dialogs.Clear();
    ConsoleTables tables;
    tables.PrinterDecimals = "23";
    EXPECT_TRUE(ReadConsoleLists(tables));
    EXPECT_EQ(tables.PrinterDecimals, printerDecimals);
    EXPECT_TRUE(dialogs.Messages().empty());
}

}  // namespace
}  // namespace orbidex
