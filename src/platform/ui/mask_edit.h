#pragma once
// MaskEdit: an edit that takes masks in the screens' notation ("00,00%;1;", "!00;0;_") and
// returns its text with or without the literals as the mask says (see platform/edit_mask.h).
#include <QLineEdit>

#include "platform/edit_mask.h"

namespace orbidex {

class MaskEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit MaskEdit(QWidget* parent = nullptr);
    MaskEdit(const QString& mask, QWidget* parent);

    // "" removes the mask.
    void SetEditMask(const QString& maskText);
    QString EditMaskText() const { return maskText_; }
    const EditMask& Mask() const { return mask_; }

    // The field's text: literals kept or dropped as the mask says, blanks for empty positions.
    QString Text() const;
    // Fills the positions from `text` (with or without the literals).
    void SetText(const QString& text);
    // What is on screen, blank characters included.
    QString EditText() const { return displayText(); }

  private:
    QString maskText_;
    EditMask mask_;
};

}  // namespace orbidex
