/*
 * Checks that toLowerText lowers letters of several alphabets and passes malformed bytes through,
 * where toLowerAscii changes only A to Z.
 */
#include "common/text.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

// The sign × lies among the Latin-1 capitals but must stay, and İ becomes a plain one-byte i.
TEST(LowerText, LettersOfTheProgramsLanguages) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"MEB BMS NIEDOSTĘPNY", "meb bms niedostępny"},
      {"ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż", "ąćęłńóśźż ąćęłńóśźż"},
      {"ČĎĚŇŘŠŤŮŽÁÉÍÝ", "čďěňřšťůžáéíý"},
      {"ÄÖÜẞ ß", "äöüß ß"},
      {"ТРЕБУЕТСЯ ТЕСТ ЁЖ", "требуется тест ёж"},
      {"Ÿ İ × ı", "ÿ i × ı"},
      {"7BB 0x79B", "7bb 0x79b"},
      {"", ""},
      {"bad \xc4 byte \xff", "bad \xc4 byte \xff"},  // malformed bytes stay
  };
  for (const Case& c : cases) EXPECT_EQ(toLowerText(c.in), c.out) << c.in;
  EXPECT_EQ(toLowerAscii("NIEDOSTĘPNY"), "niedostĘpny");  // the ASCII rule is what the formats need
}

}  // namespace
}  // namespace twk
