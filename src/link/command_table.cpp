/*
 * Holds the constant table of printer commands and finds rows in it from either side: by command
 * id or by the first bytes of a frame. The id lookup is a plain array index, which works because a
 * compile-time check forces the rows into the order of Cmd. The frame lookup first decides from
 * the control byte how long the head is, then scans the table for it. HeadText goes the other way
 * and writes a row's head as readable text. The table does not change at run time, so the
 * references, pointers and spans handed out stay valid for the whole run.
 */
#include "link/command_table.h"

#include <iterator>

#include "link/exchange.h"

namespace orbidex {
namespace {

// The control characters as uint8_t constants, so that they serve both as row values and as case
// labels against unsigned frame bytes.
constexpr uint8_t kFs = FS;
constexpr uint8_t kEsc = ESC;
constexpr uint8_t kGs = GS;
constexpr uint8_t kCan = CAN;
using F = CommandFamily;
using R = ReplyCarries;

// The columns are id, family, control byte, letter, code, name, kind of reply and fixed length. A
// code is not unique by itself: 215 is VoucherCopy under 'F' and NextItemInmetro under 'C', so
// control byte, letter and code identify a command together. A fixed length counts the whole frame
// with its head: CancelCoupon has 4, of which FS, 'F' and 211 take three. A length of 0 marks a
// frame whose size varies, so code using this column has to treat 0 separately.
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
    {Cmd::Download, F::Reading, kFs, 'R', 201, "Leitura de bloco (download)", R::Data, 0},
    {Cmd::DaylightSaving, F::Programming, kFs, 'C', 200, "Horário de verão", R::Status, 5},
    {Cmd::IssDiscount, F::Programming, kFs, 'C', 201, "Desconto em ISSQN", R::Status, 5},
    {Cmd::TaxRate, F::Programming, kFs, 'C', 202, "Programa alíquota", R::Status, 11},
    {Cmd::PaymentMethodName, F::Programming, kFs, 'C', 203, "Programa forma de pagamento",
     R::Status, 21},
    {Cmd::VoucherName, F::Programming, kFs, 'C', 204, "Programa comprovante não fiscal", R::Status,
     21},
    {Cmd::ReportName, F::Programming, kFs, 'C', 205, "Programa relatório gerencial", R::Status, 21},
    {Cmd::OneLineDescription, F::Programming, kFs, 'C', 206, "Descrição do item em uma linha",
     R::Status, 5},
    {Cmd::DecimalPrinting, F::Programming, kFs, 'C', 207, "Zeros não significativos", R::Status, 6},
    {Cmd::StoreIdentification, F::Programming, kFs, 'C', 208, "Identificação da loja", R::Status,
     8},
    {Cmd::OperatorName, F::Programming, kFs, 'C', 209, "Identificação do operador", R::Status, 24},
    {Cmd::CurrencyNames, F::Programming, kFs, 'C', 211, "Nomes da moeda", R::Status, 104},
    {Cmd::DocumentOptions, F::Programming, kFs, 'C', 212, "Opções de documento", R::Status, 12},
    {Cmd::ApplicationName, F::Programming, kFs, 'C', 214, "Nome do aplicativo", R::Status, 88},
    {Cmd::PromotionalBitmap, F::Programming, kFs, 'C', 216, "Bitmap promocional", R::Status, 0},
    {Cmd::CalculationCriterion, F::Programming, kFs, 'C', 223, "Critério de cálculo", R::Status, 5},
    {Cmd::SetClock, F::Programming, kFs, 'M', 200, "Acerto do relógio", R::Status, 18},
    {Cmd::ClearProgramming, F::Programming, kFs, 'M', 201, "Apaga programação", R::Status, 10},
    {Cmd::HeaderText, F::Programming, kFs, 'M', 202, "Texto do cabeçalho", R::Status, 0},
    {Cmd::EcfNumber, F::Programming, kFs, 'M', 203, "Número do ECF", R::Status, 7},
    {Cmd::Decimals, F::Programming, kFs, 'M', 204, "Número de decimais", R::Status, 6},
    {Cmd::CurrencySymbol, F::Programming, kFs, 'M', 205, "Símbolo da moeda", R::Status, 6},
    {Cmd::FirstBoundPaymentMethod, F::Programming, kFs, 'M', 206,
     "Primeira forma de pagamento vinculada", R::Status, 6},
    {Cmd::Logo, F::Programming, kFs, 'M', 209, "Logotipo", R::Status, 0},
    {Cmd::TransportMode, F::Programming, kFs, 'M', 211, "Modo transporte", R::Status, 6},
    {Cmd::Emulation, F::Programming, kEsc, 0, 190, "Emulação e página de código", R::Status, 4},
    {Cmd::ReadRegister, F::Register, kFs, 'R', 200, "Leitura de registrador", R::Register, 7},
    {Cmd::Status, F::Status, kGs, 0, 6, "Pedido de status", R::Nibbles, 2},
    {Cmd::ChangeSpeed, F::Link, kFs, 'C', 213, "Mudança de velocidade", R::Status, 9},
    {Cmd::OpenDrawer, F::Peripheral, kEsc, 0, 'p', "Abertura de gaveta", R::Status, 5},
    // 4 bytes where the cut takes no parameter, 5 where it does.
    {Cmd::PaperCut, F::Peripheral, kFs, 'N', 202, "Corte do papel", R::Status, 0},
    {Cmd::ChequeBank, F::Peripheral, kEsc, 0, 'b', "Banco do cheque", R::Status, 5},
    {Cmd::ChequeCity, F::Peripheral, kEsc, 0, 'c', "Cidade do cheque", R::Status, 0},
    {Cmd::ChequeDate, F::Peripheral, kEsc, 0, 'd', "Data do cheque", R::Status, 10},
    {Cmd::ChequePayee, F::Peripheral, kEsc, 0, 'f', "Favorecido do cheque", R::Status, 0},
    {Cmd::ChequeFrontText, F::Peripheral, kEsc, 0, 'a', "Texto adicional do cheque", R::Status, 0},
    {Cmd::ChequeAmount, F::Peripheral, kEsc, 0, 'v', "Valor do cheque (imprime a frente)",
     R::Status, 14},
    {Cmd::ChequeAmountVertical, F::Peripheral, kEsc, 0, 'V',
     "Valor do cheque na vertical (imprime a frente)", R::Status, 14},
    {Cmd::ChequeBackText, F::Peripheral, kEsc, 0, 't', "Verso do cheque", R::Status, 0},
    {Cmd::AuthenticateLeft, F::Peripheral, kEsc, 0, 'Y', "Autenticação à esquerda", R::Status, 0},
    {Cmd::AuthenticateRight, F::Peripheral, kEsc, 0, 'y', "Autenticação à direita", R::Status, 0},
    {Cmd::AuthenticateFrontSlip, F::Peripheral, kEsc, 0, '}', "Autenticação na frente da folha",
     R::Status, 0},
    {Cmd::Cancel, F::Peripheral, kCan, 0, 0, "Cancela cheque ou autenticação", R::Status, 1},
};

// Rows stand in the order of Cmd, so that a command's row is found by its id.
constexpr bool RowsInIdOrder() {
    // The loop below looks only at rows that exist, so a row missing at the end would pass
    // unnoticed without this size check. It also catches a surplus row.
    if (std::size(kCommands) != static_cast<size_t>(Cmd::Count_)) return false;
    // Compares each row's id with its position. If the rows of OpenCoupon and SellItem were
    // swapped, position 0 would hold id 1 and the check would fail.
    for (size_t i = 0; i < std::size(kCommands); ++i)
        if (static_cast<size_t>(kCommands[i].id) != i) return false;
    return true;
}
// Stops the build when a value is added to Cmd without its row, or in a different place. Without
// it, Command would quietly return another command's row.
static_assert(RowsInIdOrder(), "one row per command, in the order of Cmd");

}  // namespace

// The span views the static table itself, so nothing is copied and the position in it equals the
// numeric value of Cmd.
std::span<const CommandInfo> Commands() {
    return kCommands;
}

// Direct index with no range check, so the id has to be a real command. Count_ is not one: its
// value lies one past the last row.
const CommandInfo& Command(Cmd id) {
    return kCommands[static_cast<size_t>(id)];
}

// Scans from the first row and returns the first whose three head values all match. FS, 'R', 201
// gives Download, while FS, 'F', 201 gives SellItem. FS, 'F', 207 has no row and gives nullptr, so
// callers must test the result.
const CommandInfo* FindCommand(uint8_t control, uint8_t letter, uint8_t code) {
    for (const CommandInfo& c : kCommands)
        if (c.control == control && static_cast<uint8_t>(c.letter) == letter && c.code == code)
            return &c;
    return nullptr;
}

// Looks only at the head. The rest of the frame is neither read nor checked, so a match says which
// command it is, not that the frame is complete. An empty frame, a head cut short and an unknown
// control byte all give nullptr.
const CommandInfo* FindCommand(std::string_view frame) {
    if (frame.empty()) return nullptr;
    // Where char is signed, a code such as 200 would read as -56. The cast brings it back to the
    // unsigned value used in the table.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(frame[i]); };
    switch (byte(0)) {
        case kFs:
            // An FS head takes three bytes: FS, 'M', 200 finds SetClock. With fewer, the letter or
            // code would be read past the end of the frame.
            return frame.size() < 3 ? nullptr : FindCommand(kFs, byte(1), byte(2));
        case kEsc:
        case kGs:
            // ESC and GS heads have no letter, so the code is the second byte and 0 fills the
            // letter's place, as in their rows. ESC 'p' finds OpenDrawer and GS 6 finds Status.
            return frame.size() < 2 ? nullptr : FindCommand(byte(0), 0, byte(1));
        case kCan:
            // CAN is a whole head by itself, so one byte is enough and the fixed zeros match its
            // row.
            return FindCommand(kCan, 0, 0);
        default:
            return nullptr;
    }
}

// Builds the text from the row alone, so a command reads the same wherever its head is shown.
std::string HeadText(const CommandInfo& c) {
    switch (c.control) {
        case kFs:
            // The std::string comes first so that the letter is appended as text. Adding a char to
            // a bare literal would move the pointer instead.
            return std::string("FS ") + c.letter + ' ' + std::to_string(c.code);
        case kEsc:
        case kGs: {
            // Digits are left out of the letter form because they would be ambiguous: a code byte
            // '5' is 53 and is written "ESC 53", since "ESC 5" would read as code 5. A 'p' gives
            // "ESC p", and 190 lies outside the printable range and gives "ESC 190".
            std::string head = c.control == kEsc ? "ESC " : "GS ";
            // A printable code byte is written as its letter, as these commands are known.
            if (c.code > 0x20 && c.code < 0x7F && !(c.code >= '0' && c.code <= '9'))
                return head + static_cast<char>(c.code);
            return head + std::to_string(c.code);
        }
        // The rows use only four control bytes, so what remains here is CAN, which has no letter
        // or code to write.
        default:
            return "CAN";
    }
}

}  // namespace orbidex
