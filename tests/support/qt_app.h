#pragma once
// Screen tests: the one QApplication on the offscreen platform, and waiting for a condition
// while the user-interface thread keeps running (printer jobs report back through it).
#include <QApplication>
#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

#include "support/wait_until.h"

namespace orbidex::test {

inline QApplication& Application() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orbidex_ui_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: at exit Qt's input-device registry may already be gone when the
    // application object would delete its devices (a crash after the last test).
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

inline bool WaitWithEvents(const std::function<bool()>& condition, int timeoutMs = 10000) {
    return WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            return condition();
        },
        timeoutMs);
}

// Finds a control by its objectName (the screens' control names).
template <class T>
T* Control(QWidget* screen, const char* name) {
    return screen->findChild<T*>(QString::fromLatin1(name));
}

// Writes a picture of `widget` when ORBIDEX_GRAB_DIR is set (looking at the screens).
inline void GrabIfAsked(QWidget* widget, const QString& name) {
    const QByteArray dir = qgetenv("ORBIDEX_GRAB_DIR");
    if (dir.isEmpty()) return;
    widget->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

}  // namespace orbidex::test
