// The local console seam: the sysop's screen as a screen model, drawn on the sysop's terminal
// when there is one (ncursesw), or kept headless when the door runs in the background.
#pragma once

#include "platform/console/keyboard.h"
#include "platform/screen/screen_model.h"

#include <functional>
#include <memory>

namespace platform {

class Console {
public:
  virtual ~Console() = default;
  ScreenModel& Screen() { return screen_; }
  const ScreenModel& Screen() const { return screen_; }
  // Draws what changed in the model since the last call. Headless: nothing.
  virtual void Refresh() = 0;
  // A short sound on the sysop's terminal.
  virtual void Beep() = 0;
  // True when the screen is drawn on a terminal the sysop can see.
  virtual bool HasTerminal() const = 0;
  // Leaves the terminal to a child process (the sysop's shell) and takes it back afterwards.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;

private:
  ScreenModel screen_;
};

// The model only: nothing is drawn.
class HeadlessConsole : public Console {
public:
  void Refresh() override {}
  void Beep() override { ++beeps; }
  bool HasTerminal() const override { return false; }
  void Suspend() override {}
  void Resume() override {}
  int beeps = 0;
};

// The sysop's screen and keyboard.
struct LocalConsole {
  std::unique_ptr<Console> console;
  std::unique_ptr<Keyboard> keyboard;
};

// Draws on the terminal at the descriptors with ncursesw and reads the sysop's keys from it.
// When they are not a terminal, a headless console and a keyboard that never has a key.
LocalConsole OpenLocalConsole(int in_fd, int out_fd);
// Headless console, no keys: the BBS runs the door in the background.
LocalConsole HeadlessLocalConsole();

// Whose the door's own terminal is. A BBS on Linux starts a door on the caller's connection, so
// it is known only once start-up has read the drop file.
enum class TerminalOwner { kUnknown, kSysop, kCaller };
// The console of OpenLocalConsole, opened on the terminal only once `owner` says the terminal is
// the sysop's, or at the first draw, sound or key read while that is still unknown (a message
// of the start-up, as it always was); while the terminal is the caller's, nothing is drawn on it
// and no key is read from it.
LocalConsole OpenLocalConsoleUnlessCallers(int in_fd, int out_fd,
                                           std::function<TerminalOwner()> owner);

} // namespace platform
