#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "link/command_table.h"

namespace orbidex {
namespace {

TEST(CommandTable, EachHeadNamesOneCommand) {
    std::set<std::tuple<uint8_t, char, uint8_t>> heads;
    for (const CommandInfo& c : Commands()) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(heads.insert({c.control, c.letter, c.code}).second);
        EXPECT_EQ(&Command(c.id), &c);
        const std::string frame{static_cast<char>(c.control), c.letter, static_cast<char>(c.code)};
        EXPECT_EQ(FindCommand(frame), &c);
        EXPECT_NE(std::string(c.name), "");
    }
    EXPECT_EQ(FindCommand(std::string("\x1C"
                                      "F")),
              nullptr);
    EXPECT_EQ(FindCommand(0x1C, 'F', 207), nullptr);
}

}  // namespace
}  // namespace orbidex
