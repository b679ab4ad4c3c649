#pragma once
// The traffic viewer's rendering as coloured runs, so that the window only appends them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "link/command_table.h"
#include "link/exchange.h"

namespace orbidex {

enum class TrafficColour { Blue, Red, Black };

struct TrafficRun {
    TrafficColour colour;
    std::string text;  // "\n" for a line break
};

// The longest line of either pane.
constexpr size_t kTrafficLineLength = 67;

// One pane's current line length (its only state).
struct TrafficPane {
    size_t lineLength = 0;
};

// The text shown for one byte in the text pane, and its colour.
TrafficRun TextItem(TrafficDirection direction, uint8_t byte);

// Appends the runs for `bytes` to `hexRuns` and `textRuns`, breaking lines as the panes do.
// Adjacent items of one colour are merged into one run.
void RenderTraffic(TrafficDirection direction, const uint8_t* bytes, size_t count,
                   TrafficPane& hexPane, std::vector<TrafficRun>& hexRuns, TrafficPane& textPane,
                   std::vector<TrafficRun>& textRuns);

// The text pane's rendering of a reply or frame as plain text (orbidexctl).
std::string TrafficText(TrafficDirection direction, const uint8_t* bytes, size_t count);

// Names the traffic by the command table: a sent frame by its head ("FS F 200 Abre cupom
// fiscal"), the first chunk after it as that command's answer ("resposta a FS F 200 ...") when
// its byte 8 holds the command's code, or when the command is one whose answer has a layout of
// its own (a register read, the status request). The code alone does not tell the letter, so a
// reply is only named after the frame it answers. Empty for what the table does not know.
class TrafficNamer {
  public:
    std::string Name(TrafficDirection direction, const uint8_t* bytes, size_t count);

  private:
    const CommandInfo* sent_ = nullptr;
    bool answered_ = true;
};

}  // namespace orbidex
