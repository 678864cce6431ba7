/*
 * Checks that reportSafeFilename drops what is not an ASCII letter, digit, dash or underscore, so
 * "Źółw" keeps only "w", and that a name left empty becomes UNKNOWN_VIN.
 */
#include "common/safe_filename.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

TEST(ReportSafeFilename, KeepsOnlyLettersDigitsDashAndUnderscore) {
  const std::pair<std::string, std::string> cases[] = {
      {"5YJ3E1EA7KF317000", "5YJ3E1EA7KF317000"},
      {" 5YJ/3E..1\\EA:7 ", "5YJ3E1EA7"},
      {"ab-cd_EF", "ab-cd_EF"},
      {"", "UNKNOWN_VIN"},
      {"../..", "UNKNOWN_VIN"},
      {"Źółw", "w"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(reportSafeFilename(in), want) << in;
}

}  // namespace
}  // namespace twk
