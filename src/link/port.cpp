/*
 * Owns the one open serial port and the reader thread that feeds its queue. Opening builds a
 * channel, starts the reader on it and publishes it; the reader queues each completed read and
 * wakes whoever waits on the channel, until closing or a hang-up ends it. Other functions take a
 * shared copy of the channel pointer, so closing in another thread cannot free it under them. The
 * port scan is separate: it probes the mapped names and remembers which were busy.
 */
#include "link/port.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "link/link_channel.h"
#include "platform/port_map.h"
#include "shared/app_state.h"

namespace orbidex {
namespace {

std::mutex gChannelMutex;
std::shared_ptr<LinkChannel> gChannel;
// Kept outside the channel so that the count can still be read after ClosePort; the next
// successful OpenPort sets it back to zero.
std::atomic<uint64_t> gDroppedBytes{0};
std::mutex gBusyMutex;
std::vector<std::string> gBusyPorts;
std::atomic<uint64_t> gLastChunkNs{0};

// Queues one completed read; a full queue drops the chunk and says so.
void Publish(LinkChannel& channel, const uint8_t* data, size_t length) {
    std::lock_guard lock(channel.mutex);
    channel.receiving = false;
    // A chunk is queued whole or dropped whole, so the queue holds no truncated reply. One that
    // exactly fills the limit still fits.
    if (channel.queuedBytes + length > kChunkQueueBytes) {
        channel.droppedBytes += length;
        gDroppedBytes += length;
        if (!channel.overflowing)
            std::fprintf(stderr, "orbidex: %s: fila de recepção cheia, dados descartados\n",
                         channel.port->Device().c_str());
        channel.overflowing = true;
        return;
    }
    // The first chunk that fits again ends the overflow. The total printed covers every drop since
    // the port was opened, not just this run.
    if (channel.overflowing) {
        std::fprintf(stderr, "orbidex: %s: %llu bytes descartados ao todo\n",
                     channel.port->Device().c_str(),
                     static_cast<unsigned long long>(channel.droppedBytes));
        channel.overflowing = false;
    }
    gLastChunkNs.store(
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count()),
        std::memory_order_relaxed);
    channel.chunks.emplace_back(data, data + length);
    channel.queuedBytes += length;
    channel.ready.notify_all();
}

// The reader thread: one chunk per read, until ClosePort wakes it or the line hangs up.
void SerialInThread(LinkChannel* channel) {
    uint8_t ReceiveArea[kChunkSize];
    // A wait that runs out while a reply is arriving is stretched until the chunk is complete.
    auto started = [channel] {
        std::lock_guard lock(channel->mutex);
        channel->receiving = true;
        channel->ready.notify_all();
    };
    for (;;) {
        size_t length = 0;
        auto result = channel->port->ReadChunk(ReceiveArea, sizeof ReceiveArea, channel->intervalMs,
                                               &length, started);
        // Bytes that came together with a hang-up are still queued before the loop ends; a read
        // cut short by Wake is discarded because the port is closing.
        if (length > 0 && result != SerialPort::ReadResult::Woken)
            Publish(*channel, ReceiveArea, length);
        if (result != SerialPort::ReadResult::Chunk) break;
    }
    // Without this signal a caller waiting for a reply would sit out its whole time-out on a dead
    // line.
    std::lock_guard lock(channel->mutex);
    channel->receiving = false;
    channel->readerEnded = true;
    channel->ready.notify_all();
}

}  // namespace

// Busy means a chunk is half received or input is waiting that the reader has not taken yet. The
// channel's lock is released before the port is asked, so the reader is not held up.
bool LineBusy() {
    auto channel = CurrentChannel();
    if (!channel) return false;
    {
        std::lock_guard lock(channel->mutex);
        if (channel->receiving) return true;
        if (channel->readerEnded || channel->closing) return false;
    }
    return channel->port->InputPending();
}

std::shared_ptr<LinkChannel> CurrentChannel() {
    std::lock_guard lock(gChannelMutex);
    return gChannel;
}

// The value is handed to ReadChunk for every read. It does not fall steadily with speed: 9600
// gives 50, 38400 gives 25, and a speed not listed, such as 115200, gives 120.
int ReadIntervalMs(int speed) {
    switch (speed) {
        case 1200:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
            return 50;
        case 38400:
        case 57600:
            return 25;
        case 230400:
            return 80;
        default:
            return 120;
    }
}

// Replaces App().PortList with the ports that could be probed and returns their count. Ports that
// fail with EBUSY go to the busy list; those that fail otherwise appear in neither.
int ListPorts(std::vector<std::string>* busy) {
    struct Found {
        int number;
        std::string name;
    };
    std::vector<Found> found;
    std::vector<Found> held;
    for (const auto& entry : PortMap()) {
        if (entry.name.size() < 4 || entry.name.compare(0, 3, "COM") != 0) continue;
        int number = std::atoi(entry.name.c_str() + 3);
        // Rebuilding the name rejects what atoi lets through: "COM07" and "COM7x" both read as 7,
        // but neither equals "COM7".
        if (number < 1 || number > kMaxPorts || entry.name != "COM" + std::to_string(number))
            continue;
        int err = 0;
        if (SerialPort::Probe(entry.device, nullptr, &err))
            found.push_back({number, entry.name});
        else if (err == EBUSY)
            held.push_back({number, entry.name});
    }
    // Sorted by number because as text "COM10" would come before "COM2".
    auto byNumber = [](const Found& a, const Found& b) { return a.number < b.number; };
    std::sort(found.begin(), found.end(), byNumber);
    std::sort(held.begin(), held.end(), byNumber);
    std::vector<std::string> heldNames;
    for (const auto& h : held) heldNames.push_back(h.name);
    if (busy) *busy = heldNames;
    {
        std::lock_guard lock(gBusyMutex);
        gBusyPorts = std::move(heldNames);
    }
    auto& list = App().PortList;
    list.clear();
    for (const auto& f : found) list.push_back(f.name);
    return static_cast<int>(list.size());
}

std::vector<std::string> LastBusyPorts() {
    std::lock_guard lock(gBusyMutex);
    return gBusyPorts;
}

// Gives for example "COM2 (/dev/ttyUSB0), COM5 (?)", with "?" for a name that no longer maps to a
// device; the holders are added inside the brackets when known.
std::string PortsWithDevices(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        const std::optional<std::string> device = PortDevice(name);
        const std::string holders = device ? SerialPort::HolderText(*device) : std::string();
        text += (text.empty() ? "" : ", ") + name + " (" + device.value_or("?") +
                (holders.empty() ? "" : ", aberta por " + holders) + ")";
    }
    return text;
}

// Returns 0 on success and 1 on failure. A probe leaves the open channel alone, so it may be asked
// while another port is open.
int OpenPort(const std::string& name, int speed, bool probeOnly, std::string* error) {
    std::optional<std::string> device = PortDevice(name);
    if (!device) {
        if (error) *error = name + ": porta inexistente";
        return 1;
    }
    if (probeOnly) return SerialPort::Probe(*device, error) ? 0 : 1;

    // Held until the new channel is published, so two callers cannot both find no port open and
    // each start a reader.
    std::lock_guard lock(gChannelMutex);
    if (gChannel) {
        if (error)
            *error = *device + ": outra porta já está aberta (" + gChannel->port->Device() + ")";
        return 1;
    }
    auto port = SerialPort::Open(*device, speed, error);
    if (!port) return 1;
    auto channel = std::make_shared<LinkChannel>();
    channel->port = std::move(port);
    channel->name = name;
    channel->speed = speed;
    channel->intervalMs = ReadIntervalMs(speed);
    gDroppedBytes = 0;
    // The channel's fields are filled in before this line because the reader uses port and
    // intervalMs without a lock. A raw pointer is enough: ClosePort and the channel's destructor
    // both join the reader before the channel is freed.
    channel->reader = std::thread(SerialInThread, channel.get());
    gChannel = std::move(channel);
    return 0;
}

// Taking the channel out first makes new callers see a closed port. Then `closing` releases anyone
// waiting for a chunk, Wake ends the read in progress, and the join follows with no lock held,
// since the reader needs the channel's mutex to finish. Closing twice is harmless: the second call
// finds nothing and returns 0.
int ClosePort() {
    std::shared_ptr<LinkChannel> channel;
    {
        std::lock_guard lock(gChannelMutex);
        channel = std::move(gChannel);
    }
    if (!channel) return 0;
    {
        std::lock_guard lock(channel->mutex);
        channel->closing = true;
        channel->ready.notify_all();
    }
    channel->port->Wake();
    if (channel->reader.joinable()) channel->reader.join();
    return 0;
}

bool PurgePort() {
    auto channel = CurrentChannel();
    if (!channel) return false;
    // Purged before the queue is emptied, so a chunk the reader queues between the two steps is
    // dropped as well. The result is the port's alone; the queue is emptied either way.
    bool accepted = channel->port->Purge();
    std::lock_guard lock(channel->mutex);
    channel->DropQueued();
    return accepted;
}

bool IsCtsOn() {
    auto channel = CurrentChannel();
    return channel && channel->port->IsCtsOn();
}

bool IsPortOpen() {
    return CurrentChannel() != nullptr;
}

// True when the open line has hung up and its COM name leads to a present device again. The name
// is looked up anew instead of reusing the old device path.
bool PortCameBack() {
    auto channel = CurrentChannel();
    if (!channel || !channel->port->HungUp()) return false;
    std::optional<std::string> device = PortDevice(channel->name);
    return device && SerialPort::DevicePresent(*device);
}

// Name and speed are copied first because ClosePort gives up the channel that holds them. If
// opening then fails, the port stays closed and a further call has no name to reopen.
bool ReopenPort(std::string* error) {
    std::string name;
    int speed = 0;
    if (auto channel = CurrentChannel()) {
        name = channel->name;
        speed = channel->speed;
    }
    if (name.empty()) {
        if (error) *error = "nenhuma porta aberta";
        return false;
    }
    ClosePort();
    return OpenPort(name, speed, false, error) == 0;
}

size_t QueuedBytes() {
    auto channel = CurrentChannel();
    if (!channel) return 0;
    std::lock_guard lock(channel->mutex);
    return channel->queuedBytes;
}

// False both without an open port and after a hang-up, when the channel still exists but its
// reader has ended.
bool IsReaderRunning() {
    auto channel = CurrentChannel();
    if (!channel) return false;
    std::lock_guard lock(channel->mutex);
    return !channel->readerEnded;
}

uint64_t DroppedChunkBytes() {
    return gDroppedBytes.load();
}

// Steady-clock time, comparable only with other steady-clock readings; 0 until a first chunk is
// queued. Dropped chunks do not move it, and reopening does not reset it.
uint64_t LastChunkCompletedNs() {
    return gLastChunkNs.load(std::memory_order_relaxed);
}

}  // namespace orbidex
