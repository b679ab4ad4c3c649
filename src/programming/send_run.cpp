#include "programming/send_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "shared/app_state.h"
#include "session/detection.h"
#include "shared/printer_model.h"
#include "commands/programming.h"
#include "commands/readbacks.h"
#include "commands/registers.h"
#include "commands/bank_table.h"
#include "link/exchange.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/encoding.h"
#include "platform/shutdown.h"
#include "platform/text.h"
#include "programming/logo.h"

namespace orbidex {

namespace {

bool Blank(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// The first ten characters decide whether a table entry is in use.
bool EntryUsed(std::string_view name) {
    return !Blank(name.substr(0, std::min<size_t>(10, name.size())));
}

bool Contains(std::string_view name, std::string_view extension) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(extension) != std::string::npos;
}

int Number(std::string_view digits) {
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return digits.empty() ? -1 : n;
}

// The run's message boxes.
constexpr const char* kErro = "Erro";
constexpr const char* kAviso = "Aviso";

}  // namespace

const char* SendStepName(int step) {
    switch (step) {
        case kStepPrinter:
            return "Impressora";
        case kStepFile:
            return "Arquivo de configuração";
        case kStepMit:
            return "Modo de intervenção técnica (MIT)";
        case kStepClock:
            return "Relógio";
        case kStepChecks:
            return "Verificações";
        case kStepClear:
            return "Limpeza da programação";
        case kStepOwner:
            return "Dados do usuário";
        case kStepHeader:
            return "Clichê";
        case kStepLogo:
            return "Logotipo";
        case kStepTaxRates:
            return "Alíquotas";
        case kStepPayments:
            return "Formas de pagamento";
        case kStepReports:
            return "Relatórios gerenciais";
        case kStepVouchers:
            return "Comprovantes não fiscais";
        case kStepApplication:
            return "Nome do aplicativo";
        case kStepCurrency:
            return "Moeda";
        case kStepIssDiscount:
            return "Desconto em ISSQN";
        case kStepDocumentOptions:
            return "Opções dos documentos";
        case kStepOneLine:
            return "Descrição em uma linha";
        case kStepDecimalPrinting:
            return "Zeros não significativos";
        case kStepStore:
            return "Identificação da loja";
        case kStepDaylightSaving:
            return "Horário de verão";
        case kStepBankTable:
            return "Tabela de bancos";
        case kStepEcfNumber:
            return "Número do ECF";
        case kStepFirmware:
            return "Versão do software básico";
        case kStepStatusLine:
            return "Número do ECF lido";
        case kStepIncrement:
            return "Incremento automático";
        case kStepCopy:
            return "Cópia por número de série";
        case kStepDone:
            return "Fim";
        default:
            return "";
    }
}

const char* const kLogoHelpText =
    "Dimensões permitidas para o logotipo (LARGURA x ALTURA):\r\n\n"
    "     TOPO: 576 (fixo) x 100 (máx.) pixels\r\n"
    "     LATERAL: 200 (máx.) x 168 (máx.) pixels\r\n\n"
    "- O arquivo de imagem .BMP deverá ser branco e preto (profundidade de cor    \r\n"
    "de 1 bit) e sem nenhum tipo de compressão. Utilize seu editor de imagens\r\n"
    "preferido para gerar o arquivo .BMP a ser carregado.\r\n\n";

std::string CheckApplicationName(const ConfigRecord& record) {
    if (Blank(
            record.applicationName.substr(0, std::min<size_t>(20, record.applicationName.size()))))
        return "Nome do Programa Aplicativo em branco!\r\nCorrija o problema no menu Editar Dados.";
    return {};
}

std::string PrepareLogo(const std::string& path, std::string& stream, std::string& title) {
    stream.clear();
    title = kErro;
    if (path.empty()) {
        title = "Erro!";
        return "Arquivo do Logotipo não especificado!";
    }
    const bool bmp = Contains(path, ".bmp");
    if (!bmp && !Contains(path, ".bin")) return {};
    std::string bytes;
    std::string error;
    if (!ReadWholeFile(path, bytes, &error, 1 << 20))
        return "Não foi possível ler o arquivo do logotipo: " + error;
    if (bmp) {
        const BitmapCheck check = ConvertBitmapBytes(bytes, false, 0, stream);
        if (check.error != 0) {
            stream.clear();
            return BitmapErrorText(check, false);
        }
        return {};
    }
    if (!IsLogoStream(bytes)) return "Arquivo não é de logotipo!";
    stream = std::move(bytes);
    return {};
}

std::string NormalizeEcfField(std::string_view digits) {
    if (digits == "000") return "001";
    return std::string(digits);
}

std::string NextEcfNumber(std::string_view digits) {
    int n = Number(digits);
    if (n < 0) n = 0;
    n = n >= 999 ? 1 : n + 1;
    std::string text = std::to_string(n);
    return std::string(3 - text.size(), '0') + text;
}

char RecordGuillotineByte(const ConfigRecord& record, int model) {
    if (record.guillotine == '1' && !IsOlderThree(model)) return record.cutType;
    return record.guillotine;
}

std::optional<int> FirstBoundMethod(const ConfigRecord& record, bool fpSwitch) {
    if (!fpSwitch) return 2;
    for (size_t i = 0; i < record.payments.size(); ++i)
        if (record.payments[i].bound == 'V') return static_cast<int>(i + 1);
    return std::nullopt;
}

std::string ProgrammingStatusLine(const std::string& serial, const std::string& firmwareText,
                                  const std::string& ecfNumber) {
    return " Núm. Série: " + serial + "       SB: V." + firmwareText +
           "       Núm. ECF: " + ecfNumber;
}

bool RefreshFirmwareAndEcf(bool firmware, std::string& failure) {
    AppState& app = App();
    PrinterIdentity identity = app.Identity();
    if (firmware) {
        const CheckedRegister version = ReadRegisterChecked("083");
        if (!version.ok || version.content.size() < 6) {
            failure = "Não foi possível ler a versão do software básico (registro 083): " +
                      (version.ok ? std::string("resposta curta") : version.failure);
            return false;
        }
        identity.firmwareText = FirmwareText(version.content.substr(0, 6));
        app.FirmwareVersion = FirmwareNumber(version.content.substr(0, 6));
        app.SetIdentity(identity);
    }
    const CheckedRegister ecf = ReadRegisterChecked("107");
    if (!ecf.ok || ecf.content.size() < 3) {
        failure = "Não foi possível ler o número do ECF (registro 107): " +
                  (ecf.ok ? std::string("resposta curta") : ecf.failure);
        return false;
    }
    identity.printerNumber = ecf.content.substr(0, 3);
    app.SetIdentity(identity);
    return true;
}

SendRun::SendRun(SendOptions options, SendObserver& observer)
    : options_(std::move(options)), observer_(observer) {}

SendResult SendRun::Stop(int step, const std::string& title, const std::string& text,
                         DialogIcon icon) {
    if (!text.empty()) observer_.Message(title, text, icon);
    SendResult result;
    result.status = SendResult::Status::Failed;
    result.failedStep = step;
    result.reason = text;
    result.buttonsDisabled = started_;
    result.nextEcfNumber = options_.ecfNumber;
    return result;
}

bool SendRun::Step(int step) {
    observer_.StepStarted(step);
    return !ShuttingDown();
}

SendResult SendRun::Start() {
    AppState& app = App();

    if (!Step(kStepPrinter)) return Stop(kStepPrinter);
    if (!app.connected) return Stop(kStepPrinter, kErro, "Não existe impressora!");

    if (!Step(kStepFile)) return Stop(kStepFile);
    {
        std::error_code ec;
        const std::string& path = options_.configPath;
        if (path.empty() || !std::filesystem::is_regular_file(path, ec))
            return Stop(kStepFile, kErro, "Arquivo de Configuração Inexistente");
        std::string bytes;
        std::string error;
        if (!ReadWholeFile(path, bytes, &error, 1 << 20))
            return Stop(kStepFile, kErro,
                        "Não foi possível ler o arquivo de configuração: " + error);
        if (!DecodeConfigRecord(bytes, record_))
            return Stop(kStepFile, kErro,
                        "Arquivo de configuração inválido: " + std::to_string(bytes.size()) +
                            " bytes (esperados " + std::to_string(kConfigRecordSize) + ").");
    }

    if (!Step(kStepMit)) return Stop(kStepMit);
    {
        // The same status reply tells whether an owner is recorded, for a front end that must
        // refuse before clearing.
        auto lock = LockLink();
        const bool mit = InMit();
        ownerKnown_ = mit;
        ownerRecorded_ = mit && (NibbleValue(app.ResponseBuffer[3]) & 8) == 0;
        lock.unlock();
        if (!mit) return Stop(kStepMit, kErro, "Coloque a impressora em MIT!");
    }

    if (!Step(kStepClock)) return Stop(kStepClock);
    {
        const bool printerDaylight = ReadDaylightSaving();
        if (!SetClock(options_.daylightSavingInForce && !printerDaylight, true))
            return Stop(kStepClock);
    }

    started_ = true;
    observer_.RunStarted();

    if (!Step(kStepChecks)) return Stop(kStepChecks);
    if (std::string text = CheckApplicationName(record_); !text.empty())
        return Stop(kStepChecks, kErro, text);
    // Everything that can be checked here is, before the printer loses its programming.
    if (options_.sendLogo) {
        std::string title;
        if (std::string text = PrepareLogo(options_.logoPath, logoStream_, title); !text.empty())
            return Stop(kStepLogo, title, text);
    }
    if (options_.sendBankTable) {
        if (std::optional<std::string> text = CheckBankTableFile(options_.bankTablePath))
            return Stop(kStepBankTable, kErro, *text);
    }
    if (ownerKnown_ && !ownerRecorded_ && !observer_.CanRecordOwner())
        return Stop(kStepOwner, kErro,
                    "A impressora não tem usuário gravado. Grave o usuário primeiro (por exemplo "
                    "com \"Gravar Usuário\" no Orbidex) e repita a programação.");

    if (!Step(kStepClear)) return Stop(kStepClear);
    if (!ClearProgramming("ZZZZZZ")) return Stop(kStepClear);

    if (!Step(kStepOwner)) return Stop(kStepOwner);
    if (!UserProgrammed()) {
        if (!observer_.CanRecordOwner())
            return Stop(kStepOwner, kErro,
                        "A impressora não tem usuário gravado. Grave o usuário primeiro e repita "
                        "a programação.");
        SendResult result;
        result.status = SendResult::Status::OwnerNeeded;
        result.buttonsDisabled = true;
        result.nextEcfNumber = options_.ecfNumber;
        return result;
    }
    return Rest();
}

SendResult SendRun::ContinueAfterOwner() {
    SleepMs(100);
    return Rest();
}

SendResult SendRun::RunWhole() {
    SendResult result = Start();
    if (result.status != SendResult::Status::OwnerNeeded) return result;
    return Stop(kStepOwner, kErro,
                "A impressora não tem usuário gravado. Grave o usuário primeiro e repita a "
                "programação.");
}

SendResult SendRun::Rest() {
    AppState& app = App();
    const int model = app.PrinterModel;
    const ConfigRecord& r = record_;

    if (!Step(kStepHeader)) return Stop(kStepHeader);
    if (options_.sendHeader) {
        HeaderText header;
        header.companyName = FromWire(TrimTrailingBlanks(r.companyName));
        header.tradeName = FromWire(TrimTrailingBlanks(r.tradeName));
        header.address = FromWire(TrimTrailingBlanks(r.addressBlock));
        SetHeaderText(header);  // the run goes on whatever the result
    }
    Advance();

    if (!Step(kStepLogo)) return Stop(kStepLogo);
    if (options_.sendLogo && !logoStream_.empty())
        UploadLogo(reinterpret_cast<const uint8_t*>(logoStream_.data()), logoStream_.size());
    Advance();

    if (!Step(kStepTaxRates)) return Stop(kStepTaxRates);
    for (size_t i = 0; i < r.taxRates.size(); ++i) {
        const TaxRateEntry& e = r.taxRates[i];
        if (!SetTaxRate(static_cast<int>(i + 1), e.kind == 'S', e.rate)) return Stop(kStepTaxRates);
    }
    Advance();

    if (!Step(kStepPayments)) return Stop(kStepPayments);
    if (const std::optional<int> first = FirstBoundMethod(r, app.switches.FP))
        SetFirstBoundPaymentMethod(*first);  // the result is not checked
    for (size_t i = 1; i < r.payments.size(); ++i) {
        const std::string& d = r.payments[i].description;
        if (!EntryUsed(d)) continue;
        if (!SetPaymentMethodName(static_cast<int>(i + 1), FromWire(d))) return Stop(kStepPayments);
    }
    Advance();

    if (!Step(kStepReports)) return Stop(kStepReports);
    for (size_t i = 1; i < r.managementReports.size(); ++i) {
        const std::string& name = r.managementReports[i];
        if (!EntryUsed(name)) continue;
        if (!SetReportName(static_cast<int>(i + 1), FromWire(name))) return Stop(kStepReports);
    }
    Advance();

    if (!Step(kStepVouchers)) return Stop(kStepVouchers);
    for (size_t i = 2; i < r.vouchers.size(); ++i) {
        const std::string& name = r.vouchers[i];
        if (!EntryUsed(name)) continue;
        if (!SetVoucherName(static_cast<int>(i + 1), FromWire(name))) return Stop(kStepVouchers);
    }
    Advance();

    if (!Step(kStepApplication)) return Stop(kStepApplication);
    if (!SetApplicationName(FromWire(r.applicationName))) return Stop(kStepApplication);
    Advance();

    if (!Step(kStepCurrency)) return Stop(kStepCurrency);
    if (!SetCurrencyNames({FromWire(r.currencySingular), FromWire(r.currencyPlural),
                           FromWire(r.fractionSingular), FromWire(r.fractionPlural)}))
        return Stop(kStepCurrency);
    Advance();

    if (!Step(kStepIssDiscount)) return Stop(kStepIssDiscount);
    if (!SetIssDiscount(r.discountOnIssqn == '1')) return Stop(kStepIssDiscount);
    Advance();

    if (!Step(kStepDocumentOptions)) return Stop(kStepDocumentOptions);
    {
        const int separation = Number(r.documentSeparation);
        const int lines = Number(r.linesBeforeCut);
        if (separation < 0 || lines < 0)
            return Stop(kStepDocumentOptions, kErro,
                        "Separação entre documentos ou linhas até a guilhotina inválidas no "
                        "arquivo de configuração.");
        if (!SetDocumentOptions(separation, lines, RecordGuillotineByte(r, model),
                                r.headerInAdvance == '1' ? '0' : '1'))
            return Stop(kStepDocumentOptions);
    }
    Advance();

    if (!Step(kStepOneLine)) return Stop(kStepOneLine);
    if (!SetOneLineDescription(r.descriptionOneLine == '1')) return Stop(kStepOneLine);
    Advance();

    if (!Step(kStepDecimalPrinting)) return Stop(kStepDecimalPrinting);
    if (!SetDecimalPrinting(r.quantityZeros == '1', r.valueThirdZero == '1'))
        return Stop(kStepDecimalPrinting);
    Advance();

    if (!Step(kStepStore)) return Stop(kStepStore);
    if (!SetStoreIdentification(FromWire(r.storeId))) return Stop(kStepStore);
    Advance();

    if (!Step(kStepDaylightSaving)) return Stop(kStepDaylightSaving);
    {
        const bool printerFlag = ReadDaylightSaving();
        if (options_.daylightSaving && !printerFlag)
            SetDaylightSaving(true);
        else if (!options_.daylightSaving && printerFlag)
            SetDaylightSaving(false);
    }
    Advance();

    if (!Step(kStepBankTable)) return Stop(kStepBankTable);
    if (options_.sendBankTable && !UploadBankTable(options_.bankTablePath))
        return Stop(kStepBankTable);
    Advance();

    if (!Step(kStepEcfNumber)) return Stop(kStepEcfNumber);
    {
        const std::string digits = NormalizeEcfField(options_.ecfNumber);
        const int number = Number(digits);
        if (digits.size() != 3 || number < 0)
            return Stop(kStepEcfNumber, kErro, "Número do ECF inválido: \"" + digits + "\".");
        if (!SetEcfNumber(number)) return Stop(kStepEcfNumber);
        record_.ecfNumber = digits;
    }
    Advance();

    if (!Step(kStepFirmware)) return Stop(kStepFirmware);
    std::string failure;
    if (!RefreshFirmwareAndEcf(true, failure)) return Stop(kStepFirmware, kErro, failure);
    Advance();

    if (!Step(kStepStatusLine)) return Stop(kStepStatusLine);
    const PrinterIdentity identity = app.Identity();

    SendResult result;
    result.status = SendResult::Status::Success;
    result.buttonsDisabled = true;
    result.serial = TrimTrailingBlanks(identity.PrinterSerial);
    result.ecfNumber = identity.printerNumber;
    result.statusLine = ProgrammingStatusLine(identity.PrinterSerial, identity.firmwareText,
                                              identity.printerNumber);

    Step(kStepIncrement);
    result.nextEcfNumber =
        options_.autoIncrement ? NextEcfNumber(record_.ecfNumber) : options_.ecfNumber;

    Step(kStepCopy);
    if (options_.saveSerialCopy) {
        result.copyPath = SerialFileName(app.applicationFolder, identity.PrinterSerial);
        std::string error;
        if (!WriteConfigFile(result.copyPath, record_, &error))
            result.copyError = error.empty() ? "erro de gravação" : error;
    }

    Step(kStepDone);
    if (result.copyError.empty()) {
        observer_.Message(kAviso, "Iniciação executada com sucesso!", DialogIcon::Information);
    } else {
        // The printer is programmed, but the copy the operator asked for is not there.
        observer_.Message(kAviso,
                          "Iniciação executada com sucesso!\r\n\nPorém o arquivo " +
                              result.copyPath + " não foi gravado: " + result.copyError,
                          DialogIcon::Warning);
    }
    return result;
}

}  // namespace orbidex
