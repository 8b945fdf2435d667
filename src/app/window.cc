#include "src/app/window.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "src/app/layout.h"
#include "src/app/window_icon.h"

using util::Result;

namespace app {

using toolkit::Options;

Result<std::unique_ptr<Window>> BuildWindow(std::string word_list_address) {
  auto window = std::make_unique<Window>();
  Window* w = window.get();
  w->word_list_address = std::move(word_list_address);
  // What is being made, for the report if it fails.
  const char* making = "";
  try {
    making = "create the window";
    // Named so that the desktop ties the window to the menu entry.
    w->toolkit = toolkit::Tk::Create({.instance = WINDOW_INSTANCE, .class_name = WINDOW_CLASS});
    toolkit::Tk& tk = *w->toolkit;
    const toolkit::Widget root = tk.root();
    making = "give the window its size, place and title";
    // At the desktop's scale, which the placements follow.
    const double scale = tk.desktop_scale();
    tk.geometry(layout::GeometryText(layout::Scaled(layout::kWindow, scale)));
    tk.resizable(0, 0);
    tk.title("域名生成器");
    making = "give the window its icon";
    tk.icon(WindowIconPngs());
    // The layout is drawn for text 12 pixels high at scale 1.
    making = "size the window's text to its layout";
    tk.configure_font("TkDefaultFont", Options{{"size", -12L}});
    // Every font and size in points then means what it does at 96 dpi, times
    // the scale, whatever resolution the X server reports: the combobox's 12
    // points are 16 pixels at scale 1, as the box is drawn for.
    making = "draw the window at the desktop's scale";
    tk.scale(scale);

    making = "make the handlers known to the toolkit";
    const toolkit::Callback on_position = tk.command("PositionCode", [w] { PositionCode(*w); });
    const toolkit::Callback on_letter_count =
        tk.event_handler("OnLetterCountChosen", [w](const toolkit::Event& e) { OnLetterCountChosen(*w, e); });
    const toolkit::Callback on_generate = tk.command("OnGenerate", [w] { OnGenerate(*w); });

    making = "create the scrollbar";
    w->scrollbar = tk.create("scrollbar", root);

    making = "create the letter count's variable";
    w->letter_count_shown = tk.string_var("letter_count_shown");
    w->letter_count_shown.set("1");
    w->letter_count_choices = {"0", "1", "2", "3", "4", "5", "6"};

    making = "create the letter count list";
    w->letter_count_box = tk.create("ttk::combobox", root,
                                    Options{{"height", 50L},
                                            {"width", 20L},
                                            {"state", "readonly"},
                                            {"cursor", "arrow"},
                                            {"font", std::vector<std::string>{"", "12"}},
                                            {"textvariable", w->letter_count_shown.name()},
                                            {"values", w->letter_count_choices}});
    w->letter_count_box.place(layout::kLetterCountBox);
    w->letter_count_box.bind("<<ComboboxSelected>>", on_letter_count);

    making = "create the position's variable";
    w->position = tk.int_var("position");

    making = "create the radio button 前置";
    w->in_front_button = tk.create(
        "radiobutton", root,
        Options{{"text", "前置"}, {"variable", w->position.name()}, {"value", 0L}, {"command", on_position.command}});
    w->in_front_button.place(layout::kInFrontButton);

    making = "create the radio button 后置";
    w->behind_button = tk.create(
        "radiobutton", root,
        Options{{"text", "后置"}, {"variable", w->position.name()}, {"value", 1L}, {"command", on_position.command}});
    w->behind_button.place(layout::kBehindButton);

    making = "create the label 域名主关键词";
    w->keyword_label = tk.create("label", root, Options{{"text", "域名主关键词"}});
    w->keyword_label.place(layout::kKeywordLabel);

    making = "create the label 匹配单词字母个数";
    w->letter_count_label = tk.create("label", root, Options{{"text", "匹配单词字母个数"}});
    w->letter_count_label.place(layout::kLetterCountLabel);

    making = "create the keyword entry";
    w->keyword_entry = tk.create("entry", root);
    w->keyword_entry.place(layout::kKeywordEntry);

    making = "create the button 生成域名";
    w->generate_button = tk.create("button", root, Options{{"text", "生成域名"}, {"command", on_generate.command}});
    w->generate_button.place(layout::kGenerateButton);

    making = "place the scrollbar";
    w->scrollbar.place(layout::kScrollbar);

    making = "create the text area";
    w->names_text = tk.create("text", root);
    w->scrollbar.config(Options{{"command", w->names_text.operation("yview")}});
    w->names_text.config(Options{{"background", "#aad5df"}});
    w->names_text.config(Options{{"yscrollcommand", w->scrollbar.operation("set")}});
    w->names_text.place(layout::kNamesText);
  } catch (const toolkit::Error& e) {
    std::string error = std::string("Start-up failed: could not ") + making + ": " + e.what();
    if (!e.tcl_trace().empty()) error += "\n" + e.tcl_trace();
    return Result<std::unique_ptr<Window>>::Fail(error);
  }
  return Result<std::unique_ptr<Window>>::Ok(std::move(window));
}

void RunEventLoop(Window& window) { window.toolkit->mainloop(); }

std::optional<std::string> PositionCode(Window& window) {
  static const std::pair<long, const char*> kCodeOfPosition[] = {{0, kKeywordInFront}, {1, kKeywordBehind}};
  const long position = window.position.get();
  for (const auto& [value, code] : kCodeOfPosition)
    if (value == position) return code;
  return std::nullopt;
}

void OnLetterCountChosen(Window& window, const toolkit::Event&) { window.letter_count = window.letter_count_box.get(); }

void OnGenerate(Window& window) {
  const PressInput input{
      .keyword = window.keyword_entry.get(), .position = PositionCode(window), .letter_count = window.letter_count};
  const Result<Names> names = MakeNames(window.word_list_address, input, window.fetch_limits);
  if (!names.ok()) throw std::runtime_error(names.error());

  window.names_text.erase("1.0", "end");
  try {
    // From the last line to the first: Tk inserts at the start of a text
    // several times faster than at its end.
    const toolkit::TextPrepender lines(window.names_text);
    names.value().ForEachLineFromTheLast([&](std::string_view before, std::string_view after) {
      lines.prepend({before, after, "\n"});
    });
  } catch (...) {
    // The shorter words are put in order while the last lines are written,
    // which may fail for lack of memory, as may an insert: part of a list
    // would pass for the whole.
    try {
      window.names_text.erase("1.0", "end");
    } catch (const toolkit::Error&) {
      // The widget is gone: nothing of the list is shown.
    }
    try {
      throw;
    } catch (const std::bad_alloc&) {
      throw std::runtime_error(kNoMemoryForTheLines);
    }
  }
}

}  // namespace app
