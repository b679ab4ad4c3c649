#pragma once
// The macro player: sends the commands of a ".b2k" file to the printer, pass after pass,
// with the rewrites and retries a replay needs. No window: the console runs it on its
// ThreadMacroPlay and orbidexctl play-macro in its own process; each says what happens
// through MacroPlayerEvents.
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

namespace orbidex {

// The stop request: set by the stop button (or the console hiding), seen before every send
// and during every wait of the player.
class MacroStop {
  public:
    void Request();
    bool Requested() const;
    // Waits `ms` milliseconds; true at once when a stop is (or gets) requested.
    bool WaitFor(int ms);

  private:
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
};

class MacroPlayerEvents {
  public:
    virtual ~MacroPlayerEvents() = default;
    virtual void PassStarted(int pass, int passes) {}
    // After each pass: how many passes are still to run.
    virtual void PassEnded(int remaining) {}
    // A command the printer refused (error text as the error box shows it), or a line of the
    // file that cannot be sent. True goes on with the next command, false ends the playback.
    virtual bool ContinueAfterError(size_t line, const std::string& text) = 0;
    // The printer stopped answering; the playback ends.
    virtual void NoReply(size_t line) {}
};

enum class MacroEnd {
    Completed,     // every pass ran to its end (errors the operator went past included)
    Stopped,       // stop requested
    NoReply,       // the printer stopped answering
    Declined,      // the operator did not go on after an error
    Incompatible,  // the file is not a macro file the player accepts
};

struct MacroPlayOptions {
    int passes = 1;
    std::string currentDecimals = "32";  // PrinterDecimals: quantity, then value
};

// Plays a macro held in memory. The link must be open (port and printer).
MacroEnd PlayMacro(std::string_view file, const MacroPlayOptions& options, MacroStop& stop,
                   MacroPlayerEvents& events);

// "O arquivo especificado é incompatível\r\ncom a impressora em uso!\r\n"
extern const char* const kMacroIncompatibleText;
// The texts of a line that cannot be sent.
std::string MacroLineTooLongText(size_t line);
std::string MacroLineEmptyText(size_t line);

}  // namespace orbidex
