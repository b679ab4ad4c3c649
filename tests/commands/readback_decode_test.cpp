// Decoding of the programming read-backs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/header_text.h"
#include "commands/readbacks.h"
#include "commands/registers.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

std::string Decode(const std::string& data, int model) {
    return DecodeHeaderText(reinterpret_cast<const uint8_t*>(data.data()), data.size(), model);
}

TEST(ReadbackDecode, TaxEntries) {
    // Each entry is five bytes, a type and four digits. Types 1 and S decode as true, 0 and 0xFF
    // as false, and digits of 0xFF become four slashes.
    std::string data =
        std::string("0\xFF\xFF\xFF\xFF") + "11800" + "00700" + std::string(5, '\xFF') + "S0500";
    data.resize(80, '\xFF');
    const TaxTable table = DecodeTaxRates(data);
    const TaxRate expected[] = {{false, "////"}, {true, "1800"}, {false, "0700"},
                                {false, "////"}, {true, "0500"}, {false, "////"}};
    for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(table[i], expected[i]) << i;
}

TEST(ReadbackDecode, NameSlots) {
    // Slots are 15 bytes wide. A first byte of 0xFF marks a slot as empty whatever follows, so the
    // fourteen x must not show up in the result.
    std::string data =
        std::string("Dinheiro       ") + "\xFF" + std::string(14, 'x') + "Cart\xE3o         ";
    data.resize(300, '\xFF');
    const NameTable asTheyCome = DecodeNameTable(data, false);
    EXPECT_EQ(asTheyCome[0], "Dinheiro       ");
    EXPECT_EQ(asTheyCome[1], std::string(15, ' '));
    EXPECT_EQ(asTheyCome[19], std::string(15, ' '));
    const NameTable trimmed = DecodeNameTable(data, true);
    EXPECT_EQ(trimmed[0], "Dinheiro");
    EXPECT_EQ(trimmed[1], "");
    EXPECT_EQ(trimmed[2], "Cartão");
}

TEST(ReadbackDecode, BoundPaymentMethodsFollowRegister133) {
    // The register gives the first bound index, counted from 0: with 01, entry 0 is free and the
    // rest are bound, even though all the names are empty.
    const PaymentMethods methods = DecodePaymentMethods(std::string(300, '\xFF'), "01");
    EXPECT_FALSE(methods[0].bound);
    for (size_t i = 1; i < methods.size(); ++i) EXPECT_TRUE(methods[i].bound) << i;
}

TEST(ReadbackDecode, GuillotineAndEmulation) {
    EXPECT_EQ(DecodeGuillotine(ModelTR20T, '1').on, true);
    EXPECT_EQ(DecodeGuillotine(ModelTR20T, '2').on, false);  // low bit only on the older group
    EXPECT_EQ(DecodeGuillotine(ModelTR30H, '2').partialCut, true);
    EXPECT_EQ(DecodeGuillotine(ModelTR30H, '1').partialCut, false);
    EXPECT_EQ(DecodeGuillotine(ModelVEGA1, '3').on, false);
    EXPECT_EQ(DecodeEmulation("     TR-05"), kEmulationTR05);
    EXPECT_EQ(DecodeEmulation("     TR-03"), kEmulationTR03);
    // The name is expected at the right end of the ten characters; left-aligned it is not
    // recognised.
    EXPECT_EQ(DecodeEmulation("TR-05     "), std::nullopt);
}

TEST(ReadbackDecode, Clock) {
    EXPECT_EQ(DecodeClock("15122026021405"), (PrinterClock{15, 12, 2026, 2, 14, 5}));
    // The length 14 is needed because the constructor would otherwise stop at the first zero. A 9
    // followed by zero is what ReadRegister leaves on a silent line.
    EXPECT_EQ(DecodeClock(std::string("9\0\0\0\0\0\0\0\0\0\0\0\0\0", 14)), std::nullopt);
}

TEST(HeaderDecode, Table) {
    // Whether ESC E takes a parameter depends on the model: with one, the 0 makes it a closing N
    // tag; without, the 0 stays as text. A line feed expands to CR LF, while a lone CR disappears.
    struct Case {
        const char* what;
        std::string data;
        int model;
        std::string text;
    } cases[] = {
        {"expanded example",
         "\x1BW1"
         "ABC\x1BW0\n\xFF",
         ModelTR30M, "<W>ABC</W>\r\n\xFF"},
        {"ESC E with parameter on TR-10",
         "\x1B"
         "E0",
         ModelTR10, "</N>"},
        {"ESC E without parameter on TR-30 L",
         "\x1B"
         "E0",
         ModelTR30L, "<N>0"},
        {"unknown escape pair dropped", "A\x1BZB", ModelTR30M, "AB"},
        {"escape cut short by the end", "AB\x1B", ModelTR30M, "AB"},
        {"parameter missing at the end", "AB\x1BW", ModelTR30M, "AB"},
        {"single-byte controls", "\x0E\x0F\x12\r\x14x", ModelVEGA3, "<W1><C></C>x"},
        {"ESC SO, F, G, underline",
         "\x1B\x0E\x1B"
         "F\x1BG1\x1B-1\x1B-0",
         ModelTR30M, "<W1></N><N><S></S>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Decode(c.data, c.model), c.text) << c.what;
}

TEST(HeaderDecode, SplitIntoEditorFields) {
    // Each 0xFF closes a field and the line break before it is dropped; breaks inside the address
    // stay.
    const HeaderText h = SplitHeaderText(
        "EMPRESA\r\n\xFF"
        "FANTASIA\r\n\xFF"
        "Rua 1\r\nCentro\xFF");
    EXPECT_EQ(h, (HeaderText{"EMPRESA", "FANTASIA", "Rua 1\r\nCentro"}));
    const HeaderText noTrade = SplitHeaderText(
        "EMPRESA\r\n\xFF\xFF"
        "End\xFF");
    EXPECT_EQ(noTrade, (HeaderText{"EMPRESA", "", "End"}));
}

TEST(HeaderDecode, LongFieldsAreCutWithoutHalfTags) {
    // The cut falls inside the W tag after 58 letters, so the whole tag goes and the name ends up
    // shorter than its limit.
    const std::string company = std::string(58, 'A') + "<W>B";
    const HeaderText h = SplitHeaderText(company + "\xFF\xFF" + std::string(150, 'C') + "\xFF");
    EXPECT_EQ(h.companyName, std::string(58, 'A'));
    EXPECT_EQ(h.address.size(), kHeaderAddressWidth);
}

TEST(HeaderDecode, WhatIsSentComesBack) {
    // The fields carry no trailing blanks, since assembling trims those and the comparison would
    // fail.
    const HeaderText header{"<N>Razão</N> Social", "<W1>Fantasia", "Rua <S>1</S>\r\n<C>Centro</C>"};
    const std::string sent = ConvertHeaderTags(AssembleHeaderText(header));
    EXPECT_EQ(SplitHeaderText(Decode(sent, ModelTR30M)), header);
}

// With digits, a piece starts with a nine-byte header, so n must be at least 9: the copy does not
// enlarge the vector.
std::vector<uint8_t> Piece(size_t n, const char* lengthDigits = nullptr) {
    std::vector<uint8_t> piece(n, 0x55);
    if (lengthDigits) {
        const std::string head = std::string(":0000") + lengthDigits;
        std::copy(head.begin(), head.end(), piece.begin());
    }
    return piece;
}

// The logo arrives through the long-register gatherer into its 7500-byte buffer.
TEST(LogoGathering, ThreePiecesComplete) {
    std::vector<uint8_t> buffer(kLogoBufferSize);
    LongReplyGatherer gatherer(buffer.data(), buffer.size());
    // The header is not stored: 1991 + 2000 + 1209 = 5200 bytes. Completion needs two bytes beyond
    // the announced length, and 5200 - 2 reaches 5198.
    const auto first = Piece(2000, "5198");
    const auto second = Piece(2000);
    const auto third = Piece(1209);
    EXPECT_FALSE(gatherer.Add(first.data(), first.size()));
    EXPECT_FALSE(gatherer.Add(second.data(), second.size()));
    EXPECT_TRUE(gatherer.Add(third.data(), third.size()));
    EXPECT_TRUE(gatherer.Complete());
    EXPECT_EQ(gatherer.TotalLength(), 5198);
    EXPECT_EQ(gatherer.Gathered(), 5200u);
}

TEST(LogoGathering, AnnouncementBeyondTheBufferStopsAtItsEnd) {
    std::vector<uint8_t> buffer(kLogoBufferSize + 16, 0xAA);
    LongReplyGatherer gatherer(buffer.data(), kLogoBufferSize);
    const auto first = Piece(2048, "9999");
    const auto more = Piece(2048);
    // The first piece stores 2039 bytes and each later one up to 2048, so 7500 is reached in the
    // fourth. The bound of 10 keeps the loop from running forever.
    bool done = gatherer.Add(first.data(), first.size());
    int pieces = 1;
    while (!done && pieces < 10) {
        done = gatherer.Add(more.data(), more.size());
        ++pieces;
    }
    EXPECT_EQ(pieces, 4);
    EXPECT_TRUE(gatherer.Full());
    EXPECT_FALSE(gatherer.Complete());
    EXPECT_EQ(gatherer.Gathered(), kLogoBufferSize);
    EXPECT_EQ(buffer[kLogoBufferSize], 0xAA);  // nothing written past the buffer
}

}  // namespace
}  // namespace orbidex
