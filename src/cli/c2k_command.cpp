#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "platform/atomic_file.h"
#include "platform/encoding.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "programming/config_record.h"
#include "programming/editor_printer.h"
#include "programming/editor_record.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"

namespace orbidex::cli {
namespace {

std::string Text(std::string_view wire) {
    return FromWire(TrimTrailingBlanks(wire));
}

void Line(const char* label, const std::string& value) {
    std::printf("%s %s\n", PadColumns(label, 28).c_str(), value.c_str());
}

// Offsets of the ":" that opens each section of the record.
constexpr size_t kSectionMarks[] = {15, 112, 453, 774, 1095, 1180, 1281, 1286, 1317, 1578};

// Why `bytes` is not a configuration record of this format, or empty when it is. Readers take
// any content; a listing of random bytes as fields would mislead.
std::string FormatMismatch(std::string_view bytes) {
    if (bytes.size() < kConfigRecordSize)
        return "não é um arquivo de configuração (" + std::to_string(bytes.size()) +
               " bytes, esperados " + std::to_string(kConfigRecordSize) + ")";
    if (bytes.substr(0, 5) != "02.00")
        return "não é um arquivo de configuração: versão do formato \"" +
               FromWire(bytes.substr(0, 5)) + "\" (esperada \"02.00\")";
    for (size_t offset : kSectionMarks)
        if (bytes[offset] != ':')
            return "não é um arquivo de configuração: falta a marca de seção \":\" no byte " +
                   std::to_string(offset);
    return {};
}

// "c2k new OUT [--model NAME]": the record a freshly opened editor saves; no printer.
int RunNew(std::vector<std::string> args) {
    int model = ModelTR30M;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--model") continue;
        if (i + 1 >= args.size())
            return UsageError("--model pede o nome do modelo (\"TR-30 M\", \"VEGA 1\"...)");
        model = ModelFromText(args[i + 1]);
        if (model == ModelNone) return UsageError("modelo desconhecido: \"" + args[i + 1] + "\"");
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    if (args.size() != 1) return UsageError("uso: orbidexctl c2k new ARQUIVO [--model NOME]");
    std::string error;
    if (!WriteConfigFile(args[0], RecordFromEditor(FreshEditorContents(model), model), &error))
        return Fail("erro ao gravar arquivo: " + error);
    std::fprintf(stderr,
                 "orbidexctl: %s gravado com o Nome do Programa Aplicativo em branco, que program "
                 "recusa: preencha-o no editor de dados do orbidex (Editar Dados, aba "
                 "Configurações 1)\n",
                 args[0].c_str());
    return 0;
}

// "c2k from-printer OUT": what "Ler Todos Impr." then "Salvar Dados" would write.
int RunFromPrinter(std::vector<std::string> args) {
    PrinterSession session;
    if (int status = session.TakeOptions(args)) return status;
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return UsageError("uso: orbidexctl c2k from-printer ARQUIVO [--port COMn] [--speed N]");
    if (int status = session.Connect()) return status;
    const int model = App().PrinterModel;
    ConfigRecord record;
    EditorReadFailure failure;
    if (!ReadPrinterRecord(model, record, &failure))
        return Fail(failure.Line() + "; nada foi gravado");
    // A folder gets the printer's own copy name, NS<serial>.c2k (what --all gives each one).
    std::string path = args[0];
    std::error_code ec;
    if (std::filesystem::is_directory(Utf8Path(path), ec))
        path =
            Utf8Text(Utf8Path(path) /
                     ("NS" + SafeFileNamePart(TrimTrailingBlanks(App().PrinterSerial())) + ".c2k"));
    std::string error;
    if (!WriteConfigFile(path, record, &error)) return Fail("erro ao gravar arquivo: " + error);
    std::fprintf(stderr, "orbidexctl: programação da %s gravada em %s\n",
                 std::string(ModelText(model)).c_str(), path.c_str());
    return 0;
}

void ShowJson(const std::string& file, const ConfigRecord& r) {
    using nlohmann::json;
    auto listed = [](const auto& list) {
        json items = json::array();
        for (size_t i = 0; i < list.size(); ++i)
            if (!TrimTrailingBlanks(list[i]).empty())
                items.push_back({{"index", i + 1}, {"name", Text(list[i])}});
        return items;
    };
    auto flag = [](char c) { return std::string(1, c); };
    json& doc = JsonDocument();
    doc["file"] = file;
    doc["format_version"] = Text(r.version);
    doc["model_label"] = Text(r.modelLabel);
    json rates = json::array();
    for (size_t i = 0; i < r.taxRates.size(); ++i)
        rates.push_back({{"index", i + 1},
                         {"kind", r.taxRates[i].kind == 'S' ? "ISS" : "ICMS"},
                         {"rate", FromWire(DecodeRateCell(r.taxRates[i].rate))}});
    doc["tax_rates"] = rates;
    json payments = json::array();
    for (size_t i = 0; i < r.payments.size(); ++i) {
        const auto& p = r.payments[i];
        if (TrimTrailingBlanks(p.description).empty()) continue;
        payments.push_back(
            {{"index", i + 1}, {"name", Text(p.description)}, {"bound", p.bound == 'V'}});
    }
    doc["payment_methods"] = payments;
    doc["management_reports"] = listed(r.managementReports);
    doc["vouchers"] = listed(r.vouchers);
    doc["application_name"] = Text(r.applicationName);
    doc["currency_singular"] = Text(r.currencySingular);
    doc["currency_plural"] = Text(r.currencyPlural);
    doc["fraction_singular"] = Text(r.fractionSingular);
    doc["fraction_plural"] = Text(r.fractionPlural);
    doc["store_id"] = Text(r.storeId);
    doc["discount_on_issqn"] = flag(r.discountOnIssqn);
    doc["description_one_line"] = flag(r.descriptionOneLine);
    doc["quantity_zeros"] = flag(r.quantityZeros);
    doc["value_third_zero"] = flag(r.valueThirdZero);
    doc["header_in_advance"] = flag(r.headerInAdvance);
    doc["document_separation"] = Text(r.documentSeparation);
    doc["guillotine"] = flag(r.guillotine);
    doc["lines_before_cut"] = Text(r.linesBeforeCut);
    doc["cut_type"] = flag(r.cutType);
    doc["company_name"] = Text(r.companyName);
    doc["trade_name"] = Text(r.tradeName);
    doc["address"] = Text(r.addressBlock);
    doc["ecf_number"] = Text(r.ecfNumber);
}

int RunC2k(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "new") return RunNew({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "from-printer")
        return RunFromPrinter({args.begin() + 1, args.end()});
    if (args.size() != 2 || args[0] != "show")
        return UsageError(
            "uso: orbidexctl c2k show ARQUIVO | new ARQUIVO [--model NOME] | from-printer "
            "ARQUIVO");
    std::string bytes, error;
    if (!ReadWholeFile(args[1], bytes, &error, 1 << 20)) return Fail(error);
    if (std::string problem = FormatMismatch(bytes); !problem.empty())
        return Fail(args[1] + ": " + problem);
    ConfigRecord r;
    DecodeConfigRecord(bytes, r);
    if (JsonMode()) {
        ShowJson(args[1], r);
        return 0;
    }
    Line("Versão do formato:", Text(r.version));
    Line("Modelo:", Text(r.modelLabel));
    std::printf("Alíquotas:\n");
    for (size_t i = 0; i < r.taxRates.size(); ++i) {
        const auto& t = r.taxRates[i];
        std::printf("  %02zu %s %s\n", i + 1, t.kind == 'S' ? "ISS " : "ICMS",
                    FromWire(DecodeRateCell(t.rate)).c_str());
    }
    std::printf("Formas de pagamento:\n");
    for (size_t i = 0; i < r.payments.size(); ++i) {
        const auto& p = r.payments[i];
        if (TrimTrailingBlanks(p.description).empty()) continue;
        std::printf("  %02zu %s %s\n", i + 1, p.bound == 'V' ? "vinculada    " : "não vinculada",
                    Text(p.description).c_str());
    }
    auto names = [](const char* title, const auto& list) {
        std::printf("%s\n", title);
        for (size_t i = 0; i < list.size(); ++i)
            if (!TrimTrailingBlanks(list[i]).empty())
                std::printf("  %02zu %s\n", i + 1, Text(list[i]).c_str());
    };
    names("Relatórios gerenciais:", r.managementReports);
    names("Comprovantes não fiscais:", r.vouchers);
    Line("Aplicativo:", Text(r.applicationName));
    Line("Moeda (singular/plural):", Text(r.currencySingular) + " / " + Text(r.currencyPlural));
    Line("Fração (singular/plural):", Text(r.fractionSingular) + " / " + Text(r.fractionPlural));
    Line("Identificação da loja:", Text(r.storeId));
    Line("Desconto em ISSQN:", std::string(1, r.discountOnIssqn));
    Line("Descrição em uma linha:", std::string(1, r.descriptionOneLine));
    Line("Zeros da quantidade:", std::string(1, r.quantityZeros));
    Line("Terceiro zero do valor:", std::string(1, r.valueThirdZero));
    Line("Cabeçalho antecipado:", std::string(1, r.headerInAdvance));
    Line("Separação entre documentos:", Text(r.documentSeparation));
    Line("Guilhotina:", std::string(1, r.guillotine));
    Line("Linhas antes do corte:", Text(r.linesBeforeCut));
    Line("Tipo de corte:", std::string(1, r.cutType));
    Line("Razão social:", Text(r.companyName));
    Line("Nome fantasia:", Text(r.tradeName));
    std::string address = Text(r.addressBlock);
    std::string flat;
    for (char c : address) {
        if (c == '\r') continue;
        flat += c == '\n' ? std::string("\n") + std::string(29, ' ') : std::string(1, c);
    }
    Line("Endereço:", flat);
    Line("Número do ECF:", Text(r.ecfNumber));
    return 0;
}

const std::string kUsage =
    std::string(
        "Uso: orbidexctl c2k show ARQUIVO\n"
        "     orbidexctl c2k new ARQUIVO [--model NOME]\n"
        "     orbidexctl c2k from-printer ARQUIVO [--port COMn] [--speed N]\n\n"
        "show: mostra em forma legível os dados de programação de um arquivo .c2k; um\n"
        "     arquivo cuja versão ou marcas de seção não são as do formato é recusado.\n"
        "new: grava o arquivo que o editor de dados (\"Editar Dados\") recém-aberto salvaria\n"
        "     para o modelo NOME (padrão \"TR-30 M\"); nenhuma impressora é consultada. O\n"
        "     Nome do Programa Aplicativo sai em branco, e program recusa o arquivo até que\n"
        "     ele seja preenchido no editor (aba Configurações 1).\n"
        "from-printer: lê toda a programação da impressora conectada, como \"Ler Todos\n"
        "     Impr.\" do editor, e grava o arquivo que \"Salvar Dados\" gravaria (rótulo do\n"
        "     modelo conectado, ECF \"001\"). O arquivo serve para programar as próximas\n"
        "     impressoras. Se ARQUIVO é uma pasta, grava nela NS<série>.c2k. Uma leitura\n"
        "     recusada ou sem resposta termina com código 1, nomeando o registro e o erro\n"
        "     da impressora; nada é gravado e um ARQUIVO existente fica como estava.\n\n"
        "Opções de from-printer:\n") +
    PrinterOptionsHelp();

CliRegistrar reg({"c2k", "mostra, cria ou captura um arquivo de configuração (.c2k)",
                  kUsage.c_str(), RunC2k});

}  // namespace
}  // namespace orbidex::cli
