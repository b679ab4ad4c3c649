#pragma once
// The one-line result of a screen's last action on the console and the document screens:
// "Comando aceito." when the printer accepted the last command it checked, or that command's
// error (which its box has also shown). Message boxes stay as they are; this line only adds
// a trace of success, which otherwise shows nowhere but in the traffic viewer.
#include <QLabel>
#include <cstdint>

namespace orbidex {

class CommandStatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit CommandStatusLine(QWidget* parent);  // objectName "lbStatus", empty

    // Before an action: notes where the checked replies stand (the line keeps its text).
    void Begin();
    // After it: the outcome of the last reply checked since Begin; unchanged when none was.
    void End();

  private:
    uint64_t mark_ = 0;
};

// Puts `line` below everything in `screen`'s top layout (box, grid or form).
void AppendBelow(QWidget* screen, QWidget* line);

}  // namespace orbidex
