// The library stands on its own: its sources include only its own headers,
// common/ and the standard library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {
namespace fs = std::filesystem;

TEST(CommanderDecoderLayer, IncludesOnlyItsOwnFolderCommonAndTheStandardLibrary) {
  const fs::path root = fs::path(TWK_SOURCE_DIR) / "commanderdecoder";
  const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  int files = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) {
    if (!e.is_regular_file()) continue;  // tests/ and fuzz/ are not the library
    const std::string ext = e.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    ++files;
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string name = m[2];
      if (m[1] == "\"") {
        EXPECT_TRUE(name.starts_with("commanderdecoder/") || name.starts_with("common/"))
            << e.path().filename() << ": " << name;
      } else {
        // Standard headers have no extension; <windows.h>, <fmt/...> and the like have.
        EXPECT_EQ(name.find_first_of("./"), std::string::npos) << e.path().filename() << ": " << name;
      }
    }
  }
  EXPECT_GE(files, 8);
}

}  // namespace
