/*
 * Checks the choice of wording by uiLanguage, a global that each test sets per case and returns to
 * 0 at the end.
 */
#include "services/language.h"

#include <gtest/gtest.h>

namespace twk {
namespace {

struct StatusCase {
  int language;
  std::string in, out;
};

TEST(LocalizeRuntimeStatus, TranslatesKnownMessagesAndPrefixes) {
  const StatusCase cases[] = {
      {2, "Błąd odczytu CAN: kod 8", "CAN-Lesefehler: kod 8"},
      {4, "Błąd odczytu CAN: kod 8", "Błąd odczytu CAN: kod 8"},
      {0, "Zatrzymano podsłuch CAN.", "Zatrzymano podsłuch CAN."},
      {3, "Zatrzymano podsłuch CAN.", "Прослушивание CAN остановлено."},
      {3, "Zatrzymano podsłuch CAN. ", "Zatrzymano podsłuch CAN. "},
      {1, "Zapisano sesję CSV: C:\\x.csv", "CSV session saved: C:\\x.csv"},
      {1, "Wyczyszczono bieżącą sesję.", "Current session cleared."},
      {1, "Coś zupełnie innego", "Coś zupełnie innego"},
      {7, "Wyczyszczono bieżącą sesję.", "Wyczyszczono bieżącą sesję."},
      {2, "Błąd signal_map.json: ", "Fehler in signal_map.json: "},
  };
  // A whole message must match exactly, so a trailing space leaves it in Polish. After a known
  // prefix the rest is copied as it is: "kod 8" stays in German.
  for (const auto& c : cases) {
    uiLanguage = c.language;
    EXPECT_EQ(localizeRuntimeStatus(c.in), c.out) << c.language << " " << c.in;
  }
  uiLanguage = 0;
}

TEST(LocalizedStatus, PicksTheInterfaceLanguage) {
  // Numbers outside 0 to 4 fall back to Polish, on both sides.
  const std::pair<int, std::string> cases[] = {{0, "pl"}, {1, "en"}, {2, "de"}, {3, "ru"}, {4, "cs"}, {5, "pl"}, {-1, "pl"}};
  for (const auto& [lang, want] : cases) {
    uiLanguage = lang;
    EXPECT_EQ(localizedStatus("pl", "en", "de", "ru", "cs"), want) << lang;
  }
  uiLanguage = 0;
}

}  // namespace
}  // namespace twk
