// node_stress: many nodes of the door at once against one directory.
//
// The parent prepares a directory with a stable of horses and starts one child process per
// caller. Each child plays its caller through the game's own functions, session after session,
// as a node would: log in, one race settled with the game's settlement (the finishing order drawn
// from a seeded generator instead of the animation), a horse bought at auction whenever the cash
// allows, the scoreboard viewed, an occasional run-time error logged, and the regular leaving
// sequence that saves the ledger and updates the scoreboard again. Every child keeps its own model
// of what its caller must have (cash, races, date, best score, races won by each horse, error
// lines) and writes it to a side file; purchases go to a journal written while the stable file's
// lock is held, so the journal's order is the order of the sales. Afterwards the parent checks
// the shared files against the models: one player record per caller with the right totals, the
// stable's records in place, well-formed and with every win and sale counted, a score file that
// holds the best scores and bulletins that match it, and every error line whole.
//
// --no-locks turns the file locks into no-ops (only inside this program's file wrapper), to show
// what the shared files suffer without them.
#include "door/bulletins/top_ten.h"
#include "door/session/door_exit.h"
#include "door/terminal/door.h"
#include "game/game.h"
#include "game/game_text.h"
#include "game/ledger.h"
#include "game/menu_actions.h"
#include "game/player_file.h"
#include "game/race_card.h"
#include "game/settlement.h"
#include "game/stable_file.h"
#include "platform/console/console.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/random.h"
#include "platform/runtime_error.h"
#include "platform/testing/fakes.h"
#include "tests/stress/node_session.h"
#include "tests/stress/shared_files_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kHorses = 10;
constexpr std::string_view kStableOwner = "Blue Ridge Stables";
constexpr std::string_view kFirstFinish = "No Threat";
constexpr std::string_view kJournal = "stress-purchases.log";
constexpr std::string_view kModels = "stress-expected";
// A few sessions of each caller end in a logged run-time error (Device I/O Error).
constexpr int kErrorEvery = 50;
constexpr int kLoggedErrorCode = 57;
constexpr int kSessionsPerDay = 25;

struct Options {
  int callers = 16;
  int iterations = 200;
  bool locks = true;
  bool keep = false;
  std::string dir;
};

std::string CallerName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "Caller %02d", index + 1);
  return name;
}

std::string HorseName(int record_no) {
  return "Stress Horse " + std::to_string(record_no);
}

int InitialWins(int record_no) {
  return 3 * record_no;
}

// The session's date: a new day every kSessionsPerDay sessions, so that paydays come round.
platform::LocalTime SessionTime(int iteration) {
  const int day = iteration / kSessionsPerDay;
  return {2026, 1 + (day / 28) % 12, 1 + day % 28, 10, 0, 0};
}

// --- The doubles of one child ---

class NoLock final : public platform::FileLock {};

// The real file layer, with the locks switchable off and a spy on the stable file's writes while
// an auction runs: each new stable put in place then is a sale, journalled while the stable's lock
// is still held.
class StressFiles final : public platform::ForwardingFileSystem {
public:
  StressFiles(platform::FileSystem& real, bool locks, int caller)
      : ForwardingFileSystem(real), real_(real), locks_(locks), caller_(caller) {}
  bool recording_sales = false;
  int sales = 0;

  std::unique_ptr<platform::Replacement> PrepareReplace(std::string_view p,
                                                        std::string_view bytes) override {
    auto replacement = real_.PrepareReplace(p, bytes);
    if (!recording_sales || p != game::kStableFileName) {
      return replacement;
    }
    return std::make_unique<SaleSpy>(*this, std::move(replacement), bytes);
  }
  std::unique_ptr<platform::FileLock> Lock(std::string_view p) override {
    if (!locks_) {
      return std::make_unique<NoLock>();
    }
    return real_.Lock(p);
  }

private:
  // The record whose owner the new stable changes is the horse sold.
  class SaleSpy final : public platform::Replacement {
  public:
    SaleSpy(StressFiles& files, std::unique_ptr<platform::Replacement> inner,
            std::string_view bytes)
        : files_(files), inner_(std::move(inner)), after_(bytes) {}
    void Commit() override {
      const std::vector<game::HorseRecord> before =
          game::ParseStable(files_.real_.ReadBytes(game::kStableFileName));
      inner_->Commit();
      const std::vector<game::HorseRecord> after = game::ParseStable(after_);
      for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        if (before[i].Owner != after[i].Owner) {
          files_.real_.Append(kJournal,
                              std::to_string(i + 1) + " " + std::to_string(files_.caller_) + "\n");
          ++files_.sales;
        }
      }
    }

  private:
    StressFiles& files_;
    std::unique_ptr<platform::Replacement> inner_;
    std::string after_;
  };

  platform::FileSystem& real_;
  bool locks_;
  int caller_;
};

// --- What a caller must have: the child's model, written to its side file ---

struct Model {
  std::string name;
  bool saved = false;
  std::int32_t cash = 0;
  int races = 0;
  std::string date;
  // What the last session saved as the game held it: what the next log-in must read back.
  std::int32_t saved_cash = 0;
  int saved_races = 0;
  std::int32_t best_score = 0; // the best cash entered on the scoreboard
  bool scored = false;
  std::map<int, int> wins; // record number -> races won by it in this caller's races
  int errors_logged = 0;
  // Operations, for the figures.
  int sessions = 0, races_run = 0, purchases = 0, score_updates = 0;
  // Faults seen from inside the sessions.
  int lost_records = 0, login_mismatches = 0, session_faults = 0;
  std::vector<std::string> problems;
};

void Problem(Model& model, const std::string& text) {
  if (model.problems.size() < 5) {
    model.problems.push_back(text);
  }
}

// The side file: "key=value" lines; the numbers by this table.
constexpr std::pair<std::string_view, int Model::*> kModelNumbers[] = {
    {"cash", &Model::cash},
    {"races", &Model::races},
    {"best_score", &Model::best_score},
    {"errors_logged", &Model::errors_logged},
    {"sessions", &Model::sessions},
    {"races_run", &Model::races_run},
    {"purchases", &Model::purchases},
    {"score_updates", &Model::score_updates},
    {"lost_records", &Model::lost_records},
    {"login_mismatches", &Model::login_mismatches},
    {"session_faults", &Model::session_faults},
};

void WriteModel(const fs::path& file, const Model& m) {
  std::ofstream out(file);
  out << "name=" << m.name << "\ndate=" << m.date << "\nsaved=" << m.saved
      << "\nscored=" << m.scored << "\n";
  for (const auto& [key, field] : kModelNumbers) {
    out << key << "=" << m.*field << "\n";
  }
  out << "wins=";
  for (const auto& [record_no, count] : m.wins) {
    out << record_no << ":" << count << " ";
  }
  out << "\n";
  for (const std::string& problem : m.problems) {
    out << "problem=" << problem << "\n";
  }
}

Model ReadModel(const fs::path& file) {
  Model m;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(0, eq);
    const std::string value = line.substr(eq + 1);
    if (key == "name") {
      m.name = value;
    } else if (key == "date") {
      m.date = value;
    } else if (key == "saved" || key == "scored") {
      (key == "saved" ? m.saved : m.scored) = value == "1";
    } else if (key == "problem") {
      m.problems.push_back(value);
    } else if (key == "wins") {
      std::istringstream pairs(value);
      std::string pair;
      while (pairs >> pair) {
        const auto colon = pair.find(':');
        m.wins[std::atoi(pair.substr(0, colon).c_str())] = std::atoi(pair.c_str() + colon + 1);
      }
    }
    for (const auto& [number_key, field] : kModelNumbers) {
      if (key == number_key) {
        m.*field = std::atoi(value.c_str());
      }
    }
  }
  return m;
}

// --- One child: one caller, session after session ---

// One session of the caller, as a node runs it. Updates the model with what the files must now
// hold for this caller.
void PlaySession(Model& model, const Options& options, int caller, int iteration) {
  platform::MapEnvironment environment;
  const auto real_files = platform::MakeDosFileSystem(environment);
  StressFiles files(*real_files, options.locks, caller);
  stress::NodeSession node(files, model.name, SessionTime(iteration),
                           static_cast<std::uint32_t>(caller * 100003 + iteration));
  platform::SeededRandom chance(static_cast<std::uint32_t>(caller * 7919 + iteration * 31 + 1));
  game::Game& g = node.game;
  game::GameState& state = g.state;
  door::Door& door = node.door;
  platform::testing::FakeClock& clock = node.clock;

  ++model.sessions;
  const std::string today = game::TodayText(clock);
  try {
    game::PlayerLogIn(g);
    // What the log-in must have read: the last save, with payday on a new date.
    const auto after_login = [&](std::int32_t cash, int races) {
      if (!model.saved) {
        return std::pair<std::int32_t, int>{1000, 0};
      }
      return model.date == today ? std::pair{cash, races} : std::pair{cash + 1000, 0};
    };
    const auto [read_cash, read_races] = after_login(model.saved_cash, model.saved_races);
    if (model.saved && !state.Found) {
      ++model.lost_records;
      Problem(model, "session " + std::to_string(iteration) + ": log-in found no record");
    } else if (state.Cash != read_cash || state.RacesToday != read_races) {
      ++model.login_mismatches;
      Problem(model, "session " + std::to_string(iteration) + ": log-in read cash " +
                         std::to_string(state.Cash) + ", races " +
                         std::to_string(state.RacesToday) + "; the last save had cash " +
                         std::to_string(model.saved_cash) + ", races " +
                         std::to_string(model.saved_races));
    }
    // The model follows the session's own changes from what the log-in should have found, so
    // that a wrong log-in shows in the final totals too.
    const auto [expected_cash, expected_races] = after_login(model.cash, model.races);
    const std::int32_t cash_at_login = state.Cash;
    const int races_at_login = state.RacesToday;

    if (game::RaceEntryCheck(g) && game::CountRace(g) && game::RaceCardPrepare(g)) {
      const int winner_record = stress::SettleDrawnRace(g, chance);
      ++model.wins[winner_record];
      ++model.races_run;
    }

    if (state.Cash >= 2000) {
      node.keyboard.Queue("Y");
      files.recording_sales = true;
      game::HorseAuction(g);
      files.recording_sales = false;
      model.purchases += files.sales;
    }

    if (iteration % kErrorEvery == kErrorEvery - 1) {
      door::DoorError(door, kLoggedErrorCode, caller + 1, "stress");
      ++model.errors_logged;
    }

    game::ViewScores(g);
    ++model.score_updates;
    model.best_score = std::max(model.scored ? model.best_score : state.Cash, state.Cash);
    model.scored = true;

    const std::int32_t cash = expected_cash + (state.Cash - cash_at_login);
    const int races = expected_races + (state.RacesToday - races_at_login);
    try {
      game::LeaveGame(g);
      Problem(model, "session " + std::to_string(iteration) + ": the leaving sequence returned");
      ++model.session_faults;
    } catch (const door::SessionEnd&) {
    }
    ++model.score_updates;
    model.saved = true;
    model.saved_cash = state.Cash;
    model.saved_races = state.RacesToday;
    model.cash = cash;
    model.races = races;
    model.date = today;
  } catch (const platform::RuntimeError& e) {
    ++model.session_faults;
    Problem(model, "session " + std::to_string(iteration) + ": run-time error " +
                       std::to_string(e.code()) + ": " + e.what());
  } catch (const door::SessionEnd& end) {
    ++model.session_faults;
    Problem(model, "session " + std::to_string(iteration) + ": session ended (" +
                       std::string(end.mode()) + ")");
  }
}

int RunCaller(const Options& options, int caller) {
  Model model;
  model.name = CallerName(caller);
  for (int i = 0; i < options.iterations; ++i) {
    PlaySession(model, options, caller, i);
  }
  char file[32];
  std::snprintf(file, sizeof file, "%02d", caller + 1);
  WriteModel(fs::path(kModels) / file, model);
  return 0;
}

// --- The parent: prepare, run, check ---

std::vector<game::HorseRecord> InitialStable() {
  std::vector<game::HorseRecord> horses;
  for (int n = 1; n <= kHorses; ++n) {
    horses.push_back({game::FitText(HorseName(n), 20), game::FitText(kStableOwner, 20),
                      game::FitText(kFirstFinish, 10), game::WinsText(InitialWins(n))});
  }
  return horses;
}

void Prepare(const fs::path& dir) {
  fs::create_directories(dir / kModels);
  std::string bytes;
  for (const game::HorseRecord& horse : InitialStable()) {
    const auto record = game::EncodeHorseRecord(horse);
    bytes.append(record.data(), record.size());
  }
  std::ofstream(dir / game::kStableFileName, std::ios::binary) << bytes;
}

using stress::CrLfLines;
using stress::ReadWhole;

struct Findings {
  std::vector<std::string> faults;
  void Add(const std::string& text) { faults.push_back(text); }
};

void CheckPlayers(const fs::path& dir, const std::vector<Model>& models, Findings& out) {
  const std::string bytes = ReadWhole(dir / game::kPlayerFileName);
  if (bytes.size() % game::kPlayerRecordSize != 0) {
    out.Add("RACELOT.USR: " + std::to_string(bytes.size()) + " bytes, not whole records");
  }
  const std::size_t count = bytes.size() / game::kPlayerRecordSize;
  if (count != models.size()) {
    out.Add("RACELOT.USR: " + std::to_string(count) + " records for " +
            std::to_string(models.size()) + " callers");
  }
  std::map<std::string, std::vector<game::PlayerRecord>> by_name;
  for (std::size_t n = 0; n < count; ++n) {
    const game::PlayerRecord record = game::DecodePlayerRecord(
        std::string_view(bytes).substr(n * game::kPlayerRecordSize, game::kPlayerRecordSize));
    by_name[record.Name].push_back(record);
  }
  int lost = 0, doubled = 0, wrong = 0;
  for (const Model& m : models) {
    const auto found = by_name.find(game::NameKey(m.name));
    if (found == by_name.end()) {
      ++lost;
      out.Add(m.name + ": no player record (lost)");
      continue;
    }
    if (found->second.size() != 1) {
      ++doubled;
      out.Add(m.name + ": " + std::to_string(found->second.size()) + " player records");
    }
    const game::PlayerRecord& r = found->second.front();
    if (r.Cash != m.cash || r.RacesToday != m.races || r.Date != m.date) {
      ++wrong;
      out.Add(m.name + ": record has cash " + std::to_string(r.Cash) + ", races " +
              std::to_string(r.RacesToday) + ", date " + r.Date + "; expected cash " +
              std::to_string(m.cash) + ", races " + std::to_string(m.races) + ", date " + m.date);
    }
  }
  for (const auto& [name, records] : by_name) {
    const bool known = std::any_of(models.begin(), models.end(), [&key = name](const Model& m) {
      return game::NameKey(m.name) == key;
    });
    if (!known) {
      out.Add("RACELOT.USR: a record of nobody: \"" + name + "\"");
    }
  }
  if (lost + doubled + wrong > 0) {
    out.Add("players: " + std::to_string(lost) + " lost, " + std::to_string(doubled) +
            " with several records, " + std::to_string(wrong) + " with wrong totals");
  }
}

void CheckStable(const fs::path& dir, const std::vector<Model>& models, Findings& out) {
  const std::string bytes = ReadWhole(dir / game::kStableFileName);
  if (bytes.size() != kHorses * game::kHorseRecordSize) {
    out.Add("RACELOT.DAT: " + std::to_string(bytes.size()) + " bytes, expected " +
            std::to_string(kHorses * game::kHorseRecordSize));
  }
  // The last buyer of each horse, in the order of the sales.
  std::map<int, std::string> owners;
  std::istringstream journal(ReadWhole(dir / kJournal));
  int record_no = 0, caller = 0;
  while (journal >> record_no >> caller) {
    owners[record_no] = game::FitText(CallerName(caller), 20);
  }
  static const std::set<std::string> kFinishes = {"Big Win",    "SecondBest", "Easy Third",
                                                  "GaveItAway", "Wide Turn",  "No Rally",
                                                  "Tire Early", "No Threat"};
  const std::vector<game::HorseRecord> horses = game::ParseStable(bytes);
  int lost_wins = 0, lost_sales = 0;
  for (int n = 1; n <= static_cast<int>(horses.size()) && n <= kHorses; ++n) {
    const game::HorseRecord& h = horses[static_cast<std::size_t>(n - 1)];
    const std::string where = "RACELOT.DAT record " + std::to_string(n) + ": ";
    if (h.Name != game::FitText(HorseName(n), 20)) {
      out.Add(where + "name \"" + h.Name + "\"");
    }
    int wins = InitialWins(n);
    for (const Model& m : models) {
      const auto it = m.wins.find(n);
      wins += it == m.wins.end() ? 0 : it->second;
    }
    if (h.Wins != game::WinsText(wins)) {
      out.Add(where + "wins \"" + h.Wins + "\", expected \"" + game::WinsText(wins) + "\"");
      lost_wins += wins - game::WinsValue(h.Wins);
    }
    const auto owner = owners.find(n);
    const std::string expected_owner =
        owner == owners.end() ? game::FitText(kStableOwner, 20) : owner->second;
    if (h.Owner != expected_owner) {
      ++lost_sales;
      out.Add(where + "owner \"" + h.Owner + "\", the last buyer was \"" + expected_owner + "\"");
    }
    const auto end = h.LastFinish.find_last_not_of(' ');
    if (h.LastFinish.size() != 10 ||
        !kFinishes.contains(h.LastFinish.substr(0, end == std::string::npos ? 0 : end + 1))) {
      out.Add(where + "last finish \"" + h.LastFinish + "\"");
    }
  }
  if (lost_wins + lost_sales > 0) {
    out.Add("stable: " + std::to_string(lost_wins) + " wins lost, " + std::to_string(lost_sales) +
            " sales undone");
  }
}

void CheckScoreboard(const fs::path& dir, const std::vector<Model>& models, Findings& out) {
  const std::optional<stress::Scoreboard> board = stress::ReadScoreboard(dir, out.faults);
  if (!board) {
    return;
  }
  const auto& [score_lines, bulletin_path, entries] = *board;
  if (score_lines.size() != 11 || bulletin_path != "RACELOT.BLT") {
    out.Add("RACELOT.BUL: " + std::to_string(score_lines.size()) + " lines, bulletin path \"" +
            bulletin_path + "\"");
  }
  // The board must hold the ten best of the callers' best scores (equal scores in any order).
  std::vector<door::TopTenEntry> best;
  for (const Model& m : models) {
    if (m.scored && m.best_score > 0) {
      std::string name = m.name;
      best.push_back({m.best_score, name});
    }
  }
  std::sort(best.begin(), best.end(),
            [](const auto& a, const auto& b) { return a.score > b.score; });
  best.resize(door::kTopTenEntries, {0, "NO NAME"});
  int lost_scores = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const door::TopTenEntry& e = entries[i];
    const bool known = (e.score == 0 && e.name == "NO NAME") ||
                       std::any_of(models.begin(), models.end(), [&](const Model& m) {
                         return m.name == e.name && m.best_score == e.score;
                       });
    if (e.score != best[i].score || !known) {
      ++lost_scores;
      out.Add("RACELOT.BUL rank " + std::to_string(i + 1) + ": " + std::to_string(e.score) + " " +
              e.name + ", expected " + std::to_string(best[i].score) + " " + best[i].name);
    }
  }
  const std::vector<std::string> out_of_step =
      stress::ScoreboardOutOfStep(dir, score_lines, bulletin_path, entries);
  for (const std::string& fault : out_of_step) {
    out.Add(fault);
  }
  const auto torn = out_of_step.size();
  if (lost_scores + torn > 0) {
    out.Add("scoreboard: " + std::to_string(lost_scores) + " ranks wrong, " + std::to_string(torn) +
            " bulletins out of step with the score file");
  }
}

void CheckErrorLog(const fs::path& dir, const std::vector<Model>& models, Findings& out) {
  const std::vector<std::string> lines = CrLfLines(ReadWhole(dir / "KELVOR.ERR"));
  std::map<int, int> by_caller;
  for (const std::string& line : lines) {
    bool whole = false;
    for (int caller = 1; caller <= static_cast<int>(models.size()) && !whole; ++caller) {
      std::string head = door::ErrorLogLine(kLoggedErrorCode, caller, {});
      head = head.substr(0, head.find(" ON ") + 4);
      // The rest is "MM-DD-YYYY AT HH:MM:SS".
      if (line.size() == head.size() + 22 && line.compare(0, head.size(), head) == 0 &&
          line.compare(head.size() + 10, 4, " AT ") == 0) {
        ++by_caller[caller];
        whole = true;
      }
    }
    if (!whole) {
      out.Add("KELVOR.ERR: torn line \"" + line + "\"");
    }
  }
  for (std::size_t i = 0; i < models.size(); ++i) {
    const int logged = by_caller[static_cast<int>(i) + 1];
    if (logged != models[i].errors_logged) {
      out.Add("KELVOR.ERR: " + std::to_string(logged) + " lines of " + models[i].name +
              ", expected " + std::to_string(models[i].errors_logged));
    }
  }
}

void CheckLeftovers(const fs::path& dir, Findings& out) {
  for (const std::string& name : stress::TemporaryFilesLeft(dir)) {
    out.Add("a temporary file was left behind: " + name);
  }
}

int Usage() {
  std::printf("usage: node_stress [--callers N] [--iterations N] [--no-locks] [--dir DIR] "
              "[--keep]\n");
  return 2;
}

} // namespace

// The run as one script read from top to bottom. NOLINTNEXTLINE(readability-function-size)
int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--callers" && i + 1 < argc) {
      options.callers = std::atoi(argv[++i]);
    } else if (arg == "--iterations" && i + 1 < argc) {
      options.iterations = std::atoi(argv[++i]);
    } else if (arg == "--no-locks") {
      options.locks = false;
    } else if (arg == "--dir" && i + 1 < argc) {
      options.dir = argv[++i];
    } else if (arg == "--keep") {
      options.keep = true;
    } else {
      return Usage();
    }
  }
  if (options.callers < 1 || options.iterations < 1) {
    return Usage();
  }
  fs::path dir = options.dir;
  if (dir.empty()) {
    dir = stress::NewRunFolder("node_stress");
    if (dir.empty()) {
      std::printf("cannot create a temporary directory\n");
      return 1;
    }
  }
  Prepare(dir);
  std::printf("%d callers x %d sessions in %s%s\n", options.callers, options.iterations,
              dir.c_str(), options.locks ? "" : ", LOCKS OFF");
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  std::vector<pid_t> children;
  for (int caller = 0; caller < options.callers; ++caller) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      fs::current_path(dir);
      std::exit(RunCaller(options, caller));
    }
    if (pid < 0) {
      std::printf("fork failed\n");
      return 1;
    }
    children.push_back(pid);
  }
  Findings findings;
  for (const pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      findings.Add("a driver process failed (status " + std::to_string(status) + ")");
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  std::vector<Model> models;
  for (int caller = 0; caller < options.callers; ++caller) {
    char file[32];
    std::snprintf(file, sizeof file, "%02d", caller + 1);
    models.push_back(ReadModel(dir / kModels / file));
    const Model& m = models.back();
    if (m.name != CallerName(caller)) {
      findings.Add(CallerName(caller) + ": no side file");
    }
    if (m.lost_records > 0 || m.login_mismatches > 0 || m.session_faults > 0) {
      findings.Add(CallerName(caller) + ": " + std::to_string(m.lost_records) +
                   " log-ins that found no record, " + std::to_string(m.login_mismatches) +
                   " that read back another save, " + std::to_string(m.session_faults) +
                   " sessions that failed");
    }
    for (const std::string& problem : m.problems) {
      findings.Add(CallerName(caller) + ": " + problem);
    }
  }
  try {
    CheckPlayers(dir, models, findings);
    CheckStable(dir, models, findings);
    CheckScoreboard(dir, models, findings);
    CheckErrorLog(dir, models, findings);
    CheckLeftovers(dir, findings);
  } catch (const std::exception& e) {
    findings.Add(std::string("checking failed: ") + e.what());
  }

  int sessions = 0, races = 0, purchases = 0, score_updates = 0, errors = 0;
  for (const Model& m : models) {
    sessions += m.sessions;
    races += m.races_run;
    purchases += m.purchases;
    score_updates += m.score_updates;
    errors += m.errors_logged;
  }
  std::printf("%.2f s: %d sessions (log-in and save each), %d races settled, %d horses sold, "
              "%d scoreboard updates, %d error-log lines; %.0f sessions/s\n",
              seconds, sessions, races, purchases, score_updates, errors, sessions / seconds);
  for (const std::string& fault : findings.faults) {
    std::printf("FAULT: %s\n", fault.c_str());
  }
  if (!findings.faults.empty()) {
    std::printf("%zu faults; the files are kept in %s\n", findings.faults.size(), dir.c_str());
    return 1;
  }
  std::printf("all shared files consistent\n");
  if (!options.keep && options.dir.empty()) {
    fs::remove_all(dir);
  }
  return 0;
}
