#pragma once
// The virtual printer's shared state (identity, counters, modes, sensors) and the sectioned
// text format of --state FILE. Module-specific state (programming tables, documents, the
// detail tape...) lives in each module and is saved in that module's own section.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace orbidex::vprinter {

// One "[name]" section of a state file: key=value lines. Values may hold any byte; the file
// escapes control bytes, '%' and bytes above 0x7E as %XX.
class StateSection {
  public:
    void Set(const std::string& key, std::string value) { values_[key] = std::move(value); }
    void SetInt(const std::string& key, int64_t value) { values_[key] = std::to_string(value); }
    void SetBool(const std::string& key, bool value) { values_[key] = value ? "1" : "0"; }

    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    std::string Get(const std::string& key, std::string fallback = {}) const;
    // The fallback is also returned for a value that is not a whole number.
    int64_t GetInt(const std::string& key, int64_t fallback) const;
    bool GetBool(const std::string& key, bool fallback) const;

    const std::map<std::string, std::string>& Values() const { return values_; }

  private:
    std::map<std::string, std::string> values_;
};

class StateFile {
  public:
    StateSection& Section(const std::string& name) { return sections_[name]; }
    // An empty section when absent.
    const StateSection& Section(const std::string& name) const;

    std::string Format() const;
    // Lines that are not understood (and key lines before any section) are skipped.
    static StateFile Parse(std::string_view text);

    // Written to a temporary file beside `path` and renamed over it. `error` gets the reason.
    bool Write(const std::string& path, std::string* error) const;
    // False when the file cannot be read (a missing file is reported too); a FIFO, a folder or
    // a device is refused at once, never waited on.
    static bool Read(const std::string& path, StateFile& out, std::string* error);

  private:
    std::map<std::string, StateSection> sections_;
};

// Hardware and sensor conditions, each one GS 6 bit or a fault a technician can provoke.
struct Conditions {
    bool mfAbsent = false;
    bool mfdAbsent = false;
    bool mfFailed = false;  // full or failed
    bool mfdFailed = false;
    bool mfdNotInitialised = false;
    bool mfDisconnected = false;
    bool mfdDisconnected = false;
    bool mtInconsistent = false;
    bool clockError = false;
    bool headerDamaged = false;
    bool batteryExhausted = false;
    bool cabinetViolated = false;  // the status screen's latched flag
    bool cabinetOpen = false;      // the sensor itself
    bool blocked = false;
    bool clockAdjustWaiting = false;
    bool attention = false;  // the yellow light
    bool paperEnd = false;
    bool paperNearEnd = false;
    bool drawerOpen = false;
    bool chequeInserted = false;
    bool slipInserted = false;  // authentication slip
    bool thermalCoverOpen = false;
    bool impactCoverOpen = false;
};

// Printing options read back through registers 108 to 123, 133 and 165.
struct PrintOptions {
    bool daylightSaving = false;     // 108
    bool issDiscount = false;        // 109
    bool oneLineDescription = true;  // 110
    bool quantityZeros = false;      // 111
    bool valueZeros = false;         // 112
    char guillotine = '1';          // 113: older models '0'/'1'; others '0', '1' total, '2' partial
    bool additionalCoupon = false;  // 114
    bool voucherFooter = false;     // 115
    bool earlyHeader = true;        // 119 (the register holds the inverse)
    int documentSeparation = 8;     // 122
    int guillotineLine = 6;         // 123
    int unboundPayments = 1;        // 133: cash (method 1) is never bound
    char calculation = '0';         // 165: '0' rounding
};

struct PrinterState {
    // Identity.
    int model = 6;             // PrinterModel code (TR-30 M)
    int firmware = 10400;      // register "083" as a number (01.04.00)
    std::string firmwareDate;  // register "998"; derived from the firmware when empty
    std::string serial;        // register "078"; derived from the model when empty
    int ecfNumber = 1;         // register "107"
    std::string uf = "SP";     // register "143": the federal state the printer is installed in
    int portType = 0;          // 0 fiscal, 1 user serial, 2 user USB (coded per model in "144")
    int speed = 9600;          // the line speed it answers at
    int pendingSpeed = 0;      // set by a speed change that takes effect at the next power-on

    // Modes and fiscal day.
    bool mit = false;
    bool fiscalDayOpen = false;
    bool documentAfterZ = false;
    bool zPending = false;
    bool zDoneToday = false;
    bool documentOpen = false;
    bool transportMode = false;  // register "142"
    bool preSale = false;        // register "179"

    // Clock: printer time = wall clock + offset.
    int64_t clockOffsetSeconds = 0;
    int64_t lastMfRecordTime = 0;  // unix seconds of the last fiscal-memory record; 0 none

    // Counters.
    int coo = 0;
    int cro = 0;
    int crz = 0;

    // Owner (empty CNPJ: no user programmed).
    std::string ownerCnpj;
    std::string ownerIe;
    std::string ownerIm;

    std::string currencySymbol = "R$";
    int quantityDecimals = 2;
    int valueDecimals = 2;

    // Detail-tape memory: capacity and bytes used since its start.
    uint32_t mfdCapacity = 0x04000000;  // 64 MiB
    uint32_t mfdUsed = 0;

    PrintOptions options;
    Conditions conditions;

    // Monotonic tick until which GS 6 reports busy (not saved).
    uint64_t busyUntilMs = 0;

    bool UserProgrammed() const { return !ownerCnpj.empty(); }

    void Save(StateSection& out) const;
    void Load(const StateSection& in);
};

}  // namespace orbidex::vprinter
