// A test fixture with the program's window built and on the display, and a
// loopback server standing in for the word-list host.
#ifndef DOMAIN_NAMES_TESTING_WINDOW_FIXTURE_H_
#define DOMAIN_NAMES_TESTING_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/app/window.h"
#include "src/app/word_list.h"
#include "testing/test_http_server.h"

namespace test_support {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display; ./test provides one with Xvfb";
    // The window fetches from the test's server instead of the real host.
    util::Result<std::unique_ptr<app::Window>> made = app::BuildWindow(server_.base() + app::kWordListPath);
    ASSERT_TRUE(made.ok()) << made.error();
    w_ = std::move(made.value());
    // Let the window appear on the display before it is measured.
    for (int i = 0; i < 100 && Tcl({"winfo", "viewable", "."}) != "1"; ++i) {
      w_->toolkit->update();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    w_->toolkit->update();
  }

  std::string Tcl(const std::vector<toolkit::Value>& words) { return w_->toolkit->call(words); }

  // Picks `entry` from the combobox's drop-down list with the keyboard, as
  // a person would after opening it.
  void SelectInCombobox(const std::string& entry) {
    const std::string cb = w_->letter_count_box.path();
    // The list box inside the drop-down, by the path that Tk's ttk library
    // gives it (ttk/combobox.tcl); not an interface of Tk's.
    const std::string list = cb + ".popdown.f.l";
    Tcl({"ttk::combobox::Post", cb});
    w_->toolkit->update();
    Tcl({list, "selection", "clear", "0", "end"});
    Tcl({list, "activate", entry});
    Tcl({list, "selection", "set", entry});
    Tcl({"event", "generate", list, "<KeyPress-Return>"});
    w_->toolkit->update();
  }

  void TypeKeyword(const std::string& keyword) {
    Tcl({w_->keyword_entry.path(), "delete", "0", "end"});
    Tcl({w_->keyword_entry.path(), "insert", "0", keyword});
  }

  std::string TextArea() { return Tcl({w_->names_text.path(), "get", "1.0", "end-1c"}); }

  // Presses the generate button; returns what it wrote to standard error.
  std::string Press() {
    testing::internal::CaptureStderr();
    Tcl({w_->generate_button.path(), "invoke"});
    w_->toolkit->update();
    return testing::internal::GetCapturedStderr();
  }

  TestHttpServer server_;
  std::unique_ptr<app::Window> w_;
};

}  // namespace test_support

#endif  // DOMAIN_NAMES_TESTING_WINDOW_FIXTURE_H_
