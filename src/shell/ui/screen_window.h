#pragma once
// The common frame of every screen: a top-level window that disables its owner (the main
// window, or the fiscal console for the document screens) while it is shown, places itself
// at a fixed offset from the owner's top-left corner and enables the owner again when hidden.
// "Sair" hides it; contents survive hiding.
//
// The window manager keeps a screen above its owner (it is transient for it), so clicking the
// disabled owner never hides the screen in use. A screen is moved the least needed to lie
// inside the desktop's available area, is wide enough to show its whole caption, and scrolls
// when it is larger than that area.
#include <QPointer>
#include <QRect>
#include <QWidget>

class QScrollArea;

namespace orbidex {

// The frame of a window that wants its top-left corner at `wanted`: moved the least needed to
// lie inside `available`; a frame larger than `available` is cut to it.
QRect FitFrame(QPoint wanted, QSize frame, const QRect& available);

// The width a window needs to show `caption` whole in its title bar (the title font plus the
// window manager's buttons and icon).
int TitleWidth(const QString& caption);

// Sets `owner`'s window as the window manager's transient parent of `window`.
void MakeTransientFor(QWidget* window, QWidget* owner);

// Moves a top-level window to `wanted` (its frame's top-left) or the nearest place where it
// lies inside the available area of the screen there; returns the client size it would need
// to be cut to (its own size when it fits). Before the window manager has framed it, the
// frame margins of `framed` (a window already shown) stand in for its own.
QSize PlaceWindow(QWidget* window, QPoint wanted, const QWidget* framed = nullptr);

class ScreenWindow : public QWidget {
    Q_OBJECT
  public:
    ScreenWindow(QWidget* owner, QPoint offset, const QString& objectName, const QString& caption);

    QWidget* Owner() const { return owner_; }
    void SetOwner(QWidget* owner) { owner_ = owner; }
    // The window whose top-left corner the offset counts from (the owner when not set).
    void SetAnchor(QWidget* anchor) { anchor_ = anchor; }
    void SetOffset(QPoint offset) { offset_ = offset; }
    QPoint Offset() const { return offset_; }

    // True when a printer is connected; otherwise shows "Não existe impressora!" (title
    // "Erro") and returns false.
    static bool RequirePrinter();

    // Hides the screen and tells whoever opened it how it ended (OK or not).
    void Finish(bool ok);

    // The scroll area the screen's contents moved into when it did not fit (else null).
    QScrollArea* Scroller() const { return scroller_; }

  signals:
    void shown();
    void hidden();
    void finished(bool ok);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The screens' own show and hide handlers (after the owner was disabled / before enabled).
    virtual void FormShow() {}
    virtual void FormHide() {}

  private:
    void Place();
    void WidenForTitle();
    void ScrollContents();

    QPointer<QWidget> owner_;
    QPointer<QWidget> anchor_;
    QPoint offset_;
    QScrollArea* scroller_ = nullptr;
};

}  // namespace orbidex
