#pragma once
// The virtual printer's fiscal side: the document state machine, counters, the detail tape
// (every document issued, as the print stream the mechanism received) and the fiscal memory
// (one record per Z report). The download module streams the tape and the memory back.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vprinter/engine.h"

namespace orbidex::vprinter {

// Document types, numbered as the positions of the detail-tape filter.
enum DocumentType : int {
    DocZReport = 1,
    DocXReport = 2,
    DocCoupon = 3,
    DocTicket = 4,
    DocAdditionalCoupon = 5,
    DocCouponCancel = 6,
    DocVoucher = 7,
    DocVoucherCopy = 8,
    DocVoucherReprint = 10,
    DocVoucherReversal = 11,
    DocNonFiscal = 12,
    DocNonFiscalCancel = 13,
    DocWithdrawal = 14,
    DocSupply = 15,
    DocPaymentReversal = 16,
    DocManagementReport = 17,
    DocFiscalMemoryReading = 18,
};

struct TapeRecord {
    int coo = 0;
    int64_t time = 0;  // printer time, unix seconds
    int type = 0;      // DocumentType
    std::string stream;
};

struct FiscalMemoryRecord {
    int crz = 0;
    int coo = 0;
    int cro = 0;
    int64_t time = 0;
    int64_t grandTotal = 0;  // cents
    int64_t daySales = 0;
    int64_t dayCancellations = 0;
    int64_t dayDiscounts = 0;
};

class FiscalModule;

// Field helpers shared by the fiscal and download modules.
bool AllDigits(std::string_view text);  // false for an empty text
int64_t DigitValue(std::string_view digits);
int DayNumber(int64_t printerTime);  // yyyymmdd of a printer time
bool ValidUf(std::string_view uf);   // one of the 27 federal states

// Test and control-line hooks of the fiscal module.
FiscalModule* FindFiscalModule(Engine& engine);
// Puts an authentication slip under the head: a waiting authentication completes.
void InsertSlip(Engine& engine);
void RemoveSlip(Engine& engine);
// Fits a new, unregistered MFD (a replacement): new serial, empty tape; documents are refused
// ("164") until FS M 207 registers it.
void ReplaceMfd(Engine& engine);
// The serial of the MFD a printer leaves the factory with.
constexpr const char* kFactoryMfdSerial = "12000000000000000001";

class FiscalModule final : public Module {
  public:
    FiscalModule();
    ~FiscalModule() override;

    const char* Name() const override { return "fiscal"; }
    std::optional<FramingRule> Claims(const CommandKey& key) const override;
    bool Handle(const Frame& frame, Engine& engine) override;
    std::optional<std::string> Register(int number, const Engine& engine) const override;
    void Save(StateSection& out) const override;
    void Load(const StateSection& in) override;
    void PowerOn(Engine& engine) override;

    const std::vector<TapeRecord>& Tape() const;
    const std::vector<FiscalMemoryRecord>& FiscalMemory() const;
    // The lines of a fiscal-memory reading of the records in [first, last] (CRZ, or
    // yyyymmdd days when byDate); empty when none.
    std::string RenderFiscalMemoryReading(const Engine& engine, bool byDate, int64_t first,
                                          int64_t last, bool summary) const;
    std::string MfdSerial() const;
    void ReplaceMfd(Engine& engine);
    bool MfdAwaitingRegistration() const;
    // Owners recorded by FS M 208, oldest first; the last one's transport UF ("" off) and GT code.
    std::vector<std::string> OwnerCnpjs() const;
    std::string TransportUf() const;
    std::string GtCode() const;
    // 32-byte MFD registration records, ended by a record starting with 0xFF.
    std::string MfdRegistrations() const;
    void SlipInserted(Engine& engine);
    bool DocumentOpen() const;
    // Issues a printed reading (fiscal memory, detail tape) as a document of its own.
    void IssuePrintedReading(Engine& engine, int type, const std::string& title,
                             const std::string& body);

    struct State;

  private:
    std::unique_ptr<State> s_;
};

}  // namespace orbidex::vprinter
