/*
 * Creates the eight document screens, registers them and returns them in one owning struct.
 * Workers are stopped from the struct's destructor or earlier by a direct call to StopWorkers().
 */
#include "fiscal/ui/document_windows.h"

#include "shell/ui/screen_registry.h"
#include "fiscal/ui/autenticacao_window.h"
#include "fiscal/ui/barcode_window.h"
#include "fiscal/ui/ccd_window.h"
#include "fiscal/ui/cheques_window.h"
#include "fiscal/ui/cnfnv_window.h"
#include "fiscal/ui/rg_window.h"
#include "fiscal/ui/sangria_window.h"
#include "fiscal/ui/sensores_window.h"

namespace orbidex {

// Defined here because the header only forward-declares the screens, and unique_ptr needs the
// complete types to delete them.
DocumentWindows::DocumentWindows() = default;
DocumentWindows::~DocumentWindows() {
    // Runs before the members are destroyed, so the workers stop while their windows still exist.
    StopWorkers();
}

void DocumentWindows::StopWorkers() {
    // The pointers stay set afterwards, so an explicit call followed by the destructor stops each
    // worker twice; the stop methods must accept that.
    if (fmAutenticacao) fmAutenticacao->StopWorker();
    if (fmCheques) fmCheques->StopWorker();
    if (fmSensores) fmSensores->StopWatch();
}

std::unique_ptr<DocumentWindows> CreateDocumentWindows(Session* session, QWidget* main) {
    auto windows = std::make_unique<DocumentWindows>();
    windows->fmCNFNV = std::make_unique<TfmCNFNV>(main);
    windows->fmCCD = std::make_unique<TfmCCD>(main);
    windows->fmRG = std::make_unique<TfmRG>(main);
    windows->fmSangria = std::make_unique<TfmSangria>(main);
    windows->fmAutenticacao = std::make_unique<TfmAutenticacao>(main);
    windows->fmBarcode = std::make_unique<TfmBarcode>(main);
    windows->fmCheques = std::make_unique<TfmCheques>(main);
    windows->fmSensores = std::make_unique<TfmSensores>(session, main);
    for (QWidget* w : std::initializer_list<QWidget*>{
             windows->fmCNFNV.get(), windows->fmCCD.get(), windows->fmRG.get(),
             windows->fmSangria.get(), windows->fmAutenticacao.get(), windows->fmBarcode.get(),
             windows->fmCheques.get(), windows->fmSensores.get()})
        RegisterScreen(w);
    return windows;
}

}  // namespace orbidex
