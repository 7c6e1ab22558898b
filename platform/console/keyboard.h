// The sysop's keyboard seam. Keys arrive as the PC's BIOS gives them: one character for an
// ordinary key, a zero byte followed by the scan code for an extended key (Up is "\0\x48",
// F10 "\0\x44", Alt-X "\0\x2D"). Only the sysop's own keyboard gives extended keys; the caller's
// link never does.
#pragma once

#include <string>

namespace platform {

class Keyboard {
public:
  virtual ~Keyboard() = default;
  // The next key, or empty when none is waiting. Never waits.
  virtual std::string ReadKey() = 0;
  // A descriptor that poll() reports readable when a key may be waiting; -1 when there is none.
  virtual int WaitDescriptor() const = 0;
};

// PC scan codes of the extended keys the door knows.
namespace scan {
inline constexpr int kHome = 0x47;
inline constexpr int kUp = 0x48;
inline constexpr int kLeft = 0x4B;
inline constexpr int kRight = 0x4D;
inline constexpr int kDown = 0x50;
inline constexpr int kF3 = 0x3D;
inline constexpr int kF4 = 0x3E;
inline constexpr int kF5 = 0x3F;
inline constexpr int kF7 = 0x41;
inline constexpr int kF8 = 0x42;
inline constexpr int kF9 = 0x43;
inline constexpr int kF10 = 0x44;
inline constexpr int kAltX = 0x2D;
inline constexpr int kAltN = 0x31;
} // namespace scan

// The key string of an extended key.
inline std::string ExtendedKey(int scan_code) {
  return std::string(1, '\0') + static_cast<char>(scan_code);
}

} // namespace platform
