/*
 * Checks LoadSite against real files: temporary ones whose bytes must come back unchanged, and a
 * /proc file whose reported size is no guide to its length, read once whole and once against a
 * small limit.
 */
#include "server/site.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using util::Result;

namespace server {

namespace {

// A file of the test's own holding `content`, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content) {
    // mkstemp fills in the X's within path_ itself, so the destructor unlinks the file that was
    // really made.
    path_ = testing::TempDir() + "site-test-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0 || write(fd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) std::abort();
    close(fd);
  }
  ~TempFile() { unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(LoadSiteTest, HoldsTheFileAsItIs) {
  std::string large;
  for (size_t i = 0; large.size() < (size_t{1} << 20); ++i) large += "word" + std::to_string(i) + "\n";
  // Empty content gives LoadSite a one-byte buffer, whose first read finds the end and which is
  // then cut to nothing.
  for (const std::string& content : {std::string(), std::string("a"), large}) {
    SCOPED_TRACE(std::to_string(content.size()) + " bytes");
    const TempFile file(content);
    const Result<Site> site = LoadSite("/words.txt", file.path());
    ASSERT_TRUE(site.ok()) << site.error();
    EXPECT_EQ(site.value().path, "/words.txt");
    // Compared inside EXPECT_TRUE so that a failure does not print a mebibyte of text.
    EXPECT_TRUE(site.value().document == content) << "the document differs from the file";
  }
}

// A file in /proc, which fstat gives a size of 0 and which holds more,
// stands for one that grew between fstat and the reading.
TEST(LoadSiteTest, ReadsAFileToItsEndWhateverItsSizeSaid) {
  // From a size of 0 the buffer starts at one byte and doubles each time it fills.
  const Result<Site> site = LoadSite("/status", "/proc/self/status");
  ASSERT_TRUE(site.ok()) << site.error();
  const std::string& document = site.value().document;
  EXPECT_EQ(document.rfind("Name:", 0), 0u) << document.substr(0, 80);
  ASSERT_FALSE(document.empty());
  EXPECT_EQ(document.back(), '\n');
  EXPECT_NE(document.find("\nVmRSS:"), std::string::npos) << "the end of the file is missing";

  // The size of 0 passes the check after fstat, so the reading must catch the excess: the buffer
  // grows to 64, then to 65 rather than 128, and filling that 65th byte exceeds the limit.
  const Result<Site> limited = LoadSite("/status", "/proc/self/status", 64);
  ASSERT_FALSE(limited.ok());
  EXPECT_NE(limited.error().find("/proc/self/status is larger than"), std::string::npos) << limited.error();
}

}  // namespace

}  // namespace server
