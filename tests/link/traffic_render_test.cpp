/*
 * Checks how line traffic is shown in a hex and a text pane, and how a frame typed in bracket
 * notation becomes bytes. RenderTraffic appends coloured runs to both panes' output, while a
 * TrafficPane per pane carries the position in the line from one call to the next.
 * ParseFrameNotation goes the other way, from text to a frame, and gives an error text when it
 * cannot.
 */
#include <gtest/gtest.h>

#include "link/frame_notation.h"
#include "link/traffic_render.h"

using namespace orbidex;

namespace {

struct Rendered {
    std::vector<TrafficRun> hex;
    std::vector<TrafficRun> text;
};

// Uses new panes on each call, so the output starts at the beginning of a line. Tests of wrapping
// across calls must hold the panes themselves.
Rendered Render(TrafficDirection direction, const std::vector<uint8_t>& bytes) {
    TrafficPane hexPane, textPane;
    Rendered r;
    RenderTraffic(direction, bytes.data(), bytes.size(), hexPane, r.hex, textPane, r.text);
    return r;
}

// Line breaks are part of the runs' text, so the joined string shows where a pane wraps whatever
// the division into runs.
std::string Joined(const std::vector<TrafficRun>& runs) {
    std::string s;
    for (const auto& r : runs) s += r.text;
    return s;
}

}  // namespace

TEST(TrafficRender, TextItemsAndColours) {
    using D = TrafficDirection;
    using C = TrafficColour;
    // Names depend on the direction: 0x1C is [FS] when sent but [028] when received, while CR and
    // LF are named both ways. A space is drawn as a black "b" to make it visible, and bytes from
    // 0x80 up appear as decimal numbers.
    struct Case {
        D direction;
        uint8_t byte;
        const char* text;
        C colour;
    } cases[] = {
        {D::Sent, 0x1D, "[GS]", C::Blue},     {D::Sent, 0x06, "[006]", C::Blue},
        {D::Received, 0x1C, "[028]", C::Red}, {D::Sent, 0x1C, "[FS]", C::Blue},
        {D::Sent, 0x1B, "[ESC]", C::Blue},    {D::Received, 0x1B, "[027]", C::Red},
        {D::Sent, 0x20, "b", C::Black},       {D::Received, 0x20, "b", C::Black},
        {D::Received, 0x0D, "[CR]", C::Red},  {D::Sent, 0x0A, "[LF]", C::Blue},
        {D::Received, 'A', "A", C::Red},      {D::Sent, 0x7F, "\x7F", C::Blue},
        {D::Received, 0x80, "[128]", C::Red}, {D::Sent, 0xFF, "[255]", C::Blue},
    };
    for (const auto& c : cases) {
        const TrafficRun item = TextItem(c.direction, c.byte);
        EXPECT_EQ(item.text, c.text) << int(c.byte);
        EXPECT_EQ(item.colour, c.colour) << int(c.byte);
    }
}

TEST(TrafficRender, StatusRequestInBothPanes) {
    const Rendered r = Render(TrafficDirection::Sent, {0x1D, 0x06});
    // Neighbouring items of one colour are merged, so two bytes give a single run in each pane.
    ASSERT_EQ(r.text.size(), 1u);
    EXPECT_EQ(r.text[0].text, "[GS][006]");
    EXPECT_EQ(r.text[0].colour, TrafficColour::Blue);
    ASSERT_EQ(r.hex.size(), 1u);
    EXPECT_EQ(r.hex[0].text, "1D 06 ");
}

TEST(TrafficRender, HexPaneBreaksAfter22Bytes) {
    const Rendered r = Render(TrafficDirection::Received, std::vector<uint8_t>(23, 0x41));
    const std::string hex = Joined(r.hex);
    // Each byte takes three characters, "41 ", so 22 bytes fill positions 0 to 65 and the break
    // stands at 66.
    EXPECT_EQ(hex.find('\n'), 22u * 3);
    EXPECT_EQ(hex.substr(22 * 3 + 1), "41 ");
}

TEST(TrafficRender, TextLinesStayWithin67Characters) {
    std::string joined = Joined(Render(TrafficDirection::Sent, std::vector<uint8_t>(67, 'x')).text);
    EXPECT_EQ(joined.find('\n'), std::string::npos);
    joined = Joined(Render(TrafficDirection::Sent, std::vector<uint8_t>(68, 'x')).text);
    EXPECT_EQ(joined.find('\n'), 67u);

    // An item that would cross the limit moves whole to the next line.
    std::vector<uint8_t> bytes(64, 'x');
    // 64 characters plus the four of "[CR]" make 68, one over the limit, so the break comes before
    // the item and leaves the line at 64.
    bytes.push_back(0x0D);
    joined = Joined(Render(TrafficDirection::Sent, bytes).text);
    EXPECT_EQ(joined, std::string(64, 'x') + "\n[CR]");
}

TEST(TrafficRender, PanesKeepTheirLineAcrossCalls) {
    TrafficPane hexPane, textPane;
    std::vector<TrafficRun> hex, text;
    const std::vector<uint8_t> eleven(11, 0x30);
    // 11 + 11 bytes just fill a hex line of 22; the single byte of the third call needs the break.
    // A position reset between calls would never reach it.
    RenderTraffic(TrafficDirection::Sent, eleven.data(), 11, hexPane, hex, textPane, text);
    RenderTraffic(TrafficDirection::Received, eleven.data(), 11, hexPane, hex, textPane, text);
    EXPECT_EQ(Joined(hex).find('\n'), std::string::npos);
    RenderTraffic(TrafficDirection::Received, eleven.data(), 1, hexPane, hex, textPane, text);
    EXPECT_NE(Joined(hex).find('\n'), std::string::npos);
    EXPECT_EQ(hex.front().colour, TrafficColour::Blue);
    EXPECT_EQ(hex.back().colour, TrafficColour::Red);
}

TEST(FrameNotation, ParsesMacroLineFrames) {
    // Frames that start with FS get a check byte, the XOR of the bytes before it; those with GS or
    // ESC do not. For [FS]C[213]80000 it is 1C^43^D5^38 = B2, as the four 30s cancel out. The "ç"
    // must come out as the single byte E7.
    struct Case {
        const char* line;
        std::vector<uint8_t> frame;
    } cases[] = {
        {"[FS]R[200]082", {0x1C, 0x52, 0xC8, 0x30, 0x38, 0x32, 0xBC}},
        {"[GS][006]", {0x1D, 0x06}},
        {"[ESC][190]01", {0x1B, 0xBE, 0x30, 0x31}},
        {"[FS]C[213]80000", {0x1C, 0x43, 0xD5, 0x38, 0x30, 0x30, 0x30, 0x30, 0xB2}},
        {"[FS]F[201]A[CR][LF][255]ç", {0x1C, 0x46, 0xC9, 0x41, 0x0D, 0x0A, 0xFF, 0xE7, 0}},
    };
    for (auto& c : cases) {
        // A final 0 in the table marks a check byte to be computed here.
        if (c.frame.back() == 0) c.frame.back() = CheckByte(c.frame.data(), c.frame.size() - 1);
        EXPECT_EQ(ParseFrameNotation(c.line), c.frame) << c.line;
    }
}

TEST(FrameNotation, RejectsMalformedLines) {
    for (const char* line : {"", "[FS", "[256]", "[XYZ]", "[]"}) {
        std::string error;
        EXPECT_FALSE(ParseFrameNotation(line, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    std::string error;
    ParseFrameNotation("[FS", &error);
    // Positions in the message count from 1, so a bracket at index 0 is at position 1.
    EXPECT_EQ(error, "o \"[\" da posição 1 não foi fechado");
    ParseFrameNotation("[XYZ]", &error);
    EXPECT_EQ(error, "[XYZ] não é FS, ESC, GS, CR, LF nem um número de 0 a 255");
}
