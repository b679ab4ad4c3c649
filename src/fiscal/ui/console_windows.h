#pragma once
// The fiscal console and its coupon screens, created together at start-up and registered by
// name (fmFiscal, fmAberturaCF_CNF, fmAberturaCFBP, fmVendaItem, fmRegistroItemCFBP,
// fmCancelamento, fmTotalizacao, fmPagamento, fmFechamento).
#include <QWidget>
#include <memory>

#include "fiscal/ui/console_window.h"
#include "fiscal/ui/coupon_closing.h"
#include "fiscal/ui/coupon_items.h"
#include "fiscal/ui/coupon_opening.h"

namespace orbidex {

struct FiscalWindows {
    // The document screens go first: the console (their owner) outlives them.
    ~FiscalWindows();

    std::unique_ptr<TfmFiscal> fmFiscal;
    std::unique_ptr<TfmAberturaCF_CNF> fmAberturaCF_CNF;
    std::unique_ptr<TfmAberturaCFBP> fmAberturaCFBP;
    std::unique_ptr<TfmVendaItem> fmVendaItem;
    std::unique_ptr<TfmRegistroItemCFBP> fmRegistroItemCFBP;
    std::unique_ptr<TfmCancelamento> fmCancelamento;
    std::unique_ptr<TfmTotalizacao> fmTotalizacao;
    std::unique_ptr<TfmPagamento> fmPagamento;
    std::unique_ptr<TfmFechamento> fmFechamento;
};

std::unique_ptr<FiscalWindows> CreateFiscalWindows(QWidget* mainWindow);

}  // namespace orbidex
