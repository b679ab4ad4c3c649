#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/printer_model.h"
#include "cli/cli.h"
#include "cli/file_tools.h"
#include "cli/printer_session.h"
#include "platform/encoding.h"
#include "platform/text.h"
#include "programming/config_record.h"
#include "programming/editor_printer.h"
#include "programming/editor_record.h"

namespace orbidex::cli {
namespace {

std::string Text(std::string_view wire) {
    return FromWire(TrimTrailingBlanks(wire));
}

void Line(const char* label, const std::string& value) {
    std::printf("%s %s\n", PadColumns(label, 28).c_str(), value.c_str());
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "orbidexctl: %s\n", message.c_str());
    return 2;
}

// "c2k new OUT [--model NAME]": the record a freshly opened editor saves; no printer.
int RunNew(std::vector<std::string> args) {
    int model = ModelTR30M;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--model") continue;
        if (i + 1 >= args.size()) return Usage("--model pede o nome do modelo (\"TR-30 M\", \"VEGA 1\"...)");
        model = ModelFromText(args[i + 1]);
        if (model == ModelNone) return Usage("modelo desconhecido: \"" + args[i + 1] + "\"");
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        break;
    }
    if (args.size() != 1) return Usage("uso: orbidexctl c2k new ARQUIVO [--model NOME]");
    std::string error;
    if (!WriteConfigFile(args[0], RecordFromEditor(FreshEditorContents(model), model), &error))
        return Fail("erro ao gravar arquivo: " + error);
    return 0;
}

// "c2k from-printer OUT": what "Ler Todos Impr." then "Salvar Dados" would write.
int RunFromPrinter(std::vector<std::string> args) {
    PrinterSession session;
    if (int status = session.TakeOptions(args)) return status;
    if (args.size() != 1 || args[0].rfind("--", 0) == 0)
        return Usage("uso: orbidexctl c2k from-printer ARQUIVO [--port COMn] [--speed N]");
    if (int status = session.Connect()) return status;
    const int model = App().PrinterModel;
    ConfigRecord record;
    if (!ReadPrinterRecord(model, record))
        return Fail("a impressora parou de responder; nada foi gravado");
    std::string error;
    if (!WriteConfigFile(args[0], record, &error)) return Fail("erro ao gravar arquivo: " + error);
    std::fprintf(stderr, "orbidexctl: programação da %s gravada em %s\n",
                 std::string(ModelText(model)).c_str(), args[0].c_str());
    return 0;
}

int RunC2k(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "new") return RunNew({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "from-printer")
        return RunFromPrinter({args.begin() + 1, args.end()});
    if (args.size() != 2 || args[0] != "show")
        return Usage("uso: orbidexctl c2k show ARQUIVO | new ARQUIVO [--model NOME] | from-printer ARQUIVO");
    ConfigRecord r;
    std::string error;
    if (!ReadConfigFile(args[1], r, &error)) return Fail(error);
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
        "Usage: orbidexctl c2k show FILE\n"
        "       orbidexctl c2k new OUT [--model NAME]\n"
        "       orbidexctl c2k from-printer OUT [--port COMn] [--speed N]\n\n"
        "show: prints the programming data of a .c2k configuration file in readable form.\n"
        "new: grava o arquivo que o editor de dados (\"Editar Dados\") recém-aberto salvaria\n"
        "     para o modelo NAME (padrão \"TR-30 M\"); nenhuma impressora é consultada.\n"
        "from-printer: lê toda a programação da impressora conectada, como \"Ler Todos\n"
        "     Impr.\" do editor, e grava o arquivo que \"Salvar Dados\" gravaria (rótulo do\n"
        "     modelo conectado, ECF \"001\"). O arquivo serve para programar as próximas\n"
        "     impressoras.\n\n"
        "Options of from-printer:\n") +
    kPrinterOptionsHelp;

CliRegistrar reg({"c2k", "shows, creates or captures a configuration file (.c2k)", kUsage.c_str(), RunC2k});

}  // namespace
}  // namespace orbidex::cli
