// Owner and MFD registration, and the authentication printed on a slip.
#include "vprinter/module_fiscal_parts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>

namespace orbidex::vprinter::fiscal {

bool Fiscal::Owner() {
    std::string_view d = Fields();
    // Fixed layout by byte offset: 0 CNPJ, 20 IE, 40 IM, 60 the ten-letter code, 70 the block; an
    // 80-byte frame adds the two-byte UF at 78.
    if (d.size() != 78 && d.size() != 80) return Error("014");
    if (!ps.mit) return Error("017");
    if (s.doc != Doc::None) return Error("145");
    auto trim = [](std::string_view t) {
        std::string out(t);
        // For an all-blank field find_last_not_of gives npos, which plus one wraps to 0, so the
        // erase leaves an empty string.
        out.erase(out.find_last_not_of(' ') + 1);
        return out;
    };
    std::string cnpj = trim(d.substr(0, 20));
    if (!CnpjAccepted(cnpj)) return Error("056");
    std::string gt(d.substr(60, 10));
    if (!std::all_of(gt.begin(), gt.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        return Error("061");
    }
    // The ten letters must all differ: ABCDEFGHIA leaves nine in the set against ten and is
    // refused.
    if (std::set<char>(gt.begin(), gt.end()).size() != gt.size()) return Error("031");
    std::string uf = d.size() == 80 ? std::string(d.substr(78, 2)) : std::string();
    if (!uf.empty() && uf != "  " && !ValidUf(uf)) return Error("168");
    // A new owner only after the Z report that closes the day of the previous recording.
    int64_t lastZ = s.fiscalMemory.empty() ? 0 : s.fiscalMemory.back().time;
    if (!s.owners.empty() && s.owners.back().time > lastZ &&
        DayNumber(s.owners.back().time) == DayNumber(Now()))
        return Error("150");
    if (s.owners.size() >= static_cast<size_t>(kMaxOwners)) return Error("055");
    OwnerRecord record{cnpj, trim(d.substr(20, 20)),          trim(d.substr(40, 20)),
                       gt,   uf == "  " ? std::string() : uf, std::string(d.substr(70, 8)),
                       Now()};
    // The checks are all done by here, so a refused command changes none of the owner data below.
    ps.ownerCnpj = record.cnpj;
    ps.ownerIe = record.ie;
    ps.ownerIm = record.im;
    // A 78-byte frame leaves the transport mode as it was; a blank UF in an 80-byte frame turns it
    // off.
    if (d.size() == 80) ps.transportMode = !record.uf.empty();
    ps.lastMfRecordTime = record.time;
    s.gtCode = gt;
    s.ownerBlock = record.block;
    s.owners.push_back(std::move(record));
    e.MarkBusy(500);
    return Ok();
}

bool Fiscal::RegisterMfd() {
    std::string_view d = Fields();
    if (d.size() != 8) return Error("014");
    if (!ps.mit) return Error("017");
    if (s.doc != Doc::None) return Error("145");
    for (const MfdRegistration& r : s.mfds)
        if (r.serial == s.mfdSerial) return Error("011");
    // Ties the serial to the newest owner's number, counted from 1; with no owner recorded it
    // still stores 1.
    s.mfds.push_back({s.mfdSerial, std::max(1, static_cast<int>(s.owners.size())), Now()});
    s.mfdReplaced = false;
    ps.lastMfRecordTime = Now();
    e.MarkBusy(500);
    return Ok();
}

bool Fiscal::Authenticate() {
    std::string_view d = Fields();
    // The last byte is dropped without being checked, so 19 bytes carry the longest accepted text,
    // 18 characters.
    std::string text(d.substr(0, d.empty() ? 0 : d.size() - 1));
    if (text.size() > 18) return Error("173");
    s.authText = text;
    s.authCode = f.key.code;
    s.authPending = true;
    if (ps.conditions.slipInserted) {
        s.authPending = false;
        e.MarkBusy(300);
        AddSlip(s, ps, e);
        return Ok();
    }
    return true;  // answered once a slip is inserted
}

// A pending authentication takes the CAN even if a cheque claimant exists; with neither, the reply
// is still 000.
bool Fiscal::CancelAuthentication() {
    // Nothing waiting here: the CAN is for the cheque unit.
    if (!s.authPending && FindChequeClaimant(e)) return false;
    s.authPending = false;
    e.Reply(Engine::FsReply(kCan, "000"));
    return true;
}

}  // namespace orbidex::vprinter::fiscal
