// The real process seam: the sysop's interactive shell.
#include "platform/processes.h"

#include "platform/environment.h"

#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

// Forks, turns the child into the sysop's shell and blocks until it ends, giving its exit status,
// or -1 when fork fails or a signal killed it.
int SystemProcesses::RunShell() {
  const std::string shell = ProcessEnvironment().Get("SHELL");
  const std::string program = shell.empty() ? "/bin/sh" : shell;
  const pid_t child = fork();
  if (child < 0) {
    return -1;
  }
  if (child == 0) {
    execl(program.c_str(), program.c_str(), "-i", static_cast<char*>(nullptr));
    // Reached when exec fails; _exit skips the atexit handlers and stdio buffers copied from the
    // parent.
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace platform
