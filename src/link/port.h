#pragma once
// The COM port and its reader thread. At most one port is open; the reader thread collects
// chunks (a read that ends on a quiet read interval or at 2048 bytes) and hands them to
// ReceiveReply through a bounded queue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orbidex {

constexpr size_t kChunkSize = 2048;
// The reader never drops a chunk while the queue holds less than this many bytes.
constexpr size_t kChunkQueueBytes = 256 * 1024;

// Probes "COM1".."COM32" (through the port map) and fills App().PortList in ascending order.
// Returns the number of ports found. `busy` (optional) gets the mapped COM names left out
// because another program holds them.
int ListPorts(std::vector<std::string>* busy = nullptr);
// The COM names the last ListPorts found held by another program (any thread).
std::vector<std::string> LastBusyPorts();
// "COM2 (/dev/ttyUSB0, aberta por minicom, pid 812), COM3 (...)": devices, known holders.
std::string PortsWithDevices(const std::vector<std::string>& names);

// 0 on success, 1 when the port cannot be opened; `error` (optional) gets the reason,
// naming the device. probeOnly opens and closes at once, leaving no port open.
int OpenPort(const std::string& name, int speed, bool probeOnly, std::string* error = nullptr);

// Stops the reader thread (at once) and closes the port. Returns 0.
int ClosePort();

// Discards the driver's pending input and output and every chunk not yet taken.
bool PurgePort();

// True when the CTS line is on. Devices without modem lines (pseudo-terminals) report on
// while the other side is connected and off once it has hung up.
bool IsCtsOn();

bool IsPortOpen();

// The open port's line hung up (a pseudo-terminal whose printer was switched off, an
// unplugged adapter) and its COM name leads to a device again: the printer is back, but only
// a new OpenPort reaches it. Such devices have no CTS to tell it.
bool PortCameBack();

// Closes the open port and opens it again at the same speed: the way back to a printer whose
// line hung up and whose device came back (PortCameBack). False when it cannot be opened (no
// port is open then); `error` (optional) gets the reason.
bool ReopenPort(std::string* error = nullptr);

// The read interval of a line speed, in milliseconds.
int ReadIntervalMs(int speed);

// Bytes received and not yet taken by ReceiveReply (0 when no port is open).
size_t QueuedBytes();

// True while the reader thread runs; it ends when the line hangs up or the port closes.
bool IsReaderRunning();

// Bytes dropped because the chunk queue was full, since the last OpenPort (never silent:
// the reader reports overflow on stderr as well).
uint64_t DroppedChunkBytes();

// When the reader last completed a chunk (its read interval over), in steady-clock
// nanoseconds; 0 before the first. For measuring the time from a reply to the next frame.
uint64_t LastChunkCompletedNs();

// True while the open line has input in hand: bytes in the driver or a chunk arriving (a
// simulated clock must not move on meanwhile). Chunks already queued do not count: they wait
// for their reader, who may be pausing first.
bool LineBusy();

}  // namespace orbidex
