#pragma once
// Orbidex's own icon, the one the desktop entry shows, for the windows' title bars.
#include <QIcon>

namespace orbidex {

// The scalable icon drawn at the usual title-bar and task-switcher sizes (the SVG image
// plugin may be missing on the machine, so the renderer is linked in).
QIcon OrbidexIcon();

}  // namespace orbidex
