/*
 * Gives the interface its fixed texts by key. Two constant tables hold the wordings: one row per
 * key with Polish, English, German and Russian, and a separate, shorter table for Czech. At the
 * first lookup tables builds two maps over them, which are only read from then on; trIn finds the
 * row, picks the wording for the language and returns a copy, and tr does the same for the current
 * language. textKeys goes past the maps and lists the keys in table order. A key without a row
 * comes back as the text itself.
 */
#include "services/text_tables.h"

#include <array>
#include <map>

#include "services/language.h"

namespace twk {
namespace {

// One row of the main table. The rows are filled by position, so the order of these fields is the
// order of the wordings in each row: two swapped wordings still compile and then show up in the
// wrong language. A row cut short also compiles; its last fields become empty views, and trIn
// returns an empty text for them, as only Czech has a fallback to another language.
struct KeyedText {
  // Views of string literals, which live as long as the program, so a row owns nothing and may be
  // pointed at from anywhere. The key is compared byte for byte: "navCan" would not find "navCAN".
  std::string_view key, pl, en, de, ru;
};

// A Czech wording kept apart from the main row, so that a missing one can be told from an empty
// one: a key without a row here falls back to English, while a row with an empty text would show
// nothing. A key listed only here is never found, because trIn looks in the main table first and
// stops there.
struct CzechText {
  // Has to repeat the key of the main table exactly; a misspelt key here raises no error, and the
  // Czech interface goes on showing English for that text.
  std::string_view key, cs;
};

// Navigation texts are a symbol, two blanks and the page name.
constexpr KeyedText kTexts[] = {
    {"copyright", "© Tarnwick Diagnostics\r\nWszelkie prawa zastrzeżone", "© Tarnwick Diagnostics\r\nAll rights reserved",
     "© Tarnwick Diagnostics\r\nAlle Rechte vorbehalten", "© Tarnwick Diagnostics\r\nВсе права защищены"},
    {"lampRed", "BRAK URZĄDZENIA USB", "NO USB DEVICE", "KEIN USB-GERÄT", "НЕТ USB-УСТРОЙСТВА"},
    {"lampYellow", "INTERFEJS W USB", "INTERFACE IN USB", "INTERFACE AN USB", "ИНТЕРФЕЙС В USB"},
    {"lampGreen", "PROGRAM + AUTO POŁĄCZONE", "PROGRAM + CAR CONNECTED", "PROGRAMM + FAHRZEUG VERBUNDEN",
     "ПРОГРАММА + АВТО ПОДКЛЮЧЕНЫ"},
    {"navDashboard", "⌂  Pulpit", "⌂  Dashboard", "⌂  Dashboard", "⌂  Панель"},
    {"navConnection", "↔  Połączenie", "↔  Connection", "↔  Verbindung", "↔  Подключение"},
    {"navBattery3Y", "▣  Bateria HV", "▣  HV Battery", "▣  HV-Batterie", "▣  HV-батарея"},
    {"navBatterySX", "▣  Bateria HV S/X", "▣  HV Battery S/X", "▣  HV-Batterie S/X", "▣  HV-батарея S/X"},
    {"navVitals", "♥  VITALS", "♥  VITALS", "♥  VITALS", "♥  VITALS"},
    {"navProcedures", "▶  Procedury", "▶  Procedures", "▶  Prozeduren", "▶  Процедуры"},
    {"navAlerts", "⚠  Alerty", "⚠  Alerts", "⚠  Warnungen", "⚠  Предупреждения"},
    {"navLive", "≡  Dane na żywo", "≡  Live data", "≡  Live-Daten", "≡  Живые данные"},
    {"navCAN", "●  Rejestrator CAN", "●  CAN recorder", "●  CAN-Rekorder", "●  Запись CAN"},
    {"navSessions", "▤  Sesje", "▤  Sessions", "▤  Sitzungen", "▤  Сессии"},
    {"navInfo", "ⓘ  Informacje", "ⓘ  Information", "ⓘ  Informationen", "ⓘ  Информация"},
    {"navSettings", "⚙  Ustawienia", "⚙  Settings", "⚙  Einstellungen", "⚙  Настройки"},
    {"dashboardSubtitle", "Stan interfejsu, pojazdu i baterii wysokiego napięcia w jednym miejscu",
     "Interface, vehicle and high-voltage battery status in one place",
     "Status von Interface, Fahrzeug und Hochvoltbatterie auf einen Blick",
     "Состояние интерфейса, автомобиля и высоковольтной батареи в одном месте"},
    {"dashConnection", "POŁĄCZENIE", "CONNECTION", "VERBINDUNG", "ПОДКЛЮЧЕНИЕ"},
    {"dashBattery3Y", "BATERIA HV", "HV BATTERY", "HV-BATTERIE", "HV-БАТАРЕЯ"},
    {"dashBatterySX", "BATERIA HV S/X", "HV BATTERY S/X", "HV-BATTERIE S/X", "HV-БАТАРЕЯ S/X"},
    {"dashVitals", "VITALS", "VITALS", "VITALS", "VITALS"},
    {"dashProcedures", "PROCEDURY", "PROCEDURES", "PROZEDUREN", "ПРОЦЕДУРЫ"},
    {"dashAlerts", "ALERTY", "ALERTS", "WARNUNGEN", "ПРЕДУПРЕЖДЕНИЯ"},
    {"dashLive", "DANE NA ŻYWO", "LIVE DATA", "LIVE-DATEN", "ЖИВЫЕ ДАННЫЕ"},
    {"dashCAN", "REJESTRATOR CAN", "CAN RECORDER", "CAN-REKORDER", "ЗАПИСЬ CAN"},
    {"dashSessions", "SESJE", "SESSIONS", "SITZUNGEN", "СЕССИИ"},
    {"connectionTitle", "Połączenie z interfejsem J2534", "J2534 interface connection", "Verbindung zum J2534-Interface",
     "Подключение интерфейса J2534"},
    {"connectionAutoInfo",
     "Program sam wykrywa interfejs w USB, otwiera kanał CAN i czeka na ramki z auta.",
     "The program finds the USB interface, opens the CAN channel and waits for frames from the car.",
     "Das Programm findet das USB-Interface, öffnet den CAN-Kanal und wartet auf Frames vom Fahrzeug.",
     "Программа находит USB-интерфейс, открывает канал CAN и ждёт кадры от автомобиля."},
    {"red", "CZERWONY", "RED", "ROT", "КРАСНЫЙ"},
    {"yellow", "ŻÓŁTY", "YELLOW", "GELB", "ЖЁЛТЫЙ"},
    {"green", "ZIELONY", "GREEN", "GRÜN", "ЗЕЛЁНЫЙ"},
    {"redDesc", "brak interfejsu w USB", "no interface on USB", "kein Interface an USB", "нет интерфейса в USB"},
    {"yellowDesc", "interfejs w USB, brak danych z auta", "interface on USB, no data from the car",
     "Interface an USB, keine Daten vom Fahrzeug", "интерфейс в USB, нет данных от автомобиля"},
    {"greenDesc", "program, interfejs i auto połączone", "program, interface and car connected",
     "Programm, Interface und Fahrzeug verbunden", "программа, интерфейс и автомобиль подключены"},
    {"canSpeed", "Prędkość CAN:", "CAN speed:", "CAN-Geschwindigkeit:", "Скорость CAN:"},
    {"autoConnect", "Połącz automatycznie", "Connect automatically", "Automatisch verbinden", "Подключить автоматически"},
    {"repairDriver", "Napraw / zainstaluj sterownik", "Repair / install driver", "Treiber reparieren / installieren",
     "Исправить / установить драйвер"},
    {"busProfile", "Profil magistrali:", "Bus profile:", "Busprofil:", "Профиль шины:"},
    {"vehicleProfile", "Profil pojazdu:", "Vehicle profile:", "Fahrzeugprofil:", "Профиль автомобиля:"},
    {"disconnect", "Rozłącz", "Disconnect", "Trennen", "Отключить"},
    {"reloadMap", "Przeładuj mapę sygnałów", "Reload signal map", "Signalzuordnung neu laden", "Перезагрузить карту"},
    {"batteryRefresh", "Odśwież", "Refresh", "Aktualisieren", "Обновить"},
    {"batteryReport", "Raport baterii (PDF)", "Battery report (PDF)", "Batteriebericht (PDF)", "Отчёт о батарее (PDF)"},
    {"bmsStart", "Uruchom BMS", "Start BMS", "BMS starten", "Запустить BMS"},
    {"simulator", "Symulator", "Simulator", "Simulator", "Симулятор"},
    {"voltageGroups", "Napięcia grup ogniw", "Cell group voltages", "Zellgruppenspannungen", "Напряжения групп ячеек"},
    {"batteryPackVoltage", "Napięcie pakietu", "Pack voltage", "Packspannung", "Напряжение батареи"},
    {"current", "Prąd", "Current", "Strom", "Ток"},
    {"power", "Moc", "Power", "Leistung", "Мощность"},
    {"min", "Min", "Min", "Min", "Мин."},
    {"max", "Max", "Max", "Max", "Макс."},
    {"delta", "Delta", "Delta", "Delta", "Дельта"},
    {"temp", "Temperatura", "Temperature", "Temperatur", "Температура"},
    {"bmsStatus", "Stan BMS", "BMS status", "BMS-Status", "Состояние BMS"},
    {"vitalsTitle", "VITALS — parametry pojazdu", "VITALS — vehicle values", "VITALS — Fahrzeugwerte",
     "VITALS — параметры автомобиля"},
    {"vitalsInfo", "Najważniejsze wartości odczytane z ramek CAN pojazdu, odświeżane na żądanie.",
     "The key values read from the vehicle's CAN frames, refreshed on request.",
     "Die wichtigsten Werte aus den CAN-Frames des Fahrzeugs, auf Anforderung aktualisiert.",
     "Основные значения из CAN-кадров автомобиля, обновляются по запросу."},
    {"vitalsRefresh", "Odśwież i zapisz", "Refresh and save", "Aktualisieren und speichern", "Обновить и сохранить"},
    {"vitalsOpenFolder", "Otwórz folder", "Open folder", "Ordner öffnen", "Открыть папку"},
    {"saveViewPDF", "Zapisz widok (PDF)", "Save view (PDF)", "Ansicht speichern (PDF)", "Сохранить вид (PDF)"},
    {"proceduresTitle", "Procedury serwisowe", "Service procedures", "Serviceprozeduren", "Сервисные процедуры"},
    {"proceduresInfo",
     "Procedury wysyłają ramki do pojazdu. Uruchamiaj je tylko na postoju, z zapiętym zasilaniem 12 V.",
     "Procedures send frames to the vehicle. Run them only with the car parked and 12 V supply connected.",
     "Prozeduren senden Frames an das Fahrzeug. Nur im Stand und mit angeschlossener 12-V-Versorgung ausführen.",
     "Процедуры отправляют кадры в автомобиль. Запускайте их только на стоянке с подключённым питанием 12 В."},
    {"procedurePlatform", "Platforma: —", "Platform: —", "Plattform: —", "Платформа: —"},
    {"procedureClearDTC", "Kasuj kody błędów", "Clear fault codes", "Fehlercodes löschen", "Стереть коды ошибок"},
    {"procedurePurge3Y", "Odpowietrzanie chłodzenia 3/Y", "Coolant purge 3/Y", "Kühlmittel entlüften 3/Y",
     "Прокачка охлаждения 3/Y"},
    {"procedurePurgeSX", "Odpowietrzanie chłodzenia S/X", "Coolant purge S/X", "Kühlmittel entlüften S/X",
     "Прокачка охлаждения S/X"},
    {"procedureFinish", "Zakończ procedurę", "Finish procedure", "Prozedur beenden", "Завершить процедуру"},
    {"procedureOpenLogs", "Otwórz logi procedur", "Open procedure logs", "Prozedurprotokolle öffnen",
     "Открыть журналы процедур"},
    {"procedureStatus", "Status: brak aktywnej procedury", "Status: no procedure running", "Status: keine Prozedur aktiv",
     "Статус: нет активной процедуры"},
    {"alertsTitle", "Alerty serwisowe", "Service alerts", "Servicewarnungen", "Сервисные предупреждения"},
    {"alertsInfo", "Aktywne alerty i kody zgłaszane przez moduły pojazdu.",
     "Active alerts and codes reported by the vehicle's modules.",
     "Aktive Warnungen und Codes, die die Steuergeräte des Fahrzeugs melden.",
     "Активные предупреждения и коды, сообщаемые блоками автомобиля."},
    {"liveTitle", "Dane na żywo", "Live data", "Live-Daten", "Живые данные"},
    {"liveInfo", "Wartości zdekodowane z ramek CAN, w tym z Twojej mapy sygnałów.",
     "Values decoded from CAN frames, including those of your signal map.",
     "Aus CAN-Frames dekodierte Werte, auch die Ihrer Signalzuordnung.",
     "Значения, декодированные из CAN-кадров, включая вашу карту сигналов."},
    {"canTitle", "Rejestrator ramek CAN", "CAN frame recorder", "CAN-Frame-Rekorder", "Запись CAN-кадров"},
    {"filterID", "Filtr ID (hex, puste = wszystkie):", "ID filter (hex, empty = all):", "ID-Filter (hex, leer = alle):",
     "Фильтр ID (hex, пусто = все):"},
    {"startListen", "Start podsłuchu", "Start listening", "Mitschnitt starten", "Начать прослушивание"},
    {"stop", "Stop", "Stop", "Stopp", "Стоп"},
    {"saveCSV", "Zapisz CSV", "Save CSV", "CSV speichern", "Сохранить CSV"},
    {"clear", "Wyczyść", "Clear", "Leeren", "Очистить"},
    {"sessionsTitle", "Sesje i pliki", "Sessions and files", "Sitzungen und Dateien", "Сессии и файлы"},
    {"sessionsInfo", "Zapisane sesje CAN w folderze Dokumenty.", "Saved CAN sessions in the Documents folder.",
     "Gespeicherte CAN-Sitzungen im Ordner Dokumente.", "Сохранённые CAN-сессии в папке «Документы»."},
    {"saveSession", "Zapisz sesję", "Save session", "Sitzung speichern", "Сохранить сессию"},
    {"exportHTML", "Eksportuj HTML", "Export HTML", "HTML exportieren", "Экспорт HTML"},
    {"openLogs", "Otwórz folder sesji", "Open sessions folder", "Sitzungsordner öffnen", "Открыть папку сессий"},
    {"openConfig", "Otwórz folder programu", "Open program folder", "Programmordner öffnen", "Открыть папку программы"},
    {"usbChecking", "Sprawdzanie interfejsu USB…", "Checking USB interface…", "USB-Interface wird geprüft…",
     "Проверка USB-интерфейса…"},
    {"readyPassive", "Gotowy — tryb pasywny", "Ready — passive mode", "Bereit — passiver Modus", "Готов — пассивный режим"},
    {"dashVehicle", "Pojazd: —", "Vehicle: —", "Fahrzeug: —", "Автомобиль: —"},
    {"dashLegend", "Lampka: czerwona — brak USB, żółta — interfejs bez danych, zielona — auto połączone",
     "Lamp: red — no USB, yellow — interface without data, green — car connected",
     "Lampe: rot — kein USB, gelb — Interface ohne Daten, grün — Fahrzeug verbunden",
     "Индикатор: красный — нет USB, жёлтый — интерфейс без данных, зелёный — авто подключено"},
    {"connMonitor", "Monitor USB działa w tle", "The USB monitor runs in the background",
     "Der USB-Monitor läuft im Hintergrund", "USB-монитор работает в фоне"},
    {"connPassive", "Tryb pasywny: program tylko słucha magistrali CAN",
     "Passive mode: the program only listens to the CAN bus", "Passiver Modus: das Programm hört nur den CAN-Bus mit",
     "Пассивный режим: программа только слушает шину CAN"},
    {"infoTitle", "Informacje", "Information", "Informationen", "Информация"},
    {"infoAboutProgram", "O programie", "About the program", "Über das Programm", "О программе"},
    {"infoInstruction", "Instrukcja obsługi", "User manual", "Bedienungsanleitung", "Руководство пользователя"},
    {"infoLicense", "Licencja", "Licence", "Lizenz", "Лицензия"},
    {"settingsTitle", "Ustawienia", "Settings", "Einstellungen", "Настройки"},
    {"themeLabel", "Motyw interfejsu:", "Interface theme:", "Oberflächendesign:", "Тема интерфейса:"},
    {"smtpReportsTitle", "Wysyłka raportów e-mail", "E-mail delivery of reports", "E-Mail-Versand der Berichte",
     "Отправка отчётов по e-mail"},
    {"smtpReportsInfo",
     "Raport baterii jest po zapisaniu PDF wysyłany w tle na adres odbiorcy poniżej.",
     "Once its PDF is saved, the battery report is e-mailed in the background to the recipient below.",
     "Nach dem Speichern des PDF wird der Batteriebericht im Hintergrund an den Empfänger unten gesendet.",
     "После сохранения PDF отчёт о батарее отправляется в фоне получателю ниже."},
    {"smtpRecipientLabel", "Odbiorca raportów:", "Report recipient:", "Berichtsempfänger:", "Получатель отчётов:"},
    {"smtpSaveRecipient", "Zapisz odbiorcę", "Save recipient", "Empfänger speichern", "Сохранить получателя"},
    {"smtpPasswordLabel", "Hasło skrzynki nadawczej:", "Sending mailbox password:", "Passwort des Absenderpostfachs:",
     "Пароль ящика отправителя:"},
    {"smtpSavePassword", "Zapisz hasło", "Save password", "Passwort speichern", "Сохранить пароль"},
    {"settingsBrightness", "Jasność i motyw", "Brightness and theme", "Helligkeit und Design", "Яркость и тема"},
    {"settingsAdmin", "Administrator", "Administrator", "Administrator", "Администратор"},
    {"settingsBack", "← Wróć", "← Back", "← Zurück", "← Назад"},
    {"adminPassword", "Hasło administratora:", "Administrator password:", "Administratorpasswort:",
     "Пароль администратора:"},
    {"adminLogin", "Zaloguj", "Sign in", "Anmelden", "Войти"},
    {"adminForgot", "Nie pamiętam hasła", "Forgot password", "Passwort vergessen", "Забыли пароль"},
    {"adminNewPassword", "Nowe hasło administratora:", "New administrator password:", "Neues Administratorpasswort:",
     "Новый пароль администратора:"},
    {"adminChangePassword", "Zmień hasło", "Change password", "Passwort ändern", "Сменить пароль"},
    {"adminResetCode", "Kod resetu z e-maila:", "Reset code from the e-mail:", "Rücksetzcode aus der E-Mail:",
     "Код сброса из письма:"},
    {"adminResetPassword", "Nowe hasło:", "New password:", "Neues Passwort:", "Новый пароль:"},
    {"adminResetApply", "Ustaw nowe hasło", "Set new password", "Neues Passwort setzen", "Установить пароль"},
    {"smtpTest", "Wyślij testowy e-mail", "Send test e-mail", "Test-E-Mail senden", "Отправить тестовое письмо"},
    {"adminLogout", "Wyloguj administratora", "Sign out administrator", "Administrator abmelden",
     "Выйти из режима администратора"},
    {"themeLight", "Jasny", "Light", "Hell", "Светлая"},
    {"themeDark", "Ciemny", "Dark", "Dunkel", "Тёмная"},
};

// The administrator and mail area has no Czech wording: those keys show English.
constexpr CzechText kCzech[] = {
    {"copyright", "© Tarnwick Diagnostics\r\nVšechna práva vyhrazena"},
    {"lampRed", "ŽÁDNÉ USB ZAŘÍZENÍ"},
    {"lampYellow", "ROZHRANÍ V USB"},
    {"lampGreen", "PROGRAM + VOZIDLO PŘIPOJENO"},
    {"navDashboard", "⌂  Přehled"},
    {"navConnection", "↔  Připojení"},
    {"navBattery3Y", "▣  HV baterie 3/Y"},
    {"navBatterySX", "▣  HV baterie S/X"},
    {"navVitals", "♥  VITALS"},
    {"navProcedures", "▶  Procedury"},
    {"navAlerts", "⚠  Výstrahy"},
    {"navLive", "≡  Živá data"},
    {"navCAN", "●  Záznam CAN"},
    {"navSessions", "▤  Relace"},
    {"navInfo", "ⓘ  Informace"},
    {"navSettings", "⚙  Nastavení"},
    {"dashboardSubtitle", "Stav rozhraní, vozidla a vysokonapěťové baterie na jednom místě"},
    {"dashConnection", "PŘIPOJENÍ"},
    {"dashBattery3Y", "HV BATERIE 3/Y"},
    {"dashBatterySX", "HV BATERIE S/X"},
    {"dashVitals", "VITALS"},
    {"dashProcedures", "PROCEDURY"},
    {"dashAlerts", "VÝSTRAHY"},
    {"dashLive", "ŽIVÁ DATA"},
    {"dashCAN", "ZÁZNAM CAN"},
    {"dashSessions", "RELACE"},
    {"connectionTitle", "Připojení rozhraní J2534"},
    {"connectionAutoInfo", "Program sám najde rozhraní v USB, otevře kanál CAN a čeká na rámce z vozidla."},
    {"red", "ČERVENÁ"},
    {"yellow", "ŽLUTÁ"},
    {"green", "ZELENÁ"},
    {"redDesc", "žádné rozhraní v USB"},
    {"yellowDesc", "rozhraní v USB, žádná data z vozidla"},
    {"greenDesc", "program, rozhraní a vozidlo připojeny"},
    {"canSpeed", "Rychlost CAN:"},
    {"autoConnect", "Připojit automaticky"},
    {"repairDriver", "Opravit / nainstalovat ovladač"},
    {"busProfile", "Profil sběrnice:"},
    {"disconnect", "Odpojit"},
    {"reloadMap", "Znovu načíst mapu signálů"},
    {"batteryRefresh", "Obnovit"},
    {"batteryReport", "Zpráva o baterii (PDF)"},
    {"bmsStart", "Spustit BMS"},
    {"simulator", "Simulátor"},
    {"voltageGroups", "Napětí skupin článků"},
    {"batteryPackVoltage", "Napětí sady"},
    {"current", "Proud"},
    {"power", "Výkon"},
    {"min", "Min"},
    {"max", "Max"},
    {"delta", "Delta"},
    {"temp", "Teplota"},
    {"bmsStatus", "Stav BMS"},
    {"vitalsTitle", "VITALS — hodnoty vozidla"},
    {"vitalsInfo", "Nejdůležitější hodnoty z rámců CAN vozidla, obnovované na požádání."},
    {"vitalsRefresh", "Obnovit a uložit"},
    {"vitalsOpenFolder", "Otevřít složku"},
    {"saveViewPDF", "Uložit pohled (PDF)"},
    {"proceduresTitle", "Servisní procedury"},
    {"proceduresInfo", "Procedury posílají rámce do vozidla. Spouštějte je jen při stání a s připojeným napájením 12 V."},
    {"procedurePlatform", "Platforma: —"},
    {"procedureClearDTC", "Smazat chybové kódy"},
    {"procedurePurge3Y", "Odvzdušnění chlazení 3/Y"},
    {"procedurePurgeSX", "Odvzdušnění chlazení S/X"},
    {"procedureFinish", "Ukončit proceduru"},
    {"procedureOpenLogs", "Otevřít záznamy procedur"},
    {"procedureStatus", "Stav: žádná aktivní procedura"},
    {"alertsTitle", "Servisní výstrahy"},
    {"alertsInfo", "Aktivní výstrahy a kódy hlášené moduly vozidla."},
    {"liveTitle", "Živá data"},
    {"liveInfo", "Hodnoty dekódované z rámců CAN, včetně vaší mapy signálů."},
    {"canTitle", "Záznam rámců CAN"},
    {"filterID", "Filtr ID (hex, prázdné = vše):"},
    {"startListen", "Spustit odposlech"},
    {"stop", "Stop"},
    {"saveCSV", "Uložit CSV"},
    {"clear", "Vymazat"},
    {"sessionsTitle", "Relace a soubory"},
    {"sessionsInfo", "Uložené relace CAN ve složce Dokumenty."},
    {"saveSession", "Uložit relaci"},
    {"exportHTML", "Export HTML"},
    {"openLogs", "Otevřít složku relací"},
    {"openConfig", "Otevřít složku programu"},
    {"usbChecking", "Kontrola USB rozhraní…"},
    {"readyPassive", "Připraveno — pasivní režim"},
    {"dashVehicle", "Vozidlo: —"},
    {"dashLegend", "Kontrolka: červená — bez USB, žlutá — rozhraní bez dat, zelená — vozidlo připojeno"},
    {"connMonitor", "Monitor USB běží na pozadí"},
    {"connPassive", "Pasivní režim: program jen poslouchá sběrnici CAN"},
    {"infoTitle", "Informace"},
    {"infoAboutProgram", "O programu"},
    {"infoInstruction", "Návod k obsluze"},
    {"infoLicense", "Licence"},
    {"settingsTitle", "Nastavení"},
    {"themeLabel", "Motiv rozhraní:"},
    {"smtpRecipientLabel", "Příjemce zpráv:"},
    {"smtpSaveRecipient", "Uložit příjemce"},
    {"themeLight", "Světlý"},
    {"themeDark", "Tmavý"},
};

// The lookup index over both tables. It holds no wording of its own, only pointers and views into
// constant data, so building it copies no text, and threads can share it without a lock once it is
// built.
struct Tables {
  // Points at the whole row instead of one wording, so one search serves each of the four
  // languages stored there. The pointers stay valid because kTexts is a constant array that is
  // neither moved nor resized.
  std::map<std::string_view, const KeyedText*> texts;
  // Key to wording directly, as a Czech row has nothing else to offer. It has fewer entries than
  // texts: "vehicleProfile" is in texts but not here.
  std::map<std::string_view, std::string_view> czech;
};

// Returns the one index, building it when first asked; later calls cost only the check that it
// exists. The reference stays valid until the program's static objects are destroyed, so callers
// use it without copying the maps.
const Tables& tables() {
  // The language guarantees that a local static is initialized once: if two threads ask for a
  // first text together, one runs the lambda and the other waits for it. Building on demand also
  // means that a lookup made while another file's globals are being set up finds a finished index,
  // as the tables themselves are compile-time constants.
  static const Tables t = [] {
    Tables built;
    // emplace leaves an existing entry alone, so of two rows with the same key the first one
    // counts and the second is ignored without notice; textKeys would still list the key twice.
    // The address is that of the array element, which is why the loop variable has to be a
    // reference: the address of a copy would dangle after each pass.
    for (const KeyedText& row : kTexts) built.texts.emplace(row.key, &row);
    // Here too the first of two rows with the same key wins. The wording is stored as a view, a
    // pointer and a length, so this loop needs no address of the row.
    for (const CzechText& row : kCzech) built.czech.emplace(row.key, row.cs);
    // The maps can leave the lambda with built, because their entries refer to the constant tables
    // and not to built itself.
    return built;
  }();
  return t;
}

}  // namespace

// Reads the current language anew at each call. Texts fetched one after another can therefore come
// out in two languages if the language changes between the calls; a caller that needs a consistent
// set reads the number once and uses trIn.
std::string tr(std::string_view key) { return trIn(key, languageIndex()); }

// Looks a key up for a given language in two steps: first the row, then the wording in it. For
// example "stop" gives "Stopp" in language 2, and "navSettings" gives "⚙  Настройки" in language
// 3. Called from the function passed to textInEveryLanguage, it yields a LocalizedText with the
// wordings of all five languages. The result is a string of its own, so the caller may change or
// keep it.
std::string trIn(std::string_view key, int language) {
  const Tables& t = tables();
  const auto it = t.texts.find(key);
  // An unknown key is not an error: the key itself is returned, whatever the language, so a gap
  // shows up as the raw key. This also means a caller cannot tell from the result alone whether
  // the key was found.
  if (it == t.texts.end()) return std::string(key);
  const KeyedText& row = *it->second;
  // languageSlot turns a number outside 1..4 into 0, so 7 and -1 both reach the default branch and
  // give Polish. A further language would need a wider range there, a column or table of its own
  // and a case here; until then its number reads as Polish as well.
  switch (languageSlot(language)) {
    case 1: return std::string(row.en);
    case 2: return std::string(row.de);
    case 3: return std::string(row.ru);
    // The braces give cs a scope of its own; without them the jump to default would cross its
    // initialization, which does not compile.
    case 4: {
      // This second search is made for Czech alone; the other languages are served by the row
      // already found.
      const auto cs = t.czech.find(key);
      // The fallback is decided key by key: "smtpRecipientLabel" has a Czech row and gives
      // "Příjemce zpráv:", while "smtpPasswordLabel" has none and gives "Sending mailbox
      // password:". Polish, the fallback for an unknown language number, is not used here.
      return std::string(cs != t.czech.end() ? cs->second : row.en);
    }
    // Slot 0 ends up here; having it as the default also means that each path through the switch
    // returns a string.
    default: return std::string(row.pl);
  }
}

// Lists the keys of the main table, which is enough to reach each text, since a Czech row alone
// cannot be looked up. A caller can walk them and call trIn for each key and language.
std::vector<std::string_view> textKeys() {
  std::vector<std::string_view> keys;
  for (const KeyedText& row : kTexts) keys.push_back(row.key);
  return keys;
}

}  // namespace twk
