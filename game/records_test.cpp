// The byte layouts of the player file and the stable file.
#include "game/player_file.h"
#include "game/stable_file_internal.h"

#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace game {
namespace {

// Encodes player and horse records, flattens the byte arrays into strings with the two Bytes
// overloads, and compares them with the expected layout before decoding them again. Padding
// survives the round trip, so the expected fields carry their blanks. Lookup and parsing run on
// strings of joined records with a stray tail, without touching a file. The last test does read
// from disk: it rebuilds the delivered stable from its text source and compares the two byte for
// byte.
std::string Bytes(const PlayerRecordBytes& bytes) {
  return std::string(bytes.data(), bytes.size());
}
std::string Bytes(const HorseRecordBytes& bytes) {
  return std::string(bytes.data(), bytes.size());
}

TEST(PlayerRecord, IsLaidOutFieldByFieldLittleEndian) {
  // Chosen so that a wrong byte order or a lost sign shows: -2 is FE FF FF FF, and 258 is 0x0102,
  // stored as 02 01.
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

// 40000 would come back as -25536 if it were merely narrowed to 16 bits; the cash here fits its 32
// bits and must return unchanged.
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
  // BOBBY SMITH comes first, so a match by prefix would answer 1 for BOB. The three loose bytes at
  // the end spell BOB too, but are no whole record.
  const std::string file = bobby + bob + "BOB";
  EXPECT_EQ(FindPlayer(file, std::string("BOB") + std::string(27, ' ')), 2);
  EXPECT_EQ(FindPlayer(file, std::string("BOBBY SMITH") + std::string(19, ' ')), 1);
  EXPECT_EQ(FindPlayer(file, std::string("BOBBY") + std::string(25, ' ')), 0);
  // Even an all-blank key finds nothing in an empty file, as there is no record to compare.
  EXPECT_EQ(FindPlayer("", std::string(30, ' ')), 0);
}

TEST(HorseRecord, IsFourBlankPaddedTextFields) {
  // The wins keep their leading blank and are padded on the right only, so " 12" fills its five
  // characters as " 12  ".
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

// Reading skips leading blanks, stops at the first character that is no digit, and takes a blank
// field as 0. In writing, 9998 with its blank fills all five characters; it is also the highest
// count a win can give, as settlement starts again at 1 from 9999.
TEST(HorseRecord, WinsAreReadAsANumberAndWrittenWithALeadingBlank) {
  struct Case {
    const char* text;
    int value;
  };
  const Case cases[] = {{" 12  ", 12}, {"     ", 0}, {"9998 ", 9998}, {"  7x ", 7}, {"-3   ", -3}};
  for (const Case& c : cases) {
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
  } catch (const platform::RuntimeError& error) {
    EXPECT_EQ(error.code(), platform::error_code::kInputPastEnd);
  }
  // 54 characters are one short of a horse record, 20 + 20 + 10 + 5 = 55.
  EXPECT_THROW(DecodeHorseRecord(std::string(54, ' ')), platform::RuntimeError);
}

// The stable delivered with the system is the generator's output of its readable source.
TEST(DeliveredStable, MatchesItsSourceAndCanFieldARace) {
  const char* source_dir = std::getenv("RACELOT_SOURCE_DIR");
  // Must stop the test here, because building a path from a null pointer is undefined.
  ASSERT_NE(source_dir, nullptr);
  const std::filesystem::path data = std::filesystem::path(source_dir) / "data";
  std::ifstream source(data / "stable.txt");
  ASSERT_TRUE(source.good());
  std::string expected;
  std::string line;
  while (std::getline(source, line)) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Splits the line at its bars. The last field has no bar after it, so the loop ends inside its
    // body once that field is stored; a line with three bars gives four fields.
    for (std::size_t bar = line.find('|');; bar = line.find('|', start)) {
      std::string field = line.substr(start, bar == std::string::npos ? bar : bar - start);
      // A field of blanks only ends up empty without a special case: the first erase removes
      // everything, and in the second npos + 1 wraps to 0.
      field.erase(0, field.find_first_not_of(' '));
      field.erase(field.find_last_not_of(' ') + 1);
      fields.push_back(field);
      if (bar == std::string::npos) {
        break;
      }
      start = bar + 1;
    }
    ASSERT_EQ(fields.size(), 4u) << line;
    // The source holds the bare number of wins, so the leading blank that WinsText would write is
    // added here.
    const HorseRecordBytes bytes =
        EncodeHorseRecord({fields[0], fields[1], fields[2], " " + fields[3]});
    expected.append(bytes.data(), bytes.size());
  }
  // Opened as binary so that no line-end translation can alter the bytes compared.
  std::ifstream stable(data / "RACELOT.DAT", std::ios::binary);
  const std::string actual((std::istreambuf_iterator<char>(stable)),
                           std::istreambuf_iterator<char>());
  EXPECT_EQ(actual, expected);
  const std::vector<HorseRecord> horses = ParseStable(actual);
  EXPECT_GE(horses.size(), 30u);
  // Every name is different, so the count of names equals the count of records and none of the
  // horses blocks another in a draw.
  EXPECT_EQ(DistinctNames(horses), static_cast<int>(horses.size()));
}

} // namespace
} // namespace game
