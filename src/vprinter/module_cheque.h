#pragma once
// The virtual printer's peripherals: the cheque unit of the TR-20T and VEGA 3 (ESC b, c, d, f,
// a, v/V, t and CAN), the cash drawer (ESC p) and the guillotine (FS N 202).
//
// The cheque sensor follows the `cheque` control line (InsertCheque/RemoveCheque), or, with
// `auto-cheque` on, an unattended operator: a cheque is in the slot from the bank command on,
// taken out 1 s after each print, and offered again for the back from 2 s to 12 s after the
// front print. GS 6 nibble 4 reports: bit 2 clear while a cheque is in; bit 1 clear while the
// cheque just printed on the front is still in; bit 8 clear while the cheque printed on the
// back is still in and set for 10 s after it was taken out.
#include "vprinter/engine.h"

namespace orbidex::vprinter {

class ChequeModule;

ChequeModule* FindChequeModule(Engine& engine);
// The `cheque` control line.
void InsertCheque(Engine& engine);
void RemoveCheque(Engine& engine);
// The `auto-cheque` control line.
void SetAutoCheque(Engine& engine, bool on);
bool AutoCheque(Engine& engine);
// Times the drawer was opened and the paper cut since power-on (tests, status line).
int DrawerOpenings(Engine& engine);
int PaperCuts(Engine& engine);

}  // namespace orbidex::vprinter
