/*
 * Holds what the long transfer commands share: the progress line on stderr, cancelling by
 * interrupt, range parsing and opening the output file. The download drives the progress through
 * the callback installed in its DownloadControl, while the interrupt handler reaches the same
 * control through a global pointer. The range parsers check only the shape of the text and return
 * the six-character strings that the request frames take.
 */
#include "cli/transfer_progress.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

#include "cli/cli.h"
#include "platform/process.h"

namespace orbidex::cli {

ProgressFile::ProgressFile(FileSink file) : file_(std::move(file)) {}

// The callback outlives this function, so the time and drained count it compares against live in
// shared objects captured by value.
void ShowProgressOnStderr(DownloadControl& control) {
    auto lastShown = std::make_shared<std::chrono::steady_clock::time_point>();
    auto lastDrained = std::make_shared<uint64_t>(0);
    control.onProgress = [lastShown, lastDrained](const DownloadProgress& p) {
        auto now = std::chrono::steady_clock::now();
        // Every chunk thrown away is shown: the draining is short and its count is the news.
        const bool drainedMore = p.draining && p.drainedBytes != *lastDrained;
        // A final report always passes, since it alone writes the newline that ends the line.
        // Others wait until 500 ms have passed, unless more bytes were drained.
        if (!p.final && !drainedMore && now - *lastShown < std::chrono::milliseconds(500)) return;
        *lastShown = now;
        *lastDrained = p.drainedBytes;
        char line[160];
        if (p.draining) {
            std::snprintf(line, sizeof line,
                          "\rDescartando o restante do envio da impressora: %llu bytes",
                          static_cast<unsigned long long>(p.drainedBytes));
        } else {
            std::snprintf(line, sizeof line,
                          "\r%llu bytes, %.0f bytes/s, %.0f s, último byte há %.0f s",
                          static_cast<unsigned long long>(p.bytes), p.bytesPerSecond,
                          p.elapsedSeconds, p.secondsSinceLastByte);
        }
        // Blanks clear what a longer earlier line left.
        std::fprintf(stderr, "%-64s%s", line, p.final ? "\n" : "");
        std::fflush(stderr);
    };
}

namespace {

// The control an interrupt cancels, or null when there is none. There is one slot, so two
// CancelOnInterrupt objects must not be alive at once.
std::atomic<DownloadControl*> gInterrupted{nullptr};

void OnInterrupt() {
    // Loaded once, so the pointer tested is also the pointer used, even if the destructor clears
    // the slot in between.
    if (DownloadControl* control = gInterrupted.load()) control->Cancel();
}

}  // namespace

CancelOnInterrupt::CancelOnInterrupt(DownloadControl& control) {
    // Stored before the handler is installed, so the first interrupt already finds its control.
    // The destructor goes the other way round.
    gInterrupted.store(&control);
    SetInterruptHandler(OnInterrupt);
}

CancelOnInterrupt::~CancelOnInterrupt() {
    RestoreInterruptHandler();
    gInterrupted.store(nullptr);
}

int DownloadExitStatus(const DownloadControl& control) {
    return control.End() == DownloadEnd::Completed ? kExitOk : kExitFailed;
}

int NothingInRange(const std::string& path) {
    std::fprintf(stderr,
                 "orbidexctl: a impressora não tem dados no intervalo pedido; %s não foi "
                 "gravado\n",
                 path.c_str());
    return kExitOk;
}

namespace {

bool Digits(const std::string& text, size_t maxDigits) {
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Split(const std::string& text, std::string& a, std::string& b) {
    // Cuts at the first dash. In "1-2-3" the second part is "2-3", which the callers then refuse
    // because of Digits.
    size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    a = text.substr(0, dash);
    b = text.substr(dash + 1);
    return true;
}

}  // namespace

// The digits argument must not exceed 6, or the padding length 6 - size would wrap around. With
// digits 4, "12-345" gives "000012" and "000345". The order of the two numbers is not checked.
bool ParseNumberRange(const std::string& text, size_t digits, std::string& first,
                      std::string& last) {
    std::string a, b;
    if (!Split(text, a, b) || !Digits(a, digits) || !Digits(b, digits)) return false;
    first = std::string(6 - a.size(), '0') + a;
    last = std::string(6 - b.size(), '0') + b;
    return true;
}

bool ParseDateRange(const std::string& text, std::string& first, std::string& last) {
    std::string a, b;
    // Digits sets only an upper limit, so the exact length is tested separately. Day, month and
    // order are not examined.
    if (!Split(text, a, b) || a.size() != 6 || b.size() != 6 || !Digits(a, 6) || !Digits(b, 6))
        return false;
    first = a;
    last = b;
    return true;
}

std::optional<ProgressFile> CreateOutput(const std::string& path) {
    std::string error;
    auto file = FileSink::Create(path, &error);
    if (!file) {
        Fail("não foi possível criar " + error);
        return std::nullopt;
    }
    return ProgressFile(std::move(*file));
}

}  // namespace orbidex::cli
