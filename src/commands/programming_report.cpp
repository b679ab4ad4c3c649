/*
 * Reads a printer's settings into one snapshot and turns that snapshot into a Portuguese text
 * report. The reading half runs the read-backs one after the other and finally stores the
 * failures, keyed by register number. The describing half works from the snapshot alone: an item
 * names the registers behind it, and a recorded failure of one of them is printed in place of the
 * value. Those register numbers tie the halves together, so a label must name the register its
 * value was read from. A last pass over the finished text blanks control bytes.
 */
#include "commands/programming_report.h"

#include <cstdio>

#include "commands/registers.h"
#include "platform/text.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// The result is cut at 255 bytes. The values go through C varargs, so they must be plain types
// that match the format; a std::string cannot be passed, and printer texts are joined with +
// outside, where no limit applies.
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

const char* YesNo(bool on) {
    return on ? "sim" : "não";
}

// Expects the four digits of a used slot: "1800" becomes "18,00 %". Fewer than two characters
// would make the second substr throw, and the marker "////" has to be filtered out by the caller.
std::string Rate(const std::string& digits) {
    return digits.substr(0, 2) + "," + digits.substr(2, 2) + " %";
}

const char* CodePageName(char codePage) {
    switch (codePage) {
        case kCodePageIso8859:
            return "ISO 8859-1";
        case kCodePage850:
            return "CP 850";
        case kCodePageAbicomp:
            return "Abicomp";
        case kCodePage437:
            return "CP 437";
        // Also reached by the 0 that a fresh snapshot holds.
        default:
            return "desconhecida";
    }
}

// Padded to `width` characters (UTF-8 counts its continuation bytes apart).
std::string PadRight(const std::string& text, size_t width) {
    // Counts the bytes that start a character, skipping those of the form 10xxxxxx. "Cartão" has
    // seven bytes but six characters, so a width of 15 adds nine blanks; the padding of printf
    // would count bytes and shift the column. Longer text is kept whole.
    size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
    return text + std::string(characters < width ? width - characters : 0, ' ');
}

void NameList(std::string& out, const char* title, const NameTable& names) {
    out += title;
    out += ":\n";
    for (size_t i = 0; i < names.size(); ++i) {
        // Blank entries are skipped but still counted, so the number shown is the printer's own:
        // names in slots 1 and 3 are listed as 01 and 03.
        const std::string name = TrimTrailingBlanks(names[i]);
        if (!name.empty()) out += Format("  %02zu  ", i + 1) + name + "\n";
    }
}

}  // namespace

ProgrammingSnapshot ReadProgramming(int model, bool withLogo) {
    // The reads are not handed the log, so its place matters: it is opened before the first of
    // them and asked for its failures after the last.
    ReadFailureLog log;
    ProgrammingSnapshot s;
    s.model = model;
    s.taxRates = ReadTaxRates();
    s.paymentMethods = ReadPaymentMethods();
    s.reportNames = ReadReportNames();
    s.voucherNames = ReadVoucherNames();
    s.applicationName = ReadApplicationName();
    s.currencyNames = ReadCurrencyNames();
    s.currencySymbol = ReadCurrencySymbol();
    s.storeIdentification = ReadStoreIdentification();
    s.operatorName = ReadOperator();
    s.options = ReadOptions(model);
    s.documentLines = ReadDocumentLines();
    s.decimals = ReadDecimals();
    s.emulation = ReadEmulation();
    s.codePage = ReadCodePage();
    s.clock = ReadClock();
    s.ecfNumber = ReadEcfNumber();
    s.transportMode = ReadTransportMode();
    s.header = ReadHeaderText(model);
    // Without this step s.logo stays empty, and the report then has no logo line at all.
    if (withLogo) {
        s.logo = ReadLogo();
        if (s.logo->status == LogoReadBack::Status::Timeout ||
            s.logo->status == LogoReadBack::Status::LineDown)
            log.Note("135", kNoReplyText);
    }
    s.failures = log.Failures();
    return s;
}

std::string DescribeProgramming(const ProgrammingSnapshot& s) {
    // The failure of the first of `regs` that failed, if any.
    auto failed = [&](std::initializer_list<const char*> regs) -> std::optional<std::string> {
        for (const char* reg : regs) {
            auto it = s.failures.find(reg);
            if (it != s.failures.end()) return it->second;
        }
        return std::nullopt;
    };
    // "label: value", or "label: <failure>" when a read behind it failed.
    auto line = [&](const std::string& label, std::initializer_list<const char*> regs,
                    const std::string& value) {
        auto f = failed(regs);
        return label + ": " + (f ? *f : value) + "\n";
    };
    // Writes the title and, on a failure, its text; false tells the caller to skip the body.
    auto section = [&](const std::string& title, std::initializer_list<const char*> regs,
                       std::string& out) {
        out += title + ":\n";
        if (auto f = failed(regs)) {
            out += "  " + *f + "\n";
            return false;
        }
        return true;
    };

    std::string out;
    out += "Modelo: " + std::string(ModelText(s.model)) + "\n";
    out += line("Número do ECF", {"107"}, s.ecfNumber);
    if (s.clock) {
        const PrinterClock& c = *s.clock;
        out += Format("Relógio: %02d/%02d/%04d %02d:%02d:%02d\n", c.day, c.month, c.year, c.hour,
                      c.minute, c.second);
    } else {
        // The clock can be missing with no failure on record, as when the reply is not 14 digits;
        // the no-reply text then stands in for the value.
        out += line("Relógio", {"066"}, kNoReplyText);
    }

    if (section("Alíquotas", {"125"}, out)) {
        // A missing table is tested apart from the failures, because the loop below dereferences
        // the optional.
        if (!s.taxRates) {
            out += std::string("  ") + kNoReplyText + "\n";
        } else {
            for (size_t i = 0; i < s.taxRates->size(); ++i) {
                const TaxRate& t = (*s.taxRates)[i];
                // Marks an unused slot. Skipping it leaves the numbers of the later slots
                // unchanged.
                if (t.rate == "////") continue;
                out += Format("  %02zu  %-4s  ", i + 1, t.isServiceTax ? "ISS" : "ICMS") +
                       Rate(t.rate) + "\n";
            }
        }
    }

    // Descriptions come from 126 and the bound marks from 133, so a failure of either replaces the
    // whole list. If both failed, the text of 133 is shown, being named first.
    if (section("Formas de pagamento", {"133", "126"}, out)) {
        for (size_t i = 0; i < s.paymentMethods.size(); ++i) {
            const PaymentMethod& m = s.paymentMethods[i];
            if (m.description.empty()) continue;
            out += Format("  %02zu  ", i + 1) + PadRight(m.description, 15) + "  " +
                   (m.bound ? "vinculada" : "não vinculada") + "\n";
        }
    }
    // NameList prints its own title, so using section here would print the title twice.
    if (auto f = failed({"128"}))
        out += "Relatórios gerenciais:\n  " + *f + "\n";
    else
        NameList(out, "Relatórios gerenciais", s.reportNames);
    if (auto f = failed({"127"}))
        out += "Comprovantes não fiscais:\n  " + *f + "\n";
    else
        NameList(out, "Comprovantes não fiscais", s.voucherNames);

    out += line("Programa aplicativo", {"131"}, s.applicationName);
    out += line("Moeda", {"101"},
                TrimTrailingBlanks(s.currencyNames.singular) + " / " +
                    TrimTrailingBlanks(s.currencyNames.plural) + " / " +
                    TrimTrailingBlanks(s.currencyNames.fractionSingular) + " / " +
                    TrimTrailingBlanks(s.currencyNames.fractionPlural));
    // The quotes make a blank within the symbol visible.
    out += line("Símbolo da moeda", {"095"}, "\"" + s.currencySymbol + "\"");
    out += line("Identificação da loja", {"129"}, s.storeIdentification);
    out += line("Operador", {"130"}, s.operatorName);
    out += line("Decimais", {"139"},
                Format("quantidade %d, valor unitário %d", s.decimals.quantity, s.decimals.value));

    const ProgrammingOptions& o = s.options;
    out += "Opções:\n";
    out += line("  Horário de verão vigente", {"108"}, YesNo(o.daylightSaving));
    out += line("  Desconto em ISSQN", {"109"}, YesNo(o.issDiscount));
    out += line("  Descrição do item em uma linha", {"110"}, YesNo(o.oneLineDescription));
    out += line("  Zeros não significativos na quantidade", {"111"}, YesNo(o.quantityZeros));
    out += line("  Terceiro zero não significativo no valor", {"112"}, YesNo(o.valueThirdZero));
    // Whether the cut was partial is reported only for models that can do one; others show a plain
    // "sim".
    out += line("  Guilhotina", {"113"},
                !o.guillotine.on                ? "não"
                : !ModelRow(s.model).partialCut ? "sim"
                : o.guillotine.partialCut       ? "sim, corte parcial"
                                                : "sim, corte total");
    out += line("  Separação entre documentos", {"122"}, s.documentLines.separation);
    out += line("  Linhas até a guilhotina", {"123"}, s.documentLines.guillotineLines);
    out += line("  Impressão antecipada do clichê", {"119"}, YesNo(o.headerInAdvance));
    out += line("  Critério de cálculo", {"165"}, o.truncation ? "truncamento" : "arredondamento");
    out += line("Modo transporte", {"142"}, s.transportMode ? "habilitado" : "não habilitado");
    // An empty optional compares unequal to both constants and so ends up as "nativa", which is
    // what DecodeEmulation means by returning nothing.
    out += line("Emulação", {"138"},
                s.emulation == kEmulationTR03   ? "TR-03"
                : s.emulation == kEmulationTR05 ? "TR-05"
                                                : "nativa");
    out += line("Página de código", {"141"}, CodePageName(s.codePage));

    if (section("Clichê", {"132"}, out)) {
        out += "  Razão social: " + s.header.companyName + "\n";
        out += "  Nome fantasia: " + s.header.tradeName + "\n";
        out += "  Endereço:\n";
        std::string address = s.header.address;
        // Splits at CR LF and drops empty lines: "Rua A\r\n\r\nCentro" prints two lines. When no
        // separator is left, end becomes the size and pos lands beyond it, which ends the loop.
        for (size_t pos = 0; pos <= address.size();) {
            size_t end = address.find("\r\n", pos);
            if (end == std::string::npos) end = address.size();
            if (end > pos) out += "    " + address.substr(pos, end - pos) + "\n";
            pos = end + 2;
        }
    }

    if (s.logo) {
        const LogoReadBack& logo = *s.logo;
        if (auto f = failed({"146"})) {
            out += "Logotipo: " + *f + "\n";
        } else if (logo.status == LogoReadBack::Status::NoLogo) {
            out += "Logotipo: nenhum\n";
        } else if (logo.status != LogoReadBack::Status::Ok || logo.data.size() < 5) {
            out += "Logotipo: não foi possível ler\n";
        } else {
            // Both dimensions are stored high byte first: 0x01 0x40 is 1 * 256 + 64 = 320.
            const int width = logo.data[0] << 8 | logo.data[1];
            const int height = logo.data[2] << 8 | logo.data[3];
            out += Format("Logotipo: %d x %d pixels%s\n", width, height,
                          logo.truncated ? " (maior que o buffer: cortado)" : "");
        }
    }
    // Whatever the printer sent, the report is text: a zero byte would cut it short.
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are left alone, since they belong to UTF-8 letters; the unsigned copy
        // keeps them from looking negative and so below 0x20. A carriage return is blanked as
        // well.
        if ((b < 0x20 && c != '\n') || b == 0x7F) c = ' ';
    }
    return out;
}

}  // namespace orbidex
