// The runs of racelot-league on a door folder: the key, send, receive and a run cut short.
#include "league/league.h"

#include "league/league_test_support.h"
#include "platform/environment.h"
#include "platform/runtime_error.h"
#include "platform/testing/assert_value.h"
#include "platform/testing/fakes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace league {
namespace {

using testing::TestLeague;

// 1'800'000'000 seconds since 1970: the moment the test league's packets are made around.
constexpr platform::LocalTime kTestNow = {2027, 1, 15, 8, 0, 0};

// Splits at each line feed. A closing line feed adds no empty line, a last line without one still
// counts, and empty text gives an empty vector, so "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class LeagueRuns : public ::testing::Test {
protected:
  LeagueRuns() : files_(platform::MakeDosFileSystem(environment_, dir_.path().string())) {
    // This board's key, as keygen leaves it.
    files_->CreateNew("LEAGUE.KEY", EncodeKey(league_.keys.at(1).secret_key) + "\n", true);
  }

  // The run refers to the file system and the fixture's clock, and its log function writes into
  // log_, so it must not outlive the test.
  LeagueRun Run(platform::FileSystem& files) {
    return {files, clock_, [this](const std::string& line) { log_.push_back(line); }, {}};
  }
  void Send() {
    LeagueRun run = Run(*files_);
    SendStandings(run, league_.config);
  }
  // Takes another file system so that a test can make the run fail part way; null means the
  // fixture's own.
  void Receive(platform::FileSystem* files = nullptr) {
    LeagueRun run = Run(files != nullptr ? *files : *files_);
    ReceiveStandings(run, league_.config);
  }
  LeagueState State() { return ReadState(dir_.Read("LEAGUE/STATE.DAT"), testing::kLeague); }
  // Drops the signed packet straight into the folder, as a mailer would, under the name made from
  // its origin and sequence: board 2's sequence 5 becomes IN/00200005.RLP.
  void Arrive(const Packet& packet) {
    dir_.Write("IN/" + PacketFileName(packet.origin, packet.sequence), league_.Signed(packet));
  }
  // The log lines' events and fields without their time stamps.
  std::vector<std::string> Events() const {
    std::vector<std::string> events;
    for (const std::string& line : log_) {
      // Cuts after the first space, where the time stamp ends. In a line without a space, find
      // gives npos, and npos + 1 wraps to 0, so the whole line is kept.
      events.push_back(line.substr(line.find(' ') + 1));
    }
    return events;
  }

  TestLeague league_{3, {2, 3}};
  platform::testing::TempDir dir_;
  platform::MapEnvironment environment_;
  platform::testing::FakeClock clock_{kTestNow};
  // Stays declared below dir_ and environment_: members are built in declaration order, and the
  // constructor makes this one from those two.
  std::unique_ptr<platform::FileSystem> files_;
  std::vector<std::string> log_;
};

TEST_F(LeagueRuns, KeygenMakesAPrivateKeyOnceAndARunRefusesAKeyOthersMayRead) {
  LeagueConfig config = league_.config;
  // A name of its own, since the fixture has already written LEAGUE.KEY and MakeBoardKey refuses a
  // file that exists.
  config.secret = "NEW.KEY";
  LeagueRun run = Run(*files_);
  const std::string public_key = MakeBoardKey(run, config);
  const std::optional<std::string> secret_key = DecodeKey(Lines(dir_.Read("NEW.KEY")).front(), 64);
  ASSERT_HAS_VALUE(secret_key);
  EXPECT_EQ(DecodeKey(public_key, 32).value_or(""), PublicKeyOf(*secret_key));
  EXPECT_EQ(files_->PermissionBits("NEW.KEY"), 0600);
  const std::string key_file = dir_.Read("NEW.KEY");
  EXPECT_THROW(MakeBoardKey(run, config), platform::RuntimeError);
  EXPECT_EQ(dir_.Read("NEW.KEY"), key_file); // never overwritten

  ::chmod((dir_.path() / "LEAGUE.KEY").c_str(), 0640);
  try {
    Send();
    FAIL() << "a key others may read was used";
  } catch (const platform::RuntimeError& error) {
    EXPECT_NE(std::string(error.what()).find("may be read by others (mode 0640)"),
              std::string::npos)
        << error.what();
  }
  // Another board's key is not this board's, whatever its mode.
  config.secret = "LEAGUE.KEY";
  ::chmod((dir_.path() / "LEAGUE.KEY").c_str(), 0600);
  // Member 0 is board 1, this board. With board 2's public key on its roster line, the secret file
  // no longer matches the roster, and the run must stop before it signs anything.
  config.members[0].public_key = config.members[1].public_key;
  EXPECT_THROW(SendStandings(run, config), platform::RuntimeError);
}

TEST_F(LeagueRuns, SendSignsANewSequenceEachRunAndPassesOnWhatEachLinkHasNotHad) {
  dir_.Write(
      "RACELOT.BUL", "RACELOT.BLT\r\n 900 ,Jo Ray\r\n" + [] {
        // Nine empty places after Jo Ray's make up the ten entries of a board's score file.
        std::string rest;
        for (int i = 0; i < 9; ++i) {
          rest += "0,NO NAME\r\n";
        }
        return rest;
      }());
  Arrive(TestLeague::Standings(2, 4));
  Arrive(TestLeague::Standings(3, 9));
  // Receiving first puts the packets of boards 2 and 3 into the state, from which the send then
  // passes them on.
  Receive();
  Send();

  const std::string door = dir_.path().string();
  // This board's packets: the first one's sequence is the minutes since 2026 began.
  const auto own = [&](int link, std::uint32_t run) {
    // `run` counts the sends from 0. The clock stands still at 1'800'000'000, which is 546'240
    // minutes into 2026's count, so run 0 has sequence 546240 (0010BPHC.RLP) and each later run
    // adds one.
    return "^" + door + "/LEAGUE/OUT/" + std::to_string(link) + "/" +
           PacketFileName(1, NextSequence(0, testing::kNow) + run);
  };
  // Board 2 gets this board's packet and board 3's, never its own; board 3 the other way round.
  EXPECT_EQ(Lines(dir_.Read("OUT/00fa0002.flo")),
            (std::vector<std::string>{own(2, 0), "^" + door + "/LEAGUE/OUT/2/00300009.RLP"}));
  EXPECT_EQ(Lines(dir_.Read("OUT/00fa0003.flo")),
            (std::vector<std::string>{own(3, 0), "^" + door + "/LEAGUE/OUT/3/00200004.RLP"}));
  // Dropping door.size() + 2 characters takes off the caret, the door folder and the slash after
  // it, which leaves the path relative to the door folder that Read takes.
  const CheckedPacket made =
      CheckPacket(dir_.Read(own(2, 0).substr(door.size() + 2)), league_.config, testing::kNow);
  ASSERT_EQ(made.verdict, Verdict::kGood);
  EXPECT_EQ(made.packet.entries[0], (door::TopTenEntry{900, "Jo Ray"}));
  EXPECT_EQ(made.packet.made, testing::kNow);

  // The next run, as after a restart: a new sequence, and only what changed since.
  Send();
  EXPECT_EQ(Lines(dir_.Read("OUT/00fa0002.flo")).back(), own(2, 1));
  // Two lines from the first send and one from the second: no mailer empties the flow file here,
  // and board 3's unchanged packet is not attached again.
  EXPECT_EQ(Lines(dir_.Read("OUT/00fa0002.flo")).size(), 3u);
  EXPECT_EQ(State().sequence, NextSequence(0, testing::kNow) + 1);

  // A link in session with its mailer is skipped and served on the next run.
  dir_.Write("OUT/00fa0003.bsy", "");
  Send();
  // Still the two lines of the first send and the one of the second; the third run's packet is
  // neither listed in the flow file nor left in the link's folder.
  EXPECT_EQ(Lines(dir_.Read("OUT/00fa0003.flo")).size(), 3u);
  EXPECT_FALSE(files_->Exists(own(3, 2).substr(door.size() + 2)));
  EXPECT_EQ(Events().back().substr(0, 20), "event=busy link=3 ad");
  files_->Remove("OUT/00fa0003.bsy");
  Send();
  EXPECT_EQ(Lines(dir_.Read("OUT/00fa0003.flo")).back(), own(3, 3));

  // A board whose state was lost starts again above every sequence it used before.
  std::filesystem::remove(dir_.path() / "LEAGUE/STATE.DAT");
  // With no state the sequence comes from the clock alone. At an unmoved clock it would be 546240
  // again, below the 546243 of the fourth run, so time has to pass before the restart.
  clock_.Advance(std::int64_t{10} * 60'000);
  Send();
  EXPECT_GT(State().sequence, NextSequence(0, testing::kNow) + 3);
}

TEST_F(LeagueRuns, ReceiveMergesGoodPacketsAndMovesEveryRefusedOneToBad) {
  Arrive(TestLeague::Standings(2, 5, 2000));
  std::string damaged = league_.Signed(TestLeague::Standings(3, 1, 9000));
  // Byte 30 is the last letter of the first player's name: 22 bytes of header, 4 of score, 1 of
  // name length, then "P3-1" from byte 27. The lengths stay right, so the packet still parses and
  // only its signature can give it away.
  damaged[30] = static_cast<char>(damaged[30] ^ 0x20);
  dir_.Write("IN/00300001.RLP", damaged);
  // A well-formed packet that claims to come from board 3 but is signed with a key the roster does
  // not hold.
  const KeyPair stranger = MakeKeyPair();
  dir_.Write("IN/00300002.RLP",
             WritePacket(TestLeague::Standings(3, 2, 9000), stranger.secret_key));
  // Other programs' files may share the inbound, so a name that is not a packet's has to be left
  // where it is.
  dir_.Write("IN/README.TXT", "not ours");
  Receive();

  EXPECT_EQ(files_->ListFolder("IN"), (std::vector<std::string>{"README.TXT"}));
  EXPECT_EQ(files_->ListFolder("LEAGUE/BAD"),
            (std::vector<std::string>{"00300001.RLP", "00300002.RLP"}));
  EXPECT_EQ(Events(), (std::vector<std::string>{
                          "event=accepted file=00200005.RLP board=2 sequence=5",
                          "event=refused file=00300001.RLP reason=\"bad signature\" "
                          "moved=LEAGUE/BAD/00300001.RLP",
                          "event=refused file=00300002.RLP reason=\"bad signature\" "
                          "moved=LEAGUE/BAD/00300002.RLP",
                          "event=standings boards=1 bulletin=LEAGUE.BLT",
                      }));
  const std::string state = dir_.Read("LEAGUE/STATE.DAT");
  ASSERT_EQ(State().newest.size(), 1u);
  const std::vector<std::string> bulletin = Lines(dir_.Read("LEAGUE.BLT"));
  // Both refused packets claimed 9000 points, so had either been merged, its players would stand
  // above P2-1 with 2000.
  EXPECT_NE(bulletin[3].find("P2-1"), std::string::npos);
  EXPECT_NE(bulletin[3].find("Board 2"), std::string::npos);
  EXPECT_TRUE(files_->Exists("LEAGUEG.BLT"));

  // A replay of an older packet is taken out of the inbound and changes nothing.
  Arrive(TestLeague::Standings(2, 4, 8000));
  log_.clear();
  Receive();
  EXPECT_EQ(Events().front(), "event=ignored file=00200004.RLP board=2 sequence=4 held=5");
  EXPECT_EQ(dir_.Read("LEAGUE/STATE.DAT"), state);
  EXPECT_TRUE(files_->ListFolder("IN").size() == 1);
}

// Kills the run at one call: the file system fails there, as if the process died, and does
// nothing from then on.
class DyingFiles final : public platform::ForwardingFileSystem {
public:
  // dies_at is asked before each call overridden here, with the call written as "write PATH",
  // "remove PATH" or "move FROM".
  DyingFiles(platform::FileSystem& real, std::function<bool(std::string_view call)> dies_at)
      : ForwardingFileSystem(real), dies_at_(std::move(dies_at)) {}
  void WriteBytes(std::string_view p, std::string_view bytes) override {
    // The check comes before the real call, so the call that kills the run leaves nothing behind
    // on the disk.
    Check("write " + std::string(p));
    inner().WriteBytes(p, bytes);
  }
  void WriteLines(std::string_view p, const std::vector<std::string>& lines) override {
    Check("write " + std::string(p));
    inner().WriteLines(p, lines);
  }
  bool Remove(std::string_view p) override {
    Check("remove " + std::string(p));
    return inner().Remove(p);
  }
  void Move(std::string_view from, std::string_view to) override {
    Check("move " + std::string(from));
    inner().Move(from, to);
  }

private:
  void Check(const std::string& call) {
    if (dead_ || dies_at_(call)) {
      // Death lasts: later writes, removals and moves throw as well, so a handler in the run
      // cannot tidy up through them as a living process could.
      dead_ = true;
      throw platform::RuntimeError(platform::error_code::kDeviceIoError, 0, "killed at " + call);
    }
  }
  std::function<bool(std::string_view)> dies_at_;
  bool dead_ = false;
};

TEST_F(LeagueRuns, AReceiveKilledAnywhereIsCompletedByTheNextToTheSameStandings) {
  // One packet for each way a file can go: 00200005 and 00300008 are merged, 00300007 is older
  // than sequence 8 and loses despite its 9000 points, and 00200009 is refused because it lacks
  // the packet's opening letters.
  const auto fill_inbound = [&] {
    Arrive(TestLeague::Standings(2, 5, 2000));
    Arrive(TestLeague::Standings(3, 8, 3000));
    Arrive(TestLeague::Standings(3, 7, 9000));
    dir_.Write("IN/00200009.RLP", "damaged");
  };
  // An undisturbed run gives the state and bulletin that every interrupted one must end with.
  fill_inbound();
  Receive();
  const std::string state = dir_.Read("LEAGUE/STATE.DAT");
  const std::string bulletin = dir_.Read("LEAGUE.BLT");

  // The places where a run changes the disk: saving the state, moving a refused packet, removing
  // each merged one and writing the bulletin. A text that no longer matches a call would kill
  // nothing, and the EXPECT_THROW below would then fail.
  const char* kill_points[] = {"write LEAGUE/STATE.DAT", "move IN/00200009.RLP",
                               "remove IN/00200005.RLP", "remove IN/00300008.RLP",
                               "write LEAGUE.BLT"};
  for (const std::string kill_point : kill_points) {
    // Without the state and the inbound of the round before, each kill point starts as a first
    // run.
    std::filesystem::remove_all(dir_.path() / "LEAGUE");
    std::filesystem::remove_all(dir_.path() / "IN");
    fill_inbound();
    DyingFiles dying(*files_, [&](std::string_view call) { return call == kill_point; });
    EXPECT_THROW(Receive(&dying), platform::RuntimeError) << kill_point;
    // The second run works on the real files with whatever the killed one left, and without being
    // told that anything went wrong.
    Receive();
    EXPECT_EQ(dir_.Read("LEAGUE/STATE.DAT"), state) << kill_point;
    EXPECT_EQ(dir_.Read("LEAGUE.BLT"), bulletin) << kill_point;
    EXPECT_TRUE(files_->ListFolder("IN").empty()) << kill_point;
    EXPECT_EQ(files_->ListFolder("LEAGUE/BAD"), (std::vector<std::string>{"00200009.RLP"}));
  }
}

TEST_F(LeagueRuns, StatusTellsEachBoardsNewestStandingsAndWhatWaits) {
  Arrive(TestLeague::Standings(2, 5)); // made a minute before the clock's time
  Receive();
  Send();
  LeagueRun run = Run(*files_);
  const LeagueStatus status = ReadLeagueStatus(run, league_.config);
  EXPECT_EQ(status.sequence, NextSequence(0, testing::kNow));
  ASSERT_EQ(status.boards.size(), 3u);
  EXPECT_TRUE(status.boards[0].this_board);
  EXPECT_EQ(status.boards[1].sequence, 5u);
  // The test packets are made at kNow - 60 and the clock stands at kNow.
  EXPECT_EQ(status.boards[1].age_seconds, 60);
  EXPECT_FALSE(status.boards[2].sequence);
  ASSERT_EQ(status.links.size(), 2u);
  const std::string own = PacketFileName(1, status.sequence);
  EXPECT_EQ(status.links[0].waiting, (std::vector<std::string>{own}));
  // Link 3 also waits for board 2's packet, while link 2 above is not given its own back.
  EXPECT_EQ(status.links[1].waiting, (std::vector<std::string>{own, "00200005.RLP"}));
}

} // namespace
} // namespace league
