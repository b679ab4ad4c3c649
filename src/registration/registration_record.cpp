/*
 * Turns the bytes of a registration file into a record of the current layout, and a filled record
 * back into a file. ReadRegistrationRecord picks the layout by size alone and tests the CRC on the
 * bytes as they came; an older layout is then moved field by field to its new offsets. The label
 * tests and field access work on that converted record and need not know the older layouts. On the
 * way out WriteRegistrationFile seals the CRC last, because it covers the bytes before it.
 */
#include "registration/registration_record.h"

#include <algorithm>
#include <cstring>

#include "platform/atomic_file.h"
#include "shared/printer_model.h"

namespace orbidex {

// The 51 stands here and in the header: a longer list does not compile, while a shorter one would
// end in zeroed entries with a null name.
const RegField kRegistrationFields[51] = {
    reg::ModelLabel,
    reg::PrinterSerial,
    reg::OwnerCnpj,
    reg::OwnerIe,
    reg::OwnerIm,
    reg::GtCode,
    reg::ValueDecimals,
    reg::QuantityDecimals,
    reg::MfdSerial,
    reg::Reserved130,
    reg::Criterion,
    reg::OwnerReason,
    reg::MfdReason,
    reg::PreSale,
    reg::OwnerName,
    reg::OwnerTradeName,
    reg::OwnerAddress,
    reg::OwnerNumber,
    reg::OwnerCity,
    reg::OwnerUf,
    reg::OwnerCep,
    reg::OwnerPhone,
    reg::OwnerEmail,
    reg::OwnerResponsible,
    reg::OwnerResponsibleCpf,
    reg::FirmwareVersion,
    reg::ExternalSeal,
    reg::FirmwareSeal,
    reg::MfdSeal,
    reg::AutName,
    reg::AutAttestation,
    reg::AutAddress,
    reg::AutNumber,
    reg::AutCity,
    reg::AutUf,
    reg::AutCep,
    reg::AutPhone,
    reg::AutEmail,
    reg::AutCnpj,
    reg::AutResponsible,
    reg::TechnicianCpf,
    reg::StateAttestation,
    reg::DealerName,
    reg::InvoiceNumber,
    reg::InvoiceSeries,
    reg::InvoiceDate,
    reg::DealerCnpj,
    reg::DealerIe,
    reg::InvoiceValue,
    reg::WriterVersion,
    reg::Crc,
};

namespace {

// One run of bytes copied unchanged. {138, 50, 238} moves old bytes 138 to 187 to 238; the current
// fields at 138 to 141 have no old source and stay blank.
struct OldPlace {
    size_t oldOffset;
    size_t width;
    size_t newOffset;
};

// The old layout packed the same fields without most gaps.
constexpr OldPlace kOldPlaces[] = {
    {0, 15, 0},      {15, 21, 15},    {36, 20, 36},    {56, 20, 56},    {76, 20, 76},
    {96, 10, 96},    {106, 1, 106},   {107, 1, 107},   {110, 20, 110},  {130, 8, 130},
    {138, 50, 238},  {188, 50, 288},  {238, 50, 338},  {288, 20, 388},  {308, 30, 408},
    {338, 2, 438},   {340, 10, 440},  {350, 15, 450},  {365, 50, 465},  {415, 50, 515},
    {465, 20, 565},  {485, 40, 785},  {525, 50, 875},  {575, 15, 925},  {590, 50, 940},
    {640, 20, 990},  {660, 30, 1010}, {690, 2, 1040},  {692, 10, 1042}, {702, 15, 1052},
    {717, 50, 1067}, {767, 20, 1117}, {787, 50, 1137}, {837, 50, 1427}, {887, 20, 1477},
    {907, 10, 1497}, {917, 10, 1507}, {927, 20, 1517}, {947, 20, 1537}, {967, 20, 1557},
    {987, 3, 1927},  {990, 2, 1930},
};

struct CrcTable {
    uint16_t entries[256];
    constexpr CrcTable() : entries() {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i);
            // Eight shifts per index, with the polynomial folded in whenever a 1 falls out; index
            // 1 goes through 0xA001 and 0xF001 and ends as 0xC0C1.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
            entries[i] = crc;
        }
    }
};
constexpr CrcTable kCrcTable;

std::string Padded(std::string_view text, size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

// Compares the record's label with `name` blank-padded, over `width` bytes.
bool LabelIs(const RegistrationRecord& record, std::string_view name, size_t width) {
    return record.Get(reg::ModelLabel).substr(0, width) == Padded(name, width);
}

}  // namespace

uint16_t Crc16Arc(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i)
        crc = static_cast<uint16_t>(kCrcTable.entries[(crc ^ data[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}

std::string RegistrationRecord::Get(const RegField& field) const {
    return std::string(reinterpret_cast<const char*>(bytes_.data()) + field.offset, field.width);
}

// Padded makes the value exactly field.width bytes long, so a shorter text wipes what the field
// held before and a longer one cannot spill into the next field.
void RegistrationRecord::Set(const RegField& field, std::string_view text) {
    std::string value = Padded(text, field.width);
    std::memcpy(bytes_.data() + field.offset, value.data(), field.width);
}

// Characters other than digits and dots are skipped and absent parts stay 0: "2.5" gives 2, 5, 0.
void RegistrationRecord::SetWriterVersion(std::string_view versionText) {
    int numbers[3] = {0, 0, 0};
    size_t k = 0;
    for (char c : versionText) {
        if (c == '.') {
            // Leaving at the third dot keeps k within the three numbers.
            if (++k == 3) break;
        } else if (c >= '0' && c <= '9') {
            // Capping at each digit holds a part to one byte and stops a long run of digits from
            // overflowing: 300 goes 3, 30, 255.
            numbers[k] = std::min(255, numbers[k] * 10 + (c - '0'));
        }
    }
    for (size_t i = 0; i < 3; ++i) bytes_[1927 + i] = static_cast<uint8_t>(numbers[i]);
}

void RegistrationRecord::SealCrc() {
    uint16_t crc = ComputeCrc();
    bytes_[1930] = static_cast<uint8_t>(crc >> 8);
    bytes_[1931] = static_cast<uint8_t>(crc & 0xFF);
}

RegistrationRecord ConvertOldRegistrationRecord(std::string_view oldBytes) {
    RegistrationRecord record;
    // The version and CRC of a file without them stay zero.
    for (size_t i = 1927; i < kRegistrationRecordSize; ++i) record.SetByte(i, 0);
    for (const auto& place : kOldPlaces) {
        // In a 987-byte file the last two places (987 + 3 and 990 + 2) run past the end and are
        // skipped; the one before them ends exactly at 987.
        if (place.oldOffset + place.width > oldBytes.size()) continue;
        for (size_t i = 0; i < place.width; ++i)
            record.SetByte(place.newOffset + i,
                           static_cast<uint8_t>(oldBytes[place.oldOffset + i]));
    }
    // A CRC copied from the old file covers the old arrangement, so CrcMatches is no test of this
    // record until SealCrc has run.
    return record;
}

// The record is filled even when its CRC is wrong, so the caller has to look at both sizeOk and
// valid.
RecordReadResult ReadRegistrationRecord(std::string_view fileBytes) {
    RecordReadResult result;
    const auto* data = reinterpret_cast<const uint8_t*>(fileBytes.data());
    switch (fileBytes.size()) {
        case kRegistrationRecordSize: {
            result.sizeOk = true;
            result.layout = RecordLayout::Current;
            for (size_t i = 0; i < kRegistrationRecordSize; ++i) result.record.SetByte(i, data[i]);
            result.valid = result.record.CrcMatches();
            break;
        }
        case kOldRegistrationSize: {
            result.sizeOk = true;
            result.layout = RecordLayout::Old992;
            uint16_t stored = static_cast<uint16_t>(data[990] << 8 | data[991]);
            result.valid = Crc16Arc(data, 990) == stored;
            result.record = ConvertOldRegistrationRecord(fileBytes);
            break;
        }
        case kOldRegistrationSizeNoCrc:
            result.sizeOk = true;
            result.layout = RecordLayout::Old987;
            result.valid = true;
            result.record = ConvertOldRegistrationRecord(fileBytes);
            break;
        default:
            break;
    }
    return result;
}

std::string UsrModelLabel(int model) {
    if (!IsKnownModel(model)) return "";
    return std::string(ModelText(model));
}

std::string CmfdModelLabel(int model) {
    if (!IsKnownModel(model)) return "";
    return "CMFD" + std::string(ModelText(model));
}

namespace {

// The label must be one of the nine (TR-10 and TR-20T forms compared over 10 bytes, the others
// over 15) or the old "MFDTR-10".
bool LabelAccepted(const RegistrationRecord& record, std::string (*labelOf)(int)) {
    if (LabelIs(record, "MFDTR-10", 10)) return true;
    for (const ModelInfo& m : Models())
        if (LabelIs(record, labelOf(m.code), m.registrationLabelWidth)) return true;
    return false;
}

}  // namespace

bool UsrLabelAccepted(const RegistrationRecord& record) {
    return LabelAccepted(record, UsrModelLabel);
}

// The CMFD prefix keeps a ".usr" record labelled "TR-10" out of this import.
bool CmfdLabelAccepted(const RegistrationRecord& record) {
    return LabelAccepted(record, CmfdModelLabel);
}

std::string ProposedRegistrationFileName(std::string_view printerSerial,
                                         std::string_view extension) {
    std::string name = "NS" + SafeFileNamePart(printerSerial);
    // The 22 includes "NS", which leaves 20 characters of serial; the extension is added after the
    // cut and stays whole.
    if (name.size() > 22) name.resize(22);
    return name + std::string(extension);
}

std::string ImportedInvoiceValue(std::string_view field) {
    // "1.234,56" followed by blanks gives the digits 123456, then 00123456 and "001.234,56". A
    // field that starts with a blank gives "000.000,00".
    std::string_view text = field.substr(0, field.find(' '));
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    // More than eight digits never comes from a file of ours; keep the last eight.
    if (digits.size() > 8) digits = digits.substr(digits.size() - 8);
    digits.insert(0, 8 - digits.size(), '0');
    return digits.substr(0, 3) + "." + digits.substr(3, 3) + "," + digits.substr(6, 2);
}

// The record comes by value, so sealing leaves the caller's copy as it was.
bool WriteRegistrationFile(const std::string& path, RegistrationRecord record, std::string* error) {
    record.SealCrc();
    return WriteFileAtomically(path, record.View(), error);
}

}  // namespace orbidex
