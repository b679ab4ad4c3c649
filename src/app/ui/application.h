#pragma once
// Start-up of the desktop application: the Qt platform, the windows in their creation order,
// start-up completion and the orderly end.
#include <memory>

#include "app/ui/main_window.h"
#include "app/ui/status_window.h"
#include "fiscal/ui/document_windows.h"
#include "fiscal/ui/console_windows.h"
#include "link/ui/viewer_window.h"
#include "programming/ui/prg_lote_window.h"
#include "readings/ui/autenticacao_digital_window.h"
#include "readings/ui/fita_detalhe_window.h"
#include "readings/ui/lmf_window.h"
#include "readings/ui/relatorios_window.h"
#include "registration/ui/mfd_window.h"
#include "registration/ui/owner_window.h"
#include "programming/ui/intervencao_window.h"
#include "programming/ui/send_window.h"

namespace orbidex {

// The application's windows. Screens that later work adds join this list in their creation
// order and register with the main window's buttons.
struct OrbidexWindows {
    std::unique_ptr<TfmMain> fmMain;
    std::unique_ptr<TfmVisualizacao> fmVisualizacao;
    std::unique_ptr<TfmStatus> fmStatus;
    std::unique_ptr<TfmPrgLote> fmPrgLote;
    std::unique_ptr<TfmGravaUSR> fmGravaUSR;
    std::unique_ptr<TfmCadastroMFD> fmCadastroMFD;
    std::unique_ptr<TfmProgramacao> fmProgramacao;
    std::unique_ptr<TfmIntervencao> fmIntervencao;
    std::unique_ptr<DocumentWindows> documents;  // fmCNFNV ... fmSensores
    std::unique_ptr<TfmRelatorios> fmRelatorios;
    std::unique_ptr<TfmLMF> fmLMF;
    std::unique_ptr<TfmFitaDetalhe> fmFitaDetalhe;
    std::unique_ptr<TfmAutenticacaoDigital> fmAutenticacaoDigital;
    std::unique_ptr<FiscalWindows> fiscal;  // fmFiscal and its coupon screens

    // Stops detection and closes the port before the windows go (the viewer's FormDestroy).
    ~OrbidexWindows();
};

// Creates every window (hidden but the main window, which is shown) in the start-up order.
// AppState's switches, version and application folder must be set first.
std::unique_ptr<OrbidexWindows> CreateWindows();

// The whole start-up and the user-interface loop; returns the exit status.
int RunOrbidex(int argc, char** argv);

}  // namespace orbidex
