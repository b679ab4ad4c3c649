// Register reads (FS R 200), the status request (GS 6) and the speed change (FS C 213): the
// printer's identity, counters, options and live status, all derived from the shared state.
#include <cstdio>

#include "link/command_table.h"
#include "shared/printer_model.h"
#include "vprinter/engine.h"

namespace orbidex::vprinter {

namespace {

// Speed codes of FS C 213.
struct SpeedCode {
    char code;
    int speed;
};
// ChangeSpeed uses a speed of 0 to mean that no code matched, so no entry may have that speed.
constexpr SpeedCode kSpeedCodes[] = {{'9', 9600},  {'6', 19200},  {'7', 38400},
                                     {'5', 57600}, {'8', 115200}, {'3', 230400}};

std::string Flag(bool on) {
    return on ? "1" : "0";
}

std::string Hex8(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::string DefaultSerial(int model) {
    // 21 characters: maker prefix, model identifier, factory number.
    return "VP" + std::string(ModelIdentifier(model)) + "0000000000001";
}

// Built from the version number when no date was given: 01.04.00 -> "15/04/2012 10:00:00".
std::string DefaultFirmwareDate(int firmware) {
    // Example: 10400 splits into major 1, minor 4 and patch 0, giving day 1 + 0, month 1 + 4 and
    // year 2008 + 2 + 2: "01/05/2012 10:00:00". The remainders keep the day within 1 to 28 and the
    // month within 1 to 12, so the date exists in any month.
    int major = firmware / 10000;
    int minor = firmware / 100 % 100;
    int patch = firmware % 100;
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d 10:%02d:00", 1 + patch % 28, 1 + minor % 12,
                  2008 + major * 2 + minor / 2 % 10, patch % 60);
    return text;
}

// Has no data members: registers and status bits are worked out from the engine's state at the
// moment of the request, so a change made by another module shows in the next read.
class RegistersModule final : public Module {
  public:
    const char* Name() const override { return "registers"; }

    std::optional<FramingRule> Claims(const CommandKey& key) const override {
        const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
        if (!command) return std::nullopt;
        switch (command->family) {
            case CommandFamily::Register:
            case CommandFamily::Status:
            case CommandFamily::Link:
                return FramingRule{.length = command->frameLength};
            default:
                return std::nullopt;
        }
    }

    bool Handle(const Frame& frame, Engine& engine) override {
        const CommandKey& k = frame.key;
        const CommandInfo* command = FindCommand(k.control, k.letter, k.code);
        if (!command) return false;
        switch (command->id) {
            case Cmd::Status:
                engine.Reply(":" + engine.StatusDigits());
                return true;
            case Cmd::ReadRegister:
                // Register "135" doesn't get this far, because the programming module comes
                // earlier in the list and streams it itself.
                return ReadRegister(frame, engine);
            case Cmd::ChangeSpeed:
                return ChangeSpeed(frame, engine);
            default:
                return false;
        }
    }

    // Numbers not listed give nullopt; the names, texts and tax table, for example, are answered
    // by the programming module.
    std::optional<std::string> Register(int number, const Engine& engine) const override {
        const PrinterState& s = engine.State();
        const PrintOptions& o = s.options;
        switch (number) {
            case 26:
                return Digits(s.coo, 6);
            case 66:
                return FormatPrinterTime(engine.PrinterTime());
            case 75:
                // A time of 0 stands for no record yet and is shown as zeros instead of being
                // formatted as a date.
                return s.lastMfRecordTime == 0 ? std::string(14, '0')
                                               : FormatPrinterTime(s.lastMfRecordTime);
            case 78:
                return Padded(s.serial.empty() ? DefaultSerial(s.model) : s.serial, 21);
            case 82:
                return std::string(ModelIdentifier(s.model));
            case 83:
                return Digits(s.firmware, 6);
            case 90:
                return Padded(s.ownerCnpj, 18);
            case 91:
                return Padded(s.ownerIe, 20);
            case 92:
                return Padded(s.ownerIm, 20);
            case 95:
                return Padded(s.currencySymbol, 2);
            case 103:
                return Digits(MfdFreeHundredths(s), 5);
            case 104:
                return Hex8(s.mfdCapacity);
            case 105:
                return Hex8(0);
            case 106:
                // Limited to the capacity, in the same way as the free share in register 103, so
                // the two can't contradict each other.
                return Hex8(std::min(s.mfdUsed, s.mfdCapacity));
            case 107:
                return Digits(s.ecfNumber, 3);
            case 108:
                return Flag(o.daylightSaving);
            case 109:
                return Flag(o.issDiscount);
            case 110:
                return Flag(o.oneLineDescription);
            case 111:
                return Flag(o.quantityZeros);
            case 112:
                return Flag(o.valueZeros);
            case 113:
                return std::string(1, o.guillotine);
            case 114:
                return Flag(o.additionalCoupon);
            case 115:
                return Flag(o.voucherFooter);
            case 119:
                // Reported inverted, to match the header digit of the document options, where '0'
                // selects the early header.
                return Flag(!o.earlyHeader);
            case 122:
                return Digits(o.documentSeparation, 2);
            case 123:
                return Digits(o.guillotineLine, 2);
            case 133:
                return Digits(o.unboundPayments, 2);
            case 139:
                return Digits(s.quantityDecimals, 1) + Digits(s.valueDecimals, 1);
            case 142:
                return Flag(s.transportMode);
            case 144: {
                auto value = EncodePortRegister(s.model, s.portType);
                // A model and port type that have no encoding are reported as '0'.
                return std::string(1, static_cast<char>('0' + value.value_or(0)));
            }
            case 165:
                return std::string(1, o.calculation);
            case 179:
                return Flag(s.preSale);
            case 998:
                return Padded(
                    s.firmwareDate.empty() ? DefaultFirmwareDate(s.firmware) : s.firmwareDate, 19);
            default:
                return std::nullopt;
        }
    }

    // Bits are only ever added, never cleared, so what other modules have put into the nibbles
    // survives. Each call names a nibble and a bit in it: an open fiscal day (1) with a document
    // after the Z (2) makes nibble 2 equal 3. Paper near its end sets two bits, its own and the
    // attention bit in nibble 5.
    void AddStatus(StatusNibbles& n, const Engine& engine) const override {
        const PrinterState& s = engine.State();
        const Conditions& c = s.conditions;
        auto set = [&](int nibble, uint8_t bit, bool on) {
            if (on) n[nibble] |= bit;
        };
        set(0, 8, s.mit);
        set(0, 2, c.mfAbsent);
        set(0, 1, c.mfdAbsent);
        set(1, 8, c.mfFailed);
        set(1, 4, c.mfdFailed);
        set(1, 1, c.mfdNotInitialised);
        set(2, 8, !s.UserProgrammed());
        set(2, 2, s.documentAfterZ);
        set(2, 1, s.fiscalDayOpen);
        set(3, 8, s.zDoneToday);
        set(3, 4, s.zPending);
        set(3, 2, c.paperNearEnd);
        set(3, 1, c.paperEnd);
        set(4, 8, c.drawerOpen);
        set(4, 2, !c.chequeInserted);  // active low
        set(4, 1, !c.slipInserted);    // active low
        set(5, 2, c.attention || c.paperNearEnd);
        set(5, 1, engine.NowMs() < s.busyUntilMs);
        set(6, 2, s.documentOpen);
        set(8, 8, c.blocked);
        set(8, 2, c.clockAdjustWaiting);
        set(8, 1, c.thermalCoverOpen);
        set(9, 4, c.impactCoverOpen);
        set(9, 1, c.batteryExhausted);
        set(10, 2, c.cabinetOpen);
        set(10, 1, c.cabinetViolated);
        set(12, 4, c.mfdDisconnected);
        set(12, 2, c.mfDisconnected);
        set(12, 1, c.mtInconsistent);
        set(13, 2, c.clockError);
        set(13, 1, c.headerDamaged);
    }

  private:
    static int64_t MfdFreeHundredths(const PrinterState& s) {
        // A capacity of zero is answered here, as it would otherwise be the divisor below.
        if (s.mfdCapacity == 0) return 0;
        uint64_t used = std::min(s.mfdUsed, s.mfdCapacity);
        // Hundredths of a percent: capacity 1000 with 250 used gives 750 * 10000 / 1000 = 7500.
        // The product is formed in 64 bits because it can exceed 32, and the limit on used keeps
        // the unsigned subtraction from wrapping. An empty memory gives 10000, which fills the
        // five digits of register 103.
        return static_cast<int64_t>((uint64_t{s.mfdCapacity} - used) * 10000 / s.mfdCapacity);
    }

    // A character that isn't a digit and a number without content get the same error, "014".
    // Leading zeros don't matter: "026" reads register 26.
    static bool ReadRegister(const Frame& frame, Engine& engine) {
        std::string_view digits = frame.Fields();
        int number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                engine.ReplyError(frame, "014");
                return true;
            }
            number = number * 10 + (c - '0');
        }
        auto content = engine.RegisterContent(number);
        if (!content) {
            engine.ReplyError(frame, "014");
            return true;
        }
        engine.ReplyRegister(*content);
        return true;
    }

    // The fields are one speed code followed by "0000": "80000" asks for 115200.
    static bool ChangeSpeed(const Frame& frame, Engine& engine) {
        std::string_view fields = frame.Fields();
        int speed = 0;
        for (const SpeedCode& sc : kSpeedCodes)
            if (!fields.empty() && fields[0] == sc.code) speed = sc.speed;
        // An empty field leaves speed at 0 and stops here, so substr(1) isn't called on an empty
        // view, where it would throw.
        if (speed == 0 || fields.substr(1) != "0000") {
            engine.ReplyError(frame, "186");
            return true;
        }
        engine.ReplyOk(frame);
        PrinterState& s = engine.State();
        if (s.firmware < ModelRow(s.model).speedAtOnceFirmware) {
            // These keep the new speed for the next power-on.
            s.pendingSpeed = speed;
        } else {
            // The change waits until the output is done, so the OK above still goes out at the
            // speed the host is listening at. The speed is captured by value because the callback
            // runs after this method's variables are gone.
            engine.AfterOutput([speed](Engine& e) { e.State().speed = speed; });
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<Module> MakeRegistersModule() {
    return std::make_unique<RegistersModule>();
}

}  // namespace orbidex::vprinter
