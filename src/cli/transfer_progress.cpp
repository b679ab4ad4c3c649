#include "cli/transfer_progress.h"

#include <algorithm>
#include <cstdio>

#include "cli/cli.h"

namespace orbidex::cli {

ProgressFile::ProgressFile(FileSink file)
    : file_(std::move(file)), start_(std::chrono::steady_clock::now()), lastShown_(start_) {}

bool ProgressFile::Write(const uint8_t* data, size_t length) {
    bool ok = file_.Write(data, length);
    auto now = std::chrono::steady_clock::now();
    if (now - lastShown_ >= std::chrono::milliseconds(500)) {
        lastShown_ = now;
        Show(false);
    }
    return ok;
}

void ProgressFile::Show(bool last) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    double rate = seconds > 0 ? static_cast<double>(file_.written()) / seconds : 0;
    std::fprintf(stderr, "\r%llu bytes, %.0f bytes/s%s",
                 static_cast<unsigned long long>(file_.written()), rate, last ? "\n" : "");
    std::fflush(stderr);
}

bool ProgressFile::Finish() {
    Show(true);
    return file_.Close();
}

namespace {

bool Digits(const std::string& text, size_t maxDigits) {
    return !text.empty() && text.size() <= maxDigits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Split(const std::string& text, std::string& a, std::string& b) {
    size_t dash = text.find('-');
    if (dash == std::string::npos) return false;
    a = text.substr(0, dash);
    b = text.substr(dash + 1);
    return true;
}

}  // namespace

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
    if (!Split(text, a, b) || a.size() != 6 || b.size() != 6 || !Digits(a, 6) || !Digits(b, 6))
        return false;
    first = a;
    last = b;
    return true;
}

std::optional<std::string> TakeValue(std::vector<std::string>& args, const std::string& option,
                                     bool* missing) {
    auto it = std::find(args.begin(), args.end(), option);
    if (it == args.end()) return std::nullopt;
    if (it + 1 == args.end()) {
        *missing = true;
        args.erase(it);
        return std::string();
    }
    std::string value = *(it + 1);
    args.erase(it, it + 2);
    return value;
}

bool TakeFlag(std::vector<std::string>& args, const std::string& option) {
    auto it = std::find(args.begin(), args.end(), option);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

std::optional<ProgressFile> CreateOutput(const std::string& path) {
    std::string error;
    auto file = FileSink::Create(path, &error);
    if (!file) {
        Fail("cannot create " + error);
        return std::nullopt;
    }
    return ProgressFile(std::move(*file));
}

}  // namespace orbidex::cli
