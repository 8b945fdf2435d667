#include "toolkit/tk.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {
namespace {

// Texts that would do something if they were ever evaluated as Tcl.
const std::string kHostile[] = {
    "[exit 7]$x{\"",
    "[set ::evaluated 1]",
    "}{ [ ] $ \\ \" '",
    "\\n\\t\\u0041 $::env(HOME) [puts hi]",
    "域名生成器 前置 后置",
    "emoji 😀 and 𝄞 outside the BMP",
    "",
    "   leading and trailing   ",
    "a\tb",
};

// The message of the Error that `act` throws; "" if it throws none.
template <typename Act>
std::string ErrorOf(Act act) {
  try {
    act();
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

class TkTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display; ./test provides one with Xvfb";
    tk_ = Tk::Create();
  }

  void TearDown() override {
    // Had any text run as Tcl, this would exist (or the process be gone).
    EXPECT_EQ(tk_->call({"info", "exists", "::evaluated"}), "0");
  }

  std::unique_ptr<Tk> tk_;
};

TEST_F(TkTest, HostileTextsRoundTripThroughTheEntry) {
  Widget entry = tk_->create("entry", tk_->root());
  for (const std::string& text : kHostile) {
    tk_->call({entry.path(), "delete", "0", "end"});
    tk_->call({entry.path(), "insert", "0", text});
    EXPECT_EQ(entry.get(), text);
  }
}

TEST_F(TkTest, HostileTextsRoundTripThroughTheTextArea) {
  Widget text_area = tk_->create("text", tk_->root());
  for (const std::string& text : kHostile) {
    text_area.erase("1.0", "end");
    text_area.insert("end", {text});
    EXPECT_EQ(tk_->call({text_area.path(), "get", "1.0", "end-1c"}), text);
  }
}

TEST_F(TkTest, InserterJoinsPiecesIntoOneInsert) {
  Widget text_area = tk_->create("text", tk_->root());
  const TextInserter append = text_area.inserter("end");
  append.insert({"ab", "域名", "😀", "\n"});
  append.insert({"cd", "\n"});
  append.insert({"ef", "\n"});  // as long as the line before
  append.insert({"[exit 7]", "", "$x{"});
  append.insert({});
  EXPECT_EQ(tk_->call({text_area.path(), "get", "1.0", "end-1c"}), "ab域名😀\ncd\nef\n[exit 7]$x{");
  EXPECT_EQ(tk_->call({text_area.path(), "count", "-lines", "1.0", "end"}), "4");
}

// Lines given from the last to the first, each at the start of an emptied
// text area as a press writes them, make the same text as the same lines
// inserted at "end" from the first, and leave the cursor and the marks
// where those leave them; whatever a text holds already follows what is
// prepended. A widget gone under the prepender is no fault of its end.
TEST_F(TkTest, PrependerFillsAsInsertingAtTheEndDoesAndLeavesNoMark) {
  Widget text_area = tk_->create("text", tk_->root());
  Widget at_end = tk_->create("text", tk_->root());
  for (const Widget& text : {text_area, at_end}) {
    tk_->call({text.path(), "insert", "end", "first\nsecond"});
    tk_->call({text.path(), "mark", "set", "insert", "1.2"});
    tk_->call({text.path(), "delete", "1.0", "end"});
  }
  // Each line in three pieces, as a press gives them.
  const std::vector<std::array<std::string_view, 3>> lines = {
      {"ab", "", "\n"}, {"域", "名", "\n"}, {"[exit 7]", "$x{", "\n"}, {"", "", "\n"}};
  const std::string marks = tk_->call({text_area.path(), "mark", "names"});
  {
    const TextPrepender prepender(text_area);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
      prepender.prepend({(*line)[0], (*line)[1], (*line)[2]});
    const TextInserter append = at_end.inserter("end");
    for (const auto& line : lines) append.insert({line[0], line[1], line[2]});
  }
  EXPECT_EQ(tk_->call({text_area.path(), "get", "1.0", "end-1c"}), "ab\n域名\n[exit 7]$x{\n\n");
  EXPECT_EQ(tk_->call({text_area.path(), "get", "1.0", "end"}), tk_->call({at_end.path(), "get", "1.0", "end"}));
  EXPECT_EQ(tk_->call({text_area.path(), "index", "insert"}), tk_->call({at_end.path(), "index", "insert"}));
  EXPECT_EQ(tk_->call({text_area.path(), "mark", "names"}), marks);

  {
    const TextPrepender prepender(text_area);
    prepender.prepend({"new\n"});
  }
  EXPECT_EQ(tk_->call({text_area.path(), "get", "1.0", "end-1c"}), "new\nab\n域名\n[exit 7]$x{\n\n");

  const TextPrepender prepender(text_area);
  tk_->call({"destroy", text_area.path()});
  const std::string error = ErrorOf([&] { prepender.prepend({"x"}); });
  EXPECT_NE(error.find("invalid command name"), std::string::npos) << "prepending to a destroyed widget: " << error;
}

// The prepender calls the widget's procedure it looked up once, so it must
// stop at once when the command is renamed or deleted, and let go of its
// trace on the command when it goes (ASan sees any use of it after that).
TEST_F(TkTest, PrependerStopsWhenTheWidgetsCommandIsRenamedOrDeleted) {
  const struct {
    const char* what;
    const char* new_name;  // "" deletes the command
  } kCases[] = {{"renamed", "renamed_text"}, {"deleted", ""}};
  for (const auto& c : kCases) {
    Widget text_area = tk_->create("text", tk_->root());
    {
      const TextPrepender prepender(text_area);
      prepender.prepend({"kept\n"});
      tk_->call({"rename", text_area.path(), c.new_name});
      const std::string error = ErrorOf([&] { prepender.prepend({"lost\n"}); });
      EXPECT_NE(error.find("invalid command name \"" + text_area.path() + "\""), std::string::npos)
          << "prepending after the command was " << c.what << ": " << error;
    }
    if (std::string(c.new_name).empty()) continue;
    EXPECT_EQ(tk_->call({c.new_name, "get", "1.0", "end-1c"}), "kept\n");
    // Renamed again and deleted, with no prepender left to tell.
    tk_->call({"rename", c.new_name, "renamed_again"});
    tk_->call({"rename", "renamed_again", ""});
  }
}

// What is no text widget refuses the first line with Tk's own message, and
// no widget at all the prepender itself.
TEST_F(TkTest, PrependerRefusesWhatIsNoTextWidget) {
  Widget entry = tk_->create("entry", tk_->root());
  const TextPrepender prepender(entry);
  EXPECT_THROW(prepender.prepend({"x"}), Error);
  EXPECT_EQ(entry.get(), "");

  const Widget gone(tk_.get(), ".no_such_widget");
  EXPECT_THROW(TextPrepender{gone}, Error);
}

// Text that Tcl writes in a form of its own (NUL, anything beyond ASCII)
// is found at any place of a line, whichever piece holds it, even cut
// between two pieces, and arrives as it was; the test looks at eight bytes
// at a time.
TEST_F(TkTest, InserterConvertsWhatTclWritesDifferentlyAnywhereInALine) {
  Widget text_area = tk_->create("text", tk_->root());
  const TextInserter append = text_area.inserter("end");
  for (const std::string& special : {std::string(1, '\0'), std::string("é"), std::string("😀")}) {
    for (size_t at = 0; at <= 18; ++at) {
      std::string line(18, 'x');
      line.insert(at, special);
      for (size_t cut : {size_t{0}, at, line.size() / 2}) {
        text_area.erase("1.0", "end");
        append.insert({std::string_view(line).substr(0, cut), std::string_view(line).substr(cut)});
        EXPECT_EQ(tk_->call({text_area.path(), "get", "1.0", "end-1c"}), line)
            << "special byte " << int{static_cast<unsigned char>(special[0])} << " at " << at << ", cut at " << cut;
      }
    }
  }
}

TEST_F(TkTest, InserterReportsWhatTkRefuses) {
  Widget text_area = tk_->create("text", tk_->root());
  try {
    text_area.inserter("no-such-index").insert({"x"});
    FAIL() << "the index was accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("bad text index \"no-such-index\""), std::string::npos) << e.what();
  }
  const TextInserter append = text_area.inserter("end");
  tk_->call({"destroy", text_area.path()});
  const std::string error = ErrorOf([&] { append.insert({"x"}); });
  EXPECT_NE(error.find("invalid command name"), std::string::npos) << "inserting into a destroyed widget: " << error;
}

// A text longer than Tcl takes fails whole, with a sentence, rather than
// arriving cut: Tcl 8.6 counts bytes in an int. The text is a view of
// memory that may not be read, so the toolkit must refuse it before it
// looks at a byte.
TEST_F(TkTest, InserterRefusesATextLongerThanTclTakes) {
  // In 64 bits, which a 32-bit size_t would overflow.
  if (uint64_t{MaxTextBytes()} > (uint64_t{1} << 40)) GTEST_SKIP() << "this Tcl takes any text that memory holds";
  const size_t size = MaxTextBytes() + 1;
  void* unreadable = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(unreadable, MAP_FAILED);
  const std::string_view too_long(static_cast<const char*>(unreadable), size);
  const std::string_view half = too_long.substr(0, size / 2 + 1);
  Widget text_area = tk_->create("text", tk_->root());
  const TextInserter append = text_area.inserter("end");
  append.insert({"kept\n"});
  for (const auto& pieces :
       {std::initializer_list<std::string_view>{too_long}, std::initializer_list<std::string_view>{half, half},
        std::initializer_list<std::string_view>{"x", too_long.substr(1)}}) {
    try {
      append.insert(pieces);
      ADD_FAILURE() << "a text of " << size << " bytes was taken";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find("bytes is longer than Tcl takes"), std::string::npos) << e.what();
    }
  }
  munmap(unreadable, size);
  append.insert({"and on"});
  EXPECT_EQ(tk_->call({text_area.path(), "get", "1.0", "end-1c"}), "kept\nand on");
}

TEST_F(TkTest, HostileTextsRoundTripThroughVariables) {
  StringVar var = tk_->string_var("text");
  EXPECT_EQ(var.get(), "");
  for (const std::string& text : kHostile) {
    var.set(text);
    EXPECT_EQ(var.get(), text);
  }
}

TEST_F(TkTest, IntVarGet) {
  IntVar var = tk_->int_var("number");
  EXPECT_EQ(var.get(), 0);
  var.set(-3);
  EXPECT_EQ(var.get(), -3);
  StringVar same(tk_.get(), var.name());  // write other content behind its back
  struct Case {
    std::string content;
    long value;
  };
  const Case numbers[] = {{"2", 2}, {"2.7", 2}, {"-2.7", -2}, {" 5 ", 5}, {"0x10", 16}, {"1e3", 1000}};
  for (const Case& c : numbers) {
    same.set(c.content);
    EXPECT_EQ(var.get(), c.value) << c.content;
  }
  for (const char* junk : {"", "abc", "2x", "nan", "1e300", "[exit 7]"}) {
    same.set(junk);
    EXPECT_THROW(var.get(), Error) << junk;
  }
}

TEST_F(TkTest, CommandsAndEventsReachTheirHandlers) {
  int presses = 0;
  std::string bound_on;
  Widget button = tk_->create("button", tk_->root(), {{"command", tk_->command("press", [&] { ++presses; }).command}});
  button.bind("<<Poke>>", tk_->event_handler("poke", [&](const Event& e) { bound_on = e.widget; }));
  tk_->call({"pack", button.path()});
  tk_->update();
  tk_->call({button.path(), "invoke"});
  tk_->call({button.path(), "invoke"});
  tk_->call({"event", "generate", button.path(), "<<Poke>>"});
  EXPECT_EQ(presses, 2);
  EXPECT_EQ(bound_on, button.path());
}

TEST_F(TkTest, ThrowingHandlerIsReportedAndTheLoopGoesOn) {
  Widget button = tk_->create("button", tk_->root(),
                              {{"command", tk_->command("explode",
                                                        [&] {
                                                          tk_->call({"no_such_command", "arg"});
                                                        })
                                               .command}});
  testing::internal::CaptureStderr();
  EXPECT_NO_THROW(tk_->call({button.path(), "invoke"}));
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Exception in toolkit callback"), std::string::npos) << report;
  EXPECT_NE(report.find("explode"), std::string::npos) << report;
  EXPECT_NE(report.find("invalid command name \"no_such_command\""), std::string::npos) << report;
  EXPECT_NE(report.find("while executing"), std::string::npos) << report;  // Tcl's trace

  // A plain C++ exception, with its cause.
  Widget other = tk_->create("button", tk_->root(),
                             {{"command", tk_->command("nested",
                                                       [] {
                                                         try {
                                                           throw std::runtime_error("inner cause");
                                                         } catch (...) {
                                                           std::throw_with_nested(std::runtime_error("outer failure"));
                                                         }
                                                       })
                                              .command}});
  testing::internal::CaptureStderr();
  tk_->call({other.path(), "invoke"});
  report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("outer failure"), std::string::npos) << report;
  EXPECT_NE(report.find("inner cause"), std::string::npos) << report;

  // The interpreter still answers.
  EXPECT_EQ(tk_->call({"expr", "1 + 2"}), "3");
}

TEST_F(TkTest, BackgroundErrorsGoToStandardErrorNotADialog) {
  tk_->call({"after", "idle", std::vector<std::string>{"error", "background trouble"}});
  testing::internal::CaptureStderr();
  tk_->update();
  std::string report = testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("Exception in toolkit callback"), std::string::npos) << report;
  EXPECT_NE(report.find("background trouble"), std::string::npos) << report;
  EXPECT_EQ(tk_->call({"winfo", "children", "."}), "");  // no dialog was made
}

TEST_F(TkTest, RejectedOptionIsAnError) {
  try {
    tk_->create("label", tk_->root(), {{"no-such-option", "x"}});
    FAIL() << "the option was accepted";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("unknown option"), std::string::npos) << e.what();
  }
}

TEST(TkWithoutDisplayTest, CreateFails) {
  const char* display = std::getenv("DISPLAY");
  std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  EXPECT_THROW(Tk::Create(), Error);
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
}  // namespace toolkit
