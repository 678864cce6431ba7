// UTF-8 and UTF-16 text from outside (file names, window texts, driver
// strings): conversion never fails, and valid text of either form comes back
// unchanged through the other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // As UTF-8: the result of one pass is valid, so a second pass keeps it.
  const std::u16string wide = twk::utf8ToUtf16(bytes);
  const std::string narrow = twk::utf16ToUtf8(wide);
  if (twk::utf8ToUtf16(narrow) != wide) std::abort();
  if (twk::utf8Length(narrow) > narrow.size()) std::abort();
  // As UTF-16 code units (lone surrogates included).
  std::u16string units(size / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  const std::string fromUnits = twk::utf16ToUtf8(units);
  if (twk::utf16ToUtf8(twk::utf8ToUtf16(fromUnits)) != fromUnits) std::abort();
  return 0;
}
