/*
 * Stores numbers as name=value lines under one group of an INI file, and holds the pointer to the
 * store the whole process uses. A read loads the file, splits it with Lines and looks the name up
 * with FindKey. A write does the same, changes or adds one line in memory, then joins the lines
 * and replaces the file. Nothing is cached between calls, and the mutex only orders threads that
 * share one store object.
 */
#include "platform/settings.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace orbidex {
namespace {
MemorySettings gMemory;
std::atomic<SettingsStore*> gStore{nullptr};
}  // namespace

SettingsStore& Settings() {
    // Loaded once, so the null test and the dereference see the same pointer even if SetSettings
    // runs in between.
    SettingsStore* s = gStore.load();
    return s ? *s : gMemory;
}

// Keeps only the pointer, so the caller must keep the store alive while it is installed. Null
// brings gMemory back.
void SetSettings(SettingsStore* store) {
    gStore.store(store);
}

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // With CRLF line ends the '\r' would otherwise stay, and "[TR]\r" would fail the ']' test
        // in IsGroupLine.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool IsGroupLine(const std::string& line) {
    return line.size() >= 2 && line.front() == '[' && line.back() == ']';
}

// The value text of `name` in `group` and its line index, or -1.
long FindKey(const std::vector<std::string>& lines, const std::string& group,
             const std::string& name, std::string* value) {
    bool inGroup = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (IsGroupLine(line)) {
            inGroup = line == "[" + group + "]";
            continue;
        }
        if (!inGroup) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        // Blanks around '=' do not count: "Speed = 5" gives the key "Speed" and the value "5".
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key != name) continue;
        size_t start = eq + 1;
        while (start < line.size() && line[start] == ' ') ++start;
        if (value) *value = line.substr(start);
        // The first match wins, so a read and a write of a duplicated name use the same line.
        return static_cast<long>(i);
    }
    return -1;
}

}  // namespace

std::optional<int32_t> IniFileSettings::ReadInt(const std::string& name) {
    std::lock_guard lock(mutex_);
    std::string text;
    if (!ReadWholeFile(path_, text, nullptr, 1 << 20)) return std::nullopt;
    std::string value;
    if (FindKey(Lines(text), group_, name, &value) < 0) return std::nullopt;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error would look like a new
    // one.
    errno = 0;
    const long number = std::strtol(value.c_str(), &end, 10);
    // For "12x" end stops at the 'x' and the value is refused. The range test matters where long
    // has 64 bits.
    if (value.empty() || *end != '\0' || errno != 0 || number < INT32_MIN || number > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(number);
}

void IniFileSettings::WriteInt(const std::string& name, int32_t value) {
    std::lock_guard lock(mutex_);
    std::string text;
    ReadWholeFile(path_, text, nullptr, 1 << 20);
    std::vector<std::string> lines = Lines(text);
    const std::string line = name + "=" + std::to_string(value);
    const long at = FindKey(lines, group_, name, nullptr);
    if (at >= 0) {
        lines[static_cast<size_t>(at)] = line;
    } else {
        // At the end of the group, or a new group at the end of the file.
        long groupEnd = -1;
        bool inGroup = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (IsGroupLine(lines[i])) inGroup = lines[i] == "[" + group_ + "]";
            // Blank lines do not move groupEnd: for "[TR]", "a=1", "", "[X]" it is 1, so the new
            // line goes in at index 2, before the blank one.
            if (inGroup && !lines[i].empty()) groupEnd = static_cast<long>(i);
        }
        if (groupEnd >= 0) {
            lines.insert(lines.begin() + groupEnd + 1, line);
        } else {
            if (!lines.empty() && !lines.back().empty()) lines.push_back("");
            lines.push_back("[" + group_ + "]");
            lines.push_back(line);
        }
    }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    std::error_code ec;
    std::filesystem::create_directories(Utf8Path(path_).parent_path(), ec);
    // A settings file that cannot be written leaves the defaults in effect, as the window does.
    WriteFileAtomically(path_, out);
}

std::string DefaultSettingsPath() {
    std::string base;
    // A relative path is passed over, as the XDG rules ask.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    return base + "/KESTRA/VORNA.conf";
}

}  // namespace orbidex
