#include "readings/ui/progress_panel.h"

#include <QHBoxLayout>

namespace orbidex {

ReadingProgressPanel::ReadingProgressPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnProgresso"));
    lbProgresso = new QLabel(this);
    lbProgresso->setObjectName(QStringLiteral("lbProgresso"));
    lbProgresso->setWordWrap(true);
    lbProgresso->setMinimumHeight(lbProgresso->fontMetrics().height() * 2 + 4);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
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
        lbProgresso->setText(QStringLiteral("Cancelando..."));
    });
}

void ReadingProgressPanel::Start(ReadingProgress* progress) {
    progress_ = progress;
    btCancelar->setEnabled(true);
    btCancelar->show();
    Refresh();
    refresh_.start();
}

void ReadingProgressPanel::Stop() {
    if (progress_) Refresh();
    refresh_.stop();
    progress_ = nullptr;
    btCancelar->hide();
}

void ReadingProgressPanel::Refresh() {
    if (!progress_) return;
    ReadingProgress::Snapshot snapshot = progress_->Take();
    if (snapshot.bytes == 0 && !snapshot.draining && progress_->CancelRequested()) return;
    lbProgresso->setText(QString::fromStdString(ProgressText(snapshot)));
}

}  // namespace orbidex
