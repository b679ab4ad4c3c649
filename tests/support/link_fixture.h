/*
 * Gives a link test a reset application state, a dialog recorder and a pseudo-terminal peer that
 * plays the printer. A test calls Open, then Send for a frame and Receive for the reply.
 */
#pragma once
#include <gtest/gtest.h>

#include "link/exchange.h"
#include "link/port.h"
#include "platform/dialogs.h"
#include "platform/shutdown.h"
#include "shared/app_state.h"
#include "support/pty_peer.h"

namespace orbidex::test {

// An open link to a scripted peer, with a dialog recorder installed.
class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetAppState();
        SetDialogs(&dialogs);
    }
    void TearDown() override {
        // gtest runs TearDown before the members are destroyed, so the port closes while the peer
        // still exists and nothing global keeps pointing at `dialogs`.
        ClosePort();
        SetTrafficHook(nullptr);
        SetDialogs(nullptr);
        ResetShutdown();
    }
    void Open(int speed = 115200) {
        std::string error;
        ASSERT_EQ(OpenPort(peer.SlavePath(), speed, false, &error), 0) << error;
    }
    void Send(const std::string& frame) {
        SendFrame(reinterpret_cast<const uint8_t*>(frame.data()), frame.size());
    }
    // Takes one reply into `reply` as text.
    uint16_t Receive(ReplyWait wait, std::string* reply = nullptr) {
        uint16_t n = ReceiveReply(area, wait);
        if (reply) reply->assign(reinterpret_cast<const char*>(area), n);
        return n;
    }

    PtyPeer peer;
    RecordingDialogs dialogs;
    uint8_t area[kChunkSize] = {};
};

}  // namespace orbidex::test
