#include "registration/ui/wizard_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/dialogs.h"

namespace orbidex {

ReasonDialog::ReasonDialog(const QString& objectName, const QString& heading,
                           const QString& groupName, const std::vector<Item>& list)
    : QDialog(nullptr) {
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("Motivo"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lbTitulo = new QLabel(heading, this);
    lbTitulo->setObjectName(QStringLiteral("lbTitulo"));
    QFont bold = lbTitulo->font();
    bold.setBold(true);
    lbTitulo->setFont(bold);
    layout->addWidget(lbTitulo);
    auto* frame = new QFrame(this);
    frame->setObjectName(groupName);
    frame->setFrameShape(QFrame::StyledPanel);
    rgMotivo = frame;
    auto* itemsLayout = new QVBoxLayout(frame);
    group_ = new QButtonGroup(this);
    for (const Item& item : list) {
        auto* radio = new QRadioButton(QString::fromUtf8(item.text), frame);
        radio->setObjectName(QStringLiteral("rbMotivo%1").arg(item.code));
        group_->addButton(radio, static_cast<int>(items.size()));
        itemsLayout->addWidget(radio);
        items.push_back(radio);
        codes_.push_back(item.code);
    }
    layout->addWidget(frame);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btProceder = MakeButton(this, "btProceder", QStringLiteral("Continuar"));
    btSair = MakeButton(this, "btSair", QStringLiteral(" Sair"));
    buttons->addWidget(btProceder);
    buttons->addWidget(btSair);
    layout->addLayout(buttons);
    connect(btProceder, &QPushButton::clicked, this, &ReasonDialog::btProcederClick);
    connect(btSair, &QPushButton::clicked, this, &ReasonDialog::btSairClick);
}

int ReasonDialog::Ask(QWidget* screen) {
    FormShow();
    if (screen) PlaceWindow(this, screen->frameGeometry().topLeft() + QPoint(20, 40), screen);
    exec();
    return result_;
}

void ReasonDialog::FormShow() {
    result_ = 0;
    group_->setExclusive(false);
    for (QRadioButton* radio : items) radio->setChecked(false);
    group_->setExclusive(true);
}

void ReasonDialog::btProcederClick() {
    const int chosen = group_->checkedId();
    if (chosen < 0) {
        GetDialogs().Message("Erro", "Especifique o motivo!", DialogIcon::Error);
        return;
    }
    result_ = codes_[static_cast<size_t>(chosen)];
    accept();
}

void ReasonDialog::btSairClick() {
    result_ = 0;
    reject();
}

WizardPanel MakeWizardPanel(const QString& objectName, const QString& title, const QString& step) {
    WizardPanel p;
    auto* frame = new QFrame;
    frame->setObjectName(objectName);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    auto* head = new QHBoxLayout;
    auto* titleLabel = new QLabel(title, frame);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    titleLabel->setFont(bold);
    titleLabel->setStyleSheet(QStringLiteral("color: navy;"));
    auto* stepLabel = new QLabel(step, frame);
    stepLabel->setFont(bold);
    head->addWidget(titleLabel);
    head->addSpacing(24);
    head->addStretch();
    head->addWidget(stepLabel, 0, Qt::AlignTop);
    layout->addLayout(head);
    p.grid = new QGridLayout;
    p.grid->setHorizontalSpacing(8);
    layout->addLayout(p.grid);
    layout->addStretch();
    p.buttons = new QHBoxLayout;
    p.buttons->addStretch();
    layout->addLayout(p.buttons);
    p.panel = frame;
    return p;
}

namespace {

void SizeForCharacters(QWidget* field, int width) {
    const int chars = std::min(width, 46);
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) +
                         18);
}

}  // namespace

QLineEdit* MakeEdit(QWidget* parent, const char* name, int width, bool upperCase) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(width);
    SizeForCharacters(edit, width);
    if (upperCase) {
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = text.toUpper();
            if (upper == text) return;
            const int cursor = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(cursor);
        });
    }
    return edit;
}

MaskEdit* MakeMaskEdit(QWidget* parent, const char* name, const char* mask, const QString& text,
                       int width) {
    auto* edit = new MaskEdit(QString::fromLatin1(mask), parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetText(text);
    SizeForCharacters(edit, width + 1);
    return edit;
}

QLabel* AddField(QGridLayout* grid, int row, int column, const QString& label, QWidget* field,
                 int span) {
    auto* caption = new QLabel(label);
    caption->setBuddy(field);
    grid->addWidget(caption, row, column, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, row, column + 1, 1, span, Qt::AlignLeft | Qt::AlignVCenter);
    return caption;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& text) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // The check glyph buttons sit beside their field.
    if (text.size() == 1) button->setFixedWidth(button->fontMetrics().horizontalAdvance(text) + 24);
    button->setAutoDefault(false);
    return button;
}

void WizardWindow::Close(bool ok) {
    reported_ = true;
    Finish(ok);
    reported_ = false;
}

void WizardWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!busy_ && isVisible()) Close(false);
}

void WizardWindow::ReportHide() {
    // A hide that did not come through Close() still ends the wizard, without OK.
    if (!reported_) emit finished(false);
}

}  // namespace orbidex
