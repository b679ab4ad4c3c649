#pragma once
// A register's content as display text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "link/exchange.h"

namespace orbidex {

// The first `length` content characters of register `number` ("082"), up to the first zero
// byte, converted from Windows-1252. A time-out gives the time-out reply's "9...".
std::string RegisterText(const char* number, ReplyWait wait, size_t length);

// How one register of a sequence came out.
struct RegisterOutcome {
    enum class Status { Value, PrinterError, Silent, NotAsked };
    Status status = Status::NotAsked;
    std::string content;  // Value: the reply from byte 5 on, as wire bytes
    std::string failure;  // otherwise: "erro NNN ..." for an error reply, else "sem resposta"

    bool ok() const { return status == Status::Value; }
    // The content as display text (control bytes as blanks); empty when not ok.
    std::string Text() const;
    // The text, or the failure in its place (what a report shows).
    std::string Shown() const { return ok() ? Text() : failure; }
};

// Reads registers one after the other. Once a read gets no reply at all the printer is taken
// as gone: the later registers are not asked (no time-out each) and report "sem resposta".
// With `notes`, every register that gives no value adds "registrador NNN: <failure>".
class RegisterSequence {
  public:
    explicit RegisterSequence(std::vector<std::string>* notes = nullptr) : notes_(notes) {}
    // `contentLength` > 0 joins a reply that arrives in pieces until it holds that many
    // content bytes, and keeps no more than that; 0 takes one reply whole.
    RegisterOutcome Read(std::string_view reg, size_t contentLength = 0,
                         ReplyWait wait = WaitNormal);
    // A read went unanswered: what comes after it is not asked.
    bool Silent() const { return silent_; }

  private:
    std::vector<std::string>* notes_;
    bool silent_ = false;
};

// Wire bytes as display text: Windows-1252 converted, zero and control bytes as blanks.
std::string PrintableText(std::string_view wire);

}  // namespace orbidex
