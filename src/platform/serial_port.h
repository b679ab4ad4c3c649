#pragma once
// A serial device, raw 8N1 and exclusive, with a wake-up so that a blocked reader can be
// stopped at once. On Linux on termios: the same on ttyS/ttyUSB/ttyACM and on pseudo-terminals
// (which have no modem lines). On Windows on the communication API: overlapped reads that the
// driver ends on the read interval (SetCommTimeouts), exclusive by share mode 0 and PortLock.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orbidex {

// The system's speed constant for a rate in bit/s; 0 when the platform has none.
unsigned SpeedConstant(int bitsPerSecond);

#ifdef _WIN32
// A port is one program's at a time. Windows drivers refuse a second open of a port, but not
// every driver does (Wine's does not), so every open also holds a named object per port, for
// as long as the port is open, in whichever thread closes it.
class PortLock {
  public:
    // Held, or not when another program (or this one) holds the port.
    static PortLock Take(const std::string& device);
    PortLock() = default;
    PortLock(PortLock&& other) noexcept;
    PortLock& operator=(PortLock&& other) noexcept;
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
    ~PortLock();
    bool Held() const { return held_; }

  private:
    void* handle_ = nullptr;
    void* holder_ = nullptr;  // a named note of who holds the port: "orbidexctl.exe, pid 1234"
    bool held_ = false;
};
#endif

// What this process moved through SerialPort on one device, and how many of its ports have it
// open: a simulated clock compares them with the other end's own counts, so that bytes still
// on their way (a pseudo-terminal hands them over a little later) keep time from moving on.
struct LineCounts {
    uint64_t written = 0;
    uint64_t read = 0;
    int open = 0;
};

class SerialPort {
  public:
    // The counts of the device `deviceId` (its st_rdev); zero when never opened.
    static LineCounts CountsFor(uint64_t deviceId);

    // Opens and configures `device`. On failure returns nullptr and puts
    // "<device>: <reason>" into `error`.
    static std::unique_ptr<SerialPort> Open(const std::string& device, int bitsPerSecond,
                                            std::string* error);
    // Opens for reading and writing and closes again: true when the device is there and free.
    // `errorCode` (optional) gets the errno of a failure (EBUSY: another program holds it,
    // by a lock, TIOCEXCL or a plain open; `error` then names it where it can be known).
    static bool Probe(const std::string& device, std::string* error, int* errorCode = nullptr);
    // The other programs that have the device open, as "name, pid N" (where the system lets
    // this process see them); empty when none is known.
    static std::vector<std::string> Holders(const std::string& device);
    // Holders() joined by "; ".
    static std::string HolderText(const std::string& device);
    // The device exists (again) as a serial device.
    static bool DevicePresent(const std::string& device);

    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    enum class ReadResult { Chunk, Woken, HungUp };
    // Waits without limit for the first byte, then reads until the line has been quiet for
    // `intervalMs` or `capacity` bytes have arrived. Woken: Wake() was called (nothing read).
    // HungUp: the device vanished or failed; `*length` may still hold bytes read before.
    // `started` (optional) is called once, when the chunk's first bytes have arrived.
    ReadResult ReadChunk(uint8_t* buffer, size_t capacity, int intervalMs, size_t* length,
                         const std::function<void()>& started = {});
    // Makes the current and every later ReadChunk return Woken.
    void Wake();
    // Bytes wait in the driver, or ReadChunk is taking some: the line is not quiet.
    bool InputPending() const;

    // Writes all bytes (any thread; one frame at a time). False on failure or hang-up.
    bool Write(const uint8_t* data, size_t length);

    // Discards pending input and output in the driver.
    bool Purge();
    // Bytes the driver holds that no read has taken yet (0 where it cannot tell).
    size_t InputWaiting();

    // CTS modem line. Devices without modem lines: on until the other side hangs up.
    bool IsCtsOn();

    bool HungUp() const { return hungUp_.load(); }
    const std::string& Device() const { return device_; }

  private:
    void MarkHungUp() { hungUp_.store(true); }

#ifdef _WIN32
    struct Handles;  // the port and its overlapped I/O (serial_port_win32.cpp)
    SerialPort(std::unique_ptr<Handles> handles, std::string device);
    ReadResult ReadOnce(uint8_t* buffer, unsigned long want, unsigned long* got);
    std::unique_ptr<Handles> handles_;
#else
    SerialPort(int fd, int wakeFd, std::string device);
    int fd_;
    int wakeFd_;
#endif
    std::string device_;
    std::mutex writeMutex_;
    std::atomic<bool> hungUp_{false};
    std::atomic<bool> woken_{false};
    std::atomic<bool> taking_{false};
    uint64_t deviceId_ = 0;
};

}  // namespace orbidex
