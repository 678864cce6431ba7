/*
 * Holds the German edition of the manual in a single function whose body is almost wholly data.
 * The first call fills a static ManualTexts, and that call and later ones return the same object,
 * which nothing changes afterwards. Page titles carry their own numbers and the two notes their
 * own colons, so a page builder must not add them again. The statements about program behaviour
 * are fixed prose with no tie to the settings or procedures they describe. When such behaviour
 * changes, the sentence here has to be changed by hand, and so do its counterparts in the other
 * languages.
 */
#include "report/user_manual_texts.h"

namespace twk {

// Takes no language argument and has no fallback to another language; manualTexts is declared to
// pick German for 2. Any thread may make the first call, since the language guards the building of
// a local static, and from then on the object is read-only. The initialiser must not reach this
// function again, directly or through a helper, because re-entering a static's own initialisation
// is undefined behaviour. Two calls give the same address, so a caller can fetch the reference
// once and use it for all five pages.
const ManualTexts& germanManualTexts() {
  // pageTitles is indexed one below the printed number: page 3 takes pageTitles[2], which reads
  // "3. HV-Batterie, VITALS und Bericht", so moving a page means renumbering the strings too.
  // quickStart has no heading of its own and relies on pageTitles[0]. Joined literals get no space
  // unless one is written: "Tesla-" and "Servicemodus." give "Tesla-Servicemodus.", and a space
  // there would split the compound. In settings, ten literals make five items, divided by the
  // commas alone. In list items a literal ampersand or less-than sign needs its HTML entity; in a
  // heading or table cell the entity itself would show.
  static const ManualTexts texts{
      .code = "de",
      .title = "Bedienungsanleitung",
      .pageWord = "Seite",
      .pageTitles = {"1. Schnellstart", "2. Verbindung und CAN-Bus", "3. HV-Batterie, VITALS und Bericht",
                     "4. Warnungen, Live-Daten und CAN-Recorder", "5. Prozeduren, Sicherheit und Einstellungen"},
      .lead = "Diese Anleitung erzeugt das laufende Programm in der in der Oberfläche gewählten Sprache. Die "
              "Versionsnummer stammt aus dem Programm selbst.",
      .quickStart =
          {
              "Starten Sie das Programm <span class=\"exe\">TarnwickDiagnostics.exe</span>. Der J2534-Treiber der "
              "Schnittstelle muss bereits installiert sein.",
              "Wählen Sie die Sprache auf dem Startbildschirm; sie bleibt nach dem Öffnen einer Marke erhalten.",
              "Verbinden Sie die Schnittstelle MongoosePro JLR / J2534 mit USB und mit der Diagnosebuchse des "
              "Fahrzeugs, schalten Sie die Zündung ein oder READY und schließen Sie andere Programme, die J2534 "
              "nutzen.",
              "Wählen Sie die Marke von Hand: TESLA, RENAULT, NISSAN oder VOLKSWAGEN. Bei einem Tesla wird die "
              "Plattform 3/Y oder Legacy S/X dann aus den CAN-Daten erkannt.",
              "Oder drücken Sie AUTO — WYKRYJ POJAZD (Fahrzeug erkennen): Das Programm bleibt auf dem "
              "Startbildschirm, prüft die Marken nacheinander und öffnet einen Arbeitsbereich erst nach einer "
              "sicheren Bestätigung.",
              "Nutzen Sie im Arbeitsbereich die automatische Verbindung, sofern AUTO nicht schon verbunden hat. "
              "Beurteilen Sie Batterie, VITALS und Live-Daten erst bei grünem Status.",
          },
      .statusColours = {"Statusfarben",
                        {"Farbe", "Bedeutung", "Was tun"},
                        {
                            {"ROT", "Keine aktive Verbindung zur USB-Schnittstelle.",
                             "Schnittstelle anschließen oder, wenn sie schon an USB hängt, die Treiberinstallation "
                             "nutzen."},
                            {"GELB", "Die Schnittstelle ist geöffnet, aber es kommen noch keine Fahrzeugdaten an.",
                             "Kabel, Busprofil und Fahrzeugverbindung prüfen und auf die ersten CAN-Frames warten."},
                            {"GRÜN", "Echte CAN-Frames kommen an.",
                             "Weiter zu HV-Batterie, VITALS, Warnungen oder Live-Daten."},
                        }},
      .basicSettings = {"Grundeinstellungen",
                        {"Einstellung", "Empfehlung"},
                        {
                            {"CAN-Geschwindigkeit",
                             "Die Parameter folgen dem gewählten oder erkannten Markenprofil. Der erste Versuch für "
                             "BMW i3, Renault Zoe, Nissan Leaf, Volkswagen MEB und Kia/Hyundai E-GMP ist CAN mit "
                             "500000 bit/s. Tesla-Einstellungen folgen unverändert dem verifizierten Profil."},
                            {"Busprofil",
                             "OBD-Pins 6/14 für diese Marken; für Tesla das verifizierte Kabel, der Adapter und der "
                             "CAN-Pfad der stabilen Tesla-Plattform. Pins nie während einer Sitzung umschalten."},
                            {"Treiber",
                             "MongoosePro JLR / J2534. Die Treiberinstallation nutzen, wenn das Gerät an USB "
                             "erscheint, sich aber nicht öffnen lässt."},
                        }},
      .passiveRead = {"Prinzip des passiven Lesens",
                      {
                          "Standardmäßig empfängt und dekodiert das Programm nur: Es steuert keine Schütze und "
                          "programmiert keine Steuergeräte.",
                          "Die Taste Start BMS ist eine aktive Funktion für Tesla 3/Y. Im Profil Renault Zoe ist sie "
                          "gesperrt; dort sendet eine eigene Identifikation nur lesende UDS-0x22-Anfragen.",
                          "Kabel, Busprofil oder CAN-Geschwindigkeit innerhalb eines Tests nicht ändern.",
                      }},
      .notGreen = {"Wenn die Verbindung nicht grün wird",
                   {
                       "Prüfen, ob die Schnittstelle an USB erscheint und andere J2534-Programme geschlossen sind.",
                       "Gelb bedeutet: Die Schnittstelle ist geöffnet, aber es kommen keine verlässlichen "
                       "Fahrzeugframes an.",
                       "Busprofil und physische Verbindung prüfen.",
                       "Bei Problemen ein CAN-Recorder-Protokoll speichern und Statusfarbe sowie Busprofil notieren.",
                   }},
      .hvBattery = {"HV-Batterie",
                    {
                        "Die Batterieansicht zeigt den letzten bestätigten vollständigen Spannungssnapshot; ein "
                        "teilweise empfangener neuer Zyklus ändert die Gruppenzahl nicht.",
                        "Tesla 3/Y, Tesla Legacy S/X und Renault Zoe haben eigene Decoder. Renault zeigt eine flache "
                        "Gruppenliste erst nach bestätigter Zuordnung, ohne erfundene Modulaufteilung.",
                        "Minimum, Maximum und Delta stammen aus dem aktuellen vollständigen Spannungssatz.",
                    }},
      .vitals = {"VITALS Basic",
                 {
                     "Ein gesammelter Snapshot der Fahrzeugparameter; n/a bedeutet, dass in der aktuellen Sitzung "
                     "kein verlässlich dekodierter Wert vorliegt.",
                     "BMS, SOC, Spannung, Strom, CAC, DCDC und weitere Werte erscheinen nur mit verifizierter Quelle.",
                     "Der vom Batterie-BMS gemeldete Isolationswert ist nicht der HV-Chain-Wert des Tesla-"
                     "Servicemodus.",
                 }},
      .reportPDF = {"Batteriebericht PDF",
                    {
                        "Der Bericht nutzt einen bestätigten BMS-Snapshot und kann kurz auf vollständige Daten "
                        "warten.",
                        "ENERGY SOH ist die aktuelle nominale Vollenergie geteilt durch BOL; BOL-Werte, die nicht zur "
                        "aktuellen Pack-Energie passen, werden verworfen.",
                        "Eine deutlich gekennzeichnete Schätzung kann einen unzuverlässigen BOL ersetzen.",
                        "Der Bericht wird im Ordner Battery Reports gespeichert und geöffnet.",
                        "Eine Kopie geht im Hintergrund an die zentrale TARNWICK-Adresse; ein Mailfehler verhindert "
                        "weder das Speichern noch das Öffnen des PDF.",
                    }},
      .important = {"Wichtig:",
                    "Der Bericht ist ein Diagnosedokument auf Grundlage der verfügbaren Daten. Er ist kein "
                    "Herstellerzertifikat und keine Garantie für die künftige Haltbarkeit der Batterie."},
      .alerts = {"Warnungen / DTC",
                 {
                     "Aktive und kürzlich empfangene Warnungen der unterstützten Decoder und Signalzuordnungen.",
                     "Die Liste ersetzt nicht den Tesla-Servicemodus; bei abweichenden Werten das CAN-Protokoll "
                     "aufbewahren.",
                 }},
      .liveData = {"Live-Daten",
                   {
                       "Aktuelle dekodierte Werte in einer stabilen Liste.",
                       "Neue Signale werden angehängt, ohne die Scrollposition zurückzusetzen.",
                       "Der eingebaute BMS-Decoder arbeitet ohne die lokale signal_map.json, die Signale ergänzen "
                       "kann.",
                   }},
      .recorder = {"CAN-Recorder",
                   {
                       "Rohe CAN-Frames werden aufgezeichnet; der ID-Filter grenzt die Ansicht ein, ohne die "
                       "Aufzeichnung anzuhalten.",
                       "Bei einem Problem die CSV und einen Screenshot speichern.",
                       "Die Sitzung nicht vor dem Speichern leeren, wenn VIN, Spannung, Isolation oder ein anderer "
                       "Wert instabil war.",
                   }},
      .sessions = {"Sitzungen / Berichte",
                   {
                       "CAN-Sitzung speichern sowie Protokoll- und Konfigurationsordner öffnen. Eine Renault-Sitzung "
                       "speichert ein CAN-Rohdatenpaket, ID-Statistiken, das Discovery-JSON, den Batteriesnapshot "
                       "und eine Profilkopie.",
                       "Der HTML-Sitzungsbericht ist vom PDF-Batteriebericht getrennt.",
                   }},
      .procedures = {"Aktive Prozeduren",
                     {
                         "Prozeduren sind vom passiven Lesen getrennt und im Profil Renault Zoe alle gesperrt; eine "
                         "Tesla-Prozedur braucht die bestätigte Plattform und die Servicebedingungen.",
                         "CAN/J2534 und DoIP/UDS haben getrennte Transportwege; nicht verifizierte Befehlsprofile "
                         "bleiben gesperrt.",
                         "Die Snapshots VORHER/NACHHER und das TX/RX-Protokoll helfen, eine Prozedur zu beurteilen.",
                     }},
      .settings = {"Einstellungen",
                   {
                       "Die Taste Helligkeit und Design stellt das Erscheinungsbild ein.",
                       "Die Administratoreinstellungen sind passwortgeschützt und enthalten die Mailkonfiguration "
                       "der Berichte, die Änderung des Postfachpassworts und einen Sendetest.",
                       "Das Administratorpasswort wird als gesalzener Hash gespeichert; das überschreibende "
                       "Postfachpasswort schützt der Windows-Datenschutz.",
                       "Das Postfachpasswort kommt mit der Konfiguration der Installation; ein vom Administrator "
                       "gespeichertes Passwort tritt an seine Stelle.",
                       "Die Funktion für vergessene Passwörter erzeugt einen einmaligen, 30 Minuten gültigen Code und "
                       "sendet die Anfrage über das Berichtspostfach an das Reset-Postfach; mit dem bestätigten Code "
                       "lässt sich ein neues Administratorpasswort setzen.",
                   }},
      .safety = {"Sicherheitsregeln",
                 {
                     "HV-Diagnose erfordert qualifiziertes Personal, das die Sicherheitsverfahren kennt.",
                     "n/a ist nicht null.",
                     "Keine aktive Funktion auf nicht verifizierten Frames oder beliebigen CAN/UDS-Nutzdaten.",
                     "Ungewöhnliche Werte mit anderen verlässlichen Quellen vergleichen und das Sitzungsprotokoll "
                     "aufbewahren.",
                 }},
      .support = {"Diagnoseunterstützung:",
                  "Programmversion, VIN, Plattform sowie verwendete Schnittstelle und Busprofil angeben und eine "
                  "CAN-Recorder-CSV und einen Screenshot des betroffenen Reiters beifügen."},
  };
  // The result is shared and owned by the function, so a caller neither frees nor edits it.
  // Adapting a text for one page needs a copy of the struct; that duplicates the vectors, while
  // each view goes on pointing at the original literal. A string_view does not promise a closing
  // zero byte, so code that takes these texts should use data() together with size(). Sizes are in
  // bytes: "GRÜN" is four letters but five bytes in UTF-8, which matters to a column width or a
  // cut taken from size().
  return texts;
}

}  // namespace twk
