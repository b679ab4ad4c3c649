/*
 * Answers two block reads and one register from a small state: a slot index, an offered flag and a
 * memory image. Claims settles how the frame is delimited, then Handle picks the block by its
 * exact field text. SetTransportSlot and PlantWord change the state that later reads return, and
 * Save and Load carry it across sessions. The memory image keeps its fixed size throughout, which
 * the word accessors rely on when they index it.
 */
#include "vprinter/module_intervention.h"

#include "link/command_table.h"

namespace orbidex::vprinter {

InterventionModule::InterventionModule() : memory_(kWorkingMemorySize, '\0') {}

std::optional<FramingRule> InterventionModule::Claims(const CommandKey& key) const {
    // The block reads share FS R 201 with the downloads; their frames end on a quiet line.
    const CommandInfo* command = FindCommand(key.control, key.letter, key.code);
    // Claims the whole command, whichever block it asks for; Handle then returns false for fields
    // it does not know.
    if (command && command->id == Cmd::Download) return FramingRule{};
    return std::nullopt;
}

bool InterventionModule::Handle(const Frame& frame, Engine& engine) {
    const std::string_view fields = frame.Fields();
    if (fields == "0010007") {
        engine.ReplyOk(frame, TransportBlock());
        return true;
    }
    if (fields == "0030003") {
        engine.ReplyOk(frame, memory_);
        return true;
    }
    return false;
}

std::optional<std::string> InterventionModule::Register(int number, const Engine&) const {
    if (number == 94) return Digits(transportIndex_, 2);
    return std::nullopt;
}

void InterventionModule::Save(StateSection& out) const {
    out.SetInt("transportIndex", transportIndex_);
    out.SetBool("transportOffered", transportOffered_);
    out.Set("workingMemory", memory_);
}

void InterventionModule::Load(const StateSection& in) {
    const int64_t index = in.GetInt("transportIndex", 0);
    // The range is tested on the 64-bit value, before the cast could wrap a large number into it.
    transportIndex_ = index >= 0 && index <= kMaxTransportIndex ? static_cast<int>(index) : 0;
    transportOffered_ = in.GetBool("transportOffered", true);
    std::string memory = in.Get("workingMemory");
    // An image of another length, or a missing one, is replaced by zero bytes to keep the size
    // fixed.
    memory_ = memory.size() == kWorkingMemorySize ? memory : std::string(kWorkingMemorySize, '\0');
}

void InterventionModule::SetTransportSlot(int index, bool offered) {
    // A bad index leaves both the index and the flag unchanged.
    if (index < 0 || index > kMaxTransportIndex) return;
    transportIndex_ = index;
    transportOffered_ = offered;
}

bool InterventionModule::PlantWord(size_t position, uint16_t word) {
    // A word takes two bytes, so position 1022 is accepted and 1023 refused.
    if (position + 1 >= kWorkingMemorySize) return false;
    memory_[position] = static_cast<char>(word & 0xFF);
    memory_[position + 1] = static_cast<char>(word >> 8);
    return true;
}

uint16_t InterventionModule::WordAt(size_t position) const {
    if (position + 1 >= kWorkingMemorySize) return 0;
    // The uint8_t casts stop a byte such as 0xAA from being sign-extended where char is signed;
    // 0x55 then 0xAA reads back as 0xAA55.
    return static_cast<uint16_t>(static_cast<uint8_t>(memory_[position]) |
                                 static_cast<uint8_t>(memory_[position + 1]) << 8);
}

std::string InterventionModule::TransportBlock() const {
    std::string block(kTransportBlockSize, ' ');
    // Index 3 writes at byte 852. The highest index, 99, writes at 1044 and 1045, still inside the
    // 1100 bytes. If not offered, the slot stays blank.
    if (transportOffered_) block.replace(kTransportSlotBase + 2 * transportIndex_, 2, "01");
    return block;
}

InterventionModule* FindInterventionModule(Engine& engine) {
    return engine.FindModule<InterventionModule>();
}

std::unique_ptr<Module> MakeInterventionModule() {
    return std::make_unique<InterventionModule>();
}

}  // namespace orbidex::vprinter
