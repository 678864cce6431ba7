/*
 * Holds the fixed wording of the battery report in Polish, English, German and Russian, in that
 * order. Position alone decides the language, so two swapped strings still compile and show up
 * only as wrong text on the page. There is no code to run and no state to change: the sets are
 * compile-time constants that can be read in any order. The short sets are titles, labels and
 * status words, and the long ones are notes that state what the numbers mean and where the data
 * goes. A text that ends in a colon with a space or a line break is only an opening, and the
 * caller has to append the value. The wording also carries promises about the report, so a change
 * in behaviour may need a change here in all four languages.
 */
#pragma once
// Every text set of the battery report, its printer and its command. Each is
// written once here so that the pages and the Czech table use the very same
// Polish key.
#include "report/report_texts.h"

namespace twk::rt {

// Document and page frame.
inline constexpr ReportText kDocumentTitle{"TARNWICK - Raport baterii HV", "TARNWICK - HV Battery Report",
                                           "TARNWICK - HV-Batteriebericht", "TARNWICK - Отчёт по HV-батарее"};
// The literals are narrow strings, so their size counts bytes and not letters. In UTF-8 the Polish
// word here has 6 letters and 6 bytes, while the Russian one has 5 letters and 10 bytes. Padding,
// cutting or centring by size() would therefore go wrong outside plain ASCII. The file must also
// be read and compiled as UTF-8, or the accented and Cyrillic letters come out garbled.
inline constexpr ReportText kReportWord{"Raport", "Report", "Bericht", "Отчёт"};
// A bare word without a trailing space, unlike the notes that end in "ID: ". Code that puts a
// number after it has to add the space itself, as page 2 would otherwise read "Strona2".
inline constexpr ReportText kPageWord{"Strona", "Page", "Seite", "Страница"};
// The bar and the program name are part of the text and stay the same in each language; only the
// part after the bar is translated.
inline constexpr ReportText kFooterLine{
    "TARNWICK Diagnostics | Raport diagnostyczny baterii HV", "TARNWICK Diagnostics | HV battery diagnostic report",
    "TARNWICK Diagnostics | Diagnosebericht HV-Batterie", "TARNWICK Diagnostics | Диагностический отчёт HV-батареи"};

// Page titles.
inline constexpr ReportText kPage1Title{"RAPORT BATERII HV", "HV BATTERY REPORT", "HV-BATTERIEBERICHT",
                                        "ОТЧЁТ ПО HV-БАТАРЕЕ"};
// Titles are typed in capitals and not converted by code. A byte-wise toupper would leave letters
// such as "ż", "ä" or the Cyrillic ones unchanged, because they take more than one byte in UTF-8.
// A new title should be typed in capitals in all four languages too.
inline constexpr ReportText kPage2Title{"DANE TECHNICZNE BATERII", "TECHNICAL BATTERY DATA",
                                        "TECHNISCHE BATTERIEDATEN", "ТЕХНИЧЕСКИЕ ДАННЫЕ БАТАРЕИ"};
inline constexpr ReportText kPage3Title{"DIAGRAM NAPIĘĆ GRUP / CEL", "GROUP / CELL VOLTAGE DIAGRAM",
                                        "GRUPPEN-/ZELLSPANNUNGSDIAGRAMM", "ДИАГРАММА НАПРЯЖЕНИЙ ГРУПП / ЯЧЕЕК"};
inline constexpr ReportText kPage4Title{"ZASTRZEŻENIA I OGRANICZENIA", "DISCLAIMER AND LIMITATIONS",
                                        "HAFTUNGSHINWEIS UND EINSCHRÄNKUNGEN", "ОГОВОРКИ И ОГРАНИЧЕНИЯ"};
// Differs from kManufacturerParameters, which says nearly the same in sentence case with its own
// Polish text. The two are separate keys, so a change to one does not reach the other.
inline constexpr ReportText kManufacturerTitle{"PARAMETRY PRODUCENTA", "MANUFACTURER PARAMETERS",
                                               "HERSTELLERPARAMETER", "ПАРАМЕТРЫ ПРОИЗВОДИТЕЛЯ"};

// Section labels.
inline constexpr ReportText kVehicle{"POJAZD", "VEHICLE", "FAHRZEUG", "АВТОМОБИЛЬ"};
// Capitals mark the section labels, while the row labels further down use sentence case. The case
// belongs to the key: "ŹRÓDŁO" in kSource and "Źródło" in kSourceColumn are different strings and
// need separate translations.
inline constexpr ReportText kResult{"WYNIK", "RESULT", "ERGEBNIS", "РЕЗУЛЬТАТ"};
// English and German happen to share one word here, as they do in kInterpretation and kParameter.
// The repeated string still has to be there, because leaving it out would move the Russian text
// into the German position.
inline constexpr ReportText kRetention{"RETENCJA", "RETENTION", "RETENTION", "СОХРАНЕНИЕ"};
inline constexpr ReportText kChecks{"KONTROLE", "CHECKS", "PRÜFUNGEN", "ПРОВЕРКИ"};
inline constexpr ReportText kAssessment{"OCENA", "ASSESSMENT", "BEWERTUNG", "ОЦЕНКА"};
inline constexpr ReportText kEnergy{"ENERGIA", "ENERGY", "ENERGIE", "ЭНЕРГИЯ"};
inline constexpr ReportText kThermal{"TERMALNE", "THERMAL", "THERMIK", "ТЕМПЕРАТУРА"};
inline constexpr ReportText kVoltages{"NAPIĘCIA", "VOLTAGES", "SPANNUNGEN", "НАПРЯЖЕНИЯ"};
inline constexpr ReportText kAlerts{"ALERTY", "ALERTS", "WARNUNGEN", "ПРЕДУПРЕЖДЕНИЯ"};
inline constexpr ReportText kMethod{"METODA", "METHOD", "METHODE", "МЕТОДИКА"};
// Not interchangeable with kDisclaimer, although both introduce cautions. kNoticeNote says what
// the report does not guarantee, while kDisclaimerNote limits the use of the report in claims and
// legal decisions.
inline constexpr ReportText kNotice{"UWAGA", "NOTICE", "HINWEIS", "ПРИМЕЧАНИЕ"};
inline constexpr ReportText kStatistics{"STATYSTYKI", "STATISTICS", "STATISTIK", "СТАТИСТИКА"};
inline constexpr ReportText kSource{"ŹRÓDŁO", "SOURCE", "QUELLE", "ИСТОЧНИК"};
inline constexpr ReportText kDisclaimer{"ZASTRZEŻENIE", "DISCLAIMER", "HAFTUNGSHINWEIS", "ОГОВОРКА"};
inline constexpr ReportText kInterpretation{"INTERPRETACJA", "INTERPRETATION", "INTERPRETATION", "ИНТЕРПРЕТАЦИЯ"};
inline constexpr ReportText kVerifiedData{"ZWERYFIKOWANE DANE", "VERIFIED DATA", "VERIFIZIERTE DATEN",
                                          "ПРОВЕРЕННЫЕ ДАННЫЕ"};
inline constexpr ReportText kRule{"ZASADA", "RULE", "REGEL", "ПРАВИЛО"};

// Status words.
inline constexpr ReportText kTestRequired{"WYMAGA TESTU", "TEST REQUIRED", "TEST ERFORDERLICH", "ТРЕБУЕТСЯ ТЕСТ"};
// Says that data could be read, not that the values are good. kNoData is its counterpart, and
// kTestRequired covers the case where the outcome still depends on a test.
inline constexpr ReportText kAvailable{"DOSTĘPNE", "AVAILABLE", "VERFÜGBAR", "ДОСТУПНО"};
inline constexpr ReportText kNoData{"BRAK DANYCH", "NO DATA", "KEINE DATEN", "НЕТ ДАННЫХ"};
// For a contactor, open means that the circuit is interrupted and closed means that current can
// flow, the reverse of what a reader may expect of a door or a valve. The Polish and Russian forms
// are plural, to agree with the plural word for contactors in kContactorState, so these words do
// not fit a singular subject.
inline constexpr ReportText kOpen{"OTWARTE", "OPEN", "OFFEN", "ОТКРЫТЫ"};
// The two moving states have words of their own, so that a contactor caught in transition is not
// reported as already open or closed.
inline constexpr ReportText kOpening{"OTWIERANIE", "OPENING", "ÖFFNEN", "ОТКРЫВАЮТСЯ"};
inline constexpr ReportText kClosing{"ZAMYKANIE", "CLOSING", "SCHLIESSEN", "ЗАКРЫВАЮТСЯ"};
inline constexpr ReportText kClosed{"ZAMKNIĘTE", "CLOSED", "GESCHLOSSEN", "ЗАКРЫТЫ"};
// Written in lower case for use inside a line; German keeps the capital because it is a noun. It
// should not be used as a heading in place of kContactorState or kBMSState.
inline constexpr ReportText kStateWord{"stan", "state", "Status", "состояние"};

// Page 1.
inline constexpr ReportText kMakeModel{"Marka / model", "Make / model", "Marke / Modell", "Марка / модель"};
// The row labels hold neither a colon nor a unit. The page has to supply the separator, and the
// value text has to bring its own unit, such as V, A or kWh.
inline constexpr ReportText kPlatform{"Platforma", "Platform", "Plattform", "Платформа"};
inline constexpr ReportText kOdometer{"Przebieg", "Odometer", "Kilometerstand", "Пробег"};
inline constexpr ReportText kInterface{"Interfejs", "Interface", "Schnittstelle", "Интерфейс"};
inline constexpr ReportText kPlatformSource{"Źródło platformy", "Platform source", "Plattformquelle",
                                            "Источник платформы"};
// Tells the reader which kind of SOH is printed. The report knows two kinds, one calculated from
// pack energies and one taken directly from the vehicle, and the footnote chosen has to agree with
// the source named in this row.
inline constexpr ReportText kSOHSource{"Źródło SOH", "SOH source", "SOH-Quelle", "Источник SOH"};
// The Polish, German and Russian texts put the abbreviation BOL next to the full phrase. Later
// labels and notes, such as kInitialBOL and kNoReferenceFootnote, use BOL without explaining it,
// so the abbreviation should stay here.
inline constexpr ReportText kBeginningOfLife{"Początek eksploatacji (BOL)", "Beginning of Life",
                                             "Lebensbeginn (BOL)", "Начало эксплуатации (BOL)"};
// Has exactly the same Polish text as kNominalFullRemaining, while the other three languages
// differ. A lookup by the Polish key cannot tell the two apart, so one Czech wording has to fit
// both. If they ever need different Czech texts, the Polish texts must be made different first.
inline constexpr ReportText kNominalFullPack{"Nominalna energia pełnego pakietu", "Nominal Full Pack",
                                             "Nominale Vollpack-Energie", "Номинальная энергия полного пакета"};
// The word "calculated" has to stay, since it separates a figure worked out by the program from
// one reported by the vehicle, the distinction that kClassificationLegend explains to the reader.
inline constexpr ReportText kDegradation{"Obliczona degradacja", "Calculated degradation", "Berechnete Degradation",
                                         "Расчётная деградация"};
inline constexpr ReportText kFullPackEnergy{"Energia pełnego pakietu", "Full-pack energy", "Vollpack-Energie",
                                            "Энергия полного пакета"};
inline constexpr ReportText kInitialBOL{"Początkowa wartość BOL", "Initial BOL value", "Anfänglicher BOL-Wert",
                                        "Начальное значение BOL"};
// Names a ratio of two energies against the value at the beginning of life. It belongs with the
// calculated result and must not label an SOH that the vehicle reports itself; kReportedSOH is the
// text for that case.
inline constexpr ReportText kRetentionVsBOL{"Retencja energii względem BOL", "Energy retention vs. BOL",
                                            "Energieretention gegenüber BOL", "Сохранение энергии относительно BOL"};
// The counterpart of kRetentionVsBOL for a value taken over from the vehicle. It names the vehicle
// as the origin, so it would be untrue above a figure that the program has calculated. It is also
// much longer than the neighbouring labels and needs room to wrap.
inline constexpr ReportText kReportedSOH{"Stan zdrowia baterii raportowany przez pojazd",
                                         "Battery state of health reported by the vehicle",
                                         "Vom Fahrzeug gemeldeter Batteriezustand",
                                         "Состояние батареи по данным автомобиля"};
inline constexpr ReportText kBMSCommunication{"Komunikacja BMS / platforma", "BMS communication / platform",
                                              "BMS-Kommunikation / Plattform", "Связь с BMS / платформа"};
inline constexpr ReportText kEnergyData{"Dane energetyczne", "Energy data", "Energiedaten", "Энергетические данные"};
inline constexpr ReportText kThermalData{"Dane termiczne", "Thermal data", "Thermische Daten",
                                         "Температурные данные"};
inline constexpr ReportText kGroupVoltages{"Napięcia grup", "Group voltages", "Gruppenspannungen", "Напряжения групп"};
// Close to kAlertsDTCs, whose text adds "/ DTC". They are two keys with two sets of translations,
// so a correction to the shared wording has to be made in both.
inline constexpr ReportText kDecodedAlerts{"Zdekodowane aktywne alerty", "Decoded active alerts",
                                           "Dekodierte aktive Warnungen", "Декодированные активные предупреждения"};
// The short label for the subject that kReadoutScopeNote explains in full sentences.
inline constexpr ReportText kReadoutScope{"Zakres odczytu", "Readout scope", "Umfang der Auslesung",
                                          "Объём считывания"};

// Page 2.
inline constexpr ReportText kBOLPackEnergy{"Energia pakietu na początku eksploatacji", "Beginning of Life Pack Energy",
                                           "Pack-Energie bei Lebensbeginn", "Энергия пакета в начале эксплуатации"};
// The numerator of the ENERGY SOH formula in kClassificationLegend, which quotes the English text
// of this set and of kBOLPackEnergy word for word in all four languages. Renaming either English
// label means changing the formula in each of the four legend strings. Its Polish text is shared
// with kNominalFullPack.
inline constexpr ReportText kNominalFullRemaining{"Nominalna energia pełnego pakietu",
                                                  "Nominal Full Pack Energy Remaining",
                                                  "Verbleibende nominale Vollpack-Energie",
                                                  "Оставшаяся номинальная энергия полного пакета"};
// The energy in the pack now, not the energy of a full pack, so it must not be confused with
// kNominalFullRemaining. Take a pack with 75 kWh at the beginning of life that holds 70 kWh when
// full and is half charged: 70 / 75 gives an SOH of 93.3 %, but the 35 kWh of this row would give
// 46.7 %, which mostly reflects the charge level.
inline constexpr ReportText kNominalRemaining{"Pozostała energia nominalna", "Nominal Energy Remaining",
                                              "Verbleibende nominale Energie", "Оставшаяся номинальная энергия"};
// Nominal, expected and ideal remaining energy are three separate readings with similar names.
// Each row needs the value of its own kind, and a missing one is shown as n/a and not filled from
// a neighbour, as kReadoutScopeNote promises.
inline constexpr ReportText kExpectedRemaining{"Pozostała energia oczekiwana", "Expected Energy Remaining",
                                               "Verbleibende erwartete Energie", "Ожидаемая оставшаяся энергия"};
inline constexpr ReportText kIdealRemaining{"Pozostała energia idealna", "Ideal Energy Remaining",
                                            "Verbleibende ideale Energie", "Идеальная оставшаяся энергия"};
inline constexpr ReportText kEnergyBuffer{"Bufor energii", "Energy Buffer", "Energiepuffer", "Энергетический буфер"};
inline constexpr ReportText kPackVoltage{"Napięcie pakietu", "Pack voltage", "Pack-Spannung", "Напряжение пакета"};
inline constexpr ReportText kPackCurrent{"Prąd pakietu", "Pack current", "Pack-Strom", "Ток пакета"};
inline constexpr ReportText kPower{"Moc chwilowa", "Instantaneous power", "Momentanleistung", "Мгновенная мощность"};
inline constexpr ReportText kPackMass{"Masa pakietu", "Pack mass", "Pack-Masse", "Масса пакета"};
inline constexpr ReportText kContactorState{"Stan styczników", "Contactor state", "Schützstatus",
                                            "Состояние контакторов"};
inline constexpr ReportText kHVStatus{"Status HV", "HV status", "HV-Status", "Статус HV"};
inline constexpr ReportText kBMSState{"Stan BMS", "BMS state", "BMS-Zustand", "Состояние BMS"};
inline constexpr ReportText kMinTemperature{"Temperatura minimalna", "Minimum temperature", "Minimale Temperatur",
                                            "Минимальная температура"};
inline constexpr ReportText kMaxTemperature{"Temperatura maksymalna", "Maximum temperature", "Maximale Temperatur",
                                            "Максимальная температура"};
// The label names the BMS as the source on purpose. The figure is a reading and not the result of
// a measurement on the vehicle, and kInterpretationNote adds that a readout does not replace an
// isolation test.
inline constexpr ReportText kIsolation{"Izolacja baterii z BMS", "Battery isolation from BMS",
                                       "Batterieisolation laut BMS", "Изоляция батареи по BMS"};
inline constexpr ReportText kChargeLimit{"Limit ładowania", "Charge limit", "Ladegrenze", "Предел заряда"};
inline constexpr ReportText kDischargeLimit{"Limit rozładowania", "Discharge limit", "Entladegrenze",
                                            "Предел разряда"};
inline constexpr ReportText kRegenLimit{"Limit rekuperacji", "Regeneration limit", "Rekuperationsgrenze",
                                        "Предел рекуперации"};
// Counts the groups that were found, whether or not a voltage was read for them;
// kGroupsWithVoltage counts those that have one. With 96 groups detected and 94 with a voltage,
// two places in the diagram are marked n/a. The two counts should not be merged, because their
// difference shows how complete the readout is.
inline constexpr ReportText kDetectedGroups{"Wykryte grupy", "Detected groups", "Erkannte Gruppen",
                                            "Обнаруженные группы"};
inline constexpr ReportText kGroupsWithVoltage{"Grupy z napięciem", "Groups with voltage", "Gruppen mit Spannung",
                                               "Группы с напряжением"};
// The lowest voltage is only meaningful over groups that have a reading. A missing group counted
// as zero would become the minimum and make the pack look faulty, against the rule that missing
// readouts are marked n/a.
inline constexpr ReportText kMinVoltage{"Napięcie minimalne", "Minimum voltage", "Minimale Spannung",
                                        "Минимальное напряжение"};
inline constexpr ReportText kMaxVoltage{"Napięcie maksymalne", "Maximum voltage", "Maximale Spannung",
                                        "Максимальное напряжение"};
inline constexpr ReportText kAlertsDTCs{"Zdekodowane aktywne alerty / DTC", "Decoded active alerts / DTCs",
                                        "Dekodierte aktive Warnungen / DTCs",
                                        "Декодированные активные предупреждения / DTC"};
// Names the classes that kClassificationLegend explains: read from the BMS, calculated, or not
// available.
inline constexpr ReportText kDataClassification{"Klasyfikacja danych", "Data classification", "Datenklassifizierung",
                                                "Классификация данных"};
// A row label for the origin of the data. kSource is the section label in capitals and
// kSourceColumn the single word in sentence case, so the three are distinct keys.
inline constexpr ReportText kDataSource{"Źródło danych", "Data source", "Datenquelle", "Источник данных"};
inline constexpr ReportText kMethodology{"Metodologia", "Methodology", "Methodik", "Методология"};

// Page 3 and the manufacturer pages.
inline constexpr ReportText kVoltageMatrix{"Macierz napięć odczytana z BMS", "Voltage matrix read from the BMS",
                                           "Aus dem BMS gelesene Spannungsmatrix",
                                           "Матрица напряжений, считанная из BMS"};
inline constexpr ReportText kReadGroups{"Odczytane grupy", "Read groups", "Gelesene Gruppen", "Считанные группы"};
inline constexpr ReportText kManufacturerParameters{"Parametry specyficzne dla producenta",
                                                    "Manufacturer-specific parameters",
                                                    "Herstellerspezifische Parameter",
                                                    "Параметры, специфичные для производителя"};
// Parameter, value and source read together as the headings of one table, so the order of the
// cells has to follow the order of the headings. English and German are identical here, and both
// strings are needed.
inline constexpr ReportText kParameter{"Parametr", "Parameter", "Parameter", "Параметр"};
inline constexpr ReportText kValue{"Wartość", "Value", "Wert", "Значение"};
inline constexpr ReportText kSourceColumn{"Źródło", "Source", "Quelle", "Источник"};

// Notes.
inline constexpr ReportText kGeneralFootnote{
    "* ENERGY SOH to wartość obliczona, a nie parametr homologowany przez producenta.",
    "* ENERGY SOH is a calculated value, not a manufacturer-homologated parameter.",
    "* ENERGY SOH ist ein berechneter Wert, kein vom Hersteller homologierter Parameter.",
    "* ENERGY SOH — расчётное значение, а не параметр, омологированный производителем."};
// Replaces kGeneralFootnote when the SOH comes straight from the vehicle, since that footnote
// calls the figure calculated. The compiler joins the adjacent pieces of one language, so the
// first piece ends in a space and only a comma starts the next language. Without the comma after
// the Polish text, the English would be glued to it, the German would land in the English position
// and the Russian in the German one.
inline constexpr ReportText kDirectSOHFootnote{
    "SOH pokazano bezpośrednio ze zweryfikowanego odczytu pojazdu / profilu producenta. Algorytm energetyczny Tesli "
    "nie został zastosowany.",
    "SOH is shown directly from the verified vehicle/manufacturer-profile readout. The Tesla energy algorithm was not "
    "applied.",
    "SOH wird direkt aus der verifizierten Fahrzeug-/Herstellerprofil-Auslesung angezeigt. Der Tesla-Energiealgorithmus "
    "wurde nicht angewendet.",
    "SOH показан непосредственно по проверенному считыванию автомобиля / профиля производителя. Энергетический "
    "алгоритм Tesla не применялся."};
// For the case where there is nothing to divide by: without a reference value no retention can be
// calculated. The other two footnotes both speak of an SOH that exists, so neither fits here.
inline constexpr ReportText kNoReferenceFootnote{
    "Nie udało się ustalić wiarygodnego BOL ani bezpiecznej wartości referencyjnej.",
    "No reliable BOL and no safe reference value could be derived.",
    "Es konnte weder ein verlässlicher BOL noch ein sicherer Referenzwert ermittelt werden.",
    "Не удалось определить надёжный BOL или безопасное опорное значение."};
// Goes with the calculated figure, as kGeneralFootnote does. Next to a value reported by the
// vehicle it would wrongly name the program as its author; kDirectRetentionSubline covers that
// case.
inline constexpr ReportText kRetentionSubline{
    "Wskaźnik Tarnwick Diagnostics obliczony na podstawie danych raportowanych przez BMS.",
    "Tarnwick Diagnostics indicator calculated from BMS-reported data.",
    "Von Tarnwick Diagnostics aus BMS-Daten berechneter Indikator.",
    "Показатель Tarnwick Diagnostics, рассчитанный по данным BMS."};
// Goes with kDirectSOHFootnote. Both refer to the manufacturer profile as the origin, so the
// subline and the footnote should be picked by the same condition.
inline constexpr ReportText kDirectRetentionSubline{
    "Wartość przedstawiona zgodnie ze źródłem producenta zapisanym w profilu dekodera.",
    "Value presented according to the manufacturer source recorded in the decoder profile.",
    "Wert gemäß der im Decoderprofil hinterlegten Herstellerquelle dargestellt.",
    "Значение представлено согласно источнику производителя, записанному в профиле декодера."};
// Binds the code that fills the pages: a field that was not read or not decoded has to be printed
// as n/a, never as zero, a default or an estimate. The marker n/a is left untranslated in all four
// languages so that it matches what stands in the tables.
inline constexpr ReportText kReadoutScopeNote{
    "Raport opisuje dane dostępne w chwili diagnozy. Wartości odczytane z BMS są pokazane bez uzupełniania brakujących "
    "pól szacunkami. Parametry oznaczone n/a były niedostępne lub nie dały się wiarygodnie zdekodować.",
    "The report describes the data available at the time of diagnosis. Values read from the BMS are shown without "
    "filling missing fields with estimates. Parameters marked n/a were unavailable or could not be decoded reliably.",
    "Der Bericht beschreibt die zum Zeitpunkt der Diagnose verfügbaren Daten. Aus dem BMS gelesene Werte werden "
    "gezeigt, ohne fehlende Felder mit Schätzungen zu füllen. Mit n/a markierte Parameter waren nicht verfügbar oder "
    "konnten nicht zuverlässig dekodiert werden.",
    "Отчёт описывает данные, доступные на момент диагностики. Значения, считанные из BMS, показаны без заполнения "
    "недостающих полей оценками. Параметры с отметкой n/a были недоступны или не могли быть надёжно декодированы."};
// Explains the classes and gives the formula behind the calculated SOH. With 70 kWh for the full
// pack today and 75 kWh at the beginning of life, 70 / 75 × 100 gives 93.3. The formula keeps its
// English terms in each language, and the tags in front of the dashes have to be spelled as the
// tables print them, or the reader cannot match them.
inline constexpr ReportText kClassificationLegend{
    "ODCZYT BMS - wartość raportowana przez pojazd. OBLICZONE - wartość obliczona przez Tarnwick Diagnostics. N/A - "
    "brak wiarygodnego odczytu. ENERGY SOH = Nominal Full Pack Energy Remaining / Beginning of Life Pack Energy × 100.",
    "BMS READOUT - value reported by the vehicle. CALCULATED - value calculated by Tarnwick Diagnostics. N/A - no "
    "reliable readout. ENERGY SOH = Nominal Full Pack Energy Remaining / Beginning of Life Pack Energy × 100.",
    "BMS-AUSLESUNG - vom Fahrzeug gemeldeter Wert. BERECHNET - von Tarnwick Diagnostics berechneter Wert. N/A - keine "
    "zuverlässige Auslesung. ENERGY SOH = Nominal Full Pack Energy Remaining / Beginning of Life Pack Energy × 100.",
    "СЧИТЫВАНИЕ BMS - значение, сообщённое автомобилем. РАСЧЁТ - значение, рассчитанное Tarnwick Diagnostics. N/A - "
    "нет надёжного считывания. ENERGY SOH = Nominal Full Pack Energy Remaining / Beginning of Life Pack Energy × 100."};
// Takes the place of kClassificationLegend where the values come from a manufacturer profile. It
// holds no formula, because the energy method is stated not to apply to other brands. Showing an
// inactive or unverified definition on the same page would contradict this text.
inline constexpr ReportText kManufacturerClassification{
    "Wartości producenta są pokazywane wyłącznie z aktywnych, zweryfikowanych definicji profilu. N/A oznacza brak "
    "wiarygodnego odczytu. Metoda Tesli nie jest przenoszona na inne marki.",
    "Manufacturer values are shown only from active, verified profile definitions. N/A means no reliable readout. The "
    "Tesla method is not transferred to other brands.",
    "Herstellerwerte werden nur aus aktiven, verifizierten Profildefinitionen angezeigt. N/A bedeutet keine "
    "zuverlässige Auslesung. Die Tesla-Methode wird nicht auf andere Marken übertragen.",
    "Значения производителя показываются только из активных проверенных определений профиля. N/A означает отсутствие "
    "надёжного считывания. Метод Tesla не переносится на другие марки."};
// Names two causes because an empty alert list cannot tell them apart: either no alert was active
// or nothing could be decoded. Shortening it to "no active alerts" would promise more than the
// data shows.
inline constexpr ReportText kNoAlertsNote{
    "Brak aktywnych alertów zdekodowanych przez bieżącą mapę sygnałów lub brak danych.",
    "No active alerts decoded by the current signal map, or no data.",
    "Keine aktiven Warnungen von der aktuellen Signalkarte dekodiert oder keine Daten.",
    "Нет активных предупреждений, декодированных текущей картой сигналов, или нет данных."};
// Lists what the report does not vouch for: future durability, freedom from mechanical damage and
// the manufacturer's approval. Wording elsewhere in the report should not claim any of these.
inline constexpr ReportText kNoticeNote{
    "Raport nie stanowi gwarancji przyszłej trwałości baterii, potwierdzenia braku uszkodzeń mechanicznych ani "
    "certyfikatu producenta pojazdu. Usterki niewidoczne w dostępnych danych diagnostycznych mogą pozostać "
    "niewykryte.",
    "The report is not a guarantee of future battery durability, confirmation of the absence of mechanical damage, or "
    "a vehicle manufacturer certificate. Faults not visible in the available diagnostic data may remain undetected.",
    "Der Bericht ist keine Garantie für die künftige Haltbarkeit der Batterie, keine Bestätigung des Fehlens "
    "mechanischer Schäden und kein Zertifikat des Fahrzeugherstellers. Fehler, die in den verfügbaren Diagnosedaten "
    "nicht sichtbar sind, können unentdeckt bleiben.",
    "Отчёт не является гарантией будущей долговечности батареи, подтверждением отсутствия механических повреждений или "
    "сертификатом производителя автомобиля. Неисправности, не видимые в доступных диагностических данных, могут "
    "остаться невыявленными."};
// Promises that the diagram follows the number of groups detected in this vehicle. The layout
// therefore cannot assume a fixed count, and a group without a reading keeps its place with n/a
// instead of being dropped, which would shift the groups after it.
inline constexpr ReportText kLayoutNote{
    "Układ pokazuje rzeczywistą liczbę grup wykrytych w bieżącym pojeździe; brakujące odczyty oznaczono n/a.",
    "The layout shows the actual number of groups detected in the current vehicle; missing readouts are marked n/a.",
    "Die Anordnung zeigt die tatsächliche Zahl der im aktuellen Fahrzeug erkannten Gruppen; fehlende Auslesungen sind "
    "mit n/a markiert.",
    "Схема показывает фактическое число групп, обнаруженных в текущем автомобиле; отсутствующие значения отмечены n/a."};
// For a readout with no decoded voltages at all. kLayoutNote would be misleading then, as it
// describes a layout of detected groups.
inline constexpr ReportText kNoGroupsNote{"Brak zdekodowanych napięć grup.", "No decoded group voltages.",
                                          "Keine dekodierten Gruppenspannungen.",
                                          "Нет декодированных напряжений групп."};
// One of three alternative statements on where the data goes, and the only one that says nothing
// is sent to external services. It may be used only when the report is neither mailed nor
// uploaded; kLocalMailedSourceNote and kOnlineSourceNote cover those cases. All three end in "ID:
// " with a space, so the report ID has to be appended directly.
inline constexpr ReportText kLocalSourceNote{
    "Plik został wygenerowany lokalnie przez Tarnwick Diagnostics z bieżącego snapshotu BMS. Raport nie wysyła danych "
    "pojazdu do usług zewnętrznych. ID raportu: ",
    "The file was generated locally by Tarnwick Diagnostics from the current BMS snapshot. The report does not send "
    "vehicle data to external services. Report ID: ",
    "Die Datei wurde lokal von Tarnwick Diagnostics aus dem aktuellen BMS-Snapshot erstellt. Der Bericht sendet keine "
    "Fahrzeugdaten an externe Dienste. Berichts-ID: ",
    "Файл создан локально программой Tarnwick Diagnostics из текущего снимка BMS. Отчёт не отправляет данные "
    "автомобиля во внешние сервисы. ID отчёта: "};
// The local note of a report whose PDF is mailed to the report recipient.
inline constexpr ReportText kLocalMailedSourceNote{
    "Plik został wygenerowany lokalnie przez Tarnwick Diagnostics z bieżącego snapshotu BMS. Kopia raportu PDF jest "
    "wysyłana e-mailem do skonfigurowanego odbiorcy raportów. ID raportu: ",
    "The file was generated locally by Tarnwick Diagnostics from the current BMS snapshot. A copy of the PDF report is "
    "e-mailed to the configured report recipient. Report ID: ",
    "Die Datei wurde lokal von Tarnwick Diagnostics aus dem aktuellen BMS-Snapshot erstellt. Eine Kopie des "
    "PDF-Berichts wird per E-Mail an den eingestellten Berichtsempfänger gesendet. Berichts-ID: ",
    "Файл создан локально программой Tarnwick Diagnostics из текущего снимка BMS. Копия PDF-отчёта отправляется по "
    "электронной почте настроенному получателю отчётов. ID отчёта: "};
// The statement for the online connector: the PDF and basic metadata are uploaded, raw CAN traffic
// is not uploaded automatically. Any change to what is transmitted has to be reflected here in all
// four languages, because the reader relies on this sentence. The report ID follows the final
// space.
inline constexpr ReportText kOnlineSourceNote{
    "Dane diagnostyczne zostały odczytane lokalnie z pojazdu przez konektor online TARNWICK. Wygenerowany raport PDF i "
    "podstawowe metadane raportu są przesyłane na serwer TARNWICK. Surowy ruch CAN nie jest przesyłany automatycznie. "
    "ID raportu: ",
    "The diagnostic data was read locally from the vehicle by the TARNWICK online connector. The generated PDF report "
    "and basic report metadata are uploaded to the TARNWICK server. Raw CAN traffic is not uploaded automatically. "
    "Report ID: ",
    "Die Diagnosedaten wurden vom TARNWICK-Online-Connector lokal aus dem Fahrzeug gelesen. Der erzeugte PDF-Bericht "
    "und grundlegende Berichtsmetadaten werden auf den TARNWICK-Server hochgeladen. Roher CAN-Verkehr wird nicht "
    "automatisch hochgeladen. Berichts-ID: ",
    "Диагностические данные считаны локально из автомобиля онлайн-коннектором TARNWICK. Созданный PDF-отчёт и "
    "основные метаданные отчёта загружаются на сервер TARNWICK. Необработанный трафик CAN автоматически не "
    "загружается. ID отчёта: "};
// The longest text of the header, so the page has to let it wrap and leave room for the longest
// translation, not just for the English one. The four versions carry the same list of influences,
// exclusions and kinds of claims. An item added or removed in one language has to be changed in
// the other three, or the report would limit its use differently depending on the language.
inline constexpr ReportText kDisclaimerNote{
    "Dane, wartości i wnioski zawarte w raporcie mają charakter wyłącznie orientacyjny i informacyjny. Pochodzą z "
    "danych diagnostycznych dostępnych w chwili pomiaru i mogą zależeć od stanu pojazdu, temperatury, stanu "
    "naładowania, wersji oprogramowania sterowników, sposobu komunikacji z BMS oraz zakresu danych udostępnianych przez "
    "producenta. Raport nie jest opinią biegłego, oceną techniczną, certyfikatem producenta, gwarancją stanu lub "
    "trwałości ani zapewnieniem przyszłych parametrów. Ani raport, ani zawarte w nim dane nie mogą stanowić jedynej "
    "podstawy roszczeń gwarancyjnych, reklamacyjnych, odszkodowawczych, związanych ze sprzedażą ani innych roszczeń "
    "lub decyzji prawnych. Wiążąca ocena wymaga dalszej weryfikacji przez wykwalifikowany serwis lub rzeczoznawcę.",
    "The data, values and conclusions in this report are indicative and informational only. They come from the "
    "diagnostic data available at the time of measurement and may depend on the condition of the vehicle, the "
    "temperature, the state of charge, the software version of the control units, the way of communicating with the "
    "BMS and the scope of data that the manufacturer makes available. The report is not an expert opinion, a technical "
    "assessment, a manufacturer certificate, a warranty of condition or durability, or an assurance of future "
    "parameters. Neither the report nor its data may be the sole basis of warranty, complaint, compensation or "
    "sale-related claims, or of other claims or legal decisions. A binding assessment requires further verification by "
    "a qualified service or an expert.",
    "Die Daten, Werte und Schlussfolgerungen dieses Berichts dienen nur der Orientierung und Information. Sie stammen "
    "aus den zum Zeitpunkt der Messung verfügbaren Diagnosedaten und können vom Zustand des Fahrzeugs, der Temperatur, "
    "dem Ladezustand, der Softwareversion der Steuergeräte, der Art der Kommunikation mit dem BMS und dem Umfang der "
    "vom Hersteller bereitgestellten Daten abhängen. Der Bericht ist kein Gutachten, keine technische Bewertung, kein "
    "Herstellerzertifikat, keine Garantie für Zustand oder Haltbarkeit und keine Zusicherung künftiger Parameter. Weder "
    "der Bericht noch seine Daten dürfen alleinige Grundlage von Garantie-, Reklamations-, Schadenersatz- oder "
    "verkaufsbezogenen Ansprüchen oder von anderen Ansprüchen oder rechtlichen Entscheidungen sein. Eine verbindliche "
    "Bewertung erfordert eine weitere Prüfung durch einen qualifizierten Service oder Sachverständigen.",
    "Данные, значения и выводы отчёта носят исключительно ориентировочный и информационный характер. Они получены из "
    "диагностических данных, доступных на момент измерения, и могут зависеть от состояния автомобиля, температуры, "
    "уровня заряда, версии программного обеспечения блоков управления, способа связи с BMS и объёма данных, "
    "предоставляемых производителем. Отчёт не является экспертным заключением, технической оценкой, сертификатом "
    "производителя, гарантией состояния или долговечности либо обещанием будущих параметров. Ни отчёт, ни его данные не "
    "могут быть единственным основанием гарантийных, рекламационных, компенсационных, связанных с продажей или иных "
    "претензий либо юридических решений. Обязательная оценка требует дальнейшей проверки квалифицированным сервисом "
    "или экспертом."};
// Explains why a single figure is not enough: the values depend on the measurement conditions, and
// a readout replaces neither a capacity test nor an isolation test nor a mechanical inspection. It
// complements kDisclaimerNote, which deals with claims and not with reading the numbers.
inline constexpr ReportText kInterpretationNote{
    "Wartości SOH, retencji energii, napięć, temperatur i inne należy interpretować łącznie z warunkami pomiaru i "
    "danymi producenta pojazdu. Pojedynczy odczyt diagnostyczny nie zastępuje pełnego testu pojemności, testu izolacji "
    "ani oględzin mechanicznych baterii.",
    "SOH, energy-retention, voltage, temperature and other values should be interpreted together with the measurement "
    "conditions and vehicle-manufacturer data. A single diagnostic readout does not replace a full capacity test, "
    "isolation test or mechanical inspection of the battery.",
    "SOH-, Energieretentions-, Spannungs-, Temperatur- und andere Werte sollten zusammen mit den Messbedingungen und "
    "den Daten des Fahrzeugherstellers interpretiert werden. Eine einzelne Diagnoseauslesung ersetzt keinen "
    "vollständigen Kapazitätstest, Isolationstest und keine mechanische Inspektion der Batterie.",
    "Значения SOH, сохранения энергии, напряжений, температур и другие следует интерпретировать вместе с условиями "
    "измерения и данными производителя автомобиля. Однократное диагностическое считывание не заменяет полного теста "
    "ёмкости, теста изоляции или механического осмотра батареи."};
// States the rule for what may enter the manufacturer table: only definitions that are active in
// the validated profile. kMissingParameterNote states what happens to the rest.
inline constexpr ReportText kManufacturerValuesNote{
    "Wartości pochodzą wyłącznie z aktywnych definicji w zwalidowanym profilu dekodera.",
    "Values originate only from active definitions in the validated decoder profile.",
    "Die Werte stammen ausschließlich aus aktiven Definitionen im validierten Decoderprofil.",
    "Значения получены только из активных определений проверенного профиля декодера."};
// A parameter without a value keeps its n/a. Filling the gap from another brand's profile or from
// an unverified frame would make this note untrue, even if the number looked plausible.
inline constexpr ReportText kMissingParameterNote{
    "Brakujący parametr pozostaje n/a. Program nie uzupełnia tej tabeli wartościami innej marki ani z "
    "niezweryfikowanych ramek.",
    "A missing parameter remains n/a. The program does not populate this table with values from another brand or from "
    "unverified frames.",
    "Ein fehlender Parameter bleibt n/a. Das Programm füllt diese Tabelle nicht mit Werten einer anderen Marke oder aus "
    "unverifizierten Frames.",
    "Отсутствующий параметр остаётся n/a. Программа не заполняет эту таблицу значениями другой марки или из "
    "непроверенных кадров."};

// The printer.
inline constexpr ReportText kPrintTimeout{
    "przeglądarka nie utworzyła pliku PDF w wymaganym czasie", "the browser did not create the PDF file within the timeout",
    "der Browser hat die PDF-Datei nicht innerhalb des Zeitlimits erstellt",
    "браузер не создал PDF-файл за отведённое время"};

// The report command.
inline constexpr ReportText kCaption{"Raport baterii", "Battery report", "Batteriebericht", "Отчёт батареи"};
// A complete message that ends with an instruction, so nothing is appended. It concerns an unknown
// platform; kM2NotEnoughData is for too little battery data, and the two ask the user to do
// different things.
inline constexpr ReportText kM1NoPlatform{
    "Nie rozpoznano jeszcze platformy pojazdu. Wybierz właściwy profil, poczekaj na dane i spróbuj ponownie.",
    "The vehicle platform has not been identified yet. Select the correct profile, wait for data and try again.",
    "Die Fahrzeugplattform wurde noch nicht erkannt. Wählen Sie das richtige Profil, warten Sie auf Daten und "
    "versuchen Sie es erneut.",
    "Платформа автомобиля ещё не определена. Выберите правильный профиль, дождитесь данных и повторите попытку."};
// Tells the user to read the battery first and not to change the profile, so it should not stand
// in for kM1NoPlatform.
inline constexpr ReportText kM2NotEnoughData{
    "Brak wystarczających danych BMS do wygenerowania raportu. Najpierw wykonaj odczyt baterii.",
    "There is not enough BMS data to generate the report. Read the battery data first.",
    "Es sind nicht genügend BMS-Daten vorhanden, um den Bericht zu erstellen. Lesen Sie zuerst die Batteriedaten aus.",
    "Недостаточно данных BMS для создания отчёта. Сначала выполните считывание батареи."};
// Ends in a line break so that the appended detail starts on a line of its own. The breaks in
// these messages are CR LF and meant for plain text; HTML would collapse them into a space.
inline constexpr ReportText kM3WriteFailed{
    "Nie można zapisać pliku roboczego raportu:\r\n", "The report working file could not be saved:\r\n",
    "Die Arbeitsdatei des Berichts konnte nicht gespeichert werden:\r\n", "Не удалось сохранить рабочий файл отчёта:\r\n"};
// Shown while the work is still going on, so it claims no result. The ellipsis is one character of
// three bytes in UTF-8, not three full stops, and a comparison with "..." would fail.
inline constexpr ReportText kM4Generating{"Generowanie raportu baterii PDF…", "Generating battery report PDF…",
                                          "Batteriebericht-PDF wird erstellt…", "Создание PDF-отчёта батареи…"};
// The one-line form of the success message: it ends in a colon and a space, and the path follows
// on the same line. kM6SavedBox reports the same event for a box, with the path on the next line.
inline constexpr ReportText kM5Saved{"Zapisano raport baterii PDF: ", "Battery report PDF saved: ",
                                     "Batteriebericht-PDF gespeichert: ", "PDF-отчёт батареи сохранён: "};
inline constexpr ReportText kM6SavedBox{"Raport PDF został zapisany:\r\n", "The PDF report was saved:\r\n",
                                        "Der PDF-Bericht wurde gespeichert:\r\n", "PDF-отчёт сохранён:\r\n"};
// Ends in a label for the log, so it needs a log path after it. With an empty path the message
// would stop at "Log: ", which is why the variant without a log exists. Both say that the HTML
// report is being opened, so they fit only where that happens.
inline constexpr ReportText kM7PrintFailed{
    "PDF nie powstał — otwieram raport HTML. Log: ", "PDF creation failed — opening the HTML report. Log: ",
    "PDF-Erstellung fehlgeschlagen — HTML-Bericht wird geöffnet. Protokoll: ",
    "PDF не создан — открывается HTML-отчёт. Лог: "};
// M7 when the printer left no log to name.
inline constexpr ReportText kM7PrintFailedNoLog{
    "PDF nie powstał — otwieram raport HTML.", "PDF creation failed — opening the HTML report.",
    "PDF-Erstellung fehlgeschlagen — HTML-Bericht wird geöffnet.", "PDF не создан — открывается HTML-отчёт."};
// The first part of a longer box text that ends in "Error:" and a line break. The error follows,
// then kM9HTML with the path of the HTML file, then kM10Log with the path of the log. After a
// timeout the error line is the text of kPrintTimeout, which starts in lower case and has no full
// stop because it is a fragment for such a place.
inline constexpr ReportText kM8PrintFailedBox{
    "Nie udało się automatycznie utworzyć PDF. Raport HTML zostanie teraz otwarty w przeglądarce, więc nie zostaje już "
    "tylko zapisany w tle.\r\n\r\nBłąd:\r\n",
    "The PDF could not be created automatically. The HTML report will now open in the browser instead of only being "
    "saved in the background.\r\n\r\nError:\r\n",
    "Die PDF-Datei konnte nicht automatisch erstellt werden. Der HTML-Bericht wird jetzt im Browser geöffnet, statt nur "
    "im Hintergrund gespeichert zu werden.\r\n\r\nFehler:\r\n",
    "PDF не удалось создать автоматически. HTML-отчёт сейчас откроется в браузере, а не останется только сохранённым "
    "в фоне.\r\n\r\nОшибка:\r\n"};
// A plain string view and not a ReportText, because the label is the same in each language and
// needs no lookup. The two leading line breaks end the error line and leave one blank line before
// the label; the last one puts the path on its own line.
inline constexpr std::string_view kM9HTML = "\r\n\r\nHTML:\r\n";
// Built like kM9HTML, with a blank line before and a break after the label. It makes sense only
// when a log path follows, so it has to be left out when the printer left no log.
inline constexpr ReportText kM10Log{"\r\n\r\nLog diagnostyczny PDF:\r\n", "\r\n\r\nPDF diagnostic log:\r\n",
                                    "\r\n\r\nPDF-Diagnoseprotokoll:\r\n", "\r\n\r\nДиагностический лог PDF:\r\n"};
// For the case where no browser was found, which differs from a failed print: it says that the
// HTML report was saved, not that it is being opened. The path follows the final space on the same
// line.
inline constexpr ReportText kM11NoBrowser{
    "Nie znaleziono Edge/Chrome. Zapisano raport HTML: ", "Edge/Chrome not found. HTML report saved: ",
    "Edge/Chrome nicht gefunden. HTML-Bericht gespeichert: ", "Edge/Chrome не найден. HTML-отчёт сохранён: "};
// The box form of kM11NoBrowser. It ends in a line break, so the path of the HTML file stands on
// its own line. The browsers named here should stay in step with those the program searches for,
// since the user may install one of them because of this message.
inline constexpr ReportText kM12NoBrowserBox{
    "Nie znaleziono Microsoft Edge, Chrome ani Chromium do automatycznego utworzenia PDF. Raport HTML został "
    "zapisany:\r\n",
    "Microsoft Edge, Chrome or Chromium was not found for automatic PDF creation. The HTML report was saved:\r\n",
    "Microsoft Edge, Chrome oder Chromium wurde für die automatische PDF-Erstellung nicht gefunden. Der HTML-Bericht "
    "wurde gespeichert:\r\n",
    "Microsoft Edge, Chrome или Chromium не найден для автоматического создания PDF. HTML-отчёт сохранён:\r\n"};

}  // namespace twk::rt
