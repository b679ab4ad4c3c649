#pragma once
// The fiscal console's list reading: the printer's tax rates, payment methods, non-fiscal
// totalizers, management reports and decimals made into ConsoleTables, and the rules the
// console applies to its document screens (masks, promotional bitmap, extended item controls).
#include <string>
#include <string_view>

#include "fiscal/promo_bitmap.h"
#include "commands/readbacks.h"
#include "fiscal/console_tables.h"

namespace orbidex {

// The lists built from what the printer holds. Entries are sorted by their bytes on the wire
// (Windows-1252), as the printer's own tables compare.
ConsoleTables BuildConsoleTables(const TaxTable& rates, const PaymentMethods& methods,
                                 const NameTable& nonFiscal, const NameTable& reports,
                                 std::string_view decimals);
// Only the twelve fixed tax entries (what is left when the tax-rate read gets no reply).
ConsoleTables FixedConsoleTables();

// Reads the lists from the printer (the caller runs it off the user-interface thread); the
// reads are not recorded into a macro. `tables` comes in holding the decimals in force. On a
// tax-rate read without reply shows "Erro ao ler programação da IF!", leaves `tables` with the
// fixed entries and returns false. A failed decimals read (register "139") keeps the decimals
// in force, says so (DecimalsReadFailedText) and returns false, so the lists are read again.
bool ReadConsoleLists(ConsoleTables& tables);
// "Erro ao ler as casas decimais da IF (registrador 139): <failure>" and the decimals kept.
std::string DecimalsReadFailedText(const std::string& failure, std::string_view inForce);

// Masks that follow the printer's decimals (digits as characters).
std::string CancelQuantityMask(char quantityDigit);  // cancellation screen
std::string UnitValueMask(char valueDigit);          // both item screens
std::string QuantityMask(char quantityDigit);        // item screen, 5 to 2 decimals

// PromoBitmapAvailable (the closing, management report and voucher screens): promo_bitmap.h.

// Which extended controls the item screen shows ("-VI").
struct ExtendedItemControls {
    bool inmetro = false;      // cbLegendaINMETRO
    bool decimals = false;     // rbQtdeDefault / rbQtdeProgramavel / meQtdeProxItem
    bool calculation = false;  // rbCalculoDefault / rbArredondamento / rbTruncamento
};
ExtendedItemControls ExtendedItemControlsFor(bool viSwitch, int model, int firmwareVersion);

}  // namespace orbidex
