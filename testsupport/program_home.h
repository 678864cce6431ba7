#pragma once
// Every test program runs in a home folder of its own: before its first test
// HOME (on Windows, the Documents folder lookup: its "Documents") points into a
// new temporary folder, so nothing a test saves through the program's folders
// lands in the home of whoever runs the tests. Put back and removed after the
// last test. Linked into every test program (CMakeLists.txt).
#include <filesystem>

namespace twk::testing {

// The test program's home folder; empty before the first test.
std::filesystem::path programHome();

}  // namespace twk::testing
