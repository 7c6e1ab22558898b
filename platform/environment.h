// The environment seam: the BBS's variables (PCBDRIVE, IRQ, ...) and the door's own settings.
#pragma once

#include <map>
#include <string>

namespace platform {

class Environment {
public:
  virtual ~Environment() = default;
  // The variable's value; an unset variable reads as empty text.
  virtual std::string Get(const std::string& name) const = 0;
};

class ProcessEnvironment final : public Environment {
public:
  std::string Get(const std::string& name) const override;
};

// A fixed table of variables, for tests.
class MapEnvironment final : public Environment {
public:
  std::map<std::string, std::string> values;
  std::string Get(const std::string& name) const override {
    auto it = values.find(name);
    return it == values.end() ? std::string() : it->second;
  }
};

} // namespace platform
