// Fiscal documents, reports and downloads against the virtual printer on a pty.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "commands/downloads.h"
#include "commands/fiscal.h"
#include "commands/registration.h"
#include "commands/vouchers.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/simulated_time.h"
#include "support/virtual_printer.h"
#include "support/wait_until.h"
#include "vprinter/module_fiscal.h"

namespace orbidex {
namespace {

using vprinter::Engine;
using vprinter::TapeRecord;

// A file that cannot be opened also reads as an empty string, so comparing with "" does not prove
// that the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Twenty payment-method names of 15 characters (register "126").
std::string PaymentNames() {
    // Two names padded to 15 characters and 18 entries of FF make 20 x 15 = 300 bytes. Method 1 is
    // cash and method 2 the card, the numbers the payments below use.
    std::string names = "Dinheiro       Cartao         ";
    names += std::string(18 * 15, '\xFF');
    return names;
}

struct FiscalE2E : ::testing::Test {
    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
    ScopedDialogs scoped{dialogs};
    // ctest runs tests in parallel: one file per test and process.
    std::string path = ::testing::TempDir() + "orbidex_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".bin";

    // The reset comes first because it would wipe the connection, model and firmware set after it.
    // Setting them by hand stands in for detection.
    void SetUp() override {
        ResetAppState();
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false), 0);
        App().connected = true;
        App().PrinterModel = ModelTR30M;
        App().FirmwareVersion = 10400;
        printer.SetRegister(126, PaymentNames());
    }
    // Tests that write no file are fine here: remove just fails and its result is ignored.
    void TearDown() override {
        ClosePort();
        std::remove(path.c_str());
    }

    // Returns a copy of the tape as it is at the call, so documents issued later need another
    // call.
    std::vector<TapeRecord> Tape() {
        return printer.With([](Engine& e) { return vprinter::FindFiscalModule(e)->Tape(); });
    }
    // Drops the century from the printer's 14-digit time: "31122010235959" becomes "311210235959".
    // The first six characters are then the day as the date downloads take it.
    std::string PrinterDate() {
        return printer.With([](Engine& e) {
            std::string t = vprinter::FormatPrinterTime(e.PrinterTime());
            return t.substr(0, 4) + t.substr(6, 2) + t.substr(8, 6);
        });
    }
    // Counts over all the frames the printer has recorded in this test, so a second check of the
    // same prefix must expect the running total.
    int CountFrames(std::string_view prefix) {
        int n = 0;
        for (const std::string& f : printer.Frames())
            if (f.compare(0, prefix.size(), prefix) == 0) ++n;
        return n;
    }
    // Gives the newest dialog whatever its kind, which is why the MFD test can read a success
    // message through it. Empty when nothing was shown.
    std::string LastError() {
        auto shown = dialogs.Messages();
        return shown.empty() ? "" : shown.back().text;
    }
    // Issues `count` supply vouchers (one COO each).
    void IssueSupplies(int count) {
        // The amounts differ (1000, 1001, ...) from one voucher to the next. A failed ASSERT ends
        // this helper only, and the calling test goes on.
        for (int i = 0; i < count; ++i) ASSERT_TRUE(CashMovement(true, 1000 + i, ""));
    }
};

// Quantity and unit value are in hundredths: 200 and 250 mean 2,00 units at 2,50.
SaleItem Item(std::string tax, int64_t qty, int64_t value, std::string description) {
    SaleItem item;
    item.taxCode = std::move(tax);
    item.quantity = qty;
    item.unitValue = value;
    item.code = "123";
    item.unit = "kg";
    item.oneLine = true;
    item.description = std::move(description);
    return item;
}

TEST_F(FiscalE2E, WholeCouponWithBalanceAndCoo) {
    ASSERT_TRUE(OpenDocument(false, {}));
    EXPECT_EQ(App().LastDocumentCoo, "000001");
    ASSERT_TRUE(SellItem(Item("17", 200, 250, "ARROZ")));  // 2,00 x 2,50
    SaleItem beans = Item("19", 100, 1000, "FEIJAO");
    beans.adjustment = {AdjustAction::Discount, AdjustUnit::Percentage, 1050};
    ASSERT_TRUE(SellItem(beans));  // 10,00 less 10,50 % = 8,95

    // The document kind is asked of the printer and passed on to Totalize and AddPayment, which
    // choose their command codes by it.
    char kind = ReadDocumentKind("056");
    EXPECT_EQ(kind, '1');
    std::string total;
    ASSERT_TRUE(Totalize({}, kind, &total));
    // 5,00 for the rice plus 8,95 for the beans is 13,95, sent as 12 digits of cents.
    EXPECT_EQ(total, "000000001395");
    PaymentBalance balance;
    ASSERT_TRUE(AddPayment(2, 1000, "", kind, &balance));
    // '+' means an amount still to pay: 13,95 less 10,00 leaves 3,95. After 5,00 more the sign
    // turns to '-', and the 1,05 is change.
    EXPECT_EQ(balance.sign, '+');
    EXPECT_EQ(balance.amount, "000000000395");
    ASSERT_TRUE(AddPayment(1, 500, "", kind, &balance));
    EXPECT_EQ(balance.sign, '-');
    EXPECT_EQ(balance.amount, "000000000105");
    ASSERT_TRUE(CloseDocument(false, "OBRIGADO\r\n", 0, ReadDocumentKind("056")));
    // '0' shows that no document is open any longer, which the refused second close below relies
    // on.
    EXPECT_EQ(ReadDocumentKind("046"), '0');

    auto tape = Tape();
    ASSERT_EQ(tape.size(), 1u);
    EXPECT_EQ(tape[0].coo, 1);
    EXPECT_EQ(tape[0].type, vprinter::DocCoupon);
    EXPECT_NE(tape[0].stream.find("ARROZ"), std::string::npos);
    EXPECT_NE(tape[0].stream.find("TOTAL R$ 13,95"), std::string::npos);

    // Out of sequence: no coupon is open any more.
    EXPECT_FALSE(CloseDocument(false, "", 0, '1'));
    EXPECT_NE(LastError().find("ERRO: 082"), std::string::npos);
    // The refused close must not use up a COO, so the counter still stands at the one coupon.
    EXPECT_EQ(printer.StateCopy().coo, 1);
}

// Kind '2' must lead to codes 223, 225 and 226 for totalizing, paying and closing; the frame
// counts at the end check that each went out once.
TEST_F(FiscalE2E, NonFiscalVoucherTakesTheNonFiscalCodes) {
    std::string names = "Sangria        Suprimento     Recarga        ";
    names += std::string(17 * 15, '\xFF');
    // The names must be in place before any registration, because the printer refuses a totalizer
    // without one. Three names and 17 entries of FF fill the 20 places.
    printer.SetRegister(127, names);
    ASSERT_TRUE(OpenDocument(true, {}));
    char kind = ReadDocumentKind("046");
    EXPECT_EQ(kind, '2');
    ASSERT_TRUE(RegisterNonFiscal(3, 2000, {}));
    EXPECT_FALSE(RegisterNonFiscal(4, 2000, {}));  // totalizer 4 has no name
    std::string total;
    ASSERT_TRUE(Totalize({AdjustAction::Surcharge, AdjustUnit::Value, 150}, kind, &total));
    // 20,00 plus the surcharge of 1,50 gives 21,50, so the refused registration on totalizer 4
    // added nothing.
    EXPECT_EQ(total, "000000002150");
    ASSERT_TRUE(AddPayment(1, 2150, "", kind));
    ASSERT_TRUE(CloseDocument(false, "", 0, kind));
    EXPECT_EQ(CountFrames("\x1C\x46\xDF"), 1);  // FS F 223
    EXPECT_EQ(CountFrames("\x1C\x46\xE1"), 1);  // FS F 225
    EXPECT_EQ(CountFrames("\x1C\x46\xE2"), 1);  // FS F 226
    auto tape = Tape();
    ASSERT_EQ(tape.size(), 1u);
    EXPECT_EQ(tape[0].type, vprinter::DocNonFiscal);
}

TEST_F(FiscalE2E, ManagementReportWithTextAndBarcode) {
    ASSERT_TRUE(OpenManagementReport(1));
    EXPECT_EQ(App().LastDocumentCoo, "000001");
    ASSERT_TRUE(ManagementReportText("LINHA 1\r\n"));
    BarcodeRecord ean;
    ean.data = "789000000001";
    ASSERT_TRUE(PrintBarcode(ean));
    // The open document is a management report, so voucher text must be refused and the report
    // must still close normally afterwards.
    EXPECT_FALSE(VoucherText("fora de hora\r\n"));  // no voucher is open
    ASSERT_TRUE(CloseManagementReport());
    auto tape = Tape();
    ASSERT_EQ(tape.size(), 1u);
    EXPECT_EQ(tape[0].type, vprinter::DocManagementReport);
    EXPECT_NE(tape[0].stream.find("LINHA 1"), std::string::npos);
    // The explicit length is needed because the expected bytes hold a NUL, at which a string built
    // from the bare literal would end.
    EXPECT_NE(tape[0].stream.find(std::string("\x1B"
                                              "b01"
                                              "3"
                                              "080"
                                              "1"
                                              "789000000001"
                                              "\0\n",
                                              22)),
              std::string::npos);
}

TEST_F(FiscalE2E, CreditDebitVoucherAndItsReversal) {
    ASSERT_TRUE(OpenDocument(false, {}));
    ASSERT_TRUE(SellItem(Item("17", 100, 5000, "TV")));
    ASSERT_TRUE(Totalize({}, '1'));
    ASSERT_TRUE(AddPayment(2, 5000, "", '1'));
    ASSERT_TRUE(CloseDocument(false, "", 0, '1'));
    // Keeps the coupon's COO, which both voucher attempts must name as the sale they belong to.
    std::string coupon = App().LastDocumentCoo;

    EXPECT_FALSE(OpenCreditDebitVoucher(1, 1, coupon, 5000, {}));  // not paid in cash
    ASSERT_TRUE(OpenCreditDebitVoucher(2, 1, coupon, 5000, {"123.456.789-09", "", ""}));
    // The voucher gets COO 2, right after the coupon, so the refused attempt on payment method 1
    // took no number.
    EXPECT_EQ(App().LastVoucherCoo, "000002");
    ASSERT_TRUE(VoucherText("VIA DO CLIENTE\r\n"));
    ASSERT_TRUE(CloseCreditDebitVoucher());
    // The reversal is a document of its own with COO 3, and it is ended by the same close call as
    // an ordinary voucher. Its stream must name the voucher it reverses, 000002.
    ASSERT_TRUE(ReverseVoucher(App().LastVoucherCoo, {}));
    EXPECT_EQ(App().LastVoucherCoo, "000003");
    ASSERT_TRUE(CloseCreditDebitVoucher());
    EXPECT_FALSE(ReverseVoucher("000002", {}));  // reversed once already

    auto tape = Tape();
    ASSERT_EQ(tape.size(), 3u);
    EXPECT_EQ(tape[1].type, vprinter::DocVoucher);
    EXPECT_EQ(tape[2].type, vprinter::DocVoucherReversal);
    EXPECT_NE(tape[2].stream.find("000002"), std::string::npos);
}

TEST_F(FiscalE2E, CancelledAuthenticationSendsOneCan) {
    bool result = false;
    // Authenticate waits for a slip, so it runs on a second thread while this one cancels it or
    // inserts the slip.
    std::thread worker([&] { result = Authenticate("AUTENTICADO", AuthenticationSide::Left); });
    // The cancel must wait until the request has reached the printer; sent earlier, it would not
    // meet a pending authentication.
    ASSERT_TRUE(test::WaitUntil([&] { return CountFrames("\x1BY") == 1; }));
    CancelAuthentication();
    // Joining before the read matters, since result is a plain bool written by the worker. A
    // cancelled authentication also returns true.
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(CountFrames("\x18"), 1);
    EXPECT_EQ(printer.Frames().back(), "\x18");

    // With a slip inserted later, the waiting authentication completes.
    std::thread second([&] { result = Authenticate("AUT", AuthenticationSide::Right); });
    // The right side uses a lower-case y where the left used Y, so this count starts from zero in
    // spite of the first request.
    ASSERT_TRUE(test::WaitUntil([&] { return CountFrames("\x1By") == 1; }));
    printer.With([](Engine& e) { vprinter::InsertSlip(e); });
    second.join();
    EXPECT_TRUE(result);
    // The total of CAN frames is still the one from the first half: an authentication that
    // completes sends none.
    EXPECT_EQ(CountFrames("\x18"), 1);
}

TEST_F(FiscalE2E, TicketOriginGoesFirstOnlyWhereNeeded) {
    TicketTrip trip;
    trip.originCity = "SAO PAULO";
    trip.originUf = "SP";
    trip.destinationCity = "CAMPINAS";
    trip.destinationUf = "SP";
    // Puts back the century that PrinterDate removed: "311210235959" becomes "31122010235959", the
    // 14 digits boarding needs.
    trip.boarding = PrinterDate().substr(0, 4) + "20" + PrinterDate().substr(4, 8);
    ASSERT_TRUE(OpenTicket(trip, {}));
    // On this model and firmware the origin travels in a frame of its own, FS F 239, besides the
    // opening FS F 237.
    EXPECT_EQ(CountFrames("\x1C\x46\xEF"), 1);
    EXPECT_EQ(ReadDocumentKind("046"), '5');
    ASSERT_TRUE(SellTicketItem("17", 4550, {}, "PASSAGEM"));
    ASSERT_TRUE(Totalize({}, '5'));
    ASSERT_TRUE(AddPayment(1, 4550, "", '5'));
    ASSERT_TRUE(CloseDocument(false, "", 0, '5'));

    // The program and the virtual printer must change model together; otherwise the program would
    // choose frames for a printer other than the one answering.
    App().PrinterModel = ModelTR10;
    App().FirmwareVersion = 10200;
    printer.State([](vprinter::PrinterState& s) {
        s.model = ModelTR10;
        s.firmware = 10200;
    });
    ASSERT_TRUE(OpenTicket(trip, {}));
    // The count is a running total: still 1 means the second ticket sent no origin frame, while
    // the opening frame has now gone out twice.
    EXPECT_EQ(CountFrames("\x1C\x46\xEF"), 1);
    EXPECT_EQ(CountFrames("\x1C\x46\xED"), 2);
}

TEST_F(FiscalE2E, DownloadByCooSendsOneRequestPerCoo) {
    IssueSupplies(7);
    auto sink = FileSink::Create(path);
    ASSERT_TRUE(sink);
    ASSERT_TRUE(DownloadByCoo("000005", "000007", *sink));
    ASSERT_TRUE(sink->Close());
    // The range 5 to 7 must be split into three requests, and the next check finds the one for COO
    // 6 exactly once.
    EXPECT_EQ(CountFrames("\x1C\x52\xC9"
                          "022"),
              3);
    EXPECT_EQ(CountFrames("\x1C\x52\xC9"
                          "022000006"),
              1);
    auto tape = Tape();
    std::string expected;
    // The tape is indexed from zero, so 4 to 6 are COOs 5 to 7. Each request ends with its own FF
    // 0D marker, and the file keeps all three.
    for (int i = 4; i < 7; ++i) expected += tape[static_cast<size_t>(i)].stream + "\xFF\x0D";
    EXPECT_EQ(ReadFile(path), expected);

    auto again = FileSink::Create(path);
    // A reversed range returns success without sending anything, so the request count stays at 3
    // and no message appears.
    ASSERT_TRUE(DownloadByCoo("000007", "000005", *again));
    EXPECT_EQ(CountFrames("\x1C\x52\xC9"
                          "022"),
              3);  // nothing more was sent
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(FiscalE2E, RangeAndFilteredDownloadsEndOnTheMarker) {
    IssueSupplies(2);
    // Makes COO 3 a withdrawal after two supplies, so that a filter by type has something to
    // separate.
    ASSERT_TRUE(CashMovement(false, 500, "SANGRIA"));
    auto tape = Tape();

    auto range = FileSink::Create(path);
    ASSERT_TRUE(DownloadByRange("000001", "000003", *range));
    range->Close();
    // One request covers the whole range, so the marker stands once at the end and not after each
    // document as in the download by COO.
    EXPECT_EQ(ReadFile(path), tape[0].stream + tape[1].stream + tape[2].stream + "\xFF\x0D");

    DocumentFilter withdrawals;
    // Position 14 is the withdrawal type: with it alone marked, only the third document comes
    // back, and the refusal below names "Sangria".
    withdrawals.Set(14, true);
    auto filtered = FileSink::Create(path);
    ASSERT_TRUE(DownloadFiltered("000001", "000003", *filtered, '2', withdrawals));
    filtered->Close();
    EXPECT_EQ(ReadFile(path), tape[2].stream + "\xFF\x0D");

    std::string day = PrinterDate().substr(0, 6);
    auto byDate = FileSink::Create(path);
    // Selector '1' takes days where '2' takes COOs. All three documents were issued on the
    // printer's current day, so the result equals that of the full range.
    ASSERT_TRUE(DownloadDetailTape('1', day, day, DocumentFilter::Initial(), *byDate));
    byDate->Close();
    EXPECT_EQ(ReadFile(path), tape[0].stream + tape[1].stream + tape[2].stream + "\xFF\x0D");

    // A range with nothing in it is refused by the printer.
    auto none = FileSink::Create(path);
    EXPECT_FALSE(DownloadByRange("000010", "000020", *none));
    EXPECT_EQ(LastError(),
              "Erro ao ler Fita Detalhe.\r\nVerifique se o intervalo do COO é válido.\r\n\n"
              "Erro da impressora: 022 Não existem dados");

    // COO 1 is a supply: a filter of withdrawals alone leaves it out, and the refusal says the
    // filter may be the cause; with every type marked, the range alone is named.
    auto filteredOut = FileSink::Create(path);
    EXPECT_FALSE(DownloadFiltered("000001", "000001", *filteredOut, '2', withdrawals));
    EXPECT_EQ(LastError(),
              "Erro ao ler Fita Detalhe.\r\nVerifique se o intervalo do COO/Data é válido.\r\n\n"
              "Erro da impressora: 022 Não existem dados\r\n"
              "Só foram pedidos os tipos marcados em \"Filtros de Leitura da MFD\" (Sangria): os "
              "outros tipos ficaram de fora pelo filtro; marque-os para lê-los.");
    DocumentFilter every;
    // With all 18 positions marked the filter can exclude nothing, so the message must leave out
    // the sentence about the filter.
    for (int position = 1; position <= 18; ++position) every.Set(position, true);
    auto beyond = FileSink::Create(path);
    EXPECT_FALSE(DownloadFiltered("000010", "000020", *beyond, '2', every));
    EXPECT_EQ(LastError(),
              "Erro ao ler Fita Detalhe.\r\nVerifique se o intervalo do COO/Data é válido.\r\n\n"
              "Erro da impressora: 022 Não existem dados");
}

TEST_F(FiscalE2E, DownloadsThroughABufferingAdapterEndWithTheWholeTape) {
    IssueSupplies(3);
    auto tape = Tape();
    // The adapter holds 400 ms: the documents and the end marker reach the computer merged.
    printer.Adapter(400);
    auto range = FileSink::Create(path);
    // The marker may arrive in the same read as document data, so the download has to find the end
    // there and still write every byte before it.
    ASSERT_TRUE(DownloadFiltered("000001", "000003", *range, '2', DocumentFilter::Initial()));
    range->Close();
    EXPECT_EQ(ReadFile(path), tape[0].stream + tape[1].stream + tape[2].stream + "\xFF\x0D");

    // And split into small deliveries.
    printer.Adapter(30, 64);
    auto split = FileSink::Create(path);
    // With deliveries of 64 bytes, documents are cut at arbitrary places; the file must still
    // equal the tape plus one marker.
    ASSERT_TRUE(DownloadByRange("000001", "000003", *split));
    split->Close();
    EXPECT_EQ(ReadFile(path), tape[0].stream + tape[1].stream + tape[2].stream + "\xFF\x0D");
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(FiscalE2E, FiscalMemoryRefusalIsShownAtOnce) {
    // No Z report yet: nothing in the range, streamed or printed, and the refusal says what
    // the fiscal memory lacks.
    struct Case {
        // Kind '1' appears with both CRZ numbers and dates, and the expected note shows which
        // reading was made: "000001" becomes CRZ 0001, "010126" becomes 01/01/26.
        char kind;
        const char *start, *end, *note;
    } cases[] = {
        {'1', "000001", "003351", "A memória fiscal não tem redução Z gravada do CRZ 0001 ao 3351."},
        {'0', "000001", "000001", "A memória fiscal não tem redução Z gravada do CRZ 0001 ao 0001."},
        {'3', "000001", "002029", "A memória fiscal não tem redução Z gravada do CRZ 0001 ao 2029."},
        {'1', "010126", "311226", "A memória fiscal não tem registro de 01/01/26 a 31/12/26."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.kind) + c.start);
        auto sink = FileSink::Create(path);
        DownloadControl control;
        // Kinds '0' and '1' stream to a file and get the sink; '2' and '3' are printed and get a
        // null pointer.
        const bool streamed = c.kind == '0' || c.kind == '1';
        EXPECT_FALSE(ReadFiscalMemory(c.kind, c.start, c.end, streamed ? &*sink : nullptr,
                                      &control));
        // The end state separates a refusal by the printer from other ways a download may fail,
        // which the false result alone does not.
        EXPECT_EQ(control.End(), DownloadEnd::Refused);
        EXPECT_NE(LastError().find(std::string("ERRO: 022\r\n\nNão existem dados\r\n\n") + c.note),
                  std::string::npos)
            << LastError();
        sink->Close();
        EXPECT_EQ(ReadFile(path), "");
    }
}

TEST_F(FiscalE2E, FailedWriteStopsTheDownload) {
    IssueSupplies(3);
    auto file = FileSink::Create(path);
    ASSERT_TRUE(file);
    // A file-size limit makes write() fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the process.
    // The old limit is saved so that it can be put back.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Twenty bytes are less than the three documents need. Only the soft limit is lowered, which a
    // process may raise again up to the hard one.
    small.rlim_cur = 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept so that the limit is restored before any check can print or write a
    // report of its own.
    const bool ok = DownloadByRange("000001", "000003", *file);
    ::setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    // rfind with position 0 tests the start of the text only, so the message may go on with
    // details.
    EXPECT_EQ(LastError().rfind("Erro ao gravar arquivo!", 0), 0u);
}

TEST_F(FiscalE2E, ZReportAndStreamedFiscalMemoryReading) {
    IssueSupplies(1);
    ASSERT_TRUE(PrintXReport());
    ASSERT_TRUE(PrintZReport(PrinterDate()));
    EXPECT_EQ(printer.StateCopy().crz, 1);
    // A second Z report for the same date is refused with error 089, so the memory holds the
    // single reduction, CRZ 1, that the reading below asks for.
    EXPECT_FALSE(PrintZReport(PrinterDate()));
    EXPECT_NE(LastError().find("ERRO: 089"), std::string::npos);

    auto sink = FileSink::Create(path);
    ASSERT_TRUE(ReadFiscalMemory('1', "000001", "000001", &*sink));
    sink->Close();
    std::string reading = ReadFile(path);
    ASSERT_GT(reading.size(), 30u);
    EXPECT_EQ(reading.rfind("\x0ELEITURA DA MEMORIA FISCAL\x14\n", 0), 0u);  // header dropped
    EXPECT_NE(reading.find("CRZ:0001"), std::string::npos);
    EXPECT_EQ(reading.find('\xFF'), std::string::npos);  // end marker dropped

    // Kind '2' prints instead of streaming, so it takes no sink and its proof is the last document
    // on the tape.
    ASSERT_TRUE(ReadFiscalMemory('2', "000001", "000001", nullptr));  // printed
    EXPECT_EQ(Tape().back().type, vprinter::DocFiscalMemoryReading);
}

TEST_F(FiscalE2E, OwnerDataHeardOnTheSecondWait) {
    test::SimulatedTime simulated{printer};
    printer.State([](vprinter::PrinterState& s) { s.mit = true; });
    // The reply is held back for 7 seconds, and the write must still succeed. The delay is set
    // after the port is open, so it affects only the owner command.
    printer.Faults([](vprinter::Faults& f) { f.delayMs = 7000; });
    OwnerCommandRecord record;
    record.Set(OwnerCommandRecord::kCnpj, 20, "12.345.678/0001-95");
    record.Set(OwnerCommandRecord::kGtCode, 10, "ABCDEFGHIJ");
    record.Set(OwnerCommandRecord::kBlock, 8, "00000001");
    ASSERT_TRUE(WriteOwnerData(record));
    // The stored value has exactly the 18 characters given, although the record field was set with
    // 20.
    EXPECT_EQ(printer.StateCopy().ownerCnpj, "12.345.678/0001-95");
}

TEST_F(FiscalE2E, DetailTapePrintoutHeardAfterFortySeconds) {
    // The voucher is issued before the 40-second delay is set, so only the printout has to wait
    // for its reply.
    IssueSupplies(1);
    test::SimulatedTime simulated{printer};
    printer.State([](vprinter::PrinterState& s) { s.mit = true; });
    printer.Faults([](vprinter::Faults& f) { f.delayMs = 40000; });
    EXPECT_TRUE(PrintDetailTape('2', "000001", "000001"));
    // A long wait that ends well must leave no time-out message behind.
    EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(FiscalE2E, MfdRegistrationAndSerial) {
    printer.State([](vprinter::PrinterState& s) { s.mit = true; });
    ASSERT_TRUE(RegisterMfd("00000042"));
    // Registration reports success in a dialog, so LastError returns the good news here.
    EXPECT_EQ(LastError(), "MFD Cadastrada!\r\n");
    std::string serial;
    ASSERT_TRUE(ReadMfdSerial(&serial));
    EXPECT_EQ(serial, vprinter::kFactoryMfdSerial);  // the fitted MFD, now registered
}

}  // namespace
}  // namespace orbidex
