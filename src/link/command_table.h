#pragma once
// The printer's document commands, one row each: who builds the frame (commands/), who reads
// the reply (the macro player keeps the COO of the rows that carry one) and who answers it
// (the virtual printer claims and dispatches by these rows). A new command is a new row, its
// frame builder and the virtual printer's answer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orbidex {

enum class Cmd : uint8_t {
    OpenCoupon,
    SellItem,
    AdjustItem,
    CancelItem,
    CancelItemQuantity,
    CancelItemAdjustment,
    Totalize,
    CancelSubtotalAdjustment,
    AddPayment,
    CloseCoupon,
    CancelCoupon,
    OpenVoucher,
    VoucherText,
    CloseVoucher,
    VoucherCopy,
    Reprint,
    ReverseVoucher,
    OpenNonFiscal,
    RegisterNonFiscal,
    CancelNonFiscalItem,
    CancelNonFiscalItemAdjustment,
    TotalizeNonFiscal,
    CancelNonFiscalSubtotalAdjustment,
    AddNonFiscalPayment,
    CloseNonFiscal,
    CashWithdrawal,
    ReversePayment,
    CancelNonFiscal,
    OpenReport,
    ReportText,
    CloseReport,
    ReadFiscalMemory,
    ZReport,
    XReport,
    CashSupply,
    OpenTicket,
    SellTicketItem,
    TicketOrigin,
    NextItemInmetro,
    NextItemDecimals,
    NextItemCalculation,
    RegisterMfd,
    RecordOwner,
    PrintDetailTape,
    Download,
    Count_,  // not a command: the number of rows
};

// The group a command belongs to; the virtual printer's modules claim by group.
enum class CommandFamily : uint8_t {
    FiscalDocument,  // coupons, vouchers, reports, tickets, X and Z
    ItemOption,      // settings for the next item sold
    Registration,    // owner and MFD registration
    Reading,         // fiscal memory and detail-tape readings and downloads
};

// What an accepted reply brings besides its status.
enum class ReplyCarries : uint8_t {
    Status,       // nothing more
    DocumentCoo,  // the COO of the document it opened (kept as the last document's)
    VoucherCoo,   // the COO of the voucher it opened (kept as the last voucher's)
    Data,         // a reading or download stream
};

struct CommandInfo {
    Cmd id;
    CommandFamily family;
    uint8_t control;  // FS
    char letter;
    uint8_t code;
    const char* name;
    ReplyCarries reply;
    size_t frameLength;  // the whole frame's length when fixed, 0 when its text varies
};

std::span<const CommandInfo> Commands();
const CommandInfo& Command(Cmd id);
// The row of a frame's head (control byte, letter, code); nullptr for a command not listed.
const CommandInfo* FindCommand(uint8_t control, uint8_t letter, uint8_t code);
const CommandInfo* FindCommand(std::string_view frame);
inline uint8_t CodeOf(Cmd id) {
    return Command(id).code;
}

}  // namespace orbidex
