/*
 * Checks that the default path of the bank table comes out the same with or without a trailing
 * slash, and that a table is read back byte for byte, while a missing or oversized file is
 * refused.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/atomic_file.h"
#include "commands/bank_table.h"

using namespace orbidex;

namespace {

TEST(BankTable, DefaultPathAndContentUnchanged) {
    EXPECT_EQ(DefaultBankTablePath("/opt/orbidex/"), "/opt/orbidex/c2k/bancos.txt");
    EXPECT_EQ(DefaultBankTablePath("/opt/orbidex"), "/opt/orbidex/c2k/bancos.txt");
    std::string dir =
        std::filesystem::temp_directory_path() / ("orbidex-bank-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The length 15 takes in the literal's own terminator, so the content holds two NUL bytes
    // besides 0xFF.
    std::string content("001;BANCO\r\n\0\xFF;", 15);
    ASSERT_TRUE(WriteFileAtomically(dir + "/bancos.txt", content));
    std::string data, error;
    ASSERT_TRUE(ReadBankTable(dir + "/bancos.txt", data, &error)) << error;
    EXPECT_EQ(data, content);
    EXPECT_FALSE(ReadBankTable(dir + "/none.txt", data, &error));
    // One byte over the limit.
    ASSERT_TRUE(WriteFileAtomically(dir + "/huge.txt", std::string(kMaxBankTableSize + 1, 'x')));
    EXPECT_FALSE(ReadBankTable(dir + "/huge.txt", data, &error));
    EXPECT_NE(error.find("arquivo grande demais"), std::string::npos) << error;
    std::filesystem::remove_all(dir);
}

}  // namespace
