#pragma once
// The virtual printer's technical-intervention blocks: FS R 201 "0010007" (the transport-mode
// table, whose slot register "094" names) and "0030003" (1024 bytes of working memory, where
// some firmware versions leave 0xAA55 when the memory must be cleared before an intervention).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "vprinter/engine.h"

namespace orbidex::vprinter {

class InterventionModule final : public Module {
  public:
    // Data bytes of block "0010007" (after the reply's nine-byte head); the slot of index i
    // sits at data byte 846 + 2i, reply byte 855 + 2i.
    static constexpr size_t kTransportBlockSize = 1100;
    static constexpr size_t kTransportSlotBase = 846;
    static constexpr size_t kWorkingMemorySize = 1024;
    static constexpr int kMaxTransportIndex = 99;

    InterventionModule();

    const char* Name() const override { return "intervention"; }
    std::optional<FramingRule> Claims(const CommandKey& key) const override;
    bool Handle(const Frame& frame, Engine& engine) override;
    std::optional<std::string> Register(int number, const Engine& engine) const override;
    void Save(StateSection& out) const override;
    void Load(const StateSection& in) override;

    // Register "094" and whether the slot it names offers the transport mode.
    void SetTransportSlot(int index, bool offered);
    int TransportIndex() const { return transportIndex_; }
    bool TransportOffered() const { return transportOffered_; }
    // Writes a little-endian word into the working memory (0xAA55 for the guard).
    bool PlantWord(size_t position, uint16_t word);
    uint16_t WordAt(size_t position) const;

  private:
    std::string TransportBlock() const;

    int transportIndex_ = 0;
    bool transportOffered_ = true;
    std::string memory_;
};

InterventionModule* FindInterventionModule(Engine& engine);

}  // namespace orbidex::vprinter
