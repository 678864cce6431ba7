/*
 * Checks the about box and the licence notice in five languages. lines() cuts a text at its CRLF
 * breaks; the tests then look at title, empty line and bullets, compare the languages pair by
 * pair, and try language numbers that do not exist. Workspace 2 has the Tesla text, the other
 * workspaces tried have the multi-brand one.
 */
#include "app/about_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace twk {
namespace {

// Keeps empty lines and returns at least one entry: "a\r\n\r\nb" gives "a", "" and "b". A lone \n
// does not end a line.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    // For the last line end is npos, and substr cuts the oversized length down to what is left.
    out.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return out;
    start = end + 2;
  }
}

TEST(AboutTexts, TitleEmptyLineAndTheBulletsOfEveryLanguage) {
  struct Case {
    int workspace, language;
    const char* title;
    std::size_t bullets;
    const char* third;  // the first bullet after the empty line
  } cases[] = {
      {2, 0, "Tarnwick Diagnostics v0.7.1 — TESLA", 5, "• Tesla Model 3/Y"},
      {2, 1, "Tarnwick Diagnostics v0.7.1 — TESLA", 5, "• Tesla Model 3/Y"},
      {2, 2, "Tarnwick Diagnostics v0.7.1 — TESLA", 5, "• Tesla Model 3/Y"},
      {2, 3, "Tarnwick Diagnostics v0.7.1 — TESLA", 5, "• Tesla Model 3/Y"},
      {2, 4, "Tarnwick Diagnostics v0.7.1 — TESLA", 5, "• Tesla Model 3/Y"},
      {4, 0, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND", 7,
       "• stabilne dekodery Tesla Model 3/Y oraz Legacy S/X z gałęzi 0.5.x pozostają dostępne"},
      {-1, 1, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND", 7,
       "• stable Tesla Model 3/Y and Legacy S/X decoders from the 0.5.x branch remain available"},
      {1, 2, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND", 7,
       "• stabile Tesla-Model-3/Y- und Legacy-S/X-Decoder aus dem Zweig 0.5.x bleiben erhalten"},
      {3, 3, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND", 7,
       "• стабильные декодеры Tesla Model 3/Y и Legacy S/X из ветки 0.5.x сохранены"},
      {8, 4, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND", 7,
       "• stabilní dekodéry Tesla Model 3/Y a Legacy S/X z větve 0.5.x zůstávají zachovány"},
      {5, 9, "Tarnwick Diagnostics v0.7.1 MULTI-BRAND", 7,  // an unknown language reads as Polish
       "• stabilne dekodery Tesla Model 3/Y oraz Legacy S/X z gałęzi 0.5.x pozostają dostępne"},
  };
  for (const Case& c : cases) {
    const auto got = lines(localizedInfoBody(c.workspace, c.language));
    SCOPED_TRACE(std::to_string(c.workspace) + "/" + std::to_string(c.language));
    // Title and empty line come on top of the bullets, so 5 bullets make 7 lines. The test stops
    // here on a mismatch because the indexes below need those lines.
    ASSERT_EQ(got.size(), c.bullets + 2);
    EXPECT_EQ(got[0], c.title);
    EXPECT_EQ(got[1], "");
    EXPECT_EQ(got[2], c.third);
    // rfind from position 0 can match only at the start, so this asks for a bullet sign opening
    // the line.
    for (std::size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i].rfind("• ", 0), 0u) << got[i];
  }
}

TEST(AboutTexts, EachLanguageHasItsOwnLines) {
  for (int workspace : {2, 4}) {
    for (int a = 0; a < 5; ++a) {
      for (int b = a + 1; b < 5; ++b) {
        const auto la = lines(localizedInfoBody(workspace, a));
        const auto lb = lines(localizedInfoBody(workspace, b));
        // The platform bullets of the Tesla box are the same names everywhere.
        const std::size_t from = workspace == 2 ? 4 : 2;
        // Both texts are read at the same index, so this relies on an equal number of lines in
        // every language.
        for (std::size_t i = from; i < la.size(); ++i) EXPECT_NE(la[i], lb[i]) << workspace << " " << a << " " << b;
      }
    }
  }
  // Index 4 is the third bullet, the first after the two platform names.
  EXPECT_EQ(lines(localizedInfoBody(2, 1))[4], "• automatic platform detection within Tesla");
  EXPECT_EQ(lines(localizedInfoBody(4, 1)).back(), "• unified HV battery view, VITALS, live data, DTC and battery PDF report");
}

TEST(AboutTexts, TheLicenceNoticeInEveryLanguage) {
  for (int a = 0; a < 5; ++a) {
    EXPECT_EQ(licenceNoticeText(a).rfind("Tarnwick Diagnostics v0.7.1\r\n\r\n", 0), 0u);
    for (int b = a + 1; b < 5; ++b) EXPECT_NE(licenceNoticeText(a), licenceNoticeText(b));
  }
  // An unknown language number falls back to language 0 here too.
  EXPECT_EQ(licenceNoticeText(7), licenceNoticeText(0));
}

}  // namespace
}  // namespace twk
