#pragma once
// Every command the program sends, one row each: the frame builders take their head from it
// (commands/), the macro player keeps the COO of the rows whose reply carries one, the traffic
// viewer names frames by it and the virtual printer claims, frames and dispatches by it. A new
// command is a new row, its frame builder and the virtual printer's answer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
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
    // Programming
    DaylightSaving,
    IssDiscount,
    TaxRate,
    PaymentMethodName,
    VoucherName,
    ReportName,
    OneLineDescription,
    DecimalPrinting,
    StoreIdentification,
    OperatorName,
    CurrencyNames,
    DocumentOptions,
    ApplicationName,
    PromotionalBitmap,
    CalculationCriterion,
    SetClock,
    ClearProgramming,
    HeaderText,
    EcfNumber,
    Decimals,
    CurrencySymbol,
    FirstBoundPaymentMethod,
    Logo,
    TransportMode,
    Emulation,
    // Registers, status and the link
    ReadRegister,
    Status,
    ChangeSpeed,
    // Peripherals
    OpenDrawer,
    PaperCut,
    ChequeBank,
    ChequeCity,
    ChequeDate,
    ChequePayee,
    ChequeFrontText,
    ChequeAmount,
    ChequeAmountVertical,
    ChequeBackText,
    AuthenticateLeft,
    AuthenticateRight,
    AuthenticateFrontSlip,
    Cancel,
    Count_,  // not a command: the number of rows
};

// The group a command belongs to; the virtual printer's modules claim by group.
enum class CommandFamily : uint8_t {
    FiscalDocument,  // coupons, vouchers, reports, tickets, X and Z
    ItemOption,      // settings for the next item sold
    Registration,    // owner and MFD registration
    Reading,         // fiscal memory and detail-tape readings and downloads
    Programming,     // the user programming: rates, names, options, header, clock, logo
    Register,        // register reads
    Status,          // the status request
    Link,            // the line speed
    Peripheral,      // drawer, paper cut, cheque unit, authentication and their cancel
};

// What an accepted reply brings besides its status.
enum class ReplyCarries : uint8_t {
    Status,       // nothing more
    DocumentCoo,  // the COO of the document it opened (kept as the last document's)
    VoucherCoo,   // the COO of the voucher it opened (kept as the last voucher's)
    Data,         // a reading or download stream
    Register,     // a register's content from reply byte 5
    Nibbles,      // fourteen status digits from reply byte 1
};

struct CommandInfo {
    Cmd id;
    CommandFamily family;
    uint8_t control;  // FS, ESC, GS or CAN
    char letter;      // FS frames only; 0 for the others
    uint8_t code;
    const char* name;
    ReplyCarries reply;
    size_t frameLength;  // the whole frame's length when fixed, 0 when its text varies
};

std::span<const CommandInfo> Commands();
const CommandInfo& Command(Cmd id);
// The row of a frame's head (control byte, letter, code); nullptr for a command not listed.
// ESC and GS heads have letter 0; CAN has letter and code 0.
const CommandInfo* FindCommand(uint8_t control, uint8_t letter, uint8_t code);
const CommandInfo* FindCommand(std::string_view frame);
// "FS F 200", "ESC 190", "ESC p", "GS 6", "CAN": how the command is written.
std::string HeadText(const CommandInfo& command);
inline uint8_t CodeOf(Cmd id) {
    return Command(id).code;
}

}  // namespace orbidex
