#pragma once
// The programming as one JSON shape, whether it was read from the printer (read-programming)
// or from a configuration file (c2k show): typed values, null for what the source does not
// hold or could not read.
#include <nlohmann/json.hpp>

#include "commands/programming_report.h"
#include "programming/config_record.h"

namespace orbidex::cli {

enum class ProgrammingSource { Printer, File };

// A file holds no clock, operator, decimals, currency symbol, daylight saving, truncation,
// transport mode, emulation, code page or logo: those are null for ProgrammingSource::File.
nlohmann::json ProgrammingJson(const ProgrammingSnapshot& snapshot, ProgrammingSource source);

// What a configuration record holds, in the printer's read-back terms (texts as UTF-8).
ProgrammingSnapshot SnapshotFromRecord(const ConfigRecord& record);

}  // namespace orbidex::cli
