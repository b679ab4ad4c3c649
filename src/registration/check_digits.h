#pragma once
// Brazilian tax-id check digits (CNPJ, CPF) and the proposed GT code.
#include <string>
#include <string_view>

namespace orbidex {

// Ten distinct capital letters; the GT code proposed for an empty CNPJ.
constexpr std::string_view kDefaultGtCode = "ORBIDEXKMQ";
// The power ProposeGtCode raises the CNPJ's digit sum to.
constexpr int kGtCodeExponent = 7;

// The digit characters of a text ("12.345.678/0001-95" -> "12345678000195").
std::string DigitsOf(std::string_view text);

// `digits` holds digits only. Lenient also accepts fourteen '0', fourteen '1' or nothing.
bool CheckCnpj(std::string_view digits, bool lenient);
// Lenient accepts eleven '0', eleven '1' or nothing; strict refuses eleven '0' and eleven '1'.
bool CheckCpf(std::string_view digits, bool lenient);

// A permutation of kDefaultGtCode chosen by the CNPJ text (18 characters with punctuation).
std::string ProposeGtCode(std::string_view cnpjText);

}  // namespace orbidex
