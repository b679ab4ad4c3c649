/*
 * Converts a ConfigRecord to and from one fixed-width record and stores that record as a file.
 * EncodeConfigRecord and DecodeConfigRecord go through the same fields in the same order and
 * widths, so a change in one needs the same change in the other. A ':' stands between groups and a
 * ';' after each table entry. The cell functions at the end translate between stored characters
 * and the text of a table cell.
 */
#include "programming/config_record.h"

#include "platform/atomic_file.h"
#include "platform/file_system.h"
#include "platform/text.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// Adds exactly `width` bytes, cutting or padding with blanks, so that the fields after it keep
// their offsets: "Sangria" in 15 is followed by 8 blanks.
void Put(std::string& out, std::string_view text, size_t width) {
    std::string_view cut = text.substr(0, width);
    out += cut;
    out.append(width - cut.size(), ' ');
}

// Walks the record from front to back. It keeps a view, so the bytes must outlive it.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    std::string Take(size_t width) {
        std::string s(bytes_.substr(pos_, width));
        pos_ += width;
        return s;
    }
    // Has no bounds check of its own: DecodeConfigRecord compares the size with kConfigRecordSize
    // before it creates a Reader.
    char TakeChar() { return bytes_[pos_++]; }
    void Skip(size_t width) { pos_ += width; }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
};

}  // namespace

std::string ConfigModelLabel(int model) {
    std::string label = ModelRow(model).configLabel;
    // resize both cuts a longer label and pads a shorter one, so the result is 10 long in either
    // case.
    label.resize(10, ' ');
    return label;
}

ConfigRecord FreshConfigRecord(int model) {
    ConfigRecord r;
    r.modelLabel = ConfigModelLabel(model);
    r.payments[0] = {'N', "Dinheiro"};
    r.managementReports[0] = "Gerencial X";
    r.vouchers[0] = "Sangria";
    r.vouchers[1] = "Suprimento";
    const ModelInfo& m = ModelRow(model);
    // Written as two digits, so 7 becomes "07". This works for 0 to 99; from 100 on the first
    // character would no longer be a digit.
    r.linesBeforeCut = std::string(1, static_cast<char>('0' + m.linesBeforeCut / 10)) +
                       static_cast<char>('0' + m.linesBeforeCut % 10);
    r.cutType = m.defaultCutType;
    return r;
}

std::string EncodeConfigRecord(const ConfigRecord& r) {
    std::string out;
    out.reserve(kConfigRecordSize);
    Put(out, r.version, 5);
    Put(out, r.modelLabel, 10);
    out += ':';
    for (const auto& t : r.taxRates) {
        // An entry takes 6 bytes: the kind, 4 for the rate and the ';'. Payments take 17 in the
        // same way, and the plain names 16.
        out += t.kind;
        Put(out, t.rate, 4);
        out += ';';
    }
    out += ':';
    for (const auto& p : r.payments) {
        out += p.bound;
        Put(out, p.description, 15);
        out += ';';
    }
    out += ':';
    for (const auto& name : r.managementReports) {
        Put(out, name, 15);
        out += ';';
    }
    out += ':';
    for (const auto& name : r.vouchers) {
        Put(out, name, 15);
        out += ';';
    }
    out += ':';
    Put(out, r.applicationName, 42);
    Put(out, r.reserved1, 42);
    out += ':';
    Put(out, r.currencySingular, 25);
    Put(out, r.currencyPlural, 25);
    Put(out, r.fractionSingular, 25);
    Put(out, r.fractionPlural, 25);
    out += ':';
    Put(out, r.storeId, 4);
    out += ':';
    // These fields have no separators, so only their order tells them apart: 11 bytes of options
    // and 19 of reserved2 make 30.
    out += r.discountOnIssqn;
    out += r.descriptionOneLine;
    out += r.quantityZeros;
    out += r.valueThirdZero;
    out += r.headerInAdvance;
    Put(out, r.documentSeparation, 2);
    out += r.guillotine;
    Put(out, r.linesBeforeCut, 2);
    out += r.cutType;
    Put(out, r.reserved2, 19);
    out += ':';
    Put(out, r.companyName, 60);
    Put(out, r.tradeName, 60);
    Put(out, r.addressBlock, 140);
    out += ':';
    Put(out, r.ecfNumber, 3);
    return out;
}

bool DecodeConfigRecord(std::string_view bytes, ConfigRecord& record) {
    // A shorter input leaves `record` untouched. In a longer one the bytes after the record are
    // ignored.
    if (bytes.size() < kConfigRecordSize) return false;
    ConfigRecord r;
    Reader in(bytes);
    // Fields keep their padding: a description stored as "Dinheiro" comes back 15 long, with 7
    // blanks.
    r.version = in.Take(5);
    r.modelLabel = in.Take(10);
    // Separators are stepped over without being compared.
    in.Skip(1);
    for (auto& t : r.taxRates) {
        t.kind = in.TakeChar();
        t.rate = in.Take(4);
        in.Skip(1);
    }
    in.Skip(1);
    for (auto& p : r.payments) {
        p.bound = in.TakeChar();
        p.description = in.Take(15);
        in.Skip(1);
    }
    in.Skip(1);
    for (auto& name : r.managementReports) {
        name = in.Take(15);
        in.Skip(1);
    }
    in.Skip(1);
    for (auto& name : r.vouchers) {
        name = in.Take(15);
        in.Skip(1);
    }
    in.Skip(1);
    r.applicationName = in.Take(42);
    r.reserved1 = in.Take(42);
    in.Skip(1);
    r.currencySingular = in.Take(25);
    r.currencyPlural = in.Take(25);
    r.fractionSingular = in.Take(25);
    r.fractionPlural = in.Take(25);
    in.Skip(1);
    r.storeId = in.Take(4);
    in.Skip(1);
    r.discountOnIssqn = in.TakeChar();
    r.descriptionOneLine = in.TakeChar();
    r.quantityZeros = in.TakeChar();
    r.valueThirdZero = in.TakeChar();
    r.headerInAdvance = in.TakeChar();
    r.documentSeparation = in.Take(2);
    r.guillotine = in.TakeChar();
    r.linesBeforeCut = in.Take(2);
    r.cutType = in.TakeChar();
    r.reserved2 = in.Take(19);
    in.Skip(1);
    r.companyName = in.Take(60);
    r.tradeName = in.Take(60);
    r.addressBlock = in.Take(140);
    in.Skip(1);
    r.ecfNumber = in.Take(3);
    record = std::move(r);
    return true;
}

bool ReadConfigFile(const std::string& path, ConfigRecord& record, std::string* error) {
    std::string bytes;
    // The limit is 1 MiB, far above the record, so a file of the wrong length can still be named
    // with its size in the message below.
    if (!ReadWholeFile(path, bytes, error, 1 << 20)) return false;
    if (!DecodeConfigRecord(bytes, record)) {
        if (error)
            *error = path + ": não é um arquivo de configuração (" + std::to_string(bytes.size()) +
                     " bytes, esperados " + std::to_string(kConfigRecordSize) + ")";
        return false;
    }
    return true;
}

bool WriteConfigFile(const std::string& path, const ConfigRecord& record, std::string* error) {
    return WriteFileAtomically(path, EncodeConfigRecord(record), error);
}

// Takes the two characters before the comma and the two after it, without the comma: "12,50%"
// gives "1250". A cell without a comma gives "0000".
std::string EncodeRateCell(std::string_view cell) {
    std::string rate;
    size_t comma = cell.find(',');
    if (comma != std::string_view::npos) {
        std::string_view before = comma >= 2 ? cell.substr(comma - 2, 2) : cell.substr(0, comma);
        // Right-aligns a short whole part, so "5,00%" becomes " 500" here and "0500" once the
        // blanks are turned into zeros.
        rate.append(2 - before.size(), ' ');
        rate += before;
        std::string_view after = cell.substr(comma + 1, 2);
        rate += after;
    }
    rate.resize(4, ' ');
    for (char& c : rate)
        if (c == ' ') c = '0';
    return rate;
}

// The way back for display: "1250" gives "12,50%". A shorter rate is first padded with blanks, so
// both substr calls stay in range.
std::string DecodeRateCell(std::string_view rate) {
    std::string r(rate.substr(0, 4));
    r.resize(4, ' ');
    return r.substr(0, 2) + "," + r.substr(2, 2) + "%";
}

// The flag is the fifth character, where DecodeTaxKindCell and DecodeBoundCell put it after four
// blanks: "    S" gives 'S'. A shorter cell gives a blank.
char EncodeFlagCell(std::string_view cell) {
    return cell.size() >= 5 ? cell[4] : ' ';
}

// Whatever is not 'S', a blank included, shows as N.
std::string DecodeTaxKindCell(char stored) {
    return stored == 'S' ? "    S" : "    N";
}

std::string DecodeBoundCell(char stored) {
    return stored == 'V' ? "    V" : "    N";
}

// The serial is trimmed first, so that the padding of a fixed-width field does not end up in the
// file name.
std::string SerialFileName(std::string_view applicationFolder, std::string_view printerSerial) {
    return JoinPath(std::string(applicationFolder),
                    "c2k/NS" + SafeFileNamePart(TrimTrailingBlanks(printerSerial)) + ".c2k");
}

}  // namespace orbidex
