#pragma once
// AmountEntry on a MaskEdit: installs the cash-register key rule (fiscal/amount_entry.h)
// unless "-VED" was given, in which case the field stays an ordinary masked edit.
#include <QObject>

namespace orbidex {

class MaskEdit;

class AmountEntry : public QObject {
    Q_OBJECT
  public:
    // Attaches the rule to `edit` (owned by it). Returns nullptr under "-VED".
    static AmountEntry* Attach(MaskEdit* edit);
    // Zero in every digit position (what Esc gives).
    static void Zero(MaskEdit* edit);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit AmountEntry(MaskEdit* edit);
    MaskEdit* edit_;
};

}  // namespace orbidex
