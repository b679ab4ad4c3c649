// The cancellation screen's flow against the virtual printer: the document kind picks the
// command, or the message.
#include <gtest/gtest.h>

#include "shared/app_state.h"
#include "commands/fiscal.h"
#include "fiscal/coupon_flows.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

enum class Doc { None, Coupon, NonFiscal };

// frame and message vary independently: a case can send a command and still show a box, when the
// printer itself refuses it, or show a box without sending anything.
struct Case {
    const char* name;
    Doc doc;
    CancelChoice choice;
    const char* frame;  // the command's first three bytes, or "" when none goes out
    FlowResult result;
    const char* message;  // the box shown, or ""
};

TEST(Cancellation, DocumentKindPicksTheCommand) {
    const Case cases[] = {
        {"no document", Doc::None, CancelChoice::Item, "", FlowResult::NotSent,
         "Não existe documento a cancelar!"},
        {"item in a coupon", Doc::Coupon, CancelChoice::Item, "\x1C\x46\xCB", FlowResult::Done, ""},
        {"item in a voucher", Doc::NonFiscal, CancelChoice::Item, "\x1C\x46\xDD", FlowResult::Done,
         ""},
        {"partial in a coupon", Doc::Coupon, CancelChoice::PartialItem, "\x1C\x46\xCC",
         FlowResult::Done, ""},
        {"partial in a voucher", Doc::NonFiscal, CancelChoice::PartialItem, "", FlowResult::Failed,
         "Operação inexistente!"},
        {"coupon", Doc::Coupon, CancelChoice::Document, "\x1C\x46\xD3", FlowResult::Done, ""},
        {"voucher", Doc::NonFiscal, CancelChoice::Document, "\x1C\x46\xE5", FlowResult::Done, ""},
        {"subtotal discount in a voucher", Doc::NonFiscal, CancelChoice::SubtotalDiscount,
         "\x1C\x46\xE0", FlowResult::Failed, "ERRO: 114"},
        {"item adjustment in a coupon", Doc::Coupon, CancelChoice::ItemAdjustment, "\x1C\x46\xCD",
         FlowResult::Failed, "ERRO: 107"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State, printer and port are rebuilt for each case, so a document left open by one does
        // not decide the next.
        ResetAppState();
        test::VirtualPrinter printer;
        // Register 127 is filled as 20 names of 15 characters: three real ones and 17 slots of
        // 0xFF. Voucher 3, used below, is "Recarga".
        std::string names = "Sangria        Suprimento     Recarga        ";
        names += std::string(17 * 15, '\xFF');
        printer.SetRegister(127, names);
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        RecordingDialogs dialogs;
        ScopedDialogs scoped(dialogs);
        SaleItem item;
        item.taxCode = "17";
        item.quantity = 2000;
        item.unitValue = 100;
        item.code = "1";
        item.unit = "un";
        item.description = "X";
        if (c.doc == Doc::Coupon) {
            ASSERT_TRUE(OpenDocument(false, {}));
            ASSERT_TRUE(SellItem(item));
        } else if (c.doc == Doc::NonFiscal) {
            ASSERT_TRUE(OpenDocument(true, {}));
            ASSERT_TRUE(RegisterNonFiscal(3, 1000, {}));
        }
        // Frames up to here belong to the setup; the checks below look at what the flow itself
        // sends.
        const size_t before = printer.Frames().size();

        CancelRequest request;
        request.choice = c.choice;
        request.itemDigits = "001";
        // Half of the 2000 sold above, so a partial cancellation leaves something of the item.
        request.quantityDigits = "0001000";
        EXPECT_EQ(CancellationFlow(request), c.result);

        const auto frames = printer.Frames();
        std::vector<std::string> sent(frames.begin() + static_cast<std::ptrdiff_t>(before),
                                      frames.end());
        ASSERT_FALSE(sent.empty());  // the register read at least
        // The flow reads register 046 before it does anything else, even with no document open.
        // The literal is split because the digits would otherwise be taken into the hex escape of
        // C8.
        EXPECT_EQ(sent[0].substr(0, 6),
                  "\x1C\x52\xC8"
                  "046");
        if (*c.frame) {
            // Just the register read and one command: a refusal by the printer is not followed by
            // a second attempt.
            ASSERT_EQ(sent.size(), 2u);
            EXPECT_EQ(sent[1].substr(0, 3), c.frame);
        } else {
            EXPECT_EQ(sent.size(), 1u);
        }
        const auto shown = dialogs.Messages();
        if (*c.message) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_NE(shown[0].text.find(c.message), std::string::npos) << shown[0].text;
        } else {
            // shown[0] is evaluated on failure alone, when the list has an element.
            EXPECT_TRUE(shown.empty()) << shown[0].text;
        }
        // Closed before this round's printer is destroyed at the end of the loop body.
        ClosePort();
    }
}

}  // namespace
}  // namespace orbidex
