#include "app/ui/app_icon.h"

#ifdef _WIN32
#include "platform/ui/executable_icon.h"
#else
#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "orbidex_icon.h"
#endif

namespace orbidex {

#ifdef _WIN32
// The .exe carries the icon drawn from the same file at build time (Qt Svg is not built for
// Windows); a program without it (a test) gets Windows' default.
QIcon OrbidexIcon() {
    return ExecutableIcon();
}
#else
QIcon OrbidexIcon() {
    QSvgRenderer renderer(QByteArray::fromRawData(kOrbidexIconSvg, sizeof kOrbidexIconSvg - 1));
    QIcon icon;
    if (!renderer.isValid()) return icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
#endif

}  // namespace orbidex
