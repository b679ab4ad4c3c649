// The bash completion reads the commands and their options (--json and --all included) from
// orbidexctl's help. What it still names itself (the commands whose files it knows, the options
// whose values it offers, those speeds and models) must be what orbidexctl has.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "session/detection.h"
#include "shared/printer_model.h"

namespace orbidex {
namespace {

// The command goes through the shell, so it may carry arguments. Its stderr and exit status are
// dropped, and a failed popen gives an empty string, so callers have to check that what they
// parsed is not empty.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    for (size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    ::pclose(pipe);
    return out;
}

// The text of the `case "$word" in ... esac` block of the script.
std::string CaseBlock(const std::string& script, const std::string& word) {
    // The block ends at the first "esac" after the start, so a case nested inside it would cut it
    // short. With no "esac" at all, substr clamps the oversized count and returns the rest of the
    // script.
    const size_t start = script.find("case \"$" + word + "\" in");
    if (start == std::string::npos) return {};
    return script.substr(start, script.find("esac", start) - start);
}

// Collects capture group 1 of each match, so a pattern needs at least one group. The set drops
// duplicates and order, which lets callers compare results with ==.
std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it)
        found.insert((*it)[1]);
    return found;
}

TEST(Completion, NamesOnlyWhatOrbidexctlHas) {
    std::ifstream in(ORBIDEX_MAN_DIR "/../completion/orbidexctl");
    std::stringstream text;
    text << in.rdbuf();
    const std::string script = text.str();
    ASSERT_FALSE(script.empty());

    const std::string help = Output(ORBIDEXCTL " --help");
    // A command is a name indented by exactly two spaces and followed by at least two more.
    const std::set<std::string> commands =
        Matches(help, std::regex(R"((?:^|\n)  ([a-z0-9][a-z0-9-]*)  )"));
    ASSERT_GE(commands.size(), 10u) << help;
    std::set<std::string> options;
    // Options of all commands are pooled: the check below is that some command has the option, not
    // which one.
    for (const std::string& command : commands)
        for (const std::string& option :
             Matches(Output(ORBIDEXCTL " " + command + " --help"),
                     std::regex(R"((?:^|[\s\[(|])(--[a-z][a-z0-9-]*))")))
            options.insert(option);

    // Commands with file arguments: "c2k)", "convert-stream | read-mf | read-mfd)".
    const std::string byCommand = CaseBlock(script, "command");
    std::set<std::string> named;
    // The outer pattern takes a whole label, such as "convert-stream | read-mf | read-mfd", and
    // the inner one splits it into three names. A "*)" label does not match.
    for (const std::string& pattern :
         Matches(byCommand, std::regex(R"(\n\s+([a-z][a-z0-9 |-]*)\))")))
        for (const std::string& name : Matches(pattern, std::regex("([a-z0-9-]+)")))
            named.insert(name);
    ASSERT_FALSE(named.empty());
    for (const std::string& command : named)
        EXPECT_TRUE(commands.count(command)) << "the completion names the command " << command;

    const std::string byOption = CaseBlock(script, "prev");
    const std::set<std::string> valued = Matches(byOption, std::regex(R"((--[a-z][a-z-]*)\))"));
    ASSERT_FALSE(valued.empty());
    for (const std::string& option : valued)
        EXPECT_TRUE(options.count(option)) << "the completion offers values for " << option;

    std::smatch m;
    // "." stops at a line end, so the -W list must be on the first non-blank line after
    // "--speed)". The raw string needs its own delimiter because the pattern contains )".
    ASSERT_TRUE(std::regex_search(byOption, m, std::regex(R"re(--speed\)\s*\n.*-W "([0-9 ]+)")re")));
    std::set<std::string> speeds;
    for (int speed : kDetectionSpeeds) speeds.insert(std::to_string(speed));
    EXPECT_EQ(Matches(m[1].str(), std::regex("([0-9]+)")), speeds);

    ASSERT_TRUE(std::regex_search(byOption, m, std::regex(R"(--model\)[\s\S]*?-W \$'([^']*)')")));
    std::set<std::string> models;
    for (const ModelInfo& model : Models()) models.insert(model.text);
    // The script separates models with a literal backslash and n, and the last has none after it.
    // Appending one lets A\nB yield both A and B; spaces inside a name are kept.
    EXPECT_EQ(Matches(m[1].str() + "\\n", std::regex(R"(([^\\]+)\\n)")), models);
}

}  // namespace
}  // namespace orbidex
