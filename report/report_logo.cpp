/*
 * Draws a square picture by sampling a shape function, packs it into a PNG with a small deflate
 * coder of its own, and wraps the bytes in a base64 data URL. Data runs from samplePoint through
 * drawLogo and encodePNG to the two public functions, which keep their results in function
 * statics: the work is done on the first call, and callers arriving meanwhile wait for it. The row
 * filter and the coder depend on each other, since the filter turns flat colour into the runs of
 * equal bytes that the coder can shorten.
 */
#include "report/report_logo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "common/base64.h"

namespace twk {
namespace {

// --- drawing ------------------------------------------------------------------

struct RGBA {
  // Channels run from 0 to 255; the default is fully transparent.
  double r = 0, g = 0, b = 0, a = 0;
};

// Moves the point to the nearest spot of the rectangle spanned by the corner centres and measures
// the distance to it. For the 256 tile with radius 52, the corner (0, 0) moves to (52, 52): 5408
// is above 52 * 52 = 2704, so it lies outside. The radius must not exceed half a side, or the
// clamp limits cross.
bool inRoundedRect(double x, double y, double x0, double y0, double x1, double y1, double radius) {
  if (x < x0 || x > x1 || y < y0 || y > y1) return false;
  const double cx = std::clamp(x, x0 + radius, x1 - radius);
  const double cy = std::clamp(y, y0 + radius, y1 - radius);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

// Counts the edges crossed by a ray going right from the point; an odd number means inside. An
// edge is used only if its ends lie on different sides of y, which also keeps the divisor from
// being zero. Starting j at the last point closes the outline.
bool inPolygon(double x, double y, const std::vector<std::array<double, 2>>& pts) {
  bool inside = false;
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const auto& a = pts[i];
    const auto& b = pts[j];
    if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) inside = !inside;
  }
  return inside;
}

// The colour of one sample point of the logo: a dark tile holding a battery
// with four charge bars and a bolt.
RGBA samplePoint(double x, double y) {
  static const std::vector<std::array<double, 2>> bolt = {
      {140, 70}, {96, 134}, {124, 134}, {110, 188}, {160, 118}, {131, 118}, {146, 70}};
  RGBA c;
  if (!inRoundedRect(x, y, 0, 0, 256, 256, 52)) return c;
  const double t = y / 256.0;
  // The tile's colour runs from (14, 30, 54) at the top to (27, 58, 102) at the bottom. Later
  // shapes overwrite earlier ones, so the order of these steps is the drawing order.
  c = {14 + t * (27 - 14), 30 + t * (58 - 30), 54 + t * (102 - 54), 255};
  const bool outer = inRoundedRect(x, y, 36, 80, 204, 180, 18);
  const bool inner = inRoundedRect(x, y, 50, 94, 190, 166, 8);
  // The body is a frame 14 units thick, the outer shape less the inner one; the terminal begins at
  // x = 204, where the body ends.
  if ((outer && !inner) || inRoundedRect(x, y, 204, 110, 222, 150, 5)) c = {255, 255, 255, 255};
  for (int i = 0; i < 4; ++i) {
    // The bars start at 60, 92.5, 125 and 157.5; the last ends at 182.5, inside the frame's inner
    // edge at 190.
    const double bx = 60 + i * 32.5;
    if (inRoundedRect(x, y, bx, 104, bx + 25, 156, 4)) c = {47, 128, 237, 255};
  }
  // The bolt with a dark rim so it stands out from the bars.
  const auto inBolt = [&](double dx, double dy) { return inPolygon(x + dx, y + dy, bolt); };
  if (inBolt(0, 0)) {
    // Tested before the rim, because points well inside the bolt also pass the shifted tests.
    c = {255, 197, 61, 255};
  } else if (inBolt(5, 0) || inBolt(-5, 0) || inBolt(0, 5) || inBolt(0, -5)) {
    c = {14, 30, 54, 255};
  }
  return c;
}

// samplePoint works in units of a 256 tile and one pixel is one unit, so another kReportLogoSize
// would crop the picture or add an empty margin, not scale it.
std::vector<uint8_t> drawLogo() {
  constexpr int kSize = static_cast<int>(kReportLogoSize);
  constexpr int kSamples = 4;  // 4 x 4 samples per pixel smooth the edges
  std::vector<uint8_t> rgba(static_cast<std::size_t>(kSize * kSize * 4));
  for (int py = 0; py < kSize; ++py) {
    for (int px = 0; px < kSize; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const RGBA c = samplePoint(px + (sx + 0.5) / kSamples, py + (sy + 0.5) / kSamples);
          // Colours are weighted by alpha, so transparent samples do not darken an edge. With 8 of
          // 16 samples opaque, the pixel keeps their mean colour and gets alpha 2040 / 16 = 127.5,
          // rounded to 128.
          r += c.r * c.a;
          g += c.g * c.a;
          b += c.b * c.a;
          a += c.a;
        }
      }
      uint8_t* out = &rgba[static_cast<std::size_t>((py * kSize + px) * 4)];
      // A pixel without any opaque sample stays at zero, which also avoids dividing by zero.
      if (a > 0) {
        out[0] = static_cast<uint8_t>(std::lround(r / a));
        out[1] = static_cast<uint8_t>(std::lround(g / a));
        out[2] = static_cast<uint8_t>(std::lround(b / a));
      }
      out[3] = static_cast<uint8_t>(std::lround(a / (kSamples * kSamples)));
    }
  }
  return rgba;
}

// --- PNG encoding -------------------------------------------------------------

uint32_t crc32(const uint8_t* data, std::size_t n, uint32_t crc = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Deflate with the fixed Huffman codes; repeated bytes become matches at
// distance 1, which is what the filtered rows of a flat picture are made of.
class Deflater {
 public:
  // The output and the bit buffer are not reset, so an object serves for one call. After one zero
  // byte sent as a literal, 299 more become a match of 258 and one of 41.
  std::vector<uint8_t> compress(const std::vector<uint8_t>& in) {
    bits(1, 1);  // final block
    bits(1, 2);  // fixed codes
    for (std::size_t i = 0; i < in.size();) {
      std::size_t run = 0;
      if (i > 0) {
        while (run < 258 && i + run < in.size() && in[i + run] == in[i - 1]) ++run;
      }
      // Three is the shortest match deflate can express; shorter runs go out as literals.
      if (run >= 3) {
        match(static_cast<int>(run));
        i += run;
      } else {
        literal(in[i]);
        ++i;
      }
    }
    literal(256);  // end of block
    // Writes the last, partly filled byte; its unused high bits are zero.
    if (nbits_ > 0) out_.push_back(static_cast<uint8_t>(acc_));
    return out_;
  }

 private:
  // Fills each byte from its lowest bit: bits(1, 1) and then bits(1, 2) leave 3 in acc_.
  void bits(uint32_t value, int count) {
    for (int k = 0; k < count; ++k) {
      acc_ |= ((value >> k) & 1u) << nbits_;
      if (++nbits_ == 8) {
        out_.push_back(static_cast<uint8_t>(acc_));
        acc_ = 0;
        nbits_ = 0;
      }
    }
  }
  // Huffman codes go most significant bit first.
  void code(uint32_t value, int count) {
    for (int k = count - 1; k >= 0; --k) bits((value >> k) & 1u, 1);
  }
  // Takes the whole symbol range, not just bytes: 256 ends the block and higher values are match
  // lengths.
  void literal(int v) {
    if (v < 144) code(0x30 + v, 8);
    else if (v < 256) code(0x190 + (v - 144), 9);
    else if (v < 280) code(v - 256, 7);
    else code(0xC0 + (v - 280), 8);
  }
  // The length must lie in 3..258. The search from the top finds the largest base not above it: 41
  // gives base 35 at k = 16, so symbol 273 is sent, followed by 41 - 35 = 6 in 3 extra bits.
  void match(int length) {
    static const int base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int k = 28;
    while (base[k] > length) --k;
    literal(257 + k);
    bits(static_cast<uint32_t>(length - base[k]), extra[k]);
    code(0, 5);  // distance code 0: distance 1
  }

  std::vector<uint8_t> out_;
  uint32_t acc_ = 0;
  int nbits_ = 0;
};

// Highest byte first, as PNG fields and the zlib checksum require.
void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int k = 3; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}

// The length field counts the data alone, while the CRC covers the type and the data. That is why
// start is taken after the length is written.
void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  put32(png, static_cast<uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put32(png, crc32(&png[start], png.size() - start));
}

std::string encodePNG(const std::vector<uint8_t>& rgba, uint32_t size) {
  // Each row filtered with "Sub": flat runs become zeros.
  std::vector<uint8_t> raw;
  raw.reserve(rgba.size() + size);
  const std::size_t stride = static_cast<std::size_t>(size) * 4;
  for (uint32_t y = 0; y < size; ++y) {
    // The filter number in front of each row, telling a decoder to undo "Sub".
    raw.push_back(1);
    const uint8_t* row = &rgba[y * stride];
    // Subtracts the same channel of the pixel to the left, modulo 256: 10 after 250 is stored as
    // 16. The first pixel has no left neighbour and is stored as it is.
    for (std::size_t i = 0; i < stride; ++i) raw.push_back(static_cast<uint8_t>(row[i] - (i >= 4 ? row[i - 4] : 0)));
  }
  // The Adler-32 checksum of the filtered rows before compression, filter numbers included; taken
  // over the deflated bytes it would not match.
  uint32_t a = 1, b = 0;
  for (uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  std::vector<uint8_t> zlib = {0x78, 0x01};
  const std::vector<uint8_t> deflated = Deflater().compress(raw);
  zlib.insert(zlib.end(), deflated.begin(), deflated.end());
  put32(zlib, (b << 16) | a);

  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  put32(header, size);
  put32(header, size);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no interlace
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", zlib);
  chunk(png, "IEND", {});
  return std::string(png.begin(), png.end());
}

}  // namespace

const std::string& reportLogoPNG() {
  static const std::string png = encodePNG(drawLogo(), kReportLogoSize);
  return png;
}

const std::string& reportLogoDataURL() {
  static const std::string url = [] {
    const std::string& png = reportLogoPNG();
    if (png.empty()) return std::string();
    return "data:image/png;base64," +
           base64Encode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
  }();
  return url;
}

}  // namespace twk
