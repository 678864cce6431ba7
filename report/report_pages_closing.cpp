// The closing pages of the battery report: the group voltage diagram with its
// statistics and source note, the disclaimer, and the manufacturer pages.
#include <fmt/format.h>

#include <algorithm>

#include "report/report_page_writer.h"
#include "report/report_text_sets.h"

namespace twk {
namespace {

// Rows for one manufacturer page. The style sheet gives a page a fixed height and hides what runs
// over, so a larger number here can cut off the last rows or the rule section below the table.
constexpr std::size_t kValuesPerManufacturerPage = 18;
// Above this many groups the tiles are drawn smaller so the diagram keeps to one page.
constexpr int32_t kDenseGroupLimit = 120;

// Both limits are inclusive, and Tesla packs get the narrower range: 1.2 V is a valid tile for
// another make but a missing one for a Tesla. The snapshot's 0 for a group without a voltage falls
// outside both ranges, and so does NaN, since its comparisons are false.
bool validTileVoltage(bool tesla, double v) { return tesla ? (v >= 1.5 && v <= 5.0) : (v >= 1.0 && v <= 5.5); }

void summaryBox(ReportPageWriter& w, std::string_view label, std::string_view value) {
  w.raw("<div class=\"box\"><span class=\"bl\">");
  w.text(label);
  w.raw("</span><span class=\"bv\">");
  w.text(value);
  w.raw("</span></div>");
}

}  // namespace

// Draws one tile per detected group, then the statistics taken ready-made from the snapshot. The
// tile check here does not feed ValidGroupCount or the minimum and maximum.
void writeReportPage3(ReportPageWriter& w) {
  const BatteryReportSnapshot& s = w.snapshot();
  const std::string absent(kReportAbsent);
  w.beginPage(w.t(rt::kPage3Title));

  w.beginSection(w.t(rt::kVoltages));
  w.heading(w.t(rt::kVoltageMatrix));
  w.subline(w.t(rt::kLayoutNote));
  if (s.GroupCount <= 0) {
    w.raw("<div class=\"note\" style=\"margin-top:4mm\">");
    w.text(w.t(rt::kNoGroupsNote));
    w.raw("</div>");
  } else {
    w.raw(s.GroupCount > kDenseGroupLimit ? "<div class=\"groups dense\">" : "<div class=\"groups\">");
    for (int32_t i = 0; i < s.GroupCount; ++i) {
      // GroupCount may be larger than the voltage list. The size test comes first, so a group past
      // its end reads as 0.0 and becomes a missing tile instead of an access out of range.
      const double v = static_cast<std::size_t>(i) < s.GroupVoltages.size() ? s.GroupVoltages[static_cast<std::size_t>(i)] : 0.0;
      const bool valid = validTileVoltage(w.tesla(), v);
      w.raw(valid ? "<div class=\"tile\">" : "<div class=\"tile missing\">");
      // The index starts at 0 and group names at 1, so i = 6 is written as G007.
      w.raw(fmt::format("<div class=\"g\">G{:03d}</div><div class=\"gv\">", i + 1));
      w.text(valid ? fmt::format("{:.4f} V", v) : absent);
      w.raw("</div></div>");
    }
    w.raw("</div>");
  }
  w.endSection();

  // With no valid group the minimum, maximum and delta have no meaning, so their boxes get the
  // absent mark rather than a zero voltage.
  const bool any = s.ValidGroupCount > 0;
  w.beginSection(w.t(rt::kStatistics));
  w.raw("<div class=\"summary\">");
  summaryBox(w, w.t(rt::kReadGroups), fmt::format("{}/{}", s.ValidGroupCount, s.GroupCount));
  summaryBox(w, "MIN", any ? fmt::format("{:.4f} V", s.MinGroupV) : absent);
  summaryBox(w, "MAX", any ? fmt::format("{:.4f} V", s.MaxGroupV) : absent);
  // DeltaV is in volts: 0.0184 becomes 18 mV.
  summaryBox(w, "DELTA", any ? fmt::format("{:.0f} mV", s.DeltaV * 1000.0) : absent);
  summaryBox(w, "MIN / MAX", any ? fmt::format("G{} / G{}", s.MinGroup, s.MaxGroup) : absent);
  w.raw("</div>");
  w.endSection();

  // A report mailed on from this machine must not claim that nothing leaves it.
  const ReportText& sourceNote = isOnlineMadeReport(s)       ? rt::kOnlineSourceNote
                                 : w.options().mailedCopy ? rt::kLocalMailedSourceNote
                                                          : rt::kLocalSourceNote;
  w.beginSection(w.t(rt::kSource), true);
  w.raw("<div class=\"note\">");
  w.text(w.t(sourceNote));
  // The report ID and the full stop finish the sentence of the source note, so each wording of
  // that note has to lead up to an ID.
  w.raw("<span class=\"mono\">");
  w.text(w.reportID());
  w.raw("</span>.</div>");
  w.endSection();
  w.endPage(3);
}

void writeReportPage4(ReportPageWriter& w) {
  w.beginPage(w.t(rt::kPage4Title));
  w.beginSection(w.t(rt::kDisclaimer), true);
  w.raw("<div class=\"disclaimer-text\">");
  w.text(w.t(rt::kDisclaimerNote));
  w.raw("</div>");
  w.endSection();
  w.beginSection(w.t(rt::kInterpretation));
  w.note(w.t(rt::kInterpretationNote));
  w.endSection();
  w.endPage(4);
}

// Writes no page for an empty list. With 40 values the loop starts at 0, 18 and 36 and makes pages
// 5, 6 and 7 with 18, 18 and 4 rows, repeating the table head and the rule on each.
void writeManufacturerPages(ReportPageWriter& w) {
  const auto& values = w.snapshot().ManufacturerValues;
  for (std::size_t first = 0, page = 0; first < values.size(); first += kValuesPerManufacturerPage, ++page) {
    w.beginPage(w.t(rt::kManufacturerTitle));
    w.beginSection(w.t(rt::kVerifiedData));
    w.heading(w.t(rt::kManufacturerParameters));
    w.subline(w.t(rt::kManufacturerValuesNote));
    w.raw("<table class=\"mf\"><tr><th class=\"p\">");
    w.text(w.t(rt::kParameter));
    w.raw("</th><th class=\"v\">");
    w.text(w.t(rt::kValue));
    w.raw("</th><th class=\"s\">");
    w.text(w.t(rt::kSourceColumn));
    w.raw("</th></tr>");
    const std::size_t last = std::min(values.size(), first + kValuesPerManufacturerPage);
    for (std::size_t i = first; i < last; ++i) {
      const auto& v = values[i];
      w.raw("<tr><td class=\"p\">");
      w.text(v.Name);
      w.raw("</td><td class=\"v\">");
      // These values carry no presence flag: being in the list is what makes them present, hence
      // the fixed true.
      w.text(reportNumberWithUnit(true, v.Value, v.Unit));
      w.raw("</td><td class=\"s\">");
      w.text(v.Source.empty() ? std::string(kReportAbsent) : v.Source);
      w.raw("</td></tr>");
    }
    w.raw("</table>");
    w.endSection();
    w.beginSection(w.t(rt::kRule), true);
    w.note(w.t(rt::kMissingParameterNote));
    w.endSection();
    w.endPage(static_cast<int>(5 + page));
  }
}

}  // namespace twk
