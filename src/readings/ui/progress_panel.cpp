/*
 * Polls a reading's shared counters from a timer and turns each snapshot into one line of text.
 * Start attaches a ReadingProgress that the panel does not own, Refresh reads it on each tick, and
 * Stop writes the closing line and lets the pointer go, so the object must stay alive between the
 * two calls. Once frozen_ is set, neither Refresh nor Stop rewrites the line until the next Start.
 */
#include "readings/ui/progress_panel.h"

#include <QHBoxLayout>

namespace orbidex {

ReadingProgressPanel::ReadingProgressPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnProgresso"));
    lbProgresso = new QLabel(this);
    lbProgresso->setObjectName(QStringLiteral("lbProgresso"));
    lbProgresso->setWordWrap(false);
    // Wide enough for a whole drain line; a longer live line is cut rather than wrapped.
    ReadingProgress::Snapshot drain;
    // This snapshot exists only to be measured: its text in the label's font gives the minimum
    // width.
    drain.draining = true;
    drain.drained = 1234567;
    lbProgresso->setMinimumWidth(
        lbProgresso->fontMetrics().horizontalAdvance(QString::fromStdString(ProgressText(drain))));
    // Ignored keeps a long text's size hint from pushing the panel wider; the minimum width above
    // still holds.
    lbProgresso->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btCancelar->setToolTip(QString::fromUtf8(kCancelReadingHint));
    btCancelar->hide();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(lbProgresso, 1);
    row->addWidget(btCancelar, 0, Qt::AlignVCenter);
    refresh_.setInterval(250);
    connect(&refresh_, &QTimer::timeout, this, &ReadingProgressPanel::Refresh);
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        if (!progress_) return;
        progress_->RequestCancel();
        btCancelar->setEnabled(false);
        SetLine(QStringLiteral("Cancelando..."));
    });
}

void ReadingProgressPanel::Start(ReadingProgress* progress) {
    progress_ = progress;
    frozen_ = false;
    btCancelar->setEnabled(true);
    btCancelar->show();
    Refresh();
    refresh_.start();
}

void ReadingProgressPanel::Stop() {
    // The reading is over whatever its last report said: the line says what was done.
    if (progress_ && !frozen_) {
        ReadingProgress::Snapshot snapshot = progress_->Take();
        snapshot.finished = true;
        // A cancel before the first byte has no amounts to report; after that, ProgressText words
        // the ending from the counters.
        if (snapshot.bytes == 0 && !snapshot.draining && progress_->CancelRequested())
            SetLine(QStringLiteral("Leitura cancelada."));
        else
            SetLine(QString::fromStdString(ProgressText(snapshot)));
        frozen_ = true;
    }
    refresh_.stop();
    progress_ = nullptr;
    btCancelar->hide();
}

void ReadingProgressPanel::Clear() {
    SetLine(QString());
}

void ReadingProgressPanel::Refresh() {
    if (!progress_ || frozen_) return;
    ReadingProgress::Snapshot snapshot = progress_->Take();
    // Without this return the next tick would replace "Cancelando..." with an ordinary line of
    // zero bytes. It also skips the freeze below, which Stop then does.
    if (snapshot.bytes == 0 && !snapshot.draining && progress_->CancelRequested()) return;
    SetLine(QString::fromStdString(ProgressText(snapshot)));
    if (snapshot.finished) {  // a refusal or an end: the line stays as it is
        frozen_ = true;
        refresh_.stop();
    }
}

void ReadingProgressPanel::SetLine(const QString& line) {
    line_ = line;
    ShowLine();
}

void ReadingProgressPanel::ShowLine() {
    // Cuts from line_, not from the label's text, so a widened panel can show the full line again.
    const QString shown =
        lbProgresso->fontMetrics().elidedText(line_, Qt::ElideRight, lbProgresso->width());
    lbProgresso->setText(shown);
    lbProgresso->setToolTip(shown == line_ ? QString() : line_);
}

void ReadingProgressPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ShowLine();
}

}  // namespace orbidex
