#pragma once
// `--text` of read-mf and read-mfd: the downloaded print stream turned into text the way the
// reading screens do it (in place, or from the raw file kept with `--raw` into the output).
#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <vector>

namespace orbidex::cli {

struct TextOptions {
    bool text = false;
    std::string raw;  // the raw stream's own file, when kept
};

// Declares "--text" and "--raw ARQUIVO".
void AddTextOptions(CLI::App& app, TextOptions& options);
// 2 (after saying why) when --raw came without --text, else 0.
int CheckTextOptions(const TextOptions& options);
// Where the download goes: the --raw file, a file of its own beside a text output (the text
// file is only ever replaced by text), or the output itself without --text.
std::string DownloadTarget(const TextOptions& options, const std::string& output);
// A download that stopped early and kept bytes: with --text, says that the output was left as
// it was and which file holds the raw bytes.
void TellPartialKept(const TextOptions& options, const std::string& output,
                     const std::string& downloaded, uint64_t bytes);
// Converts `downloaded` into `output`; the partial-stream file goes once the text is written
// (a --raw file stays). Exit status.
int ConvertReading(const TextOptions& options, const std::string& downloaded,
                   const std::string& output);

}  // namespace orbidex::cli
