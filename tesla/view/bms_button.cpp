/*
 * Answers a press of the battery page's BMS button with one of three outcomes: it explains why the
 * 0x333 request may not run, stops a running request, or asks the user and starts one. The
 * interlock result is taken once per press and then drives a chain of early returns, in which the
 * first matching condition ends the press. The show helpers put up translated message boxes and
 * change no request state. Whether a request is running is read from bmsRequestActive, where 1
 * means active.
 */
#include "tesla/view/bms_button.h"

#include "services/dialogs.h"
#include "services/language.h"
#include "services/status.h"
#include "link/active_connection.h"
#include "tesla/bms_request.h"

namespace twk {
namespace {


// The texts go in the order Polish, English, German, Russian, Czech, as in the other
// localizedStatus calls here. Three of the four information boxes take their title from this
// function, so those titles change together.
std::string bmsCaption() { return localizedStatus("Dane BMS", "BMS data", "BMS-Daten", "Данные BMS", "Data BMS"); }

void showRenaultInfo() {
  // Adjacent string literals join into one argument, so a comma may stand only after the last
  // literal of a language. One comma too many or too few changes the number of arguments or gives
  // a language the wrong text.
  showMessage(
      bmsCaption(),
      localizedStatus(
          "Przycisk Dane BMS pozostaje funkcją Tesli. W profilu Renault oddzielny sterownik LBC automatycznie wykonuje "
          "wyłącznie odczytowe zapytania 0x21 (Phase 1) lub UDS 0x22 (Phase 2) i zasila wspólny BatterySnapshot. "
          "Zapisz sesję, aby wyeksportować RX i odczytowe TX.",
          "The BMS Data button remains a Tesla function. In Renault mode a separate LBC driver automatically performs "
          "read-only 0x21 (Phase 1) or UDS 0x22 (Phase 2) polling and feeds the common BatterySnapshot. Save the "
          "session to export RX and read-only TX frames.",
          "Die Schaltfläche BMS-Daten bleibt eine Tesla-Funktion. Im Renault-Modus führt ein separater LBC-Treiber "
          "automatisch ausschließlich lesende Abfragen 0x21 (Phase 1) bzw. UDS 0x22 (Phase 2) aus und speist den "
          "gemeinsamen BatterySnapshot. Speichern Sie die Sitzung, um RX- und lesende TX-Frames zu exportieren.",
          "Кнопка Данные BMS остаётся функцией Tesla. В режиме Renault отдельный драйвер LBC автоматически "
          "выполняет только запросы чтения 0x21 (Phase 1) или UDS 0x22 (Phase 2) и наполняет общий "
          "BatterySnapshot. Сохраните сеанс для экспорта RX-кадров и TX-кадров чтения.",
          "Tlačítko Data BMS zůstává funkcí Tesla. V režimu Renault samostatný ovladač LBC automaticky provádí "
          "pouze čtecí dotazy 0x21 (Phase 1) nebo UDS 0x22 (Phase 2) a plní společný BatterySnapshot. Uložte "
          "relaci pro export RX rámců a čtecích TX rámců."),
      kInformationBox);
}

void showLegacySXInfo() {
  // Serves as both the English and the Czech text of the call below, so an edit here changes both.
  const std::string en =
      "Tesla Model S/X 2012–2020: 0x6F2 group voltages are read passively. The program does not send the 0x333 "
      "request used by Model 3/Y.";
  // This box lists its own title texts, so a change made in bmsCaption does not reach it.
  showMessage(localizedStatus("Dane BMS", "BMS data", "BMS-Daten", "Данные BMS", "BMS data"),
              localizedStatus("Tesla Model S/X 2012–2020: napięcia grup 0x6F2 są odczytywane pasywnie. Program nie "
                              "wysyła żądania 0x333 przeznaczonego dla Model 3/Y.",
                              en,
                              "Tesla Model S/X 2012–2020: Die 0x6F2-Gruppenspannungen werden passiv gelesen. Das "
                              "Programm sendet keine für Model 3/Y bestimmte 0x333-Anforderung.",
                              "Tesla Model S/X 2012–2020: напряжения групп 0x6F2 считываются пассивно. Программа не "
                              "отправляет запрос 0x333, предназначенный для Model 3/Y.",
                              en),
              kInformationBox);
}

// Another make's profile: the 0x333 request belongs to the Tesla Model 3/Y.
void showOtherMakeInfo() {
  showMessage(bmsCaption(),
              localizedStatus("Przycisk Dane BMS jest funkcją Tesli Model 3/Y. W profilu innej marki program nie "
                              "wysyła żądania 0x333.",
                              "The BMS Data button is a Tesla Model 3/Y function. In another make's profile the "
                              "program does not send the 0x333 request.",
                              "Die Schaltfläche BMS-Daten ist eine Funktion des Tesla Model 3/Y. Im Profil einer "
                              "anderen Marke sendet das Programm keine 0x333-Anforderung.",
                              "Кнопка Данные BMS — функция Tesla Model 3/Y. В профиле другой марки программа не "
                              "отправляет запрос 0x333.",
                              "Tlačítko Data BMS je funkcí Tesla Model 3/Y. V profilu jiné značky program "
                              "požadavek 0x333 neodesílá."),
              kInformationBox);
}

// Platform not confirmed: a Model 3/Y VIN or the manual Model 3/Y profile is needed.
void showNo3YEvidenceInfo() {
  showMessage(bmsCaption(),
              localizedStatus("Żądanie 0x333 jest wysyłane tylko do potwierdzonej Tesli Model 3/Y: po odczycie VIN "
                              "Model 3 lub Model Y albo w ręcznie wybranym profilu Tesla Model 3/Y. Poczekaj na "
                              "odczyt VIN lub wybierz profil.",
                              "The 0x333 request is sent only to a confirmed Tesla Model 3/Y: after a Model 3 or "
                              "Model Y VIN was read, or in the manually chosen Tesla Model 3/Y profile. Wait for the "
                              "VIN or choose the profile.",
                              "Die 0x333-Anforderung wird nur an ein bestätigtes Tesla Model 3/Y gesendet: nach dem "
                              "Lesen einer Model-3- oder Model-Y-VIN oder im manuell gewählten Profil Tesla Model "
                              "3/Y. Warten Sie auf die VIN oder wählen Sie das Profil.",
                              "Запрос 0x333 отправляется только подтверждённой Tesla Model 3/Y: после чтения VIN "
                              "Model 3 или Model Y либо в вручную выбранном профиле Tesla Model 3/Y. Дождитесь VIN "
                              "или выберите профиль.",
                              "Požadavek 0x333 se odesílá pouze potvrzené Tesle Model 3/Y: po načtení VIN Model 3 "
                              "nebo Model Y, nebo v ručně zvoleném profilu Tesla Model 3/Y. Počkejte na VIN nebo "
                              "zvolte profil."),
              kInformationBox);
}

}  // namespace

void toggleBMSLoggingRequest() {
  // The inputs are read once, so the tests below all judge the same moment. The result names a
  // single reason, which is why the tests compare for equality and why their order decides what
  // the user is told.
  const BMSInterlock il = checkBMSInterlocks(currentBMSInterlockInputs());
  // The three vehicle refusals come before the connection test, so nobody is told to connect an
  // interface for a vehicle that would then be refused.
  if (il == BMSInterlock::RenaultProfile) return showRenaultInfo();
  if (il == BMSInterlock::OtherMakeProfile) return showOtherMakeInfo();
  if (il == BMSInterlock::LegacySX) return showLegacySXInfo();
  // A running request is stopped without a question. This test stands before the evidence,
  // connection and standing tests, so losing the platform evidence, the CAN reception or the
  // standstill does not keep the button from stopping it.
  if (bmsRequestActive.load() == 1) return stopBMSLoggingRequest("Zatrzymano żądanie danych BMS.");
  if (il == BMSInterlock::No3YEvidence) return showNo3YEvidenceInfo();
  // Both conditions must hold before a start: a loaded connection and a canActive other than 0. A
  // connection that is present while canActive is still 0 leads to the same warning.
  if (!loadActiveConnection() || canActive.load() == 0) {
    showMessage("Dane BMS", "Najpierw połącz interfejs i poczekaj na aktywny odbiór CAN.", kWarningBox);
    return;
  }
  // Tested after the connection, so a user without CAN reception hears about the interface first.
  // The answer goes to the status line and needs no click, unlike the boxes above.
  if (il == BMSInterlock::NotStanding) {
    setStatus(bmsInterlockStatusText(il, false));
    return;
  }
  // Interlock values not handled above arrive here. The request starts only when the question is
  // confirmed; otherwise the press ends with nothing changed and no further message.
  if (askYesNo("Aktywny odczyt napięć BMS",
               "Program uruchomi aktywny odczyt napięć BMS na maksymalnie 5 minut.\r\n\r\nPojazd musi stać. Program "
               "nie steruje stycznikami, nie kasuje błędów i nie programuje sterowników. Kontynuować?",
               kWarningBox)) {
    startBMSLoggingRequest();
  }
}

}  // namespace twk
