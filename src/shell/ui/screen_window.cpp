/*
 * Gives the screens their common life as separate top-level windows: a position beside an owner,
 * the owner disabled while they show, and a size that fits the display. Showing runs FormShow
 * first, then Place, which widens for the title, asks PlaceWindow for a position and size, and
 * adds a scroll area when the content has to shrink. Hiding runs FormHide and enables the owner
 * again. The free functions keep no state and can place other windows too.
 */
#include "shell/ui/screen_window.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

#include "link/error_report.h"
#include "platform/dialogs.h"
#include "shared/app_state.h"

namespace orbidex {

namespace {

// Icon, minimise, maximise and close buttons and the padding around the title of a common
// window manager theme.
constexpr int kTitleDecoration = 110;

QMargins FrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// One axis of FitFrame. With size 300 on a span starting at 0 and 1000 long, a wanted 900 becomes
// 700. The early return also keeps the upper bound from falling below the lower one, which
// std::clamp does not allow.
int Fit(int wanted, int size, int first, int length) {
    if (size >= length) return first;
    return std::clamp(wanted, first, first + length - size);
}

}  // namespace

QRect FitFrame(QPoint wanted, QSize frame, const QRect& available) {
    const QSize size = frame.boundedTo(available.size());
    return QRect(QPoint(Fit(wanted.x(), size.width(), available.left(), available.width()),
                        Fit(wanted.y(), size.height(), available.top(), available.height())),
                 size);
}

int TitleWidth(const QString& caption) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    // The title bar shows the application's name after the caption ("Aviso — Orbidex"), and
    // the window manager's buttons and icon beside it.
    const QString name = QGuiApplication::applicationDisplayName();
    const QString shown =
        name.isEmpty() || name == caption ? caption : caption + QStringLiteral(" — ") + name;
    return QFontMetrics(font).horizontalAdvance(shown) + kTitleDecoration;
}

void MakeTransientFor(QWidget* window, QWidget* owner) {
    if (!window || !owner) return;
    QWidget* ownerWindow = owner->window();
    ownerWindow->winId();  // the owner needs a native window to point to
    window->winId();
    if (QWindow* handle = window->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
}

// Moves the window but leaves the resizing to the caller, who gets the client size that fits.
// screenAt gives null for a point on no screen, hence the chain of fallbacks.
QSize PlaceWindow(QWidget* window, QPoint wanted, const QWidget* framed) {
    QScreen* screen = QGuiApplication::screenAt(wanted);
    if (!screen && framed) screen = framed->screen();
    if (!screen) screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    QMargins margins = FrameMargins(window);
    // A window the window manager has not framed yet is placed by its client area.
    const bool unframed = margins.isNull();
    // Until the window is framed its own margins are zero, so those of the window passed as
    // `framed` stand in for them.
    if (unframed && framed) margins = FrameMargins(framed);
    const QSize frame = window->size().grownBy(margins);
    const QRect fitted =
        screen ? FitFrame(wanted, frame, screen->availableGeometry()) : QRect(wanted, frame);
    window->move(unframed ? fitted.topLeft() + QPoint(margins.left(), margins.top())
                          : fitted.topLeft());
    return fitted.size().shrunkBy(margins);
}

ScreenWindow::ScreenWindow(QWidget* owner, QPoint offset, const QString& objectName,
                           const QString& caption)
    : QWidget(nullptr), owner_(owner), offset_(offset) {
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
}

// The qualifier is needed: a plain call would find this method and recurse.
bool ScreenWindow::RequirePrinter() {
    return orbidex::RequirePrinter();
}

// On a visible screen hide() runs hideEvent before it returns, so the owner is enabled again when
// `finished` is emitted.
void ScreenWindow::Finish(bool ok) {
    hide();
    emit finished(ok);
}

void ScreenWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // restored from minimised: not a new show
    if (owner_) {
        owner_->setEnabled(false);
        MakeTransientFor(this, owner_);
    }
    FormShow();
    Place();
    emit shown();
}

void ScreenWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    FormHide();
    if (owner_) owner_->setEnabled(true);
    emit hidden();
}

void ScreenWindow::Place() {
    if (layout()) layout()->activate();  // FormShow may have shown or hidden controls
    WidenForTitle();
    QWidget* anchor = anchor_ ? anchor_.data() : owner_.data();
    const QPoint wanted =
        anchor ? anchor->frameGeometry().topLeft() + offset_ : frameGeometry().topLeft();
    const QSize fitted = PlaceWindow(this, wanted, anchor ? anchor->window() : nullptr);
    if (fitted == size()) return;
    // The layout's minimum size could refuse the smaller size, so the content moves into a scroll
    // area before the resize.
    ScrollContents();
    resize(fitted);
}

void ScreenWindow::WidenForTitle() {
    const int needed = TitleWidth(windowTitle());
    if (width() >= needed) return;
    // Equal limits mean a fixed width, which resize() could not exceed; both limits have to move.
    if (minimumWidth() == maximumWidth()) {
        setFixedWidth(needed);
        return;
    }
    if (maximumWidth() < needed) setMaximumWidth(needed);
    resize(needed, height());
}

void ScreenWindow::ScrollContents() {
    // Runs once: later shows find the scroll area in place.
    if (scroller_ || !layout()) return;
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("screenBody"));
    body->setLayout(layout());  // takes the layout over, and the controls in it
    scroller_ = new QScrollArea(this);
    scroller_->setObjectName(QStringLiteral("screenScroller"));
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setWidgetResizable(true);
    scroller_->setWidget(body);
    // A widget takes one layout at a time, so this works because setLayout above has moved the old
    // one to `body`.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroller_);
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace orbidex
