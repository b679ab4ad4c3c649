#pragma once
// The progress line and the "Cancelar" button of a streamed reading: the bytes received, the
// rate, the elapsed time and, when the range allows, the time left, refreshed four times a
// second from the worker's counters (the worker never touches a widget).
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "readings/streamed_reading.h"

namespace orbidex {

class ReadingProgressPanel : public QWidget {
    Q_OBJECT
  public:
    explicit ReadingProgressPanel(QWidget* parent);

    // Shows the line and the button and follows `progress` until Stop.
    void Start(ReadingProgress* progress);
    // Hides the button; the last line stays until the next start.
    void Stop();
    bool Running() const { return progress_ != nullptr; }

    QLabel* lbProgresso;
    QPushButton* btCancelar;

  private:
    void Refresh();

    ReadingProgress* progress_ = nullptr;
    QTimer refresh_;
};

}  // namespace orbidex
