/*
 * Supplies the Polish wording of the manual as one constant record, built on the first call and
 * handed out by reference after that. It holds text and no page layout; the one piece of markup is
 * the span around the program name in the first quick start step, which works there because it is
 * a list item and would show as literal text in a heading, table cell or note. The members run in
 * reading order, from the page titles through quick start, battery, report and live data to
 * procedures and safety. Every language fills the same ManualTexts, so a member added there needs
 * its Polish text here too.
 */
#include "report/user_manual_texts.h"

namespace twk {

// The record is a function-local static: it is initialised once even when several threads make the
// first call together, and it lives until the process ends, so callers may keep the reference. The
// vectors allocate during that first call; should it throw, the next call starts the
// initialisation again. Each string_view points into a string literal, which has static storage,
// so no text is copied or freed. A text put together at run time would need storage of its own
// that lives as long as the record, or its view would dangle.
const ManualTexts& polishManualTexts() {
  // Designated initialisers must follow the member order of ManualTexts, and a member left out
  // compiles but stays empty. Neighbouring literals join with nothing between them: the comma ends
  // an item, and the blank before a closing quote keeps two words apart. Losing the comma after
  // the first quickStart step would glue it to the second and leave five steps instead of six. The
  // compiler does not compare a row with its headings, so keep the cells equal to the columns:
  // three in statusColours, two in basicSettings. The page numbers are part of the pageTitles
  // strings and must match their positions.
  static const ManualTexts texts{
      .code = "pl",
      .title = "Instrukcja obsługi",
      .pageWord = "Strona",
      .pageTitles = {"1. Szybkie uruchomienie", "2. Połączenie i magistrala CAN", "3. Bateria HV, VITALS i raport",
                     "4. Alerty, Dane rzeczywiste i Rejestrator CAN", "5. Procedury, bezpieczeństwo i ustawienia"},
      .lead = "Tę instrukcję generuje uruchomiony program w języku wybranym w interfejsie. Numer wersji pochodzi z "
              "samego programu.",
      .quickStart =
          {
              "Uruchom program <span class=\"exe\">TarnwickDiagnostics.exe</span>. Sterownik J2534 interfejsu "
              "musi być wcześniej zainstalowany.",
              "Wybierz język na ekranie startowym; wybór zostaje po wejściu w markę.",
              "Podłącz interfejs MongoosePro JLR / J2534 do USB i do gniazda diagnostycznego pojazdu, włącz zapłon "
              "lub tryb READY i zamknij inne programy korzystające z J2534.",
              "Wybierz markę ręcznie: TESLA, RENAULT, NISSAN lub VOLKSWAGEN. W Tesli platforma 3/Y lub Legacy S/X "
              "zostanie rozpoznana z danych CAN.",
              "Albo naciśnij AUTO — WYKRYJ POJAZD: program zostaje na ekranie startowym, sprawdza kolejno marki i "
              "wchodzi do obszaru roboczego dopiero po pewnym potwierdzeniu.",
              "Po wejściu do obszaru roboczego użyj automatycznego połączenia, chyba że AUTO już połączyło. Baterię, "
              "VITALS i dane rzeczywiste oceniaj dopiero przy zielonym statusie.",
          },
      .statusColours = {"Kolory statusu",
                        {"Kolor", "Znaczenie", "Co zrobić"},
                        {
                            {"CZERWONY", "Brak aktywnego połączenia z interfejsem USB.",
                             "Podłącz interfejs albo użyj funkcji instalacji sterownika, gdy jest już podłączony do "
                             "USB."},
                            {"ŻÓŁTY", "Interfejs jest otwarty, ale dane pojazdu jeszcze nie docierają.",
                             "Sprawdź przewód, profil magistrali i połączenie z pojazdem, poczekaj na pierwsze ramki "
                             "CAN."},
                            {"ZIELONY", "Docierają rzeczywiste ramki CAN.",
                             "Przejdź do Baterii HV, VITALS, Alertów lub Danych rzeczywistych."},
                        }},
      .basicSettings = {"Ustawienia podstawowe",
                        {"Ustawienie", "Zalecenie"},
                        {
                            {"Prędkość CAN",
                             "Parametry wynikają z wybranego lub wykrytego profilu marki. Pierwsza próba dla BMW i3, "
                             "Renault Zoe, Nissan Leaf, Volkswagen MEB i Kia/Hyundai E-GMP to CAN 500000 bit/s. "
                             "Ustawienia Tesli pozostają bez zmian zgodne ze zweryfikowanym profilem."},
                            {"Profil magistrali",
                             "Piny OBD 6/14 dla tych marek; dla Tesli zweryfikowany przewód, adapter i ścieżka CAN "
                             "stabilnej platformy Tesla. Nigdy nie przełączaj pinów w trakcie sesji."},
                            {"Sterownik",
                             "MongoosePro JLR / J2534. Użyj funkcji instalacji sterownika, gdy urządzenie jest "
                             "widoczne na USB, ale nie daje się otworzyć."},
                        }},
      .passiveRead = {"Zasada pasywnego odczytu",
                      {
                          "Domyślnie program tylko odbiera i dekoduje: nie steruje stycznikami ani nie programuje "
                          "sterowników.",
                          "Przycisk Start BMS to funkcja aktywna dla Tesli 3/Y. W profilu Renault Zoe jest "
                          "zablokowany; tam osobna identyfikacja wysyła wyłącznie zapytania odczytu UDS 0x22.",
                          "Nie zmieniaj przewodów, profilu magistrali ani prędkości CAN w trakcie jednego testu.",
                      }},
      .notGreen = {"Gdy połączenie nie zmienia się na zielone",
                   {
                       "Sprawdź, czy interfejs jest widoczny na USB i czy inne programy J2534 są zamknięte.",
                       "Żółty oznacza, że interfejs jest otwarty, ale nie docierają pewne ramki pojazdu.",
                       "Sprawdź profil magistrali i fizyczne połączenie.",
                       "W razie problemu zapisz log Rejestratora CAN i zanotuj kolor statusu oraz profil magistrali.",
                   }},
      .hvBattery = {"Bateria HV",
                    {
                        "Widok baterii pokazuje ostatni zatwierdzony kompletny zestaw napięć, więc częściowo "
                        "odebrany nowy cykl nie zmienia liczby grup.",
                        "Tesla 3/Y, Tesla Legacy S/X i Renault Zoe mają osobne dekodery. Renault pokazuje płaską "
                        "listę grup dopiero po zatwierdzeniu mapowania, bez wymyślonego układu modułów.",
                        "Minimum, maksimum i delta pochodzą z bieżącego kompletnego zestawu napięć.",
                    }},
      .vitals = {"VITALS Basic",
                 {
                     "Zebrany snapshot parametrów pojazdu; n/a oznacza brak pewnie zdekodowanej wartości w bieżącej "
                     "sesji.",
                     "BMS, SOC, napięcie, prąd, CAC, DCDC i inne wartości pojawiają się tylko ze zweryfikowanego "
                     "źródła.",
                     "Wartość izolacji podawana przez BMS baterii nie jest wartością HV Chain z trybu serwisowego "
                     "Tesli.",
                 }},
      .reportPDF = {"Raport PDF baterii",
                    {
                        "Raport korzysta z zatwierdzonego snapshotu BMS i może chwilę poczekać na kompletne dane.",
                        "ENERGY SOH to bieżąca nominalna pełna energia podzielona przez BOL; wartości BOL "
                        "niepasujące do bieżącej energii pakietu są odrzucane.",
                        "W miejsce niepewnego BOL może wystąpić wyraźnie oznaczone oszacowanie.",
                        "Raport jest zapisywany w folderze Battery Reports i otwierany.",
                        "Kopia jest wysyłana w tle na centralny adres TARNWICK; błąd poczty nie przeszkadza w zapisie "
                        "ani otwarciu PDF.",
                    }},
      .important = {"Ważne:",
                    "Raport jest dokumentem diagnostycznym opartym na dostępnych danych. Nie jest certyfikatem "
                    "producenta ani gwarancją przyszłej trwałości baterii."},
      .alerts = {"Alerty / DTC",
                 {
                     "Aktywne i niedawno odebrane alerty obsługiwanych dekoderów i map sygnałów.",
                     "Lista nie zastępuje trybu serwisowego Tesli; zachowaj log CAN, gdy wartości się różnią.",
                 }},
      .liveData = {"Dane rzeczywiste",
                   {
                       "Bieżące zdekodowane wartości w stabilnej liście.",
                       "Nowe sygnały są dopisywane bez zmiany pozycji przewijania.",
                       "Wbudowany dekoder BMS działa bez lokalnego pliku signal_map.json, który może dodać sygnały.",
                   }},
      .recorder = {"Rejestrator CAN",
                   {
                       "Surowe ramki CAN są rejestrowane; filtr identyfikatorów zawęża widok bez zatrzymywania "
                       "zapisu.",
                       "Przy problemie zapisz CSV i zrzut ekranu.",
                       "Nie czyść sesji przed zapisem, gdy VIN, napięcie, izolacja lub inna wartość były "
                       "niestabilne.",
                   }},
      .sessions = {"Sesje / raporty",
                   {
                       "Zapis sesji CAN oraz otwieranie folderów logów i konfiguracji. Sesja Renault zapisuje pakiet "
                       "surowych ramek CAN, statystyki identyfikatorów, JSON wykrywania, snapshot baterii i kopię "
                       "profilu.",
                       "Raport HTML sesji jest oddzielny od raportu PDF baterii.",
                   }},
      .procedures = {"Procedury aktywne",
                     {
                         "Procedury są oddzielone od pasywnego odczytu i wszystkie są zablokowane w profilu Renault "
                         "Zoe; procedura Tesli wymaga potwierdzonej platformy i warunków serwisowych.",
                         "CAN/J2534 i DoIP/UDS mają osobne ścieżki transportu; niezweryfikowane profile poleceń "
                         "pozostają zablokowane.",
                         "Snapshoty PRZED/PO oraz log TX/RX pomagają ocenić procedurę.",
                     }},
      .settings = {"Ustawienia",
                   {
                       "Przycisk Jasność i motyw ustawia wygląd.",
                       "Ustawienia administratora są chronione hasłem i zawierają konfigurację poczty raportów, "
                       "zmianę hasła skrzynki i test wysyłki.",
                       "Hasło administratora jest przechowywane jako skrót z solą; nadpisanie hasła skrzynki chroni "
                       "mechanizm ochrony danych Windows.",
                       "Hasło skrzynki pochodzi z konfiguracji instalacji; nadpisanie zapisane przez administratora "
                       "zajmuje jego miejsce.",
                       "Funkcja zapomnianego hasła tworzy jednorazowy kod ważny 30 minut i wysyła prośbę przez "
                       "skrzynkę raportów na skrzynkę resetu; potwierdzony kod pozwala ustawić nowe hasło "
                       "administratora.",
                   }},
      .safety = {"Zasady bezpieczeństwa",
                 {
                     "Diagnostyka HV wymaga wykwalifikowanego personelu znającego procedury bezpieczeństwa.",
                     "n/a to nie zero.",
                     "Żadnej funkcji aktywnej na niezweryfikowanych ramkach ani dowolnych ładunkach CAN/UDS.",
                     "Porównuj nietypowe wartości z innymi pewnymi źródłami i zachowuj log sesji.",
                 }},
      .support = {"Wsparcie diagnostyczne:",
                  "Podaj wersję programu, VIN, platformę oraz użyty interfejs i profil magistrali; dołącz CSV z "
                  "Rejestratora CAN i zrzut ekranu zakładki, której dotyczy problem."},
  };
  // Returns the record itself, not a copy. A caller that binds it to a const reference pays
  // nothing, while one that stores it by value copies the vectors, though the copied views still
  // point at the same literals.
  return texts;
}

}  // namespace twk
