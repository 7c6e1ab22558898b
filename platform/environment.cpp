// The real environment: the process's variables.
#include "platform/environment.h"

#include <cstdlib>

namespace platform {

std::string ProcessEnvironment::Get(const std::string& name) const {
  const char* value = std::getenv(name.c_str());
  return value == nullptr ? std::string() : std::string(value);
}

} // namespace platform
