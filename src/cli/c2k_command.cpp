/*
 * Shows, creates or captures .c2k configuration records. The declaration binds the options of
 * three subcommands to one shared C2kOptions, and RunC2k picks the path from the subcommand that
 * was parsed. Creation and capture each build a record in memory, from the editor's fresh contents
 * or from the connected printer, and hand it to WriteConfigFile. Showing goes the other way: the
 * file is read whole, FormatMismatch has to accept its bytes, and the decoded record then goes to
 * the JSON document or is printed as labelled lines.
 */
#include <memory>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "cli/file_tools.h"
#include "cli/json_output.h"
#include "cli/printer_session.h"
#include "cli/programming_json.h"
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

// Values start after 28 label columns and one blank. PadColumns counts characters, so accented
// labels line up too; the address block in RunC2k relies on this width.
void Line(const char* label, const std::string& value) {
    std::printf("%s %s\n", PadColumns(label, 28).c_str(), value.c_str());
}

// Offsets of the ":" that opens each section of the record.
constexpr size_t kSectionMarks[] = {15, 112, 453, 774, 1095, 1180, 1281, 1286, 1317, 1578};

// Why `bytes` is not a configuration record of this format, or empty when it is. Readers take
// any content; a listing of random bytes as fields would mislead.
std::string FormatMismatch(std::string_view bytes) {
    // The length test has to come first: the section marks below are read by plain indexing, up to
    // byte 1578. Only a short input is refused here; extra bytes at the end pass.
    if (bytes.size() < kConfigRecordSize)
        return "não é um arquivo de configuração (" + std::to_string(bytes.size()) +
               " bytes, esperados " + std::to_string(kConfigRecordSize) + ")";
    if (bytes.substr(0, 5) != "02.00")
        return "não é um arquivo de configuração: versão do formato \"" +
               FromWire(bytes.substr(0, 5)) + "\" (esperada \"02.00\")";
    // The first missing mark ends the check and is the one named in the message.
    for (size_t offset : kSectionMarks)
        if (bytes[offset] != ':')
            return "não é um arquivo de configuração: falta a marca de seção \":\" no byte " +
                   std::to_string(offset);
    return {};
}

// "c2k new OUT [--model NAME]": the record a freshly opened editor saves; no printer.
struct C2kOptions {
    // All three subcommands bind their ARQUIVO to this one string: the input of show, the output
    // of the other two.
    std::string file;
    int model = ModelTR30M;
    PrinterChoice printer;
    // Both pointers belong to the CLI::App that declare received, so they are good only while that
    // App lives. They are asked after parsing which subcommand was given.
    CLI::App* show = nullptr;
    CLI::App* fresh = nullptr;
};

int RunNew(const std::vector<std::string>& args, int model) {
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
int RunFromPrinter(const std::vector<std::string>& args, const PrinterChoice& printer) {
    PrinterSession session(printer);
    // A non-zero status from Connect is already the exit status. The model and serial are taken
    // from App() only after this point, when they describe the connected printer.
    if (int status = session.Connect()) return status;
    const int model = App().PrinterModel;
    ConfigRecord record;
    EditorReadFailure failure;
    // The whole record is read before any output is opened, so a failed read leaves an existing
    // file untouched.
    if (!ReadPrinterRecord(model, record, &failure))
        return Fail(failure.Line() + "; nada foi gravado");
    // A folder gets the printer's own copy name, NS<serial>.c2k (what --all gives each one).
    std::string path = args[0];
    // With the error_code overload a path that does not exist gives false instead of throwing, and
    // is then used as the file name itself.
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

// The file's programming in read-programming's shape, beside what only the file has.
void ShowJson(const std::string& file, const ConfigRecord& r) {
    // Only fills the shared document; RunCommand closes it with EndJson once the command has
    // returned its status.
    nlohmann::json& doc = JsonDocument();
    doc["file"] = file;
    doc["format_version"] = Text(r.version);
    doc["model_label"] = Text(r.modelLabel);
    doc["programming"] = ProgrammingJson(SnapshotFromRecord(r), ProgrammingSource::File);
}

int RunC2k(const C2kOptions& o) {
    // No pointer is kept for from-printer: it is what remains when neither new nor show was
    // parsed. RunCommand refuses a line without a subcommand before this runs, so a bare "c2k"
    // cannot start a capture. A further subcommand needs its own test ahead of the second line.
    if (o.fresh->parsed()) return RunNew({o.file}, o.model);
    if (!o.show->parsed()) return RunFromPrinter({o.file}, o.printer);
    const std::vector<std::string> args = {"show", o.file};
    std::string bytes, error;
    if (!ReadWholeFile(args[1], bytes, &error, 1 << 20)) return Fail(error);
    // Must stay ahead of DecodeConfigRecord, which takes any content and would turn unrelated
    // bytes into fields.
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
        // Kind 'S' is shown as ISS and every other value as ICMS.
        const auto& t = r.taxRates[i];
        std::printf("  %02zu %s %s\n", i + 1, t.kind == 'S' ? "ISS " : "ICMS",
                    FromWire(DecodeRateCell(t.rate)).c_str());
    }
    std::printf("Formas de pagamento:\n");
    for (size_t i = 0; i < r.payments.size(); ++i) {
        const auto& p = r.payments[i];
        // Blank entries are skipped but the numbers still follow the position in the record: with
        // only the first and third filled, the list shows 01 and 03.
        if (TrimTrailingBlanks(p.description).empty()) continue;
        std::printf("  %02zu %s %s\n", i + 1, p.bound == 'V' ? "vinculada    " : "não vinculada",
                    Text(p.description).c_str());
    }
    // The list parameter is generic, so the reports and the vouchers may be containers of
    // different types or lengths. Blank names are skipped and keep their number, as with the
    // payments.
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
    // The one-character settings are shown as stored, without translating their codes.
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
    // Continuation lines are indented 29 blanks, the 28 label columns plus the blank that Line
    // adds, so "Rua A\r\nCentro" shows Centro right under Rua A. The carriage returns are dropped.
    // A new label width in Line has to be matched here.
    for (char c : address) {
        if (c == '\r') continue;
        flat += c == '\n' ? std::string("\n") + std::string(29, ' ') : std::string(1, c);
    }
    Line("Endereço:", flat);
    Line("Número do ECF:", Text(r.ecfNumber));
    return 0;
}

// The names in jsonSubcommand and allSubcommand must match subcommands added in declare: Declare
// looks them up by name, and CLI11 throws for one it does not know.
CliRegistrar reg({
    .name = "c2k",
    .summary = "mostra, cria ou captura um arquivo de configuração (.c2k)",
    .about =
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
        "     da impressora; nada é gravado e um ARQUIVO existente fica como estava.",
    .json = true,
    .jsonSubcommand = "show",
    .all = true,
    .allSubcommand = "from-printer",
    .declare = [](CLI::App& app) -> CommandRun {
        // CLI11 keeps references to these fields and fills them at parse time, after declare has
        // returned. The returned function holds a share of the struct, which keeps it alive until
        // the run.
        auto o = std::make_shared<C2kOptions>();
        o->show = app.add_subcommand("show", "mostra um arquivo .c2k");
        o->show->add_option("ARQUIVO", o->file)->required();
        o->fresh = app.add_subcommand("new", "grava o arquivo de um editor recém-aberto");
        o->fresh->add_option("ARQUIVO", o->file)->required();
        AddModelOption(*o->fresh, o->model,
                       "o modelo do arquivo (\"TR-30 M\", \"VEGA 1\"...; padrão \"TR-30 M\")");
        CLI::App* capture = app.add_subcommand("from-printer", "lê a programação da impressora");
        capture->add_option("ARQUIVO", o->file)->required();
        AddPrinterOptions(*capture, o->printer);
        return [o] { return RunC2k(*o); };
    }});

}  // namespace
}  // namespace orbidex::cli
