// The domain-name generator's one window: the start-up that builds it, the
// state its handlers share, and the handlers.
//
// A Window owns the toolkit, and so every control and variable in it; the
// widget and variable members are handles into the toolkit. The handlers
// run on the toolkit's thread, one at a time, and reach the controls and
// the shared state through the Window they were registered for.
#ifndef DOMAIN_NAMES_SRC_APP_WINDOW_H_
#define DOMAIN_NAMES_SRC_APP_WINDOW_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/app/press.h"
#include "toolkit/tk.h"
#include "util/result.h"

namespace app {

struct Window {
  Window() = default;
  // Tears the toolkit down first, so that no Tcl callback can reach the
  // members after them.
  ~Window() { toolkit.reset(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Where each press fetches the word list from, and how long it may take.
  std::string word_list_address;
  http::HttpLimits fetch_limits;
  // The chosen letter count, as the combobox shows it: "0" to "6". Plain
  // text, copied from the combobox on each choice, never a Tcl variable.
  // "1" before the window exists, as the combobox will show.
  std::string letter_count = "1";
  std::unique_ptr<toolkit::Tk> toolkit;
  toolkit::Widget scrollbar;
  toolkit::StringVar letter_count_shown;  // the combobox's text variable
  std::vector<std::string> letter_count_choices;
  toolkit::Widget letter_count_box;
  toolkit::IntVar position;  // 0: keyword in front, 1: keyword behind
  toolkit::Widget in_front_button;
  toolkit::Widget behind_button;
  toolkit::Widget keyword_label;
  toolkit::Widget letter_count_label;
  toolkit::Widget keyword_entry;
  toolkit::Widget generate_button;
  toolkit::Widget names_text;
};

// Builds the window and every control, ready for the event loop; its
// presses fetch the word list from `word_list_address`. Fails with a
// sentence naming what could not be made and the toolkit's error (e.g. no
// display); then nothing has been shown.
util::Result<std::unique_ptr<Window>> BuildWindow(std::string word_list_address);

// Runs the event loop until the window is closed.
void RunEventLoop(Window& window);

// The position code of the radio buttons: kKeywordInFront, kKeywordBehind,
// or no value when `position` holds any other integer. Throws
// toolkit::Error if `position` holds no number.
std::optional<std::string> PositionCode(Window& window);

// Copies the combobox's shown text into `letter_count`. The event is not
// looked at. Throws toolkit::Error if the combobox cannot be read;
// `letter_count` then stays.
void OnLetterCountChosen(Window& window, const toolkit::Event& event);

// Fetches the word list and fills the text area with one name per line.
// Throws with the cause if the press fails (MakeNames()); the text area
// then keeps what it held. If writing the names fails part way, the text
// area is left empty.
void OnGenerate(Window& window);

}  // namespace app

#endif  // DOMAIN_NAMES_SRC_APP_WINDOW_H_
