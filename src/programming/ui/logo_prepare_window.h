#pragma once
// "Preparar Logotipo": any picture (PNG, JPEG, GIF, BMP of any header, SVG) made into a logo
// of the chosen kind, with the 1-bit result shown dot for dot beside the original as the options
// change, and saved as the monochrome bitmap every logo path takes. The conversion is core
// (programming/logo_image.h); this screen only reads the controls and shows the result.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <functional>

#include "programming/logo_image.h"

namespace orbidex {

class TfmPreparaLogotipo : public QDialog {
    Q_OBJECT
  public:
    // `kind` and `promoNumber` preset the choice (the button that opened the screen).
    explicit TfmPreparaLogotipo(LogoKind kind, int promoNumber = 1, QWidget* parent = nullptr);

    // Handlers.
    void btImagemClick();
    void btSalvarClick();

    // Reads a picture; false (its reason shown) when refused.
    bool LoadPicture(const QString& path);
    // The options the controls give.
    LogoOptions CurrentOptions() const;
    // The 1-bit logo as shown (brought up to date first).
    const PreparedLogo& Result();
    // The file written by the last "Salvar" (empty before).
    QString SavedPath() const { return savedPath_; }

    QLineEdit* edImagem;
    QPushButton* btImagem;
    QRadioButton* rbTopo;
    QRadioButton* rbLateral;
    QRadioButton* rbPromo;
    QSpinBox* seNumPromo;
    QCheckBox* cbAutomatico;
    QSlider* tbLimiar;
    QLabel* lbLimiar;
    QCheckBox* cbPontilhado;
    QCheckBox* cbInverter;
    QLabel* imOriginal;
    QLabel* imImpressao;
    QLabel* lbInfo;
    QPushButton* btSalvar;
    QPushButton* btSair;

  signals:
    // A logo was written to `path`.
    void saved(const QString& path);

  private:
    LogoKind Kind() const;
    void KindChanged();
    void ScheduleUpdate();
    void UpdatePreview();

    QString picturePath_;
    QImage original_;
    bool svg_ = false;
    GreyImage grey_;
    // grey_ scaled for fittedKind_: option changes redraw from it without scaling again.
    GreyImage fitted_;
    LogoKind fittedKind_ = LogoKind::Top;
    PreparedLogo result_;
    bool stale_ = false;
    QTimer updateTimer_;
    QString savedPath_;
};

// Opens the screen over `parent` (window-modal, deleted on close); `onSaved` gets the path of
// each logo saved.
TfmPreparaLogotipo* OpenLogoPreparation(QWidget* parent, LogoKind kind, int promoNumber,
                                        std::function<void(const QString&)> onSaved = {});

}  // namespace orbidex
