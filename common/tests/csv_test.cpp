#include "common/csv.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"RX", "RX"},
      {"7BB", "7BB"},
      {"02 1A 3F", "02 1A 3F"},  // inner blanks need no quotes
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {" leading", "\" leading\""},
      {"\tleading tab", "\"\tleading tab\""},
      {"\vvertical tab", "\"\vvertical tab\""},
      {"\fform feed", "\"\fform feed\""},
      {"\xc2\xa0no-break space", "\"\xc2\xa0no-break space\""},
      {"\xe2\x80\x83" "em space", "\"\xe2\x80\x83" "em space\""},
      {"\xe3\x80\x80ideographic space", "\"\xe3\x80\x80ideographic space\""},
      {"trailing\t", "trailing\t"},   // only the first character counts
      {"\xc2\xa9 sign", "\xc2\xa9 sign"},  // a letter-like sign is no space
      {"\xc2", "\xc2"},                // a cut sequence is no space
  };
  for (const Case& c : cases) EXPECT_EQ(csvField(c.in), c.out) << c.in;
}

TEST(CsvField, TextFromOutsideNeverRunsAsAFormula) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"=1,2", "\"'=1,2\""},
      {"a=b", "a=b"},  // only the first character counts
      {"", ""},
      {"Stan: OK", "Stan: OK"},
  };
  for (const Case& c : cases) EXPECT_EQ(csvTextField(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace twk
