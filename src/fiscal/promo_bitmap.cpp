#include "fiscal/promo_bitmap.h"

#include "shared/printer_model.h"

namespace orbidex {

bool PromoBitmapAvailable(int model, int firmwareVersion) {
    if (IsOlderPair(model)) return firmwareVersion >= 10400;
    return true;
}

}  // namespace orbidex
