#include "platform/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/win32_util.h"

#include <mmsystem.h>

namespace orbidex {

struct SerialPort::Handles {
    HANDLE port = INVALID_HANDLE_VALUE;
    HANDLE wake = nullptr;        // manual-reset, set by Wake()
    HANDLE readEvent = nullptr;   // manual-reset, the overlapped read's
    HANDLE writeEvent = nullptr;  // manual-reset, the overlapped write's
    bool timeoutsSet = false;     // the driver was told: no read time-outs
    PortLock lock;                // held while the port is open, let go after it is closed

    ~Handles() {
        if (port != INVALID_HANDLE_VALUE) ::CloseHandle(port);
        for (HANDLE h : {wake, readEvent, writeEvent})
            if (h) ::CloseHandle(h);
    }
};

namespace {

// One name per port however it was named ("COM5", "\\.\com5").
std::wstring PortKey(const std::string& device) {
    std::string port = device;
    for (const char* prefix : {"\\\\.\\", "\\\\?\\"})
        if (port.rfind(prefix, 0) == 0) port.erase(0, 4);
    for (char& c : port) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '\\' || c == '/' || c == ':') c = '_';
    }
    return win32::Wide(port);
}

constexpr DWORD kHolderNoteSize = 256;

// Leaves "program.exe, pid N" where a refused program can read it, for as long as the port is
// held: Windows has no public way to ask who holds a device, so only Orbidex can be named.
HANDLE WriteHolderNote(const wchar_t* space, const std::wstring& key) {
    const std::wstring name = space + std::wstring(L"Orbidex.PortHolder.") + key;
    HANDLE h = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    kHolderNoteSize, name.c_str());
    if (!h) return nullptr;
    if (void* view = ::MapViewOfFile(h, FILE_MAP_WRITE, 0, 0, kHolderNoteSize)) {
        wchar_t path[MAX_PATH] = {};
        const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring program(path, n);
        const size_t slash = program.find_last_of(L"\\/");
        if (slash != std::wstring::npos) program.erase(0, slash + 1);
        const std::string note =
            win32::Utf8(program) + ", pid " + std::to_string(::GetCurrentProcessId());
        std::memcpy(view, note.c_str(), std::min<size_t>(note.size() + 1, kHolderNoteSize - 1));
        ::UnmapViewOfFile(view);
    }
    return h;
}

}  // namespace

PortLock PortLock::Take(const std::string& device) {
    // Global: a port is the machine's, and another user's program holding it keeps it too
    // (its lock is then refused to us with "access denied"). Where the global namespace is not
    // to be had, the session's.
    const std::wstring key = PortKey(device);
    PortLock lock;
    for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
        const std::wstring name = space + std::wstring(L"Orbidex.Port.") + key;
        HANDLE h = ::CreateMutexW(nullptr, FALSE, name.c_str());
        const DWORD code = ::GetLastError();
        if (h && code != ERROR_ALREADY_EXISTS) {
            lock.handle_ = h;
            lock.holder_ = WriteHolderNote(space, key);
            lock.held_ = true;
            return lock;
        }
        if (h) ::CloseHandle(h);
        if (h || code == ERROR_ACCESS_DENIED) return lock;  // someone else's
    }
    // No namespace at all: the driver's own exclusivity is all there is.
    lock.held_ = true;
    return lock;
}

PortLock::PortLock(PortLock&& other) noexcept
    : handle_(other.handle_), holder_(other.holder_), held_(other.held_) {
    other.handle_ = nullptr;
    other.holder_ = nullptr;
    other.held_ = false;
}

PortLock& PortLock::operator=(PortLock&& other) noexcept {
    if (this != &other) {
        for (void* h : {holder_, handle_})
            if (h) ::CloseHandle(h);
        handle_ = other.handle_;
        holder_ = other.holder_;
        held_ = other.held_;
        other.handle_ = nullptr;
        other.holder_ = nullptr;
        other.held_ = false;
    }
    return *this;
}

PortLock::~PortLock() {
    for (void* h : {holder_, handle_})
        if (h) ::CloseHandle(h);
}

namespace {

// A port that another program holds is refused with "access denied": it is busy.
int ErrnoOfOpen(DWORD code) {
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) return EBUSY;
    return win32::ErrnoOf(code);
}

void Refuse(const std::string& device, int err, DWORD code, std::string* error, int* errorCode) {
    std::string busy = "porta ocupada por outro programa";
    if (err == EBUSY) {
        const std::string holders = SerialPort::HolderText(device);
        if (!holders.empty()) busy += " (" + holders + ")";
    }
    if (error)
        *error = device + ": " +
                 (err == EBUSY ? busy
                  : err        ? SystemErrorText(err)
                               : win32::ErrorMessage(code));
    if (errorCode) *errorCode = err ? err : EIO;
}

// Takes the port's lock, then the device (exclusive, existing device only, overlapped I/O).
HANDLE OpenDevice(const std::string& device, PortLock& lock, std::string* error,
                  int* errorCode) {
    lock = PortLock::Take(device);
    if (!lock.Held()) {
        Refuse(device, EBUSY, 0, error, errorCode);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = ::CreateFileW(win32::Wide(device).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    const DWORD code = ::GetLastError();
    lock = PortLock();
    Refuse(device, ErrnoOfOpen(code), code, error, errorCode);
    return INVALID_HANDLE_VALUE;
}

// No read time-outs at all: a read waits without limit until its buffer is full. Reads ask
// for the first byte of a chunk, or for bytes the driver already holds. Writes never time out.
void SetNoTimeouts(HANDLE port) {
    COMMTIMEOUTS timeouts{};
    ::SetCommTimeouts(port, &timeouts);
}

// The bytes the driver has received and not yet handed over; 0 when it cannot tell.
DWORD QueuedBytes(HANDLE port) {
    DWORD errors = 0;
    COMSTAT status{};
    return ::ClearCommError(port, &errors, &status) ? status.cbInQue : 0;
}

// Ends a pending overlapped operation of this thread and waits until the driver let go of
// its buffer.
void CancelPending(HANDLE port, OVERLAPPED* overlapped) {
    ::CancelIoEx(port, overlapped);
    DWORD ignored = 0;
    ::GetOverlappedResult(port, overlapped, &ignored, TRUE);
}

}  // namespace

unsigned SpeedConstant(int bitsPerSecond) {
    switch (bitsPerSecond) {
        case 1200:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
        case 38400:
        case 57600:
        case 115200:
        case 230400:
        case 460800:
        case 921600:
            return static_cast<unsigned>(bitsPerSecond);  // CBR_ values are the rates
        default:
            return 0;
    }
}

SerialPort::SerialPort(std::unique_ptr<Handles> handles, std::string device)
    : handles_(std::move(handles)), device_(std::move(device)) {}

SerialPort::~SerialPort() = default;

bool SerialPort::Probe(const std::string& device, std::string* error, int* errorCode) {
    PortLock lock;
    HANDLE h = OpenDevice(device, lock, error, errorCode);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    return true;
}

size_t SerialPort::InputWaiting() {
    return 0;  // not told here; a scan then only hears late bytes that come after the open
}

std::vector<std::string> SerialPort::Holders(const std::string& device) {
    // Another Orbidex leaves its name; another program cannot be named.
    const std::wstring key = PortKey(device);
    for (const wchar_t* space : {L"Global\\", L"Local\\"}) {
        const std::wstring name = space + std::wstring(L"Orbidex.PortHolder.") + key;
        HANDLE h = ::OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
        if (!h) continue;
        std::string note;
        if (const void* view = ::MapViewOfFile(h, FILE_MAP_READ, 0, 0, kHolderNoteSize)) {
            const char* text = static_cast<const char*>(view);
            note.assign(text, strnlen(text, kHolderNoteSize - 1));
            ::UnmapViewOfFile(view);
        }
        ::CloseHandle(h);
        if (!note.empty()) return {note};
    }
    return {};
}

std::string SerialPort::HolderText(const std::string& device) {
    std::string text;
    for (const std::string& holder : Holders(device)) text += (text.empty() ? "" : "; ") + holder;
    return text;
}

bool SerialPort::DevicePresent(const std::string& device) {
    if (device.size() <= 4 || device.compare(0, 4, "\\\\.\\") != 0) return false;
    wchar_t target[1024];
    return ::QueryDosDeviceW(win32::Wide(device.substr(4)).c_str(), target, 1024) != 0;
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& device, int bitsPerSecond,
                                             std::string* error) {
    if (SpeedConstant(bitsPerSecond) == 0) {
        if (error)
            *error = device + ": velocidade de " + std::to_string(bitsPerSecond) +
                     " bit/s não suportada";
        return nullptr;
    }
    // The end of a reply is found by short naps; the system's default 15.6 ms tick would make
    // each one that long.
    static const bool fineTimer = ::timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)fineTimer;
    auto handles = std::make_unique<Handles>();
    handles->port = OpenDevice(device, handles->lock, error, nullptr);
    if (handles->port == INVALID_HANDLE_VALUE) return nullptr;

    // The settings calls are not checked: a driver that refuses one still carries bytes.
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ::GetCommState(handles->port, &dcb);
    dcb.BaudRate = static_cast<DWORD>(bitsPerSecond);
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.fParity = FALSE;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = 0;
    dcb.XoffLim = 0;
    ::SetCommState(handles->port, &dcb);
    ::SetupComm(handles->port, 8192, 2048);

    handles->wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    handles->readEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    handles->writeEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!handles->wake || !handles->readEvent || !handles->writeEvent) {
        if (error) *error = device + ": " + win32::ErrorMessage(::GetLastError());
        return nullptr;
    }
    return std::unique_ptr<SerialPort>(new SerialPort(std::move(handles), device));
}

// One overlapped read of at most `want` bytes under the time-outs in force: Chunk with the
// bytes read in `*got` (possibly none, when a time-out ended it), Woken or HungUp.
SerialPort::ReadResult SerialPort::ReadOnce(uint8_t* buffer, unsigned long want,
                                            unsigned long* got) {
    Handles& h = *handles_;
    *got = 0;
    if (woken_.load()) return ReadResult::Woken;
    OVERLAPPED overlapped{};
    overlapped.hEvent = h.readEvent;
    ::ResetEvent(h.readEvent);
    if (::ReadFile(h.port, buffer, want, got, &overlapped)) return ReadResult::Chunk;
    if (::GetLastError() != ERROR_IO_PENDING) {
        MarkHungUp();
        return ReadResult::HungUp;
    }
    for (;;) {
        HANDLE events[2] = {h.readEvent, h.wake};
        const DWORD r = ::WaitForMultipleObjects(2, events, FALSE, 500);
        if (r == WAIT_OBJECT_0) {
            const BOOL ok = ::GetOverlappedResult(h.port, &overlapped, got, FALSE);
            if (ok || ::GetLastError() == ERROR_OPERATION_ABORTED) return ReadResult::Chunk;
            MarkHungUp();
            return ReadResult::HungUp;
        }
        if (r == WAIT_FAILED || woken_.load()) {
            CancelPending(h.port, &overlapped);
            if (r == WAIT_FAILED) {
                MarkHungUp();
                return ReadResult::HungUp;
            }
            return ReadResult::Woken;
        }
        // A time-out of the wait itself changes nothing: the read goes on.
    }
}

SerialPort::ReadResult SerialPort::ReadChunk(uint8_t* buffer, size_t capacity, int intervalMs,
                                             size_t* length, const std::function<void()>& started) {
    *length = 0;
    if (capacity == 0) return ReadResult::Chunk;
    Handles& h = *handles_;
    if (!h.timeoutsSet) {
        SetNoTimeouts(h.port);
        h.timeoutsSet = true;
    }
    // The first byte, awaited without limit.
    for (;;) {
        DWORD got = 0;
        const ReadResult r = ReadOnce(buffer, 1, &got);
        if (r != ReadResult::Chunk) return r;
        if (got > 0) break;
        ::WaitForSingleObject(h.wake, 1);  // a driver that returned nothing: no spinning
    }
    *length = 1;
    if (started) started();
    // The rest, taken as the driver holds it, until the line has been quiet for the read
    // interval.
    const ULONGLONG quiet = static_cast<ULONGLONG>(intervalMs > 0 ? intervalMs : 1);
    ULONGLONG lastByte = ::GetTickCount64();
    while (*length < capacity) {
        const DWORD queued = QueuedBytes(h.port);
        if (queued > 0) {
            const size_t room = capacity - *length;
            const DWORD want = queued < room ? queued : static_cast<DWORD>(room);
            DWORD got = 0;
            const ReadResult r = ReadOnce(buffer + *length, want, &got);
            *length += got;
            if (r != ReadResult::Chunk) return r;
            lastByte = ::GetTickCount64();
            continue;
        }
        const ULONGLONG now = ::GetTickCount64();
        if (now - lastByte >= quiet) break;
        if (woken_.load()) return ReadResult::Woken;
        // A short nap between looks; Wake() ends it at once.
        ::WaitForSingleObject(h.wake,
                              static_cast<DWORD>(std::min<ULONGLONG>(quiet - (now - lastByte), 2)));
    }
    return ReadResult::Chunk;
}

// Simulated time runs against the pseudo-terminal printer only; here nothing is counted and
// the line is never reported busy.
LineCounts SerialPort::CountsFor(uint64_t) {
    return {};
}

bool SerialPort::InputPending() const {
    return taking_.load();
}

void SerialPort::Wake() {
    woken_.store(true);
    ::SetEvent(handles_->wake);
}

bool SerialPort::Write(const uint8_t* data, size_t length) {
    std::lock_guard lock(writeMutex_);
    Handles& h = *handles_;
    size_t done = 0;
    while (done < length) {
        if (woken_.load()) return false;
        const DWORD want = length - done > 0x10000 ? 0x10000 : static_cast<DWORD>(length - done);
        OVERLAPPED overlapped{};
        overlapped.hEvent = h.writeEvent;
        ::ResetEvent(h.writeEvent);
        DWORD wrote = 0;
        if (!::WriteFile(h.port, data + done, want, &wrote, &overlapped)) {
            if (::GetLastError() != ERROR_IO_PENDING) {
                MarkHungUp();
                return false;
            }
            HANDLE events[2] = {h.writeEvent, h.wake};
            if (::WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) {
                CancelPending(h.port, &overlapped);
                return false;
            }
            if (!::GetOverlappedResult(h.port, &overlapped, &wrote, FALSE)) {
                MarkHungUp();
                return false;
            }
        }
        if (wrote == 0) return false;
        done += wrote;
    }
    return true;
}

bool SerialPort::Purge() {
    return ::PurgeComm(handles_->port, PURGE_RXCLEAR | PURGE_TXCLEAR) != 0;
}

bool SerialPort::IsCtsOn() {
    if (hungUp_.load()) return false;
    DWORD status = 0;
    if (::GetCommModemStatus(handles_->port, &status)) return (status & MS_CTS_ON) != 0;
    // A device without modem lines (a virtual port): on while it is there.
    return true;
}

}  // namespace orbidex
