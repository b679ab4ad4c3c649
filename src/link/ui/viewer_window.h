#pragma once
// TfmVisualizacao: the live trace of the link. The link's threads only append raw traffic to
// a buffer; a short single-shot timer on the user-interface thread renders it in batches.
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "link/exchange.h"
#include "link/traffic_render.h"

namespace orbidex {

class TfmVisualizacao : public QWidget {
    Q_OBJECT
  public:
    // `mainWindow` is the window the viewer docks below (not its parent).
    explicit TfmVisualizacao(QWidget* mainWindow);
    ~TfmVisualizacao() override;

    // The traffic hook's two directions; any thread. Nothing happens while hidden.
    void ShowSent(const uint8_t* bytes, size_t count);
    void ShowReceived(const uint8_t* bytes, size_t count);

    // Renders what is buffered now (the batch timer's work).
    void RenderPending();

    void btLimparClick();
    void AsciiHex(QObject* sender);

    QPlainTextEdit* RichEditVisualizacaoASCII;
    QPlainTextEdit* RichEditVisualizacaoHEX;
    QPushButton* btASCII;
    QPushButton* btHEX;
    QPushButton* btLimpar;
    // The last frame or reply the command table could name.
    QLabel* lbComando;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct Pending {
        TrafficDirection direction;
        std::vector<uint8_t> bytes;
    };
    void Record(TrafficDirection direction, const uint8_t* bytes, size_t count);
    void FormShow();
    void FormHide();
    void ClearPanes();
    static void AppendRuns(QPlainTextEdit* pane, const std::vector<TrafficRun>& runs);

    QPointer<QWidget> mainWindow_;
    QTimer* batchTimer_;
    std::atomic<bool> recording_{false};
    std::mutex pendingMutex_;
    std::vector<Pending> pending_;
    bool renderScheduled_ = false;  // guarded by pendingMutex_
    TrafficPane hexPane_;
    TrafficPane textPane_;
    TrafficNamer namer_;
    int mainTopBeforeShow_ = 0;
};

}  // namespace orbidex
