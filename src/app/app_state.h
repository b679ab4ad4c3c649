#pragma once
// AppState lives in shared/, below the link; this name stays for code written against the old
// place until it moves to "shared/app_state.h".
#include "shared/app_state.h"
