#pragma once
// RegistrationRecord: the 1932-byte record of the ".usr" (owner data) and ".cmfd" (MFD
// registration) files, its CRC-16/ARC, the older 992- and 987-byte layouts and the checks of
// the model label.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orbidex {

constexpr size_t kRegistrationRecordSize = 1932;
constexpr size_t kOldRegistrationSize = 992;
constexpr size_t kOldRegistrationSizeNoCrc = 987;

struct RegField {
    size_t offset;
    size_t width;
    const char* name;  // for listings ("usr show")
};

// Field places (offset, width) of the 1932-byte layout.
namespace reg {
constexpr RegField ModelLabel{0, 15, "Modelo"};
constexpr RegField PrinterSerial{15, 21, "Núm. Série Impr."};
constexpr RegField OwnerCnpj{36, 20, "CNPJ"};
constexpr RegField OwnerIe{56, 20, "IE"};
constexpr RegField OwnerIm{76, 20, "IM"};
constexpr RegField GtCode{96, 10, "Codific. GT"};
constexpr RegField ValueDecimals{106, 1, "Casas decimais (valor)"};
constexpr RegField QuantityDecimals{107, 1, "Casas decimais (qtde)"};
constexpr RegField MfdSerial{110, 20, "Núm. Série MFD"};
constexpr RegField Reserved130{130, 8, "Reservado"};
constexpr RegField Criterion{138, 1, "Critério de cálculo"};
constexpr RegField OwnerReason{139, 1, "Motivo (usuário)"};
constexpr RegField MfdReason{140, 1, "Motivo (MFD)"};
constexpr RegField PreSale{141, 1, "Modo pré-venda"};
constexpr RegField OwnerName{238, 50, "Razão Social"};
constexpr RegField OwnerTradeName{288, 50, "Nome Fantasia"};
constexpr RegField OwnerAddress{338, 50, "Endereço"};
constexpr RegField OwnerNumber{388, 20, "Núm/Compl"};
constexpr RegField OwnerCity{408, 30, "Município"};
constexpr RegField OwnerUf{438, 2, "UF"};
constexpr RegField OwnerCep{440, 10, "CEP"};
constexpr RegField OwnerPhone{450, 15, "Telefone"};
constexpr RegField OwnerEmail{465, 50, "e-mail"};
constexpr RegField OwnerResponsible{515, 50, "Responsável"};
constexpr RegField OwnerResponsibleCpf{565, 20, "CPF do responsável"};
constexpr RegField FirmwareVersion{785, 10, "Versão SB"};
constexpr RegField ExternalSeal{795, 10, "Lacre externo"};
constexpr RegField FirmwareSeal{805, 10, "Lacre firmware"};
constexpr RegField MfdSeal{815, 10, "Lacre MFD"};
constexpr RegField AutName{875, 50, "Autorizada: razão social"};
constexpr RegField AutAttestation{925, 15, "Autorizada: atestado"};
constexpr RegField AutAddress{940, 50, "Autorizada: endereço"};
constexpr RegField AutNumber{990, 20, "Autorizada: núm/compl"};
constexpr RegField AutCity{1010, 30, "Autorizada: município"};
constexpr RegField AutUf{1040, 2, "Autorizada: UF"};
constexpr RegField AutCep{1042, 10, "Autorizada: CEP"};
constexpr RegField AutPhone{1052, 15, "Autorizada: telefone"};
constexpr RegField AutEmail{1067, 50, "Autorizada: e-mail"};
constexpr RegField AutCnpj{1117, 20, "Autorizada: CNPJ"};
constexpr RegField AutResponsible{1137, 50, "Autorizada: responsável"};
constexpr RegField TechnicianCpf{1187, 14, "CPF do técnico"};
constexpr RegField StateAttestation{1207, 20, "Atestado estadual"};
constexpr RegField DealerName{1427, 50, "NF: emitente"};
constexpr RegField InvoiceNumber{1477, 20, "NF: número"};
constexpr RegField InvoiceSeries{1497, 10, "NF: série"};
constexpr RegField InvoiceDate{1507, 10, "NF: data"};
constexpr RegField DealerCnpj{1517, 20, "NF: CNPJ do emitente"};
constexpr RegField DealerIe{1537, 20, "NF: IE do emitente"};
constexpr RegField InvoiceValue{1557, 20, "NF: valor"};
constexpr RegField WriterVersion{1927, 3, "Versão do programa"};
constexpr RegField Crc{1930, 2, "CRC"};
}  // namespace reg

// Every named field in offset order.
extern const RegField kRegistrationFields[51];

// CRC-16/ARC: reflected polynomial 0xA001, initial 0, no final XOR.
uint16_t Crc16Arc(const uint8_t* data, size_t size);

class RegistrationRecord {
  public:
    RegistrationRecord() { bytes_.fill(' '); }

    // The field's bytes as stored (Windows-1252).
    std::string Get(const RegField& field) const;
    // Stores `text` (Windows-1252) left-justified and blank-padded, cut to the field's width.
    void Set(const RegField& field, std::string_view text);
    uint8_t Byte(size_t offset) const { return bytes_[offset]; }
    void SetByte(size_t offset, uint8_t value) { bytes_[offset] = value; }

    // The three numbers of a version text ("1.0.0") as byte values at 1927.
    void SetWriterVersion(std::string_view versionText);

    uint16_t ComputeCrc() const { return Crc16Arc(bytes_.data(), 1930); }
    uint16_t StoredCrc() const { return static_cast<uint16_t>(bytes_[1930] << 8 | bytes_[1931]); }
    bool CrcMatches() const { return ComputeCrc() == StoredCrc(); }
    // Stores the CRC of bytes 0 to 1929 at 1930 (high byte first).
    void SealCrc();

    const std::array<uint8_t, kRegistrationRecordSize>& Bytes() const { return bytes_; }
    std::string_view View() const {
        return {reinterpret_cast<const char*>(bytes_.data()), bytes_.size()};
    }

  private:
    std::array<uint8_t, kRegistrationRecordSize> bytes_;
};

enum class RecordLayout { Current, Old992, Old987 };

struct RecordReadResult {
    bool sizeOk = false;  // false: "O formato do arquivo não é válido!"
    bool valid = false;   // CRC matched (always true for a 987-byte file)
    RecordLayout layout = RecordLayout::Current;
    RegistrationRecord record;
};

// The record reader shared by both imports: takes the file's bytes, converts the old layouts.
RecordReadResult ReadRegistrationRecord(std::string_view fileBytes);

// An old (992 or 987-byte) record moved to the current layout.
RegistrationRecord ConvertOldRegistrationRecord(std::string_view oldBytes);

// Model label of a ".usr" file ("TR-10", ...) and of a ".cmfd" file ("CMFDTR-10", ...); empty for
// model 0.
std::string UsrModelLabel(int model);
std::string CmfdModelLabel(int model);
// The label tests of the two imports.
bool UsrLabelAccepted(const RegistrationRecord& record);
bool CmfdLabelAccepted(const RegistrationRecord& record);

// "NS" + serial cut to 22 characters + extension, with only safe characters in the serial.
std::string ProposedRegistrationFileName(std::string_view printerSerial,
                                         std::string_view extension);

// The invoice value field as the import shows it: the text up to its first blank, its digits,
// right-aligned in eight digits (the last eight when there are more), as "000.123,45".
std::string ImportedInvoiceValue(std::string_view field);

// Writes the record (CRC sealed first) atomically.
bool WriteRegistrationFile(const std::string& path, RegistrationRecord record,
                           std::string* error = nullptr);

constexpr const char* kRecordFormatInvalid = "O formato do arquivo não é válido!";
constexpr const char* kRecordInconsistent = "Arquivo inconsistente!";

}  // namespace orbidex
