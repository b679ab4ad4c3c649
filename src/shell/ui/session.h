#pragma once
// What a screen may ask of the running application and hear from it, without knowing the main
// window: the clock texts, the cheque controls, the printer coming and going, a pause of the
// connection watch, the status line and the file dialogs' shared settings. The main window
// owns one Session and connects its side; screens take it in their constructor.
#include <QObject>
#include <QString>

#include "platform/dialogs.h"

namespace orbidex {

class Session : public QObject {
    Q_OBJECT
  public:
    explicit Session(QObject* parent = nullptr) : QObject(parent) {}

    // Requests from screens.
    void SetClockRunning(bool running) { emit clockRunningRequested(running); }
    void ShowStatusText(const QString& text) { emit statusTextRequested(text); }
    // The sensors screen polls on its own; the connection watch must stay quiet meanwhile.
    void SuspendDetection(bool suspended) { emit detectionSuspendRequested(suspended); }

    // The "daylight saving in force" choice of the main window.
    bool DaylightSavingInForce() const { return daylightSavingInForce_; }
    void SetDaylightSavingInForce(bool inForce) { daylightSavingInForce_ = inForce; }

    // The shared file dialogs' settings (each screen sets them before use).
    FileDialogRequest sdSave;
    FileDialogRequest odOpen;
    FileDialogRequest opdOpenPicture;

  signals:
    // From the application.
    void clockTexts(const QString& pc, const QString& printer, const QString& difference);
    void chequeControlsChanged(bool enabled);
    void printerFound();
    void printerLost();
    // To the application.
    void clockRunningRequested(bool running);
    void statusTextRequested(const QString& text);
    void detectionSuspendRequested(bool suspended);

  private:
    bool daylightSavingInForce_ = false;
};

}  // namespace orbidex
