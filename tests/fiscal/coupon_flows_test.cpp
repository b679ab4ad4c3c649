// What the coupon screens hand to the command builders.
#include <gtest/gtest.h>

#include "shared/printer_model.h"
#include "fiscal/coupon_flows.h"

namespace orbidex {
namespace {

// A valid base item that the tests copy and alter one point at a time. Digit strings have fixed
// widths: eight for the unit value and seven for the quantity.
ItemFields Arroz() {
    ItemFields f;
    f.oneLine = true;
    f.code = "123";
    f.description = "ARROZ";
    f.unit = "kg";
    f.valueDigits = "00000250";
    f.quantityDigits = "0001000";
    f.taxCode = "17";
    return f;
}

TEST(CouponFlows, ItemFieldsBecomeTheSellItemRecord) {
    std::optional<SaleItem> item = SaleItemFromScreen(Arroz(), ModelTR30M);
    ASSERT_TRUE(item);
    std::optional<Frame> frame = SellItemFrame(*item);
    ASSERT_TRUE(frame);
    // Cuts off the three leading bytes and the final byte, leaving the record itself. Its 54 bytes
    // plus those four make the 58 checked below.
    const std::string bytes(frame->begin() + 3, frame->end() - 1);
    // Fixed-width fields are padded with blanks on the right, the code to 14 and the unit to 3.
    // The description has no padding here and ends with 0xFF instead.
    EXPECT_EQ(bytes,
              "17"
              "0001000"
              "00000250"
              "1"
              "00000000000"
              "13"
              "123           "
              "kg "
              "ARROZ\xFF");
    EXPECT_EQ(frame->size(), 58u);
}

TEST(CouponFlows, DescriptionsAreCutToTheirFieldInWireBytes) {
    ItemFields f = Arroz();
    f.description = "Pão de açúcar integral";  // 22 characters, one byte each on the wire
    std::optional<SaleItem> oneLine = SaleItemFromScreen(f, ModelTR30M);
    ASSERT_TRUE(oneLine);
    // The one-line form comes out as 13 bytes, with each accented letter counted as one. The
    // literal is split after \xFA because the letters "ca" would otherwise be read as part of the
    // hex escape.
    EXPECT_EQ(oneLine->description,
              "P\xE3o de a\xE7\xFA"
              "car");
    f.oneLine = false;
    // With oneLine off, the same 22 bytes pass uncut.
    EXPECT_EQ(SaleItemFromScreen(f, ModelTR30M)->description.size(), 22u);
    f.code = "12345678901234567";
    // A code of 17 digits loses its last three; the leading 14 are kept.
    EXPECT_EQ(SaleItemFromScreen(f, ModelTR30M)->code, "12345678901234");
    // Text shorter than the limit is converted but not padded.
    EXPECT_EQ(WireField("Razão", 10), "Raz\xE3o");
    EXPECT_EQ(MemoText({"Obrigado", "Volte sempre"}, 619), "Obrigado\r\nVolte sempre\r\n");
    // The limit applies to the finished text with its line ends. One line of 700 characters plus
    // CR LF makes 702 bytes, so the cut at 619 also drops the CR LF.
    EXPECT_EQ(MemoText({std::string(700, 'x')}, 619).size(), 619u);
    EXPECT_EQ(MemoText({}, 619), "");
}

TEST(CouponFlows, CalculationModeIsAlwaysDefaultOnTheTr30L) {
    struct Case {
        int model;
        int calculation;
        char expected;
    };
    // Index 0, 1 and 2 map to '0', 'A' and 'T'. Only the TR30L rows override the choice; the
    // TR10USB still gets 'T', although ExtendedItemControlsFor reports no calculation control for
    // it.
    for (const Case& c :
         {Case{ModelTR30L, 1, '0'}, Case{ModelTR30L, 2, '0'}, Case{ModelTR30M, 1, 'A'},
          Case{ModelTR10, 2, 'T'}, Case{ModelTR10USB, 2, 'T'}, Case{ModelVEGA1, 0, '0'}}) {
        ItemFields f = Arroz();
        f.calculation = c.calculation;
        EXPECT_EQ(SaleItemFromScreen(f, c.model)->calculationMode, c.expected) << c.model;
    }
}

TEST(CouponFlows, AdjustmentsDecimalsAndBadDigits) {
    ItemFields f = Arroz();
    f.adjustment = {'D', 'P', "1050"};
    // With the default switched off, the digit in nextDecimals reaches the item as
    // nextItemDecimals.
    f.decimalsDefault = false;
    f.nextDecimals = '4';
    f.inmetro = true;
    std::optional<SaleItem> item = SaleItemFromScreen(f, ModelTR30M);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->adjustment.action, AdjustAction::Discount);
    EXPECT_EQ(item->adjustment.unit, AdjustUnit::Percentage);
    EXPECT_EQ(item->adjustment.amount, 1050);
    EXPECT_EQ(item->nextItemDecimals, '4');
    EXPECT_TRUE(item->inmetro);
    // Positions left empty under "-VED" count as zeros; anything else is refused.
    f.valueDigits = "  000250";
    // The two leading blanks are read as zeros, so "  000250" becomes 00000250, which is 250.
    EXPECT_EQ(SaleItemFromScreen(f, ModelTR30M)->unitValue, 250);
    f.valueDigits = "00x00250";
    // One bad character refuses the whole item; no partly filled SaleItem comes back.
    EXPECT_FALSE(SaleItemFromScreen(f, ModelTR30M));
}

TEST(CouponFlows, ConsumerTripAndBitmapFields) {
    ConsumerFields consumer{false, "123", "Ana", "Rua A"};
    ConsumerData none = ConsumerFromScreen(consumer);
    // With send off, the filled-in fields are dropped and the command gets empty ones.
    EXPECT_TRUE(none.identification.empty() && none.name.empty() && none.address.empty());
    consumer.send = true;
    consumer.identification = std::string(25, '1');
    // The identification is cut to 20 bytes unless the caller passes a larger limit; with 29, all
    // 25 digits go through.
    EXPECT_EQ(ConsumerFromScreen(consumer).identification.size(), 20u);
    EXPECT_EQ(ConsumerFromScreen(consumer, 29).identification.size(), 25u);

    TicketFields t;
    t.origin = "Curitiba";
    t.originUf = "PR";
    t.destinationUf = "SP";
    // Screen indexes count from zero and the wire digits from one, so mode index 2 is sent as '3'
    // and category index 1 as '2'.
    t.modeIndex = 2;
    t.categoryIndex = 1;
    t.boardingDigits = "01022026103000";
    const TicketTrip trip = TripFromScreen(t);
    EXPECT_EQ(trip.mode, '3');
    EXPECT_EQ(trip.category, '2');
    EXPECT_EQ(trip.boarding, "01022026103000");
    EXPECT_EQ(trip.originUf, "PR");

    // Text that names no usable bitmap, here "7", "0" or nothing, falls back to bitmap 1. The
    // first element spells out std::pair so that the type of the braced list can be deduced.
    for (auto [text, n] : {std::pair{"3", 3}, {"7", 1}, {"0", 1}, {"", 1}, {"5", 5}})
        EXPECT_EQ(BitmapNumber(text), n) << text;
}

TEST(CouponFlows, VoucherConsumerIsTakenOnce) {
    // Offer and Take share state outside the test. Taking empties it, so a second voucher cannot
    // pick up the previous consumer by accident.
    OfferVoucherConsumer({"111", "Ana", "Rua A"});
    std::optional<VoucherConsumer> taken = TakeVoucherConsumer();
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->name, "Ana");
    EXPECT_FALSE(TakeVoucherConsumer());
}

}  // namespace
}  // namespace orbidex
