// Pages 1 and 2 of the battery report: the result with its checks, and the
// technical tables.
#include <fmt/format.h>

#include "common/text.h"
#include "report/report_page_writer.h"
#include "report/report_text_sets.h"

namespace twk {
namespace {

// A std::string copy of the absent mark, so that both branches of the conditional expressions
// below have the same type.
const std::string kAbsent(kReportAbsent);
using Value = ReportPageWriter::Value;

// Tests for an empty text without trimming, so a text of blanks is returned as it stands.
std::string orAbsent(const std::string& text) { return text.empty() ? kAbsent : text; }

// The flag decides, not the number: a present 0 is printed as a reading, while an absent value
// gives the mark whatever v holds. The format arrives at run time, so fmt cannot check it while
// compiling, and a malformed one throws. With "{:.1f} km", 12.34 becomes "12.3 km".
std::string fixed(bool present, double v, const char* format) {
  return present ? fmt::format(fmt::runtime(format), v) : kAbsent;
}
std::string kWh(bool present, double v) { return fixed(present, v, "{:.3f} kWh"); }

// The group figures have no flags of their own, so the count of valid groups stands in for one.
// The group number is printed without adding 1, as it already counts from 1: 3.9876 and 7 give
// "3.9876 V (G007)".
std::string groupVoltage(const BatteryReportSnapshot& s, double v, int group) {
  return s.ValidGroupCount > 0 ? fmt::format("{:.4f} V (G{:03d})", v, group) : kAbsent;
}

}  // namespace

// Lays out the result page. The result and retention sections both read the one ReportSOH held by
// the writer, so the big number, the bar and the footnote describe the same SOH case. Each begin
// call needs its end call in nested order, because the writer appends markup straight to the
// output.
void writeReportPage1(ReportPageWriter& w) {
  const BatteryReportSnapshot& s = w.snapshot();
  const ReportSOH& soh = w.soh();
  w.beginPage(w.t(rt::kPage1Title));

  w.beginSection(w.t(rt::kVehicle));
  w.beginGrid2();
  w.beginColumn();
  w.keyValue(w.t(rt::kMakeModel), s.Vehicle);
  w.keyValue(w.t(rt::kPlatform), s.Platform);
  // Monospace is for a real VIN; the absent mark is set as ordinary text.
  w.keyValue("VIN", orAbsent(s.VIN), s.VIN.empty() ? Value::Text : Value::Code);
  w.endDiv();
  w.beginColumn();
  w.keyValue(w.t(rt::kOdometer), fixed(s.HaveOdometer, s.OdometerKM, "{:.1f} km"), Value::Number);
  w.keyValue(w.t(rt::kInterface), orAbsent(s.Interface));
  w.keyValue(w.t(rt::kPlatformSource), orAbsent(s.PlatformSource));
  // Both calls write the same closing tag: the first ends the column, the second the grid.
  // Dropping one would pull the following sections into the grid.
  w.endDiv();
  w.endDiv();
  w.endSection();

  // The two sections are the grid's cells themselves, so no beginColumn is needed here.
  w.beginGrid2();
  w.beginSection(w.t(rt::kResult));
  w.heading(soh.heading);
  w.bigText(soh.bigNumber);
  w.keyValue(w.t(rt::kSOHSource), orAbsent(soh.source));
  w.keyValue(w.t(rt::kBeginningOfLife), kWh(s.HaveBeginningOfLife, s.BeginningOfLife), Value::Number);
  w.keyValue(w.t(rt::kNominalFullPack), kWh(s.HaveNominalFull, s.NominalFull), Value::Number);
  w.keyValue(w.t(rt::kDegradation), soh.degradation, Value::Number);
  w.endSection();

  // The retention texts follow the SOH case that was used.
  w.beginSection(w.t(rt::kRetention));
  w.heading(w.t(soh.direct ? rt::kReportedSOH : rt::kRetentionVsBOL));
  w.subline(w.t(soh.direct ? rt::kDirectRetentionSubline : rt::kRetentionSubline));
  // The width goes into the markup unescaped, as a CSS percentage. The bar's style hides overflow,
  // so a fill wider than 100 % would be clipped at the bar's end.
  w.raw(fmt::format("<div class=\"bar\"><div class=\"fill\" style=\"width:{}%\"></div></div>", soh.barWidth));
  w.keyValue(w.t(rt::kFullPackEnergy), kWh(s.HaveNominalFull, s.NominalFull), Value::Number);
  w.keyValue(w.t(rt::kInitialBOL), kWh(s.HaveBeginningOfLife, s.BeginningOfLife), Value::Number);
  // The order of the cases matters. A direct SOH wins even when there is no usable
  // beginning-of-life value. The missing reference is mentioned when energy data was read but
  // cannot be compared; without energy data the general footnote is used.
  const ReportText& footnote = soh.direct                           ? rt::kDirectSOHFootnote
                               : (!soh.usableBOL && s.HaveEnergy) ? rt::kNoReferenceFootnote
                                                                    : rt::kGeneralFootnote;
  w.subline(w.t(footnote), "footnote");
  w.endSection();
  w.endDiv();

  w.beginSection(w.t(rt::kChecks));
  // Communication has no flag of its own: a platform name in the snapshot counts as proof of it.
  w.statusRow(w.t(rt::kBMSCommunication), reportDataStatus(!s.Platform.empty(), w.language()));
  w.statusRow(w.t(rt::kEnergyData), reportDataStatus(s.HaveEnergy, w.language()));
  w.statusRow(w.t(rt::kThermalData), reportDataStatus(s.HaveTemps, w.language()));
  w.statusRow(w.t(rt::kGroupVoltages), fmt::format("{} / {}", s.ValidGroupCount, s.GroupCount));
  w.statusRow(w.t(rt::kDecodedAlerts), fmt::format("{}", s.ActiveAlerts.size()));
  w.endSection();

  w.beginSection(w.t(rt::kAssessment));
  w.heading(w.t(rt::kReadoutScope));
  w.note(w.t(rt::kReadoutScopeNote));
  w.endSection();
  w.endPage(1);
}

// Writes the technical tables. Standard readings keep their row and show the absent mark when
// missing, so the tables look alike from report to report. Readings that some vehicles do not
// offer, such as HVIL or the regeneration limit, lose the whole row instead.
void writeReportPage2(ReportPageWriter& w) {
  const BatteryReportSnapshot& s = w.snapshot();
  w.beginPage(w.t(rt::kPage2Title));

  w.beginGrid2();
  w.beginSection(w.t(rt::kEnergy));
  w.beginMetricTable();
  w.metricRow(w.t(rt::kBOLPackEnergy), kWh(s.HaveBeginningOfLife, s.BeginningOfLife));
  w.metricRow(w.t(rt::kNominalFullRemaining), kWh(s.HaveNominalFull, s.NominalFull));
  w.metricRow(w.t(rt::kNominalRemaining), kWh(s.HaveNominalRemain, s.NominalRemain));
  // For other makes these rows are left out, not marked absent, even if a flag happens to be set.
  if (w.tesla()) {
    w.metricRow(w.t(rt::kExpectedRemaining), kWh(s.HaveExpectedRemain, s.ExpectedRemain));
    w.metricRow(w.t(rt::kIdealRemaining), kWh(s.HaveIdealRemain, s.IdealRemain));
    w.metricRow(w.t(rt::kEnergyBuffer), kWh(s.HaveEnergyBuffer, s.EnergyBuffer));
  }
  w.endMetricTable();
  w.endSection();

  w.beginSection("BMS");
  w.beginMetricTable();
  w.metricRow("SOC", fixed(s.HaveSOC, s.SOC, "{:.2f} %"));
  // The condition has already tested the flag, so true is passed on.
  if (s.HaveDirectSOH) w.metricRow("SOH", fixed(true, s.DirectSOH, "{:.2f} %"));
  w.metricRow(w.t(rt::kPackVoltage), fixed(s.HavePackVoltage, s.PackVoltage, "{:.2f} V"));
  w.metricRow(w.t(rt::kPackCurrent), fixed(s.HavePackCurrent, s.PackCurrent, "{:.2f} A"));
  // Power is shown under its own flag and is not worked out here from voltage and current, so it
  // can be absent while both of those are shown.
  w.metricRow(w.t(rt::kPower), fixed(s.HavePackPower, s.PackPower, "{:.2f} kW"));
  w.metricRow(w.t(rt::kPackMass), fixed(s.HavePackMass, s.PackMass, "{:.0f} kg"));
  // States are words, so they are passed as Text and may wrap; the default kind, Number, never
  // does.
  w.metricRow(w.t(rt::kContactorState), reportContactorText(s), Value::Text);
  if (s.HaveHVStatus) w.metricRow(w.t(rt::kHVStatus), s.HVStatus, Value::Text);
  if (s.HaveHVIL) w.metricRow("HVIL", s.HVIL, Value::Text);
  if (s.HaveBMSState) w.metricRow(w.t(rt::kBMSState), s.BMSState, Value::Text);
  w.endMetricTable();
  w.endSection();
  w.endDiv();

  w.beginGrid2();
  w.beginSection(w.t(rt::kThermal));
  w.beginMetricTable();
  w.metricRow(w.t(rt::kMinTemperature), fixed(s.HaveMinTemp, s.MinTemp, "{:.1f} °C"));
  w.metricRow(w.t(rt::kMaxTemperature), fixed(s.HaveMaxTemp, s.MaxTemp, "{:.1f} °C"));
  w.metricRow(w.t(rt::kIsolation), fixed(s.HaveIsolation, s.IsolationMOhm, "{:.3f} MΩ"));
  // The unit comes from the snapshot with the value, so the charge, discharge and regeneration
  // limits may each have a different one.
  w.metricRow(w.t(rt::kChargeLimit), reportNumberWithUnit(s.HaveChargeLimit, s.ChargeLimit, s.ChargeLimitUnit));
  w.metricRow(w.t(rt::kDischargeLimit),
              reportNumberWithUnit(s.HaveDischargeLimit, s.DischargeLimit, s.DischargeLimitUnit));
  if (s.HaveRegenLimit) {
    w.metricRow(w.t(rt::kRegenLimit), reportNumberWithUnit(true, s.RegenLimit, s.RegenLimitUnit));
  }
  w.endMetricTable();
  w.endSection();

  w.beginSection(w.t(rt::kVoltages));
  w.beginMetricTable();
  w.metricRow(w.t(rt::kDetectedGroups), fmt::format("{}", s.GroupCount));
  w.metricRow(w.t(rt::kGroupsWithVoltage), fmt::format("{}", s.ValidGroupCount));
  w.metricRow(w.t(rt::kMinVoltage), groupVoltage(s, s.MinGroupV, s.MinGroup));
  w.metricRow(w.t(rt::kMaxVoltage), groupVoltage(s, s.MaxGroupV, s.MaxGroup));
  w.metricRow("Delta", s.ValidGroupCount > 0 ? fmt::format("{:.0f} mV", s.DeltaV * 1000.0) : kAbsent);
  w.endMetricTable();
  w.endSection();
  w.endDiv();

  w.beginSection(w.t(rt::kAlerts));
  w.heading(w.t(rt::kAlertsDTCs));
  if (s.ActiveAlerts.empty()) {
    w.note(w.t(rt::kNoAlertsNote));
  } else {
    w.raw("<div class=\"alerts\">");
    for (const auto& alert : s.ActiveAlerts) {
      // The alert goes through the escaping call and the line break through raw; joined into one
      // text call, the break would appear as visible characters.
      w.text("• " + alert);
      w.raw("<br>");
    }
    w.raw("</div>");
  }
  w.endSection();

  // Chooses the classification text. A direct SOH selects the manufacturer wording for any make.
  // Without one, a make other than Tesla needs a methodology that is more than blanks, while a
  // Tesla gets the general legend even if a methodology is given.
  const bool manufacturerNote = w.soh().direct || (!w.tesla() && !trimSpace(s.Methodology).empty());
  w.beginSection(w.t(rt::kMethod), true);
  w.raw("<div class=\"note\"><b>");
  w.text(w.t(rt::kDataClassification));
  w.raw(":</b> ");
  w.text(w.t(manufacturerNote ? rt::kManufacturerClassification : rt::kClassificationLegend));
  w.raw("<br><br><b>");
  w.text(w.t(rt::kDataSource));
  w.raw(":</b> ");
  w.text(orAbsent(s.DataSource));
  w.raw("<br><b>");
  w.text(w.t(rt::kMethodology));
  w.raw(":</b> ");
  w.text(orAbsent(s.Methodology));
  w.raw("</div>");
  w.endSection();

  w.beginSection(w.t(rt::kNotice), true);
  w.note(w.t(rt::kNoticeNote));
  w.endSection();
  w.endPage(2);
}

}  // namespace twk
