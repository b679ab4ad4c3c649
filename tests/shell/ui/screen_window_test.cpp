// Where screens go: their offset from the owner, kept inside the desktop, scrolling when they
// are larger than it, wide enough for their caption, and above their owner.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>

#include "shell/ui/screen_window.h"
#include "support/qt_app.h"

using namespace orbidex;

namespace {

// Each case gives FitFrame a wanted corner, a frame size and the free area. A frame that fits
// keeps its corner, one that sticks out is moved only as far as the crossed edge, and one too
// large is cut to the area. For the data editor 408 + 1014 = 1422 passes 1366, so x becomes 1366 -
// 1014 = 352 while y stays 97.
TEST(FitFrame, KeepsTheOffsetAndMovesTheLeastNeededToLieInside) {
    const QRect laptop(0, 0, 1366, 768);
    const QRect small(0, 0, 1280, 720);
    const QRect besidePanel(0, 32, 1366, 736);  // a panel on top
    // Areas need not start at 0,0: this one spans x from 1366 to 2646, so a 400-wide frame wanted
    // at 2500 ends up at 2246.
    const QRect secondScreen(1366, 0, 1280, 720);
    struct Case {
        const char* what;
        QPoint wanted;
        QSize frame;
        QRect available;
        QRect expected;
    } cases[] = {
        {"fits where it is", {408, 100}, {575, 400}, laptop, {{408, 100}, QSize(575, 400)}},
        {"data editor off the right edge",
         {408, 97},
         {1014, 541},
         laptop,
         {{352, 97}, QSize(1014, 541)}},
        {"same on 1280x720", {408, 97}, {1014, 541}, small, {{266, 97}, QSize(1014, 541)}},
        {"above the top", {10, -33}, {600, 400}, laptop, {{10, 0}, QSize(600, 400)}},
        {"under a top panel", {10, 5}, {600, 400}, besidePanel, {{10, 32}, QSize(600, 400)}},
        {"below the bottom", {100, 600}, {400, 300}, small, {{100, 420}, QSize(400, 300)}},
        {"left of the screen", {-50, 10}, {400, 300}, laptop, {{0, 10}, QSize(400, 300)}},
        {"taller than the screen: cut", {100, 50}, {500, 900}, small, {{100, 0}, QSize(500, 720)}},
        {"wider than the screen: cut", {100, 50}, {1500, 300}, small, {{0, 50}, QSize(1280, 300)}},
        {"on a second screen", {2500, 10}, {400, 300}, secondScreen, {{2246, 10}, QSize(400, 300)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitFrame(c.wanted, c.frame, c.available), c.expected) << c.what;
}

// Gives each test a visible owner window and a way to build screens over it. The owner has to be
// shown first, since the tests read its frame position and its native window handle.
class ScreenPlacement : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs its application object before any widget is constructed.
        test::Application();
        owner_ = std::make_unique<QWidget>();
        owner_->setWindowTitle(QStringLiteral("PALVO KESTRA"));
        owner_->resize(569, 408);
        // Placed relative to the free area, not to 0,0, so a panel at the top or left does not
        // upset the offsets.
        owner_->move(available().topLeft() + QPoint(200, 100));
        owner_->show();
    }
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // A screen whose contents need at least `contents` pixels.
    std::unique_ptr<ScreenWindow> MakeScreen(QPoint offset, QSize contents,
                                             const QString& caption) {
        auto screen = std::make_unique<ScreenWindow>(owner_.get(), offset,
                                                     QStringLiteral("fmTeste"), caption);
        // The screen owns both the layout and the label, so the plain `new` needs no matching
        // delete.
        auto* layout = new QVBoxLayout(screen.get());
        auto* body = new QLabel(QStringLiteral("conteúdo"), screen.get());
        // The name lets a test find the label again with findChild, which also searches nested
        // children, such as those inside a scroll area.
        body->setObjectName(QStringLiteral("lbConteudo"));
        // A minimum size, unlike a plain resize, is something the layout must honour, so it forces
        // the screen to need this much room plus the layout's margins.
        body->setMinimumSize(contents);
        layout->addWidget(body);
        return screen;
    }

    // Outlives the screens, which are locals of the test bodies and are destroyed before the
    // fixture's members.
    std::unique_ptr<QWidget> owner_;
};

// Showing a screen disables its owner and hiding it enables the owner again; between the two, the
// offset, the transient parent and the window type are checked.
TEST_F(ScreenPlacement, ScreenAtItsOffsetStaysAboveItsDisabledOwner) {
    // A short caption: a wide one may widen the screen past the desktop's edge (Windows' title
    // font on an 800-pixel offscreen desktop), and the screen then moves to lie inside.
    auto screen = MakeScreen({10, 25}, {200, 100}, QStringLiteral("Relatórios"));
    screen->show();
    // The offset runs from frame corner to frame corner, so title bars and borders do not enter
    // into it.
    EXPECT_EQ(screen->frameGeometry().topLeft(),
              owner_->frameGeometry().topLeft() + QPoint(10, 25));
    EXPECT_FALSE(owner_->isEnabled());
    // The handle exists only once the native window has been created; the next check dereferences
    // it, hence ASSERT.
    ASSERT_NE(screen->windowHandle(), nullptr);
    EXPECT_EQ(screen->windowHandle()->transientParent(), owner_->windowHandle());
    // Only dialog-type windows are given to the window manager as transient.
    EXPECT_EQ(screen->windowType(), Qt::Dialog);
    // No scroll area is made for contents that fit.
    EXPECT_EQ(screen->Scroller(), nullptr);
    screen->hide();
    EXPECT_TRUE(owner_->isEnabled());
}

TEST_F(ScreenPlacement, ScreenLargerThanTheDesktopLiesInsideItAndScrolls) {
    // Derived from the actual desktop, so the contents cannot fit whatever its size: a free area
    // of 800x600 gives 1100x800.
    const QSize huge = available().size() + QSize(300, 200);
    auto screen =
        MakeScreen({408, -63}, huge, QStringLiteral("Parâmetros de Iniciação da Impressora"));
    screen->show();
    EXPECT_TRUE(available().contains(screen->frameGeometry()))
        << screen->frameGeometry().x() << "," << screen->frameGeometry().y();
    ASSERT_NE(screen->Scroller(), nullptr);
    auto* body = screen->findChild<QLabel*>(QStringLiteral("lbConteudo"));
    ASSERT_NE(body, nullptr);
    EXPECT_GE(body->width(), huge.width());  // not squeezed: scrolled
    // Either sign will do: a visible bar, or a range above zero, which means that the contents are
    // wider than the viewport.
    EXPECT_TRUE(screen->Scroller()->horizontalScrollBar()->isVisible() ||
                screen->Scroller()->horizontalScrollBar()->maximum() > 0);
    // Shown again, it stays in one piece.
    screen->hide();
    screen->show();
    EXPECT_TRUE(available().contains(screen->frameGeometry()));
}

// The contents are far narrower than the caption, so the width has to come from the caption. This
// must hold both for a resizable screen and for one locked to a fixed size.
TEST_F(ScreenPlacement, ScreenIsWideEnoughForItsCaption) {
    const QString caption = QStringLiteral("Teste de Sensores e Acionamentos");
    auto loose = MakeScreen({0, 25}, {60, 40}, caption);
    auto fixed = MakeScreen({0, 25}, {60, 40}, caption);
    fixed->resize(120, 80);
    // Sets minimum and maximum to 120x80, so a plain resize could not widen this screen: its
    // limits have to change as well.
    fixed->setFixedSize(fixed->size());
    for (ScreenWindow* screen : {loose.get(), fixed.get()}) {
        screen->show();
        // Never wider than the desktop, though.
        EXPECT_TRUE(screen->width() >= TitleWidth(caption) ||
                    screen->frameGeometry().width() >= available().width())
            << screen->width() << " < " << TitleWidth(caption);
        // Guards the check above: a TitleWidth that ignored its text could satisfy it.
        EXPECT_GT(TitleWidth(caption), TitleWidth(QStringLiteral("Teste")));
        screen->hide();
    }
}

}  // namespace
