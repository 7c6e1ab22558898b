// The process seam: the sysop's interactive shell.
#pragma once

namespace platform {

class Processes {
public:
  virtual ~Processes() = default;
  // Runs $SHELL (else /bin/sh) interactively on the sysop's terminal and waits for it to end.
  // Returns its exit status, or -1 when it could not be started.
  virtual int RunShell() = 0;
};

class SystemProcesses final : public Processes {
public:
  int RunShell() override;
};

} // namespace platform
