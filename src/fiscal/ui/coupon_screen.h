#pragma once
// What the coupon screens of the fiscal console share: the window frame over the console,
// sending through the printer job queue with "Aguarde..." shown and the screen disabled
// meanwhile, and lists filled from ConsoleTables.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <vector>

#include "shell/ui/screen_window.h"
#include "fiscal/console_tables.h"
#include "fiscal/ui/command_status.h"
#include "fiscal/ui/amount_entry.h"
#include "platform/ui/mask_edit.h"
#include "shell/ui/printer_job.h"

namespace orbidex {

class CouponScreen : public ScreenWindow {
    Q_OBJECT
  public:
    CouponScreen(const QString& objectName, const QString& caption);

    bool Sending() const { return sending_; }
    // The result of the last action ("Comando aceito." or the printer's error).
    CommandStatusLine* StatusLine() const { return lbStatus; }

  protected:
    // Runs `work` on the printer queue; `done` gets its result back on this thread.
    template <class Work, class Done>
    void Send(Work work, Done done) {
        SetSending(true);
        lbStatus->Begin();
        RunPrinterJob(this, std::move(work), [this, done = std::move(done)](auto result) mutable {
            SetSending(false);
            lbStatus->End();
            done(std::move(result));
        });
    }
    void SetSending(bool sending);

    QPushButton* MakeButton(const char* name, const char* caption);
    QLineEdit* MakeEdit(const char* name, int maxLength);
    MaskEdit* MakeAmount(const char* name, const char* mask);
    // "Aguarde..." while a command is on its way.
    QLabel* lbAguarde;
    CommandStatusLine* lbStatus;

    void showEvent(QShowEvent* event) override;

  private:
    bool sending_ = false;
    bool statusPlaced_ = false;
};

// Fills `combo` from `entries` when they changed since `loaded`; keeps the selection where it
// still exists, else selects `fallback` (-1 for none).
void FillList(QComboBox* combo, const std::vector<ConsoleEntry>& entries,
              std::vector<ConsoleEntry>& loaded, int fallback = 0);
// The code of the selected entry (position 0 when none is selected).
std::string SelectedCode(const QComboBox* combo, const std::vector<ConsoleEntry>& entries);
// Sets a mask only when it differs (a new mask empties the field: zeros then).
void ApplyMask(MaskEdit* edit, const std::string& mask);
// The lines of a multi-line text as UTF-8, by MemoLines (fiscal/documents.h).
std::vector<std::string> TextLines(const QString& text);

}  // namespace orbidex

#include <QGroupBox>
#include <QRadioButton>

#include "fiscal/coupon_flows.h"

namespace orbidex {

// The surcharge/discount choice of the item, ticket and totalization screens: "Nenhum",
// "Acréscimo", "Desconto", then "Valor" or "Porcentagem" and the amount. `suffix` makes the
// control names of a second set ("2" gives rbNenhum2, meAcresDesc2...).
class AdjustmentBox : public QGroupBox {
    Q_OBJECT
  public:
    AdjustmentBox(QWidget* parent, const char* title, const char* suffix, const char* valueMask,
                  bool accelerators = false);

    AdjustmentChoice Choice() const;
    void Reset();  // "Nenhum"

    QRadioButton* rbNenhum;
    QRadioButton* rbAcrescimo;
    QRadioButton* rbDesconto;
    QRadioButton* rbValor;
    QRadioButton* rbPorcentagem;
    MaskEdit* meAcresDesc;

  private:
    void Update();
    QString valueMask_;
};

}  // namespace orbidex
