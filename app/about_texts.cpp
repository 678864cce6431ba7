/*
 * Builds the heading-and-bullets text and the licence notice from tables with one entry per
 * language, in the order Polish, English, German, Russian, Czech. A language number first passes
 * through languageOrPolish, so that each lookup gets an index from 0 to 4. localizedInfoBody then
 * picks a bullet table by workspace and joins its lines with CR LF, while licenceNoticeText copies
 * one ready-made notice. The bullet tables hold vectors, which are filled during start-up, so
 * localizedInfoBody must not be called from a static initialiser of another source file.
 */
#include "app/about_texts.h"

#include <array>
#include <string_view>
#include <vector>

namespace twk {
namespace {

using Lines = std::vector<std::string_view>;

// Per language: Polish, English, German, Russian, Czech.
const std::array<Lines, 5> kTeslaLines = {{
    {"• Tesla Model 3/Y", "• Tesla Legacy S/X", "• automatyczne rozpoznanie platformy w obrębie marki Tesla",
     "• Bateria HV 3/Y i Bateria HV Legacy S/X są rozdzielone",
     "• VITALS, Dane rzeczywiste, Alerty / DTC, procedury i raport baterii korzystają wyłącznie z profilu Tesla"},
    {"• Tesla Model 3/Y", "• Tesla Legacy S/X", "• automatic platform detection within Tesla",
     "• HV Battery 3/Y and HV Battery Legacy S/X are separated",
     "• VITALS, Live Data, Alerts / DTC, procedures and battery report use Tesla profile only"},
    {"• Tesla Model 3/Y", "• Tesla Legacy S/X", "• automatische Plattformerkennung innerhalb der Marke Tesla",
     "• HV-Batterie 3/Y und HV-Batterie Legacy S/X sind getrennt",
     "• VITALS, Live-Daten, Warnungen / DTC, Prozeduren und Batteriebericht verwenden nur das Tesla-Profil"},
    {"• Tesla Model 3/Y", "• Tesla Legacy S/X", "• автоматическое распознавание платформы в пределах марки Tesla",
     "• HV-батарея 3/Y и HV-батарея Legacy S/X разделены",
     "• VITALS, живые данные, предупреждения / DTC, процедуры и отчёт батареи используют только профиль Tesla"},
    {"• Tesla Model 3/Y", "• Tesla Legacy S/X", "• automatické rozpoznání platformy v rámci značky Tesla",
     "• HV baterie 3/Y a HV baterie Legacy S/X jsou oddělené",
     "• VITALS, živá data, výstrahy / DTC, procedury a report baterie používají pouze profil Tesla"},
}};

// Seven bullets per language where the table above has five; the counts may differ because the
// loop that joins them takes whatever the vector holds. Neighbouring literals without a comma are
// one bullet wrapped in the source, such as the Phase 1 and Phase 2 entry. A comma lost between
// two bullets therefore still compiles and runs them together on one line. A whole language left
// out would shift the later ones and leave the last entry empty.
const std::array<Lines, 5> kMultiBrandLines = {{
    {"• stabilne dekodery Tesla Model 3/Y oraz Legacy S/X z gałęzi 0.5.x pozostają dostępne",
     "• tryb Automatycznie obejmuje teraz Teslę i Renault Zoe",
     "• Zoe Phase 1 używa zgodnej z CanZE adresacji LBC 0x79B/0x7BB i odczytowej usługi 0x21; Phase 2 używa 29-bit "
     "UDS 0x22",
     "• do Renault nie jest wysyłana zmiana sesji, kasowanie DTC, SecurityAccess ani sterowanie elementami auta",
     "• po potwierdzeniu Zoe program uruchamia windowsowy odczyt LBC przez J2534 dla zweryfikowanych parametrów tylko "
     "do odczytu; nieznane wartości pozostają n/a",
     "• ramki RX oraz ramki TX identyfikacji tylko do odczytu trafiają do pakietu odkrywczego",
     "• wspólny widok baterii HV, VITALS, dane rzeczywiste, DTC i raport baterii PDF"},
    {"• stable Tesla Model 3/Y and Legacy S/X decoders from the 0.5.x branch remain available",
     "• Automatic now covers Tesla and Renault Zoe",
     "• Zoe Phase 1 uses CanZE-compatible LBC addressing 0x79B/0x7BB with read-only service 0x21; Phase 2 uses 29-bit "
     "UDS 0x22",
     "• no diagnostic-session change, DTC clear, SecurityAccess or actuator command is sent to Renault",
     "• after confirmed Zoe detection the Windows J2534 LBC reader polls verified read-only battery parameters; "
     "unknown values remain n/a",
     "• RX frames and read-only identification TX frames are included in the discovery bundle",
     "• unified HV battery view, VITALS, live data, DTC and battery PDF report"},
    {"• stabile Tesla-Model-3/Y- und Legacy-S/X-Decoder aus dem Zweig 0.5.x bleiben erhalten",
     "• Automatisch umfasst jetzt Tesla und Renault Zoe",
     "• Zoe Phase 1 verwendet die CanZE-kompatible LBC-Adressierung 0x79B/0x7BB mit dem reinen Lesedienst 0x21; "
     "Phase 2 verwendet 29-Bit-UDS 0x22",
     "• keine Sitzungsumschaltung, DTC-Löschung, SecurityAccess- oder Aktuatoranforderung wird an Renault gesendet",
     "• nach bestätigter Zoe-Erkennung fragt der J2534-LBC-Leser unter Windows verifizierte, nur lesbare "
     "Batterieparameter ab; unbekannte Werte bleiben n/a",
     "• RX-Frames und TX-Frames der reinen Leseidentifikation werden im Discovery-Paket gespeichert",
     "• gemeinsame HV-Batterieansicht, VITALS, Live-Daten, DTC und Batteriebericht als PDF"},
    {"• стабильные декодеры Tesla Model 3/Y и Legacy S/X из ветки 0.5.x сохранены",
     "• режим Автоматически теперь охватывает Tesla и Renault Zoe",
     "• Zoe Phase 1 использует совместимую с CanZE адресацию LBC 0x79B/0x7BB и службу только для чтения 0x21; "
     "Phase 2 использует 29-битный UDS 0x22",
     "• Renault не получает смену диагностической сессии, очистку DTC, SecurityAccess или команды исполнительных "
     "механизмов",
     "• после подтверждения Zoe программа запускает в Windows чтение LBC через J2534 для проверенных параметров только "
     "для чтения; неизвестные значения остаются n/a",
     "• RX-кадры и TX-кадры идентификации только для чтения сохраняются в пакете исследования",
     "• общий вид HV-батареи, VITALS, живые данные, DTC и PDF-отчёт батареи"},
    {"• stabilní dekodéry Tesla Model 3/Y a Legacy S/X z větve 0.5.x zůstávají zachovány",
     "• Automaticky nyní zahrnuje Tesla i Renault Zoe",
     "• Zoe Phase 1 používá adresaci LBC 0x79B/0x7BB kompatibilní s CanZE a službu pouze pro čtení 0x21; Phase 2 "
     "používá 29bitové UDS 0x22",
     "• Renaultu se neposílá změna relace, mazání DTC, SecurityAccess ani ovládání akčních členů",
     "• po potvrzení Zoe program spustí ve Windows čtení LBC přes J2534 pro ověřené parametry pouze pro čtení; "
     "neznámé hodnoty zůstávají n/a",
     "• RX rámce i TX rámce identifikace pouze pro čtení jsou uloženy v průzkumném balíčku",
     "• společný pohled na HV baterii, VITALS, živá data, DTC a PDF report baterie"},
}};

// Each entry is one string joined from many literals: heading, empty line, then three paragraphs
// with CR LF between them and none at the end. Only the comma after an entry's last literal
// separates the languages; without it two notices would merge and the fifth entry would be an
// empty view. The heading repeats the version number, which also stands in both headings of
// localizedInfoBody, so a new version has to be entered in all of these places.
constexpr std::array<std::string_view, 5> kLicence = {
    "Tarnwick Diagnostics v0.7.1\r\n\r\n"
    "Program jest własnością Tarnwick Diagnostics i jest chroniony prawem autorskim. Licencja uprawnia do używania "
    "programu w warsztacie licencjobiorcy do diagnostyki akumulatorów wysokiego napięcia pojazdów elektrycznych.\r\n"
    "Kopiowanie, udostępnianie osobom trzecim, modyfikowanie i dekompilacja programu bez pisemnej zgody właściciela są "
    "zabronione.\r\n"
    "Wyniki diagnostyki mają charakter pomocniczy; decyzje serwisowe należy podejmować zgodnie z procedurami producenta "
    "pojazdu.",
    "Tarnwick Diagnostics v0.7.1\r\n\r\n"
    "The program is the property of Tarnwick Diagnostics and is protected by copyright. The licence entitles the "
    "licensee to use the program in its workshop to diagnose the high-voltage batteries of electric vehicles.\r\n"
    "Copying, passing on to third parties, modifying and decompiling the program without the owner's written consent "
    "are prohibited.\r\n"
    "Diagnostic results are an aid; service decisions must follow the vehicle manufacturer's procedures.",
    "Tarnwick Diagnostics v0.7.1\r\n\r\n"
    "Das Programm ist Eigentum von Tarnwick Diagnostics und urheberrechtlich geschützt. Die Lizenz berechtigt zur "
    "Nutzung des Programms in der Werkstatt des Lizenznehmers zur Diagnose von Hochvoltbatterien von "
    "Elektrofahrzeugen.\r\n"
    "Kopieren, Weitergabe an Dritte, Ändern und Dekompilieren des Programms ohne schriftliche Zustimmung des "
    "Eigentümers sind untersagt.\r\n"
    "Diagnoseergebnisse dienen als Hilfsmittel; Servicearbeiten richten sich nach den Verfahren des "
    "Fahrzeugherstellers.",
    "Tarnwick Diagnostics v0.7.1\r\n\r\n"
    "Программа является собственностью Tarnwick Diagnostics и охраняется авторским правом. Лицензия даёт право "
    "использовать программу в мастерской лицензиата для диагностики высоковольтных батарей электромобилей.\r\n"
    "Копирование, передача третьим лицам, изменение и декомпиляция программы без письменного согласия владельца "
    "запрещены.\r\n"
    "Результаты диагностики носят вспомогательный характер; сервисные решения принимаются по процедурам "
    "производителя автомобиля.",
    "Tarnwick Diagnostics v0.7.1\r\n\r\n"
    "Program je majetkem společnosti Tarnwick Diagnostics a je chráněn autorským právem. Licence opravňuje k používání "
    "programu v dílně držitele licence k diagnostice vysokonapěťových baterií elektromobilů.\r\n"
    "Kopírování, předávání třetím osobám, úpravy a dekompilace programu bez písemného souhlasu vlastníka jsou "
    "zakázány.\r\n"
    "Výsledky diagnostiky jsou pomocné; servisní rozhodnutí se řídí postupy výrobce vozidla.",
};

// The tables are read with operator[], which checks nothing, so the range is settled here: 4 stays
// 4, while 5 and -1 both become 0, Polish. The limit 5 must match the size of the three arrays; a
// sixth language needs all of them changed together.
int languageOrPolish(int language) { return language >= 0 && language < 5 ? language : 0; }

}  // namespace

// The result has no line break at its end. For workspace 2 and language 1 it is the heading, an
// empty line and five English bullets: seven lines held together by six CR LF pairs. Other
// workspaces get seven bullets and so nine lines.
std::string localizedInfoBody(int workspace, int language) {
  // Has to come before the cast to std::size_t below: a raw -1 would turn into a huge index.
  const int lang = languageOrPolish(language);
  const bool tesla = workspace == 2;
  std::string text = tesla ? "Tarnwick Diagnostics v0.7.1 — TESLA" : "Tarnwick Diagnostics v0.7.1 MULTI-BRAND";
  // This break only ends the heading. The first pass of the loop adds another before its bullet,
  // and the two together make the empty second line.
  text += "\r\n";
  // Both arms are lvalues of the same type, so the conditional names one of the two tables and
  // copies neither. Were it to yield a temporary, the vector could be gone before the first bullet
  // is read.
  for (std::string_view line : (tesla ? kTeslaLines : kMultiBrandLines)[static_cast<std::size_t>(lang)]) {
    text += "\r\n";
    text += line;
  }
  return text;
}

// The table's views point at literals that live as long as the program; the caller still gets a
// copy of its own, which it may keep or alter.
std::string licenceNoticeText(int language) {
  return std::string(kLicence[static_cast<std::size_t>(languageOrPolish(language))]);
}

}  // namespace twk
