// The byte layouts of the player file and the stable file.
#include "game/player_file.h"
#include "game/stable_file.h"

#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <string>

namespace game {
namespace {

std::string Bytes(const PlayerRecordBytes &bytes) {
  return std::string(bytes.data(), bytes.size());
}
std::string Bytes(const HorseRecordBytes &bytes) {
  return std::string(bytes.data(), bytes.size());
}

TEST(PlayerRecord, IsLaidOutFieldByFieldLittleEndian) {
  const PlayerRecord record{"JOHN SMITH", -2, "01-28-1994", 258};
  const std::string bytes = Bytes(EncodePlayerRecord(record));
  ASSERT_EQ(bytes.size(), 46u);
  EXPECT_EQ(bytes.substr(0, 30), "JOHN SMITH                    ");
  EXPECT_EQ(bytes.substr(30, 4), std::string("\xFE\xFF\xFF\xFF", 4));
  EXPECT_EQ(bytes.substr(34, 10), "01-28-1994");
  EXPECT_EQ(bytes.substr(44, 2), std::string("\x02\x01", 2));

  const PlayerRecord back = DecodePlayerRecord(bytes);
  EXPECT_EQ(back.Name, "JOHN SMITH                    ");
  EXPECT_EQ(back.Cash, -2);
  EXPECT_EQ(back.Date, "01-28-1994");
  EXPECT_EQ(back.RacesToday, 258);
}

TEST(PlayerRecord, LongNamesAreCutAndTheRaceCountHeldToSixteenBits) {
  const PlayerRecord record{std::string(40, 'X'), 1'000'000'000, "12-31-1999", 40000};
  const PlayerRecord back = DecodePlayerRecord(Bytes(EncodePlayerRecord(record)));
  EXPECT_EQ(back.Name, std::string(30, 'X'));
  EXPECT_EQ(back.Cash, 1'000'000'000);
  EXPECT_EQ(back.RacesToday, 32767);
}

TEST(PlayerRecord, FindPlayerMatchesWholeRecordsOnly) {
  const std::string bob = Bytes(EncodePlayerRecord({"BOB", 5, "01-01-1994", 0}));
  const std::string bobby = Bytes(EncodePlayerRecord({"BOBBY SMITH", 5, "01-01-1994", 0}));
  const std::string file = bobby + bob + "BOB";
  EXPECT_EQ(FindPlayer(file, std::string("BOB") + std::string(27, ' ')), 2);
  EXPECT_EQ(FindPlayer(file, std::string("BOBBY SMITH") + std::string(19, ' ')), 1);
  EXPECT_EQ(FindPlayer(file, std::string("BOBBY") + std::string(25, ' ')), 0);
  EXPECT_EQ(FindPlayer("", std::string(30, ' ')), 0);
}

TEST(HorseRecord, IsFourBlankPaddedTextFields) {
  const HorseRecord horse{"Copper Kettle", "THE HOUSE", "Big Win", " 12"};
  const std::string bytes = Bytes(EncodeHorseRecord(horse));
  EXPECT_EQ(bytes, "Copper Kettle       THE HOUSE           Big Win    12  ");
  const HorseRecord back = DecodeHorseRecord(bytes);
  EXPECT_EQ(back.Name, "Copper Kettle       ");
  EXPECT_EQ(back.Owner, "THE HOUSE           ");
  EXPECT_EQ(back.LastFinish, "Big Win   ");
  EXPECT_EQ(back.Wins, " 12  ");
}

TEST(HorseRecord, ParseStableIgnoresBytesAfterTheLastWholeRecord) {
  const std::string one = Bytes(EncodeHorseRecord({"A", "B", "C", " 1"}));
  const std::string two = Bytes(EncodeHorseRecord({"D", "E", "F", " 2"}));
  const auto horses = ParseStable(one + two + "stray");
  ASSERT_EQ(horses.size(), 2u);
  EXPECT_EQ(horses[1].Name, "D                   ");
  EXPECT_EQ(DistinctNames(horses), 2);
  EXPECT_TRUE(ParseStable("").empty());
}

TEST(HorseRecord, WinsAreReadAsANumberAndWrittenWithALeadingBlank) {
  struct Case {
    const char *text;
    int value;
  };
  const Case cases[] = {{" 12  ", 12}, {"     ", 0}, {"9998 ", 9998}, {"  7x ", 7}, {"-3   ", -3}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(WinsValue(c.text), c.value);
  }
  EXPECT_EQ(WinsText(1), " 1   ");
  EXPECT_EQ(WinsText(9998), " 9998");
  EXPECT_EQ(WinsText(0), " 0   ");
}

TEST(Records, AShortRecordIsARuntimeErrorNotARead) {
  try {
    DecodePlayerRecord("short");
    FAIL();
  } catch (const platform::RuntimeError &error) {
    EXPECT_EQ(error.code(), platform::error_code::kInputPastEnd);
  }
  EXPECT_THROW(DecodeHorseRecord(std::string(54, ' ')), platform::RuntimeError);
}

} // namespace
} // namespace game
