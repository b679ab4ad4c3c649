// Replies that must be heard as they are: a raw upload refused after its first block, and the
// two reply bytes of the "Código de Erro (Modo n)" messages.
#include <gtest/gtest.h>

#include <string>

#include "commands/programming.h"
#include "link/error_report.h"
#include "support/link_fixture.h"

namespace orbidex {
namespace {

using test::ToBytes;

class RawUpload : public test::LinkTest {};

TEST_F(RawUpload, RefusalAfterTheFirstBlockIsThePrintersOwnError) {
    Open(57600);
    // The printer refuses as soon as the first 500-byte block is in; the later blocks get no
    // answer of their own.
    peer.QueueReply(
        ":00061"
        "00\xEA");
    const std::string logo(1200, 'L');
    EXPECT_FALSE(UploadLogo(reinterpret_cast<const uint8_t*>(logo.data()), logo.size()));
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_NE(dialogs.Messages()[0].text.find("ERRO: 061"), std::string::npos)
        << dialogs.Messages()[0].text;
}

TEST(ModeErrorCode, TheTwoReplyBytesAsText) {
    struct Case {
        std::string reply;
        std::string shown;
    };
    for (const Case& c : {Case{":E01", "01"}, Case{":E\xC9\x41", "ÉA"},
                          Case{std::string(":E\0\x0D", 4), "<00><0D>"}, Case{":E7", "7<00>"},
                          Case{"", "sem resposta"}}) {
        EXPECT_EQ(ModeErrorCode(reinterpret_cast<const uint8_t*>(c.reply.data()), c.reply.size()),
                  c.shown)
            << c.reply;
    }
}

}  // namespace
}  // namespace orbidex
