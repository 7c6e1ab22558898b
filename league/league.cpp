// The league's runs: key pair, send, receive, status.
#include "league/league.h"

#include "league/outbound.h"
#include "league/packet.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace league {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Carries out the league's runs: making a board's key pair, sending standings, taking in those of
// other boards and reporting where things stand. Sending signs a packet with this board's top ten,
// stores it as the newest from this board and passes each link the newest packets it has not had
// yet. Receiving checks the packets in the inbound folder, merges the good ones into the same
// state and writes the bulletins and the web table from it. The state file ties the runs together,
// so each of the three that use it takes its lock before loading. New state is saved before
// anything is handed on or deleted, so a run that breaks off can be repeated.
std::string LogValue(const std::string& value) {
  // An empty value gets quotes as well, so that a key in the log is not left with nothing after
  // its equals sign.
  if (!value.empty() && value.find_first_of(" \"=") == std::string::npos) {
    return value;
  }
  std::string quoted = "\"";
  for (const char c : value) {
    // Escaped so that the closing quote stays recognisable: say "hi" is logged as "say \"hi\"".
    if (c == '"' || c == '\\') {
      quoted += '\\';
    }
    quoted += c;
  }
  return quoted + "\"";
}

// "2026-12-21T22:14:05 event=accepted file=0010000A.RLP board=1 sequence=10", printed and kept
// in LEAGUE/LEAGUE.LOG.
void Log(LeagueRun& run, std::string_view event, const Fields& fields) {
  const platform::LocalTime t = run.clock.Now();
  char stamp[32];
  // The remainders keep each number within its width, so the stamp of 19 characters fits the
  // buffer even if the clock gives odd values.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  std::string line = std::string(stamp) + " event=" + std::string(event);
  for (const auto& [key, value] : fields) {
    line += " " + key + "=" + LogValue(value);
  }
  // The folder is made each time, because a log line may be the first thing written there.
  run.files.MakeFolder(kLeagueFolder);
  run.files.Append(kLogFile, line + "\n");
  if (run.log) {
    run.log(line);
  }
}

// Marked as never returning, which lets callers use a value right after the check that would have
// refused it, as OwnZone does with the address.
[[noreturn]] void Refuse(int code, const std::string& message) {
  throw platform::RuntimeError(code, 0, message);
}

// The board's own zone, which names its outbound folder. A complete configuration always gives the
// board's address.
int OwnZone(const LeagueConfig& config) {
  if (!config.address) {
    Refuse(platform::error_code::kInputPastEnd,
           std::string(kConfigFile) + " gives no address for this board");
  }
  return config.address->zone;
}

// Gives the signing key only after it has passed four checks: it exists, nobody but its owner has
// rights to it, it can be decoded, and it matches this board's public key on the roster.
std::string ReadSecretKey(LeagueRun& run, const LeagueConfig& config) {
  const int bits = run.files.PermissionBits(config.secret);
  if (bits < 0) {
    Refuse(platform::error_code::kFileNotFound,
           "no secret key " + config.secret + ": make it with racelot-league keygen");
  }
  // 077 covers the rights of group and others: mode 0600 leaves 0 and passes, 0640 leaves 040 and
  // is refused.
  if ((bits & 077) != 0) {
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(bits));
    Refuse(platform::error_code::kPermissionDenied, "the secret key " + config.secret +
                                                        " may be read by others (mode " + mode +
                                                        "): chmod 600 it");
  }
  const std::vector<std::string> lines = run.files.ReadLines(config.secret);
  // Only the first line is read as the key. An empty file counts as damaged.
  const std::optional<std::string> secret =
      lines.empty() ? std::nullopt : DecodeKey(lines.front(), 64);
  if (!secret) {
    Refuse(platform::error_code::kBadFileName, "the secret key " + config.secret + " is damaged");
  }
  const Member* self = config.FindMember(config.board);
  // Other boards check packets against the roster, so a key that does not fit it would sign
  // packets they refuse. This stops the run before one is made.
  if (self == nullptr || DecodeKey(self->public_key, 32) != PublicKeyOf(*secret)) {
    Refuse(platform::error_code::kBadFileName, "the secret key " + config.secret +
                                                   " does not belong to the public key of board " +
                                                   std::to_string(config.board) + " on the roster");
  }
  return *secret;
}

LeagueState LoadState(LeagueRun& run, const LeagueConfig& config) {
  // A negative size means there is no state file yet, and the first run then starts from empty
  // text.
  return ReadState(run.files.Size(kStateFile) < 0 ? std::string() : run.files.ReadBytes(kStateFile),
                   config.league);
}

void SaveState(LeagueRun& run, const LeagueState& state) {
  run.files.WriteBytes(kStateFile, WriteState(state));
}

std::string OutFolder(int link) {
  return std::string(kOutFolder) + "/" + std::to_string(link);
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // Adds a slash only where one is needed: "in" and "in/" both lead to "in/name", and an empty
  // folder gives the name alone.
  if (!path.empty() && path.back() != '/' && path.back() != '\\') {
    path += '/';
  }
  return path + std::string(name);
}

// A refused packet goes to LEAGUE/BAD; an inbound on another file system is copied there.
std::string MoveToBad(platform::FileSystem& files, const std::string& path,
                      const std::string& name) {
  files.MakeFolder(kBadFolder);
  const std::string bad = Join(kBadFolder, name);
  try {
    files.Move(path, bad);
  } catch (const platform::RuntimeError&) {
    // Copied first and removed afterwards, so if the copy fails the packet is still in the inbound
    // folder.
    files.WriteBytes(bad, files.ReadBytes(path));
    files.Remove(path);
  }
  return bad;
}

void WriteStandings(LeagueRun& run, const LeagueConfig& config, const LeagueState& state) {
  std::vector<BoardStanding> boards;
  for (const auto& [origin, stored] : state.newest) {
    // A board that has left the roster is passed over in the standings, though its packet remains
    // in the state.
    if (const Member* member = config.FindMember(origin)) {
      boards.push_back({origin, member->name, stored.packet.entries});
    }
  }
  const std::vector<LeagueEntry> top = LeagueTopTen(boards);
  // Taken once, so the bulletins and the web table carry the same time.
  const platform::LocalTime now = run.clock.Now();
  WriteLeagueBulletins(run.files, config.bulletin, RenderLeagueBulletins(now, top));
  // The table that the door's visits put on the board's web page.
  door::WebLeague table{.name = {}, .entries = {}, .made = now};
  for (const LeagueEntry& entry : top) {
    table.entries.push_back({entry.score, entry.name, entry.board_name});
  }
  run.files.WriteBytes(door::kWebLeagueFile, door::WebLeagueText(table));
  Log(run, "standings", {{"boards", std::to_string(boards.size())}, {"bulletin", config.bulletin}});
  if (run.after_standings) {
    run.after_standings(table);
  }
}

} // namespace

// Reads the board's own scores without changing the score file. The bulletin path is filled in by
// the parser too, but is not needed here.
door::TopTen BoardTopTen(platform::FileSystem& files) {
  const std::string score_file = door::ScoreFileName("RACELOT");
  std::string bulletin_path;
  door::TopTen entries;
  // A file under 10 bytes, or none at all, is treated as a new score list.
  door::ParseScoreFile(files.Size(score_file) < 10
                           ? door::NewScoreFileLines("RACELOT")
                           : door::WholeTextLines(files.ReadBytes(score_file)),
                       bulletin_path, entries);
  return entries;
}

// Writes the secret key to its file and returns the public key for the roster. An existing key is
// never replaced, since the roster's public key would no longer match it.
std::string MakeBoardKey(LeagueRun& run, const LeagueConfig& config) {
  if (run.files.PermissionBits(config.secret) >= 0) {
    Refuse(platform::error_code::kFileAlreadyExists,
           "the secret key " + config.secret + " exists already; it is never overwritten");
  }
  const KeyPair pair = MakeKeyPair();
  // The first check cannot rule out that the file appears in the meantime, so creating it can
  // still fail and is refused in the same way.
  if (!run.files.CreateNew(config.secret, EncodeKey(pair.secret_key) + "\n", true)) {
    Refuse(platform::error_code::kFileAlreadyExists,
           "the secret key " + config.secret + " exists already; it is never overwritten");
  }
  return EncodeKey(pair.public_key);
}

void SendStandings(LeagueRun& run, const LeagueConfig& config) {
  // Read before the state is touched, so a missing or wrong key uses up no sequence number.
  const std::string secret = ReadSecretKey(run, config);
  const door::TopTen entries = BoardTopTen(run.files);
  run.files.MakeFolder(kLeagueFolder);
  const auto lock = run.files.Lock(kStateFile);
  LeagueState state = LoadState(run, config);
  // Refused before anything is written. Boards rank packets by sequence, so the number cannot
  // start over.
  if (state.sequence >= kMaxSequence) {
    Refuse(platform::error_code::kOverflow, "the board's packet sequence is used up");
  }
  const std::int64_t now = run.clock.UnixSeconds();
  const Packet own{config.league, config.board, NextSequence(state.sequence, now), now, entries};
  state.sequence = own.sequence;
  state.newest[config.board] = {own, WritePacket(own, secret)};
  // Saved before any mail is prepared: if attaching fails, the number is already used and will not
  // be given to a second packet with other contents.
  SaveState(run, state);
  Log(run, "made",
      {{"board", std::to_string(own.origin)},
       {"sequence", std::to_string(own.sequence)},
       {"file", PacketFileName(own.origin, own.sequence)}});

  for (const int link : config.links) {
    // Never nullptr with a complete configuration, because CheckComplete admits only links on the
    // roster.
    const Member& member = *config.FindMember(link);
    const std::string address = FormatFtnAddress(member.address);
    // A reference into the state, so what is noted below is saved at the end. A link seen for the
    // first time starts with an empty list.
    std::map<int, std::uint32_t>& sent = state.sent[link];
    std::vector<std::pair<int, std::uint32_t>> due;
    std::vector<std::string> paths;
    for (const auto& [origin, stored] : state.newest) {
      const auto had = sent.find(origin);
      // A link is not sent its own packet back, nor one it has had: if it was sent 10, a newest of
      // 10 is skipped and 11 is due. Packets of all other boards are passed on, so standings also
      // reach boards that have no direct link.
      if (origin == link || (had != sent.end() && had->second >= stored.packet.sequence)) {
        continue;
      }
      const std::string file =
          Join(OutFolder(link), PacketFileName(origin, stored.packet.sequence));
      run.files.MakeFolder(OutFolder(link));
      // The bytes go out just as they were stored, because the origin's signature covers them and
      // this board could not renew it.
      run.files.WriteBytes(file, stored.bytes);
      paths.push_back(run.files.Resolve(file));
      due.emplace_back(origin, stored.packet.sequence);
    }
    if (due.empty()) {
      Log(run, "up-to-date", {{"link", std::to_string(link)}, {"address", address}});
      continue;
    }
    const NodeFiles node = NodeFilesFor(config.outbound, OwnZone(config), member.address);
    if (AttachFiles(run.files, node, paths) == AttachResult::kBusy) {
      for (const std::string& path : paths) {
        // Nothing was attached, so the copies are taken away and sent stays as it was. The next
        // run finds the same packets due again.
        run.files.Remove(path);
      }
      Log(run, "busy", {{"link", std::to_string(link)}, {"address", address}, {"flag", node.busy}});
      continue;
    }
    // Noted only after the attachment succeeded. Otherwise a packet could count as sent and never
    // leave.
    for (const auto& [origin, sequence] : due) {
      sent[origin] = sequence;
    }
    Log(run, "attached",
        {{"link", std::to_string(link)},
         {"address", address},
         {"packets", std::to_string(due.size())},
         {"flow", node.flow}});
  }
  // If an error ends the run before this, the links' records stay old and packets may be attached
  // twice, which the receiver ignores as not newer.
  SaveState(run, state);
}

// Works in two passes: the first checks and merges the packets without touching their files, the
// second clears the inbound folder once the state is saved.
void ReceiveStandings(LeagueRun& run, const LeagueConfig& config) {
  run.files.MakeFolder(kLeagueFolder);
  const auto lock = run.files.Lock(kStateFile);
  LeagueState state = LoadState(run, config);
  const std::int64_t now = run.clock.UnixSeconds();

  struct Arrival {
    std::string name;
    std::string path;
    CheckedPacket checked;
    bool newer = false;
    std::uint32_t held = 0; // the sequence held before, for a packet that was not newer
  };
  std::vector<Arrival> arrivals;
  bool changed = false;
  for (const std::string& name : run.files.ListFolder(config.inbound)) {
    // The folder belongs to the mailer, so files with other names are left alone.
    if (!IsPacketFileName(name)) {
      continue;
    }
    Arrival arrival{name, Join(config.inbound, name), {}, false, 0};
    const std::int64_t size = run.files.Size(arrival.path);
    if (size < 0) {
      continue; // gone meanwhile
    }
    // Judged by its size alone, so an oversized file is never read into memory.
    const bool oversize = size > static_cast<std::int64_t>(kMaxPacketSize);
    const std::string bytes = oversize ? std::string() : run.files.ReadBytes(arrival.path);
    arrival.checked =
        oversize ? CheckedPacket{Verdict::kOversize, {}} : CheckPacket(bytes, config, now);
    if (arrival.checked.verdict == Verdict::kGood) {
      const Packet& packet = arrival.checked.packet;
      // Looked up before Merge, which may replace the entry and with it the number to be logged.
      if (const auto held = state.newest.find(packet.origin); held != state.newest.end()) {
        arrival.held = held->second.packet.sequence;
      }
      arrival.newer = Merge(state, packet, bytes);
      // If the state was lost and began again at 0, a packet of this board coming back with
      // sequence 10 lifts the count to 10. New packets then rank above those the other boards
      // already hold.
      if (packet.origin == config.board && packet.sequence > state.sequence) {
        state.sequence = packet.sequence; // this board's own, from before its state was lost
      }
      changed = changed || arrival.newer;
    }
    arrivals.push_back(std::move(arrival));
  }
  // Without a newer packet the saved state is still right and is not written again.
  if (changed) {
    SaveState(run, state);
  }

  // Only now that the state holding them is in place do the packets leave the inbound.
  for (const Arrival& arrival : arrivals) {
    const Packet& packet = arrival.checked.packet;
    if (arrival.checked.verdict != Verdict::kGood) {
      const std::string bad = MoveToBad(run.files, arrival.path, arrival.name);
      Log(run, "refused",
          {{"file", arrival.name},
           {"reason", std::string(VerdictText(arrival.checked.verdict))},
           {"moved", bad}});
      continue;
    }
    // Good packets go whether they were newer or not, since an old one has nothing to add and
    // would be looked at again on each run.
    run.files.Remove(arrival.path);
    Fields fields{{"file", arrival.name},
                  {"board", std::to_string(packet.origin)},
                  {"sequence", std::to_string(packet.sequence)}};
    if (!arrival.newer) {
      fields.emplace_back("held", std::to_string(arrival.held));
    }
    Log(run, arrival.newer ? "accepted" : "ignored", fields);
  }
  // Done even when nothing arrived, so changes to the roster or to a board's name reach the
  // bulletins.
  WriteStandings(run, config, state);
}

LeagueStatus ReadLeagueStatus(LeagueRun& run, const LeagueConfig& config) {
  // Locked although nothing is written, so that the state is not read while another run is saving
  // it.
  const auto lock = run.files.Lock(kStateFile);
  const LeagueState state = LoadState(run, config);
  const std::int64_t now = run.clock.UnixSeconds();
  LeagueStatus status;
  status.sequence = state.sequence;
  for (const Member& member : config.members) {
    BoardStatus board;
    // Points into the configuration, which must therefore outlive the status and keep its members
    // unchanged.
    board.member = &member;
    board.this_board = member.board == config.board;
    board.link =
        std::find(config.links.begin(), config.links.end(), member.board) != config.links.end();
    // A board that has not been heard from keeps the default sequence and age.
    if (const auto held = state.newest.find(member.board); held != state.newest.end()) {
      board.sequence = held->second.packet.sequence;
      // Counted from when the origin made the packet, not from its arrival: made at 1000 and read
      // at 4600 gives 3600 seconds.
      board.age_seconds = now - held->second.packet.made;
    }
    status.boards.push_back(board);
  }
  for (const int link : config.links) {
    LinkStatus out;
    out.member = config.FindMember(link);
    for (const std::string& name : run.files.ListFolder(OutFolder(link))) {
      // Packets still in the link's folder are those waiting to be collected. Other files there
      // are not counted.
      if (IsPacketFileName(name)) {
        out.waiting.push_back(name);
      }
    }
    const NodeFiles node = NodeFilesFor(config.outbound, OwnZone(config), out.member->address);
    out.flow_file = node.flow;
    // A size of 0 or more means that the busy file exists, even if it is empty.
    out.busy = run.files.Size(node.busy) >= 0;
    status.links.push_back(out);
  }
  return status;
}

} // namespace league
