/*
 * Compares the firmware with the model's minimum, which itself already qualifies.
 */
#include "fiscal/promo_bitmap.h"

#include "shared/printer_model.h"

namespace orbidex {

bool PromoBitmapAvailable(int model, int firmwareVersion) {
    return firmwareVersion >= ModelRow(model).promoBitmapFirmware;
}

}  // namespace orbidex
