/*
 * Turns raw link bytes into coloured text runs for a hexadecimal and a text pane, and names frames
 * and replies by the command table. RenderTraffic makes one item per byte; AppendItem decides on
 * the line break and Append merges neighbours of one colour. The caller keeps each TrafficPane
 * between calls, so a line goes on across chunks. TrafficNamer needs the traffic in order, because
 * a reply is named after the frame sent before it.
 */
#include "link/traffic_render.h"

#include <cstdio>

namespace orbidex {
namespace {

TrafficColour DirectionColour(TrafficDirection direction) {
    return direction == TrafficDirection::Sent ? TrafficColour::Blue : TrafficColour::Red;
}

// A line break stays a run of its own, because the viewer recognises it by comparing the whole run
// with "\n".
void Append(std::vector<TrafficRun>& runs, TrafficColour colour, const std::string& text) {
    if (!runs.empty() && runs.back().colour == colour && runs.back().text != "\n" && text != "\n") {
        runs.back().text += text;
        return;
    }
    runs.push_back({colour, text});
}

// `extra` is what the line test adds for the item: its length, or 4 in the hexadecimal pane.
void AppendItem(TrafficPane& pane, std::vector<TrafficRun>& runs, const TrafficRun& item,
                size_t extra) {
    // Items are never split. A text line may reach exactly 67 characters; a hexadecimal one breaks
    // once it holds 64 or more, so 22 bytes (66 characters) fit.
    if (pane.lineLength + extra >= kTrafficLineLength + 1) {
        Append(runs, item.colour, "\n");
        pane.lineLength = 0;
    }
    Append(runs, item.colour, item.text);
    pane.lineLength += item.text.size();
}

}  // namespace

TrafficRun TextItem(TrafficDirection direction, uint8_t byte) {
    const TrafficColour colour = DirectionColour(direction);
    const bool sent = direction == TrafficDirection::Sent;
    if (byte >= 0x21 && byte <= 0x7F) return {colour, std::string(1, static_cast<char>(byte))};
    // Black in both directions, which tells a space from a real letter b in blue or red.
    if (byte == 0x20) return {TrafficColour::Black, "b"};
    if (byte == 0x0D) return {colour, "[CR]"};
    if (byte == 0x0A) return {colour, "[LF]"};
    // These three get names only in sent frames; a received 0x1B becomes "[027]".
    if (sent && byte == 0x1B) return {TrafficColour::Blue, "[ESC]"};
    if (sent && byte == 0x1C) return {TrafficColour::Blue, "[FS]"};
    if (sent && byte == 0x1D) return {TrafficColour::Blue, "[GS]"};
    char text[8];
    std::snprintf(text, sizeof text, "[%03u]", static_cast<unsigned>(byte));
    return {colour, text};
}

void RenderTraffic(TrafficDirection direction, const uint8_t* bytes, size_t count,
                   TrafficPane& hexPane, std::vector<TrafficRun>& hexRuns, TrafficPane& textPane,
                   std::vector<TrafficRun>& textRuns) {
    const TrafficColour colour = DirectionColour(direction);
    for (size_t i = 0; i < count; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X ", static_cast<unsigned>(bytes[i]));
        AppendItem(hexPane, hexRuns, {colour, text}, 4);
    }
    for (size_t i = 0; i < count; ++i) {
        TrafficRun item = TextItem(direction, bytes[i]);
        AppendItem(textPane, textRuns, item, item.text.size());
    }
}

std::string TrafficText(TrafficDirection direction, const uint8_t* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) text += TextItem(direction, bytes[i]).text;
    return text;
}

std::string TrafficNamer::Name(TrafficDirection direction, const uint8_t* bytes, size_t count) {
    if (direction == TrafficDirection::Sent) {
        // A raw upload's later blocks start anywhere: they name nothing and keep the command.
        const CommandInfo* command =
            FindCommand(std::string_view(reinterpret_cast<const char*>(bytes), count));
        if (!command) return {};
        sent_ = command;
        answered_ = false;
        return HeadText(*command) + " " + command->name;
    }
    if (!sent_ || answered_) return {};
    // Set before the checks, so a chunk that does not match also uses up the frame's one answer.
    answered_ = true;
    const bool carriesCode = count > 8 && bytes[0] == ':' && bytes[8] == sent_->code;
    const bool ownLayout =
        sent_->reply == ReplyCarries::Register || sent_->reply == ReplyCarries::Nibbles;
    if (!carriesCode && !ownLayout) return {};
    return "resposta a " + HeadText(*sent_) + " " + sent_->name;
}

}  // namespace orbidex
