#pragma once
// A scripted printer on the master side of a pseudo-terminal, for link and command tests.
// The code under test opens SlavePath() like a serial device; the peer reads each frame it
// writes and answers from a script: queued replies, or a responder function. A reply is a
// list of parts, each written after its own pause, so a test can split a reply by silence.
#include <poll.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orbidex::test {

using Bytes = std::vector<uint8_t>;
Bytes ToBytes(const std::string& text);

struct ReplyPart {
    Bytes bytes;
    int pauseBeforeMs = 0;
};
using Reply = std::vector<ReplyPart>;

class PtyPeer {
  public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    // The device the code under test opens ("/dev/pts/N").
    const std::string& SlavePath() const { return slavePath_; }
    // The line speed the other side configured, in bit/s (0 when unknown).
    int LineSpeed() const;
    // Answer only while the other side's line speed is `speed` (0: any speed, the default).
    void AnswerOnlyAt(int speed);

    // Replies given in order, one per received frame; with none queued the responder (if
    // any) answers, otherwise the peer stays silent.
    void QueueReply(Reply reply);
    void QueueReply(const std::string& text) { QueueReply(Reply{{ToBytes(text), 0}}); }
    void SetResponder(std::function<Reply(const Bytes& frame)> responder);

    // Writes at once, unasked.
    void Send(const Bytes& bytes);

    // Frames received so far (one per read burst).
    std::vector<Bytes> Frames() const;
    // Waits until at least `count` frames arrived; false after `timeoutMs`.
    bool WaitForFrames(size_t count, int timeoutMs = 5000) const;

    // Closes the master: the line hangs up for the other side. The peer stays silent after.
    void HangUp();
    bool IsHungUp() const;

  private:
    void Run();
    void WriteAll(const Bytes& bytes);
    void CloseLine();

    int master_ = -1;
    int slaveKeep_ = -1;  // keeps the slave side alive until the code under test opens it
    int stopFd_ = -1;
    int hangUpFd_ = -1;
    std::string slavePath_;
    std::thread thread_;

    mutable std::mutex mutex_;
    mutable std::condition_variable framesChanged_;
    std::deque<Reply> replies_;
    std::function<Reply(const Bytes&)> responder_;
    std::vector<Bytes> frames_;
    int answerSpeed_ = 0;
    bool hungUp_ = false;
    std::mutex writeMutex_;
};

}  // namespace orbidex::test
