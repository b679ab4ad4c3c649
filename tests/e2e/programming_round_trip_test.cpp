// Programming written through the link to the virtual printer and read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/programming.h"
#include "commands/programming_report.h"
#include "commands/readbacks.h"
#include "link/exchange.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "programming/logo.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "support/bitmaps.h"
#include "support/logo_samples.h"
#include "support/virtual_printer.h"

namespace orbidex {
namespace {

// mit is on because the printer refuses commands such as ClearProgramming without it, with error
// 017 (see PrinterRulesAreShownAndFail). The other fields keep the defaults of PrinterState, and
// some expectations below rest on them, such as payment method 1 reading "Dinheiro".
vprinter::PrinterState InMit(int model) {
    vprinter::PrinterState s;
    s.model = model;
    s.mit = true;
    return s;
}

// Gives each test its own printer, open port and dialog recorder. The app state, the dialogs in
// use and the traffic hook are shared by the whole process, so SetUp and TearDown reset them to
// keep one test's leftovers out of the next. A derived fixture picks another model through the
// constructor.
class ProgrammingRoundTrip : public ::testing::Test {
  protected:
    explicit ProgrammingRoundTrip(int model = ModelTR30M) : printer(InMit(model)) {}

    void SetUp() override {
        ResetAppState();
        SetDialogs(&dialogs);
        std::string error;
        // A fatal failure here makes gtest skip the test body, so no test goes on without a link;
        // TearDown still runs.
        ASSERT_EQ(OpenPort(printer.Device(), 9600, false, &error), 0) << error;
        // Taken from the printer after the reset, so that the commands and the virtual device
        // agree on the model.
        App().PrinterModel = printer.StateCopy().model;
    }
    // Runs before the members are destroyed: the port closes while the printer still exists, and
    // SetDialogs lets go of its pointer before the recorder dies.
    void TearDown() override {
        ClosePort();
        SetTrafficHook(nullptr);
        SetDialogs(nullptr);
    }
    std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (const auto& m : dialogs.Messages()) texts.push_back(m.text);
        return texts;
    }
    // Lengths of what SendFrame wrote while `action` ran.
    template <class F>
    std::vector<size_t> Writes(F&& action) {
        std::mutex mutex;
        std::vector<size_t> sizes;
        // The hook is told of both directions and keeps the sent one. A write of no bytes is
        // recorded as 0, which ExactThousandByteStreamEndsWithAnEmptyWrite depends on. The lock
        // covers a hook called from another thread.
        SetTrafficHook([&](TrafficDirection d, const uint8_t*, size_t n) {
            std::lock_guard lock(mutex);
            if (d == TrafficDirection::Sent) sizes.push_back(n);
        });
        action();
        // The hook refers to the local mutex and sizes, so it must be gone before this function
        // returns.
        SetTrafficHook(nullptr);
        return sizes;
    }

    test::VirtualPrinter printer;
    RecordingDialogs dialogs;
};

// The steps share one printer and build on each other: the last ones check what a clear leaves of
// the values programmed first. Programming commands number items from 1 while the tables read back
// count from 0, so tax rate 5 is found at index 4.
TEST_F(ProgrammingRoundTrip, EveryItemComesBackAsWritten) {
    ASSERT_TRUE(SetTaxRate(5, true, "0500"));
    ASSERT_TRUE(SetTaxRate(1, false, "1800"));
    // The rate "////" succeeds without a single write to the line, and slot 2 still reads back as
    // "////".
    EXPECT_TRUE(Writes([] { EXPECT_TRUE(SetTaxRate(2, false, "////")); }).empty());
    const std::optional<TaxTable> taxes = ReadTaxRates();
    ASSERT_TRUE(taxes);
    EXPECT_EQ((*taxes)[4], (TaxRate{true, "0500"}));
    EXPECT_EQ((*taxes)[0], (TaxRate{false, "1800"}));
    EXPECT_EQ((*taxes)[1], (TaxRate{false, "////"}));

    ASSERT_TRUE(SetPaymentMethodName(2, "Razão"));
    ASSERT_TRUE(SetPaymentMethodName(3, "Cartão Crédito"));
    // Binding is set by a starting number: with 3, methods 1 and 2 read back as not bound and
    // method 3 as bound.
    ASSERT_TRUE(SetFirstBoundPaymentMethod(3));
    const PaymentMethods methods = ReadPaymentMethods();
    EXPECT_EQ(methods[0], (PaymentMethod{"Dinheiro", false}));
    EXPECT_EQ(methods[1], (PaymentMethod{"Razão", false}));
    EXPECT_EQ(methods[2], (PaymentMethod{"Cartão Crédito", true}));

    ASSERT_TRUE(SetVoucherName(3, "Troco"));
    ASSERT_TRUE(SetReportName(2, "Fechamento"));
    // Voucher and report names come back padded with spaces to 15 characters ("Troco" plus 10),
    // whereas the payment method names above come back without padding.
    EXPECT_EQ(ReadVoucherNames()[2], "Troco          ");
    EXPECT_EQ(ReadVoucherNames()[0], "Sangria        ");
    EXPECT_EQ(ReadReportNames()[1], "Fechamento     ");

    ASSERT_TRUE(SetApplicationName("Orbidex Serviço"));
    EXPECT_EQ(ReadApplicationName(), "Orbidex Serviço");
    const CurrencyNames currency{"Real", "Reais", "Centavo", "Centavos"};
    ASSERT_TRUE(SetCurrencyNames(currency));
    const CurrencyNames back = ReadCurrencyNames();
    // Currency names are padded as well, here to 25 characters: 5 of "Reais" and 20 spaces.
    EXPECT_EQ(back.plural, "Reais" + std::string(20, ' '));
    ASSERT_TRUE(SetCurrencySymbol(" R"));
    EXPECT_EQ(ReadCurrencySymbol(), " R");
    ASSERT_TRUE(SetStoreIdentification("LJ07"));
    EXPECT_EQ(ReadStoreIdentification(), "LJ07");
    ASSERT_TRUE(SetOperator("Operador Fulano de Tal da Silva"));  // cut to 20
    EXPECT_EQ(ReadOperator(), "Operador Fulano de T");

    ASSERT_TRUE(SetIssDiscount(true));
    ASSERT_TRUE(SetOneLineDescription(false));
    ASSERT_TRUE(SetDecimalPrinting(true, true));
    ASSERT_TRUE(SetDocumentOptions(12, 6, GuillotineByte(ModelTR30M, true, true), '0'));
    ASSERT_TRUE(SetCalculationCriterion(true));
    ASSERT_TRUE(SetDaylightSaving(true));
    // The options are read in one go after all their setters have run, so a setter that disturbed
    // a neighbour's flag would show up here.
    const ProgrammingOptions options = ReadOptions(ModelTR30M);
    EXPECT_TRUE(options.issDiscount);
    EXPECT_FALSE(options.oneLineDescription);
    EXPECT_TRUE(options.quantityZeros && options.valueThirdZero);
    EXPECT_TRUE(options.guillotine.on && options.guillotine.partialCut);
    EXPECT_TRUE(options.headerInAdvance);
    EXPECT_TRUE(options.truncation);
    EXPECT_TRUE(options.daylightSaving);
    const DocumentLines lines = ReadDocumentLines();
    EXPECT_EQ(lines.separation, "12");
    // Line counts come back as two-digit text, so the 6 sent above reads "06".
    EXPECT_EQ(lines.guillotineLines, "06");

    ASSERT_TRUE(SetDecimals(3, 2));
    EXPECT_EQ(ReadDecimals().quantity, 3);
    EXPECT_EQ(ReadDecimals().value, 2);

    // Style tags, the empty middle field and the line break inside the last field all have to
    // survive the trip, since the whole struct is compared.
    const HeaderText header{"<N>Razão Social Ltda</N>", "", "Rua <S>A</S>, 1\r\n<C>Centro</C>"};
    ASSERT_TRUE(SetHeaderText(header));
    EXPECT_EQ(ReadHeaderText(ModelTR30M), header);

    ASSERT_TRUE(SetEcfNumber(42));
    EXPECT_EQ(ReadEcfNumber(), "042");
    ASSERT_TRUE(SetTransportMode("RS"));
    EXPECT_TRUE(ReadTransportMode());

    ASSERT_TRUE(SetEmulation(kEmulationTR03, kCodePage850));
    EXPECT_EQ(ReadEmulation(), kEmulationTR03);
    EXPECT_EQ(ReadCodePage(), kCodePage850);

    // The clear is selective: with this argument the header is emptied while tax rate 5 keeps its
    // "0500".
    ASSERT_TRUE(ClearProgramming("XZXXXX"));
    EXPECT_EQ(ReadHeaderText(ModelTR30M), HeaderText{});
    EXPECT_EQ((*ReadTaxRates())[4].rate, "0500");
    // None of the steps above may have raised a dialog. The streamed front() is evaluated on
    // failure alone, when there is a message to take.
    EXPECT_TRUE(Shown().empty()) << Shown().front();
}

TEST_F(ProgrammingRoundTrip, ClockIsSetAndReadBack) {
    const std::time_t now = std::time(nullptr);
    ASSERT_TRUE(SetClockAt(now, true, true));
    const std::optional<PrinterClock> clock = ReadClock();
    ASSERT_TRUE(clock);
    // std::tm counts months from 0 and years from 1900, hence the two subtractions.
    std::tm read{};
    read.tm_mday = clock->day;
    read.tm_mon = clock->month - 1;
    read.tm_year = clock->year - 1900;
    read.tm_hour = clock->hour;
    read.tm_min = clock->minute;
    read.tm_sec = clock->second;
    // The same instant goes through PrinterClockTime to get the fields the printer should hold.
    // Both structures then pass through timegm, which applies no time zone, so their difference is
    // plain elapsed seconds whatever zone the machine is in.
    std::tm sent = PrinterClockTime(now, true);
    // The printer's clock runs on from what was sent.
    const auto drift = timegm(&read) - timegm(&sent);
    EXPECT_GE(drift, 0);
    EXPECT_LT(drift, 30);
}

TEST_F(ProgrammingRoundTrip, LogoGoesUpInBlocksAndComesBackInPieces) {
    const std::string stream = test::LogoStream(200, 100, 1);
    const auto writes = Writes([&] {
        EXPECT_TRUE(UploadLogo(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));
    });
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front(), kUploadBlockSize);
    // Full blocks plus one final write for the remainder. When the size is an exact multiple of
    // the block, that final write is empty.
    EXPECT_EQ(writes.size(), stream.size() / kUploadBlockSize + 1);

    const LogoReadBack logo = ReadLogo();
    ASSERT_EQ(logo.status, LogoReadBack::Status::Ok);
    EXPECT_FALSE(logo.truncated);
    // 200 dots take 25 bytes a row, so 100 rows make 2500. With 5 bytes ahead of the pixels and 2
    // after them the logo has 2507 bytes.
    ASSERT_EQ(logo.data.size(), 25u * 100 + 5 + 2);
    EXPECT_EQ(logo.data[1], 200);
    EXPECT_EQ(logo.data[3], 100);
    EXPECT_EQ(logo.data[5 + 1], 7);  // the sample's second pixel byte
}

TEST_F(ProgrammingRoundTrip, BitmapSentAndReadBackIsTheSameBitmap) {
    test::BmpShape shape;
    shape.width = 200;
    shape.height = 40;
    // Row and byte index carry different factors so that swapped or shifted data cannot match by
    // chance: row 1, byte 2 gives 45, while row 2, byte 1 gives 69. The cast wraps larger values
    // at 256.
    shape.pixel = [](size_t r, size_t i) { return static_cast<uint8_t>(r * 31 + i * 7); };
    const std::string bmp = test::MakeBmp(shape);
    std::string stream;
    ASSERT_EQ(ConvertBitmapBytes(bmp, false, 0, stream).error, 0);
    ASSERT_TRUE(UploadLogo(reinterpret_cast<const uint8_t*>(stream.data()), stream.size()));

    const LogoReadBack logo = ReadLogo();
    ASSERT_EQ(logo.status, LogoReadBack::Status::Ok);
    std::string written;
    ASSERT_TRUE(LogoReadBackToBitmap(
        std::string_view(reinterpret_cast<const char*>(logo.data.data()), logo.data.size()),
        written));
    // Same rows and palette; only the resolution fields of the header may differ.
    ASSERT_EQ(written.size(), bmp.size());
    // 54 is the 14-byte BMP file header plus the 40-byte info header, so the comparison starts at
    // the palette.
    EXPECT_EQ(written.substr(54), bmp.substr(54));
}

TEST_F(ProgrammingRoundTrip, ExactThousandByteStreamEndsWithAnEmptyWrite) {
    const std::string promo = test::LogoStream(200, 13, 1, 1);
    // The case depends on the size being an exact multiple of the 500-byte block, so it is checked
    // before the upload. Two full blocks leave no remainder, and a write of 0 bytes closes the
    // stream.
    ASSERT_EQ(promo.size(), 1000u);
    const auto writes = Writes([&] {
        EXPECT_TRUE(UploadLogo(reinterpret_cast<const uint8_t*>(promo.data()), promo.size()));
    });
    EXPECT_EQ(writes, (std::vector<size_t>{500, 500, 0}));
}

TEST_F(ProgrammingRoundTrip, PrinterRulesAreShownAndFail) {
    // Undoes the fixture's MIT state while the port is open, so the refusal comes from the printer
    // and not from a lost link.
    printer.State([](vprinter::PrinterState& s) { s.mit = false; });
    EXPECT_FALSE(ClearProgramming("ZZZZZZ"));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("ERRO: 017"), std::string::npos);
    EXPECT_NE(Shown()[0].find("Operação habilitada apenas em MIT"), std::string::npos);

    // Without this the refusal above would still be in the list, and the exact comparison below
    // would fail.
    dialogs.Clear();
    const LogoReadBack none = ReadLogo();
    EXPECT_EQ(none.status, LogoReadBack::Status::NoLogo);
    EXPECT_EQ(Shown(), std::vector<std::string>{"Impressora não possui logotipo."});
}

TEST_F(ProgrammingRoundTrip, RefusedEmulationIsJudgedByTheEmulationInForce) {
    // The same unacceptable request is made before and after a successful change to
    // kEmulationTR03. The message names Modo 2 the first time and Modo 3 the second, so the reply
    // is read by the emulation active at that moment. The successful change adds no message.
    EXPECT_FALSE(SetEmulation('4', kCodePageIso8859));
    ASSERT_TRUE(SetEmulation(kEmulationTR03, kCodePageIso8859));
    EXPECT_FALSE(SetEmulation('4', kCodePageIso8859));
    EXPECT_EQ(Shown(), (std::vector<std::string>{
                           "Erro ao efetuar configuração!\r\nCódigo de Erro (Modo 2): 01",
                           "Erro ao efetuar configuração!\r\nCódigo de Erro (Modo 3): 01"}));
}

TEST_F(ProgrammingRoundTrip, EmulationWithoutAnyReplyIsAFailure) {
    // Power goes at the first frame sent from here on. With no reply there is no error code to
    // print, so the message says that the printer did not answer.
    printer.FailAt(1, vprinter::Faults::FailKind::PowerOff);
    EXPECT_FALSE(SetEmulation(kEmulationTR03, kCodePageIso8859));
    EXPECT_EQ(Shown(), std::vector<std::string>{
                           "Erro ao efetuar configuração!\r\nA impressora não respondeu."});
}

TEST_F(ProgrammingRoundTrip, WholeProgrammingInWords) {
    ASSERT_TRUE(SetTaxRate(3, true, "0500"));
    ASSERT_TRUE(SetPaymentMethodName(2, "Cartão"));
    ASSERT_TRUE(SetFirstBoundPaymentMethod(2));
    ASSERT_TRUE(SetHeaderText(HeaderText{"Razão Ltda", "Loja", "Rua 1\r\nCentro"}));
    // The text is searched for fragments instead of being compared whole, so lines not listed may
    // change freely. Rate "0500" is shown as "05,00 %", and the second header line gets a line of
    // its own. Name columns are padded by characters, not bytes: "Cartão" and "Dinheiro" both fill
    // 17 columns although "ã" takes two bytes in UTF-8.
    const std::string text = DescribeProgramming(ReadProgramming(ModelTR30M, true));
    for (const char* line :
         {"Modelo: TR-30 M\n", "  03  ISS   05,00 %\n", "  01  Dinheiro         não vinculada\n",
          "  02  Cartão           vinculada\n", "  01  Gerencial X\n",
          "  Razão social: Razão Ltda\n", "    Centro\n", "Logotipo: nenhum\n",
          "Página de código: ISO 8859-1\n", "Emulação: TR-05\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

// A line that delivers every reply in pieces (an adapter, a busy printer) reads back the same
// programming: no piece is taken for a whole value, and none for the next register's reply.
TEST_F(ProgrammingRoundTrip, RepliesInPiecesReadBackTheSameValues) {
    ASSERT_TRUE(SetTaxRate(3, true, "0500"));
    ASSERT_TRUE(SetPaymentMethodName(2, "Cartão"));
    // Bundles one full reading so that two of them can be compared at once. A register added to
    // read() must also be added to operator==, or a difference in it goes unnoticed.
    struct Values {
        std::optional<TaxTable> rates;
        PaymentMethods methods;
        NameTable reports;
        std::string symbol, application, store, op;
        DocumentLines lines;
        int codePage = 0;
        bool operator==(const Values& o) const {
            return rates == o.rates && methods == o.methods && reports == o.reports &&
                   symbol == o.symbol && application == o.application && store == o.store &&
                   op == o.op && lines.separation == o.lines.separation &&
                   lines.guillotineLines == o.lines.guillotineLines && codePage == o.codePage;
        }
    };
    auto read = [] {
        Values v;
        v.rates = ReadTaxRates();
        v.methods = ReadPaymentMethods();
        v.reports = ReadReportNames();
        v.symbol = ReadCurrencySymbol();
        v.application = ReadApplicationName();
        v.store = ReadStoreIdentification();
        v.op = ReadOperator();
        v.lines = ReadDocumentLines();
        v.codePage = ReadCodePage();
        return v;
    };
    // The reference reading is taken before the replies are split. The check on the symbol makes
    // sure that it holds real content, since two equally empty readings would also compare equal.
    const Values whole = read();
    ASSERT_EQ(whole.symbol, "R$");
    // Three pieces 80 ms apart: each is a chunk of its own at 9600 bit/s (50 ms interval).
    printer.Faults([](vprinter::Faults& f) {
        f.splitPieces = 3;
        f.splitPauseMs = 80;
    });
    EXPECT_TRUE(read() == whole);
    // The clock is kept out of Values because it moves on between the two readings; here it just
    // has to be readable.
    ASSERT_TRUE(ReadClock().has_value());
}

TEST_F(ProgrammingRoundTrip, OverlongHeaderIsRefusedBeforeSending) {
    const HeaderText header{std::string(60, 'A'), std::string(60, 'B'), std::string(1000, 'C')};
    // The outer check proves that nothing reached the line, the inner one that the command
    // reported failure. The refusal is therefore made on this side, without asking the printer.
    EXPECT_TRUE(Writes([&] { EXPECT_FALSE(SetHeaderText(header)); }).empty());
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_NE(Shown()[0].find("excede"), std::string::npos);
}

// mkstemp creates the file and replaces the X's in place, which is why name is a writable array.
// The descriptor is closed because the stream reopens the file by name. That stream is a
// temporary, so the content is flushed and the file closed by the end of its statement. The caller
// removes the file.
std::string WriteTemp(const std::string& content) {
    char name[] = "/tmp/orbidex-bank-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    std::ofstream(name, std::ios::binary) << content;
    return name;
}

// Runs the same fixture as a TR20T; the base SetUp passes that model on to the app state.
class BankTableUpload : public ProgrammingRoundTrip {
  protected:
    BankTableUpload() : ProgrammingRoundTrip(ModelTR20T) {}
};

TEST_F(BankTableUpload, SentWholeAndJudgedByTheReply) {
    std::string table = "\x1BT";
    for (int bank = 1; table.size() < 1200; ++bank) {
        char line[32];
        std::snprintf(line, sizeof line, "%03d;10;20;30;40\r\n", bank);
        table += line;
    }
    // Each line has 17 bytes, so after the 2-byte prefix 70 lines reach 1192 and the 71st
    // overshoots to 1209. Cutting to 1198 and adding a line end gives exactly 1200, with the last
    // line reduced to "071;10".
    table.resize(1200 - 2);
    table += "\r\n";
    const std::string path = WriteTemp(table);
    const auto writes = Writes([&] { EXPECT_TRUE(UploadBankTable(path)); });
    // The short third block ends the upload, so no empty write follows it.
    EXPECT_EQ(writes, (std::vector<size_t>{500, 500, 200}));

    // A table the printer refuses is a failure, not a success with a message.
    const std::string bad = WriteTemp(
        "\x1BT"
        "not a table\r\n");
    EXPECT_FALSE(UploadBankTable(bad));
    // Messages pile up over the test, so back() picks the one from the latest upload.
    EXPECT_EQ(Shown().back(), "Erro ao carregar tabela de bancos!\r\nCódigo de Erro (Modo 2): 02");
    EXPECT_FALSE(UploadBankTable("/nonexistent/bancos.txt"));
    EXPECT_EQ(Shown().back(), "Arquivo de Cheques Inexistente");
    std::remove(path.c_str());
    std::remove(bad.c_str());
}

}  // namespace
}  // namespace orbidex
