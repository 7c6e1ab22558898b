// Test doubles of the platform services: a clock the test controls, a scripted keyboard, a link
// that records what the door sends, a process service that runs nothing, a system log that
// records, and a temporary folder.
#pragma once

#include "platform/clock.h"
#include "platform/console/keyboard.h"
#include "platform/link/link.h"
#include "platform/processes.h"
#include "platform/system_log.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace platform::testing {

// Time stands still until the test (or a pause or idle wait of the code under test) moves it.
class FakeClock final : public Clock {
public:
  explicit FakeClock(LocalTime start = {1994, 1, 28, 14, 5, 9}) : start_(start) {}
  LocalTime Now() override;
  std::int64_t MonotonicMs() override { return elapsed_ms_; }
  void SleepMs(std::int64_t ms) override { Advance(ms + oversleep_ms); }
  // Now() read as UTC.
  std::int64_t UnixSeconds() override;
  // Idle waits move the clock on by the whole timeout, or to the next wake time when sooner; they
  // report input when they stop at a wake time or a real descriptor given is ready.
  bool WaitForInput(int first_fd, int second_fd, std::int64_t timeout_ms) override;
  void Advance(std::int64_t ms) { elapsed_ms_ += ms > 0 ? ms : 0; }
  void Set(LocalTime when);
  // A moment (on the monotonic clock) at which a scripted double has something to deliver.
  void AddWakeTime(std::int64_t at_ms) { wake_times_.push_back(at_ms); }
  int idle_waits = 0;
  // How far every sleep overruns, as on a busy machine.
  std::int64_t oversleep_ms = 0;

private:
  LocalTime start_;
  std::int64_t elapsed_ms_ = 0;
  std::vector<std::int64_t> wake_times_;
};

// Keys delivered in order, each no earlier than its time on the clock.
class ScriptedKeyboard final : public Keyboard {
public:
  explicit ScriptedKeyboard(FakeClock& clock) : clock_(clock) {}
  // Queues a key ("A", or ExtendedKey(scan::kUp)) for after_ms from now (0: at once).
  void Type(const std::string& key, std::int64_t after_ms = 0);
  // Queues each character of the text as its own key.
  void TypeText(const std::string& text, std::int64_t after_ms = 0);
  std::string ReadKey() override;
  int WaitDescriptor() const override { return -1; }
  bool Empty() const { return keys_.empty(); }

private:
  struct Timed {
    std::int64_t at_ms;
    std::string key;
  };
  FakeClock& clock_;
  std::deque<Timed> keys_;
};

// Records what the door sends; delivers scripted characters; can drop the carrier, and can stand
// for a caller who stops reading: a send that finds no room waits its whole allowance on the
// clock, as the real link waits in poll(), and takes nothing more.
class RecordingLink final : public Link {
public:
  explicit RecordingLink(FakeClock& clock) : clock_(clock) {}
  int Open(const LinkSettings& settings) override;
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  SendResult SendSome(std::string_view bytes, int wait_ms) override;
  int ReadChar() override;
  bool CharWaiting() override;
  bool CarrierLost() override { return open_ && carrier_lost; }
  void FlushInput() override;
  int WaitDescriptor() const override { return -1; }
  // Recorded only: `sent` keeps the door's CP437 bytes whatever the set.
  void SetCharset(Charset set) override { charset = set; }

  // Characters the caller types, each no earlier than its time on the clock.
  void Receive(const std::string& bytes, std::int64_t after_ms = 0);
  Charset charset = Charset::kCp437;
  // When set: called with each send's bytes that the line took, as the caller's terminal would
  // take them (it may answer with Receive).
  std::function<void(std::string_view)> on_send;
  std::string sent;                 // every byte sent while open
  bool carrier_lost = false;        // set by the test
  long drop_carrier_after = -1;     // when >= 0: the carrier drops after this many more bytes
  long room = -1;                   // when >= 0: the line takes only this many more bytes
  int blocked_sends = 0;            // sends that found no room
  std::function<void()> on_blocked; // runs after each of them, the clock moved on
  int fossil_status = kFossilPresent;
  int opens = 0;
  LinkSettings last_settings;

private:
  struct Timed {
    std::int64_t at_ms;
    unsigned char byte;
  };
  FakeClock& clock_;
  bool open_ = false;
  std::deque<Timed> incoming_;
};

class FakeProcesses final : public Processes {
public:
  int RunShell() override {
    ++shells_run;
    if (on_shell) {
      on_shell();
    }
    return 0;
  }
  int shells_run = 0;
  // What the sysop does in the shell (for instance, the time it takes).
  std::function<void()> on_shell;
};

// Keeps every message, in order.
class RecordingSystemLog final : public SystemLog {
public:
  struct Entry {
    Severity severity;
    std::string message;
  };
  void Write(Severity severity, std::string_view message) override {
    entries.push_back({severity, std::string(message)});
  }
  std::vector<Entry> entries;
};

// A folder that exists for the test's lifetime.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the folder and returns its full path.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;

protected:
  // The folder's name starts with `prefix`.
  TempDir(const std::filesystem::path& parent, const std::string& prefix);

private:
  std::filesystem::path path_;
};

// A TempDir for Unix-domain sockets, racelot-sock-*. A socket's path holds at most 107 bytes:
// below a temporary folder too deep for that, the folder goes to /tmp instead.
class SocketTempDir final : public TempDir {
public:
  SocketTempDir();
};

// Everything below a folder: each entry's relative path with its kind, permissions, owner and
// content (a link's target), to show that a step left the folder as it was.
std::map<std::string, std::string> SnapshotOf(const std::filesystem::path& folder);

} // namespace platform::testing
