#pragma once
// Shared pieces of the long-transfer commands (read-mf, read-mfd): range options and a file
// sink that shows the bytes received and the rate on stderr while it writes.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "commands/downloads.h"

namespace orbidex::cli {

// A file written through FileSink (checked writes); the progress comes from the download.
class ProgressFile : public ByteSink {
  public:
    explicit ProgressFile(FileSink file);
    bool Write(const uint8_t* data, size_t length) override { return file_.Write(data, length); }
    std::string error() const override { return file_.error(); }
    // Closes the file; false when closing failed.
    bool Finish() { return file_.Close(); }
    uint64_t written() const { return file_.written(); }
    // Finish() put the file in place (bytes arrived).
    bool placed() const { return file_.placed(); }

  private:
    FileSink file_;
};

// The progress line on stderr (bytes, rate, elapsed time, seconds since the last byte; at most
// twice a second), ended before the download's own message.
void ShowProgressOnStderr(DownloadControl& control);

// While alive, Ctrl-C, SIGTERM or SIGHUP cancels `control`: the download stops between chunks
// and keeps what arrived; a second one also stops the draining of the printer's stream.
class CancelOnInterrupt {
  public:
    explicit CancelOnInterrupt(DownloadControl& control);
    ~CancelOnInterrupt();
    CancelOnInterrupt(const CancelOnInterrupt&) = delete;
    CancelOnInterrupt& operator=(const CancelOnInterrupt&) = delete;
};

// The exit status of a finished download: 0 when it completed, 1 otherwise.
int DownloadExitStatus(const DownloadControl& control);
// A completed download that brought nothing: says so on stderr (the file was not written, an
// existing one is left as it was); exit status 0.
int NothingInRange(const std::string& path);

// "FIRST-LAST" of numbers of at most `digits` digits each; both widened to six characters
// with `prefix` and zeros ("00" + 4 digits for a CRZ, 6 digits for a COO).
bool ParseNumberRange(const std::string& text, size_t digits, std::string& first,
                      std::string& last);
// "DDMMYY-DDMMYY".
bool ParseDateRange(const std::string& text, std::string& first, std::string& last);

// Creates the output file; prints why and returns nullopt when it cannot.
std::optional<ProgressFile> CreateOutput(const std::string& path);

}  // namespace orbidex::cli
