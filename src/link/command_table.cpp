#include "link/command_table.h"

#include <iterator>

namespace orbidex {
namespace {

constexpr uint8_t kFs = 0x1C;
using F = CommandFamily;
using R = ReplyCarries;

constexpr CommandInfo kCommands[] = {
    {Cmd::OpenCoupon, F::FiscalDocument, kFs, 'F', 200, "Abre cupom fiscal", R::DocumentCoo, 0},
    {Cmd::SellItem, F::FiscalDocument, kFs, 'F', 201, "Vende item", R::Status, 0},
    {Cmd::AdjustItem, F::FiscalDocument, kFs, 'F', 202, "Desconto/acréscimo em item", R::Status,
     19},
    {Cmd::CancelItem, F::FiscalDocument, kFs, 'F', 203, "Cancela item", R::Status, 7},
    {Cmd::CancelItemQuantity, F::FiscalDocument, kFs, 'F', 204, "Cancela quantidade de item",
     R::Status, 14},
    {Cmd::CancelItemAdjustment, F::FiscalDocument, kFs, 'F', 205,
     "Cancela desconto/acréscimo em item", R::Status, 7},
    {Cmd::Totalize, F::FiscalDocument, kFs, 'F', 206, "Totaliza cupom", R::Status, 17},
    {Cmd::CancelSubtotalAdjustment, F::FiscalDocument, kFs, 'F', 208,
     "Cancela desconto/acréscimo em subtotal", R::Status, 5},
    {Cmd::AddPayment, F::FiscalDocument, kFs, 'F', 209, "Forma de pagamento", R::Status, 0},
    {Cmd::CloseCoupon, F::FiscalDocument, kFs, 'F', 210, "Fecha cupom fiscal", R::Status, 0},
    {Cmd::CancelCoupon, F::FiscalDocument, kFs, 'F', 211, "Cancela cupom fiscal", R::Status, 4},
    {Cmd::OpenVoucher, F::FiscalDocument, kFs, 'F', 212, "Abre comprovante não fiscal vinculado",
     R::VoucherCoo, 0},
    {Cmd::VoucherText, F::FiscalDocument, kFs, 'F', 213, "Texto de comprovante vinculado",
     R::Status, 0},
    {Cmd::CloseVoucher, F::FiscalDocument, kFs, 'F', 214, "Fecha comprovante vinculado", R::Status,
     4},
    {Cmd::VoucherCopy, F::FiscalDocument, kFs, 'F', 215, "Segunda via de comprovante vinculado",
     R::Status, 0},
    {Cmd::Reprint, F::FiscalDocument, kFs, 'F', 217, "Reimpressão de comprovante vinculado",
     R::Status, 4},
    {Cmd::ReverseVoucher, F::FiscalDocument, kFs, 'F', 218, "Estorno de comprovante vinculado",
     R::Status, 0},
    {Cmd::OpenNonFiscal, F::FiscalDocument, kFs, 'F', 219, "Abre comprovante não fiscal",
     R::DocumentCoo, 0},
    {Cmd::RegisterNonFiscal, F::FiscalDocument, kFs, 'F', 220, "Registro não fiscal", R::Status,
     29},
    {Cmd::CancelNonFiscalItem, F::FiscalDocument, kFs, 'F', 221, "Cancela item não fiscal",
     R::Status, 7},
    {Cmd::CancelNonFiscalItemAdjustment, F::FiscalDocument, kFs, 'F', 222,
     "Cancela desconto/acréscimo em item não fiscal", R::Status, 7},
    {Cmd::TotalizeNonFiscal, F::FiscalDocument, kFs, 'F', 223, "Totaliza comprovante não fiscal",
     R::Status, 17},
    {Cmd::CancelNonFiscalSubtotalAdjustment, F::FiscalDocument, kFs, 'F', 224,
     "Cancela desconto/acréscimo em subtotal não fiscal", R::Status, 5},
    {Cmd::AddNonFiscalPayment, F::FiscalDocument, kFs, 'F', 225, "Forma de pagamento não fiscal",
     R::Status, 0},
    {Cmd::CloseNonFiscal, F::FiscalDocument, kFs, 'F', 226, "Fecha comprovante não fiscal",
     R::Status, 0},
    {Cmd::CashWithdrawal, F::FiscalDocument, kFs, 'F', 227, "Sangria", R::Status, 0},
    {Cmd::ReversePayment, F::FiscalDocument, kFs, 'F', 228, "Estorno de forma de pagamento",
     R::Status, 0},
    {Cmd::CancelNonFiscal, F::FiscalDocument, kFs, 'F', 229, "Cancela comprovante não fiscal",
     R::Status, 4},
    {Cmd::OpenReport, F::FiscalDocument, kFs, 'F', 230, "Abre relatório gerencial", R::Status, 6},
    {Cmd::ReportText, F::FiscalDocument, kFs, 'F', 231, "Texto de relatório gerencial", R::Status,
     0},
    {Cmd::CloseReport, F::FiscalDocument, kFs, 'F', 232, "Fecha relatório gerencial", R::Status, 4},
    {Cmd::ReadFiscalMemory, F::Reading, kFs, 'F', 233, "Leitura da memória fiscal", R::Data, 17},
    {Cmd::ZReport, F::FiscalDocument, kFs, 'F', 234, "Redução Z", R::Status, 16},
    {Cmd::XReport, F::FiscalDocument, kFs, 'F', 235, "Leitura X", R::Status, 5},
    {Cmd::CashSupply, F::FiscalDocument, kFs, 'F', 236, "Suprimento", R::Status, 0},
    {Cmd::OpenTicket, F::FiscalDocument, kFs, 'F', 237, "Abre cupom de bilhete de passagem",
     R::DocumentCoo, 0},
    {Cmd::SellTicketItem, F::FiscalDocument, kFs, 'F', 238, "Vende item de bilhete de passagem",
     R::Status, 0},
    {Cmd::TicketOrigin, F::FiscalDocument, kFs, 'F', 239, "UF de origem do bilhete", R::Status, 6},
    {Cmd::NextItemInmetro, F::ItemOption, kFs, 'C', 215, "Próximo item com INMETRO", R::Status, 5},
    {Cmd::NextItemDecimals, F::ItemOption, kFs, 'C', 217, "Decimais do próximo item", R::Status, 5},
    {Cmd::NextItemCalculation, F::ItemOption, kFs, 'C', 219, "Cálculo do próximo item", R::Status,
     5},
    {Cmd::RegisterMfd, F::Registration, kFs, 'M', 207, "Registro de MFD", R::Status, 12},
    {Cmd::RecordOwner, F::Registration, kFs, 'M', 208, "Gravação de usuário", R::Status, 0},
    {Cmd::PrintDetailTape, F::Reading, kFs, 'M', 210, "Impressão de fita detalhe", R::Data, 17},
    {Cmd::Download, F::Reading, kFs, 'R', 201, "Download", R::Data, 0},
};

// Rows stand in the order of Cmd, so that a command's row is found by its id.
constexpr bool RowsInIdOrder() {
    if (std::size(kCommands) != static_cast<size_t>(Cmd::Count_)) return false;
    for (size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<size_t>(kCommands[i].id) != i) return false;
    return true;
}
static_assert(RowsInIdOrder(), "one row per command, in the order of Cmd");

}  // namespace

std::span<const CommandInfo> Commands() {
    return kCommands;
}

const CommandInfo& Command(Cmd id) {
    return kCommands[static_cast<size_t>(id)];
}

const CommandInfo* FindCommand(uint8_t control, uint8_t letter, uint8_t code) {
    for (const CommandInfo& c : kCommands)
        if (c.control == control && static_cast<uint8_t>(c.letter) == letter && c.code == code)
            return &c;
    return nullptr;
}

const CommandInfo* FindCommand(std::string_view frame) {
    if (frame.size() < 3) return nullptr;
    return FindCommand(static_cast<uint8_t>(frame[0]), static_cast<uint8_t>(frame[1]),
                       static_cast<uint8_t>(frame[2]));
}

}  // namespace orbidex
