/*
 * Builds a fixed-size window and answers its controls, joining the words of a fetched list with a
 * typed keyword. create1 sets up the shared state and the controls, and mainloop then hands
 * control to the toolkit, which calls the handlers. A combobox selection goes through choose into
 * `num`. Pressing the button makes run1 read the entry, the radio position and `num`, then fetch,
 * filter and write the names. create1 must have succeeded before mainloop runs, since both the
 * loop and the handlers use what it made.
 */
#include "src/create1.h"

#include <charconv>
#include <stdexcept>
#include <utility>

#include "src/fetch.h"
#include "src/word_list.h"
#include "src/words.h"

using toolkit::Options;
using toolkit::Placement;

Result<std::unique_ptr<Window>> create1() {
  auto w = std::make_unique<Window>();
  // The handlers capture this raw pointer. It stays valid after create1 returns, because moving
  // the unique_ptr leaves the Window at the same heap address.
  Window* g = w.get();
  // The step in progress, for the report if it fails.
  std::string step;
  try {
    step = "2 (set num)";
    // Must agree with the "1" put in the combobox below: setting its variable raises no selection
    // event, so choose does not run for the initial value.
    g->num = "1";

    step = "4 (create the top-level window)";
    g->root = toolkit::Tk::Create();
    g->root->geometry("400x800+120+120");
    g->root->resizable(0, 0);
    g->root->title("域名生成器");

    // The handlers become toolkit commands, which needs the toolkit.
    step = "3 (make the handlers known to the toolkit)";
    // As a command the returned code is dropped; run1 calls Mysel again when it needs the
    // position.
    toolkit::Callback Mysel_ = g->root->command("Mysel", [g] { Mysel(*g); });
    toolkit::Callback choose_ = g->root->event_handler(
        "choose", [g](const toolkit::Event& e) { choose(*g, e); });
    toolkit::Callback run1_ = g->root->command("run1", [g] { run1(*g); });

    step = "5 (create the scrollbar)";
    g->scroll = g->root->create("scrollbar", g->root->root());

    step = "6 (create the combobox's variable)";
    g->value = g->root->string_var();
    g->value.set("1");

    step = "7 (make the combobox's values)";
    g->values = {"0", "1", "2", "3", "4", "5", "6"};

    step = "8 (create the combobox)";
    g->combobox = g->root->create(
        "ttk::combobox", g->root->root(),
        Options{{"height", 50L},
                {"width", 20L},
                {"state", "readonly"},
                {"cursor", "arrow"},
                {"font", std::vector<std::string>{"", "12"}},
                {"textvariable", g->value.name()},
                {"values", g->values}});

    step = "9 (place the combobox)";
    g->combobox.place(Placement{0.57, 0.052, 0.15, 0.025});

    step = "10 (bind the combobox's selection)";
    g->combobox.bind("<<ComboboxSelected>>", choose_);

    step = "11 (create the position variable)";
    g->var = g->root->int_var();

    step = "12 (create the radio button 前置)";
    g->rd1 = g->root->create("radiobutton", g->root->root(),
                             Options{{"text", "前置"},
                                     {"variable", g->var.name()},
                                     {"value", 0L},
                                     {"command", Mysel_.command}});
    g->rd1.place(Placement{0.75, 0.02, 0.3, 0.04});

    step = "13 (create the radio button 后置)";
    g->rd2 = g->root->create("radiobutton", g->root->root(),
                             Options{{"text", "后置"},
                                     {"variable", g->var.name()},
                                     {"value", 1L},
                                     {"command", Mysel_.command}});
    g->rd2.place(Placement{0.75, 0.06, 0.3, 0.04});

    step = "14 (create the label 域名主关键词)";
    g->lb1 = g->root->create("label", g->root->root(), Options{{"text", "域名主关键词"}});
    g->lb1.place(Placement{0.1, 0.01, 0.2, 0.05});

    step = "15 (create the label 匹配单词字母个数)";
    g->lb1 = g->root->create("label", g->root->root(), Options{{"text", "匹配单词字母个数"}});
    g->lb1.place(Placement{0.4, 0.02, 0.4, 0.03});

    step = "16 (create the keyword entry)";
    g->inp1 = g->root->create("entry", g->root->root());
    g->inp1.place(Placement{0.1, 0.05, 0.3, 0.03});

    step = "17 (create the button 生成域名)";
    g->btn1 = g->root->create("button", g->root->root(),
                              Options{{"text", "生成域名"}, {"command", run1_.command}});
    g->btn1.place(Placement{0.1, 0.1, 0.3, 0.04});

    step = "18 (place the scrollbar)";
    g->scroll.place(Placement{0.95, 0.15, 0.05, 0.85});

    step = "19 (create the text area)";
    g->txt = g->root->create("text", g->root->root());

    step = "20 (link the scrollbar to the text area)";
    // The link runs both ways, so it waits until both widgets exist: dragging the scrollbar moves
    // the text here, and yscrollcommand below reports the text's position back.
    g->scroll.config(Options{{"command", g->txt.operation("yview")}});

    step = "21 (colour the text area)";
    g->txt.config(Options{{"background", "#aad5df"}});

    step = "22 (link the text area to the scrollbar)";
    g->txt.config(Options{{"yscrollcommand", g->scroll.operation("set")}});

    step = "23 (place the text area)";
    g->txt.place(Placement{0, 0.15, 0.95, 0.85});
  } catch (const toolkit::Error& e) {
    std::string error = "Start-up failed at step " + step + ": " + e.what();
    if (!e.tcl_trace().empty()) error += "\n" + e.tcl_trace();
    // `w` is still owned here, so returning destroys the partly built Window.
    return Result<std::unique_ptr<Window>>::Fail(error);
  }
  return Result<std::unique_ptr<Window>>::Ok(std::move(w));
}

void mainloop(Window& window) { window.root->mainloop(); }

std::optional<std::string> Mysel(Window& window) {
  // Maps the radio buttons' values to codes: 0 gives "1", 1 gives "2". A new button needs a pair
  // here and a branch in run1.
  static const std::pair<long, const char*> dic[] = {{0, "1"}, {1, "2"}};
  const long position = window.var.get();
  for (const auto& [key, code] : dic)
    if (key == position) return code;
  return std::nullopt;
}

void choose(Window& window, const toolkit::Event&) {
  // Only stores the choice; names already listed stay until the next run1.
  window.num = window.combobox.get();
}

namespace {

// `num` as a whole number. `num` only ever holds "0" to "6".
size_t LetterLimit(const std::string& num) {
  size_t limit = 0;
  auto [end, error] = std::from_chars(num.data(), num.data() + num.size(), limit);
  // from_chars stops at the first non-digit without an error, so the end is checked too: "3" gives
  // 3, while "3x" and an empty text throw.
  if (error != std::errc() || end != num.data() + num.size())
    throw std::runtime_error("the letter count \"" + num + "\" is not a whole number");
  return limit;
}

}  // namespace

void run1(Window& window) {
  // The inputs are read before the fetch, so a failure in reading them leaves the text area
  // untouched.
  const std::string a = window.inp1.get();
  const std::optional<std::string> b = Mysel(window);
  const size_t limit = LetterLimit(window.num);

  // Only words within the limit are ever written, so only those are kept;
  // the document itself is let go before the text area fills.
  Result<std::vector<std::string>> word = [&] {
    Result<Markup> result = FetchSerialised(kWordListAddress);
    if (!result.ok()) throw std::runtime_error(result.error());
    return Words(result.value().view(), limit);
  }();
  if (!word.ok()) throw std::runtime_error(word.error());

  window.txt.erase("1.0", "end");
  for (const std::string& i : word.value()) {
    // Counts code points, not bytes, so "é" is one letter. A word exactly at the limit stays.
    if (CodePointLength(i) > limit) continue;
    // With keyword "abc" and word "cat", "1" writes "abccat" and "2" writes "catabc". Without a
    // code neither comparison holds, and the erased text area stays empty.
    if (b == "1")
      window.txt.insert(window.END, a + i + "\n");
    else if (b == "2")
      window.txt.insert(window.END, i + a + "\n");
  }
}
