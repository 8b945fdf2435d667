#include "testing/failure_cases.h"

#include <chrono>

#include "src/app/word_list.h"
#include "testing/http_client_name.h"
#include "testing/last_receipt.h"

namespace test_support {

std::vector<FailureCase> FailureCases(const std::string& address) {
  const std::string path = app::kWordListPath;
  const std::string body = "alpha\nbeta\ngamma\n";
  const std::string redirect = "HTTP/1.0 302 Found\r\nLocation: ";
  const int closed_port = UnusedPort();
  const std::string closed = "127.0.0.1 port " + std::to_string(closed_port);
  const std::string closed_address = "http://127.0.0.1:" + std::to_string(closed_port) + path;
  // A name that never resolves (RFC 6761): only a proxy can fetch from it.
  const std::string far_away = "http://words.invalid" + path;
  // libxml2's client tells a server that closed before any answer from one
  // that sent no HTTP only where the system says whether any data came
  // (not under qemu-user); libcurl tells them apart itself.
  const bool libcurl = std::string(HttpClientName()) == "libcurl";
  const bool tells_what_came = TellsReceivedData() || libcurl;
  const std::string no_answer = "no HTTP answer came from the server";
  // libxml2's client keeps nothing of an answer without a status line, so
  // it tells none that was not HTTP from a status line cut short; libcurl
  // tells them apart, and the latter from nothing at all where the system
  // says whether any data came.
  const std::string not_http = libcurl ? "the server's answer was not HTTP"
                                       : "the server's answer was not HTTP, or ended part way through its head";
  const std::string cut = "the server's answer ended part way through its head";
  const std::string cut_status_line =
      libcurl ? (TellsReceivedData() ? cut : "the server closed the connection before any answer came") : not_http;
  std::vector<FailureCase> cases = {
      {"refused", closed_address, {}, {}, "the connection to " + closed + " was refused"},
      {"refused by the proxy",
       far_away,
       {},
       "http://127.0.0.1:" + std::to_string(closed_port) + "/",
       "the connection to the proxy at " + closed + " was refused"},
      {"unresolved", far_away, {}, {}, "the host name \"words.invalid\" could not be resolved"},
      {"the proxy unresolved",
       far_away,
       {},
       "http://proxy.invalid:3128/",
       "the proxy's host name \"proxy.invalid\" could not be resolved"},
      {"reset before any answer", address, Reply{"", true}, {}, "the connection was reset before any answer came"},
      {"closed before any answer",
       address,
       Reply{""},
       {},
       tells_what_came ? "the server closed the connection before any answer came" : no_answer},
      {"no HTTP at all",
       address,
       Reply{"\x13\x37 random bytes\r\n\r\nmore"},
       {},
       tells_what_came ? not_http : no_answer},
      {"head cut in its status line", address, Reply{"HTTP/1.1 20"}, {}, tells_what_came ? cut_status_line : no_answer},
      {"redirect to https",
       address,
       Reply{redirect + "https://127.0.0.1:1" + path + "\r\n\r\n"},
       {},
       "the server redirected to an address that is not followed (only http:// ones are)"},
      {"redirect to a file",
       address,
       Reply{redirect + "file:///etc/passwd\r\n\r\n"},
       {},
       "the server redirected to an address that is not followed (only http:// ones are)"},
      {"redirect to where nothing answers",
       address,
       Reply{redirect + closed_address + "\r\n\r\n"},
       {},
       "the server redirected to an address that could not be reached"},
      {"redirect to a name that does not resolve",
       address,
       Reply{redirect + far_away + "\r\n\r\n"},
       {},
       "the server redirected to an address that could not be reached"},
      {"redirect loop",
       address,
       Reply{redirect + address + "\r\n\r\n"},
       {},
       "the server redirected more than 10 times"},
      {"404",
       address,
       Reply::Status(404, "<html><body>Not Found here</body></html>"),
       {},
       "the server answered with status 404"},
      {"500",
       address,
       Reply::Status(500, "<html><body>Internal trouble</body></html>"),
       {},
       "the server answered with status 500"},
      {"unfollowed redirect",
       address,
       Reply{"HTTP/1.0 304 Not Modified\r\n\r\n"},
       {},
       "the server answered with status 304"},
      {"body cut short",
       address,
       Reply::Short(body, body.size() + 100),
       {},
       "the response ended after 17 of the 117 bytes that the server announced"},
      {"reset mid-body",
       address,
       Reply{"HTTP/1.0 200 OK\r\n\r\n" + body, true, std::chrono::milliseconds(200)},
       {},
       "the connection was reset part way through the response"},
  };
  // libxml2's client takes a head cut after its status line for a whole
  // one, and the end of the stream for the end of an empty body; nothing
  // it tells shows the difference.
  if (libcurl) {
    cases.push_back({"head cut after its status line", address, Reply{"HTTP/1.1 200 OK\r\n"}, {}, cut});
    cases.push_back({"head cut in a header", address, Reply{"HTTP/1.1 200 OK\r\nContent-Type: text/pl"}, {}, cut});
    cases.push_back({"head cut after a header", address, Reply{"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n"}, {}, cut});
  }
  return cases;
}

// Adds the closing full stop, so the causes in the table must not end with one.
std::string FetchFailure(const std::string& address, const std::string& cause) {
  return "Could not fetch the word list from " + address + ": " + cause + ".";
}

}  // namespace test_support
