/*
 * Simulates the paper cutter, the cash drawer and the cheque unit. A cheque's fields arrive in
 * separate commands and are stored until the amount prints the front; a later command prints the
 * back, and both printouts go to the fiscal module as slip records. Progress is held in a phase
 * and a few timestamps, which AddStatus turns into GS 6 bits. With auto-cheque on, nothing runs on
 * a timer: each query works out from the engine's clock what the operator would have done by then.
 * The free functions at the end are how other code works the sensor and the settings.
 */
#include "vprinter/module_cheque.h"

#include "link/command_table.h"
#include "shared/printer_model.h"
#include "vprinter/module_fiscal.h"

namespace orbidex::vprinter {

constexpr uint64_t kAutoRemoveMs = 1000;
// Both offer times count from the printing, not from the removal. A front printed at 5000 is out
// at 6000 and is offered again from 7000 until just before 17000.
constexpr uint64_t kAutoOfferFromMs = 2000;
constexpr uint64_t kAutoOfferUntilMs = 12000;
constexpr uint64_t kBackRemovedShownMs = 10000;
// Answer of a cheque command without a cheque in the slot, or on a model without the unit.
constexpr const char* kNoCheque = "160";
constexpr const char* kNoUnit = "014";

class ChequeModule final : public Module {
  public:
    // ChequeBank enters Fields, an amount command FrontPrinted, and the back text BackPrinted. The
    // two Removed phases are reached through the sensor or, with auto-cheque, by elapsed time.
    enum class Phase { Idle, Fields, FrontPrinted, FrontRemoved, BackPrinted, BackRemoved };

    // Also the section name in the state file, so renaming it would lose the saved setting.
    const char* Name() const override { return "peripherals"; }

    // No rule here asks the engine for a check byte, so Fields() runs to the end of the frame,
    // including the 0xFF that ends a text. Cut verifies its own check byte.
    std::optional<FramingRule> Claims(const CommandKey& key) const override {
        const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
        if (!command || command->family != CommandFamily::Peripheral) return std::nullopt;
        switch (command->id) {
            case Cmd::PaperCut:  // with or without its parameter: up to a quiet line
                return FramingRule{.maxLength = 8, .checkByte = false};
            case Cmd::ChequeCity:
            case Cmd::ChequePayee:
            case Cmd::ChequeFrontText:
            case Cmd::ChequeBackText:
                return FramingRule{.terminator = 0xFF, .checkByte = false};
            case Cmd::AuthenticateLeft:
            case Cmd::AuthenticateRight:
            case Cmd::AuthenticateFrontSlip:
                return std::nullopt;  // the fiscal module's
            default:
                return FramingRule{.length = command->frameLength, .checkByte = false};
        }
    }

    // Cancel, cutter and drawer come before the model test, so they also work on models without a
    // cheque unit.
    bool Handle(const Frame& frame, Engine& engine) override {
        const CommandKey& k = frame.key;
        const CommandInfo* command = FindCommand(k.control, k.letter, k.code);
        if (!command) return false;
        if (command->id == Cmd::Cancel) {
            // The stored texts stay; the next ChequeBank clears them.
            phase_ = Phase::Idle;
            engine.Reply(Engine::FsReply(kCAN, "000"));
            return true;
        }
        if (command->id == Cmd::PaperCut) return Cut(frame, engine);
        if (command->id == Cmd::OpenDrawer) {
            engine.State().conditions.drawerOpen = true;
            ++drawerOpenings_;
            engine.MarkBusy(200);
            engine.ReplyOk(frame);
            return true;
        }
        if (!HasChequeUnit(engine.State().model)) {
            engine.ReplyError(frame, kNoUnit);
            return true;
        }
        std::string_view d = frame.Fields();
        // Drops the closing 0xFF. The empty test keeps size() - 1 from wrapping around.
        auto text = [&] { return std::string(d.substr(0, d.empty() ? 0 : d.size() - 1)); };
        Settle(engine);
        switch (command->id) {
            // The bank opens a new cheque, so the other fields are cleared to keep the previous
            // payee or date off it.
            case Cmd::ChequeBank:
                phase_ = Phase::Fields;
                bank_ = std::string(d);
                city_ = payee_ = date_ = front_ = {};
                break;
            case Cmd::ChequeCity:
                city_ = text();
                break;
            case Cmd::ChequeDate:
                date_ = std::string(d);
                break;
            case Cmd::ChequePayee:
                payee_ = text();
                break;
            case Cmd::ChequeFrontText:
                front_ = text();
                break;
            case Cmd::ChequeAmount:
            case Cmd::ChequeAmountVertical:
                // A refusal leaves the stored fields alone, so the host can send the amount again
                // once a cheque is in.
                if (!Inserted(engine)) return Refuse(frame, engine);
                PrintFront(engine, std::string(d), command->id == Cmd::ChequeAmountVertical);
                break;
            case Cmd::ChequeBackText:
                if (!Inserted(engine)) return Refuse(frame, engine);
                Print(engine, "CHEQUE (verso)\n" + text() + "\n");
                phase_ = Phase::BackPrinted;
                printedAt_ = engine.NowMs();
                break;
            default:
                break;
        }
        engine.ReplyOk(frame);
        return true;
    }

    // Clears bits as well as setting them, so the result depends on the incoming nibble. From 11,
    // an inserted cheque clears 2 and leaves 9; a printed front then clears 1 and leaves 8. Being
    // const, it uses a settled copy.
    void AddStatus(StatusNibbles& n, const Engine& engine) const override {
        const uint64_t now = engine.NowMs();
        const Unit unit = Settled(now);
        const bool inserted = Inserted(engine);
        uint8_t& nibble = n[4];
        nibble = static_cast<uint8_t>((nibble & ~2) | (inserted ? 0 : 2));
        if (unit.phase == Phase::FrontPrinted && inserted) nibble &= static_cast<uint8_t>(~1);
        if (unit.phase == Phase::BackPrinted && inserted) nibble &= static_cast<uint8_t>(~8);
        if (unit.phase == Phase::BackRemoved && now - unit.removedAt < kBackRemovedShownMs)
            nibble |= 8;
    }

    // The auto-cheque setting survives a power cycle; the phase and the counters do not.
    void PowerOn(Engine&) override {
        phase_ = Phase::Idle;
        drawerOpenings_ = cuts_ = 0;
    }

    void Save(StateSection& out) const override { out.SetBool("autoCheque", auto_); }
    void Load(const StateSection& in) override { auto_ = in.GetBool("autoCheque", false); }

    // The control line.
    void Sensor(Engine& engine, bool in) {
        // Settling first applies any removal that time has already brought about, so the same
        // cheque is not taken out twice.
        Settle(engine);
        engine.State().conditions.chequeInserted = in;
        // Insertion changes no phase; printing depends on Inserted instead.
        if (in) return;
        if (phase_ == Phase::FrontPrinted) phase_ = Phase::FrontRemoved;
        if (phase_ == Phase::BackPrinted) {
            phase_ = Phase::BackRemoved;
            removedAt_ = engine.NowMs();
        }
    }

    bool auto_ = false;
    int drawerOpenings_ = 0;
    int cuts_ = 0;

  private:
    // A copy of the time-dependent fields, which lets const methods work out the present without
    // storing it.
    struct Unit {
        Phase phase;
        uint64_t removedAt;
        uint64_t offeredFrom;
        uint64_t offeredUntil;
    };

    // The unit as time has left it: with auto-cheque the operator takes each printed cheque
    // out and offers it again for the back.
    Unit Settled(uint64_t now) const {
        Unit unit{phase_, removedAt_, offeredFrom_, offeredUntil_};
        if (!auto_) return unit;
        const uint64_t since = now - printedAt_;
        if (unit.phase == Phase::FrontPrinted && since >= kAutoRemoveMs) {
            unit.phase = Phase::FrontRemoved;
            unit.offeredFrom = printedAt_ + kAutoOfferFromMs;
            unit.offeredUntil = printedAt_ + kAutoOfferUntilMs;
        }
        if (unit.phase == Phase::BackPrinted && since >= kAutoRemoveMs) {
            unit.phase = Phase::BackRemoved;
            // Derived from the printing time rather than from `now`, so a late query gives the
            // same answer. A back printed at 5000 and first queried at 9000 was removed at 6000,
            // and its status bit shows until 16000.
            unit.removedAt = printedAt_ + kAutoRemoveMs;
        }
        return unit;
    }

    // Stores what Settled computes. Repeating it is harmless, because a Removed phase is not
    // advanced further.
    void Settle(Engine& engine) {
        const Unit unit = Settled(engine.NowMs());
        phase_ = unit.phase;
        removedAt_ = unit.removedAt;
        offeredFrom_ = unit.offeredFrom;
        offeredUntil_ = unit.offeredUntil;
    }

    // The real sensor wins. Otherwise auto-cheque supplies a cheque from ChequeBank onwards,
    // except between the removal and the new offer: after a front printed at 5000, a back text is
    // refused at 6500 and accepted at 8000.
    bool Inserted(const Engine& engine) const {
        if (engine.State().conditions.chequeInserted) return true;
        if (!auto_) return false;
        const uint64_t now = engine.NowMs();
        const Unit unit = Settled(now);
        switch (unit.phase) {
            case Phase::Fields:
            case Phase::FrontPrinted:
            case Phase::BackPrinted:
                return true;
            case Phase::FrontRemoved:
                return now >= unit.offeredFrom && now < unit.offeredUntil;
            default:
                return false;
        }
    }

    bool Refuse(const Frame& frame, Engine& engine) {
        engine.ReplyError(frame, kNoCheque);
        // True because the frame has been answered; false would offer it to the next claimant.
        return true;
    }

    void PrintFront(Engine& engine, const std::string& amount, bool vertical) {
        // Twelve digits are ten of whole units and two of cents: "000000012345" becomes "123,45".
        // Other lengths are printed as received.
        std::string value = amount.size() == 12 ? std::to_string(std::stoll(amount.substr(0, 10))) +
                                                      "," + amount.substr(10)
                                                : amount;
        std::string stream = "CHEQUE (" + std::string(vertical ? "vertical" : "horizontal") +
                             ") BANCO " + bank_ + "\n";
        stream += "VALOR R$ " + value + "\n";
        stream += "PAGUE A " + payee_ + "\n";
        stream += city_ + ", " +
                  (date_.size() == 8
                       ? date_.substr(0, 2) + "/" + date_.substr(2, 2) + "/" + date_.substr(4)
                       : date_) +
                  "\n";
        if (!front_.empty()) stream += front_ + "\n";
        Print(engine, stream);
        phase_ = Phase::FrontPrinted;
        printedAt_ = engine.NowMs();
    }

    static void Print(Engine& engine, std::string stream) {
        // The printer turns busy even when there is no fiscal module to keep the record.
        engine.MarkBusy(500);
        if (FiscalModule* fiscal = FindFiscalModule(engine))
            fiscal->AddSlipRecord(engine, std::move(stream));
    }

    bool Cut(const Frame& frame, Engine& engine) {
        const std::string& b = frame.bytes;
        // Models without partial cut take four bytes ending in 0x98; the others take five, with
        // '0' or '1' and then the XOR of the first four. Each kind refuses the other's form, and a
        // refused cut is not counted.
        const bool older = !ModelRow(engine.State().model).partialCut;
        bool valid = false;
        if (older) {
            valid = b.size() == 4 && static_cast<uint8_t>(b[3]) == 0x98;
        } else if (b.size() == 5 && (b[3] == '0' || b[3] == '1')) {
            uint8_t check = 0;
            for (size_t i = 0; i < 4; ++i) check ^= static_cast<uint8_t>(b[i]);
            valid = check == static_cast<uint8_t>(b[4]);
        }
        if (!valid) {
            engine.ReplyError(frame, "014");
            return true;
        }
        ++cuts_;
        engine.MarkBusy(300);
        engine.ReplyOk(frame);
        return true;
    }

    Phase phase_ = Phase::Idle;
    uint64_t printedAt_ = 0;
    uint64_t removedAt_ = 0;
    // The window in which auto-cheque offers the cheque for its back; the end is exclusive.
    uint64_t offeredFrom_ = 0;
    uint64_t offeredUntil_ = 0;
    std::string bank_, city_, date_, payee_, front_;
};

ChequeModule* FindChequeModule(Engine& engine) {
    return engine.FindModule<ChequeModule>();
}

// Without the module, just the sensor flag is set; with it, Sensor also settles the phase.
void InsertCheque(Engine& engine) {
    if (ChequeModule* m = FindChequeModule(engine))
        m->Sensor(engine, true);
    else
        engine.State().conditions.chequeInserted = true;
}

void RemoveCheque(Engine& engine) {
    if (ChequeModule* m = FindChequeModule(engine))
        m->Sensor(engine, false);
    else
        engine.State().conditions.chequeInserted = false;
}

void SetAutoCheque(Engine& engine, bool on) {
    if (ChequeModule* m = FindChequeModule(engine)) m->auto_ = on;
}

bool AutoCheque(Engine& engine) {
    ChequeModule* m = FindChequeModule(engine);
    return m && m->auto_;
}

// Counts since the last power-on, as PowerOn resets it; 0 when the module is absent.
int DrawerOpenings(Engine& engine) {
    ChequeModule* m = FindChequeModule(engine);
    return m ? m->drawerOpenings_ : 0;
}

int PaperCuts(Engine& engine) {
    ChequeModule* m = FindChequeModule(engine);
    return m ? m->cuts_ : 0;
}

std::unique_ptr<Module> MakeChequeModule() {
    return std::make_unique<ChequeModule>();
}

}  // namespace orbidex::vprinter
