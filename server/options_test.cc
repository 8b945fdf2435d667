/*
 * Tests ParseOptions() through its result alone: the values it reads, the effect of "--", the
 * sentences of its refusals, and --help. The larger tests run tables of command lines through one
 * loop, so a new case is a new row.
 */
#include "server/options.h"

#include <gtest/gtest.h>

using util::Result;

namespace server {

namespace {

using std::chrono::milliseconds;

TEST(OptionsTest, ReadsTheOperandsAndTheSeconds) {
  struct Case {
    std::vector<std::string> arguments;
    milliseconds idle_exit;
    milliseconds client_timeout;
  };
  // Rows that leave an option out expect its default, 60'000 or 10'000 ms. The third puts an
  // option between the operands, and the last gives one twice, where the later 3 wins over 7.
  const Case cases[] = {
      {{"/words.txt", "/srv/words"}, milliseconds(60'000), milliseconds(10'000)},
      {{"--idle-exit=1", "/words.txt", "/srv/words"}, milliseconds(1'000), milliseconds(10'000)},
      {{"/words.txt", "--client-timeout=0.5", "/srv/words"}, milliseconds(60'000), milliseconds(500)},
      {{"--idle-exit=.25", "--client-timeout=86400", "/words.txt", "/srv/words"},
       milliseconds(250),
       milliseconds(86'400'000)},
      // Rounded up: a timeout never comes before what was asked.
      {{"--idle-exit=0.001", "/words.txt", "/srv/words"}, milliseconds(1), milliseconds(10'000)},
      {{"--idle-exit=1.0005", "/words.txt", "/srv/words"}, milliseconds(1'001), milliseconds(10'000)},
      {{"--idle-exit=7", "--idle-exit=3", "/words.txt", "/srv/words"}, milliseconds(3'000), milliseconds(10'000)},
  };
  for (const Case& c : cases) {
    const Result<Options> options = ParseOptions(c.arguments);
    // Stops the test at a command line that was refused, before its values are read. The arguments
    // are printed because the rows have no names.
    ASSERT_TRUE(options.ok()) << testing::PrintToString(c.arguments) << ": " << options.error();
    EXPECT_EQ(options.value().idle_exit, c.idle_exit) << testing::PrintToString(c.arguments);
    EXPECT_EQ(options.value().client_timeout, c.client_timeout) << testing::PrintToString(c.arguments);
    EXPECT_EQ(options.value().url_path, "/words.txt");
    EXPECT_EQ(options.value().file, "/srv/words");
  }
}

TEST(OptionsTest, AnOperandMayLookLikeAnOptionAfterTheDoubleDash) {
  const Result<Options> options = ParseOptions({"--", "--idle-exit=1", "/srv/words"});
  ASSERT_TRUE(options.ok()) << options.error();
  EXPECT_EQ(options.value().url_path, "--idle-exit=1");
  // Still the default, which shows that the argument was not read as an option as well.
  EXPECT_EQ(options.value().idle_exit, milliseconds(60'000));
}

// Covers each way to fail: a wrong count of operands, an unknown option, an option without "=",
// and seconds that are out of range or no plain decimal number.
TEST(OptionsTest, RefusesWhatItCannotRead) {
  struct Case {
    std::vector<std::string> arguments;
    // Only a part of the sentence, so its other words may change without breaking the row.
    std::string said;  // found in the sentence
  };
  // The rows for seconds fail at different checks in ReadSeconds(): an empty text, "-1", "+1",
  // "inf" and "nan" at the first character; "1e3", "10s" and "1,5" for what is left after the
  // number; "0", "0.0009" and "86401" at the range, just outside its ends in the last two.
  const Case cases[] = {
      {{}, "got 0 operands"},
      {{"/words.txt"}, "got 1 operand"},
      {{"/words.txt", "/srv/words", "/more"}, "got 3 operands"},
      {{"--verbose", "/words.txt", "/srv/words"}, "unknown option --verbose"},
      {{"--idle-exit", "/words.txt", "/srv/words"}, "--idle-exit needs a number of seconds"},
      {{"--idle-exit=", "/words.txt", "/srv/words"}, "not ''"},
      {{"--idle-exit=0", "/words.txt", "/srv/words"}, "not '0'"},
      {{"--idle-exit=0.0000", "/words.txt", "/srv/words"}, "not '0.0000'"},
      {{"--idle-exit=0.0009", "/words.txt", "/srv/words"}, "not '0.0009'"},
      {{"--idle-exit=-1", "/words.txt", "/srv/words"}, "not '-1'"},
      {{"--idle-exit=+1", "/words.txt", "/srv/words"}, "not '+1'"},
      {{"--idle-exit=86401", "/words.txt", "/srv/words"}, "not '86401'"},
      {{"--idle-exit=1e3", "/words.txt", "/srv/words"}, "not '1e3'"},
      {{"--idle-exit=inf", "/words.txt", "/srv/words"}, "not 'inf'"},
      {{"--idle-exit=nan", "/words.txt", "/srv/words"}, "not 'nan'"},
      {{"--client-timeout=10s", "/words.txt", "/srv/words"}, "--client-timeout takes a number of seconds"},
      {{"--client-timeout=1,5", "/words.txt", "/srv/words"}, "not '1,5'"},
  };
  for (const Case& c : cases) {
    const Result<Options> options = ParseOptions(c.arguments);
    // A row that is wrongly accepted ends the test here, since there would be no error to search.
    ASSERT_FALSE(options.ok()) << testing::PrintToString(c.arguments);
    EXPECT_NE(options.error().find(c.said), std::string::npos)
        << testing::PrintToString(c.arguments) << " said: " << options.error();
  }
}

// Without --help, an empty list of operands is refused, as the first row of the table above shows.
TEST(OptionsTest, HelpNeedsNoOperands) {
  const Result<Options> options = ParseOptions({"--help"});
  ASSERT_TRUE(options.ok()) << options.error();
  EXPECT_TRUE(options.value().help);
}

}  // namespace

}  // namespace server
