/*
 * Checks the functions that turn a language number and run data into text for the user: the key
 * table, the fixed texts and three composed diagnostic messages. Each test passes plain arguments
 * and compares the returned string, whole or by its two ends, so the tests share no state and need
 * no order. Languages 0 to 4 are Polish, English, German, Russian and Czech, and the other numbers
 * tried here must read as English. The wording is compared literally, so a changed text has to be
 * changed here too.
 */
#include "online/online_messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace twk {
namespace {

TEST(OnlineMessages, TableHoldsEveryKeyInFiveDistinctLanguages) {
  // The vectors are compared element by element, so the order counts as well as the keys: a new
  // key goes at the same position in both.
  const std::vector<std::string_view> expected = {
      "bad_request", "busy", "missing_session", "bad_server", "https_required", "j2534_discovery",
      "j2534_open", "j2534_not_found", "j2534_no_frames", "can_read", "bms_data", "pdf", "upload", "done",
      "worker_crash", "commander_validated"};
  ASSERT_EQ(onlineMessageKeys(), expected);
  for (std::string_view key : expected) {
    // A set drops repeats, so its size after the loop is the number of different texts: five
    // languages with one shared text give 4, and with three equal texts give 3, which fails.
    std::set<std::string> texts;
    for (int lang = 0; lang <= 4; ++lang) {
      const std::string t = onlineMsg(lang, key);
      EXPECT_FALSE(t.empty()) << key << " " << lang;
      // An unknown key comes back as its own text, so a text equal to its key would mean the table
      // has no entry for it.
      EXPECT_NE(t, key) << key << " " << lang;
      texts.insert(t);
    }
    // Only the untranslated product names may repeat; every key has at least four texts.
    EXPECT_GE(texts.size(), 4u) << key;
    // -1 and 5 lie just outside the range at either end; the others are further out.
    for (int lang : {-1, 5, 7, 1000}) EXPECT_EQ(onlineMsg(lang, key), onlineMsg(1, key)) << key << " " << lang;
  }
}

TEST(OnlineMessages, TextsByLanguage) {
  struct Case {
    int lang;
    std::string_view key;
    std::string_view text;
  };
  const Case cases[] = {
      {0, "busy", "Trwa już sesja diagnostyczna."},
      {1, "busy", "A diagnostic session is already running."},
      {2, "busy", "Eine Diagnosesitzung läuft bereits."},
      {3, "busy", "Диагностическая сессия уже выполняется."},
      {4, "busy", "Diagnostická relace již probíhá."},
      {0, "bad_request", "Nieprawidłowe żądanie"},
      {4, "pdf", "Vytvoření PDF se nezdařilo"},
      {2, "worker_crash",
       "Das Auslesen über TWK VUZI wurde unterbrochen. Der Vodavarad bleibt aktiv – bitte erneut versuchen."},
      {7, "done", "The battery report was generated and saved to your account."},
      {-1, "can_read", "CAN read error"},
      {0, "no_such_key", "no_such_key"},
      {3, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(onlineMsg(c.lang, c.key), c.text) << c.lang << " " << c.key;
}

TEST(OnlineMessages, NoFramesMessage) {
  struct Case {
    int lang;
    std::string_view transport, profile, text;
  };
  // The rows show what picks the sentence. A transport name is trimmed and put into the general
  // text, a profile is trimmed and added as the path, and either the Commander transport or the
  // S3XY_OBD profile brings the Wi-Fi text, even when the transport says j2534.
  const Case cases[] = {
      {1, "", "",
       "The TWK VUZI/J2534 interface opened, but no CAN frames were received. The Vodavarad automatically checked "
       "OBD 6/14 and 3/11. Check the adapter, interface power and vehicle wake state."},
      {0, "  Scanner X  ", " OBD 6/14 ",
       "Interfejs Scanner X został otwarty, ale nie odebrano żadnych ramek CAN. Vodavarad automatycznie sprawdził OBD "
       "6/14 i 3/11. Sprawdź adapter, zasilanie interfejsu oraz wybudzenie pojazdu. Wybrana ścieżka: OBD 6/14."},
      {1, "j2534", "Wi-Fi S3XY_OBD",
       "Zariridaz opened, but no CAN frames were received. Check the Windows connection to S3XY_OBD Wi-Fi, "
       "Zariridaz power and vehicle wake state. Selected path: Wi-Fi S3XY_OBD."},
      {2, "Commander", "",
       "Zariridaz wurde geöffnet, aber es wurden keine CAN-Frames empfangen. Windows-Verbindung mit S3XY_OBD-WLAN, "
       "Stromversorgung des Commanders und Fahrzeug-Wakeup prüfen."},
      // Unknown languages read English throughout, the path label included.
      {9, "", "bus A",
       "The TWK VUZI/J2534 interface opened, but no CAN frames were received. The Vodavarad automatically checked "
       "OBD 6/14 and 3/11. Check the adapter, interface power and vehicle wake state. Selected path: bus A."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(onlineNoCANFramesMessage(c.lang, c.transport, c.profile), c.text) << c.lang << " " << c.transport;
  }
}

TEST(OnlineMessages, PlatformMessage) {
  EXPECT_EQ(onlinePlatformDiagnosticMessage(1, 120, 7, "", {}),
            "Received 120 CAN frames / 7 unique IDs, but the Tesla platform was not confirmed. The Vodavarad does not "
            "identify a vehicle from one overlapping ID; correlated BMS frames are required. Check the correct "
            "diagnostic connector and vehicle wake state.");
  // Only the two ends are compared, so the middle of the Czech text can change unnoticed. The tail
  // shows the trimmed bus and the IDs joined by commas.
  const std::string cz = onlinePlatformDiagnosticMessage(4, 3, 2, " OBD 3/11 ", {"0x132", "0x7FF"});
  EXPECT_TRUE(cz.starts_with("Bylo přijato 3 CAN rámců / 2 jedinečných ID,")) << cz;
  EXPECT_TRUE(cz.ends_with("vozidla. Sběrnice: OBD 3/11. Přijatá ID: 0x132, 0x7FF.")) << cz;
  const std::string fallback = onlinePlatformDiagnosticMessage(-3, 1, 1, "x", {"0x102"});
  EXPECT_TRUE(fallback.starts_with("Received 1 CAN frames / 1 unique IDs")) << fallback;
  EXPECT_TRUE(fallback.ends_with(" Bus: x. Received IDs: 0x102.")) << fallback;
}

TEST(OnlineMessages, BMSDataMessage) {
  // The ID count is an argument of its own, not the length of the list: 4 is printed although two
  // IDs are named.
  EXPECT_EQ(onlineBMSDataDiagnosticMessage(0, 50, 4, "3Y", {"0x132", "0x292"}),
            "Odebrano zbyt mało danych BMS do wygenerowania wiarygodnego raportu. Platforma: 3Y. Odebrano 50 ramek / "
            "4 ID. ID: 0x132, 0x292.");
  // Without IDs the last sentence is left out, and the figures go in without matching the noun's
  // form to the number.
  EXPECT_EQ(onlineBMSDataDiagnosticMessage(3, 1, 1, "SX", {}),
            "Получено недостаточно данных BMS для формирования достоверного отчёта. Платформа: SX. Получено 1 кадров "
            "/ 1 ID.");
  // One fallback language throughout: no Polish suffix behind an English sentence.
  EXPECT_EQ(onlineBMSDataDiagnosticMessage(9, 12, 3, "%d", {"0x401"}),
            "Too little BMS data was received to generate a reliable report. Platform: %d. Received 12 frames / 3 "
            "IDs. IDs: 0x401.");
}

}  // namespace
}  // namespace twk
