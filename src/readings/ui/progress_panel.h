#pragma once
// The progress line and the "Cancelar" button of a streamed reading: the bytes received, the
// rate, the elapsed time and, when the range allows, the time left, refreshed four times a
// second from the worker's counters (the worker never touches a widget). A cancelled stream
// being drained has its own line; the end of the download freezes the line. One line, never
// wrapped: a text longer than the panel is cut with "..." and shown whole as its tool tip.
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "readings/streamed_reading.h"

namespace orbidex {

// What "Cancelar" does, where a screen explains it.
inline constexpr const char* kCancelReadingHint =
    "\"Cancelar\" para a gravação do arquivo. A impressora não pode ser interrompida: "
    "ela termina o envio, e o resto é descartado.";

class ReadingProgressPanel : public QWidget {
    Q_OBJECT
  public:
    explicit ReadingProgressPanel(QWidget* parent);

    // Shows the line and the button and follows `progress` until Stop.
    void Start(ReadingProgress* progress);
    // Hides the button; the last line stays until the next start or Clear.
    void Stop();
    // Empties the line (a screen shown anew starts clean).
    void Clear();
    QString Line() const { return line_; }
    bool Running() const { return progress_ != nullptr; }

    QLabel* lbProgresso;
    QPushButton* btCancelar;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Refresh();
    void SetLine(const QString& line);
    void ShowLine();

    QString line_;
    bool frozen_ = false;
    ReadingProgress* progress_ = nullptr;
    QTimer refresh_;
};

}  // namespace orbidex
