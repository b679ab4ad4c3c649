#pragma once
// The data editor's printer work without the widgets: each page's "Ler Impr.", "Ler Todos
// Impr." and the sends that take more than one command. Runs on the printer job queue (never on
// the user-interface thread); printer errors are shown as they happen. orbidexctl's
// "c2k from-printer" reads a printer through the same functions.
#include <string>

#include "programming/config_record.h"
#include "programming/editor_record.h"

namespace orbidex {

enum class EditorPage { TaxRates, Payments, Reports, Vouchers, Config1, Config2, Header, Operator };

struct EditorReadContext {
    int model = 0;
    bool calculationPanel = false;  // PanelCalculo visible: register 165 is read
    std::string ownerCnpj;          // register 090 as last read (the header page uses it)
};

// Register 090 (owner CNPJ, 18 characters); empty when the printer did not answer.
std::string ReadOwnerCnpj();

// A read the printer refused or did not answer.
struct EditorReadFailure {
    std::string reg;      // "131"
    std::string failure;  // "sem resposta" or "erro NNN description"

    bool Silence() const;
    // The message box: "ERRO DE COMUNICAÇÃO!" for silence, otherwise the printer's error as
    // CheckReply shows it, with the register.
    std::string Message() const;
    // One line for the command line.
    std::string Line() const;
};

// Clears the page as its "Ler Impr." does and fills it from the printer. False when a read
// failed: the failure is shown (or, with `failure`, handed back unshown) and the page stays
// cleared rather than showing blanks or the time-out filler as values.
bool ReadEditorPage(EditorPage page, EditorContents& c, EditorReadContext& context,
                    EditorReadFailure* failure = nullptr);

// "Ler Todos Impr.": "Limpar Telas", then every page in the button's order; stops at the first
// failed read.
bool ReadAllEditorPages(EditorContents& c, EditorReadContext& context,
                        EditorReadFailure* failure = nullptr);

// "c2k from-printer": the record "Salvar Dados" writes after "Ler Todos Impr." on this printer.
// False, with the failed read, when any read failed.
bool ReadPrinterRecord(int model, ConfigRecord& record, EditorReadFailure* failure = nullptr);

// ---- Sends of more than one command (true when every command the send made succeeded)
// btAdicionaFP: without "-FP" the first bound method is set to 2 first unless the printer
// keeps only method 1 unbound (a refusal of that is shown and the name still goes out).
bool SendPaymentMethod(int number, const std::string& description, bool fpSwitch);
// EnviarConfig1Impr: application name, currency names and store, each sent whatever the
// previous result.
bool SendConfig1(const EditorContents& c);
// EnviarConfigMIT: the ISSQN discount; only if accepted, the one-line and zero options.
bool SendMitOptions(const EditorContents& c);
// btEnviarConfDOC: FS C 212.
bool SendDocumentOptions(const EditorContents& c, int model);
// btEnviarHorarioVerao: FS C 200 only when the printer's flag differs.
bool SendDaylightSaving(bool on);
// btEnviarDecimais: FS M 204; then, if the printer has no currency symbol, FS M 205 " R".
struct DecimalsSent {
    bool ok = false;
    bool symbolSent = false;  // meDescMoeda disabled again and lbMoeda hidden
};
DecimalsSent SendDecimals(const EditorContents& c);
// btLX: the X report, then the printer idle and one second more.
bool PrintXReportAndWait();

}  // namespace orbidex
