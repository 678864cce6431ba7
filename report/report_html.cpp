/*
 * Builds the report as one string: batteryReportHTML writes the document head and the style sheet,
 * then passes a ReportPageWriter to the page functions, which append to that same string in call
 * order. The writer's constructor works out the ID, creation time, page total and SOH case once,
 * so the pages agree on them. Texts go through HTML escaping on their way in, while tags, class
 * names and the logo URL are appended raw. Each begin call leaves elements open that its end call
 * closes, so sections must be closed before endPage.
 */
#include "report/report_html.h"

#include <fmt/format.h>

#include <algorithm>

#include "common/safe_filename.h"
#include "common/text.h"
#include "common/time_format.h"
#include "common/utf.h"
#include "report/html_text.h"
#include "report/report_logo.h"
#include "report/report_page_writer.h"
#include "report/report_text_sets.h"

namespace twk {
namespace {

// Counted in characters of the longest word, not bytes. The smaller size starts above the limit: a
// word of 17 characters keeps the normal size, one of 18 does not.
constexpr std::size_t kLongTitleWord = 17;
constexpr std::size_t kVeryLongTitleWord = 24;

}  // namespace

// Made from the snapshot's own time, not the current one, so rendering a snapshot again gives the
// same ID. Two snapshots of one VIN within the same second share an ID.
std::string batteryReportID(const BatteryReportSnapshot& s) {
  const CivilTime c = localCivilTime(s.CreatedAt);
  return fmt::format("TWK-BR-{}-{:04d}{:02d}{:02d}-{:02d}{:02d}{:02d}", reportSafeFilename(s.VIN), c.year, c.month,
                     c.day, c.hour, c.minute, c.second);
}

// Rounds up: 0 values give no page, 18 give one, and 19 give (19 + 17) / 18 = 2.
int manufacturerPageCount(const BatteryReportSnapshot& s) {
  return static_cast<int>((s.ManufacturerValues.size() + 17) / 18);
}

// The 4 stands for the fixed pages that batteryReportHTML writes; both must change together or the
// footers show a wrong total.
int reportPageTotal(const BatteryReportSnapshot& s) { return 4 + manufacturerPageCount(s); }

// The source is lowered first, so the texts searched for must be in lower case here.
bool isOnlineMadeReport(const BatteryReportSnapshot& s) {
  const std::string source = toLowerAscii(s.DataSource);
  return contains(source, "online connector") || contains(source, "tarnwick vodavarad");
}

// A direct SOH within 0..100 wins; one out of range is ignored and the energy ratio is tried. With
// Nominal Full 65.5 and BOL 75 the ratio is 87.333, shown as "87.3%" with a degradation of
// "12.67%": the two are rounded separately and need not add up to 100.
ReportSOH reportSOH(const BatteryReportSnapshot& s) {
  ReportSOH r;
  const int lang = s.Language;
  // Worked out even when a direct SOH is used. The lower bound on BOL rules out a division by
  // zero, and Nominal Full at or below BOL keeps the ratio from passing 100.
  r.usableBOL = s.HaveBeginningOfLife && s.HaveNominalFull && s.NominalFull > 1.0 && s.BeginningOfLife >= 20.0 &&
                s.BeginningOfLife <= 150.0 && s.NominalFull <= s.BeginningOfLife;
  if (s.HaveDirectSOH && s.DirectSOH >= 0 && s.DirectSOH <= 100) {
    r.value = s.DirectSOH;
    r.direct = true;
    r.heading = "SOH";
    r.source = std::string(trimSpace(s.SOHSource));
    if (r.source.empty()) r.source = "BMS / verified decoder profile";
  } else {
    r.heading = "ENERGY SOH*";
    if (r.usableBOL) {
      r.value = s.NominalFull / s.BeginningOfLife * 100.0;
      r.source = "Tarnwick Diagnostics: Nominal Full / BOL";
    }
  }
  // Tests whether a value is present, not whether it is above zero: a direct SOH of 0 is shown as
  // "0.0%".
  if (r.value) {
    r.bigNumber = fmt::format("{:.1f}%", *r.value);
    r.degradation = fmt::format("{:.2f}%", 100.0 - *r.value);
    r.barWidth = fmt::format("{:.1f}", std::clamp(*r.value, 0.0, 100.0));
  } else {
    // Without a value, a Tesla report that has energy data asks for the test; other reports show
    // the absent mark.
    r.bigNumber = (isTeslaReport(s) && s.HaveEnergy) ? reportT(lang, rt::kTestRequired) : std::string(kReportAbsent);
    r.degradation = std::string(kReportAbsent);
    r.barWidth = "0.0";
  }
  return r;
}

// The shown time and the ID both come from CreatedAt in local time, so they match in the page
// header.
ReportPageWriter::ReportPageWriter(std::string& out, const BatteryReportSnapshot& s, const ReportRenderOptions& options)
    : out_(out), s_(s), options_(options) {
  reportID_ = batteryReportID(s);
  const CivilTime c = localCivilTime(s.CreatedAt);
  created_ = fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}:{:02d}", c.year, c.month, c.day, c.hour, c.minute,
                         c.second);
  pageTotal_ = reportPageTotal(s);
  soh_ = reportSOH(s);
  tesla_ = isTeslaReport(s);
}

void ReportPageWriter::text(std::string_view t) { appendHtmlEscaped(out_, t); }

void ReportPageWriter::beginPage(std::string_view title) {
  out_ += "<section class=\"page\"><div class=\"rail\"></div><div class=\"header\"><div class=\"titleblock\">";
  // The meta block stands at the top right beside the brand line, and the
  // title below it has the whole width left of the logo: the ID needs no
  // break and the title's long words their room.
  out_ += "<div class=\"meta\">";
  text(t(rt::kReportWord));
  // The ID is one word, set like the VIN: it never breaks at its dashes.
  out_ += ":<br><b class=\"mono id\">";
  text(reportID_);
  out_ += "</b><br><br>";
  text(created_);
  out_ += "</div>";
  // A title with a very long word (German compounds) is set smaller, and may
  // break after a slash, so that no word is cut.
  std::size_t longest = 0, word = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so "Größe" counts 5,
  // not its 7 bytes. A hyphen does not end a word here, because only a space or a slash resets the
  // count.
  for (std::size_t i = 0; i < title.size(); ++i) {
    const char c = title[i];
    if (c == ' ' || c == '/') {
      word = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      longest = std::max(longest, ++word);
    }
  }
  out_ += "<div class=\"brand\">TARNWICK DIAGNOSTICS</div>";
  out_ += longest > kVeryLongTitleWord ? "<div class=\"title longer\">"
          : longest > kLongTitleWord    ? "<div class=\"title long\">"
                                        : "<div class=\"title\">";
  // Escaping comes before the break marks are inserted; the other way round the marks would be
  // escaped and show up as text.
  std::string escaped = htmlEscape(title);
  // The step of 6 passes the slash and the five characters put in after it: for a slash at 4 the
  // mark goes in at 5 and the search goes on at 10.
  for (std::size_t at = escaped.find('/'); at != std::string::npos; at = escaped.find('/', at + 6)) {
    escaped.insert(at + 1, "<wbr>");
  }
  out_ += escaped;
  out_ += "</div></div>";
  // An empty URL leaves out the image but not the closing of the header below.
  if (const std::string& logo = reportLogoDataURL(); !logo.empty()) {
    out_ += "<img class=\"logo\" alt=\"\" src=\"";
    out_ += logo;
    out_ += "\">";
  }
  out_ += "</div>";
}

// The caller gives the page number, the constructor the total: with 20 manufacturer values the
// first page after the fixed four reads "5 / 6".
void ReportPageWriter::endPage(int number) {
  out_ += "<div class=\"footer\"><span>";
  text(t(rt::kFooterLine));
  out_ += "</span><span>";
  text(t(rt::kPageWord));
  out_ += fmt::format(" <b>{} / {}</b></span></div></section>\n", number, pageTotal_);
}

// The disclaimer differs by an extra class alone, so endSection closes both kinds.
void ReportPageWriter::beginSection(std::string_view label, bool disclaimer) {
  out_ += disclaimer ? "<div class=\"section disclaimer\">" : "<div class=\"section\">";
  out_ += "<div class=\"pill\">";
  text(label);
  out_ += "</div>";
}

void ReportPageWriter::endSection() { out_ += "</div>"; }

void ReportPageWriter::heading(std::string_view t) {
  out_ += "<h2>";
  text(t);
  out_ += "</h2>";
}

// The extra class is appended without escaping, so it must be a plain class name and not report
// data.
void ReportPageWriter::subline(std::string_view t, std::string_view extraClass) {
  out_ += "<div class=\"subtle";
  if (!extraClass.empty()) {
    out_ += ' ';
    out_ += extraClass;
  }
  out_ += "\">";
  text(t);
  out_ += "</div>";
}

void ReportPageWriter::note(std::string_view t) {
  out_ += "<div class=\"note\">";
  text(t);
  out_ += "</div>";
}

void ReportPageWriter::keyValue(std::string_view key, std::string_view value, Value kind) {
  out_ += "<div class=\"kv\"><span class=\"k\">";
  text(key);
  out_ += kind == Value::Code ? "</span><span class=\"mono\">" : kind == Value::Number ? "</span><span class=\"n\">"
                                                                                      : "</span><span>";
  text(value);
  out_ += "</span></div>";
}

// Picks the size by characters, not bytes: "100.0%" has 6 and keeps the largest size, while "TEST
// REQUIRED" has 13 and gets the third.
void ReportPageWriter::bigText(std::string_view t) {
  // Sizes for the widest capitals at 0.8 em in a column's 72 mm (204 pt).
  const std::size_t n = utf8Length(t);
  out_ += n <= 6 ? "<div class=\"big\">" : n <= 10 ? "<div class=\"big long\">"
                                     : n <= 14 ? "<div class=\"big longer\">"
                                               : "<div class=\"big longest\">";
  text(t);
  out_ += "</div>";
}

void ReportPageWriter::statusRow(std::string_view label, std::string_view value) {
  out_ += "<div class=\"status\"><span>";
  text(label);
  out_ += "</span><span class=\"v\">";
  text(value);
  out_ += "</span></div>";
}

// Unlike keyValue, this has no look of its own for Code: whatever is not a Number is set as text.
void ReportPageWriter::metricRow(std::string_view label, std::string_view value, Value kind) {
  out_ += "<div class=\"mrow\"><span class=\"l\">";
  text(label);
  out_ += kind == Value::Number ? "</span><span class=\"v\">" : "</span><span class=\"v text\">";
  text(value);
  out_ += "</span></div>";
}

std::string batteryReportHTML(const BatteryReportSnapshot& s, const ReportRenderOptions& options) {
  std::string out;
  // Reserves room for 64 KiB of markup and five copies of the logo, since beginPage embeds the
  // whole image each time. More pages merely make the string grow.
  out.reserve(64 * 1024 + 5 * reportLogoDataURL().size());
  out += "<!DOCTYPE html>\n<html lang=\"";
  out += reportLanguageCode(s.Language);
  out += "\"><head><meta charset=\"utf-8\">";
  // The page is self-contained: inline style and data: images only.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
         "img-src data:\">";
  out += "<title>";
  appendHtmlEscaped(out, reportT(s.Language, rt::kDocumentTitle));
  out += "</title><style>";
  out += reportStyleSheet();
  out += "</style></head><body>\n";
  // The writer appends to out directly, so nothing else may be added to out between these calls
  // without landing in the middle of the document.
  ReportPageWriter w(out, s, options);
  writeReportPage1(w);
  writeReportPage2(w);
  writeReportPage3(w);
  writeReportPage4(w);
  writeManufacturerPages(w);
  out += "</body></html>\n";
  return out;
}

}  // namespace twk
