/*
 * Checks how an argument list becomes one Windows command line: each argument is quoted, even a
 * plain or empty one, and backslashes are doubled only in front of a quote, the closing one
 * included.
 */
#include <gtest/gtest.h>

#include "platform/child_process.h"

namespace twk::platform {
namespace {

TEST(WindowsCommandLine, QuotesEveryArgumentForTheRuntimeToReadBack) {
  // Two backslashes before an inner quote become five: doubled to four, plus one to escape the
  // quote. The blanks and shell signs need nothing beyond the quotes.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"C:\\Program Files\\Chrome\\chrome.exe", "--headless"}, R"("C:\Program Files\Chrome\chrome.exe" "--headless")"},
      {{"a", ""}, R"("a" "")"},
      {{"say \"hi\""}, R"("say \"hi\"")"},
      {{"C:\\dir\\"}, R"("C:\dir\\")"},
      {{"a\\\\\"b"}, R"("a\\\\\"b")"},
      {{"file:///C:/R%20a/x.html", "--print-to-pdf=C:\\R a\\ł.pdf"},
       R"("file:///C:/R%20a/x.html" "--print-to-pdf=C:\R a\ł.pdf")"},
      {{"a & b | c > d"}, R"("a & b | c > d")"},
  };
  for (const auto& [argv, want] : cases) EXPECT_EQ(windowsCommandLine(argv), want);
}

}  // namespace
}  // namespace twk::platform
