/*
 * Creates the fiscal console and its coupon screens as one owned set and enters them in the screen
 * registry, through which other screens can look them up. CreateFiscalWindows builds the console
 * first, then the document screens, and registers them once the whole set exists. The destructor
 * releases them in the reverse of that order, so the console goes last.
 */
#include "fiscal/ui/console_windows.h"

#include "shell/ui/screen_registry.h"

namespace orbidex {

FiscalWindows::~FiscalWindows() {
    fmFechamento.reset();
    fmPagamento.reset();
    fmTotalizacao.reset();
    fmCancelamento.reset();
    fmRegistroItemCFBP.reset();
    fmVendaItem.reset();
    fmAberturaCFBP.reset();
    fmAberturaCF_CNF.reset();
    fmFiscal.reset();
}

std::unique_ptr<FiscalWindows> CreateFiscalWindows(QWidget* mainWindow) {
    auto w = std::make_unique<FiscalWindows>();
    w->fmFiscal = std::make_unique<TfmFiscal>(mainWindow);
    w->fmAberturaCF_CNF = std::make_unique<TfmAberturaCF_CNF>();
    w->fmAberturaCFBP = std::make_unique<TfmAberturaCFBP>();
    w->fmVendaItem = std::make_unique<TfmVendaItem>();
    w->fmRegistroItemCFBP = std::make_unique<TfmRegistroItemCFBP>();
    w->fmCancelamento = std::make_unique<TfmCancelamento>();
    w->fmTotalizacao = std::make_unique<TfmTotalizacao>();
    w->fmPagamento = std::make_unique<TfmPagamento>();
    w->fmFechamento = std::make_unique<TfmFechamento>();
    // The casts give the braced list a single element type; the differing pointer types could not
    // be deduced otherwise. These pointers do not own the screens: the returned struct does.
    for (QWidget* screen : {static_cast<QWidget*>(w->fmFiscal.get()),
                            static_cast<QWidget*>(w->fmAberturaCF_CNF.get()),
                            static_cast<QWidget*>(w->fmAberturaCFBP.get()),
                            static_cast<QWidget*>(w->fmVendaItem.get()),
                            static_cast<QWidget*>(w->fmRegistroItemCFBP.get()),
                            static_cast<QWidget*>(w->fmCancelamento.get()),
                            static_cast<QWidget*>(w->fmTotalizacao.get()),
                            static_cast<QWidget*>(w->fmPagamento.get()),
                            static_cast<QWidget*>(w->fmFechamento.get())})
        RegisterScreen(screen);
    return w;
}

}  // namespace orbidex
