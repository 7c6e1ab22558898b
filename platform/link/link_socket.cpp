// The caller's TCP connection on an inherited socket descriptor.
#include "platform/link/link_socket.h"

#include "platform/runtime_error.h"

#include <string>
#include <sys/stat.h>

namespace platform {

void CheckSocketDescriptor(int fd) {
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) {
    throw RuntimeError(error_code::kBadFileNumber, 0,
                       "socket handle " + std::to_string(fd) + " is not an open socket");
  }
}

} // namespace platform
