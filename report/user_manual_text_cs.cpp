/*
 * Supplies the Czech wording of the manual as one constant ManualTexts object, built on the first
 * call and handed out by reference from then on. The code makes no choice of language itself: that
 * comes before the call, and manualTexts is declared to map interface language 4 to Czech.
 * Headings, tables, lists and notes are views of string literals, grouped so that a page builder
 * can take them field by field. Escaped plain text and ready markup sit side by side, and an edit
 * has to keep to the kind of the field it touches. No version number is stored here, though the
 * lead speaks of one.
 */
#include "report/user_manual_texts.h"

namespace twk {

// The object is a function-local static, so its vectors are allocated on the first call and not at
// program start. If several tasks make that first call at once, the language lets one build the
// object and makes the others wait. If an allocation throws, the static counts as not built and
// the next call tries again. Nothing writes to the object once it is built, so concurrent readers
// need no lock. The reference stays valid until static objects are destroyed at exit; code that
// runs later than that must not use it.
const ManualTexts& czechManualTexts() {
  // Designated initialisers have to follow the field order of ManualTexts, and a field left out
  // still compiles, as an empty text or list. In pageTitles a sixth title is refused, but a
  // missing one becomes an empty view. Adjacent literals join with nothing added, so the space
  // before a closing quote keeps words apart and the comma decides where an item ends: recorder
  // has four literals but three items, and losing the comma after "záznamu." would leave two. Rows
  // are plain vectors, so the compiler does not check that statusColours keeps three cells per row
  // and basicSettings two.
  static const ManualTexts texts{
      .code = "cs",
      .title = "Návod k obsluze",
      .pageWord = "Strana",
      .pageTitles = {"1. Rychlé spuštění", "2. Připojení a CAN sběrnice", "3. HV baterie, VITALS a report",
                     "4. Výstrahy, živá data a CAN rekordér", "5. Procedury, bezpečnost a nastavení"},
      .lead = "Tento návod vytváří spuštěný program v jazyce zvoleném v rozhraní. Číslo verze pochází přímo z "
              "programu.",
      .quickStart =
          {
              "Spusťte program <span class=\"exe\">TarnwickDiagnostics.exe</span>. Ovladač J2534 rozhraní musí "
              "být již nainstalován.",
              "Zvolte jazyk na úvodní obrazovce; volba zůstane i po vstupu do značky.",
              "Připojte rozhraní MongoosePro JLR / J2534 k USB a k diagnostické zásuvce vozidla, zapněte zapalování "
              "nebo režim READY a zavřete jiné programy, které používají J2534.",
              "Zvolte značku ručně: TESLA, RENAULT, NISSAN nebo VOLKSWAGEN. U Tesly se pak platforma 3/Y nebo "
              "Legacy S/X rozpozná z dat CAN.",
              "Nebo stiskněte AUTO — WYKRYJ POJAZD (rozpoznat vozidlo): program zůstane na úvodní obrazovce, "
              "postupně ověří značky a do pracovní plochy vstoupí až po spolehlivém potvrzení.",
              "Po vstupu do pracovní plochy použijte automatické připojení, pokud se AUTO již nepřipojilo. Baterii, "
              "VITALS a živá data posuzujte až při zeleném stavu.",
          },
      .statusColours = {"Barvy stavu",
                        {"Barva", "Význam", "Co dělat"},
                        {
                            {"ČERVENÁ", "Žádné aktivní spojení s USB rozhraním.",
                             "Připojte rozhraní, nebo použijte funkci instalace ovladače, pokud už je na USB."},
                            {"ŽLUTÁ", "Rozhraní je otevřené, ale data vozidla zatím nepřicházejí.",
                             "Zkontrolujte kabel, profil sběrnice a připojení k vozidlu a počkejte na první rámce "
                             "CAN."},
                            {"ZELENÁ", "Přicházejí skutečné rámce CAN.",
                             "Pokračujte na HV baterii, VITALS, výstrahy nebo živá data."},
                        }},
      .basicSettings = {"Základní nastavení",
                        {"Nastavení", "Doporučení"},
                        {
                            {"Rychlost CAN",
                             "Parametry se řídí zvoleným nebo rozpoznaným profilem značky. První pokus pro BMW i3, "
                             "Renault Zoe, Nissan Leaf, Volkswagen MEB a Kia/Hyundai E-GMP je CAN 500000 bit/s. "
                             "Nastavení Tesly se beze změny řídí ověřeným profilem."},
                            {"Profil sběrnice",
                             "Piny OBD 6/14 pro tyto značky; pro Teslu ověřený kabel, adaptér a cesta CAN stabilní "
                             "platformy Tesla. Nikdy nepřepínejte piny během relace."},
                            {"Ovladač",
                             "MongoosePro JLR / J2534. Funkci instalace ovladače použijte, když je zařízení na USB, "
                             "ale nelze ho otevřít."},
                        }},
      .passiveRead = {"Princip pasivního čtení",
                      {
                          "Ve výchozím stavu program jen přijímá a dekóduje: neovládá stykače ani neprogramuje "
                          "řídicí jednotky.",
                          "Tlačítko Start BMS je aktivní funkce pro Teslu 3/Y. V profilu Renault Zoe je zamčené; tam "
                          "samostatná identifikace posílá jen čtecí požadavky UDS 0x22.",
                          "Během jednoho testu neměňte kabely, profil sběrnice ani rychlost CAN.",
                      }},
      .notGreen = {"Když spojení nezezelená",
                   {
                       "Zkontrolujte, že je rozhraní vidět na USB a že jsou jiné programy J2534 zavřené.",
                       "Žlutá znamená, že rozhraní je otevřené, ale nepřicházejí spolehlivé rámce vozidla.",
                       "Zkontrolujte profil sběrnice a fyzické připojení.",
                       "Při potížích uložte log CAN rekordéru a poznamenejte si barvu stavu a profil sběrnice.",
                   }},
      .hvBattery = {"HV baterie",
                    {
                        "Pohled na baterii ukazuje poslední schválený úplný snímek napětí, takže částečně přijatý "
                        "nový cyklus nemění počet skupin.",
                        "Tesla 3/Y, Tesla Legacy S/X a Renault Zoe mají samostatné dekodéry. Renault ukazuje plochý "
                        "seznam skupin až po schválení mapování, bez vymyšleného rozložení modulů.",
                        "Minimum, maximum a delta pocházejí z aktuální úplné sady napětí.",
                    }},
      .vitals = {"VITALS Basic",
                 {
                     "Shromážděný snímek parametrů vozidla; n/a znamená, že aktuální relace nemá spolehlivě "
                     "dekódovanou hodnotu.",
                     "BMS, SOC, napětí, proud, CAC, DCDC a další hodnoty se zobrazí jen z ověřeného zdroje.",
                     "Hodnota izolace hlášená BMS baterie není hodnotou HV Chain servisního režimu Tesly.",
                 }},
      .reportPDF = {"PDF report baterie",
                    {
                        "Report používá schválený snímek BMS a může krátce čekat na úplná data.",
                        "ENERGY SOH je aktuální jmenovitá plná energie dělená BOL; hodnoty BOL, které neodpovídají "
                        "aktuální energii sady, jsou odmítnuty.",
                        "Nespolehlivý BOL může nahradit zřetelně označený odhad.",
                        "Report se uloží do složky Battery Reports a otevře.",
                        "Kopie se na pozadí odešle na centrální adresu TARNWICK; chyba pošty nebrání uložení ani "
                        "otevření PDF.",
                    }},
      .important = {"Důležité:",
                    "Report je diagnostický dokument založený na dostupných datech. Není certifikátem výrobce ani "
                    "zárukou budoucí životnosti baterie."},
      .alerts = {"Výstrahy / DTC",
                 {
                     "Aktivní a nedávno přijaté výstrahy podporovaných dekodérů a map signálů.",
                     "Seznam nenahrazuje servisní režim Tesly; když se hodnoty liší, uschovejte log CAN.",
                 }},
      .liveData = {"Živá data",
                   {
                       "Aktuální dekódované hodnoty ve stabilním seznamu.",
                       "Nové signály se přidávají na konec bez změny pozice posuvníku.",
                       "Vestavěný dekodér BMS funguje bez místního souboru signal_map.json, který může přidat "
                       "signály.",
                   }},
      .recorder = {"CAN rekordér",
                   {
                       "Surové rámce CAN se zaznamenávají; filtr identifikátorů zužuje pohled bez zastavení "
                       "záznamu.",
                       "Při problému uložte CSV a snímek obrazovky.",
                       "Nemažte relaci před uložením, pokud byl VIN, napětí, izolace nebo jiná hodnota nestabilní.",
                   }},
      .sessions = {"Relace / reporty",
                   {
                       "Uložení relace CAN a otevření složek logů a konfigurace. Relace Renault ukládá balík surových "
                       "rámců CAN, statistiku identifikátorů, JSON zjišťování, snímek baterie a kopii profilu.",
                       "HTML report relace je oddělený od PDF reportu baterie.",
                   }},
      .procedures = {"Aktivní procedury",
                     {
                         "Procedury jsou oddělené od pasivního čtení a v profilu Renault Zoe jsou všechny zamčené; "
                         "procedura Tesly vyžaduje potvrzenou platformu a servisní podmínky.",
                         "CAN/J2534 a DoIP/UDS mají oddělené transportní cesty; neověřené profily příkazů zůstávají "
                         "blokované.",
                         "Snímky PŘED/PO a log TX/RX pomáhají posoudit proceduru.",
                     }},
      .settings = {"Nastavení",
                   {
                       "Tlačítko jasu a motivu nastavuje vzhled.",
                       "Nastavení administrátora jsou chráněna heslem a obsahují poštovní konfiguraci reportů, změnu "
                       "hesla schránky a test odeslání.",
                       "Heslo administrátora se ukládá jako solený hash; náhradní heslo schránky chrání ochrana dat "
                       "Windows.",
                       "Heslo schránky přichází s konfigurací instalace; heslo uložené administrátorem nastoupí na "
                       "jeho místo.",
                       "Funkce zapomenutého hesla vytvoří jednorázový kód platný 30 minut a pošle žádost přes "
                       "schránku reportů do schránky pro reset; potvrzený kód umožní nastavit nové heslo "
                       "administrátora.",
                   }},
      .safety = {"Bezpečnostní pravidla",
                 {
                     "HV diagnostika vyžaduje kvalifikovaný personál, který zná bezpečnostní postupy.",
                     "n/a není nula.",
                     "Žádná aktivní funkce na neověřených rámcích ani libovolných datech CAN/UDS.",
                     "Neobvyklé hodnoty porovnejte s jinými spolehlivými zdroji a uschovejte log relace.",
                 }},
      .support = {"Diagnostická podpora:",
                  "Uveďte verzi programu, VIN, platformu a použité rozhraní a profil sběrnice a přiložte CSV z CAN "
                  "rekordéru a snímek obrazovky dotčené záložky."},
  };
  // Returning a reference avoids copying the vectors; a caller that stores the result with plain
  // auto copies them after all, though the copied views still point at the same literals. Those
  // literals live for the whole run, which is what allows the fields to be views: a text assembled
  // in a temporary std::string would leave its view dangling as soon as the initialiser ends. A
  // view's size counts bytes, not letters: in UTF-8 "ŽLUTÁ" is five letters but seven bytes, so
  // cutting a cell by size can split a letter.
  return texts;
}

}  // namespace twk
