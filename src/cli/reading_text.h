#pragma once
// `--text` of read-mf and read-mfd: the downloaded print stream turned into text the way the
// reading screens do it (in place, or from the raw file kept with `--raw` into the output).
#include <string>
#include <vector>

namespace orbidex::cli {

struct TextOptions {
    bool text = false;
    std::string raw;  // the raw stream's own file, when kept
};

// Takes "--text" and "--raw FILE" out of args; 2 (after saying why) on a misuse, else 0.
int TakeTextOptions(std::vector<std::string>& args, TextOptions& options);
// Converts `downloaded` into `output` (the same file when no --raw); exit status.
int ConvertReading(const std::string& downloaded, const std::string& output);

extern const char* const kTextOptionsHelp;

}  // namespace orbidex::cli
