#include "src/app/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "src/app/word_list.h"
#include "testing/desktop_view.h"
#include "testing/library_markup.h"
#include "testing/test_http_server.h"
#include "testing/window_fixture.h"

using test_support::DesktopView;
using test_support::LibraryNames;
using test_support::ReadDesktopView;
using test_support::Reply;
using test_support::UnusedPort;
using test_support::WindowTest;

namespace app {

namespace {

using Lines = std::vector<std::string>;

TEST_F(WindowTest, ControlsSitWhereTheLayoutPutsThem) {
  struct Case {
    std::string path;
    int x, y, width, height;
  };
  const std::string label1 = w_->keyword_label.path();
  const Case cases[] = {
      {label1, 40, 8, 80, 40},
      {w_->in_front_button.path(), 300, 16, 120, 32},
      {w_->letter_count_label.path(), 160, 16, 160, 24},
      {w_->keyword_entry.path(), 40, 40, 120, 24},
      {w_->letter_count_box.path(), 228, 42, 60, 20},
      {w_->behind_button.path(), 300, 48, 120, 32},
      {w_->generate_button.path(), 40, 80, 120, 32},
      {w_->names_text.path(), 0, 120, 380, 680},
      {w_->scrollbar.path(), 380, 120, 20, 680},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tcl({"winfo", "x", c.path}), std::to_string(c.x)) << c.path;
    EXPECT_EQ(Tcl({"winfo", "y", c.path}), std::to_string(c.y)) << c.path;
    EXPECT_EQ(Tcl({"winfo", "width", c.path}), std::to_string(c.width)) << c.path;
    EXPECT_EQ(Tcl({"winfo", "height", c.path}), std::to_string(c.height)) << c.path;
  }
  // Where they overlap, later controls lie on top: the entry over the first
  // label's lowest rows, the second label over the left of 前置. Tk lists
  // children lowest first.
  const std::string stacking = std::string(" ").append(Tcl({"winfo", "children", "."})).append(" ");
  auto height_of = [&](const std::string& path) { return stacking.find(" " + path + " "); };
  EXPECT_GT(height_of(w_->keyword_entry.path()), height_of(label1));
  EXPECT_GT(height_of(w_->letter_count_label.path()), height_of(w_->in_front_button.path()));
}

TEST_F(WindowTest, EveryTextFitsItsRectangle) {
  const toolkit::Widget controls[] = {w_->keyword_label, w_->letter_count_label, w_->generate_button,
                                      w_->in_front_button, w_->behind_button};
  for (const toolkit::Widget& control : controls) {
    const std::string text = Tcl({control.path(), "cget", "-text"});
    // What the control needs to show its text whole, against what it has.
    EXPECT_LE(std::stoi(Tcl({"winfo", "reqwidth", control.path()})), std::stoi(Tcl({"winfo", "width", control.path()})))
        << text;
    EXPECT_LE(std::stoi(Tcl({"winfo", "reqheight", control.path()})),
              std::stoi(Tcl({"winfo", "height", control.path()})))
        << text;
  }
}

TEST_F(WindowTest, StartsWithTheTextsAndChoicesOfTheWindow) {
  EXPECT_EQ(Tcl({"wm", "title", "."}), "域名生成器");
  EXPECT_EQ(Tcl({"wm", "resizable", "."}), "0 0");
  EXPECT_EQ(Tcl({"winfo", "width", "."}), "400");
  EXPECT_EQ(Tcl({"winfo", "height", "."}), "800");
  EXPECT_EQ(Tcl({"wm", "geometry", "."}), "400x800+120+120");
  EXPECT_EQ(Tcl({w_->in_front_button.path(), "cget", "-text"}), "前置");
  EXPECT_EQ(Tcl({w_->behind_button.path(), "cget", "-text"}), "后置");
  EXPECT_EQ(Tcl({w_->letter_count_label.path(), "cget", "-text"}), "匹配单词字母个数");
  EXPECT_EQ(Tcl({w_->generate_button.path(), "cget", "-text"}), "生成域名");
  EXPECT_EQ(w_->letter_count_box.get(), "1");
  EXPECT_EQ(w_->letter_count_shown.get(), "1");
  EXPECT_EQ(w_->letter_count, "1");
  EXPECT_EQ(w_->position.get(), 0);
  EXPECT_EQ(PositionCode(*w_), "1");
  EXPECT_EQ(w_->keyword_entry.get(), "");
  EXPECT_EQ(TextArea(), "");
  const std::string cb = w_->letter_count_box.path();
  EXPECT_EQ(Tcl({cb, "cget", "-values"}), "0 1 2 3 4 5 6");
  EXPECT_EQ(Tcl({cb, "cget", "-state"}), "readonly");
  EXPECT_EQ(Tcl({cb, "cget", "-height"}), "50");
  EXPECT_EQ(Tcl({cb, "cget", "-width"}), "20");
  EXPECT_EQ(Tcl({cb, "cget", "-cursor"}), "arrow");
  EXPECT_EQ(Tcl({cb, "cget", "-font"}), "{} 12");
  EXPECT_EQ(Tcl({w_->names_text.path(), "cget", "-background"}), "#aad5df");
  EXPECT_EQ(Tcl({w_->scrollbar.path(), "cget", "-command"}), w_->names_text.path() + " yview");
  EXPECT_EQ(Tcl({w_->names_text.path(), "cget", "-yscrollcommand"}), w_->scrollbar.path() + " set");
}

TEST_F(WindowTest, TheDesktopKnowsTheWindowByItsClassAndIcon) {
  const util::Result<DesktopView> view =
      ReadDesktopView(std::getenv("DISPLAY"), std::stoul(Tcl({"winfo", "id", "."}), nullptr, 16));
  ASSERT_TRUE(view.ok()) << view.error();
  // The menu entry's StartupWMClass names this class.
  EXPECT_EQ(view.value().class_name, "DomainNames");
  // Tk keeps application names unique on a display, so a second program
  // there (another test running beside this one) gets "domain-names #2".
  const std::string& instance = view.value().instance;
  const std::string suffix = instance.substr(std::min(instance.size(), std::string("domain-names").size()));
  EXPECT_TRUE(instance.starts_with("domain-names") &&
              (suffix.empty() || (suffix.size() > 2 && suffix.starts_with(" #") &&
                                  suffix.find_first_not_of("0123456789", 2) == std::string::npos)))
      << instance;
  EXPECT_EQ(view.value().instance, Tcl({"tk", "appname"}));
  EXPECT_EQ(Tcl({"winfo", "class", "."}), "DomainNames");
  using Size = std::pair<unsigned long, unsigned long>;
  EXPECT_EQ(view.value().icon_sizes, (std::vector<Size>{{16, 16}, {32, 32}, {48, 48}, {128, 128}}));
  EXPECT_TRUE(view.value().icon_shows_something);
}

TEST_F(WindowTest, ChoosingInTheListSetsTheLetterCount) {
  for (const char* entry : {"4", "4", "0", "6", "1", "3"}) {
    SelectInCombobox(entry);
    EXPECT_EQ(w_->letter_count, entry);
    EXPECT_EQ(w_->letter_count_box.get(), entry);
  }
}

TEST_F(WindowTest, RadioButtonsGiveThePositionCode) {
  Tcl({w_->behind_button.path(), "invoke"});
  EXPECT_EQ(w_->position.get(), 1);
  EXPECT_EQ(PositionCode(*w_), "2");
  Tcl({w_->in_front_button.path(), "invoke"});
  EXPECT_EQ(PositionCode(*w_), "1");
  Tcl({w_->in_front_button.path(), "invoke"});
  EXPECT_EQ(PositionCode(*w_), "1");
  for (long other : {2L, -1L, 100L}) {
    w_->position.set(other);
    EXPECT_EQ(PositionCode(*w_), std::nullopt) << other;
  }
}

// The served document. The words drawn from it include the markup's own,
// which differ between libxml2's versions: the expected names follow the
// library's own serialisation of the document.
const std::string kDocument = "Cat\ndog\nOx\nSUN\nsun\n2022\nb2b\n";

std::string Expected(const std::string& keyword, bool in_front, size_t limit) {
  return LibraryNames(kDocument, keyword, in_front, limit);
}

TEST_F(WindowTest, PressWritesOneNamePerWordWithinTheLimit) {
  server_.set_reply(Reply::Ok(kDocument));
  for (bool in_front : {true, false}) {
    Tcl({(in_front ? w_->in_front_button : w_->behind_button).path(), "invoke"});
    for (size_t limit : {0, 1, 2, 3, 6}) {
      SelectInCombobox(std::to_string(limit));
      TypeKeyword("abc");
      EXPECT_EQ(Press(), "");
      EXPECT_EQ(TextArea(), Expected("abc", in_front, limit))
          << (in_front ? "front" : "behind") << ", limit " << limit;
    }
  }
}

// A list longer than the text area shows from its first name, with the
// cursor after the last, wherever the last list was scrolled to and the
// cursor left.
TEST_F(WindowTest, PressShowsTheFirstNamesWithTheCursorAfterTheLast) {
  std::string document;
  for (int i = 0; i < 300; ++i) document += "w" + std::to_string(i) + "\n";
  server_.set_reply(Reply::Ok(document));
  SelectInCombobox("6");
  TypeKeyword("abc");
  for (int press = 0; press < 2; ++press) {
    ASSERT_EQ(Press(), "");
    EXPECT_EQ(Tcl({w_->names_text.path(), "index", "@0,0"}), "1.0") << "press " << press;
    EXPECT_EQ(Tcl({w_->names_text.path(), "index", "insert"}), Tcl({w_->names_text.path(), "index", "end-1c"}))
        << "press " << press;
    // Scrolled half way down, the cursor in the middle.
    Tcl({w_->names_text.path(), "yview", "moveto", "0.5"});
    Tcl({w_->names_text.path(), "mark", "set", "insert", "150.2"});
    w_->toolkit->update();
  }
}

TEST_F(WindowTest, BeforeAnyChoiceTheLimitIsOne) {
  server_.set_reply(Reply::Ok(kDocument));
  TypeKeyword("go");
  Press();
  EXPECT_EQ(TextArea(), Expected("go", true, 1));
}

TEST_F(WindowTest, KeywordIsUsedExactlyAsTyped) {
  server_.set_reply(Reply::Ok(kDocument));
  const std::string keyword = " [exit 7]$x{\"域名😀 ";
  TypeKeyword(keyword);
  Press();
  EXPECT_EQ(TextArea(), Expected(keyword, true, 1));
  TypeKeyword("");
  Press();
  EXPECT_EQ(TextArea(), Expected("", true, 1));
  EXPECT_EQ(TextArea().substr(0, 1), "\n") << "the first line is the empty keyword";
}

TEST_F(WindowTest, EachPressFetchesOnce) {
  server_.set_reply(Reply::Ok(kDocument));
  Press();
  EXPECT_EQ(server_.requests().size(), 1u);
  Press();
  ASSERT_EQ(server_.requests().size(), 2u);
  EXPECT_EQ(server_.requests()[1], std::string("GET ") + kWordListPath + " HTTP/1.0");
}

TEST_F(WindowTest, PositionWithoutCodeClearsAndWritesNothing) {
  server_.set_reply(Reply::Ok(kDocument));
  TypeKeyword("abc");
  Press();
  ASSERT_NE(TextArea(), "");
  w_->position.set(2);
  EXPECT_EQ(Press(), "");
  EXPECT_EQ(TextArea(), "");
}

TEST_F(WindowTest, FailedFetchKeepsThePreviousList) {
  server_.set_reply(Reply::Ok(kDocument));
  TypeKeyword("abc");
  Press();
  const std::string before = TextArea();
  ASSERT_EQ(before, Expected("abc", true, 1));

  struct Case {
    const char* name;
    Reply reply;
    const char* cause;  // part of the report that names the cause
  };
  const Case cases[] = {
      {"404", Reply::Status(404, "<html><body>Not Found</body></html>"), "answered with status 404"},
      {"500", Reply::Status(500, "<html><body>Oops</body></html>"), "answered with status 500"},
      {"reset", Reply{"HTTP/1.0 200 OK\r\n\r\nzz\nyy\n", true, std::chrono::milliseconds(200)}, "reset"},
      {"short body", Reply::Short("zz\nyy\n", 1000), "ended after 6 of the 1000 bytes"},

      // A document that declares Latin-1 is written out in Latin-1, which
      // is not UTF-8: the press fails as it decodes.
      {"not UTF-8",
       Reply::Ok("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">caf\xe9 au lait\n"),
       "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    server_.set_reply(c.reply);
    TypeKeyword("other");
    std::string report = Press();
    EXPECT_EQ(TextArea(), before) << c.name;
    EXPECT_NE(report.find("Exception in toolkit callback"), std::string::npos) << c.name << report;
    EXPECT_NE(report.find("OnGenerate"), std::string::npos) << c.name << report;
    EXPECT_NE(report.find(c.cause), std::string::npos) << c.name << report;
  }

  const std::string address = w_->word_list_address;
  w_->word_list_address = "http://127.0.0.1:" + std::to_string(UnusedPort()) + kWordListPath;
  std::string report = Press();
  EXPECT_EQ(TextArea(), before) << "refused";
  EXPECT_NE(report.find("Could not fetch the word list"), std::string::npos) << report;

  // The window works again once the server does.
  w_->word_list_address = address;
  server_.set_reply(Reply::Ok(kDocument));
  TypeKeyword("ok");
  EXPECT_EQ(Press(), "");
  EXPECT_EQ(TextArea(), Expected("ok", true, 1));
}

// A pasted text as keyword would make names too large to write: the press
// fails before it empties the text area.
TEST_F(WindowTest, KeywordThatMakesTheNamesTooLargeKeepsTheList) {
  std::string document;
  for (int i = 0; i < 100; ++i) document += "w" + std::to_string(i) + "\n";
  server_.set_reply(Reply::Ok(document));
  SelectInCombobox("6");
  TypeKeyword("abc");
  ASSERT_EQ(Press(), "");
  const std::string before = TextArea();

  TypeKeyword(std::string(1 << 20, 'k'));
  const std::string report = Press();
  EXPECT_TRUE(TextArea() == before) << "the list changed";
  EXPECT_NE(report.find("Exception in toolkit callback"), std::string::npos) << report.substr(0, 500);
  EXPECT_NE(report.find("more than the 64.0 MiB that a press writes at most"), std::string::npos)
      << report.substr(0, 500);
}

}  // namespace

}  // namespace app
