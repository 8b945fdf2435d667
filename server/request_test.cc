/*
 * Drives the head scanner and the judge with literal request bytes and compares what they return
 * with tables of expected results; no socket or server is involved. The tests follow a request's
 * path: first where its head ends, in one piece and in split reads, then whether it asks for
 * headers only, then which status it gets. Rows are independent of one another, since the judging
 * functions keep no state and a scanner, which does, is made anew for each run. The checks are
 * non-fatal, so one failing row does not hide the rows after it.
 */
#include "server/request.h"

#include <gtest/gtest.h>

#include <string>

namespace server {

namespace {

// Serves both as the target that rows ask for and as the path handed to Judge. Rows that test
// escapes, letter case or dot segments spell the path out by hand, so a change here must be
// repeated in them, or those expecting 200 get 404. It is a std::string so that rows can join it
// to literals with +.
const std::string kPath = "/wp-content/uploads/2022/09/words.txt";

// A head of `request_line` and `headers` with CR LF line ends.
std::string Head(const std::string& request_line, const std::string& headers = "Host: localhost:28546\r\n") {
  // The last CR LF is the empty line that ends the head, so `headers` must bring a line end for
  // each of its own lines. With empty `headers` the empty line follows the request line at once,
  // which is how rows leave Host out.
  return request_line + "\r\n" + headers + "\r\n";
}

TEST(HeadEndTest, FindsTheFirstEmptyLineAfterTheRequestLine) {
  struct Case {
    std::string received;
    // Counts the bytes up to and including the LF of the empty line; nothing means that the head
    // is still incomplete.
    std::optional<size_t> end;
  };
  const std::string crlf = "GET / HTTP/1.1\r\nHost: a\r\n\r\n";
  // The ends given as numbers can be counted by hand: the request line has 14 bytes and "Host: a"
  // has 7, so with bare LFs the end is 14 + 1 + 7 + 1 + 1 = 24. With one CR LF and one LF, in
  // either order, it is 14 + 2 + 1 = 17. Bytes after the head must not move the end, and empty
  // lines before the request line add their own length to it.
  const Case cases[] = {
      {"", std::nullopt},
      {"GET / HTTP/1.1", std::nullopt},
      {"GET / HTTP/1.1\r\nHost: a\r\n", std::nullopt},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r", std::nullopt},
      {crlf, crlf.size()},
      {crlf + "what follows the head", crlf.size()},
      {crlf + "\r\n\r\n", crlf.size()},
      {"GET / HTTP/1.1\nHost: a\n\n", 24},
      {"GET / HTTP/1.1\r\n\n", 17},
      {"GET / HTTP/1.1\n\r\n", 17},
      // Empty lines before the request line do not end the head.
      {"\r\n", std::nullopt},
      {"\r\n\r\n\n", std::nullopt},
      {"\r\n\r\n" + crlf, 4 + crlf.size()},
      {"\n" + crlf, 1 + crlf.size()},
      // A CR alone ends no line.
      {"GET / HTTP/1.1\r\r\r", std::nullopt},
  };
  // PrintToString escapes CR and LF, so a failure shows which line ends the row had.
  for (const Case& c : cases) EXPECT_EQ(HeadEnd(c.received), c.end) << testing::PrintToString(c.received);
}

TEST(HeadScannerTest, FindsTheEndWhereverTheReadsSplitTheHead) {
  // These put line ends where a split could lose the scanner's state. In the sixth, the two CRs at
  // the start already count as the request line's first bytes, and "\r\r\n" after it is a line
  // with content, because only one CR may come before the LF of an empty line; the head therefore
  // ends at the last LF. The last two never end, so the scanner must go on returning nothing.
  const std::string heads[] = {
      "GET / HTTP/1.1\r\nHost: a\r\n\r\nwhat follows",
      "GET / HTTP/1.1\nHost: a\n\n",
      "GET / HTTP/1.1\r\n\n",
      "GET / HTTP/1.1\n\r\n",
      "\r\n\r\n\nGET / HTTP/1.1\r\nX: \r\r\n\r\n",
      "\r\rGET / HTTP/1.1\n\r\r\n\n",
      "GET / HTTP/1.1\r\nHost: a\r\n\r",
      "\r\n\r\n",
  };
  for (const std::string& head : heads) {
    // The one-piece answer is the reference here: this test shows that splitting changes nothing,
    // while the test above checks the answer itself against fixed numbers.
    const std::optional<size_t> whole = HeadEnd(head);
    // In two reads, split at every byte.
    for (size_t split = 0; split <= head.size(); ++split) {
      // A scanner remembers its position and state, so one left over from the previous split would
      // start in the middle of the head.
      HeadScanner scanner;
      // A split of 0 makes the first read empty, and a split of head.size() leaves nothing new for
      // the second; both must work too.
      std::optional<size_t> end = scanner.Scan(std::string_view(head).substr(0, split));
      // The second call gets the whole head, not just the rest, because Scan expects what it was
      // given before at the front. It is skipped once the end is found, as Scan may not be called
      // after that.
      if (!end) end = scanner.Scan(head);
      EXPECT_EQ(end, whole) << testing::PrintToString(head) << " split at " << split;
    }
    // A byte a read: found as soon as its last byte came, not before.
    HeadScanner scanner;
    std::optional<size_t> end;
    // Length of the prefix given to the scanner last. It grows before each call, so when the loop
    // stops on an end it equals the number of bytes that were needed.
    size_t read = 0;
    while (!end && read < head.size()) end = scanner.Scan(std::string_view(head).substr(0, ++read));
    EXPECT_EQ(end, whole) << testing::PrintToString(head) << " a byte at a time";
    // A head that never ends has no length to compare with, and reading an empty optional is
    // undefined. For the first head the loop must stop at 27 bytes, before any of "what follows".
    if (whole) {
      EXPECT_EQ(read, *whole) << testing::PrintToString(head);
    }
  }
}

// The space after the method decides: "HEAD" alone may still grow into "HEADER", so it does not
// count yet. The row of 9006 bytes is longer than kMaxHeadSize and has no line end, yet its method
// must still be readable for the answer to leave out the body.
TEST(AsksForHeadersOnlyTest, ReadsTheMethodOfAHeadWholeOrNot) {
  const struct {
    std::string received;
    bool head_only;
  } cases[] = {
      {"HEAD / HTTP/1.1\r\n\r\n", true},
      {"HEAD /" + std::string(9000, 'a'), true},
      {"\r\n\nHEAD / HTTP/1.1\r\n", true},
      {"HEAD ", true},
      {"HEAD", false},
      {"HEADER / HTTP/1.1\r\n\r\n", false},
      {"head / HTTP/1.1\r\n\r\n", false},
      {" HEAD / HTTP/1.1\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nX: HEAD \r\n\r\n", false},
      {"", false},
  };
  // Cutting the text to 40 bytes keeps the 9000-letter row from flooding the failure message.
  for (const auto& c : cases)
    EXPECT_EQ(AsksForHeadersOnly(c.received), c.head_only) << testing::PrintToString(c.received.substr(0, 40));
}

TEST(JudgeTest, AnswersEachRequestWithItsStatus) {
  struct Case {
    std::string head;
    Status status;
    // False unless a row says otherwise, so just the HEAD rows need to name it.
    bool head_only = false;
  };
  const Status ok = Status::kOk, bad = Status::kBadRequest, not_found = Status::kNotFound,
               not_allowed = Status::kMethodNotAllowed, version = Status::kVersionNotSupported;
  // Where a head has several faults, the row fixes the order of Judge's checks: version, header
  // lines, Host count, method, target. So "PRI * HTTP/2.0" gets 505 although it has no Host, POST
  // without Host gets 400 rather than 405, and "OPTIONS *" gets 405 where "GET *" gets 400.
  // Escapes are compared decoded: %2E is 2 * 16 + 14 = 46, a dot, and %77 is 7 * 16 + 7 = 119, a
  // "w". NULs are added as std::string(1, '\0') because a string built from a plain literal would
  // stop at them.
  const Case cases[] = {
      // The one path, as the program and other clients ask for it.
      {Head("GET " + kPath + " HTTP/1.1"), ok},
      {Head("GET " + kPath + " HTTP/1.0", ""), ok},
      {Head("HEAD " + kPath + " HTTP/1.1"), ok, true},
      {Head("HEAD " + kPath + " HTTP/1.0", ""), ok, true},
      {Head("GET http://localhost:28546" + kPath + " HTTP/1.1"), ok},
      {Head("GET HTTP://LOCALHOST" + kPath + " HTTP/1.0"), ok},
      {Head("GET hTtP://[::1]:28546" + kPath + " HTTP/1.1"), ok},
      {Head("GET /wp-content/uploads/2022/09/words%2Etxt HTTP/1.1"), ok},
      {Head("GET /wp-content%2fuploads/2022/09/%77ords.txt HTTP/1.1"), ok},
      {"GET " + kPath + " HTTP/1.1\nHost: localhost\n\n", ok},
      {"\r\nGET " + kPath + " HTTP/1.1\r\nHost: a\r\n\r\n", ok},
      {Head("GET " + kPath + " HTTP/1.1",
            "Host: localhost\r\nAccept: */*\r\nX-Empty:\r\nX-Tab:\ta\tb\r\nX-Latin: caf\xe9\r\n"),
       ok},
      // A later minor version is answered as 1.1.
      {Head("GET " + kPath + " HTTP/1.9"), ok},

      // Other paths, climbing ones too: none reaches the file system.
      {Head("GET / HTTP/1.1"), not_found},
      {Head("GET /words.txt HTTP/1.1"), not_found},
      {Head("GET " + kPath + "/ HTTP/1.1"), not_found},
      {Head("GET /" + kPath + " HTTP/1.1"), not_found},
      {Head("GET /WP-CONTENT/uploads/2022/09/words.txt HTTP/1.1"), not_found},
      {Head("GET /wp-content/uploads/2022/09/../09/words.txt HTTP/1.1"), not_found},
      {Head("GET /wp-content/uploads/2022/09/./words.txt HTTP/1.1"), not_found},
      {Head("GET /../../etc/passwd HTTP/1.1"), not_found},
      {Head("GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1"), not_found},
      {Head("GET /..%2f..%2fetc%2fpasswd HTTP/1.1"), not_found},
      {Head("GET /wp-content/uploads/2022/09/%2e%2e/09/words.txt HTTP/1.1"), not_found},
      {Head("GET http://localhost HTTP/1.1"), not_found},
      {Head("GET http://localhost/../wp-content/uploads/2022/09/words.txt HTTP/1.1"), not_found},
      // A query names something else, even an empty one.
      {Head("GET " + kPath + "?x=1 HTTP/1.1"), not_found},
      {Head("GET " + kPath + "? HTTP/1.1"), not_found},
      {Head("GET http://localhost?x HTTP/1.1"), not_found},
      {Head("HEAD /other HTTP/1.1"), not_found, true},

      // Methods other than GET and HEAD, which are case-sensitive.
      {Head("POST " + kPath + " HTTP/1.1", "Host: a\r\nContent-Length: 0\r\n"), not_allowed},
      {Head("PUT " + kPath + " HTTP/1.1"), not_allowed},
      {Head("DELETE " + kPath + " HTTP/1.1"), not_allowed},
      {Head("OPTIONS * HTTP/1.1"), not_allowed},
      {Head("CONNECT localhost:443 HTTP/1.1"), not_allowed},
      {Head("get " + kPath + " HTTP/1.1"), not_allowed},
      {Head("POST /other HTTP/1.1"), not_allowed},

      // Other versions of HTTP.
      {Head("GET " + kPath + " HTTP/2.0"), version},
      {Head("GET " + kPath + " HTTP/2"), version},
      {Head("GET " + kPath + " HTTP/3"), version},
      {Head("GET " + kPath + " HTTP/0.9"), version},
      {"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", version},

      // Request lines that are not HTTP/1.x's.
      {Head("GET " + kPath), bad},
      {Head("GET"), bad},
      {Head(""), bad},
      {"\r\n\r\n", bad},
      {Head("GET  " + kPath + " HTTP/1.1"), bad},
      {Head("GET " + kPath + "  HTTP/1.1"), bad},
      {Head("GET " + kPath + " HTTP/1.1 "), bad},
      {Head(" GET " + kPath + " HTTP/1.1"), bad},
      {Head("GET\t" + kPath + " HTTP/1.1"), bad},
      {Head("GET " + kPath + " http/1.1"), bad},
      {Head("GET " + kPath + " HTTP/1.10"), bad},
      {Head("GET " + kPath + " HTTP/1"), bad},
      {Head("GET " + kPath + " HTTP/1.x"), bad},
      {Head("GET " + kPath + " HTTP/"), bad},
      {Head("G(T " + kPath + " HTTP/1.1"), bad},
      {Head(std::string("GET ") + kPath + " HTTP/1.1" + std::string(1, '\0')), bad},
      {Head(std::string("GET ") + kPath + std::string(1, '\0') + " HTTP/1.1"), bad},
      {"GET " + kPath + " HTTP/1.1\r\r\n\r\n", bad},
      {Head("GET /caf\xc3\xa9 HTTP/1.1"), bad},
      // Header lines that HTTP/1.1 refuses.
      {Head("GET " + kPath + " HTTP/1.1", "Host : localhost\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "Host: localhost\r\n folded\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "Host: localhost\r\n\tfolded\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "no colon\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", ": no name\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", std::string("X: a") + std::string(1, '\0') + "b\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "X: a\rb\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "X: a\x01\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "X: a\x7f\r\n"), bad},
      {"GET " + kPath + " HTTP/1.1\r\nX: a\r\r\n\r\n", bad},
      // Targets that are not an http URL's path.
      {Head("GET * HTTP/1.1"), bad},
      {Head("GET words.txt HTTP/1.1"), bad},
      {Head("GET https://localhost" + kPath + " HTTP/1.1"), bad},
      {Head("GET ftp://localhost" + kPath + " HTTP/1.1"), bad},
      {Head("GET http:// HTTP/1.1"), bad},
      {Head("GET http://" + kPath + " HTTP/1.1"), bad},
      {Head("GET http://user@localhost" + kPath + " HTTP/1.1"), bad},
      {Head("GET " + kPath + "#top HTTP/1.1"), bad},
      // Escapes that are not two hex digits, or that stand for NUL.
      {Head("GET " + kPath + "% HTTP/1.1"), bad},
      {Head("GET " + kPath + "%2 HTTP/1.1"), bad},
      {Head("GET /wp-content%zzuploads HTTP/1.1"), bad},
      {Head("GET " + kPath + "%00 HTTP/1.1"), bad},
      {Head("GET /%00/../etc/passwd HTTP/1.1"), bad},
      {Head("GET /%2e%2e%00 HTTP/1.1"), bad},
      {Head("HEAD /%zz HTTP/1.1"), bad, true},

      // Host: one in HTTP/1.1, at most one in HTTP/1.0 (RFC 9112, 3.2),
      // whatever the target names.
      {Head("GET " + kPath + " HTTP/1.1", ""), bad},
      {Head("GET " + kPath + " HTTP/1.9", ""), bad},
      {Head("GET http://localhost" + kPath + " HTTP/1.1", ""), bad},
      {Head("GET " + kPath + " HTTP/1.1", "Host: a\r\nHost: a\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "Host: a\r\nAccept: */*\r\nhost: b\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.0", "Host: a\r\nHOST: a\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "X-Host: a\r\nHostname: a\r\n"), bad},
      {Head("GET " + kPath + " HTTP/1.1", "hOsT: a\r\n"), ok},
      {Head("GET " + kPath + " HTTP/1.1", "Host:\r\n"), ok},
      {Head("GET " + kPath + " HTTP/1.1", "X-Host: a\r\nHost: b\r\n"), ok},
      {Head("GET /other HTTP/1.1", ""), bad},
      {Head("POST " + kPath + " HTTP/1.1", ""), bad},

      // HEAD's answer has no body, whatever its status.
      {Head("HEAD " + kPath + " HTTP/2.0"), version, true},
      {"PRI * HTTP/2.0\r\n\r\n", version},
      {Head("HEAD " + kPath + " HTTP/1.1", ""), bad, true},
      {Head("HEAD " + kPath + " HTTP/1.1", "Host: a\r\nHost: b\r\n"), bad, true},
      {Head("HEAD " + kPath), bad, true},
      {Head("HEAD " + kPath + " HTTP/1.1 "), bad, true},
      {Head("HEAD " + kPath + " HTTP/1.1", "Host: a\r\n folded\r\n"), bad, true},
      {Head("HEAD words.txt HTTP/1.1"), bad, true},
      {"\r\nHEAD " + kPath + "\x01 HTTP/1.1\r\n\r\n", bad, true},
  };
  for (const Case& c : cases) {
    const Verdict verdict = Judge(c.head, kPath);
    // Compared as integers so that a failure shows the codes themselves, such as 404 against 400.
    EXPECT_EQ(static_cast<int>(verdict.status), static_cast<int>(c.status)) << testing::PrintToString(c.head);
    // Checked apart from the status, since errors too must carry the flag: a HEAD with a bad
    // escape is 400 and still has no body.
    EXPECT_EQ(verdict.head_only, c.head_only) << testing::PrintToString(c.head);
  }
}

TEST(JudgeTest, ComparesWithTheServedPathAlone) {
  struct Case {
    std::string served;
    std::string target;
    Status status;
  };
  // The served path is compared in its decoded form: "/a%20b" becomes "/a b", as %20 is 2 * 16 + 0
  // = 32, a space. A target with no path after the host decodes to nothing and counts as "/". The
  // last row shows that sharing the final file name is not enough.
  const Case cases[] = {
      {"/", "/", Status::kOk},
      {"/", "http://localhost", Status::kOk},
      {"/", "/index.html", Status::kNotFound},
      {"/a b", "/a%20b", Status::kOk},
      {"/words.txt", "/words.txt", Status::kOk},
      {"/words.txt", kPath, Status::kNotFound},
  };
  // Only the status is compared, since each request here is a GET with a Host header and differs
  // from the others in its target alone.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(Judge(Head("GET " + c.target + " HTTP/1.1"), c.served).status),
              static_cast<int>(c.status))
        << c.target << " for " << c.served;
}

}  // namespace

}  // namespace server
