// Two nodes offered the same horse at the auction: the second node's caller buys it while the
// first one's caller still looks at the offer. The first Y then buys nothing: that caller keeps
// the cash and is told so, and the horse stays with the player who paid for it.
#include "game/game_text.h"
#include "game/menu_actions.h"
#include "game/stable_file.h"
#include "platform/environment.h"
#include "platform/files/files.h"
#include "platform/testing/fakes.h"
#include "tests/stress/node_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

struct DoorFolder {
  platform::testing::TempDir dir;
  std::filesystem::path previous = std::filesystem::current_path();
  DoorFolder() { std::filesystem::current_path(dir.path()); }
  ~DoorFolder() { std::filesystem::current_path(previous); }
};

std::string ScreenRow(stress::NodeSession& node, int row) {
  return node.test_door->console.Screen().RowText(row);
}

TEST(AuctionRace, TheSecondYesForAHorseJustSoldElsewhereBuysNothing) {
  DoorFolder folder;
  const game::HorseRecord horse = {game::FitText("Lightning", 20), game::FitText("MARY", 20),
                                   game::FitText("Big Win", 10), game::WinsText(7)};
  const auto record = game::EncodeHorseRecord(horse);
  folder.dir.Write("RACELOT.DAT", std::string(record.data(), record.size()));

  platform::MapEnvironment environment;
  const auto files_a = platform::MakeDosFileSystem(environment);
  const auto files_b = platform::MakeDosFileSystem(environment);
  stress::NodeSession a(*files_a, "Ann Lee", {2026, 3, 1, 20, 0, 0}, 1u);
  stress::NodeSession b(*files_b, "Bob Ray", {2026, 3, 1, 20, 0, 1}, 2u);
  a.game.state.Cash = b.game.state.Cash = 5000;

  // While Ann's offer is on the screen, Bob goes through the whole auction and buys.
  bool bob_has_bought = false;
  a.keyboard.on_read = [&] {
    if (!bob_has_bought) {
      bob_has_bought = true;
      b.keyboard.Queue("Y");
      game::HorseAuction(b.game);
    }
  };
  a.keyboard.Queue("Y");
  game::HorseAuction(a.game);

  ASSERT_TRUE(bob_has_bought);
  EXPECT_EQ(b.game.state.Cash, 3500);
  EXPECT_NE(ScreenRow(b, 16).find("SOLD!"), std::string::npos);
  EXPECT_EQ(a.game.state.Cash, 5000) << "Ann paid for a horse she did not get";
  EXPECT_NE(ScreenRow(a, 19).find("Sorry, that horse has just been sold to another player!"),
            std::string::npos)
      << ScreenRow(a, 19);
  EXPECT_EQ(ScreenRow(a, 16).find("SOLD!"), std::string::npos);

  const auto stable = game::ParseStable(folder.dir.Read("RACELOT.DAT"));
  ASSERT_EQ(stable.size(), 1u);
  EXPECT_EQ(stable[0].Owner, game::FitText("Bob Ray", 20));
  EXPECT_EQ(stable[0].Name, horse.Name);
  EXPECT_EQ(stable[0].Wins, horse.Wins);
}

} // namespace
