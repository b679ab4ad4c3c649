#include "shared/printer_model.h"

namespace orbidex {

const ModelInfo kModels[9] = {
    {ModelTR10, "010053", "TR-10"},     {ModelTR20T, "010054", "TR-20T"},
    {ModelTR10USB, "010058", "TR-10 USB"}, {ModelTR30L, "010059", "TR-30 L"},
    {ModelTR30H, "010060", "TR-30 H"}, {ModelTR30M, "010061", "TR-30 M"},
    {ModelVEGA3, "010062", "VEGA 3"},  {ModelVEGA1, "010063", "VEGA 1"},
    {ModelVEGA2, "010064", "VEGA 2"},
};

int ModelFromText(std::string_view text) {
    for (const auto& m : kModels)
        if (text == m.text) return m.code;
    return ModelNone;
}

std::string_view ModelText(int model) {
    for (const auto& m : kModels)
        if (m.code == model) return m.text;
    return {};
}

int ModelFromIdentifier(std::string_view identifier) {
    for (const auto& m : kModels)
        if (identifier.substr(0, 6) == m.identifier) return m.code;
    return ModelNone;
}

std::string_view ModelIdentifier(int model) {
    for (const auto& m : kModels)
        if (m.code == model) return m.identifier;
    return {};
}

namespace {

struct CodingRow {
    PortCoding values[3];  // register value 0, 1, 2; portType -1 = not recognised
};

const CodingRow kOlderPair = {{{1, "Porta Usuário"}, {0, "Porta Fisco"}, {-1, ""}}};
const CodingRow kTr10Usb = {{{1, "Porta Usuário (USB)"}, {0, "Porta Fisco"}, {-1, ""}}};
const CodingRow kOthers = {
    {{0, "Porta Fisco"}, {1, "Porta Usuário (Serial)"}, {2, "Porta Usuário (USB)"}}};

const CodingRow& RowFor(int model) {
    if (IsOlderPair(model)) return kOlderPair;
    if (model == ModelTR10USB) return kTr10Usb;
    return kOthers;
}

}  // namespace

std::optional<PortCoding> DecodePortRegister(int model, char firstCharacter) {
    int value = static_cast<unsigned char>(firstCharacter) & 0x0F;
    if (value > 2) return std::nullopt;
    const PortCoding& c = RowFor(model).values[value];
    if (c.portType < 0) return std::nullopt;
    return c;
}

std::optional<int> EncodePortRegister(int model, int portType) {
    const CodingRow& row = RowFor(model);
    for (int v = 0; v < 3; ++v)
        if (row.values[v].portType == portType) return v;
    return std::nullopt;
}

}  // namespace orbidex
