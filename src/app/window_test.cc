#include "src/app/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/app/word_list.h"
#include "testing/desktop_view.h"
#include "testing/library_markup.h"
#include "testing/test_http_server.h"
#include "testing/virtual_display.h"
#include "testing/window_fixture.h"

using test_support::DesktopView;
using test_support::LibraryNames;
using test_support::ReadDesktopView;
using test_support::Reply;
using test_support::UnusedPort;
using test_support::VirtualDisplay;
using test_support::WindowTest;

namespace app {

namespace {

using Lines = std::vector<std::string>;

// Where each control sits at scale 1, as the window is drawn: its x, y,
// width and height.
struct Rectangle {
  int x, y, width, height;
};
struct DrawnControl {
  toolkit::Widget Window::*control;
  Rectangle drawn;
};
const DrawnControl kDrawnControls[] = {
    {&Window::keyword_label, {40, 8, 80, 40}},         {&Window::in_front_button, {300, 16, 120, 32}},
    {&Window::letter_count_label, {160, 16, 160, 24}}, {&Window::keyword_entry, {40, 40, 120, 24}},
    {&Window::letter_count_box, {228, 42, 60, 20}},    {&Window::behind_button, {300, 48, 120, 32}},
    {&Window::generate_button, {40, 80, 120, 32}},     {&Window::names_text, {0, 120, 380, 680}},
    {&Window::scrollbar, {380, 120, 20, 680}},
};

// Waits until the window of `w` is shown on its display.
void Show(Window& w) {
  for (int i = 0; i < 100 && w.toolkit->call({"winfo", "viewable", "."}) != "1"; ++i) {
    w.toolkit->update();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  w.toolkit->update();
}

// The displays that the cases start. Tk keeps its connection to each
// display it opened until the program ends, and Xlib ends the program when
// a server goes from under a connection, so each stays until then: the
// program's end, once Tk is done, ends the servers.
std::vector<std::unique_ptr<VirtualDisplay>>& KeptDisplays() {
  static std::vector<std::unique_ptr<VirtualDisplay>> displays;
  return displays;
}

int Number(Window& w, const std::vector<toolkit::Value>& words) { return std::stoi(w.toolkit->call(words)); }

// The window follows the desktop's scale, Xft.dpi / 96, and is exactly as
// drawn where the desktop sets none, whatever resolution the X server
// reports: its size and place, every control's rectangle (the drawn one
// times the scale) and every font (its size at scale 1 times the scale),
// so that the combobox's line fits its box. Each case on an X server of
// its own, as the desktop would set it up.
TEST(WindowScaleTest, TheWindowIsAsDrawnTimesTheDesktopsScale) {
  struct Case {
    int server_dpi;
    const char* resources;  // the line the desktop merges with xrdb, if any
    double scale;
    const char* geometry;  // as Tk reports it
  };
  const Case cases[] = {
      // Scale 1 first: its fonts are what the others are measured against.
      {96, "", 1, "400x800+120+120"},
      {100, "", 1, "400x800+120+120"},  // Xvfb's own default
      {192, "", 1, "400x800+120+120"},
      {96, "Xft.antialias: 1", 1, "400x800+120+120"},
      {96, "Xft.dpi: 96", 1, "400x800+120+120"},
      {96, "Xft.dpi: 192", 2, "800x1600+240+240"},
      {192, "Xft.dpi: 192", 2, "800x1600+240+240"},
      {100, "Xft.dpi: 144", 1.5, "600x1200+180+180"},
      {96, "Xft.dpi:\t120", 1.25, "500x1000+150+150"},
      {96, "Xft.dpi: 72", 0.75, "300x600+90+90"},
  };
  const char* const kFonts[] = {"TkDefaultFont", "TkTextFont", "TkFixedFont"};
  std::vector<int> drawn_lines;  // each font's line height at scale 1, the combobox's last
  const std::string outer_display = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.server_dpi) + " dpi, resources \"" + c.resources + "\"";
    // Large enough for the window at scale 2 and its place.
    const std::string resources = *c.resources != '\0' ? std::string(c.resources) + "\n" : "";
    util::Result<std::unique_ptr<VirtualDisplay>> display = VirtualDisplay::Start(2048, 2048, c.server_dpi, resources);
    ASSERT_TRUE(display.ok()) << name << ": " << display.error();
    KeptDisplays().push_back(std::move(display.value()));
    setenv("DISPLAY", KeptDisplays().back()->name().c_str(), 1);
    util::Result<std::unique_ptr<Window>> made = BuildWindow("http://127.0.0.1:1/");
    if (outer_display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", outer_display.c_str(), 1);
    ASSERT_TRUE(made.ok()) << name << ": " << made.error();
    Window& w = *made.value();
    Show(w);

    EXPECT_EQ(w.toolkit->call({"wm", "geometry", "."}), c.geometry) << name;
    EXPECT_EQ(w.toolkit->call({"wm", "resizable", "."}), "0 0") << name;
    // Exactly as drawn at scale 1; above, within the pixels that rounding
    // the window's size and each placement may cost.
    const double slack = c.scale == 1 ? 0 : 2;
    for (const DrawnControl& control : kDrawnControls) {
      const std::string path = (w.*control.control).path();
      const Rectangle& drawn = control.drawn;
      EXPECT_NEAR(Number(w, {"winfo", "x", path}), drawn.x * c.scale, slack) << name << ", " << path;
      EXPECT_NEAR(Number(w, {"winfo", "y", path}), drawn.y * c.scale, slack) << name << ", " << path;
      EXPECT_NEAR(Number(w, {"winfo", "width", path}), drawn.width * c.scale, slack) << name << ", " << path;
      EXPECT_NEAR(Number(w, {"winfo", "height", path}), drawn.height * c.scale, slack) << name << ", " << path;
    }

    // The combobox's font is still the one given, 12 points.
    const std::string box = w.letter_count_box.path();
    EXPECT_EQ(w.toolkit->call({box, "cget", "-font"}), "{} 12") << name;
    std::vector<int> lines;
    for (const char* font : kFonts)
      lines.push_back(Number(w, {"font", "metrics", font, "-displayof", ".", "-linespace"}));
    const std::string box_font = w.toolkit->call({box, "cget", "-font"});
    lines.push_back(Number(w, {"font", "metrics", box_font, "-displayof", box, "-linespace"}));
    if (drawn_lines.empty()) {
      // At 96 dpi the 12-point font is 16 pixels.
      drawn_lines = lines;
      EXPECT_EQ(lines.back(),
                Number(w, {"font", "metrics", std::vector<std::string>{"", "-16"}, "-displayof", box, "-linespace"}))
          << name;
    }
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_NEAR(lines[i], drawn_lines[i] * c.scale, 2)
          << name << ", " << (i < std::size(kFonts) ? kFonts[i] : "the combobox's font");
    EXPECT_LE(lines.back(), Number(w, {"winfo", "height", box})) << name << ": the combobox's digit is cut";

    const toolkit::Widget texts[] = {w.keyword_label, w.letter_count_label, w.generate_button, w.in_front_button,
                                     w.behind_button};
    for (const toolkit::Widget& control : texts) {
      EXPECT_LE(Number(w, {"winfo", "reqwidth", control.path()}), Number(w, {"winfo", "width", control.path()}))
          << name << ", " << w.toolkit->call({control.path(), "cget", "-text"});
      EXPECT_LE(Number(w, {"winfo", "reqheight", control.path()}), Number(w, {"winfo", "height", control.path()}))
          << name << ", " << w.toolkit->call({control.path(), "cget", "-text"});
    }
  }
}

// Where they overlap, later controls lie on top: the entry over the first
// label's lowest rows, the second label over the left of 前置. Tk lists
// children lowest first.
TEST_F(WindowTest, LaterControlsLieOnTop) {
  const std::string stacking = std::string(" ").append(Tcl({"winfo", "children", "."})).append(" ");
  auto height_of = [&](const std::string& path) { return stacking.find(" " + path + " "); };
  EXPECT_GT(height_of(w_->keyword_entry.path()), height_of(w_->keyword_label.path()));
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
      EXPECT_EQ(TextArea(), Expected("abc", in_front, limit)) << (in_front ? "front" : "behind") << ", limit " << limit;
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
