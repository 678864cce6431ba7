/*
 * Checks which entry names of a ZIP archive may become paths below the unpacking folder. A table
 * pairs each name with the expected verdict of zipEntryNameIsSafe, and one loop compares them.
 */
#include "link/zip_entry_name.h"

#include <gtest/gtest.h>

#include <string>

namespace twk {
namespace {

TEST(ZipEntryName, OnlyPlainRelativeNamesPass) {
  struct Case {
    std::string name;
    bool safe;
  };
  // Windows drops trailing dots and blanks, so "a/.. /b" could act as a climb and is refused,
  // while "..foo" is an ordinary name. Device names are refused even with an extension, but com10
  // is none. The name with a zero byte needs its explicit length of 3, or it would end after "a".
  const Case cases[] = {
      {"setup.exe", true},
      {"Drivers/x86/MongoosePro JLR Setup.exe", true},
      {"Drivers\\x86\\readme.txt", true},
      {"docs/", true},
      {"./a/./b.txt", true},
      {"a//b.txt", true},
      {"..foo/bar..txt", true},
      {"ver.1.2/notes", true},
      {"", false},
      {"/etc/passwd", false},
      {"\\Windows\\System32\\x.dll", false},
      {"\\\\server\\share\\x.exe", false},
      {"//server/share/x.exe", false},
      {"C:\\Windows\\x.exe", false},
      {"C:x.exe", false},
      {"setup.exe:stream", false},
      {"../evil.exe", false},
      {"..\\evil.exe", false},
      {"a/../../evil.exe", false},
      {"a\\..\\..\\evil.exe", false},
      {"a/..", false},
      {"..", false},
      {"a/.../b", false},
      {"a/.. /b", false},
      {"a/. ./b", false},
      {" /x", false},
      {"NUL", false},
      {"docs/con.txt", false},
      {"COM1.log", false},
      {"lpt9", false},
      {"console.txt", true},
      {"com10.txt", true},
      {std::string("a\0b", 3), false},
      {"a\nb", false},
      {"what?.exe", false},
      {"a*.exe", false},
      {"a<b>.exe", false},
      {"a|b.exe", false},
      {"\"q\".exe", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zipEntryNameIsSafe(c.name), c.safe) << "name: \"" << c.name << "\"";
  }
}

}  // namespace
}  // namespace twk
