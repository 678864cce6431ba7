#include "app/layout_geometry.h"

#include <algorithm>

namespace twk {
namespace {

int clampInt(int x, int lo, int hi) { return x < lo ? lo : (x > hi ? hi : x); }

std::array<Box, 17> startScreenBoxes(int W, int H) {
  const int c = W / 2;
  const bool tall = H >= 820;
  const int tileY = tall ? 185 : 145;
  const int a = tall ? 300 : 245;
  const int z = tall ? 170 : 120;
  const int b = tall ? 646 : 525;
  auto tile = [&](int dx) { return Box{c + dx, tileY, 124, 82}; };
  // The short screen's title stands as high as the language combo at the
  // right: in a narrower window its box, still centred, ends left of it.
  constexpr int kLanguageLeft = 165, kGap = 8;
  const int half = tall ? 380 : std::clamp(W - kLanguageLeft - kGap - c, 0, 380);
  return {{
      {c - half, tall ? 62 : 34, 2 * half, 54},  // title
      {c - 380, tall ? 120 : 92, 760, 36},  // subtitle
      tile(-458),                           // TESLA
      tile(-326),                           // RENAULT
      {c - 355, a, 710, 62},                // AUTO
      tile(-194),                           // NISSAN
      tile(-62),                            // VOLKSWAGEN
      tile(70),                             // BMW
      tile(202),                            // KIA / HYUNDAI
      tile(334),                            // PORSCHE
      {c - 355, a + 74, 710, 30},           // detection text
      {c - 355, a + 108, 710, 28},          // detection bar
      {c - z / 2, tall ? 468 : 398, z, z},  // logo
      {c - 380, b, 760, 48},                // notice
      {c - 180, b + 58, 170, 42},           // Information
      {c + 10, b + 58, 170, 42},            // Settings
      {W - 165, 16, 145, 180},              // language
  }};
}

// The least size of a cell tile: its number and voltage, two lines of the small font.
constexpr int kLeastTileWidth = 34, kLeastTileHeight = 22;

// Standing sizes of the battery page's title and badge, the room kept before
// a button beside them, and the badge's margin each side of its text.
constexpr int kTitleWidth = 235, kBadgeWidth = 180;
constexpr int kHeaderGap = 10, kBadgeMargin = 10;

// The first of the fonts (widest first) whose measured width, with pad, fits
// room; the last one when none does.
int firstFitting(const std::array<int, 3>& widths, int room, int pad) {
  for (int i = 0; i < 2; ++i) {
    if (widths[static_cast<std::size_t>(i)] + pad <= room) return i;
  }
  return 2;
}

FrameBoxes frameBoxes(const WorkspaceMeasures& k, int W, int H, bool tesla, const TextNeeds& needs) {
  FrameBoxes f;
  // Beside the lamps, never over the first one where the sidebar is narrow.
  f.backButton = {12, 12, std::min(195, k.s - 2), 38};
  f.sidebarNotice = {10, H - 55, k.s - 20, 42};
  // The sidebar's buttons (the Tesla workspace has the S/X entry among them)
  // 45 pixels apart, closer in a window too short for that above the notice.
  const int slots = tesla ? 12 : 11;
  const int pitch = std::max(38, std::min(45, (f.sidebarNotice.y - 4 - 36 - 70) / (slots - 1)));
  auto slotY = [&](int slot) { return 70 + pitch * slot; };
  for (int i = 0; i < 11; ++i) {
    const int slot = tesla && i >= 3 ? i + 1 : i;
    f.navButtons[static_cast<std::size_t>(i)] = {10, slotY(slot), k.s - 18, 36};
  }
  f.navBatterySX = {10, slotY(3), k.s - 18, 36};
  f.navBatterySXShown = tesla;
  // The logo between the last button and the notice; where the window is too
  // short for it there, it gives way (no area).
  const int navBottom = slotY(slots - 1) + 36;
  if (H - 159 >= navBottom + 4) {
    f.sidebarLogo = {(k.s - 96) / 2 + 10, H - 159, 96, 96};
  } else if (const int room = f.sidebarNotice.y - 8 - navBottom; room >= 48) {
    const int z = std::min(room, 96);
    f.sidebarLogo = {(k.s - z) / 2 + 10, navBottom + 4 + (room - z) / 2, z, z};
  }
  const LampRowBoxes lamps = lampRowBoxes(k, needs);
  f.lamps = lamps.lamps;
  f.lampCaptionFont = lamps.captionFont;
  f.lampTextFont = lamps.textFont;
  f.vinBadge = lamps.vinBadge;
  f.lampText = lamps.lampText;
  // Two lines of its font: a long path in a status text wraps onto the second.
  f.statusLine = {k.m, 44, k.d - 167, 26};
  f.languageCombo = {W - 145, 42, 135, 180};
  return f;
}

// Where the text over the grid may stand: a strip above the tiles, or with
// none the middle of the battery area.
Box overlayRoom(const WorkspaceMeasures& k, int tiles) {
  const int s = k.s, e = k.e, v = k.v;
  if (tiles > 0) return {s + 39, 162, e - 50, 48};
  const int p = clampInt(e / 12, 35, 70);
  return {s + p + 14, 150 + clampInt(v / 7, 45, 80), e - 2 * p, clampInt(v * 3 / 5, 210, 330)};
}

void nonTeslaGrid(BatteryBoxes& b, const WorkspaceMeasures& k, int n, const TextNeeds& needs) {
  const int s = k.s, e = k.e, v = k.v;
  const OverlayBox overlay = batteryOverlayBox(k, n, needs);
  b.overlay = overlay.box;
  b.overlayFont = overlay.font;
  if (n > 0) {
    int cols = clampInt((e - 40) / 58, 8, 14);
    auto rowsOf = [&](int c) { return (n + c - 1) / c; };
    auto heightFor = [&](int c) { return (v - 5 * rowsOf(c) - 85) / rowsOf(c); };
    // Rather more columns than tiles at their least height reaching below
    // the battery area, over the status line: up to 14, and in a short
    // window as many more as tiles of the least width leave room for.
    const int widest = std::max(14, (e - 36) / (kLeastTileWidth + 4));
    while (cols < 14 && heightFor(cols) < 27) ++cols;
    while (cols < widest && heightFor(cols) < kLeastTileHeight) ++cols;
    const int a = clampInt((e - 4 * cols - 36) / cols, kLeastTileWidth, 58);
    const int rows = rowsOf(cols);
    // Two lines of the tiles' small font hold in the least height.
    const int least = heightFor(cols) >= 27 ? 27 : kLeastTileHeight;
    const int h = rows < 1 ? 34 : clampInt(heightFor(cols), least, 40);
    const int left = s + (e - cols * a - 4 * cols - 36) / 2 + 34;
    for (int i = 0; i < n; ++i) {
      b.cells[static_cast<std::size_t>(i)] = {left + (i % cols) * (a + 4), 220 + (i / cols) * (h + 5), a, h};
    }
  }
}

// The room the legacy S/X grid leaves between its two columns' tiles, least:
// the columns must not read as one row.
constexpr int kSXColumnsApart = 8;
// A caption line above a module's tiles, in the captions' body font.
constexpr int kSXCaptionLine = 17;

void legacySXGrid(BatteryBoxes& b, const WorkspaceMeasures& k) {
  const int s = k.s, e = k.e, v = k.v;
  const int z = std::min(e / 16, 54);
  int A = clampInt(v / 8, 52, 74);
  int B = clampInt(v / 10, 46, 64);
  const int C = clampInt(e / 32, 20, 34);
  int D = clampInt(v / 120, 3, 5);
  const int N = e - 2 * z - C;
  const int F = clampInt(N / 12, 64, 82);
  const int w = N / 2;
  // Each module's caption beside its tiles, on the outer side of its column,
  // where the two columns fit so; in a narrower window above its tiles, which
  // then take the whole half (their number and voltage need the least width).
  const bool beside = C + w - (F + 7 * kLeastTileWidth + 26) >= kSXColumnsApart;
  const int G = beside ? clampInt((w - F - 42) / 7, 34, 54) : clampInt((w - 22) / 7, kLeastTileWidth, 54);
  if (!beside) {
    // Rows further apart, so that a caption stands by its own tiles; the
    // margins above and below give the room.
    A /= 2;
    B /= 2;
    D += 6;
  }
  const int E = clampInt((v - B - A - 6 * D) / 7, 36, 54);
  const int T = beside ? std::min(E - 6, 44) : std::max(kLeastTileHeight, std::min(E - kSXCaptionLine - 1, 44));
  const auto ranges = sxModuleRanges();
  for (int j = 0; j < kSXModules; ++j) {
    const bool right = j >= 7;
    const int row = right ? j - 7 : j;
    const int Y = A + row * (D + E);
    const auto idx = static_cast<std::size_t>(j);
    int firstTileX = 0, tileY = 0;
    if (beside) {
      const int I = s + z + (right ? C + w : 0) + (w - F - 7 * G - 26) / 2;
      // The caption stands on the outer side of each column.
      const int captionX = right ? I + 7 * G + 40 : I + 14;
      firstTileX = right ? I + 14 : I + F + 22;
      tileY = Y + (E - T) / 2 + 150;
      b.sxModuleLabels[idx] = {captionX, Y + 152, F, E / 2};
      // Under the caption, not over its lower edge.
      b.sxModuleValues[idx] = {captionX, Y + E / 2 + 152, F, E / 2 - 1};
    } else {
      const int span = 7 * G + 18;
      firstTileX = s + z + (right ? C + w : 0) + (w - span) / 2;
      tileY = Y + 150 + kSXCaptionLine + 1;
      b.sxModuleLabels[idx] = {firstTileX, Y + 150, F, kSXCaptionLine};
      b.sxModuleValues[idx] = {firstTileX + F + 6, Y + 150, span - F - 6, kSXCaptionLine};
    }
    const auto [start, end] = ranges[idx];
    b.sxModuleGroups[idx] = end - start;
    for (int t = start; t < end; ++t) {
      b.cells[static_cast<std::size_t>(t)] = {firstTileX + (t - start) * (G + 3), tileY, G, T};
    }
  }
  b.tiles = 96;
}

void model3YGrid(BatteryBoxes& b, const WorkspaceMeasures& k, int n) {
  const int s = k.s, e = k.e, v = k.v, g = k.g;
  const auto ranges = batterySectionRanges(n);
  const int cols = batteryColumnsForCount(n);
  const int w = std::min(e / 18, 55);
  const int p = clampInt(e / 7, 112, 132);
  const int X = s + w + p;
  // Narrower still, the grid keeps inside the battery area, which ends at g.
  const int Z = g - w - X >= 504 ? g - w - X - 24 : std::min(480, g - X - 24);
  const int a = clampInt((Z - 3 * cols + 3) / cols, 29, 58);
  const int C = std::min(v / 18, 30);
  const int D = clampInt(v / 28, 10, 20);
  const int E = clampInt(v / 90, 4, 7);
  const int F = clampInt((v - D - C - 3 * E) / 4, 74, 122);
  const int G = clampInt((F - 29) / 2, 24, 35);
  const int K = std::min((112 * G + 168) / 100, 31);
  b.sectionFlag = n != 96;
  for (int i = 0; i < 4; ++i) {
    const auto idx = static_cast<std::size_t>(i);
    const int Y = C + i * (E + F);
    const auto [start, end] = ranges[idx];
    b.sectionTitles[idx] = {s + w + 18, Y + 171, p - 8, K};
    b.sectionCounts[idx] = {s + w + 18, Y + K + 171, p - 8, 2 * G - K + 3};
    b.sectionGroups[idx] = n == 96 ? 24 : end - start;
    b.sectionVoltages[idx] = {X + 24, Y + 150, cols * (a + 3) - 3, 17};
    for (int q = 0; q < end - start; ++q) {
      b.cells[static_cast<std::size_t>(start + q)] = {X + 24 + (q % cols) * (a + 3), Y + 171 + (q / cols) * (G + 3),
                                                      a, G};
    }
  }
  b.tiles = n;
}

void statCards(BatteryBoxes& b, const WorkspaceMeasures& k) {
  const int f = k.f, u = k.u, t = k.t;
  const int w = clampInt((t - 200) / 8, 42, 70);
  const int A = f + 10;
  const int B = u - 20;
  int y = 150;
  for (std::size_t c = 0; c < 4; ++c, y += w + 6) {
    b.statFrames[c] = {f, y, u, w};
    b.statTitles[c] = {A, y + 6, B, 17};
    b.statValues[c] = {A, y + 23, B, w - 27};
  }
  const int third = (u - 4) / 3;
  for (int j = 0; j < 3; ++j) {
    const auto c = static_cast<std::size_t>(4 + j);
    const int x = f + j * third;
    const int width = j == 2 ? u - 2 * third : third;
    b.statFrames[c] = {x, y, width, w};
    // Room for a caption that only the small font holds, on two lines.
    b.statTitles[c] = {x + 4, y + 4, width - 8, 20};
    b.statValues[c] = {x + 3, y + 25, width - 6, w - 28};
  }
  b.statFrames[7] = {f, y + w + 6, u, w};
  b.statTitles[7] = {A, y + w + 12, B, 17};
  b.statValues[7] = {A, y + w + 29, B, w - 26};  // under its caption, as in the cards above
  const int top = y + 2 * w;
  const int I = t - top >= 90 ? t - top - 20 : 70;
  b.bmsFrame = {f, top + 12, u, I};
  // The caption's heading font is taller than 17 pixels; a status line too
  // long for the column wraps onto a second line where the box has room.
  b.bmsTitle = {A, top + 19, B, 20};
  const int pitch = std::max((I - 31) / 3, 19);
  for (int line = 0; line < 3; ++line) {
    b.bmsLines[static_cast<std::size_t>(line)] = {f + 12, top + 39 + line * pitch, u - 24,
                                                  std::max(18, std::min(pitch - 2, 36))};
  }
}

BatteryBoxes batteryBoxes(const WorkspaceMeasures& k, const LayoutInput& in) {
  BatteryBoxes b;
  const int g = k.g;
  const BatteryHeaderBoxes header = batteryHeaderBoxes(k, in.texts);
  b.title = header.title;
  b.platformBadge = header.platformBadge;
  b.titleFont = header.titleFont;
  b.badgeFont = header.badgeFont;
  b.refreshButton = {g - 341, 76, 100, 32};
  b.bmsStartButton = {g - 233, 76, 120, 32};
  b.simulatorButton = {g - 105, 76, 105, 32};
  b.reportButton = {g - 185, 112, 185, 30};
  b.packImage = {k.m, 150, k.e, k.v};
  const int n = layoutTileCount(in.batteryCellCount, in.nonTeslaProfile);
  if (in.nonTeslaProfile) {
    b.grid = BatteryGridKind::NonTesla;
    b.tiles = n;
    nonTeslaGrid(b, k, n, in.texts);
  } else if (in.batteryView == 1) {
    b.grid = BatteryGridKind::LegacySX;
    legacySXGrid(b, k);
  } else {
    b.grid = BatteryGridKind::Model3Y;
    model3YGrid(b, k, n);
  }
  statCards(b, k);
  b.statusText = {k.m, k.t, k.d - 249, 28};
  b.versionLabel = {in.width - 235, k.t, 225, 28};
  return b;
}

ListPageBoxes listPageBoxes(const WorkspaceMeasures& k, int W, int H) {
  ListPageBoxes p;
  const int L = k.L, len = k.len;
  // VITALS's top row: three buttons and the snapshot line, 785 pixels at
  // least; in a window narrower than that the buttons give up the room.
  constexpr int kRightMargin = 12;
  const int button = L + 785 <= W ? 180 : std::max(140, (W - kRightMargin - L - 200 - 3 * 15) / 3);
  p.vitalsRefresh = {L, 150, button, 34};
  p.vitalsOpenFolder = {L + button + 15, 150, button, 34};
  p.vitalsPDF = {L + 2 * (button + 15), 150, button, 34};
  const int snapshotX = L + 3 * (button + 15);
  p.vitalsSnapshot = {snapshotX, 155, len >= 785 ? len - 585 : 200, 24};
  p.vitalsList = {L, 195, len, H >= 505 ? H - 255 : 250};
  p.procedurePlatform = {L, 160, len, 28};
  const int c = (len - 20) / 3;
  p.procedureButtons = {{{L, 205, c, 48}, {L + c + 10, 205, c, 48}, {L + 2 * c + 20, 205, c, 48}, {L, 270, 260, 38}}};
  p.procedureOpenLogs = {L + 275, 270, 230, 38};
  p.procedureStatus = {L, 325, len, 30};
  p.procedureLog = {L, 365, len, H >= 645 ? H - 425 : 220};
  p.alertsPDF = {L, 155, 180, 34};
  p.alertsList = {L, 198, len, H >= 508 ? H - 258 : 250};
  p.liveList = {L, 160, len, H >= 470 ? H - 220 : 250};
  // Its own line for frames the full receive queue dropped, left of the clear button.
  p.canFrameLoss = {L, 182, len >= 920 ? len - 120 : std::min(800, len), 24};
  p.canFrameList = {L, 212, len, H >= 522 ? H - 272 : 250};
  p.sessionList = {L, 220, len, H >= 535 ? H - 285 : 250};
  return p;
}

}  // namespace

WorkspaceMeasures workspaceMeasures(int W, int H) {
  WorkspaceMeasures k{};
  k.s = clampInt(W * 17 / 100, 190, 235);  // sidebar width
  k.d = W - k.s;                            // width right of the sidebar
  k.l = clampInt((k.d * 27 - 648) / 100, 190, 315);
  k.m = k.s + 14;                           // left edge of the content
  k.o = (k.d - k.l - 32) / 3;               // pitch of the three lamps
  k.t = H >= 550 ? H - 30 : H - 24;         // top of the battery page's bottom line
  k.u = clampInt(W * 14 / 100, 160, 205);   // width of the stat-card column
  if (k.d - k.u >= 654) {
    k.g = W - k.u - 20;
    k.f = W - k.u - 10;
    k.e = k.d - k.u - 34;
  } else {
    // Too narrow for both: the battery area keeps its least width.
    k.u = k.d >= 804 ? k.d - 654 : 150;
    k.g = k.s + 634;
    k.f = k.s + 644;
    k.e = 620;
  }
  k.v = k.t >= 518 ? k.t - 158 : 360;
  k.L = k.s >= 216 ? k.s + 19 : 235;
  k.len = W - k.L >= 680 ? W - k.L - 80 : 600;
  return k;
}

LampRowBoxes lampRowBoxes(const WorkspaceMeasures& k, const TextNeeds& needs) {
  // Each lamp's caption stays on one line inside its border (the VIN badge
  // covers the green lamp's lower half), so the lamp text is narrowed where
  // the lamps need the room. Lines of the lamp text fit between the window's
  // top and the status line; a text that needs more lines gets a wider box,
  // taken from the lamps as long as their captions still fit, in the small
  // font where the lamps' own one would leave the text too little.
  constexpr int kTop = 2, kBottom = 42;
  auto widestFor = [&](int caption) { return caption > 0 ? k.d - 32 - 3 * (caption + 8 + 6) : k.l; };
  auto fits = [&](int height) { return height <= kBottom - kTop; };
  LampRowBoxes r;
  int l = 0, h = 0;
  for (int font = 0; font < 2; ++font) {
    const int widest = widestFor(needs.lampCaption[static_cast<std::size_t>(font)]);
    l = std::max(std::min(k.l, widest), std::min(k.l, 150));
    h = needs.lampTextHeight ? needs.lampTextHeight(l) : 0;
    while (!fits(h) && l + 8 <= widest) {
      l += 8;
      h = needs.lampTextHeight(l);
    }
    r.captionFont = font;
    if (fits(h) || needs.lampCaption[1] == 0) break;
  }
  // Still too many lines beside the lamps (a narrow window): the small font's.
  if (!fits(h) && needs.lampTextSmallHeight) {
    const int small = needs.lampTextSmallHeight(l);
    if (small > 0 && small < h) {
      h = small;
      r.textFont = 1;
    }
  }
  const int o = (k.d - l - 32) / 3;  // the lamps' pitch, as the standing rule has it for l
  for (int i = 0; i < 3; ++i) r.lamps[static_cast<std::size_t>(i)] = {k.m + i * o, 8, o - 6, 32};
  // Inside the lower part of the green lamp, as tall as a line of its font.
  const int vinHeight = std::max(13, std::min(needs.vinLine, 18));
  r.vinBadge = {k.s + 2 * o + 18, 40 - vinHeight, o - 14, vinHeight};
  if (h <= 28) {
    r.lampText = {k.m + 3 * o, 9, l, 28};
  } else {
    const int height = std::min(h, kBottom - kTop);
    r.lampText = {k.m + 3 * o, std::max(kTop, std::min(23 - height / 2, kBottom - height)), l, height};
  }
  return r;
}

OverlayBox batteryOverlayBox(const WorkspaceMeasures& k, int tiles, const TextNeeds& needs) {
  const Box room = overlayRoom(k, tiles);
  OverlayBox out{room, 0};
  if (!needs.overlayTextHeight) return out;
  for (int font = 0; font < 3; ++font) {
    const int height = needs.overlayTextHeight(font, room.width);
    out.font = font;
    if (height <= 0) return out;  // no text: the room as it is
    if (height <= room.height) {
      out.box = {room.x, room.y + (room.height - height) / 2, room.width, height};
      return out;
    }
  }
  return out;  // not even the small font holds it: the whole room
}

BatteryHeaderBoxes batteryHeaderBoxes(const WorkspaceMeasures& k, const TextNeeds& needs) {
  BatteryHeaderBoxes b;
  const int left = k.s + 22;
  const int rowEnd = k.g - 341 - kHeaderGap;    // the refresh button
  const int belowEnd = k.g - 185 - kHeaderGap;  // the report button under it
  // The title on one line in the largest font that holds it before the
  // buttons: a make's platform name shows whole.
  const int room = rowEnd - left;
  b.titleFont = firstFitting(needs.title, room, 2);
  const int titleNeed = needs.title[static_cast<std::size_t>(b.titleFont)] + 2;
  b.title = {left, 74, std::max(kTitleWidth, std::min(titleNeed, room)), 38};
  // Too long for one line even in the heading font: on the lines it needs
  // above the badge's row, broken between words, in the largest font whose
  // words and lines fit there.
  if (b.titleFont == 2 && needs.titleHeight && room >= kTitleWidth) {
    constexpr int kTallest = 114 - 74;  // down to the badge under it
    for (int font = 1; font < 3; ++font) {
      const auto i = static_cast<std::size_t>(font);
      const int height = needs.titleHeight(font, room - 2);
      if (needs.titleWord[i] <= 0 || needs.titleWord[i] + 2 > room || height <= 0 || height > kTallest) continue;
      b.titleFont = font;
      b.title = {left, 74, room, std::max(38, height)};
      break;
    }
  }
  // The badge in the heading font beside the title where the row has room,
  // else under the title, left of the report button.
  auto badgeWidth = [&](int font) {
    return std::max(kBadgeWidth, needs.badge[static_cast<std::size_t>(font)] + 2 * kBadgeMargin);
  };
  const int beside = left + b.title.width + 5;
  if (beside + badgeWidth(0) <= rowEnd) {
    b.platformBadge = {beside, 78, badgeWidth(0), 28};
    return b;
  }
  b.badgeFont = firstFitting(needs.badge, belowEnd - left, 2 * kBadgeMargin);
  b.platformBadge = {left, 114, std::max(kBadgeWidth, std::min(badgeWidth(b.badgeFont), belowEnd - left)), 28};
  return b;
}

Box fittedToWidth(const Box& made, int pageRight, int W) {
  constexpr int kLeft = 235, kRightMargin = 12;
  const int right = W - kRightMargin;
  if (pageRight <= right || made.x < kLeft || pageRight <= kLeft) return made;
  auto drawnIn = [&](int x) { return kLeft + (x - kLeft) * (right - kLeft) / (pageRight - kLeft); };
  const int x = drawnIn(made.x);
  return {x, made.y, drawnIn(made.x + made.width) - x, made.height};
}

std::array<TileRange, 4> batterySectionRanges(int count) {
  if (count < 1) count = 96;
  if (count > kBatteryTileSlots) count = kBatteryTileSlots;
  std::array<TileRange, 4> r{};
  int start = 0;
  for (int i = 0; i < 4; ++i) {
    const int size = count / 4 + (i < count % 4 ? 1 : 0);
    r[static_cast<std::size_t>(i)] = {start, start + size};
    start += size;
  }
  return r;
}

int batteryColumnsForCount(int count) {
  int largest = 0;
  for (const auto& [start, end] : batterySectionRanges(count)) largest = std::max(largest, end - start);
  return clampInt((largest + 1) / 2, 12, 14);
}

std::array<TileRange, kSXModules> sxModuleRanges() {
  std::array<TileRange, kSXModules> r{};
  int start = 0;
  for (int j = 0; j < kSXModules; ++j) {
    const int size = j < 12 ? 7 : 6;
    r[static_cast<std::size_t>(j)] = {start, start + size};
    start += size;
  }
  return r;
}

int layoutTileCount(int count, bool nonTeslaProfile) {
  if (nonTeslaProfile) return count < 0 || count > kBatteryTileSlots ? 0 : count;
  // A Tesla never addresses more than 111 groups; a larger count is one left
  // over from another make and would run the sections into each other.
  return count < 1 || count > 111 ? 96 : count;
}

std::optional<WindowLayout> computeLayout(const LayoutInput& in) {
  if (in.width < 1 || in.height < 1) return std::nullopt;
  WindowLayout out;
  out.startScreen = startScreenBoxes(in.width, in.height);
  if (in.workspaceBrand == -1) return out;
  out.workspace = true;
  const WorkspaceMeasures k = workspaceMeasures(in.width, in.height);
  out.frame = frameBoxes(k, in.width, in.height, in.workspaceBrand == 2, in.texts);
  out.battery = batteryBoxes(k, in);
  out.lists = listPageBoxes(k, in.width, in.height);
  return out;
}

}  // namespace twk
