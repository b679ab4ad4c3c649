/*
 * Gives the source files of the data editor their inline helpers and the body of the Job template,
 * which each of them must see to instantiate. CellDelegate opens a masked or plain editor over a
 * grid cell and writes the text back to the model, so the grid remains the holder of the value.
 * Job tracks outstanding printer work in busy_, which Busy() reads and which decides when
 * lbAguarde disappears and jobsDone is emitted.
 */
#pragma once
// The inner parts of the data editor shared by its files (one per page builder, the grid,
// the actions): small widget makers, the grid's cell editor and the printer job helper.
#include "programming/ui/prg_lote_window.h"

#include <QFileInfo>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include "commands/programming.h"
#include "commands/readbacks.h"
#include "commands/registers.h"
#include "platform/beep.h"
#include "programming/editor_logo.h"
#include "programming/ui/logo_prepare_window.h"
#include "shared/app_state.h"
#include "shared/printer_model.h"
#include "shell/ui/printer_job.h"

namespace orbidex {
namespace editor_ui {

inline QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string S(const QString& text) {
    return text.toStdString();
}

inline QPushButton* Button(const char* name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

inline QLabel* Label(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

inline QLineEdit* Edit(const char* name, int maxLength, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

inline MaskEdit* Masked(const char* name, const QString& mask, QWidget* parent) {
    auto* e = new MaskEdit(mask, parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

inline QRadioButton* Radio(const char* name, const QString& caption, QWidget* parent) {
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(QString::fromLatin1(name));
    return r;
}

inline QCheckBox* Check(const char* name, const QString& caption, QWidget* parent) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Empty, non-numeric or overflowing text gives 0, because toInt reports failure that way; a caller
// cannot tell it from a typed 0.
inline int Number(const QString& text) {
    return text.trimmed().toInt();
}

// Two is a minimum width, not a limit: 7 gives "07", while 123 stays "123".
inline QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// The description and rate cells are edited through their masks.
class CellDelegate : public QStyledItemDelegate {
  public:
    CellDelegate(bool rate, QObject* parent) : QStyledItemDelegate(parent), rate_(rate) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        // The kind of editor made here is what setEditorData and setModelData test for later: a
        // MaskEdit for the rate column, otherwise a QLineEdit, which is why their static_cast
        // holds.
        if (rate_) return new MaskEdit(QStringLiteral("00,00%;1;"), parent);
        auto* e = new QLineEdit(parent);
        e->setMaxLength(15);
        return e;
    }
    // The marker "//,//%" holds no digits for the mask to take, so an empty slot opens as a blank
    // mask; other cells open with their own text.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data().toString();
        if (auto* m = dynamic_cast<MaskEdit*>(editor))
            m->SetText(text == QStringLiteral("//,//%") ? QString() : text);
        else
            static_cast<QLineEdit*>(editor)->setText(text);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* m = dynamic_cast<MaskEdit*>(editor)) {
            QString text = m->Text();
            // Nothing typed keeps the empty slot's marker.
            bool digits = false;
            for (QChar ch : text) digits = digits || ch.isDigit();
            // Both conditions are needed. A slot showing "//,//%" left blank keeps its marker, but
            // a cell that held "18,00%" and was wiped goes on to setData, so the rate really is
            // cleared.
            if (!digits && index.data().toString() == QStringLiteral("//,//%")) return;
            model->setData(index, text);
        } else {
            model->setData(index, static_cast<QLineEdit*>(editor)->text());
        }
    }

  private:
    bool rate_;
};

}  // namespace editor_ui
using namespace editor_ui;

// Must be called on the thread that owns the widgets, since it changes them before queuing the
// work.
template <class Work, class Done>
void TfmPrgLote::Job(const QList<QWidget*>& disable, Work work, Done done) {
    // The earlier enabled state is kept for each widget, so one that was already off is not
    // switched on at the end. QPointer turns null if a widget is destroyed while the job waits.
    QList<QPair<QPointer<QWidget>, bool>> restore;
    for (QWidget* w : disable) {
        restore.append({w, w->isEnabled()});
        w->setEnabled(false);
    }
    // Counts jobs rather than setting a flag: with two queued, the first to finish takes 2 to 1
    // and the label stays; the second reaches 0 and hides it.
    ++busy_;
    lbAguarde->setVisible(true);
    RunPrinterJob(this, std::move(work),
                  [this, restore, done = std::move(done)](auto result) mutable {
                      // Restoring comes before done, so whatever enabled state done sets on a
                      // widget has the last word.
                      for (const auto& [w, enabled] : restore)
                          if (w) w->setEnabled(enabled);
                      done(std::move(result));
                      // The count drops after done has run. If done starts another Job, busy_ goes
                      // 1, 2, then back to 1, and jobsDone is not emitted between the two.
                      if (--busy_ == 0) {
                          lbAguarde->setVisible(false);
                          emit jobsDone();
                      }
                  });
}

}  // namespace orbidex
