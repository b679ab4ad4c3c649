// The command table against itself and against the frame builders that read it.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "commands/downloads.h"
#include "commands/fiscal.h"
#include "commands/programming.h"
#include "commands/registers.h"
#include "commands/registration.h"
#include "commands/vouchers.h"
#include "fiscal/cheque.h"
#include "fiscal/sensors.h"
#include "link/command_table.h"
#include "link/traffic_render.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// An absent frame turns into an empty string, so a builder that refuses its arguments shows up as
// an empty row.frame in the builder test below.
std::string Bytes(const std::optional<Frame>& frame) {
    return frame ? std::string(frame->begin(), frame->end()) : std::string();
}

// The bytes a frame of the row starts with.
std::string Head(const CommandInfo& c) {
    // Three bytes, because FS codes are told apart by letter as well: FS F 200 gives 1C 46 C8.
    if (c.control == FS) return {static_cast<char>(c.control), c.letter, static_cast<char>(c.code)};
    // CAN has to be taken before the general case below, which would append its zero code as a
    // second byte and give a head longer than the one-byte frame.
    if (c.control == CAN) return {static_cast<char>(c.control)};
    return {static_cast<char>(c.control), static_cast<char>(c.code)};
}

// Ties together the three ways to reach a row: position, id and frame head. A row out of place
// fails the id check, and one that hides another fails the duplicate or lookup check.
TEST(CommandTable, OneRowPerCommandInIdOrder) {
    // Cmd::Count_ stands for the number of ids, so a new command needs both its enumerator before
    // Count_ and its row, or the test stops here.
    ASSERT_EQ(Commands().size(), static_cast<size_t>(Cmd::Count_));
    // The key is the whole triple, so two rows may share a code under different letters, as FS F
    // 200 and FS C 200 do, but not all three parts.
    std::set<std::tuple<uint8_t, char, uint8_t>> heads;
    for (size_t i = 0; i < Commands().size(); ++i) {
        const CommandInfo& c = Commands()[i];
        SCOPED_TRACE(c.name);
        // Ids double as positions: a row inserted in the middle without its enumerator in the same
        // place pushes the rows after it off their ids.
        EXPECT_EQ(static_cast<size_t>(c.id), i);
        // Compares addresses, not contents: Command must hand back the table's own row, which lets
        // the other tests compare row pointers.
        EXPECT_EQ(&Command(c.id), &c);
        EXPECT_TRUE(heads.insert({c.control, c.letter, c.code}).second) << "head used twice";
        EXPECT_NE(std::string(c.name), "");
        // Only FS frames have a letter; a CAN is the byte alone.
        EXPECT_TRUE(c.control == FS || c.control == ESC || c.control == GS || c.control == CAN);
        // Holds in both directions: an FS row without a letter fails, and so does an ESC, GS or
        // CAN row that has one.
        EXPECT_EQ(c.letter != 0, c.control == FS);
        if (c.control == CAN) {
            EXPECT_EQ(c.code, 0);
        }
        // Closes the circle: the head built from a row must lead back to that same row, even with
        // no parameters after it.
        EXPECT_EQ(FindCommand(Head(c)), &c);
    }
}

// A head that is cut short or unlisted must give a null pointer and not the nearest row, so an
// unknown frame can be told from a known one.
TEST(CommandTable, FindsNothingForHeadsItDoesNotList) {
    // The FS literals are split because a hex escape takes every hex digit after it: written in
    // one piece, \x1CF would be a single escape and not FS followed by F.
    const struct {
        const char* what;
        std::string frame;
    } cases[] = {
        {"empty", ""},
        {"FS and a letter only",
         "\x1C"
         "F"},
        {"unknown FS code",
         "\x1C"
         "F\xCF"},
        {"ESC alone", "\x1B"},
        {"unknown ESC code",
         "\x1B"
         "Q"},
        {"GS alone", "\x1D"},
        {"text", "ABC"},
    };
    for (const auto& c : cases) EXPECT_EQ(FindCommand(c.frame), nullptr) << c.what;
    // FS F 200 and FS C 200 share the code, not the row.
    EXPECT_NE(FindCommand(FS, 'F', 200), FindCommand(FS, 'C', 200));
}

// Pins how heads are spelled. In these cases the codes 190, 200 and 213 come out in decimal, while
// p, } and 6 come out as the character itself, and CAN stands without a code.
TEST(CommandTable, HeadTextNamesTheCommandAsWritten) {
    const struct {
        Cmd id;
        const char* text;
    } cases[] = {
        {Cmd::OpenCoupon, "FS F 200"},  {Cmd::ReadRegister, "FS R 200"},
        {Cmd::ChangeSpeed, "FS C 213"}, {Cmd::Emulation, "ESC 190"},
        {Cmd::OpenDrawer, "ESC p"},     {Cmd::AuthenticateFrontSlip, "ESC }"},
        {Cmd::Status, "GS 6"},          {Cmd::Cancel, "CAN"},
    };
    for (const auto& c : cases) EXPECT_EQ(HeadText(Command(c.id)), c.text);
}

// Each builder's frame starts with its row's head, and a row that gives a fixed length is the
// length the builder makes. Every row with a fixed length has a builder here.
TEST(CommandTable, BuildersMakeTheirRowsHeadAndLength) {
    // The arguments below only have to be acceptable to the builders; apart from head and length,
    // nothing in the frames is checked here.
    const ConsumerData none;
    const Adjustment noAdjustment;
    const Adjustment byValue = *Adjustment::FromLetters('D', 'V', "250");
    SaleItem item;
    item.quantity = 1000;
    item.unitValue = 150;
    item.description = "ITEM";
    TicketTrip trip;
    trip.originCity = "Campinas";
    trip.destinationCity = "Santos";
    trip.destinationUf = "SP";
    trip.route = "Anhanguera";
    trip.platform = "7";
    trip.seat = "12";
    trip.mode = '2';
    trip.category = '3';
    trip.boarding = "31122010235959";
    OwnerCommandRecord owner;
    // tm counts months from 0 and years from 1900, so 31, 11 and 110 mean 31 December 2010; the
    // braces zero the rest, which leaves the time at midnight.
    std::tm clock{};
    clock.tm_mday = 31;
    clock.tm_mon = 11;
    clock.tm_year = 110;
    ChequeData cheque;
    cheque.bank = "001";
    cheque.date = "31122010";
    cheque.amount = "000000012345";
    struct Row {
        Cmd id;
        std::string frame;
    };
    // An id may stand here more than once, as Download, ReadRegister and PaperCut do, so that
    // different builders or arguments are held to the same row. In the item, totalling, payment,
    // closing and cancelling rows, '1' or '2' picks the coupon or the non-fiscal command, and the
    // id beside it must match.
    const std::vector<Row> rows = {
        {Cmd::OpenCoupon, Bytes(OpenDocumentFrame(false, none))},
        {Cmd::SellItem, Bytes(SellItemFrame(item))},
        {Cmd::AdjustItem, Bytes(AdjustSoldItemFrame(2, byValue))},
        {Cmd::CancelItem, Bytes(ItemNumberFrame(CancelItemCommand('1'), 7))},
        {Cmd::CancelItemQuantity, Bytes(CancelItemQuantityFrame(7, 1500))},
        {Cmd::CancelItemAdjustment, Bytes(ItemNumberFrame(CancelItemAdjustmentCommand('1'), 7))},
        {Cmd::Totalize, Bytes(TotalizeFrame(byValue, '1'))},
        {Cmd::CancelSubtotalAdjustment, Bytes(CancelSubtotalAdjustmentFrame(true, '1'))},
        {Cmd::AddPayment, Bytes(AddPaymentFrame(1, 100, "", '1'))},
        {Cmd::CloseCoupon, Bytes(CloseDocumentFrame(false, "", 0, '1'))},
        {Cmd::CancelCoupon, Bytes(CancelDocumentFrame('1'))},
        {Cmd::OpenVoucher, Bytes(OpenCreditDebitVoucherFrame(3, 1, "000042", 12345, none))},
        {Cmd::VoucherText, Bytes(DocumentTextFrame(Cmd::VoucherText, "TEXTO", 0))},
        {Cmd::CloseVoucher, Bytes(BareFrame(Cmd::CloseVoucher))},
        {Cmd::VoucherCopy, Bytes(VoucherInstalmentCopyFrame(none))},
        {Cmd::Reprint, Bytes(BareFrame(Cmd::Reprint))},
        {Cmd::ReverseVoucher, Bytes(ReverseVoucherFrame("000042", none))},
        {Cmd::OpenNonFiscal, Bytes(OpenDocumentFrame(true, none))},
        {Cmd::RegisterNonFiscal, Bytes(RegisterNonFiscalFrame(3, 990, noAdjustment))},
        {Cmd::CancelNonFiscalItem, Bytes(ItemNumberFrame(CancelItemCommand('2'), 7))},
        {Cmd::CancelNonFiscalItemAdjustment,
         Bytes(ItemNumberFrame(CancelItemAdjustmentCommand('2'), 7))},
        {Cmd::TotalizeNonFiscal, Bytes(TotalizeFrame(noAdjustment, '2'))},
        {Cmd::CancelNonFiscalSubtotalAdjustment, Bytes(CancelSubtotalAdjustmentFrame(false, '2'))},
        {Cmd::AddNonFiscalPayment, Bytes(AddPaymentFrame(1, 100, "", '2'))},
        {Cmd::CloseNonFiscal, Bytes(CloseDocumentFrame(false, "", 0, '2'))},
        {Cmd::CashWithdrawal, Bytes(CashMovementFrame(false, 1000, "TROCO"))},
        {Cmd::ReversePayment, Bytes(ReversePaymentFrame(1, 2, 100, ""))},
        {Cmd::CancelNonFiscal, Bytes(CancelDocumentFrame('2'))},
        {Cmd::OpenReport, Bytes(OpenManagementReportFrame(3))},
        {Cmd::ReportText, Bytes(DocumentTextFrame(Cmd::ReportText, "TEXTO", 0))},
        {Cmd::CloseReport, Bytes(BareFrame(Cmd::CloseReport))},
        {Cmd::ReadFiscalMemory, Bytes(ReadFiscalMemoryFrame('0', "000001", "000009"))},
        {Cmd::ZReport, Bytes(PrintZReportFrame("311210235959"))},
        {Cmd::XReport, Bytes(PrintXReportFrame())},
        {Cmd::CashSupply, Bytes(CashMovementFrame(true, 1000, "TROCO"))},
        {Cmd::OpenTicket, Bytes(OpenTicketFrame(trip, none))},
        {Cmd::SellTicketItem, Bytes(SellTicketItemFrame("01", 3500, noAdjustment, "PASSAGEM"))},
        {Cmd::TicketOrigin, Bytes(SetTicketOriginFrame("SP"))},
        {Cmd::NextItemInmetro, Bytes(ConfigFrame(Cmd::NextItemInmetro, '1'))},
        {Cmd::NextItemDecimals, Bytes(ConfigFrame(Cmd::NextItemDecimals, '3'))},
        {Cmd::NextItemCalculation, Bytes(ConfigFrame(Cmd::NextItemCalculation, 'T'))},
        {Cmd::RegisterMfd, Bytes(RegisterMfdFrame("ABCDEFGH"))},
        {Cmd::RecordOwner, Bytes(WriteOwnerDataFrame(owner, false))},
        {Cmd::PrintDetailTape, Bytes(PrintDetailTapeFrame('1', "000001", "000009"))},
        {Cmd::Download, Bytes(DownloadByCooFrame(42))},
        {Cmd::Download, Bytes(BlockReadFrame("0010002"))},
        {Cmd::DaylightSaving, Bytes(DaylightSavingFrame(true))},
        {Cmd::IssDiscount, Bytes(IssDiscountFrame(false))},
        {Cmd::TaxRate, Bytes(TaxRateFrame(5, true, "0500"))},
        {Cmd::PaymentMethodName, Bytes(PaymentMethodFrame(2, "Cartão"))},
        {Cmd::VoucherName, Bytes(VoucherNameFrame(3, "SANGRIA"))},
        {Cmd::ReportName, Bytes(ReportNameFrame(20, "RELATORIO"))},
        {Cmd::OneLineDescription, Bytes(OneLineDescriptionFrame(true))},
        {Cmd::DecimalPrinting, Bytes(DecimalPrintingFrame(true, false))},
        {Cmd::StoreIdentification, Bytes(StoreIdentificationFrame("LJ1"))},
        {Cmd::OperatorName, Bytes(OperatorFrame("OPERADOR"))},
        {Cmd::CurrencyNames, Bytes(CurrencyNamesFrame({"Real", "Reais", "Centavo", "Centavos"}))},
        {Cmd::DocumentOptions, Bytes(DocumentOptionsFrame(8, 6, '2', '0'))},
        {Cmd::ApplicationName, Bytes(ApplicationNameFrame("ORBIDEX"))},
        {Cmd::CalculationCriterion, Bytes(CalculationCriterionFrame(true))},
        {Cmd::SetClock, Bytes(ClockFrame(clock))},
        {Cmd::ClearProgramming, Bytes(ClearProgrammingFrame("ZZZZZZ"))},
        {Cmd::HeaderText, Bytes(HeaderTextFrame("LOJA\n\xFF\xFF"
                                                "RUA\xFF"))},
        {Cmd::EcfNumber, Bytes(EcfNumberFrame(7))},
        {Cmd::Decimals, Bytes(DecimalsFrame(3, 2))},
        {Cmd::CurrencySymbol, Bytes(CurrencySymbolFrame(" R"))},
        {Cmd::FirstBoundPaymentMethod, Bytes(FirstBoundPaymentMethodFrame(2))},
        {Cmd::TransportMode, Bytes(TransportModeFrame("SP"))},
        {Cmd::Emulation, Bytes(EmulationFrame(kEmulationTR05, kCodePage850))},
        {Cmd::ReadRegister, Bytes(RegisterReadFrame("082"))},
        {Cmd::ReadRegister, Bytes(RegisterReadFrame("8"))},
        {Cmd::Status, Bytes(StatusRequestFrame())},
        {Cmd::ChangeSpeed, Bytes(SpeedChangeFrame(115200))},
        {Cmd::OpenDrawer, Bytes(DrawerFrame())},
        {Cmd::PaperCut, Bytes(CutFrame(ModelTR10, '1'))},
        {Cmd::PaperCut, Bytes(CutFrame(ModelTR30L, '1'))},
        {Cmd::ChequeBank, Bytes(ChequeBankFrame(cheque.bank))},
        {Cmd::ChequeCity, Bytes(ChequeTextFrame(Cmd::ChequeCity, "Campinas"))},
        {Cmd::ChequeDate, Bytes(ChequeDateFrame(cheque.date))},
        {Cmd::ChequePayee, Bytes(ChequeTextFrame(Cmd::ChequePayee, "Maria"))},
        {Cmd::ChequeFrontText, Bytes(ChequeTextFrame(Cmd::ChequeFrontText, "NOMINAL"))},
        {Cmd::ChequeBackText, Bytes(ChequeTextFrame(Cmd::ChequeBackText, "VERSO\r\n"))},
        {Cmd::ChequeAmount, Bytes(ChequeAmountFrame(cheque.amount, false))},
        {Cmd::ChequeAmountVertical, Bytes(ChequeAmountFrame(cheque.amount, true))},
        {Cmd::AuthenticateLeft, Bytes(AuthenticateFrame("AUT", AuthenticationSide::Left))},
        {Cmd::AuthenticateRight, Bytes(AuthenticateFrame("AUT", AuthenticationSide::Right))},
        {Cmd::AuthenticateFrontSlip,
         Bytes(AuthenticateFrame("AUT", AuthenticationSide::FrontSlip))},
        {Cmd::Cancel, Bytes(kChequeCancelFrame)},
    };
    std::set<Cmd> built;
    for (const Row& row : rows) {
        const CommandInfo& c = Command(row.id);
        SCOPED_TRACE(HeadText(c) + " " + c.name);
        // Comes before the lookup because an empty frame means the builder gave nothing; a null
        // row would then be blamed on the table.
        ASSERT_FALSE(row.frame.empty());
        // The frame goes in whole, parameters included, so the lookup has to go by the leading
        // bytes alone.
        EXPECT_EQ(FindCommand(row.frame), &c);
        // A frameLength of 0 marks a command with no fixed length, so only its head is checked.
        if (c.frameLength != 0) {
            EXPECT_EQ(row.frame.size(), c.frameLength);
        }
        built.insert(row.id);
    }
    // Walks from the table back to the rows built above: giving a command a fixed length without
    // adding its builder fails here, so the length check can't be skipped unnoticed. Commands
    // without a fixed length may lack a builder.
    for (const CommandInfo& c : Commands()) {
        if (c.frameLength != 0) {
            EXPECT_TRUE(built.count(c.id))
                << HeadText(c) << " has a fixed length and no builder here";
        }
    }
}

// The viewer's names: a frame by its row, and the first chunk after it as its answer when the
// chunk carries the code (or the command's answer has a layout of its own).
TEST(TrafficNames, FramesAndTheRepliesThatAnswerThem) {
    const auto bytes = [](const std::string& s) {
        return std::vector<uint8_t>(s.begin(), s.end());
    };
    const std::string openCoupon = Bytes(OpenDocumentFrame(false, {}));
    // A colon and seven digits put the command code in the ninth byte: 0xC8 is 200, the code of FS
    // F 200, and otherCode carries 201 instead. The code is added as a char of its own because in
    // one literal the escape would swallow the digits of 000123.
    const std::string accepted = std::string(":0000000") + '\xC8' + "000123";
    const std::string otherCode = std::string(":0000000") + '\xC9' + "000123";
    // Order matters: a received chunk is judged by what was sent before it, so moving or dropping
    // a step can change the names expected later. An empty name means the chunk is left unnamed.
    const struct Step {
        TrafficDirection direction;
        std::string bytes;
        std::string name;
    } steps[] = {
        {TrafficDirection::Sent, openCoupon, "FS F 200 Abre cupom fiscal"},
        {TrafficDirection::Received, accepted, "resposta a FS F 200 Abre cupom fiscal"},
        // A later chunk is no new answer.
        {TrafficDirection::Received, accepted, ""},
        {TrafficDirection::Sent, openCoupon, "FS F 200 Abre cupom fiscal"},
        // A reply naming another code does not answer it.
        {TrafficDirection::Received, otherCode, ""},
        {TrafficDirection::Sent, Bytes(StatusRequestFrame()), "GS 6 Pedido de status"},
        // The status digits carry no code: the first chunk is its answer.
        {TrafficDirection::Received, ":00000000000000", "resposta a GS 6 Pedido de status"},
        {TrafficDirection::Sent, Bytes(RegisterReadFrame("082")),
         "FS R 200 Leitura de registrador"},
        {TrafficDirection::Received, ":0000000001", "resposta a FS R 200 Leitura de registrador"},
        // Bytes no row names (a raw upload's later block) name nothing.
        {TrafficDirection::Sent, "000111222", ""},
        {TrafficDirection::Received, ":0000", ""},
    };
    // One namer lives through the whole loop, since it has to remember which command still waits
    // for an answer. The first reply settles that command, which is why the identical second chunk
    // gets no name.
    TrafficNamer namer;
    for (const Step& step : steps) {
        const std::vector<uint8_t> b = bytes(step.bytes);
        EXPECT_EQ(namer.Name(step.direction, b.data(), b.size()), step.name) << step.bytes;
    }
    // A reply with nothing sent before it is nobody's answer.
    TrafficNamer fresh;
    // The same bytes were named in the second step above, so the empty name here comes from the
    // absent request and not from the reply's content.
    const std::vector<uint8_t> reply = bytes(accepted);
    EXPECT_EQ(fresh.Name(TrafficDirection::Received, reply.data(), reply.size()), "");
}

}  // namespace
}  // namespace orbidex
