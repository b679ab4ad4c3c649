#include "commands/programming_report.h"

#include <cstdio>

#include "platform/text.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

const char* YesNo(bool on) {
    return on ? "sim" : "não";
}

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
        default:
            return "desconhecida";
    }
}

// Padded to `width` characters (UTF-8 counts its continuation bytes apart).
std::string PadRight(const std::string& text, size_t width) {
    size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
    return text + std::string(characters < width ? width - characters : 0, ' ');
}

void NameList(std::string& out, const char* title, const NameTable& names) {
    out += title;
    out += ":\n";
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = TrimTrailingBlanks(names[i]);
        if (!name.empty()) out += Format("  %02zu  ", i + 1) + name + "\n";
    }
}

}  // namespace

ProgrammingSnapshot ReadProgramming(int model, bool withLogo) {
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
    if (withLogo) s.logo = ReadLogo();
    return s;
}

std::string DescribeProgramming(const ProgrammingSnapshot& s) {
    std::string out;
    out += "Modelo: " + std::string(ModelText(s.model)) + "\n";
    out += "Número do ECF: " + s.ecfNumber + "\n";
    if (s.clock) {
        const PrinterClock& c = *s.clock;
        out += Format("Relógio: %02d/%02d/%04d %02d:%02d:%02d\n", c.day, c.month, c.year, c.hour,
                      c.minute, c.second);
    } else {
        out += "Relógio: sem resposta\n";
    }

    out += "Alíquotas:\n";
    if (!s.taxRates) {
        out += "  sem resposta\n";
    } else {
        for (size_t i = 0; i < s.taxRates->size(); ++i) {
            const TaxRate& t = (*s.taxRates)[i];
            if (t.rate == "////") continue;
            out += Format("  %02zu  %-4s  ", i + 1, t.isServiceTax ? "ISS" : "ICMS") +
                   Rate(t.rate) + "\n";
        }
    }

    out += "Formas de pagamento:\n";
    for (size_t i = 0; i < s.paymentMethods.size(); ++i) {
        const PaymentMethod& m = s.paymentMethods[i];
        if (m.description.empty()) continue;
        out += Format("  %02zu  ", i + 1) + PadRight(m.description, 15) + "  " +
               (m.bound ? "vinculada" : "não vinculada") + "\n";
    }
    NameList(out, "Relatórios gerenciais", s.reportNames);
    NameList(out, "Comprovantes não fiscais", s.voucherNames);

    out += "Programa aplicativo: " + s.applicationName + "\n";
    out += "Moeda: " + TrimTrailingBlanks(s.currencyNames.singular) + " / " +
           TrimTrailingBlanks(s.currencyNames.plural) + " / " +
           TrimTrailingBlanks(s.currencyNames.fractionSingular) + " / " +
           TrimTrailingBlanks(s.currencyNames.fractionPlural) + "\n";
    out += "Símbolo da moeda: \"" + s.currencySymbol + "\"\n";
    out += "Identificação da loja: " + s.storeIdentification + "\n";
    out += "Operador: " + s.operatorName + "\n";
    out += Format("Decimais: quantidade %d, valor unitário %d\n", s.decimals.quantity,
                  s.decimals.value);

    const ProgrammingOptions& o = s.options;
    out += "Opções:\n";
    out += std::string("  Horário de verão vigente: ") + YesNo(o.daylightSaving) + "\n";
    out += std::string("  Desconto em ISSQN: ") + YesNo(o.issDiscount) + "\n";
    out += std::string("  Descrição do item em uma linha: ") + YesNo(o.oneLineDescription) + "\n";
    out +=
        std::string("  Zeros não significativos na quantidade: ") + YesNo(o.quantityZeros) + "\n";
    out += std::string("  Terceiro zero não significativo no valor: ") + YesNo(o.valueThirdZero) +
           "\n";
    out += std::string("  Guilhotina: ") +
           (!o.guillotine.on          ? "não"
            : IsOlderThree(s.model)   ? "sim"
            : o.guillotine.partialCut ? "sim, corte parcial"
                                      : "sim, corte total") +
           "\n";
    out += "  Separação entre documentos: " + s.documentLines.separation + "\n";
    out += "  Linhas até a guilhotina: " + s.documentLines.guillotineLines + "\n";
    out += std::string("  Impressão antecipada do clichê: ") + YesNo(o.headerInAdvance) + "\n";
    out += std::string("  Critério de cálculo: ") +
           (o.truncation ? "truncamento" : "arredondamento") + "\n";
    out += std::string("Modo transporte: ") + (s.transportMode ? "habilitado" : "não habilitado") +
           "\n";
    out += std::string("Emulação: ") +
           (s.emulation == kEmulationTR03   ? "TR-03"
            : s.emulation == kEmulationTR05 ? "TR-05"
                                            : "nativa") +
           "\n";
    out += std::string("Página de código: ") + CodePageName(s.codePage) + "\n";

    out += "Clichê:\n";
    out += "  Razão social: " + s.header.companyName + "\n";
    out += "  Nome fantasia: " + s.header.tradeName + "\n";
    out += "  Endereço:\n";
    std::string address = s.header.address;
    for (size_t pos = 0; pos <= address.size();) {
        size_t end = address.find("\r\n", pos);
        if (end == std::string::npos) end = address.size();
        if (end > pos) out += "    " + address.substr(pos, end - pos) + "\n";
        pos = end + 2;
    }

    if (s.logo) {
        const LogoReadBack& logo = *s.logo;
        if (logo.status == LogoReadBack::Status::NoLogo) {
            out += "Logotipo: nenhum\n";
        } else if (logo.status != LogoReadBack::Status::Ok || logo.data.size() < 5) {
            out += "Logotipo: não foi possível ler\n";
        } else {
            const int width = logo.data[0] << 8 | logo.data[1];
            const int height = logo.data[2] << 8 | logo.data[3];
            out += Format("Logotipo: %d x %d pixels%s\n", width, height,
                          logo.truncated ? " (maior que o buffer: cortado)" : "");
        }
    }
    return out;
}

}  // namespace orbidex
