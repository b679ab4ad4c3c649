/*
 * Turns a decoded configuration record into the command frames of a send run, or names the first
 * field that cannot be sent. PrepareSendFrames walks the record with one Checker, which keeps only
 * the first fault, and passes each frame builder's result through Built, so that an empty result
 * becomes a fault too. The frames gather in a local SendFrames and reach the caller only when
 * everything has passed. SendRun::Start calls it while it reads the file, before the printer's
 * programming is cleared.
 */
#include "programming/send_check.h"

#include <cstdio>

#include "commands/header_text.h"
#include "commands/programming.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "programming/send_run.h"

namespace orbidex {
namespace {

// Field offsets of the record.
constexpr size_t kTaxTable = 16, kTaxEntry = 6;
// Each payment entry is a flag byte followed by its description, so entry 03 (i = 2) starts at 113
// + 34 = 147 and its description at 148.
constexpr size_t kPaymentTable = 113, kPaymentEntry = 17;
// Both name tables hold 20 entries of 16 bytes. Report 05 (i = 4) is at 454 + 64 = 518.
constexpr size_t kReportTable = 454, kVoucherTable = 775, kNameEntry = 16;
constexpr size_t kApplicationName = 1096;
// Four names of 25 bytes follow each other, at 1181, 1206, 1231 and 1256.
constexpr size_t kCurrencyNames = 1181, kCurrencyWidth = 25;
constexpr size_t kStoreId = 1282;
// These are one-byte options except kSeparation and kLinesBeforeCut, which take two digits; that
// is why the offset after each of them is two higher.
constexpr size_t kIssDiscount = 1287, kOneLine = 1288, kQuantityZeros = 1289,
                 kValueThirdZero = 1290, kHeaderInAdvance = 1291, kSeparation = 1292,
                 kGuillotine = 1294, kLinesBeforeCut = 1295, kCutType = 1297;
constexpr size_t kCompanyName = 1318, kTradeName = 1378, kAddressBlock = 1438;
// Three digits that end the record: 1579 + 3 = 1582.
constexpr size_t kEcfNumber = 1579;

// Callers pass the index plus one, so messages count from "01" as the operator does.
std::string Two(size_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02zu", n);
    return text;
}

// A byte as the operator can read it: printable ones as themselves, others as <NN>.
std::string Shown(unsigned char byte) {
    // A space is printable, but it is shown as <20> because a lone space between quotes is hard to
    // recognise.
    if (IsPrintable1252(byte) && byte != ' ')
        return "\"" + FromWire(std::string(1, char(byte))) + "\"";
    char text[8];
    std::snprintf(text, sizeof text, "<%02X>", byte);
    return text;
}

// Unlike Shown, this leaves spaces as they are, since the whole field is in quotes. A rate holding
// '1', '8', a zero byte and '0' reads "18<00>0".
std::string ShownField(std::string_view bytes) {
    std::string out;
    for (unsigned char b : bytes) {
        if (IsPrintable1252(b)) {
            out += FromWire(std::string(1, char(b)));
        } else {
            char text[8];
            std::snprintf(text, sizeof text, "<%02X>", b);
            out += text;
        }
    }
    return "\"" + out + "\"";
}

// The width must match exactly: "7" fails where two digits are wanted. The std::stoi calls in
// PrepareSendFrames rely on this test.
bool Digits(std::string_view text, size_t width) {
    if (text.size() != width) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Empty text counts as blank; a zero byte does not, because only spaces are skipped.
bool Blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The first ten characters decide whether a table entry is in use.
bool EntryUsed(std::string_view name) {
    // Text that begins after ten spaces leaves the entry unused, so it is neither checked nor
    // sent.
    return !Blank(name.substr(0, std::min<size_t>(10, name.size())));
}

// Once a fault is set, the later checks do nothing. A caller can therefore run many checks in a
// row and look at Fault() once, and the order of the calls decides which fault is reported.
class Checker {
  public:
    const std::optional<RecordFault>& Fault() const { return fault_; }

    // The message gives the position counted from 1 within the field and the byte counted from 0
    // within the record: a bad third character of the store field is position 3, byte 1284.
    void Text(const std::string& field, size_t offset, std::string_view bytes,
              bool lineBreaks = false, bool terminatorFree = false) {
        if (fault_) return;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const auto b = static_cast<unsigned char>(bytes[i]);
            // CR and LF lie below 0x20, so they must be let through before the printable test
            // refuses them.
            if (lineBreaks && (b == '\r' || b == '\n')) continue;
            if (IsPrintable1252(b) && !(terminatorFree && b == 0xFF)) continue;
            Set(field, offset,
                "caractere " + Shown(b) + " na posição " + std::to_string(i + 1) +
                    " do campo (byte " + std::to_string(offset + i) +
                    "); o campo aceita somente texto imprimível" +
                    (terminatorFree ? ", sem o caractere \"ÿ\"" : ""));
            return;
        }
    }
    void Flag(const std::string& field, size_t offset, char value, std::string_view allowed,
              const std::string& meaning) {
        // A zero byte is refused whatever the allowed set holds.
        if (fault_ || (value != 0 && allowed.find(value) != std::string_view::npos)) return;
        Set(field, offset,
            "encontrado " + Shown(static_cast<unsigned char>(value)) + "; use " + meaning);
    }
    void Number(const std::string& field, size_t offset, std::string_view value, size_t width) {
        if (fault_ || Digits(value, width)) return;
        Set(field, offset,
            "encontrado " + ShownField(value) + "; use " + std::to_string(width) + " dígitos");
    }
    void Set(const std::string& field, size_t offset, const std::string& detail) {
        // Keeps the earliest fault, also when Built reports one after a check has already failed.
        if (!fault_) fault_ = RecordFault{field, offset, detail};
    }

  private:
    std::optional<RecordFault> fault_;
};

// A frame that could not be built after its field passed: named all the same.
bool Built(std::optional<Frame> frame, Frame& out, Checker& check, const std::string& field,
           size_t offset) {
    if (!frame) {
        check.Set(field, offset, "o comando não cabe no limite da impressora");
        return false;
    }
    out = std::move(*frame);
    return true;
}

}  // namespace

// Accepts 0x20 to 0x7E and, apart from the five gaps, 0x80 to 0xFF. 0xFF is therefore printable
// here, and Text refuses it separately where terminatorFree is set.
bool IsPrintable1252(unsigned char b) {
    if (b < 0x20 || b == 0x7F) return false;
    // The five positions Windows-1252 leaves undefined.
    return b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D;
}

// The closing sentence says that nothing was sent, so this text fits only faults found before the
// run sends programming.
std::string RecordFaultText(const RecordFault& fault) {
    return "Arquivo de configuração com dado inválido!\r\nCampo: " + fault.field + " (byte " +
           std::to_string(fault.offset) + " do registro de " + std::to_string(kConfigRecordSize) +
           " bytes)\r\n" + fault.detail +
           ".\r\n\nNada foi enviado à impressora: corrija o arquivo no Editar Dados.";
}

// The field checks come first, and the frames that convert digits are built only after them. On a
// fault the caller's frames are left untouched.
std::optional<RecordFault> PrepareSendFrames(const ConfigRecord& r, const SendChoices& choices,
                                             SendFrames& frames) {
    Checker check;
    SendFrames out;

    // Tax rates.
    for (size_t i = 0; i < r.taxRates.size(); ++i) {
        const TaxRateEntry& e = r.taxRates[i];
        // For the third rate (i = 2) the entry starts at 16 + 12 = 28 and its value at 29.
        const size_t offset = kTaxTable + kTaxEntry * i;
        const std::string name = "Alíquota " + Two(i + 1);
        // The kind is checked even when the slot holds no rate, because the "////" skip comes
        // later.
        check.Flag(name + ", tipo", offset, e.kind, "SN", "\"S\" (ISS) ou \"N\" (ICMS)");
        if (!check.Fault() && e.rate != "////" && !Digits(e.rate, 4))
            check.Set(name + ", valor", offset + 1,
                      "encontrado " + ShownField(e.rate) +
                          "; use quatro dígitos (\"1800\" é 18,00%) ou \"////\"");
        if (check.Fault()) return check.Fault();
        // "////" marks a slot without a rate: it passes the check and gets no frame.
        if (e.rate == "////") continue;
        Frame frame;
        if (!Built(TaxRateFrame(static_cast<int>(i + 1), e.kind == 'S', e.rate), frame, check,
                   name + ", valor", offset + 1))
            return check.Fault();
        out.taxRates.push_back(std::move(frame));
    }

    // Payment methods: every bound flag, and the descriptions that are sent (2 to 20).
    for (size_t i = 0; i < r.payments.size(); ++i) {
        const PaymentEntry& p = r.payments[i];
        const size_t offset = kPaymentTable + kPaymentEntry * i;
        const std::string name = "Forma de pagamento " + Two(i + 1);
        check.Flag(name + ", vinculação", offset, p.bound, "VN",
                   "\"V\" (vinculada) ou \"N\" (não vinculada)");
        // The first method's description is neither checked nor sent; only its flag matters.
        if (i > 0 && EntryUsed(p.description))
            check.Text(name + ", descrição", offset + 1, p.description);
        if (check.Fault()) return check.Fault();
    }
    std::vector<Frame> payments;
    // Unused entries are skipped without renumbering: if 02 is empty and 03 is used, the frame
    // still carries number 3.
    for (size_t i = 1; i < r.payments.size(); ++i) {
        if (!EntryUsed(r.payments[i].description)) continue;
        Frame frame;
        if (!Built(PaymentMethodFrame(static_cast<int>(i + 1), FromWire(r.payments[i].description)),
                   frame, check, "Forma de pagamento " + Two(i + 1) + ", descrição",
                   kPaymentTable + kPaymentEntry * i + 1))
            return check.Fault();
        out.payments.push_back(std::move(frame));
    }
    // With fpSwitch on and no entry marked 'V' there is no method to send; firstBound stays empty
    // and the run skips that command.
    if (const std::optional<int> first = FirstBoundMethod(r, choices.fpSwitch))
        out.firstBound = FirstBoundPaymentMethodFrame(*first);

    // Management reports (2 to 20) and vouchers (3 to 20).
    auto names = [&](const std::array<std::string, 20>& table, size_t from, size_t base,
                     const char* label, auto build, std::vector<Frame>& sent) {
        // `from` is an index, so 2 starts at voucher 03, at 775 + 32 = 807. A false return always
        // leaves a fault in the checker.
        for (size_t i = from; i < table.size(); ++i) {
            if (!EntryUsed(table[i])) continue;
            const std::string field = std::string(label) + " " + Two(i + 1);
            const size_t offset = base + kNameEntry * i;
            check.Text(field, offset, table[i]);
            if (check.Fault()) return false;
            Frame frame;
            if (!Built(build(static_cast<int>(i + 1), FromWire(table[i])), frame, check, field,
                       offset))
                return false;
            sent.push_back(std::move(frame));
        }
        return true;
    };
    if (!names(
            r.managementReports, 1, kReportTable, "Relatório gerencial",
            [](int n, const std::string& s) { return ReportNameFrame(n, s); }, out.reports))
        return check.Fault();
    if (!names(
            r.vouchers, 2, kVoucherTable, "Comprovante não fiscal",
            [](int n, const std::string& s) { return VoucherNameFrame(n, s); }, out.vouchers))
        return check.Fault();

    // Application and currency names, store identification.
    check.Text("Nome do aplicativo", kApplicationName, r.applicationName);
    // The order must match currencyNames and the record, because the index also gives the offset.
    const std::string* currency[] = {&r.currencySingular, &r.currencyPlural, &r.fractionSingular,
                                     &r.fractionPlural};
    const char* currencyNames[] = {"Moeda, nome no singular", "Moeda, nome no plural",
                                   "Moeda, fração no singular", "Moeda, fração no plural"};
    for (size_t i = 0; i < 4; ++i)
        check.Text(currencyNames[i], kCurrencyNames + kCurrencyWidth * i, *currency[i]);
    check.Text("Identificação da loja", kStoreId, r.storeId);

    // Option bytes, separation and lines.
    const std::string flag = "\"0\" ou \"1\"";
    // From here to the header text no result is looked at; the Fault() test after the record's ECF
    // number catches whichever check failed first.
    check.Flag("Desconto em ISSQN", kIssDiscount, r.discountOnIssqn, "01", flag);
    check.Flag("Descrição em 1 linha", kOneLine, r.descriptionOneLine, "01", flag);
    check.Flag("Zeros não significativos da quantidade", kQuantityZeros, r.quantityZeros, "01",
               flag);
    check.Flag("Terceiro zero do valor", kValueThirdZero, r.valueThirdZero, "01", flag);
    check.Flag("Impressão antecipada do clichê", kHeaderInAdvance, r.headerInAdvance, "01", flag);
    check.Number("Separação entre documentos", kSeparation, r.documentSeparation, 2);
    check.Flag("Guilhotina habilitada", kGuillotine, r.guillotine, "01", flag);
    check.Number("Linhas até a guilhotina", kLinesBeforeCut, r.linesBeforeCut, 2);
    // Checked even when the guillotine is off or the model ignores the cut type.
    check.Flag("Tipo de corte", kCutType, r.cutType, "012",
               "\"0\", \"1\" (corte total) ou \"2\" (corte parcial)");

    // Header text, when it is sent.
    if (choices.sendHeader) {
        // The header fields refuse 0xFF, and only the address block may hold line breaks.
        check.Text("Clichê, razão social", kCompanyName, r.companyName, false, true);
        check.Text("Clichê, nome fantasia", kTradeName, r.tradeName, false, true);
        check.Text("Clichê, endereço", kAddressBlock, r.addressBlock, true, true);
    }
    // The record's own number must be valid even though the frame below carries the one from the
    // choices.
    check.Number("Número do ECF", kEcfNumber, r.ecfNumber, 3);
    // Nothing below may run with a fault pending: std::stoi would throw on a field without digits.
    if (check.Fault()) return check.Fault();
    if (!Digits(choices.ecfNumber, 3)) {
        check.Set("Número do ECF a programar", kEcfNumber,
                  "encontrado " + ShownField(choices.ecfNumber) + "; use 3 dígitos (001 a 999)");
        return check.Fault();
    }

    if (choices.sendHeader) {
        HeaderText header;
        header.companyName = FromWire(TrimTrailingBlanks(r.companyName));
        header.tradeName = FromWire(TrimTrailingBlanks(r.tradeName));
        header.address = FromWire(TrimTrailingBlanks(r.addressBlock));
        out.header = HeaderTextFrame(AssembleHeaderText(header));
        if (!out.header) {
            check.Set("Clichê", kCompanyName, "o clichê convertido não cabe no comando");
            return check.Fault();
        }
    }
    // The && chain stops at the first builder that fails, and Built has then already set the
    // fault.
    const bool ok =
        Built(ApplicationNameFrame(FromWire(r.applicationName)), out.application, check,
              "Nome do aplicativo", kApplicationName) &&
        Built(CurrencyNamesFrame({FromWire(r.currencySingular), FromWire(r.currencyPlural),
                                  FromWire(r.fractionSingular), FromWire(r.fractionPlural)}),
              out.currency, check, "Moeda", kCurrencyNames) &&
        Built(IssDiscountFrame(r.discountOnIssqn == '1'), out.issDiscount, check,
              "Desconto em ISSQN", kIssDiscount) &&
        Built(DocumentOptionsFrame(std::stoi(r.documentSeparation), std::stoi(r.linesBeforeCut),
                                   RecordGuillotineByte(r, choices.model),
                                   r.headerInAdvance == '1' ? '0' : '1'),
              out.documentOptions, check, "Separação entre documentos", kSeparation) &&
        Built(OneLineDescriptionFrame(r.descriptionOneLine == '1'), out.oneLine, check,
              "Descrição em 1 linha", kOneLine) &&
        Built(DecimalPrintingFrame(r.quantityZeros == '1', r.valueThirdZero == '1'),
              out.decimalPrinting, check, "Zeros não significativos da quantidade",
              kQuantityZeros) &&
        Built(StoreIdentificationFrame(FromWire(r.storeId)), out.store, check,
              "Identificação da loja", kStoreId) &&
        Built(EcfNumberFrame(std::stoi(choices.ecfNumber)), out.ecfNumber, check,
              "Número do ECF a programar", kEcfNumber);
    if (!ok) return check.Fault();
    frames = std::move(out);
    return std::nullopt;
}

}  // namespace orbidex
