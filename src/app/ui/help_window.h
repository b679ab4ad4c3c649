#pragma once
// The technician's guide inside the program: F1 on any screen (and the main window's "?")
// opens the guide's Markdown pages in a window of our own, at the section of the screen in
// front. No browser and no network: the pages and their pictures are local files.
#include <QImage>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBrowser>
#include <QWidget>
#include <vector>

class QApplication;
class QPushButton;

namespace orbidex {

// One screen (its objectName) and the guide's page and section that explain it, written as a
// link inside the guide: "page.md#section".
struct HelpTopic {
    const char* screen;
    const char* page;
};
const std::vector<HelpTopic>& HelpTopics();

// The guide's first page, shown for a window the table does not name.
inline constexpr const char* kGuideIndex = "README.md";

// "page.md#section" for a screen's objectName; empty when the table does not name it.
QString HelpPageForScreen(const QString& objectName);
// The page for the window `widget` lies in: its own entry, or that of the window it belongs
// to (a message box's parent, a screen's owner), or the guide's index.
QString HelpPageFor(const QWidget* widget);

// The anchor a Markdown heading gets: lower case, punctuation dropped, blanks as hyphens
// ("Porta ocupada" -> "porta-ocupada"), as the guide's own links write it.
QString HeadingAnchor(const QString& heading);

// Where the guide may be, in the order it is looked for: beside the executable ("guia",
// "docs/guia"; a build tree holds a copy as "guia"), the installed documentation of the
// executable's prefix, then /usr/share/doc/orbidex/guia.
QStringList GuideFolderCandidates(const QString& executableFolder);
// The first candidate that holds the guide's index; empty when none does.
QString FindGuideFolder(const QString& executableFolder);
// Overrides the search (the tests point at the source tree's guide); empty restores it.
void SetGuideFolder(const QString& folder);
QString GuideFolder();

// A picture of a page as the browser's document holds it (null when it did not load).
QImage GuideImage(const QVariant& resource);

// A text browser that shows the guide's Markdown pages and, for a link or a page given with
// "#section", scrolls that section's heading to the top.
class HelpBrowser : public QTextBrowser {
    Q_OBJECT
  public:
    explicit HelpBrowser(QWidget* parent = nullptr);
    // The anchor of the heading the reader was taken to last (empty: the top of a page).
    QString CurrentSection() const { return section_; }

  protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

  private:
    void MarkHeadings();
    bool ScrollToSection(const QString& anchor);
    void FitImages();
    QString section_;
};

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);
    // Shows "page.md#section" of the guide (raising the window); without the guide, says
    // where it was looked for.
    void ShowPage(const QString& page);
    HelpBrowser* Browser() const { return browser_; }
    // The page shown last, as given to ShowPage.
    QString Page() const { return page_; }

  private:
    HelpBrowser* browser_;
    QPushButton* btVoltar_;
    QPushButton* btIndice_;
    QString page_;
};

// The one help window of the process (made on first use).
HelpWindow* Help();
// Closes and frees the help window (the application's windows go).
void CloseHelp();
// Opens the guide at the section of the window `from` lies in.
void OpenHelpFor(const QWidget* from);
// F1 anywhere in the application opens the guide at the section of the window in front.
void InstallHelpKey(QApplication* application);

}  // namespace orbidex
