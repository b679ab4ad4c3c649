#pragma once
// Programming a printer from a configuration file in one run (the send screen and
// `orbidexctl program` share it). The run talks to the printer through the command set, so it
// must run off the user-interface thread; what it has to tell goes through a SendObserver.
//
// The run stops at the owner-data step when the printer has no owner: Start() then returns
// OwnerNeeded and the front end either records the owner and calls ContinueAfterOwner(), or
// gives up. A front end that cannot record an owner (CanRecordOwner() false) is refused before
// the printer's programming is cleared.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialogs.h"
#include "programming/config_record.h"
#include "programming/send_check.h"

namespace orbidex {

struct SendOptions {
    std::string configPath;              // edArqConf
    std::string ecfNumber = "001";       // meNumECF, three digits
    bool autoIncrement = false;          // cbIncremento
    bool sendHeader = true;              // cbCliche
    bool sendLogo = false;               // cbLogotipo
    std::string logoPath;                // edArqLogotipo
    // Makes a picture that is neither ".bmp" nor ".bin" (PNG, JPEG, SVG...) into the logo
    // stream: empty when it worked, else why not. Without it such a picture is refused
    // before anything is sent.
    std::function<std::string(const std::string& path, std::string& stream)> convertPicture;
    bool sendBankTable = false;          // cbArqBancos
    std::string bankTablePath;           // edArqBancos
    bool daylightSaving = false;         // cbHorarioVerao: the flag to leave in the printer
    bool daylightSavingInForce = false;  // the main window's cbHorarioVeraoVigente
    bool saveSerialCopy = false;         // cbGeraArqConf
};

// The run's steps that the front ends name (the numbers of the run's order).
enum SendStep : int {
    kStepPrinter = 1,
    kStepFile = 2,
    kStepMit = 3,
    kStepClock = 4,
    kStepChecks = 6,
    kStepClear = 7,
    kStepOwner = 8,
    kStepHeader = 9,
    kStepLogo = 10,
    kStepTaxRates = 11,
    kStepPayments = 12,
    kStepReports = 13,
    kStepVouchers = 14,
    kStepApplication = 15,
    kStepCurrency = 16,
    kStepIssDiscount = 17,
    kStepDocumentOptions = 18,
    kStepOneLine = 19,
    kStepDecimalPrinting = 20,
    kStepStore = 21,
    kStepDaylightSaving = 22,
    kStepBankTable = 23,
    kStepEcfNumber = 24,
    kStepFirmware = 25,
    kStepStatusLine = 26,
    kStepIncrement = 27,
    kStepCopy = 28,
    kStepDone = 29,
};

// Portuguese name of a step ("Alíquotas", "Formas de pagamento"...).
const char* SendStepName(int step);

// Steps that move the progress bar (9 to 25: 17 of them).
constexpr int kSendProgressSteps = 17;

class SendObserver {
  public:
    virtual ~SendObserver() = default;
    // A step begins.
    virtual void StepStarted(int step) {}
    // The buttons go off and the progress bar appears at 0 (step 5).
    virtual void RunStarted() {}
    // One of the 17 progress steps is done.
    virtual void Advance() {}
    // The run's own messages; by default through the installed Dialogs.
    virtual void Message(const std::string& title, const std::string& text, DialogIcon icon) {
        GetDialogs().Message(title, text, icon);
    }
    // Whether this front end can record an owner when the printer has none.
    virtual bool CanRecordOwner() const { return false; }
};

// A step the printer refused while the run went on past it (the header, the logo upload, the
// first bound payment method, the daylight-saving flag).
struct RefusedStep {
    int step = 0;
    std::string reason;  // on one line
};

struct SendResult {
    enum class Status {
        Success,      // every step done
        Refused,      // the run reached its end, but the steps in `refused` were refused
        Failed,       // stopped at failedStep (the reason has been shown)
        OwnerNeeded,  // paused before step 9: record the owner, then ContinueAfterOwner()
    };
    Status status = Status::Failed;
    int failedStep = 0;
    std::string reason;            // the run's own message when it stopped on one
    std::vector<RefusedStep> refused;  // in the order they came, also when the run stopped
    bool buttonsDisabled = false;  // the run got past step 5 (the screen restores its buttons)
    std::string nextEcfNumber;     // meNumECF after the run (unchanged unless incremented)
    std::string serial;            // PrinterSerial, trailing blanks removed
    std::string ecfNumber;         // register "107" after the run
    std::string statusLine;        // the main window's status line after the run
    std::string copyPath;          // the per-printer copy, when asked for
    std::string copyError;         // why it could not be written (empty: written)
};

// Checks on the computer's side before anything is cleared. Each returns the message to show
// (empty: fine).
std::string CheckApplicationName(const ConfigRecord& record);
extern const char* const kBlankApplicationNameText;
// The logo file named by the send screen: a ".bmp" checked and converted, a ".bin" checked and
// taken as it is, any other picture made into a logo by `convertPicture` (refused without
// it: a run never ends without the logo it was asked to send). `title` gets the message box
// title.
std::string PrepareLogo(
    const std::string& path, std::string& stream, std::string& title,
    const std::function<std::string(const std::string&, std::string&)>& convertPicture = {});

// "passo 9 (Clichê): reason" for each refused step, one per line.
std::string RefusedStepsText(const std::vector<RefusedStep>& refused);

// The logo size rules shown by "?" (title "LOGOTIPO (.BMP)").
extern const char* const kLogoHelpText;

// meNumECFExit: "000" becomes "001"; anything else is left as it is.
std::string NormalizeEcfField(std::string_view digits);
// The number after `digits`: n + 1 in three digits, 999 followed by 001.
std::string NextEcfNumber(std::string_view digits);

// The guillotine byte of FS C 212 from the record: byte 1294, except that with the guillotine on
// and a model outside the TR-10/20 group it is the cut type (byte 1297).
char RecordGuillotineByte(const ConfigRecord& record, int model);
// The first bound payment method to send with FS M 206: "02", or with "-FP" the first entry
// marked "V" (none: nothing is sent).
std::optional<int> FirstBoundMethod(const ConfigRecord& record, bool fpSwitch);

// Reads register "083" (when `firmware` is set) and register "107" into AppState (version
// text, FirmwareVersion, printer number). False, with the message to show, when a read went
// unanswered or was refused: nothing is stored from it then.
bool RefreshFirmwareAndEcf(bool firmware, std::string& failure);

// " Núm. Série: " serial "       SB: V." version "       Núm. ECF: " number.
std::string ProgrammingStatusLine(const std::string& serial, const std::string& firmwareText,
                                  const std::string& ecfNumber);

class SendRun {
  public:
    SendRun(SendOptions options, SendObserver& observer);

    // Steps 1 to 8.
    SendResult Start();
    // After the owner was recorded: a 100 ms pause, then steps 9 to 29.
    SendResult ContinueAfterOwner();
    // Start(), and when an owner is needed, a failure naming what is missing (the command
    // line, which cannot record one).
    SendResult RunWhole();

    const ConfigRecord& Record() const { return record_; }

  private:
    SendResult Stop(int step, const std::string& title = {}, const std::string& text = {},
                    DialogIcon icon = DialogIcon::Error);
    SendResult Rest();
    bool Step(int step);  // announces a step; false when the application is shutting down
    // The printer refused `step` (its error has been shown) and the run goes on; without a
    // `reason`, the error of the reply checked after `checkedBefore` (LastCheckedReply).
    void Refused(int step, uint64_t checkedBefore, std::string reason = {});
    void Advance() { observer_.Advance(); }

    SendOptions options_;
    SendObserver& observer_;
    ConfigRecord record_;
    SendFrames frames_;  // built and checked before anything is sent
    std::string logoStream_;
    bool started_ = false;  // past step 5
    bool ownerKnown_ = false;
    bool ownerRecorded_ = false;
    std::vector<RefusedStep> refused_;
};

}  // namespace orbidex
