#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/cli.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "commands/programming_report.h"
#include "shared/app_state.h"

namespace orbidex::cli {
namespace {

nlohmann::json SnapshotJson(const ProgrammingSnapshot& s) {
    using nlohmann::json;
    json doc = json::object();
    doc["ecf_number"] = s.ecfNumber;
    if (s.clock) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", s.clock->day,
                      s.clock->month, s.clock->year, s.clock->hour, s.clock->minute,
                      s.clock->second);
        doc["clock"] = text;
    } else {
        doc["clock"] = nullptr;
    }
    if (s.taxRates) {
        json rates = json::array();
        for (size_t i = 0; i < s.taxRates->size(); ++i) {
            const TaxRate& t = (*s.taxRates)[i];
            rates.push_back({{"index", i + 1},
                             {"kind", t.isServiceTax ? "ISS" : "ICMS"},
                             {"rate", t.rate},
                             {"programmed", t.rate != "////"}});
        }
        doc["tax_rates"] = rates;
    } else {
        doc["tax_rates"] = nullptr;
    }
    json payments = json::array();
    for (size_t i = 0; i < s.paymentMethods.size(); ++i)
        if (!s.paymentMethods[i].description.empty())
            payments.push_back({{"index", i + 1},
                                {"name", s.paymentMethods[i].description},
                                {"bound", s.paymentMethods[i].bound}});
    doc["payment_methods"] = payments;
    auto names = [](const NameTable& table) {
        json items = json::array();
        for (size_t i = 0; i < table.size(); ++i)
            if (!table[i].empty()) items.push_back({{"index", i + 1}, {"name", table[i]}});
        return items;
    };
    doc["management_reports"] = names(s.reportNames);
    doc["vouchers"] = names(s.voucherNames);
    doc["application_name"] = s.applicationName;
    doc["currency"] = {{"singular", s.currencyNames.singular},
                       {"plural", s.currencyNames.plural},
                       {"fraction_singular", s.currencyNames.fractionSingular},
                       {"fraction_plural", s.currencyNames.fractionPlural},
                       {"symbol", s.currencySymbol}};
    doc["store_identification"] = s.storeIdentification;
    doc["operator"] = s.operatorName;
    doc["decimals"] = {{"quantity", s.decimals.quantity}, {"value", s.decimals.value}};
    const ProgrammingOptions& o = s.options;
    doc["options"] = {{"daylight_saving", o.daylightSaving},
                      {"iss_discount", o.issDiscount},
                      {"one_line_description", o.oneLineDescription},
                      {"quantity_zeros", o.quantityZeros},
                      {"value_third_zero", o.valueThirdZero},
                      {"guillotine", o.guillotine.on},
                      {"partial_cut", o.guillotine.partialCut},
                      {"header_in_advance", o.headerInAdvance},
                      {"truncation", o.truncation}};
    doc["document_lines"] = {{"separation", s.documentLines.separation},
                             {"guillotine_lines", s.documentLines.guillotineLines}};
    doc["transport_mode"] = s.transportMode;
    doc["emulation"] = s.emulation ? json(std::string(1, *s.emulation)) : json();
    doc["code_page"] = s.codePage ? json(std::string(1, s.codePage)) : json();
    doc["header"] = {{"company_name", s.header.companyName},
                     {"trade_name", s.header.tradeName},
                     {"address", s.header.address}};
    if (s.logo) {
        const char* status = s.logo->status == LogoReadBack::Status::Ok        ? "ok"
                             : s.logo->status == LogoReadBack::Status::NoLogo  ? "no_logo"
                             : s.logo->status == LogoReadBack::Status::Timeout ? "timeout"
                                                                               : "line_down";
        doc["logo"] = {
            {"status", status}, {"bytes", s.logo->data.size()}, {"truncated", s.logo->truncated}};
    } else {
        doc["logo"] = nullptr;
    }
    json failures = json::object();
    for (const auto& [reg, failure] : s.failures) failures[reg] = failure;
    doc["read_failures"] = failures;
    return doc;
}

int RunReadProgramming(const std::vector<std::string>& args) {
    std::vector<std::string> rest = args;
    const auto noLogo = std::find(rest.begin(), rest.end(), "--no-logo");
    const bool withLogo = noLogo == rest.end();
    if (!withLogo) rest.erase(noLogo);
    PrinterSession session;
    if (int status = session.TakeOptions(rest)) return status;
    if (!rest.empty()) return UsageError("argumento inesperado \"" + rest[0] + "\"");
    if (int status = session.Connect()) return status;

    const ProgrammingSnapshot snapshot = ReadProgramming(App().PrinterModel, withLogo);
    if (JsonMode()) {
        JsonDocument()["programming"] = SnapshotJson(snapshot);
    } else {
        const std::string report = DescribeProgramming(snapshot);
        std::fwrite(report.data(), 1, report.size(), stdout);
    }
    std::fflush(stdout);
    for (const auto& [reg, failure] : snapshot.failures)
        Fail("leitura incompleta: registrador " + reg + ": " + failure);
    return snapshot.failures.empty() ? kExitOk : kExitFailed;
}

const std::string kUsage =
    std::string(
        "Uso: orbidexctl read-programming [--no-logo] [--port COMn] [--speed N]\n\n"
        "Lê a programação da impressora e a mostra: número do ECF, relógio, alíquotas,\n"
        "formas de pagamento (vinculadas ou não), relatórios gerenciais, comprovantes não\n"
        "fiscais, nome do aplicativo, moeda, loja, operador, casas decimais, opções, modo\n"
        "de transporte, emulação, página de código, clichê e o tamanho do logotipo.\n\n"
        "Opções:\n"
        "  --no-logo     não lê o logotipo (sua leitura é a mais demorada)\n") +
    PrinterOptionsHelp();

CliRegistrar reg({"read-programming", "mostra a programação da impressora", kUsage.c_str(),
                  RunReadProgramming});

}  // namespace
}  // namespace orbidex::cli
