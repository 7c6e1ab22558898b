// The test doubles of the platform services.
#include "platform/testing/fakes.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace platform::testing {

namespace {

// Days since 1970-01-01 of a civil date, and back (the usual era-of-400-years arithmetic).
std::int64_t DaysFromCivil(int y, int m, int d) {
  // Counts the year from March, so that a leap day falls at its end. 1994-01-28 becomes year 1993,
  // day 333 of that year; with era 4 and year 393 of the era the result is 8793.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Division truncates towards zero, so a negative day count is shifted first to land in the era
  // below.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // Needs m already set: January and February belong to the March-based year before, so they add
  // one.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Leaves room below the folder for a folder of sockets and a socket's name ("/sysop/node3.sock").
std::filesystem::path SocketParent() {
  std::filesystem::path parent = std::filesystem::temp_directory_path();
  // With 40 bytes here, "/racelot-sock-XXXXXX" adds 20 and the example name 17, 77 in all.
  constexpr std::size_t kDeepest = 40;
  return parent.string().size() <= kDeepest ? parent : std::filesystem::path("/tmp");
}

} // namespace

std::int64_t FakeClock::UnixSeconds() {
  const std::int64_t start_seconds = DaysFromCivil(start_.year, start_.month, start_.day) * 86400 +
                                     std::int64_t{start_.hour} * 3600 +
                                     std::int64_t{start_.minute} * 60 + start_.second;
  return start_seconds + elapsed_ms_ / 1000;
}

LocalTime FakeClock::Now() {
  const std::int64_t now = UnixSeconds();
  LocalTime t;
  CivilFromDays(now / 86400, t.year, t.month, t.day);
  // 14:05:09 is second 50709 of the day: 50709 / 3600 is 14, 50709 / 60 % 60 is 5, and 50709 % 60
  // is 9.
  const std::int64_t of_day = now % 86400;
  t.hour = static_cast<int>(of_day / 3600);
  t.minute = static_cast<int>(of_day / 60 % 60);
  t.second = static_cast<int>(of_day % 60);
  return t;
}

// Takes off the same whole elapsed seconds that UnixSeconds() adds back, so the two cancel: at
// 2500 ms both use 2. The left-over 500 ms still counts towards the next second.
void FakeClock::Set(LocalTime when) {
  // Move the start so that Now() reads `when` while the monotonic clock keeps running forward.
  const std::int64_t seconds = DaysFromCivil(when.year, when.month, when.day) * 86400 +
                               std::int64_t{when.hour} * 3600 + std::int64_t{when.minute} * 60 +
                               when.second - elapsed_ms_ / 1000;
  CivilFromDays(seconds / 86400, start_.year, start_.month, start_.day);
  const std::int64_t of_day = seconds % 86400;
  start_.hour = static_cast<int>(of_day / 3600);
  start_.minute = static_cast<int>(of_day / 60 % 60);
  start_.second = static_cast<int>(of_day % 60);
}

// Scans the whole unsorted list for the earliest wake time strictly between now and the deadline.
// At 1000 ms with a timeout of 500, wakes at 1200 and 1100 stop the clock at 1100. One exactly at
// the deadline does not count as woken.
bool FakeClock::WaitForInput(int first_fd, int second_fd, std::int64_t timeout_ms) {
  ++idle_waits;
  std::int64_t until = elapsed_ms_ + (timeout_ms > 0 ? timeout_ms : 0);
  bool woken = false;
  for (std::int64_t wake : wake_times_) {
    if (wake > elapsed_ms_ && wake < until) {
      until = wake;
      woken = true;
    }
  }
  elapsed_ms_ = until;
  // Moments now reached, including those that Advance() or a sleep passed over, have no further
  // use.
  std::erase_if(wake_times_, [this](std::int64_t wake) { return wake <= elapsed_ms_; });
  pollfd fds[2];
  nfds_t count = 0;
  for (int fd : {first_fd, second_fd}) {
    if (fd >= 0) {
      fds[count++] = pollfd{fd, POLLIN, 0};
    }
  }
  // The zero timeout keeps the test from waiting in real time; descriptors are looked at once,
  // after the clock has moved.
  return woken || (count > 0 && poll(fds, count, 0) > 0);
}

// The wake time goes with the key so that an idle wait stops when the key falls due.
void ScriptedKeyboard::Type(const std::string& key, std::int64_t after_ms) {
  const std::int64_t at = clock_.MonotonicMs() + after_ms;
  keys_.push_back({at, key});
  clock_.AddWakeTime(at);
}

// The clock does not move between the calls, so the characters all fall due at the same moment.
void ScriptedKeyboard::TypeText(const std::string& text, std::int64_t after_ms) {
  for (char c : text) {
    Type(std::string(1, c), after_ms);
  }
}

std::string ScriptedKeyboard::ReadKey() {
  // Only the front key is looked at: a key queued later with an earlier time still waits behind
  // it.
  if (keys_.empty() || keys_.front().at_ms > clock_.MonotonicMs()) {
    return {};
  }
  std::string key = keys_.front().key;
  keys_.pop_front();
  return key;
}

// A refused FOSSIL open still counts in `opens` and keeps its settings, but does not open the
// link.
int RecordingLink::Open(const LinkSettings& settings) {
  ++opens;
  last_settings = settings;
  if (settings.backend == LinkBackend::kFossil && fossil_status != kFossilPresent) {
    return fossil_status;
  }
  open_ = true;
  return settings.backend == LinkBackend::kFossil ? fossil_status : 0;
}

SendResult RecordingLink::SendSome(std::string_view bytes, int wait_ms) {
  SendResult result;
  if (!open_) {
    // A closed link claims the whole text as taken, so that a caller looping on the remainder
    // comes to an end, yet nothing is recorded.
    result.taken = bytes.size();
    return result;
  }
  // Goes byte by byte so that room or carrier can run out mid-text: with room 3, a send of five
  // bytes takes three and blocks once on the fourth. A negative room never blocks.
  for (char c : bytes) {
    if (carrier_lost) {
      break;
    }
    if (room == 0) {
      ++blocked_sends;
      clock_.Advance(wait_ms);
      if (on_blocked) {
        on_blocked();
      }
      // Room that on_blocked makes serves the next send, not this one.
      break;
    }
    if (room > 0) {
      --room;
    }
    sent += c;
    ++result.taken;
    result.moved = true;
    if (drop_carrier_after > 0) {
      --drop_carrier_after;
      // The byte that brings the count to zero is still recorded; the loop stops before the next.
      if (drop_carrier_after == 0) {
        carrier_lost = true;
      }
    }
  }
  if (on_send) {
    on_send(bytes.substr(0, result.taken));
  }
  // Read after the callbacks, so a carrier they drop shows in this result.
  result.lost = carrier_lost;
  return result;
}

void RecordingLink::Receive(const std::string& bytes, std::int64_t after_ms) {
  const std::int64_t at = clock_.MonotonicMs() + after_ms;
  for (char c : bytes) {
    // Unsigned, so that bytes above 127 come out of ReadChar() as 128 to 255 and not as negative
    // numbers.
    incoming_.push_back({at, static_cast<unsigned char>(c)});
  }
  clock_.AddWakeTime(at);
}

bool RecordingLink::CharWaiting() {
  return open_ && !incoming_.empty() && incoming_.front().at_ms <= clock_.MonotonicMs();
}

int RecordingLink::ReadChar() {
  // A NUL byte received also reads as 0; CharWaiting() tells the two apart.
  if (!CharWaiting()) {
    return 0;
  }
  const unsigned char byte = incoming_.front().byte;
  incoming_.pop_front();
  return byte;
}

void RecordingLink::FlushInput() {
  const std::int64_t now = clock_.MonotonicMs();
  // Characters due later stay queued.
  std::erase_if(incoming_, [now](const Timed& t) { return t.at_ms <= now; });
}

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path(), "racelot-test-") {}

TempDir::TempDir(const std::filesystem::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  // mkdtemp writes the final name over the X's in place, so `pattern` is the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a temporary folder");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

SocketTempDir::SocketTempDir() : TempDir(SocketParent(), "racelot-sock-") {}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
  const auto full = path_ / name;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out << bytes;
  return full.string();
}

// A file that cannot be opened reads as empty, just like an empty one.
std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::map<std::string, std::string> SnapshotOf(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    // A regular file with mode 0644, owner 1000 and content "hi" gives "33188 1000 hi".
    std::string what = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " ";
    if (S_ISLNK(info.st_mode)) {
      what += fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(info.st_mode)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::ostringstream content;
      content << in.rdbuf();
      what += content.str();
    }
    entries[entry.path().lexically_relative(folder).string()] = what;
  }
  return entries;
}

} // namespace platform::testing
