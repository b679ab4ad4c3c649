/*
 * Moves the editor's pages between EditorContents and the printer. A page read clears the page,
 * reads into a copy while PageReads holds the link and logs failures, and puts the copy in place
 * only if the reads succeeded; otherwise the failure goes to the caller or to a message box.
 * Reading all pages repeats this in a fixed order, and ReadPrinterRecord turns the result into a
 * ConfigRecord. The send functions go the other way and decide which commands still go out after
 * one fails.
 */
#include "programming/editor_printer.h"

#include <cstdio>

#include "commands/programming.h"
#include "commands/readbacks.h"
#include "commands/registers.h"
#include "commands/vouchers.h"
#include "link/error_report.h"
#include "link/exchange.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/text.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

std::string TwoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

// Holds the link for a whole page and notes every read that failed (no reply or an error
// reply): a page with a failed read is not shown at all.
class PageReads {
  public:
    // Runs the read while this object's lock and log are alive and passes its result through. A
    // read that returns a plain value cannot signal a failure, so Failed() has to be asked
    // afterwards.
    template <class F>
    auto operator()(F&& read) {
        return read();
    }
    // A short register read directly; nothing when it failed.
    std::optional<std::string> Text(std::string_view reg, size_t length) {
        if (log_.PrinterGone()) return std::nullopt;
        CheckedRegister r = ReadRegisterChecked(reg);
        if (!r.ok) {
            log_.Note(std::string(reg), r.failure);
            return std::nullopt;
        }
        return r.content.substr(0, length);
    }
    bool Failed() const { return !log_.Failures().empty(); }
    // The failure to report: a refusal rather than the silence that may follow it.
    EditorReadFailure First() const {
        // Takes the first entry but lets a later refusal replace a silence. With a silent 131
        // followed by a refused 165, the loop stores 131, overwrites it with 165 and stops; with
        // silences alone the first one stays.
        EditorReadFailure first;
        for (const auto& [reg, failure] : log_.InOrder()) {
            if (!first.reg.empty() && failure == kNoReplyText) continue;
            first = {reg, failure};
            if (failure != kNoReplyText) break;
        }
        return first;
    }

  private:
    // Members are destroyed in reverse order, so the log closes before the link is released. The
    // mutex is recursive, so code called on this thread may lock it again.
    std::unique_lock<std::recursive_mutex> lock_ = LockLink();
    ReadFailureLog log_;
};

// Each case finishes its reads before it assigns anything, so false means the contents are as they
// came in.
bool ReadPageInto(EditorPage page, EditorContents& c, EditorReadContext& context, PageReads& read) {
    switch (page) {
        case EditorPage::TaxRates: {
            const std::optional<TaxTable> table = read([] { return ReadTaxRates(); });
            if (!table) return false;
            for (int i = 0; i < kEditorTaxRows; ++i) {
                const TaxRate& t = (*table)[i];
                c.taxRates[i].kind = t.isServiceTax ? "    S" : "    N";
                c.taxRates[i].rate = DecodeRateCell(t.rate);
            }
            break;
        }
        case EditorPage::Payments: {
            const PaymentMethods methods = read([] { return ReadPaymentMethods(); });
            if (read.Failed()) return false;
            // Counts the unbound methods before the first bound one. With methods 1 and 2 unbound
            // and 3 bound, the count is 2 and the first bound payment becomes "03"; with none
            // bound it is kEditorNameRows + 1.
            int unbound = 0;
            while (unbound < kEditorNameRows && !methods[unbound].bound) ++unbound;
            for (int i = 0; i < kEditorNameRows; ++i)
                c.payments[i] = {methods[i].description, methods[i].bound ? "    V" : "    N"};
            c.firstBoundPayment = TwoDigits(unbound + 1);
            break;
        }
        case EditorPage::Reports: {
            const NameTable names = read([] { return ReadReportNames(); });
            if (read.Failed()) return false;
            for (int i = 0; i < kEditorNameRows; ++i) c.reports[i] = names[i];
            break;
        }
        case EditorPage::Vouchers: {
            const NameTable names = read([] { return ReadVoucherNames(); });
            if (read.Failed()) return false;
            for (int i = 0; i < kEditorNameRows; ++i) c.vouchers[i] = names[i];
            break;
        }
        case EditorPage::Config1: {
            const std::string application = read([] { return ReadApplicationName(); });
            const CurrencyNames currency = read([] { return ReadCurrencyNames(); });
            const std::string store = read([] { return ReadStoreIdentification(); });
            // Without the calculation panel register 165 is not read and the present choice is
            // kept.
            bool truncation = c.truncation;
            if (context.calculationPanel)
                if (const auto criterion = read.Text("165", 1)) truncation = *criterion != "0";
            if (read.Failed()) return false;
            c.applicationName = application;
            c.currencySingular = currency.singular;
            c.currencyPlural = currency.plural;
            c.fractionSingular = currency.fractionSingular;
            c.fractionPlural = currency.fractionPlural;
            c.storeId = store;
            c.truncation = truncation;
            break;
        }
        case EditorPage::Config2: {
            const DocumentLines lines = read([] { return ReadDocumentLines(); });
            const int model = context.model;
            const ProgrammingOptions options = read([model] { return ReadOptions(model); });
            const std::string symbol = read([] { return ReadCurrencySymbol(); });
            const Decimals decimals = read([] { return ReadDecimals(); });
            if (read.Failed()) return false;
            c.separation = lines.separation;
            c.guillotineLines = lines.guillotineLines;
            c.issDiscount = options.issDiscount;
            c.oneLineDescription = options.oneLineDescription;
            c.quantityZeros = options.quantityZeros;
            c.valueThirdZero = options.valueThirdZero;
            c.guillotine = options.guillotine.on;
            // The cut type is taken over only with the guillotine on and a model that has partial
            // cut; otherwise the editor keeps its earlier choice.
            if (options.guillotine.on && !IsTr10Group(model))
                c.partialCut = options.guillotine.partialCut;
            c.headerInAdvance = options.headerInAdvance;
            c.daylightSaving = options.daylightSaving;
            if (symbol == "  ") {
                c.currencySymbolMissing = true;
                c.currencySymbol.clear();
            }
            c.quantityDecimals = QuantityDecimalsRule(std::to_string(decimals.quantity));
            c.valueDecimals = ValueDecimalsRule(std::to_string(decimals.value));
            break;
        }
        case EditorPage::Header: {
            const int model = context.model;
            const HeaderText header = read([model] { return ReadHeaderText(model); });
            if (read.Failed()) return false;
            c.companyName = header.companyName;
            c.tradeName = header.tradeName;
            c.address = header.address;
            break;
        }
        case EditorPage::Operator: {
            const std::string name = read([] { return ReadOperator(); });
            const char codePage = read([] { return ReadCodePage(); });
            const std::optional<char> emulation = read([] { return ReadEmulation(); });
            if (read.Failed()) return false;
            c.operatorName = name;
            // A code page outside '0' to '3' becomes '0', and an emulation that is absent or other
            // than kEmulationTR03 becomes kEmulationTR05.
            c.codePage = codePage >= '0' && codePage <= '3' ? codePage : '0';
            c.emulation = emulation == kEmulationTR03 ? kEmulationTR03 : kEmulationTR05;
            break;
        }
    }
    return true;
}

void ClearPage(EditorPage page, EditorContents& c, const EditorReadContext& context) {
    switch (page) {
        case EditorPage::TaxRates:
            ClearTaxRates(c);
            break;
        case EditorPage::Payments:
            ClearPayments(c);
            break;
        case EditorPage::Reports:
            ClearReports(c);
            break;
        case EditorPage::Vouchers:
            ClearVouchers(c);
            break;
        case EditorPage::Header:
            if (!IsTrainingCnpj(context.ownerCnpj)) ClearHeader(c);
            break;
        case EditorPage::Operator:
            ClearOperator(c);
            break;
        case EditorPage::Config1:
        case EditorPage::Config2:
            break;  // their reads overwrite every field
    }
}

// The reads of one page into a copy; false (with the failure) when a read failed.
bool ReadInto(EditorPage page, EditorContents& c, EditorReadContext& context,
              EditorReadFailure& failure) {
    // Lives until the return, so the link is held across all reads of the page and released before
    // the caller shows a message.
    PageReads read;
    const bool ok = ReadPageInto(page, c, context, read);
    if (!ok) failure = read.First();
    return ok;
}

}  // namespace

std::string ReadOwnerCnpj() {
    PageReads read;
    return read.Text("090", 18).value_or(std::string());
}

bool EditorReadFailure::Silence() const {
    return failure == kNoReplyText;
}

std::string EditorReadFailure::Message() const {
    if (Silence()) return "ERRO DE COMUNICAÇÃO!";
    // "erro NNN description": the reply CheckReply would have judged.
    const std::string code = failure.size() >= 8 ? failure.substr(5, 3) : "999";
    const uint8_t reply[9] = {':', '0', '0', uint8_t(code[0]), uint8_t(code[1]), uint8_t(code[2]),
                              '0', '0', 200};  // FS R 200
    return ErrorMessage(reply, true) + "\r\n\nLeitura do registro " + reg + ".";
}

std::string EditorReadFailure::Line() const {
    if (Silence()) return "a impressora não respondeu à leitura do registro " + reg;
    return "a impressora recusou a leitura do registro " + reg + ": " + failure;
}

bool ReadEditorPage(EditorPage page, EditorContents& c, EditorReadContext& context,
                    EditorReadFailure* failure) {
    EditorReadFailure failed;
    bool ok = true;
    // The CNPJ is refreshed first because ClearPage decides from it whether the header texts may
    // go. If this read fails, the page is still cleared by the older number and no page read
    // follows.
    if (page == EditorPage::Header && App().connected) {
        const CheckedRegister cnpj = ReadRegisterChecked("090");
        if (cnpj.ok) {
            context.ownerCnpj = cnpj.content.substr(0, 18);
        } else {
            ok = false;
            failed = {"090", cnpj.failure};
        }
    }
    ClearPage(page, c, context);
    if (ok) {
        // Working on a copy keeps a half-read page out of the editor: after a failure c holds the
        // cleared page.
        EditorContents read = c;
        ok = ReadInto(page, read, context, failed);
        if (ok) c = read;
    }
    if (!ok) {
        // Shown once the link is free.
        if (failure)
            *failure = failed;
        else
            ShowError(failed.Message());
    }
    return ok;
}

bool ReadAllEditorPages(EditorContents& c, EditorReadContext& context, EditorReadFailure* failure) {
    // Uses the CNPJ left from an earlier read, since the header page refreshes it only near the
    // end of the run.
    ClearAllPages(c, context.model, !IsTrainingCnpj(context.ownerCnpj));
    for (EditorPage page :
         {EditorPage::TaxRates, EditorPage::Payments, EditorPage::Reports, EditorPage::Vouchers,
          EditorPage::Config1, EditorPage::Config2, EditorPage::Header, EditorPage::Operator})
        if (!ReadEditorPage(page, c, context, failure)) return false;
    return true;
}

bool ReadPrinterRecord(int model, ConfigRecord& record, EditorReadFailure* failure) {
    EditorContents c = FreshEditorContents(model);
    EditorReadContext context;
    context.model = model;
    context.calculationPanel = CalculationPanelVisible(model);
    // The failure is collected locally, so no message box appears even when the caller passes no
    // failure pointer. The record is assigned only after a complete read.
    EditorReadFailure failed;
    if (!ReadAllEditorPages(c, context, &failed)) {
        if (failure) *failure = failed;
        return false;
    }
    record = RecordFromEditor(c, model);
    return true;
}

bool SendPaymentMethod(int number, const std::string& description, bool fpSwitch) {
    if (!fpSwitch) {
        // A register 133 of "05" triggers the reset to 2, while "01" is left alone. If the read
        // fails, the reset is skipped and the name is still sent.
        const CheckedRegister unbound = ReadRegisterChecked("133");
        // A refusal of the reset has been shown; the name is sent all the same.
        if (unbound.ok && unbound.content.substr(0, 2) != "01") SetFirstBoundPaymentMethod(2);
    }
    return SetPaymentMethodName(number, description);
}

bool SendConfig1(const EditorContents& c) {
    // The results are stored first and combined at the end; chaining the calls with && would stop
    // at the first refusal and leave the rest unsent.
    const bool application = SetApplicationName(c.applicationName);
    const bool currency = SetCurrencyNames(
        {c.currencySingular, c.currencyPlural, c.fractionSingular, c.fractionPlural});
    const bool store = SetStoreIdentification(c.storeId);
    return application && currency && store;
}

bool SendMitOptions(const EditorContents& c) {
    if (!SetIssDiscount(c.issDiscount)) return false;
    const bool oneLine = SetOneLineDescription(c.oneLineDescription);
    const bool zeros = SetDecimalPrinting(c.quantityZeros, c.valueThirdZero);
    return oneLine && zeros;
}

bool SendDocumentOptions(const EditorContents& c, int model) {
    // Skips everything but digits: "05" and " 5" both give 5, and a blank field gives 0.
    auto number = [](const std::string& text) {
        int value = 0;
        for (char ch : text)
            if (ch >= '0' && ch <= '9') value = value * 10 + (ch - '0');
        return value;
    };
    // The header flag goes out as '0' when the option is on, whereas the saved record uses '1' for
    // on.
    return SetDocumentOptions(number(c.separation), number(c.guillotineLines),
                              GuillotineByte(model, c.guillotine, c.partialCut),
                              c.headerInAdvance ? '0' : '1');
}

bool SendDaylightSaving(bool on) {
    // ReadDaylightSaving returns a plain bool, so only the log tells a real "off" from a failed
    // read. After a failed read the flag is sent anyway, as the printer's state is unknown.
    ReadFailureLog log;
    const bool current = ReadDaylightSaving();
    if (log.Failures().empty() && current == on) return true;
    return SetDaylightSaving(on);
}

DecimalsSent SendDecimals(const EditorContents& c) {
    DecimalsSent sent;
    // The rules return exactly one digit, so taking element 0 holds even for an empty field;
    // quantity ends up 2 to 4 and value 2 or 3.
    const int quantity = QuantityDecimalsRule(c.quantityDecimals)[0] - '0';
    const int value = ValueDecimalsRule(c.valueDecimals)[0] - '0';
    sent.ok = SetDecimals(quantity, value);
    if (!sent.ok) return sent;
    ReadFailureLog log;
    const std::string symbol = ReadCurrencySymbol();
    // A failed read must not pass for a missing symbol, so the log has to be empty as well.
    if (log.Failures().empty() && symbol == "  ") {
        SetCurrencySymbol(" R");
        sent.symbolSent = true;
    }
    return sent;
}

bool PrintXReportAndWait() {
    if (!PrintXReport()) return false;
    WaitIdle();
    SleepMs(1000);
    return true;
}

}  // namespace orbidex
