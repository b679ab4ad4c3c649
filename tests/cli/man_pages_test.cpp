// The manual pages follow the programs' own help: every command, option and control line
// that --help lists has its entry in orbidexctl(1) or orbidex-vprinter(1), and every entry
// names something the program still has.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orbidex {
namespace {

// The standard output of `command` (fixed, known-safe words only); the exit status in
// `status`.
std::string RunHelp(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    // status is left untouched when the pipe cannot be opened. Callers start it at -1, so their
    // check for 0 fails and does not pass by accident.
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Reads until fread returns 0, so output longer than the 4,096-byte buffer is collected in
    // pieces.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        out.append(buffer.data(), n);
    // This is a wait status, not a bare exit code; 0 still means a normal exit with code 0.
    const int result = ::pclose(pipe);
    if (status) *status = result;
    return out;
}

// A trailing newline adds no empty line at the end, while blank lines inside the text are kept;
// ListedAfter relies on those to find where a list stops.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One tagged paragraph (.TP) of a manual page: its first word and its whole text.
struct Entry {
    // Only the first word of the tag line, so a tag "--port NAME" is filed under "--port".
    std::string name;
    std::string text;
};

struct Section {
    std::string intro;  // before the first entry
    std::vector<Entry> entries;
};

// The page's sections by title, with roff's escapes and quotes taken out of the text.
std::map<std::string, Section> ReadPage(const std::string& path) {
    // A page that cannot be opened gives an empty map, and the tests then report its entries as
    // lacking.
    std::ifstream in(path);
    std::stringstream raw;
    raw << in.rdbuf();
    // roff writes a hyphen as a backslash and a hyphen; without this step "--port" would never
    // match the spelling in the help.
    std::string text = std::regex_replace(raw.str(), std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
    // Titles of several words may be quoted in the source, and they are looked up later without
    // quotes.
    text = std::regex_replace(text, std::regex("\""), "");
    std::map<std::string, Section> sections;
    Section* current = nullptr;
    Entry* entry = nullptr;
    bool tagNext = false;
    for (const std::string& line : Lines(text)) {
        if (line.rfind(".SH ", 0) == 0) {
            // Map elements do not move, so this pointer stays valid as sections are added. A title
            // that occurs twice continues the same section.
            current = &sections[line.substr(4)];
            entry = nullptr;
            continue;
        }
        // Lines ahead of the first .SH belong to no section and are dropped.
        if (!current) continue;
        if (line == ".TP") {
            current->entries.push_back({});
            // Points into a vector that may reallocate, so it is taken again after each push_back,
            // and a new section clears it.
            entry = &current->entries.back();
            tagNext = true;
            continue;
        }
        std::string body = line;
        // Drops the macro and keeps its arguments: ".B --yes" becomes "--yes", and a bare ".PP"
        // becomes an empty line.
        if (!body.empty() && body[0] == '.') {
            const size_t space = body.find(' ');
            body = space == std::string::npos ? "" : body.substr(space + 1);
        }
        // The line after .TP is the tag. It gives the entry its name and is also added to the text
        // below, so options named in the tag count as mentioned.
        if (entry && tagNext) {
            std::istringstream words(body);
            words >> entry->name;
            tagNext = false;
        }
        (entry ? entry->text : current->intro) += body + "\n";
    }
    return sections;
}

// Options named in a help text: "--word" and switches such as "-MB" or "-o".
std::set<std::string> OptionsIn(const std::string& help) {
    std::set<std::string> options;
    // The hyphen must follow a space, bracket, bar, comma or the start, so "from-printer" does not
    // yield an option "-printer".
    const std::regex option(R"((?:^|[\s\[\](|,])(--?[A-Za-z][A-Za-z0-9-]*))");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert((*it)[1]);
    // The pages are not required to describe --help for each command.
    options.erase("--help");
    return options;
}

bool Mentions(const std::string& text, const std::string& word) {
    // Tries each occurrence until one stands alone as a word. A text that has only "--port-name"
    // does not mention "--port", because the hyphen after it counts as part of the word.
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const auto isWordChar = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
        };
        const bool startOk = at == 0 || !isWordChar(text[at - 1]);
        const size_t end = at + word.size();
        const bool endOk = end >= text.size() || !isWordChar(text[end]);
        if (startOk && endOk) return true;
    }
    return false;
}

// The first words of the indented lines of `help` after the line that starts with
// `heading`, up to the next unindented line.
std::vector<std::string> ListedAfter(const std::string& help, const std::string& heading,
                                     const std::regex& item) {
    std::vector<std::string> names;
    bool inside = false;
    for (const std::string& line : Lines(help)) {
        if (line.rfind(heading, 0) == 0) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        // Blank or unindented lines directly after the heading are skipped; once a name has been
        // found, the next such line ends the list.
        if (line.empty() || line[0] != ' ') {
            if (!names.empty()) break;
            continue;
        }
        std::smatch m;
        // An indented line that does not fit the pattern, such as a wrapped description, is passed
        // over without ending the list. The pattern must have a first group, which is the name.
        if (std::regex_search(line, m, item)) names.push_back(m[1]);
    }
    return names;
}

TEST(ManPages, OrbidexctlCoversEveryCommandAndOption) {
    int status = -1;
    const std::string help = RunHelp(ORBIDEXCTL " --help", &status);
    ASSERT_EQ(status, 0);
    // The name needs exactly two spaces before it and at least two after it, so deeper-indented
    // continuation lines are not taken for commands.
    const std::vector<std::string> commands =
        ListedAfter(help, "Comandos:", std::regex(R"(^  ([a-z0-9][a-z0-9-]*)  )"));
    ASSERT_FALSE(commands.empty()) << help;

    const auto page = ReadPage(ORBIDEX_MAN_DIR "/orbidexctl.1");
    // Options in the general help may be described anywhere on the page, so all its text is joined
    // for the search.
    std::string whole;
    for (const auto& [title, section] : page) {
        whole += section.intro;
        for (const Entry& e : section.entries) whole += e.text;
    }
    for (const std::string& option : OptionsIn(help))
        EXPECT_TRUE(Mentions(whole, option)) << "orbidexctl(1) lacks " << option;

    // Every command has an entry in a command section, with each of its options in the
    // entry or in the section's introduction (the printer options shared by all).
    std::set<std::string> documented;
    for (const auto& [title, section] : page) {
        // Commands may be spread over several sections, so a title only has to begin with this
        // word.
        if (title.rfind("COMANDOS", 0) != 0) continue;
        for (const Entry& e : section.entries) documented.insert(e.name);
    }
    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        std::string text;
        bool found = false;
        for (const auto& [title, section] : page) {
            if (title.rfind("COMANDOS", 0) != 0) continue;
            bool here = false;
            for (const Entry& e : section.entries) {
                if (e.name != command) continue;
                // Several entries can share a first word, as subcommands do; their texts add up
                // before the options are checked.
                text += e.text;
                here = found = true;
            }
            // The introduction is added once per section, and only for sections that have an entry
            // for this command.
            if (here) text += section.intro;
        }
        EXPECT_TRUE(found) << "orbidexctl(1) has no entry for the command \"" << command << "\"";
        // Without an entry each option would fail as well and bury the one useful message.
        if (!found) continue;
        const std::string usage = RunHelp(ORBIDEXCTL " " + command + " --help", &status);
        EXPECT_EQ(status, 0);
        for (const std::string& option : OptionsIn(usage))
            EXPECT_TRUE(Mentions(text, option))
                << "orbidexctl(1) does not give " << command << " its option " << option;
    }
    // The reverse direction: an entry left behind after its command was removed fails here.
    for (const std::string& name : documented)
        EXPECT_NE(std::find(commands.begin(), commands.end(), name), commands.end())
            << "orbidexctl(1) documents \"" << name << "\", which orbidexctl --help does not list";
}

TEST(ManPages, OrbidexVprinterCoversEveryOptionAndControlLine) {
    int status = -1;
    const std::string help = RunHelp(ORBIDEX_VPRINTER " --help", &status);
    ASSERT_EQ(status, 0);
    const std::regex option(R"(^  (--[a-z][a-z-]*))");
    std::vector<std::string> options = ListedAfter(help, "Opções:", option);
    const std::vector<std::string> faults = ListedAfter(help, "Falhas:", option);
    // The help lists fault options under their own heading, while the page keeps both kinds in one
    // section, so the lists are joined before comparing.
    options.insert(options.end(), faults.begin(), faults.end());
    const std::vector<std::string> controls =
        ListedAfter(help, "Linhas de controle", std::regex(R"(^  ([a-z][a-z-]*))"));
    // If a heading in the help changed, its list would be empty and the loops over it would check
    // nothing; these assertions prevent that.
    ASSERT_FALSE(options.empty()) << help;
    ASSERT_FALSE(controls.empty()) << help;

    const auto page = ReadPage(ORBIDEX_MAN_DIR "/orbidex-vprinter.1");
    // A missing section gives an empty set, so the loops below name each entry that is lacking.
    const auto names = [&](const std::string& title) {
        std::set<std::string> found;
        auto it = page.find(title);
        if (it != page.end())
            for (const Entry& e : it->second.entries) found.insert(e.name);
        return found;
    };
    const std::set<std::string> pageOptions = names("OPÇÕES");
    const std::set<std::string> pageControls = names("LINHAS DE CONTROLE");
    for (const std::string& o : options)
        EXPECT_TRUE(pageOptions.count(o)) << "orbidex-vprinter(1) lacks the option " << o;
    for (const std::string& c : controls)
        EXPECT_TRUE(pageControls.count(c)) << "orbidex-vprinter(1) lacks the control line " << c;
    // The same sets compared the other way round, to catch entries for options the program no
    // longer has.
    for (const std::string& o : pageOptions)
        EXPECT_NE(std::find(options.begin(), options.end(), o), options.end())
            << "orbidex-vprinter(1) documents " << o << ", which --help does not list";
    for (const std::string& c : pageControls)
        EXPECT_NE(std::find(controls.begin(), controls.end(), c), controls.end())
            << "orbidex-vprinter(1) documents the control line " << c
            << ", which --help does not list";
}

}  // namespace
}  // namespace orbidex
