#pragma once
// Screens of one subsystem open screens of another by name (their objectName, "fmCCD",
// "fmGravaUSR"), so no subsystem needs another's headers. Windows register when created.
#include <QString>
#include <QWidget>

namespace orbidex {

void RegisterScreen(QWidget* window);  // under its objectName
QWidget* FindScreen(const QString& name);
// Shows the screen `name` with `owner` disabled meanwhile (ScreenWindow screens) and returns
// it; when no such screen exists says "Tela não disponível nesta versão." and returns nullptr.
QWidget* ShowScreen(const QString& name, QWidget* owner);

}  // namespace orbidex
