#pragma once
// The model table lives in shared/, below the link; this name stays for code written against
// the old place until it moves to "shared/printer_model.h".
#include "shared/printer_model.h"
