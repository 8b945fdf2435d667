// A press without the window: its inputs in, its lines out.
#include "src/app/press.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/app/word_list.h"
#include "testing/library_markup.h"
#include "testing/test_http_server.h"

using test_support::LibraryNames;
using test_support::LibraryWords;
using test_support::Reply;
using test_support::TestHttpServer;
using util::Result;

namespace app {

namespace {

const std::string kDocument = "Cat\ndog\nOx\nSUN\nsun\n2022\nb2b\n";

// The text the lines make, as the window shows it: each line goes before
// those given earlier.
std::string Text(const Names& names) {
  std::vector<std::string> lines;
  names.ForEachLineFromTheLast([&](std::string_view before, std::string_view after) {
    lines.push_back(std::string(before).append(after).append("\n"));
  });
  std::string text;
  for (auto line = lines.rbegin(); line != lines.rend(); ++line) text += *line;
  return text;
}

class PressTest : public testing::Test {
 protected:
  void SetUp() override { server_.set_reply(Reply::Ok(kDocument)); }

  Result<Names> Press(const PressInput& input) { return MakeNames(server_.base() + kWordListPath, input); }

  TestHttpServer server_;
};

TEST_F(PressTest, OneLinePerWordWithinTheLimitOnTheChosenSide) {
  struct Case {
    std::optional<std::string> position;
    size_t limit;
  };
  const Case cases[] = {{"1", 0}, {"1", 1}, {"1", 3}, {"1", 6}, {"2", 0}, {"2", 2}, {"2", 6}};
  for (const Case& c : cases) {
    Result<Names> names = Press({"abc", c.position, std::to_string(c.limit)});
    ASSERT_TRUE(names.ok()) << names.error();
    const std::string text = Text(names.value());
    const std::string expected = LibraryNames(kDocument, "abc", c.position == kKeywordInFront, c.limit);
    EXPECT_EQ(text, expected) << "position " << *c.position << ", limit " << c.limit;
    EXPECT_EQ(names.value().text_size(), text.size());
    EXPECT_EQ(text.substr(0, 4), "abc\n") << "the first line is the keyword alone";
  }
  const std::string at_six = Text(Press({"", "2", "6"}).value());
  for (const char* word : {"\ncat\n", "\ndog\n", "\nox\n", "\nsun\n", "\nb2b\n"})
    EXPECT_NE(at_six.find(word), std::string::npos) << word;
  EXPECT_EQ(at_six.find("\n2022\n"), std::string::npos) << "numbers are no words";
  EXPECT_EQ(at_six.find("SUN"), std::string::npos);
}

TEST_F(PressTest, WithoutAPositionCodeThereAreNoLines) {
  Result<Names> names = Press({"abc", std::nullopt, "6"});
  ASSERT_TRUE(names.ok()) << names.error();
  EXPECT_EQ(Text(names.value()), "");
  EXPECT_EQ(names.value().lines(), 0u);
}

TEST_F(PressTest, FailuresSayWhy) {
  struct Case {
    const char* name;
    PressInput input;
    Reply reply;
    const char* cause;
  };
  const Case cases[] = {
      {"letter count", {"abc", "1", "x"}, Reply::Ok(kDocument), "\"x\" is not a whole number"},
      {"fetch", {"abc", "1", "1"}, Reply::Status(404, "gone"), "answered with status 404"},
      // A document that declares Latin-1 is written out in Latin-1.
      {"not UTF-8",
       {"abc", "1", "1"},
       Reply::Ok("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">caf\xe9\n"),
       "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    server_.set_reply(c.reply);
    Result<Names> names = Press(c.input);
    ASSERT_FALSE(names.ok()) << c.name;
    EXPECT_NE(names.error().find(c.cause), std::string::npos) << c.name << ": " << names.error();
  }
}

// The names of a pasted text as keyword would freeze the window and take
// the machine's memory: over the limit the press fails before writing.
TEST_F(PressTest, NamesBeyondTheTextLimitFail) {
  // A small list: a hundred short words.
  std::string document;
  for (int i = 0; i < 100; ++i) document += "w" + std::to_string(i) + "\n";
  server_.set_reply(Reply::Ok(document));
  const size_t words = LibraryWords(document, 6).size();
  size_t word_bytes = 0;
  for (const std::string& word : LibraryWords(document, 6)) word_bytes += word.size();
  // The keyword that makes the names exactly as large as the limit allows,
  // give or take the rounding.
  const size_t fitting = (kMaxNamesText - word_bytes) / words - 1;

  Result<Names> under = Press({std::string(fitting, 'k'), "1", "6"});
  ASSERT_TRUE(under.ok()) << under.error();
  EXPECT_LE(under.value().text_size(), kMaxNamesText);
  EXPECT_EQ(under.value().lines(), words);
  size_t lines = 0;
  under.value().ForEachLineFromTheLast([&](std::string_view before, std::string_view) {
    ++lines;
    EXPECT_EQ(before.size(), fitting);
  });
  EXPECT_EQ(lines, words) << "every line is still written";

  for (const std::string& keyword : {std::string(fitting + 1000, 'k'), std::string(1 << 20, 'k') + "😀"}) {
    Result<Names> over = Press({keyword, "2", "6"});
    ASSERT_FALSE(over.ok());
    EXPECT_NE(over.error().find("more than the 64.0 MiB that a press writes at most"), std::string::npos)
        << over.error();
  }
  // Nothing to write, nothing too large.
  EXPECT_TRUE(Press({std::string(1 << 24, 'k'), std::nullopt, "6"}).ok());
}

}  // namespace

}  // namespace app
