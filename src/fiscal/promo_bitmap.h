#pragma once
// Whether the printer prints promotional bitmaps in documents: the older pair (TR-10,
// TR-20T) only from firmware 01.04.00; every other model always.

namespace orbidex {

bool PromoBitmapAvailable(int model, int firmwareVersion);

}  // namespace orbidex
