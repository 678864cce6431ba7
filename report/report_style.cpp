/*
 * Supplies the CSS that gives the report's markup its printed look, as one constant text without
 * state. The page code writes elements with classes such as tile, box and summary, and the rules
 * here match them by name, so a class renamed on one side loses its look without a build error.
 * Sizes are in millimetres and points because the target is A4 paper. Each page block fills a
 * sheet and forces a break after it, except the last, which would otherwise be followed by an
 * empty sheet.
 */
#include "report/report_page_writer.h"

namespace twk {

std::string_view reportStyleSheet() {
  // The raw literal holds quotes and brackets unescaped and ends at the css delimiter, so that
  // closing sequence must not occur in the rules. The sheet margin is zero and the page's padding
  // replaces it; its 24 mm on the left clear the 18 mm rail. Exact colour adjustment keeps
  // backgrounds that browsers may drop in print. Columns of minmax(0,1fr) can shrink below their
  // content, so a long value cannot widen its column. In a metric row, a value too wide for the
  // space beside its 68 % label wraps to the next line.
  return R"css(
@page{size:A4;margin:0}
html,body{margin:0;padding:0}
body{font-family:Arial,"Segoe UI",sans-serif;color:#15243b;background:#fff;-webkit-print-color-adjust:exact;print-color-adjust:exact}
.page{width:210mm;height:297mm;padding:13mm 14mm 14mm 24mm;box-sizing:border-box;position:relative;overflow:hidden;page-break-after:always;break-after:page}
.page:last-of-type{page-break-after:auto;break-after:auto}
.rail{position:absolute;left:0;top:0;width:18mm;height:297mm;box-sizing:border-box;background-color:#eef5ff;border-right:0.3mm solid #d8e5f5;background-image:repeating-linear-gradient(165deg,transparent 0,transparent 7mm,rgba(47,128,237,0.10) 7mm,rgba(47,128,237,0.10) 7.5mm)}
.header{min-height:35mm;display:flex;justify-content:space-between;align-items:flex-start}
.titleblock{flex:1 1 auto;min-width:0}
.brand{font-size:9pt;color:#0e1e36;font-weight:700;letter-spacing:0.4mm}
.title{clear:right;font-size:22pt;font-weight:800;color:#0e1e36;padding-top:1.5mm;line-height:1.15}
.title.long{font-size:16pt}
.title.longer{font-size:13pt}
.meta{float:right;margin-left:4mm;font-size:7.5pt;text-align:right;color:#6d7b8d}
.meta .id{white-space:nowrap}
.logo{flex:none;width:38mm;height:38mm;margin-top:-4mm;margin-left:5mm}
.section{border:0.35mm solid #2f80ed;border-radius:2mm;padding:9mm 5mm 4.5mm 5mm;margin-bottom:5mm;position:relative}
.section.disclaimer{background:#f7f9fc}
.pill{position:absolute;left:5mm;top:3.2mm;background:#2f80ed;color:#fff;font-size:7pt;font-weight:700;border-radius:999px;min-width:18mm;padding:0.5mm 2.5mm;box-sizing:border-box;text-align:center;line-height:1.3}
.grid2{display:grid;grid-template-columns:minmax(0,1fr) minmax(0,1fr);column-gap:5mm}
.grid2>*{min-width:0}
.kv{display:grid;grid-template-columns:42mm minmax(0,1fr);font-size:8.5pt;border-bottom:0.2mm solid #d6dfeb;padding:1.1mm 0;overflow-wrap:anywhere}
.kv .k{font-size:8pt;font-weight:700}
.kv .n{white-space:nowrap}
.big{font-size:34pt;font-weight:800;text-align:center;margin:1mm 0 2mm;white-space:nowrap;overflow:hidden;line-height:1.2}
.big.long{font-size:24pt;margin:2.5mm 0 3.5mm}
.big.longer{font-size:20pt;margin:3mm 0 4mm}
.big.longest{font-size:16pt;margin:3.5mm 0 4.5mm}
h2{font-size:11pt;font-weight:800;margin:0 0 1.5mm}
.subtle{font-size:7.5pt;color:#6d7b8d}
.note{font-size:7.6pt;line-height:1.5;overflow-wrap:anywhere}
.bar{height:7mm;background:#e8edf4;border-radius:4mm;overflow:hidden;margin:3mm 0}
.bar .fill{height:100%;background:#2f80ed;border-radius:4mm}
.status{display:flex;justify-content:space-between;font-size:8.5pt;border-bottom:0.2mm solid #d6dfeb;padding:1.1mm 0}
.status .v{font-weight:700;color:#2468c8}
.metric{font-size:7.6pt}
.mrow{display:flex;flex-wrap:wrap;border-bottom:0.2mm solid #d6dfeb;padding:1mm 0}
.mrow .l{flex:0 0 68%;min-width:0;overflow-wrap:break-word}
.mrow .v{flex:1 0 auto;max-width:100%;text-align:right;font-weight:600;white-space:nowrap}
.mrow .v.text{white-space:normal;overflow-wrap:anywhere}
.footer{position:absolute;bottom:8mm;left:24mm;right:14mm;border-top:0.2mm solid #bfcbda;font-size:6.8pt;color:#6d7b8d;display:flex;justify-content:space-between;padding-top:1.5mm}
.footer b{color:#0e1e36}
.mono{font-family:Consolas,monospace}
.alerts{font-size:7.2pt;line-height:1.45;overflow-wrap:anywhere}
.disclaimer-text{font-size:9pt;line-height:1.65}
.groups{display:grid;grid-template-columns:repeat(12,1fr);gap:1.6mm;margin-top:4mm}
.tile{border:0.25mm solid #bfcbda;border-radius:1.2mm;padding:1.2mm 0.8mm;text-align:center;min-height:12mm;background:#fff;box-sizing:border-box}
.tile .g{font-size:5.6pt;font-weight:700;color:#6d7b8d}
.tile .gv{font-size:6.8pt;font-weight:700;margin-top:1.2mm}
.tile.missing{background:#f7f9fc;color:#8b96a5}
.groups.dense{gap:1mm}
.groups.dense .tile{min-height:7.5mm;padding:0.6mm 0.4mm}
.groups.dense .tile .g{font-size:4.8pt}
.groups.dense .tile .gv{font-size:5.6pt;margin-top:0.4mm}
.summary{display:grid;grid-template-columns:repeat(5,1fr);gap:2mm}
.box{border:0.25mm solid #bfcbda;border-radius:1.5mm;padding:2.5mm;text-align:center}
.box .bl{font-size:6.5pt;color:#6d7b8d;display:block}
.box .bv{font-size:9pt;font-weight:700;display:block;margin-top:1mm}
table.mf{width:100%;table-layout:fixed;font-size:7.6pt;border-collapse:collapse;margin-top:4mm}
table.mf td,table.mf th{border-bottom:0.2mm solid #d6dfeb;padding:1mm 0;text-align:left;vertical-align:top;overflow-wrap:anywhere}
table.mf .p{width:30%}
table.mf .v{width:18%;text-align:right;font-weight:600}
table.mf .s{width:52%;font-weight:normal;padding-left:2mm}
)css";
}

}  // namespace twk
