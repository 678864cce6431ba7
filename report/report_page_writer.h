#pragma once
// The building blocks every report page is written with: the page frame
// (rail, header, footer), sections and rows. Every text given to them is
// escaped here; only the markup they write themselves is not.
#include <string>
#include <string_view>

#include "report/report_html.h"
#include "report/report_texts.h"

namespace twk {

class ReportPageWriter {
 public:
  ReportPageWriter(std::string& out, const BatteryReportSnapshot& s, const ReportRenderOptions& options);

  const BatteryReportSnapshot& snapshot() const { return s_; }
  const ReportRenderOptions& options() const { return options_; }
  int language() const { return s_.Language; }
  const std::string& reportID() const { return reportID_; }
  int pageTotal() const { return pageTotal_; }
  const ReportSOH& soh() const { return soh_; }
  bool tesla() const { return tesla_; }
  std::string t(const ReportText& text) const { return reportT(s_.Language, text); }

  void beginPage(std::string_view title);
  void endPage(int number);

  // A boxed section with its label pill; disclaimer-style ones are shaded.
  void beginSection(std::string_view label, bool disclaimer = false);
  void endSection();
  void beginGrid2() { out_ += "<div class=\"grid2\">"; }
  void beginColumn() { out_ += "<div>"; }
  void endDiv() { out_ += "</div>"; }

  void heading(std::string_view text);
  void subline(std::string_view text, std::string_view extraClass = {});
  void note(std::string_view text);
  // A row's value: text wraps between its words, a number never wraps, code
  // (the VIN) is set in monospace.
  enum class Value { Text, Number, Code };
  void keyValue(std::string_view key, std::string_view value, Value kind = Value::Text);
  // The big result word or number, one line set smaller as it grows, so that
  // it never widens its column.
  void bigText(std::string_view text);
  void statusRow(std::string_view label, std::string_view value);
  // Label and value rows, the value beside its label; a value too long for
  // its place takes the row below the label, and a text value too long even
  // for the whole row wraps between its words: no value is ever cut.
  void beginMetricTable() { out_ += "<div class=\"metric\">"; }
  void metricRow(std::string_view label, std::string_view value, Value kind = Value::Number);
  void endMetricTable() { out_ += "</div>"; }

  // Escaped text, and markup written as it stands.
  void text(std::string_view text);
  void raw(std::string_view markup) { out_ += markup; }

 private:
  std::string& out_;
  const BatteryReportSnapshot& s_;
  const ReportRenderOptions& options_;
  std::string reportID_;
  std::string created_;
  int pageTotal_ = 4;
  ReportSOH soh_;
  bool tesla_ = false;
};

void writeReportPage1(ReportPageWriter& w);
void writeReportPage2(ReportPageWriter& w);
void writeReportPage3(ReportPageWriter& w);
void writeReportPage4(ReportPageWriter& w);
void writeManufacturerPages(ReportPageWriter& w);

// The embedded style sheet.
std::string_view reportStyleSheet();

}  // namespace twk
