#include "app/ui/app_icon.h"

#include <QByteArray>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "orbidex_icon.h"

namespace orbidex {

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

}  // namespace orbidex
