// The domain-name generator: the start-up sequence that builds its one
// window, the globals that the window's handlers share, and the handlers.
//
// A Window owns the toolkit (and so every control and variable in it); the
// widget and variable members are handles into it. The handlers run on the
// toolkit's thread, one at a time, and reach the window only through these
// globals.
#ifndef DOMAIN_NAMES_CREATE1_H_
#define DOMAIN_NAMES_CREATE1_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/result.h"
#include "toolkit/tk.h"

// The module globals, as start-up leaves them.
struct Window {
  std::string num;  // the chosen letter count, as text: "0" to "6"
  std::unique_ptr<toolkit::Tk> root;
  toolkit::Widget scroll;
  toolkit::StringVar value;  // the combobox's text
  std::vector<std::string> values;
  toolkit::Widget combobox;
  toolkit::IntVar var;  // 0: keyword in front, 1: keyword behind
  toolkit::Widget rd1;
  toolkit::Widget rd2;
  toolkit::Widget lb1;
  toolkit::Widget inp1;
  toolkit::Widget btn1;
  toolkit::Widget txt;
  const std::string END = "end";
};

// Builds the window and every control, ready for the event loop. Fails with
// the step that failed and the toolkit's error (e.g. no display); then
// nothing has been shown.
Result<std::unique_ptr<Window>> create1();

// Runs the event loop until the window is closed.
void mainloop(Window& window);

// The position code of the radio buttons: "1" (keyword in front), "2"
// (keyword behind), or no value when `var` holds any other integer.
// Throws toolkit::Error if `var` holds no number.
std::optional<std::string> Mysel(Window& window);

// Copies the combobox's shown text into `num`. The event is not looked at.
// Throws toolkit::Error if the combobox cannot be read; `num` then stays.
void choose(Window& window, const toolkit::Event& event);

// Fetches the word list and fills the text area with one name per line.
// Throws with the cause if the fetch or decoding fails; the text area then
// keeps what it held.
void run1(Window& window);

#endif  // DOMAIN_NAMES_CREATE1_H_
