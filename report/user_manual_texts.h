#pragma once
// The wording of the user manual in one language. Headings, table cells, the
// lead and the notes are plain text (escaped when written); list items are
// markup and go into the page as they stand.
#include <array>
#include <string_view>
#include <vector>

namespace twk {

struct ManualList {
  std::string_view heading;
  std::vector<std::string_view> items;
};

struct ManualTable {
  std::string_view heading;
  std::vector<std::string_view> columns;
  std::vector<std::vector<std::string_view>> rows;
};

struct ManualNote {
  std::string_view label;
  std::string_view text;
};

struct ManualTexts {
  std::string_view code;      // the document's lang attribute
  std::string_view title;
  std::string_view pageWord;  // "Page" in "Page 2 / 5"
  // [0] the quick start section of page 1, [1..4] the titles of pages 2 to 5.
  std::array<std::string_view, 5> pageTitles;
  std::string_view lead;
  std::vector<std::string_view> quickStart;
  ManualTable statusColours;  // rows: red, yellow, green
  ManualTable basicSettings;
  ManualList passiveRead, notGreen;
  ManualList hvBattery, vitals, reportPDF;
  ManualNote important;
  ManualList alerts, liveData, recorder, sessions;
  ManualList procedures, settings, safety;
  ManualNote support;
};

// One per language.
const ManualTexts& polishManualTexts();
const ManualTexts& englishManualTexts();
const ManualTexts& germanManualTexts();
const ManualTexts& russianManualTexts();
const ManualTexts& czechManualTexts();

// The texts of an interface language (1 English, 2 German, 3 Russian, 4 Czech, Polish otherwise).
const ManualTexts& manualTexts(int language);

}  // namespace twk
