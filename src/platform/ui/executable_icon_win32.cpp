/*
 * Builds one icon from the program's resource, loaded once for each size; a size that fails to
 * load is skipped.
 */
#include "platform/ui/executable_icon.h"

#include <windows.h>

#include <QImage>
#include <QPixmap>

namespace orbidex {

QIcon ExecutableIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        HICON handle = static_cast<HICON>(
            ::LoadImageW(::GetModuleHandleW(nullptr), L"IDI_ICON1", IMAGE_ICON, size, size, 0));
        if (!handle) continue;
        // fromHICON copies the pixels, so the handle can be destroyed afterwards.
        const QImage image = QImage::fromHICON(handle);
        ::DestroyIcon(handle);
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace orbidex
