#pragma once
// The open port as the reader thread and the exchange share it (internal to the link).
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial_port.h"

namespace orbidex {

struct LinkChannel {
    LinkChannel() = default;
    LinkChannel(const LinkChannel&) = delete;
    LinkChannel& operator=(const LinkChannel&) = delete;
    // Stops the reader if ClosePort did not (process exit with the port open).
    ~LinkChannel() {
        if (!reader.joinable()) return;
        port->Wake();
        reader.join();
    }

    std::unique_ptr<SerialPort> port;
    std::string name;  // the COM name it was opened by
    int speed = 0;
    int intervalMs = 0;
    std::thread reader;

    // Guarded by `mutex`; `ready` is signalled when a chunk is queued, the reader ends or the
    // port is closing.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<std::vector<uint8_t>> chunks;
    size_t queuedBytes = 0;
    bool readerEnded = false;
    // A chunk has begun arriving and is not yet complete (the line is still busy with it).
    bool receiving = false;
    bool closing = false;
    bool overflowing = false;
    uint64_t droppedBytes = 0;

    // Empties the queue (caller holds `mutex`).
    void DropQueued() {
        chunks.clear();
        queuedBytes = 0;
    }
};

// The open port, or nullptr. Holding the pointer keeps the channel alive (not the port open).
std::shared_ptr<LinkChannel> CurrentChannel();

}  // namespace orbidex
