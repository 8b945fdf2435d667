// Text between UTF-8 and Tcl's own form, with no interpreter and no display.
#include "toolkit/tcl_text.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/error.h"
#include "toolkit/tcl_value.h"
#include "toolkit/values.h"

namespace toolkit {
namespace {

using namespace std::string_literals;

class TclTextTest : public testing::Test {
 protected:
  // As the program does before any text meets Tcl.
  void SetUp() override { PrepareTcl(); }
};

// Eight bytes are looked at together, so each special byte is tried at
// every place of a text longer than two such words, and beside the bytes
// that come closest to it (0x01 and 0x7f are ASCII).
TEST_F(TclTextTest, OnlyPlainAsciiWithoutNulIsTheSameInTclForm) {
  EXPECT_TRUE(IsSameInTclForm(""));
  EXPECT_TRUE(IsSameInTclForm("\x01\x7f\x01\x7f\x01\x7f\x01\x7f\x01\x7f"));
  for (char special : {'\0', '\x80', '\xc3', '\xff'}) {
    for (char filler : {'x', '\x01', '\x7f'}) {
      for (size_t at = 0; at < 19; ++at) {
        std::string text(19, filler);
        EXPECT_TRUE(IsSameInTclForm(text));
        text[at] = special;
        EXPECT_FALSE(IsSameInTclForm(text)) << "byte " << int{static_cast<unsigned char>(special)} << " at " << at;
      }
    }
  }
}

// Whatever the program holds in UTF-8 comes back from Tcl as it went in.
TEST_F(TclTextTest, Utf8RoundTripsThroughATclValue) {
  const std::string texts[] = {
      "",
      "plain ascii, longer than eight bytes",
      "nul\0inside"s,
      "\0"s,
      "ends in nul after eight bytes\0"s,
      "é",
      "域名生成器 前置 后置",
      "emoji 😀 and 𝄞 outside the BMP",
      "[exit 7]$x{\"\\",
  };
  for (const std::string& text : texts) {
    TclValue value(NewText(text));
    EXPECT_EQ(TextOf(value.get()), text) << text;
  }
}

// Tcl counts characters of its own form: NUL is one, written as two bytes,
// and a byte that is not UTF-8 becomes one character.
TEST_F(TclTextTest, TclSeesOneCharacterForEachOfUtf8) {
  const struct {
    std::string utf8;
    int characters;
  } cases[] = {
      {"abc", 3}, {"a\0b"s, 3}, {"é域", 2}, {"\xff", 1}, {"x\x80y", 3},
  };
  for (const auto& c : cases) {
    TclValue value(NewText(c.utf8));
    EXPECT_EQ(Tcl_GetCharLength(value.get()), c.characters) << c.utf8;
  }
}

TEST_F(TclTextTest, AppendInternalFormAppendsTclsForm) {
  std::string out = "kept:";
  AppendInternalForm(&out, "a\0b"s);
  EXPECT_EQ(out,
            "kept:a\xc0\x80"
            "b");
  AppendInternalForm(&out, "é");
  EXPECT_EQ(out,
            "kept:a\xc0\x80"
            "bé");
  AppendInternalForm(&out, "");
  EXPECT_EQ(out,
            "kept:a\xc0\x80"
            "bé");
}

TEST_F(TclTextTest, TextLengthRefusesWhatTclCannotCount) {
  EXPECT_EQ(static_cast<size_t>(TextLength(0)), 0u);
  EXPECT_EQ(static_cast<size_t>(TextLength(MaxTextBytes())), MaxTextBytes());
  try {
    TextLength(MaxTextBytes() + 1);
    FAIL() << "a length past the limit was taken";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "A text of " + std::to_string(MaxTextBytes() + 1) +
                                         " bytes is longer than Tcl takes (" + std::to_string(MaxTextBytes()) +
                                         " bytes at most).");
  }
}

// A text too long is refused before a byte of it is read: the view is of
// memory that may not be read.
TEST_F(TclTextTest, NewTextRefusesATooLongTextBeforeReadingIt) {
  // In 64 bits, which a 32-bit size_t would overflow.
  if (uint64_t{MaxTextBytes()} > (uint64_t{1} << 40)) GTEST_SKIP() << "this Tcl takes any text that memory holds";
  const size_t size = MaxTextBytes() + 1;
  void* unreadable = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(unreadable, MAP_FAILED);
  EXPECT_THROW(NewText(std::string_view(static_cast<const char*>(unreadable), size)), Error);
  munmap(unreadable, size);
}

}  // namespace
}  // namespace toolkit
