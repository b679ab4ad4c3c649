/*
 * Exercises the 1932-byte registration record without a printer: its checksum, the sizes the
 * reader takes, the conversion of two older layouts, model labels, file names and the trip through
 * a file. A record is filled with Set and SetByte, closed with SealCrc and handed as bytes to
 * ReadRegistrationRecord, which answers with sizeOk, valid, layout and the record itself. Sealing
 * has to follow the last field change, because the sum covers the fields and the version bytes
 * before it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "registration/registration_record.h"
#include "shared/printer_model.h"

using namespace orbidex;

namespace {

TEST(RegistrationRecord, Crc16Arc) {
    EXPECT_EQ(Crc16Arc(reinterpret_cast<const uint8_t*>("123456789"), 9),
              0xBB3D);  // the check value
    // A record of blanks except its last two bytes: the CRC of 1930 blanks.
    std::string blanks(1930, ' ');
    uint16_t expected = Crc16Arc(reinterpret_cast<const uint8_t*>(blanks.data()), blanks.size());
    // ComputeCrc leaves out the two bytes that hold the sum, so a new record matches as long as
    // bytes 0 to 1929 start as blanks.
    RegistrationRecord r;
    EXPECT_EQ(r.ComputeCrc(), expected);
    r.SealCrc();
    // The sum is stored high byte first: 0x1234 would put 0x12 at 1930 and 0x34 at 1931.
    EXPECT_EQ(r.Byte(1930), expected >> 8);
    EXPECT_EQ(r.Byte(1931), expected & 0xFF);
    EXPECT_TRUE(r.CrcMatches());
}

TEST(RegistrationRecord, ReaderSizesAndCrc) {
    RegistrationRecord r;
    r.Set(reg::ModelLabel, UsrModelLabel(ModelTR30M));
    r.Set(reg::OwnerCnpj, "11.222.333/0001-81");
    r.SetByte(reg::OwnerReason.offset, 11);
    // Each part of the version becomes one binary byte, not text: "1.2.3" puts 1 at 1927 and 3 at
    // 1929.
    r.SetWriterVersion("1.2.3");
    r.SealCrc();
    std::string bytes(r.View());

    RecordReadResult ok = ReadRegistrationRecord(bytes);
    EXPECT_TRUE(ok.sizeOk);
    EXPECT_TRUE(ok.valid);
    EXPECT_EQ(ok.record.Get(reg::OwnerCnpj), "11.222.333/0001-81  ");
    EXPECT_EQ(ok.record.Byte(1927), 1);
    EXPECT_EQ(ok.record.Byte(1929), 3);

    std::string swapped = bytes;
    // Proves the byte order of the sum. It works only while the two bytes differ; equal ones would
    // leave the record valid after the swap.
    std::swap(swapped[1930], swapped[1931]);
    RecordReadResult bad = ReadRegistrationRecord(swapped);
    EXPECT_TRUE(bad.sizeOk);
    EXPECT_FALSE(bad.valid);

    // Neighbours of the accepted sizes 987 and 1932, plus an empty and an oversized input.
    for (size_t size :
         {size_t{0}, size_t{986}, size_t{988}, size_t{1931}, size_t{1933}, size_t{100000}})
        EXPECT_FALSE(ReadRegistrationRecord(std::string(size, ' ')).sizeOk) << size;
}

// An old record: fields packed at the old offsets.
std::string OldRecord(bool withCrc) {
    std::string old(987, ' ');
    // Replaces as many bytes as it writes, so the length stays 987 and later offsets do not move.
    auto put = [&](size_t at, const std::string& s) { old.replace(at, s.size(), s); };
    put(0, "TR-10");
    put(36, "11.222.333/0001-81");
    put(106, "23");
    put(138, "Empresa Antiga");
    put(485, "01.02.03");
    put(515, "0001234");
    put(767, "11.444.777/0001-61");
    put(967, "001.500,00");
    if (withCrc) {
        // The length 3 is given because the middle byte is zero and would end a plain C string.
        // The sum then covers 987 + 3 = 990 bytes, and its two bytes bring the size to 992.
        old += std::string("\x01\x00\x05", 3);
        uint16_t crc = Crc16Arc(reinterpret_cast<const uint8_t*>(old.data()), 990);
        old += static_cast<char>(crc >> 8);
        old += static_cast<char>(crc & 0xFF);
    }
    return old;
}

TEST(RegistrationRecord, OldLayoutsAreConverted) {
    std::string old987 = OldRecord(false);
    ASSERT_EQ(old987.size(), 987u);
    RecordReadResult r = ReadRegistrationRecord(old987);
    ASSERT_TRUE(r.sizeOk);
    EXPECT_TRUE(r.valid);  // no check for 987 bytes
    EXPECT_EQ(r.layout, RecordLayout::Old987);
    EXPECT_EQ(r.record.Get(reg::OwnerCnpj).substr(0, 18), "11.222.333/0001-81");
    EXPECT_EQ(r.record.Get(reg::ValueDecimals), "2");
    EXPECT_EQ(r.record.Get(reg::OwnerName).substr(0, 14), "Empresa Antiga");
    EXPECT_EQ(r.record.Get(reg::FirmwareVersion).substr(0, 8), "01.02.03");
    EXPECT_EQ(r.record.Get(reg::MfdSeal).substr(0, 7), "0001234");
    EXPECT_EQ(r.record.Get(reg::AutCnpj).substr(0, 18), "11.444.777/0001-61");
    EXPECT_EQ(r.record.Get(reg::InvoiceValue).substr(0, 10), "001.500,00");
    EXPECT_EQ(r.record.Get(reg::Criterion), " ");  // rounding
    EXPECT_EQ(r.record.Get(reg::StateAttestation), std::string(20, ' '));
    // The 987-byte layout has neither version nor sum, so their places become zero, and valid
    // cannot be recomputed from the converted record.
    for (size_t i = 1927; i < 1932; ++i) EXPECT_EQ(r.record.Byte(i), 0) << i;
    EXPECT_EQ(ImportedInvoiceValue(r.record.Get(reg::InvoiceValue)), "001.500,00");

    std::string old992 = OldRecord(true);
    ASSERT_EQ(old992.size(), 992u);
    RecordReadResult r2 = ReadRegistrationRecord(old992);
    EXPECT_TRUE(r2.valid);
    EXPECT_EQ(r2.layout, RecordLayout::Old992);
    EXPECT_EQ(r2.record.Byte(1927), 1);
    EXPECT_EQ(r2.record.Byte(1929), 5);
    // Byte 40 lies inside the CNPJ field, which the sum covers, so one changed character is enough
    // for a refusal.
    old992[40] = 'X';
    EXPECT_FALSE(ReadRegistrationRecord(old992).valid);
}

TEST(RegistrationRecord, ModelLabels) {
    auto withLabel = [](const std::string& label) {
        RegistrationRecord r;
        r.Set(reg::ModelLabel, label);
        return r;
    };
    EXPECT_EQ(withLabel(UsrModelLabel(ModelTR10)).Get(reg::ModelLabel),
              "TR-10" + std::string(10, ' '));
    EXPECT_EQ(CmfdModelLabel(ModelVEGA1), "CMFDVEGA 1");
    EXPECT_EQ(UsrModelLabel(ModelNone), "");
    struct Case {
        std::string label;
        bool usr;
        bool cmfd;
    } cases[] = {
        {"TR-10", true, false},           {"TR-20T", true, false},
        {"TR-30 M", true, false},         {"VEGA 2", true, false},
        {"MFDTR-10", true, true},         {"CMFDTR-10", false, true},
        {"CMFDTR-20T", false, true},      {"CMFDVEGA 3", false, true},
        {"TR-30", false, false},          {"", false, false},
        {"TR-10     junk", true, false},  // only 10 bytes compared
        {"TR-30 M   junk", false, false}, {"CMFDTR-10 junk", false, true},
    };
    // In the TR-10 and TR-30 M rows "junk" starts at byte 10, yet only TR-10 passes: a new label
    // needs its own row here, as the ten-byte rule does not hold for each one.
    for (const auto& c : cases) {
        EXPECT_EQ(UsrLabelAccepted(withLabel(c.label)), c.usr) << c.label;
        EXPECT_EQ(CmfdLabelAccepted(withLabel(c.label)), c.cmfd) << c.label;
    }
}

TEST(RegistrationRecord, FileNamesAndInvoiceValue) {
    // The serial loses its trailing blanks, is cut to 20 characters and drops dots and slashes, so
    // a serial cannot lead to another folder.
    EXPECT_EQ(ProposedRegistrationFileName("QZ0101BR00001234     ", ".usr"),
              "NSQZ0101BR00001234.usr");
    EXPECT_EQ(ProposedRegistrationFileName("QZ0101BR000012345678901", ".cmfd"),
              "NSQZ0101BR000012345678.cmfd");
    EXPECT_EQ(ProposedRegistrationFileName("../x/y", ".usr"), "NSxy.usr");
    struct Case {
        const char* field;
        const char* shown;
    } cases[] = {
        {"000.000,00          ", "000.000,00"}, {"001.500,00          ", "001.500,00"},
        {"12345               ", "000.123,45"}, {"                    ", "000.000,00"},
        {"123456789012        ", "567.890,12"}, {"1.2 34", "000.000,12"},
    };
    // Digits are read as cents and the last eight are kept: 123456789012 gives 56789012, shown as
    // 567.890,12. A blank after the first digits ends the number, so "1.2 34" gives 12 cents.
    for (const auto& c : cases) EXPECT_EQ(ImportedInvoiceValue(c.field), c.shown) << c.field;
}

TEST(RegistrationRecord, WrittenFileReadsBackValid) {
    std::string dir =
        std::filesystem::temp_directory_path() / ("orbidex-usr-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    RegistrationRecord r;
    r.Set(reg::ModelLabel, UsrModelLabel(ModelTR20T));
    r.Set(reg::OwnerName, "Raz\xE3o");
    std::string error;
    // The record was not sealed here, so a valid result below also shows that writing fills in the
    // sum.
    ASSERT_TRUE(WriteRegistrationFile(dir + "/a.usr", r, &error)) << error;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(dir + "/a.usr", bytes));
    RecordReadResult back = ReadRegistrationRecord(bytes);
    EXPECT_TRUE(back.valid);
    EXPECT_TRUE(UsrLabelAccepted(back.record));
    EXPECT_EQ(back.record.Get(reg::OwnerName).substr(0, 6), "Raz\xE3o ");
    std::filesystem::remove_all(dir);
}

}  // namespace
