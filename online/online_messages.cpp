/*
 * Builds the texts an online job shows its user, in one of five languages chosen by number. Fixed
 * messages sit in a keyed table that onlineMsg searches; the longer diagnostics start from a text
 * with places, which fillPlaces fills with names and counts, and then gain labelled sentences for
 * the bus, the path or the IDs. Every table lookup goes through pick, which applies the English
 * fallback, so all parts of one message come out in the same language. The tables are constant,
 * and each call returns a string of its own.
 */
#include "online/online_messages.h"

#include <array>
#include <map>

#include "common/text.h"

namespace twk {
namespace {

using Texts = std::array<std::string_view, 5>;  // Polish, English, German, Russian, Czech

// The language number is the position in Texts: 0 is Polish, 2 German, 4 Czech. Both -1 and 5 lie
// outside and read this column.
constexpr int kEnglish = 1;

// One fallback for every text: a number outside the table reads English, so
// no message ever mixes two languages.
int languageIndex(int lang) { return lang >= 0 && lang <= 4 ? lang : kEnglish; }

// The views point at string literals, which live as long as the program, so entries can be handed
// out without copying.
struct Entry {
  std::string_view key;
  Texts texts;
};

// The size must follow the number of entries: one too many does not compile, but one too few
// leaves an entry with an empty key, which onlineMsg("") would match and onlineMessageKeys would
// list. Inside an entry the commas separate the languages, while neighbouring literals without one
// are joined: a comma lost between two languages merges them, moves the later ones down a place
// and leaves the last one empty.
const std::array<Entry, 16> kMessages = {{
    {"bad_request",
     {"Nieprawidłowe żądanie", "Invalid request", "Ungültige Anfrage", "Некорректный запрос",
      "Neplatný požadavek"}},
    {"busy",
     {"Trwa już sesja diagnostyczna.", "A diagnostic session is already running.",
      "Eine Diagnosesitzung läuft bereits.", "Диагностическая сессия уже выполняется.",
      "Diagnostická relace již probíhá."}},
    {"missing_session",
     {"Brak identyfikatora lub tokenu sesji.", "Missing session ID or token.", "Sitzungs-ID oder Token fehlt.",
      "Отсутствует идентификатор или токен сессии.", "Chybí ID relace nebo token."}},
    {"bad_server",
     {"Nieprawidłowy adres serwera raportów.", "Invalid report server address.",
      "Ungültige Adresse des Berichtsservers.", "Некорректный адрес сервера отчётов.",
      "Neplatná adresa serveru reportů."}},
    {"https_required",
     {"Serwer raportów musi używać HTTPS.", "The report server must use HTTPS.",
      "Der Berichtsserver muss HTTPS verwenden.", "Сервер отчётов должен использовать HTTPS.",
      "Server reportů musí používat HTTPS."}},
    {"j2534_discovery",
     {"Nie udało się wykryć TWK VUZI", "TWK VUZI could not be detected", "TWK VUZI konnte nicht erkannt werden",
      "Не удалось обнаружить TWK VUZI", "TWK VUZI se nepodařilo rozpoznat"}},
    {"j2534_open",
     {"Nie można uruchomić komunikacji z TWK VUZI", "Communication with TWK VUZI could not be started",
      "Die Kommunikation mit TWK VUZI konnte nicht gestartet werden", "Не удалось запустить связь с TWK VUZI",
      "Komunikaci s TWK VUZI nelze spustit"}},
    {"j2534_not_found",
     {"Nie znaleziono interfejsu TWK VUZI.", "TWK VUZI was not found.", "TWK VUZI wurde nicht gefunden.",
      "Интерфейс TWK VUZI не найден.", "TWK VUZI nebyl nalezen."}},
    {"j2534_no_frames",
     {"TWK VUZI/J2534 został otwarty, ale nie odebrano ramek CAN. Vodavarad automatycznie sprawdził OBD 6/14 "
      "oraz 3/11. Sprawdź adapter, zasilanie interfejsu i wybudzenie pojazdu.",
      "TWK VUZI/J2534 opened, but no CAN frames were received. The Vodavarad automatically checked OBD 6/14 and "
      "3/11. Check the adapter, interface power and vehicle wake state.",
      "TWK VUZI/J2534 wurde geöffnet, aber es wurden keine CAN-Frames empfangen. Der Vodavarad hat OBD 6/14 und "
      "3/11 automatisch geprüft. Adapter, Spannungsversorgung und Fahrzeug-Wakeup prüfen.",
      "TWK VUZI/J2534 открыт, но CAN-кадры не получены. Vodavarad автоматически проверил OBD 6/14 и 3/11. "
      "Проверьте адаптер, питание интерфейса и пробуждение автомобиля.",
      "TWK VUZI/J2534 byl otevřen, ale nebyly přijaty žádné CAN rámce. Vodavarad automaticky zkontroloval OBD "
      "6/14 i 3/11. Zkontrolujte adaptér, napájení rozhraní a probuzení vozidla."}},
    {"can_read", {"Błąd odczytu CAN", "CAN read error", "CAN-Lesefehler", "Ошибка чтения CAN", "Chyba čtení CAN"}},
    {"bms_data",
     {"Odebrano zbyt mało danych BMS do wygenerowania wiarygodnego raportu.",
      "Too little BMS data was received to generate a reliable report.",
      "Es wurden zu wenige BMS-Daten für einen zuverlässigen Bericht empfangen.",
      "Получено недостаточно данных BMS для формирования достоверного отчёта.",
      "Bylo přijato příliš málo dat BMS pro vytvoření spolehlivého reportu."}},
    {"pdf",
     {"Nie udało się wygenerować PDF", "PDF generation failed", "PDF-Erstellung fehlgeschlagen",
      "Не удалось создать PDF", "Vytvoření PDF se nezdařilo"}},
    {"upload",
     {"Nie udało się zapisać raportu na serwerze", "The report could not be saved on the server",
      "Der Bericht konnte nicht auf dem Server gespeichert werden", "Не удалось сохранить отчёт на сервере",
      "Report se nepodařilo uložit na server"}},
    {"done",
     {"Raport baterii został wygenerowany i zapisany na koncie.",
      "The battery report was generated and saved to your account.",
      "Der Batteriebericht wurde erstellt und in Ihrem Konto gespeichert.",
      "Отчёт о батарее создан и сохранён в вашем аккаунте.", "Report baterie byl vytvořen a uložen do vašeho účtu."}},
    {"worker_crash",
     {"Odczyt TWK VUZI został przerwany. Vodavarad pozostaje aktywny — spróbuj ponownie.",
      "TWK VUZI reading was interrupted. Vodavarad remains active — try again.",
      "Das Auslesen über TWK VUZI wurde unterbrochen. Der Vodavarad bleibt aktiv – bitte erneut versuchen.",
      "Чтение TWK VUZI было прервано. Vodavarad остаётся активным — повторите попытку.",
      "Čtení TWK VUZI bylo přerušeno. Vodavarad zůstává aktivní — zkuste to znovu."}},
    {"commander_validated",
     {"Enhance Zariridaz odczytał wymagane dane przez wspólny silnik TARNWICK. Generowanie płatnego raportu przez "
      "Zariridaz pozostaje wyłączone do zakończenia walidacji.",
      "Enhance Zariridaz read the required data through the shared TARNWICK engine. Paid report generation "
      "through Zariridaz remains disabled until validation is complete.",
      "Enhance Zariridaz hat die erforderlichen Daten über die gemeinsame TARNWICK-Engine gelesen. Die Erstellung "
      "kostenpflichtiger Berichte über Zariridaz bleibt bis zum Abschluss der Validierung deaktiviert.",
      "Enhance Zariridaz считал необходимые данные через общий движок TARNWICK. Создание платного отчёта через "
      "Zariridaz остаётся отключённым до завершения валидации.",
      "Enhance Zariridaz načetl požadovaná data přes společný engine TARNWICK. Generování placeného reportu přes "
      "Zariridaz zůstává do dokončení validace vypnuté."}},
}};

// Used as it stands, without fillPlaces, so a place such as %s put in here would reach the user
// unfilled.
const Texts kDeviceNoFrames = {
    "Zariridaz został otwarty, ale nie odebrano żadnych ramek CAN. Sprawdź połączenie Windows z Wi-Fi S3XY_OBD, "
    "zasilanie Commandera i wybudzenie pojazdu.",
    "Zariridaz opened, but no CAN frames were received. Check the Windows connection to S3XY_OBD Wi-Fi, Zariridaz "
    "power and vehicle wake state.",
    "Zariridaz wurde geöffnet, aber es wurden keine CAN-Frames empfangen. Windows-Verbindung mit S3XY_OBD-WLAN, "
    "Stromversorgung des Commanders und Fahrzeug-Wakeup prüfen.",
    "Zariridaz открыт, но CAN-кадры не получены. Проверьте подключение Windows к Wi-Fi S3XY_OBD, питание "
    "Commandera и пробуждение автомобиля.",
    "Zariridaz byl otevřen, ale nebyly přijaty žádné CAN rámce. Zkontrolujte připojení Windows k Wi-Fi S3XY_OBD, "
    "napájení Commanderu a probuzení vozidla.",
};

// Each language needs its one %s, for the interface name. A translation without it would drop the
// name without any error.
const Texts kInterfaceNoFrames = {
    "Interfejs %s został otwarty, ale nie odebrano żadnych ramek CAN. Vodavarad automatycznie sprawdził OBD 6/14 i "
    "3/11. Sprawdź adapter, zasilanie interfejsu oraz wybudzenie pojazdu.",
    "The %s interface opened, but no CAN frames were received. The Vodavarad automatically checked OBD 6/14 and "
    "3/11. Check the adapter, interface power and vehicle wake state.",
    "Die Schnittstelle %s wurde geöffnet, aber es wurden keine CAN-Frames empfangen. Der Vodavarad hat OBD 6/14 und "
    "3/11 automatisch geprüft. Adapter, Spannungsversorgung und Fahrzeug-Wakeup prüfen.",
    "Интерфейс %s открыт, но CAN-кадры не получены. Vodavarad автоматически проверил OBD 6/14 и 3/11. Проверьте "
    "адаптер, питание интерфейса и пробуждение автомобиля.",
    "Rozhraní %s bylo otevřeno, ale nebyly přijaty žádné CAN rámce. Vodavarad automaticky zkontroloval OBD 6/14 i "
    "3/11. Zkontrolujte adaptér, napájení rozhraní a probuzení vozidla.",
};

// The places are filled by position, not by meaning: the frame count comes first and the number of
// unique IDs second. A translation that needs the other order cannot simply swap the words around
// them.
const Texts kPlatformNotConfirmed = {
    "Odebrano %d ramek CAN / %d unikalnych ID, ale nie potwierdzono platformy Tesla. Vodavarad nie opiera "
    "rozpoznania na jednym nakładającym się identyfikatorze — wymaga skorelowanych ramek BMS. Sprawdź właściwe "
    "złącze diagnostyczne i wybudzenie pojazdu.",
    "Received %d CAN frames / %d unique IDs, but the Tesla platform was not confirmed. The Vodavarad does not "
    "identify a vehicle from one overlapping ID; correlated BMS frames are required. Check the correct diagnostic "
    "connector and vehicle wake state.",
    "Es wurden %d CAN-Frames / %d eindeutige IDs empfangen, die Tesla-Plattform wurde jedoch nicht bestätigt. Der "
    "Vodavarad erkennt das Fahrzeug nicht anhand einer einzelnen überlappenden ID; erforderlich sind korrelierte "
    "BMS-Frames. Diagnoseanschluss und Fahrzeug-Wakeup prüfen.",
    "Получено %d CAN-кадров / %d уникальных ID, но платформа Tesla не подтверждена. Vodavarad не определяет "
    "автомобиль по одному совпадающему ID — необходимы согласованные кадры BMS. Проверьте диагностический разъём "
    "и пробуждение автомобиля.",
    "Bylo přijato %d CAN rámců / %d jedinečných ID, ale platforma Tesla nebyla potvrzena. Vodavarad neurčuje "
    "vozidlo podle jediného překrývajícího se ID; vyžaduje související rámce BMS. Zkontrolujte správný "
    "diagnostický konektor a probuzení vozidla.",
};

// These labels open with a space because they are added straight after the full stop of the
// sentence before; the code that adds the value also adds the closing full stop.
const Texts kPathLabel = {" Wybrana ścieżka: ", " Selected path: ", " Gewählter Pfad: ", " Выбранный путь: ",
                          " Zvolená cesta: "};
const Texts kBusLabel = {" Magistrala: ", " Bus: ", " Bus: ", " Шина: ", " Sběrnice: "};
const Texts kPlatformIDLabel = {" Odebrane ID: ", " Received IDs: ", " Empfangene IDs: ", " Полученные ID: ",
                                " Přijatá ID: "};
// Follows the "bms_data" text, hence the space in front. The places take the platform, the frame
// count and the ID count, in that order in every language.
const Texts kDataSuffix = {" Platforma: %s. Odebrano %d ramek / %d ID.", " Platform: %s. Received %d frames / %d IDs.",
                           " Plattform: %s. Empfangen: %d Frames / %d IDs.",
                           " Платформа: %s. Получено %d кадров / %d ID.", " Platforma: %s. Přijato %d rámců / %d ID."};
const Texts kBMSIDLabel = {" ID: ", " IDs: ", " IDs: ", " ID: ", " ID: "};

// languageIndex has already brought the number into 0 to 4, so the cast cannot turn a negative one
// into a huge index. The view returned points at a literal and stays valid.
std::string_view pick(const Texts& texts, int lang) { return texts[static_cast<std::size_t>(languageIndex(lang))]; }

// Fills the "%s" and "%d" places of a table text in order.
std::string fillPlaces(std::string_view text, const std::vector<std::string>& values) {
  // Only the table text is scanned, never the values put in: an interface name that itself holds
  // "%s" comes out as written and uses up no other value.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both kinds of place take the next value as text, so the letter does not matter here. Once
    // the values run out, later places stay as they are: "%d / %d" with the single value "3" gives
    // "3 / %d". The length check keeps a percent sign at the very end from reading past the text.
    if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') && next < values.size()) {
      out += values[next++];
      // Steps onto the letter of the place; the loop's own step then passes it.
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// With no IDs the whole sentence is left out, so no label stands without a value. The label " IDs:
// " with A and B adds " IDs: A, B.".
void appendIDList(std::string& out, std::string_view label, const std::vector<std::string>& ids) {
  if (ids.empty()) return;
  out += label;
  out += joinTexts(ids, ", ");
  out += '.';
}

}  // namespace

// The key must match exactly, case included. The language plays no part in the search, so a bad
// number still finds the entry and reads it in English.
std::string onlineMsg(int lang, std::string_view key) {
  for (const Entry& e : kMessages) {
    if (e.key == key) return std::string(pick(e.texts, lang));
  }
  // An unknown key comes back as its own text, so a mistyped key shows up in the message instead
  // of leaving it empty.
  return std::string(key);
}

const std::vector<std::string_view>& onlineMessageKeys() {
  // Built once, on the first call, which C++ makes safe between threads. The keys keep the table's
  // order, and the reference stays valid for the rest of the run. The diagnostic texts outside the
  // table have no key and are not listed.
  static const std::vector<std::string_view> keys = [] {
    std::vector<std::string_view> k;
    for (const Entry& e : kMessages) k.push_back(e.key);
    return k;
  }();
  return keys;
}

// In English, a blank transport with the profile "Standard OBD 6/14" gives "The TWK VUZI/J2534
// interface opened, ...", then " Selected path: Standard OBD 6/14." at the end.
std::string onlineNoCANFramesMessage(int lang, std::string_view transport, std::string_view busProfile) {
  std::string name(trimSpace(transport));
  if (name.empty()) name = "TWK VUZI/J2534";
  const std::string_view profile = trimSpace(busProfile);
  std::string out;
  // Either sign is enough: the name or the profile alone can choose the device text. The words
  // searched for must stay in lower case, since both sides are lowered first; "Wi-Fi" matches,
  // "WiFi" without the hyphen does not.
  if (contains(toLowerAscii(name), "commander") || contains(toLowerAscii(profile), "wi-fi")) {
    out = pick(kDeviceNoFrames, lang);
  } else {
    out = fillPlaces(pick(kInterfaceNoFrames, lang), {name});
  }
  // The profile is trimmed already, so one of blanks alone adds no path sentence. This applies to
  // both texts above.
  if (!profile.empty()) {
    out += pick(kPathLabel, lang);
    out += profile;
    out += '.';
  }
  return out;
}

std::string onlinePlatformDiagnosticMessage(int lang, int frames, int uniqueIDs, std::string_view busProfile,
                                            const std::vector<std::string>& idLabels) {
  // Counts become text first because fillPlaces takes strings only. In English, 120 frames with 14
  // IDs start the message as "Received 120 CAN frames / 14 unique IDs".
  std::string out = fillPlaces(pick(kPlatformNotConfirmed, lang), {std::to_string(frames), std::to_string(uniqueIDs)});
  const std::string_view profile = trimSpace(busProfile);
  if (!profile.empty()) {
    out += pick(kBusLabel, lang);
    out += profile;
    out += '.';
  }
  // Comes after the bus, so the list of IDs, which can be long, closes the message.
  appendIDList(out, pick(kPlatformIDLabel, lang), idLabels);
  return out;
}

std::string onlineBMSDataDiagnosticMessage(int lang, int frames, int uniqueIDs, std::string_view platform,
                                           const std::vector<std::string>& idLabels) {
  // Starts from the keyed message, so a change to the "bms_data" entry shows here too. The figures
  // follow as sentences of their own.
  std::string out = onlineMsg(lang, "bms_data");
  // For a platform X with 50 frames and 6 IDs the English part reads " Platform: X. Received 50
  // frames / 6 IDs.".
  out += fillPlaces(pick(kDataSuffix, lang), {std::string(platform), std::to_string(frames), std::to_string(uniqueIDs)});
  appendIDList(out, pick(kBMSIDLabel, lang), idLabels);
  return out;
}

}  // namespace twk
