#pragma once
// The nine printer models, their identifiers (register "082") and their groups.
#include <optional>
#include <string>
#include <string_view>

namespace orbidex {

enum PrinterModelCode : int {
    ModelNone = 0,
    ModelTR10 = 1,
    ModelTR20T = 2,
    ModelTR10USB = 3,
    ModelTR30L = 4,
    ModelTR30H = 5,
    ModelTR30M = 6,
    ModelVEGA3 = 7,
    ModelVEGA1 = 8,
    ModelVEGA2 = 9,
};

struct ModelInfo {
    int code;
    const char* identifier;  // register "082"
    const char* text;        // combo and status text
};

// Table order (codes 1 to 9); detection compares identifiers in this order.
extern const ModelInfo kModels[9];

// "TR-30 M" -> 6; 0 when unknown.
int ModelFromText(std::string_view text);
// 6 -> "TR-30 M"; "" for 0 or unknown codes.
std::string_view ModelText(int model);
// "010061" -> 6; 0 when not in the table.
int ModelFromIdentifier(std::string_view identifier);
std::string_view ModelIdentifier(int model);

inline bool IsOlderPair(int model) { return model == ModelTR10 || model == ModelTR20T; }
inline bool IsOlderThree(int model) { return model >= ModelTR10 && model <= ModelTR10USB; }
inline bool IsTr30Family(int model) { return model >= ModelTR30L && model <= ModelTR30M; }
inline bool IsVegaFamily(int model) { return model >= ModelVEGA3 && model <= ModelVEGA2; }
// TR-20T and VEGA 3 carry the cheque and authentication mechanism.
inline bool HasChequeUnit(int model) { return model == ModelTR20T || model == ModelVEGA3; }

// Port coding of register "144" (low four bits of its first character) per model.
struct PortCoding {
    int portType;       // 0 fiscal port, 1 user port (serial), 2 user port (USB)
    const char* label;  // "Porta Fisco", ...
};
std::optional<PortCoding> DecodePortRegister(int model, char firstCharacter);
// The value a printer of `model` reports in register "144" for `portType`; nullopt when
// that model has no such port.
std::optional<int> EncodePortRegister(int model, int portType);

}  // namespace orbidex
