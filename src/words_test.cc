#include "src/words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

Texts SplitOk(std::string_view text) {
  auto tokens = Split(text);
  EXPECT_TRUE(tokens.ok()) << tokens.error();
  return tokens.ok() ? Texts(tokens.value().begin(), tokens.value().end()) : Texts{};
}

Texts WordsOk(std::string_view document, size_t limit = kAnyLength) {
  auto words = Words(document, limit);
  EXPECT_TRUE(words.ok()) << words.error();
  return words.ok() ? words.value() : Texts{};
}

// The steps one at a time, as the fused Words() must match.
Texts StepByStep(std::string_view document) {
  Texts lowered;
  for (std::string_view token : SplitOk(document)) lowered.push_back(LowerCase(token));
  return OrderByLength(DistinctInCodePointOrder(lowered));
}

// "(Cat, dog\ncat 42 Ox; a-b)"
const std::string kExample = "(Cat, dog\ncat 42 Ox; a-b)";

TEST(WordsTest, ExampleThroughEachStep) {
  EXPECT_EQ(SplitOk(kExample), (Texts{"", "Cat", "", "dog", "cat", "42", "Ox", "a", "b", ""}));
  Texts lowered;
  for (const std::string& token : SplitOk(kExample)) lowered.push_back(LowerCase(token));
  EXPECT_EQ(lowered, (Texts{"", "cat", "", "dog", "cat", "42", "ox", "a", "b", ""}));
  Texts distinct = DistinctInCodePointOrder(lowered);
  EXPECT_EQ(distinct, (Texts{"", "42", "a", "b", "cat", "dog", "ox"}));
  EXPECT_EQ(OrderByLength(distinct), (Texts{"", "a", "b", "ox", "cat", "dog"}));
  EXPECT_EQ(WordsOk(kExample), (Texts{"", "a", "b", "ox", "cat", "dog"}));
}

TEST(WordsTest, LimitKeepsTheLeadingPart) {
  EXPECT_EQ(WordsOk(kExample, 0), (Texts{""}));
  EXPECT_EQ(WordsOk(kExample, 1), (Texts{"", "a", "b"}));
  EXPECT_EQ(WordsOk(kExample, 2), (Texts{"", "a", "b", "ox"}));
  EXPECT_EQ(WordsOk(kExample, 6), WordsOk(kExample));
}

// Each of the thirty separators cuts "x" from "y".
TEST(SplitTest, EverySeparatorCuts) {
  const std::vector<std::string> separators = {
      " ", ",", "; ", "!", "?", "_", ":", "-", ".", "*", "\n", "'", "\"", "‘", "/",
      "”", "“", "%", "’", "(", ")", "$", "&", "]", "—", ";", "#", "[", "<", ">"};
  ASSERT_EQ(separators.size(), 30u);
  for (const std::string& separator : separators)
    EXPECT_EQ(SplitOk("x" + separator + "y"), (Texts{"x", "y"})) << "separator " << separator;
}

TEST(SplitTest, Table) {
  struct Case {
    std::string text;
    Texts tokens;
  };
  const Case cases[] = {
      {"", {""}},
      {"a", {"a"}},
      {"a; b", {"a", "b"}},           // "; " is one separator
      {"a;  b", {"a", "", "b"}},      // then the second blank is another
      {"a, b", {"a", "", "b"}},       // a comma and a blank are two
      {";", {"", ""}},
      {"; ", {"", ""}},
      {";;", {"", "", ""}},
      {"<p>", {"", "p", ""}},
      {"a+b=c{d}~e|f", {"a+b=c{d}~e|f"}},  // not separators
      {"a\tb\rc", {"a\tb\rc"}},
      {"x\xe2\x80\x94y\xe2\x80\x93z", {"x", "y\xe2\x80\x93z"}},  // em dash cuts, en dash does not
      {"naïve café", {"naïve", "café"}},
      {"😀-😀", {"😀", "😀"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitOk(c.text), c.tokens) << "text: " << c.text;
}

TEST(SplitTest, RejectsIllFormedUtf8) {
  const std::string bad[] = {
      "abc\x80",              // lone continuation byte
      "\xc3",                 // truncated sequence
      "\xc0\xaf",             // overlong encoding of '/'
      "\xed\xa0\x80",         // encoded surrogate
      "\xf4\x90\x80\x80",     // beyond U+10FFFF
      "\xff",
      "ok ok\xe2\x80",        // truncated em dash at the end
  };
  for (const std::string& text : bad) {
    EXPECT_FALSE(DecodeUtf8(text).ok()) << "accepted: " << testing::PrintToString(text);
    EXPECT_FALSE(Split(text).ok()) << "accepted: " << testing::PrintToString(text);
    EXPECT_FALSE(Words(text).ok()) << "accepted: " << testing::PrintToString(text);
    EXPECT_FALSE(Words(text, 0).ok()) << "accepted with a limit: " << testing::PrintToString(text);
  }
  EXPECT_NE(Split("ab\xff").error().find("byte 2"), std::string::npos) << Split("ab\xff").error();
  for (const char* good : {"", "plain", "naïve 域名 😀 \xf4\x8f\xbf\xbf"}) EXPECT_TRUE(DecodeUtf8(good).ok()) << good;
}

TEST(LowerCaseTest, Table) {
  struct Case {
    std::string token, lower;
  };
  const Case cases[] = {
      {"", ""},
      {"SUN", "sun"},
      {"ÀÉÎ", "àéî"},
      {"İ", "i\xcc\x87"},  // one character becomes two
      {"ΣΑΣ", "σας"},      // final sigma
      {"ǅ", "ǆ"},
      {"Straße", "straße"},
      {"ABC123", "abc123"},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerCase(c.token), c.lower) << c.token;
}

TEST(LowerCaseTest, AsciiShortcutAgreesWithIcu) {
  std::string all;
  for (char c = 1; c < 127; ++c)
    if (std::string_view(" ,!?_:-.*\n'\"/%()$&];#[<>").find(c) == std::string_view::npos) all += c;
  EXPECT_EQ(WordsOk(all), (Texts{LowerCase(all)}));
}

TEST(WordsTest, CaseSpellingsMerge) {
  EXPECT_EQ(WordsOk("Sun sun SUN sUn"), (Texts{"sun"}));
  // A character that lower-cases to two counts as two.
  EXPECT_EQ(WordsOk("İ x", 1), (Texts{"x"}));
  EXPECT_EQ(WordsOk("İ x", 2), (Texts{"x", "i\xcc\x87"}));
}

TEST(WordsTest, NumbersDropped) {
  struct Case {
    std::string document;
    Texts words;
  };
  const Case cases[] = {
      {"2022 b2b 7", {"b2b"}},
      {"٣٤ ०१ ²³", {}},          // Arabic-Indic, Devanagari, superscripts
      {"½ ¾x", {"½", "¾x"}},     // fractions are not digits
      {"Ⅻ", {"ⅻ"}},             // a Roman numeral is a letter number, kept
      {"1a a1 11", {"1a", "a1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordsOk(c.document), c.words) << c.document;
  EXPECT_TRUE(IsNumber("²"));
  EXPECT_FALSE(IsNumber(""));
  EXPECT_FALSE(IsNumber("½"));
}

TEST(WordsTest, CodePointOrderWithinALength) {
  // Digits before upper-case-turned-lower before other letters, and
  // non-ASCII after ASCII, by code point rather than by bytes of a locale.
  EXPECT_EQ(WordsOk("zz b2 é a9 ab z ä", 2), (Texts{"z", "ä", "é", "a9", "ab", "b2", "zz"}));
  EXPECT_EQ(WordsOk("\xef\xbd\x81 😀 b"), (Texts{"b", "\xef\xbd\x81", "😀"}));  // U+FF41 < U+1F600
}

TEST(WordsTest, EmptyTokenFirstAndOnlyOnce) {
  EXPECT_EQ(WordsOk(",,a,,"), (Texts{"", "a"}));
  EXPECT_EQ(WordsOk("a"), (Texts{"a"}));  // no separator, no empty token
}

TEST(WordsTest, LongTokensSkippedButStillValidated) {
  // Beyond the limit a token is not lower-cased or kept, but a bad byte in
  // it still fails the whole document.
  EXPECT_EQ(WordsOk("abcdefgh ABC", 3), (Texts{"abc"}));
  EXPECT_FALSE(Words("abcdefgh\xff ABC", 3).ok());
}

TEST(WordsTest, FusedPassMatchesTheSteps) {
  const std::string documents[] = {
      kExample,
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n<html><body><p>A\nb\nC; d, e\n</p></body></html>\n",
      "ÀÀ àà Àà İİ ii ΣΑΣ σας 12 ١٢ x\ty a+b",
      "",
      ";;; ; ;  ;",
  };
  for (const std::string& document : documents) {
    EXPECT_EQ(WordsOk(document), StepByStep(document)) << document;
    for (size_t limit = 0; limit <= 6; ++limit) {
      Texts expected;
      for (const std::string& w : StepByStep(document))
        if (CodePointLength(w) <= limit) expected.push_back(w);
      EXPECT_EQ(WordsOk(document, limit), expected) << document << " limit " << limit;
    }
  }
}

}  // namespace
