// kill_stress: nodes killed (SIGKILL) at random moments while they play against one directory.
//
// The parent prepares a door folder and keeps a number of node processes running, each playing
// its caller session after session through the game's own functions: log-in, a race settled by
// the game's settlement, a horse bought whenever the cash allows, the scoreboard, now and then a
// logged run-time error, and the regular leaving sequence. Again and again the parent kills one to
// three of them at a random moment and starts them again, until the number of kills asked for is
// reached; then it kills the rest. One more visit, played to its end, follows. Afterwards every
// shared file must parse, every race be recorded whole or not at all, and no temporary file stay.
//
// Whole races show in the stable: the horses form two fixed groups of five that always run
// together, in the same program order, so each group's last-finish comments must be those of one
// race (one first, one second and one third place; the others the unplaced comment of their
// program number), and each group's wins must have grown by at least the races known to have
// finished and at most the races begun (a node writes a line to its journal before and after
// each race).
//
//   kill_stress [--kills N] [--nodes N] [--seed N] [--dir DIR] [--keep]
#include "door/bulletins/top_ten.h"
#include "door/session/door_exit.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/menu_actions.h"
#include "game/player_file.h"
#include "game/settlement.h"
#include "game/stable_file.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/random.h"
#include "platform/testing/fakes.h"
#include "tests/stress/node_session.h"
#include "tests/stress/shared_files_check.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kGroups = 2;
constexpr int kHorses = kGroups * game::kRunners;
constexpr std::string_view kStableOwner = "Blue Ridge Stables";
constexpr std::string_view kJournals = "kill-journals";
constexpr std::string_view kScratch = "node-tmp"; // the nodes' own temporary folders
constexpr int kLoggedErrorCode = 57;
constexpr std::size_t kFaultsShown = 20;
constexpr std::array<std::string_view, 3> kPlaced = {"Big Win", "SecondBest", "Easy Third"};

struct Options {
  int kills = 300;
  int nodes = 6;
  unsigned seed = 1;
  bool keep = false;
  std::string dir;
};

std::string CallerName(int node) {
  return "Killed Caller " + std::to_string(node + 1);
}
constexpr std::string_view kVisitor = "Last Visitor";

std::string HorseName(int record_no) {
  return "Kill Horse " + std::to_string(record_no);
}
int InitialWins(int record_no) {
  return 10 * record_no;
}

std::string Trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// --- A node ---

// The real file layer with a short pause around each write, so that a kill lands inside a
// sequence of writes often enough to show a sequence that a kill can tear.
class PausingFiles final : public platform::ForwardingFileSystem {
public:
  PausingFiles(platform::FileSystem& real, unsigned seed)
      : ForwardingFileSystem(real), real_(real), chance_(seed) {}
  void WriteLines(std::string_view p, const std::vector<std::string>& lines) override {
    Pause();
    real_.WriteLines(p, lines);
  }
  void WriteBytes(std::string_view p, std::string_view bytes) override {
    Pause();
    real_.WriteBytes(p, bytes);
  }
  std::unique_ptr<platform::Replacement> PrepareReplace(std::string_view p,
                                                        std::string_view bytes) override {
    class PausingCommit final : public platform::Replacement {
    public:
      PausingCommit(PausingFiles& files, std::unique_ptr<platform::Replacement> inner)
          : files_(files), inner_(std::move(inner)) {}
      void Commit() override {
        files_.Pause();
        inner_->Commit();
      }

    private:
      PausingFiles& files_;
      std::unique_ptr<platform::Replacement> inner_;
    };
    auto inner = real_.PrepareReplace(p, bytes);
    Pause();
    return std::make_unique<PausingCommit>(*this, std::move(inner));
  }
  void WriteAt(std::string_view p, std::int64_t offset, std::string_view bytes) override {
    Pause();
    real_.WriteAt(p, offset, bytes);
  }
  void Append(std::string_view p, std::string_view bytes) override {
    Pause();
    real_.Append(p, bytes);
  }

private:
  void Pause() { ::usleep(std::uniform_int_distribution<useconds_t>(0, 300)(chance_)); }

  platform::FileSystem& real_;
  std::mt19937 chance_;
};

// One session of the caller; the journal gets "start G" before and "done G" after each race of
// group G.
void PlaySession(const std::string& caller, int node, unsigned session, std::FILE* journal) {
  platform::MapEnvironment environment;
  const auto real_files = platform::MakeDosFileSystem(environment);
  PausingFiles pausing(*real_files, static_cast<unsigned>(node * 31 + session));
  platform::FileSystem* files = &pausing;
  stress::NodeSession s(*files, caller, {2026, 4, 1 + static_cast<int>(session % 3), 12, 0, 0},
                        static_cast<std::uint32_t>(node * 7919 + session));
  platform::SeededRandom chance(static_cast<std::uint32_t>(node * 104729 + session * 31 + 7));
  game::Game& g = s.game;
  try {
    game::PlayerLogIn(g);
    for (int race = 0; race < 2; ++race) {
      const int group = platform::DrawFrom1To(chance, kGroups) - 1;
      const std::vector<game::HorseRecord> stable = game::ReadStable(*files);
      for (int k = 0; k < game::kRunners; ++k) {
        const int record_no = group * game::kRunners + k + 1;
        g.state.Entries[static_cast<std::size_t>(k)] = {
            record_no, stable[static_cast<std::size_t>(record_no - 1)]};
      }
      g.state.Cash = std::max<std::int32_t>(g.state.Cash, 100);
      std::fprintf(journal, "start %d\n", group);
      std::fflush(journal);
      stress::SettleDrawnRace(g, chance);
      std::fprintf(journal, "done %d\n", group);
      std::fflush(journal);
    }
    if (g.state.Cash >= 2000) {
      s.keyboard.Queue("Y");
      game::HorseAuction(g);
    }
    if (session % 7 == 3) {
      door::DoorError(s.door, kLoggedErrorCode, node + 1, "kill stress");
    }
    game::ViewScores(g);
    game::LeaveGame(g);
  } catch (const door::SessionEnd&) {
  }
}

[[noreturn]] void RunNode(int node, unsigned incarnation) {
  const std::string journal_name = std::string(kJournals) + "/" + std::to_string(::getpid());
  std::FILE* journal = std::fopen(journal_name.c_str(), "a");
  if (journal == nullptr) {
    std::_Exit(3);
  }
  for (unsigned session = incarnation * 1000;; ++session) {
    try {
      PlaySession(CallerName(node), node, session, journal);
    } catch (const std::exception& e) {
      // A file that does not parse ends the run: the parent sees the exit.
      std::fprintf(stderr, "node %d: %s\n", node + 1, e.what());
      std::_Exit(4);
    }
  }
}

pid_t StartNode(int node, unsigned incarnation) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    RunNode(node, incarnation);
  }
  return pid;
}

// --- The parent ---

void Prepare(const fs::path& dir) {
  fs::create_directories(dir / kJournals);
  fs::create_directories(dir / kScratch);
  std::string bytes;
  for (int n = 1; n <= kHorses; ++n) {
    // Each group starts as if its last race had been programs 1, 2 and 3 in that order.
    const int program = (n - 1) % game::kRunners + 1;
    const std::string finish = program <= 3
                                   ? std::string(kPlaced[static_cast<std::size_t>(program - 1)])
                                   : std::string(game::UnplacedComment(program));
    const auto record =
        game::EncodeHorseRecord({game::FitText(HorseName(n), 20), game::FitText(kStableOwner, 20),
                                 game::FitText(finish, 10), game::WinsText(InitialWins(n))});
    bytes.append(record.data(), record.size());
  }
  std::ofstream(dir / game::kStableFileName, std::ios::binary) << bytes;
}

using stress::CrLfLines;
using stress::ReadWhole;

std::set<std::string> Callers(const Options& options) {
  std::set<std::string> names = {std::string(kVisitor)};
  for (int node = 0; node < options.nodes; ++node) {
    names.insert(CallerName(node));
  }
  return names;
}

void CheckPlayers(const fs::path& dir, const Options& options, std::vector<std::string>& faults) {
  const std::string bytes = ReadWhole(dir / game::kPlayerFileName);
  if (bytes.size() % game::kPlayerRecordSize != 0) {
    faults.push_back("RACELOT.USR: " + std::to_string(bytes.size()) + " bytes, not whole records");
  }
  std::set<std::string> keys;
  for (const std::string& name : Callers(options)) {
    keys.insert(game::NameKey(name));
  }
  std::set<std::string> seen;
  for (std::size_t at = 0; at + game::kPlayerRecordSize <= bytes.size();
       at += game::kPlayerRecordSize) {
    const game::PlayerRecord r =
        game::DecodePlayerRecord(std::string_view(bytes).substr(at, game::kPlayerRecordSize));
    const std::string where = "RACELOT.USR record " + std::to_string(at / 46 + 1) + ": ";
    if (!keys.contains(r.Name)) {
      faults.push_back(where + "name \"" + r.Name + "\"");
    } else if (!seen.insert(r.Name).second) {
      faults.push_back(where + "a second record of " + Trimmed(r.Name));
    }
    if (r.Date.size() != 10 || r.Date[2] != '-' || r.Date[5] != '-' || r.Cash < 0) {
      faults.push_back(where + "date \"" + r.Date + "\", cash " + std::to_string(r.Cash));
    }
  }
  if (!seen.contains(game::NameKey(kVisitor))) {
    faults.push_back("RACELOT.USR: the last visitor was not saved");
  }
}

// Races begun and finished on each group, from every node's journal.
struct RaceCounts {
  std::array<int, kGroups> started{};
  std::array<int, kGroups> done{};
};

RaceCounts CountRaces(const fs::path& dir) {
  RaceCounts counts;
  for (const auto& entry : fs::directory_iterator(dir / kJournals)) {
    std::istringstream journal(ReadWhole(entry.path()));
    std::string word;
    int group = 0;
    while (journal >> word >> group) {
      if (group >= 0 && group < kGroups) {
        ++(word == "start" ? counts.started : counts.done)[static_cast<std::size_t>(group)];
      }
    }
  }
  return counts;
}

// Each group's last-finish comments must be those of one whole race.
void CheckWholeRaces(const std::vector<game::HorseRecord>& horses,
                     std::vector<std::string>& faults) {
  for (int group = 0; group < kGroups; ++group) {
    std::map<std::string, int> placed;
    std::string comments;
    bool whole = true;
    for (int program = 1; program <= game::kRunners; ++program) {
      const int n = group * game::kRunners + program;
      const std::string finish = Trimmed(horses[static_cast<std::size_t>(n - 1)].LastFinish);
      comments += " " + finish + ",";
      if (std::find(kPlaced.begin(), kPlaced.end(), finish) != kPlaced.end()) {
        ++placed[finish];
      } else if (finish != game::UnplacedComment(program)) {
        whole = false;
      }
    }
    for (const std::string_view place : kPlaced) {
      whole = whole && placed[std::string(place)] == 1;
    }
    if (!whole) {
      faults.push_back("group " + std::to_string(group + 1) +
                       " does not show one whole race:" + comments);
    }
  }
}

// The stable as the other nodes see it, between two kills: read under its lock.
void CheckStableNow(platform::FileSystem& files, std::vector<std::string>& faults) {
  const auto lock = files.Lock(game::kStableFileName);
  const std::string bytes = files.ReadBytes(game::kStableFileName);
  if (bytes.size() != kHorses * game::kHorseRecordSize) {
    faults.push_back("RACELOT.DAT: " + std::to_string(bytes.size()) + " bytes");
    return;
  }
  CheckWholeRaces(game::ParseStable(bytes), faults);
}

void CheckStable(const fs::path& dir, const Options& options, const RaceCounts& races,
                 std::vector<std::string>& faults) {
  const std::string bytes = ReadWhole(dir / game::kStableFileName);
  if (bytes.size() != kHorses * game::kHorseRecordSize) {
    faults.push_back("RACELOT.DAT: " + std::to_string(bytes.size()) + " bytes");
    return;
  }
  std::set<std::string> owners = {game::FitText(kStableOwner, 20)};
  for (const std::string& name : Callers(options)) {
    owners.insert(game::FitText(name, 20));
  }
  const std::vector<game::HorseRecord> horses = game::ParseStable(bytes);
  CheckWholeRaces(horses, faults);
  for (int group = 0; group < kGroups; ++group) {
    int wins_gained = 0;
    for (int program = 1; program <= game::kRunners; ++program) {
      const int n = group * game::kRunners + program;
      const game::HorseRecord& h = horses[static_cast<std::size_t>(n - 1)];
      const std::string where = "RACELOT.DAT record " + std::to_string(n) + ": ";
      if (h.Name != game::FitText(HorseName(n), 20)) {
        faults.push_back(where + "name \"" + h.Name + "\"");
      }
      if (!owners.contains(h.Owner)) {
        faults.push_back(where + "owner \"" + h.Owner + "\"");
      }
      wins_gained += game::WinsValue(h.Wins) - InitialWins(n);
    }
    const auto g = static_cast<std::size_t>(group);
    if (wins_gained < races.done[g] || wins_gained > races.started[g]) {
      faults.push_back("group " + std::to_string(group + 1) + ": " + std::to_string(wins_gained) +
                       " wins recorded for " + std::to_string(races.done[g]) +
                       " races finished and " + std::to_string(races.started[g]) + " begun");
    }
  }
}

void CheckScoreboard(const fs::path& dir, std::vector<std::string>& faults) {
  const std::optional<stress::Scoreboard> board = stress::ReadScoreboard(dir, faults);
  if (!board) {
    return;
  }
  for (const std::string& fault :
       stress::ScoreboardOutOfStep(dir, board->score_lines, board->bulletin_path, board->entries)) {
    faults.push_back(fault);
  }
}

void CheckErrorLog(const fs::path& dir, const Options& options, std::vector<std::string>& faults) {
  std::vector<std::string> heads;
  for (int node = 0; node <= options.nodes; ++node) {
    std::string head = door::ErrorLogLine(kLoggedErrorCode, node + 1, {});
    heads.push_back(head.substr(0, head.find(" ON ") + 4));
  }
  for (const std::string& line : CrLfLines(ReadWhole(dir / "KELVOR.ERR"))) {
    const bool whole = std::any_of(heads.begin(), heads.end(), [&](const std::string& head) {
      return line.size() == head.size() + 22 && line.starts_with(head) &&
             line.compare(head.size() + 10, 4, " AT ") == 0;
    });
    if (!whole) {
      faults.push_back("KELVOR.ERR: torn line \"" + line + "\"");
    }
  }
}

// Every temporary file of a killed writer is gone once the next writer of its file has been.
void CheckLeftovers(const fs::path& dir, std::vector<std::string>& faults) {
  for (const std::string& name : stress::TemporaryFilesLeft(dir)) {
    faults.push_back("a temporary file stayed: " + name);
  }
}

// The visit after the kills, played to its end: it writes every shared file once more.
void LastVisit(const fs::path& dir, std::vector<std::string>& faults) {
  const auto previous = fs::current_path();
  fs::current_path(dir);
  std::FILE* journal = std::fopen((std::string(kJournals) + "/visitor").c_str(), "a");
  try {
    PlaySession(std::string(kVisitor), 99, 7, journal);
  } catch (const std::exception& e) {
    faults.push_back(std::string("the last visit failed: ") + e.what());
  }
  std::fclose(journal);
  fs::current_path(previous);
}

int Usage() {
  std::printf("usage: kill_stress [--kills N] [--nodes N] [--seed N] [--dir DIR] [--keep]\n");
  return 2;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--kills" && has_value) {
      options.kills = std::atoi(argv[++i]);
    } else if (arg == "--nodes" && has_value) {
      options.nodes = std::atoi(argv[++i]);
    } else if (arg == "--seed" && has_value) {
      options.seed = static_cast<unsigned>(std::atoi(argv[++i]));
    } else if (arg == "--dir" && has_value) {
      options.dir = argv[++i];
    } else if (arg == "--keep") {
      options.keep = true;
    } else {
      return false;
    }
  }
  return options.kills >= 1 && options.nodes >= 1;
}

// Runs the nodes in `dir` (the current directory meanwhile) and kills them until the number of
// kills is reached, then kills the rest.
void RunAndKill(const Options& options, std::vector<std::string>& faults) {
  std::mt19937 chance(options.seed);
  std::vector<pid_t> nodes(static_cast<std::size_t>(options.nodes));
  unsigned incarnation = 0;
  for (int node = 0; node < options.nodes; ++node) {
    nodes[static_cast<std::size_t>(node)] = StartNode(node, ++incarnation);
  }
  // A node that ends by itself has met a file it could not read.
  const auto reap = [&](int node) {
    int status = 0;
    ::waitpid(nodes[static_cast<std::size_t>(node)], &status, 0);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) {
      faults.push_back(CallerName(node) + ": a node ended by itself (status " +
                       std::to_string(status) + ")");
    }
  };
  // A random moment: up to 20 ms of play, often much less.
  const auto play_a_while = [&] {
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(chance));
  };
  platform::MapEnvironment environment;
  const auto files = platform::MakeDosFileSystem(environment);
  for (int kills = 0; kills < options.kills;) {
    play_a_while();
    const int at_once =
        std::min(options.kills - kills,
                 std::uniform_int_distribution<int>(1, std::min(3, options.nodes))(chance));
    std::set<int> victims;
    while (static_cast<int>(victims.size()) < at_once) {
      victims.insert(std::uniform_int_distribution<int>(0, options.nodes - 1)(chance));
    }
    for (const int node : victims) {
      ::kill(nodes[static_cast<std::size_t>(node)], SIGKILL);
    }
    for (const int node : victims) {
      reap(node);
    }
    // What the killed nodes left, before the others write over it.
    if (faults.size() < kFaultsShown) {
      CheckStableNow(*files, faults);
    }
    for (const int node : victims) {
      nodes[static_cast<std::size_t>(node)] = StartNode(node, ++incarnation);
      ++kills;
    }
  }
  play_a_while();
  for (int node = 0; node < options.nodes; ++node) {
    ::kill(nodes[static_cast<std::size_t>(node)], SIGKILL);
  }
  for (int node = 0; node < options.nodes; ++node) {
    reap(node);
  }
}

} // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    return Usage();
  }
  fs::path dir = options.dir;
  if (dir.empty()) {
    dir = stress::NewRunFolder("kill_stress");
    if (dir.empty()) {
      std::printf("cannot create a temporary directory\n");
      return 1;
    }
  }
  Prepare(dir);
  // A killed node never removes its own temporary folder: every node makes it inside the run's
  // folder, which goes with the run.
  ::setenv("TMPDIR", (dir / kScratch).c_str(), 1);
  std::printf("%d nodes, %d kills in %s\n", options.nodes, options.kills, dir.c_str());
  std::fflush(stdout);

  std::vector<std::string> faults;
  const auto start = std::chrono::steady_clock::now();
  const auto previous = fs::current_path();
  fs::current_path(dir);
  RunAndKill(options, faults);
  fs::current_path(previous);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  LastVisit(dir, faults);
  const RaceCounts races = CountRaces(dir);
  try {
    CheckPlayers(dir, options, faults);
    CheckStable(dir, options, races, faults);
    CheckScoreboard(dir, faults);
    CheckErrorLog(dir, options, faults);
    CheckLeftovers(dir, faults);
  } catch (const std::exception& e) {
    faults.push_back(std::string("checking failed: ") + e.what());
  }
  std::printf("%.2f s: %d nodes killed, %d + %d races begun, %d + %d finished\n", seconds,
              options.kills + options.nodes, races.started[0], races.started[1], races.done[0],
              races.done[1]);
  for (const std::string& fault : faults) {
    std::printf("FAULT: %s\n", fault.c_str());
  }
  if (!faults.empty()) {
    std::printf("%zu faults; the files are kept in %s\n", faults.size(), dir.c_str());
    return 1;
  }
  std::printf("every shared file whole after every kill\n");
  if (!options.keep && options.dir.empty()) {
    fs::remove_all(dir);
  }
  return 0;
}
