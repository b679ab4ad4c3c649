/*
 * Builds the named controls of the coupon screens, blocks a window while its printer command is on
 * the way, and keeps lists and masked amounts in step with the loaded tables. Send() in the header
 * brackets a job with SetSending(true) and SetSending(false), and passes the result on only after
 * the window is enabled again. FillList() and ApplyMask() return early when nothing has changed,
 * so a refresh leaves the user's input alone. AdjustmentBox turns its radio buttons and amount
 * field into an AdjustmentChoice, with Update() matching the field to the buttons.
 */
#include "fiscal/ui/coupon_screen.h"

#include "fiscal/documents.h"
#include "fiscal/ui/amount_entry.h"

namespace orbidex {

CouponScreen::CouponScreen(const QString& objectName, const QString& caption)
    : ScreenWindow(nullptr, QPoint(20, 40), objectName, caption) {
    lbAguarde = new QLabel(QStringLiteral("Aguarde..."), this);
    lbAguarde->setObjectName(QStringLiteral("lbAguarde"));
    lbAguarde->hide();
    // Created here so that Send() and StatusLine() have it before the first show; only its placing
    // waits for showEvent().
    lbStatus = new CommandStatusLine(this);
}

void CouponScreen::showEvent(QShowEvent* event) {
    if (!statusPlaced_) {  // the screen's own layout exists by now
        // Without this flag, hiding and showing the screen again would append the line a second
        // time.
        statusPlaced_ = true;
        AppendBelow(this, lbStatus);
    }
    ScreenWindow::showEvent(event);
}

// Keeps a flag, not a count: the first call with false ends the sending state, so two sends of one
// screen must not overlap.
void CouponScreen::SetSending(bool sending) {
    sending_ = sending;
    lbAguarde->setVisible(sending);
    // Disabling the window keeps each control's own enabled state for afterwards.
    setEnabled(!sending);
}

QPushButton* CouponScreen::MakeButton(const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLineEdit* CouponScreen::MakeEdit(const char* name, int maxLength) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    return e;
}

MaskEdit* CouponScreen::MakeAmount(const char* name, const char* mask) {
    auto* e = new MaskEdit(QString::fromLatin1(mask), this);
    e->setObjectName(QString::fromLatin1(name));
    AmountEntry::Attach(e);
    AmountEntry::Zero(e);
    return e;
}

void FillList(QComboBox* combo, const std::vector<ConsoleEntry>& entries,
              std::vector<ConsoleEntry>& loaded, int fallback) {
    // The count is compared too, so a combo box that was cleared elsewhere is refilled even though
    // `loaded` still matches.
    if (entries == loaded && combo->count() == static_cast<int>(entries.size())) return;
    // Must be read before clear(), which resets the index to -1.
    const int previous = combo->currentIndex();
    combo->clear();
    for (const ConsoleEntry& e : entries) combo->addItem(QString::fromStdString(e.text));
    loaded = entries;
    const int count = combo->count();
    // The selection is kept by position, not by code. With `previous` 4, a new list of 3 entries
    // and `fallback` 0, entry 0 is selected; with an empty list 0 < 0 fails and the result is -1.
    // The explicit -1 matters because adding to an empty combo box selects its first item.
    combo->setCurrentIndex(previous >= 0 && previous < count ? previous
                                                             : (fallback < count ? fallback : -1));
}

// Only the position links the two arguments, so `entries` must be the list the combo box was last
// filled from, in the same order.
std::string SelectedCode(const QComboBox* combo, const std::vector<ConsoleEntry>& entries) {
    return ConsoleTables::CodeAt(entries, combo->currentIndex());
}

void ApplyMask(MaskEdit* edit, const std::string& mask) {
    const QString maskText = QString::fromStdString(mask);
    // Returning here is what keeps a typed amount when AdjustmentBox goes from surcharge to
    // discount with the same unit.
    if (edit->EditMaskText() == maskText) return;
    edit->SetEditMask(maskText);
    AmountEntry::Zero(edit);
}

std::vector<std::string> TextLines(const QString& text) {
    return MemoLines(text.toStdString());
}

}  // namespace orbidex

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orbidex {

AdjustmentBox::AdjustmentBox(QWidget* parent, const char* title, const char* suffix,
                             const char* valueMask, bool accelerators)
    : QGroupBox(QString::fromUtf8(title), parent), valueMask_(QString::fromLatin1(valueMask)) {
    const QString s = QString::fromLatin1(suffix);
    auto radio = [&](const char* name, const char* plain, const char* withKey) {
        auto* rb = new QRadioButton(QString::fromUtf8(accelerators ? withKey : plain), this);
        rb->setObjectName(QString::fromLatin1(name) + s);
        return rb;
    };
    rbNenhum = radio("rbNenhum", "Nenhum", "&Nenhum");
    rbAcrescimo = radio("rbAcrescimo", "Acréscimo", "&Acréscimo");
    rbDesconto = radio("rbDesconto", "Desconto", "&Desconto");
    rbValor = radio("rbValor", "Valor", "&Valor");
    rbPorcentagem = radio("rbPorcentagem", "Porcentagem", "&Porcentagem");
    // Radio buttons with the same parent exclude one another by default. The two groups separate
    // action from unit; without them, checking "Valor" would uncheck "Desconto".
    auto* action = new QButtonGroup(this);
    action->addButton(rbNenhum);
    action->addButton(rbAcrescimo);
    action->addButton(rbDesconto);
    auto* unit = new QButtonGroup(this);
    unit->addButton(rbValor);
    unit->addButton(rbPorcentagem);
    meAcresDesc = new MaskEdit(valueMask_, this);
    meAcresDesc->setObjectName(QStringLiteral("meAcresDesc") + s);
    AmountEntry::Attach(meAcresDesc);
    AmountEntry::Zero(meAcresDesc);

    auto* layout = new QHBoxLayout(this);
    auto* actions = new QVBoxLayout;
    actions->addWidget(rbNenhum);
    actions->addWidget(rbAcrescimo);
    actions->addWidget(rbDesconto);
    auto* units = new QVBoxLayout;
    units->addWidget(rbValor);
    units->addWidget(rbPorcentagem);
    units->addStretch(1);
    auto* amount = new QVBoxLayout;
    amount->addWidget(new QLabel(QStringLiteral("Valor Acresc/Desc"), this));
    amount->addWidget(meAcresDesc);
    amount->addStretch(1);
    layout->addLayout(actions);
    layout->addLayout(units);
    layout->addLayout(amount);

    // The defaults are set before the signals are connected, so Update() runs once, at the end of
    // the constructor, when all the controls exist.
    rbNenhum->setChecked(true);
    rbValor->setChecked(true);
    for (QRadioButton* rb : {rbNenhum, rbAcrescimo, rbDesconto, rbValor, rbPorcentagem})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            // A change of choice toggles two buttons, one off and one on. Reacting only to the one
            // going on gives a single Update() per change.
            if (on) Update();
        });
    Update();
}

void AdjustmentBox::Update() {
    const bool any = !rbNenhum->isChecked();
    meAcresDesc->setEnabled(any);
    rbValor->setVisible(any);
    rbPorcentagem->setVisible(any);
    // The unit buttons keep their state while hidden, so the mask follows the last unit even under
    // "Nenhum". Changing from "Valor" to "Porcentagem" swaps the mask and zeroes the amount.
    ApplyMask(meAcresDesc, rbValor->isChecked() ? valueMask_.toStdString() : "00,00;0;_");
}

// Only the action goes back; the unit and the typed digits stay. Update() follows through the
// toggled signal, and only if another action was checked.
void AdjustmentBox::Reset() {
    rbNenhum->setChecked(true);
}

// Unit and digits are filled in even when the action is 'N', so a caller must look at the action
// first. "Desconto" with "Porcentagem" gives 'D' and 'P'.
AdjustmentChoice AdjustmentBox::Choice() const {
    AdjustmentChoice c;
    c.action = rbAcrescimo->isChecked() ? 'A' : rbDesconto->isChecked() ? 'D' : 'N';
    c.unit = rbPorcentagem->isChecked() ? 'P' : 'V';
    c.digits = meAcresDesc->Text().toStdString();
    return c;
}

}  // namespace orbidex
