// The local console that waits to learn whose the door's own terminal is before it draws on it:
// a headless screen model until then, the terminal's console once it is the sysop's.
#include "platform/console/console.h"

#include <unistd.h>

namespace platform {

namespace {

// What the console and the keyboard share: the decision and, once made, the terminal's console.
struct DeferredTerminal {
  int in_fd;
  int out_fd;
  std::function<TerminalOwner()> owner;
  bool decided = false;
  LocalConsole opened; // empty until the terminal is the sysop's

  // True when the terminal's console is open.
  bool Open() {
    if (!decided) {
      decided = true;
      if (owner() == TerminalOwner::kCaller) {
        return false;
      }
      opened = OpenLocalConsole(in_fd, out_fd);
    }
    return opened.console != nullptr;
  }
};

class DeferredConsole final : public Console {
public:
  explicit DeferredConsole(std::shared_ptr<DeferredTerminal> terminal)
      : terminal_(std::move(terminal)) {}
  void Refresh() override {
    if (terminal_->Open()) {
      terminal_->opened.console->Screen() = Screen();
      terminal_->opened.console->Refresh();
    }
  }
  void Beep() override {
    if (terminal_->Open()) {
      terminal_->opened.console->Beep();
    }
  }
  bool HasTerminal() const override {
    return terminal_->opened.console != nullptr && terminal_->opened.console->HasTerminal();
  }
  void Suspend() override {
    if (terminal_->opened.console != nullptr) {
      terminal_->opened.console->Suspend();
    }
  }
  void Resume() override {
    if (terminal_->opened.console != nullptr) {
      terminal_->opened.console->Resume();
    }
  }

private:
  std::shared_ptr<DeferredTerminal> terminal_;
};

class DeferredKeyboard final : public Keyboard {
public:
  explicit DeferredKeyboard(std::shared_ptr<DeferredTerminal> terminal)
      : terminal_(std::move(terminal)) {}
  std::string ReadKey() override {
    return terminal_->Open() ? terminal_->opened.keyboard->ReadKey() : std::string();
  }
  // Given before the decision (a waiter may take it only once): the terminal's own descriptor.
  // While the terminal is the caller's, a wake-up on it finds no key here.
  int WaitDescriptor() const override {
    return isatty(terminal_->in_fd) != 0 ? terminal_->in_fd : -1;
  }

private:
  std::shared_ptr<DeferredTerminal> terminal_;
};

} // namespace

LocalConsole OpenLocalConsoleUnlessCallers(int in_fd, int out_fd,
                                           std::function<TerminalOwner()> owner) {
  auto terminal = std::make_shared<DeferredTerminal>(
      DeferredTerminal{in_fd, out_fd, std::move(owner), false, {}});
  return {std::make_unique<DeferredConsole>(terminal),
          std::make_unique<DeferredKeyboard>(terminal)};
}

} // namespace platform
