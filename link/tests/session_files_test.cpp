/*
 * Checks how a sessions folder on disk becomes the rows of the session list. Each test builds its
 * own temporary folder and compares the complete result, so an extra row, a missing row or a
 * changed order fails.
 */
#include "link/session_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testsupport/temp_dir.h"

namespace twk {
namespace {

TEST(SessionListRows, NewestFirstAndOnlyWhatTheListShows) {
  testing::TempDir dir("sessions");
  const auto touch = [&](const std::filesystem::path& p) { std::ofstream(dir.path() / p) << "x"; };
  touch("CAN_20240101_100000.csv");
  touch("CAN_20240102_090000.csv");
  touch("notes.txt");
  touch("Report.PDF");
  std::filesystem::create_directories(dir.path() / "Procedures");
  std::filesystem::create_directories(dir.path() / "Renault_Zoe_Discovery" / "ZOE_20240101");
  std::filesystem::create_directories(dir.path() / "Renault_Zoe_Discovery" / "ZOE_20240105");
  std::ofstream(dir.path() / "Renault_Zoe_Discovery" / "readme.csv") << "x";

  // The expected rows run in descending name order across files and folders alike: Report,
  // Renault, CAN. Neither notes.txt, Procedures nor the readme.csv inside the discovery folder may
  // appear.
  EXPECT_EQ(sessionListRows(dir.text()),
            (std::vector<std::string>{"Report.PDF", "Renault Zoe / ZOE_20240105", "Renault Zoe / ZOE_20240101",
                                      "CAN_20240102_090000.csv", "CAN_20240101_100000.csv"}));
}

TEST(SessionListRows, AMissingFolderListsNothing) {
  testing::TempDir dir("sessions");
  EXPECT_TRUE(sessionListRows(dir.text("none")).empty());
}

}  // namespace
}  // namespace twk
