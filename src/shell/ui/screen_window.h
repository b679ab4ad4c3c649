#pragma once
// The common frame of every screen: a top-level window that disables its owner (the main
// window, or the fiscal console for the document screens) while it is shown, places itself
// at a fixed offset from the owner's top-left corner and enables the owner again when hidden.
// "Sair" hides it; contents survive hiding.
#include <QPointer>
#include <QWidget>

namespace orbidex {

class ScreenWindow : public QWidget {
    Q_OBJECT
  public:
    ScreenWindow(QWidget* owner, QPoint offset, const QString& objectName, const QString& caption);

    QWidget* Owner() const { return owner_; }
    void SetOwner(QWidget* owner) { owner_ = owner; }

    // True when a printer is connected; otherwise shows "Não existe impressora!" (title
    // "Erro") and returns false.
    static bool RequirePrinter();

    // Hides the screen and tells whoever opened it how it ended (OK or not).
    void Finish(bool ok);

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
    QPointer<QWidget> owner_;
    QPoint offset_;
};

}  // namespace orbidex
