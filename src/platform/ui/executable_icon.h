#pragma once
// The icon built into the running .exe as a resource (Windows only: a Linux program carries
// none, and the window draws its icon from the SVG).
#include <QIcon>

namespace orbidex {

// The resource IDI_ICON1 of the running program at the usual sizes; null when it has none
// (a test program).
QIcon ExecutableIcon();

}  // namespace orbidex
