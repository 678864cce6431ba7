/*
 * Keeps one string per interface language and picks one by language number. The number passes
 * through languageSlot, so the index stays inside the array, and shown asks for the current
 * language at each call instead of storing it.
 */
#include "services/localized_text.h"

#include "services/language.h"

namespace twk {

LocalizedText::LocalizedText(std::string_view text) {
  for (std::string& t : texts_) t = std::string(text);
}

LocalizedText::LocalizedText(std::string_view pl, std::string_view en, std::string_view de, std::string_view ru,
                             std::string_view cs)
    : texts_{std::string(pl), std::string(en), std::string(de), std::string(ru), std::string(cs)} {}

const std::string& LocalizedText::in(int language) const {
  return texts_[static_cast<std::size_t>(languageSlot(language))];
}

const std::string& LocalizedText::shown() const { return in(languageIndex()); }

// One filled language is enough to make the text count as not empty.
bool LocalizedText::empty() const {
  for (const std::string& t : texts_) {
    if (!t.empty()) return false;
  }
  return true;
}

LocalizedText LocalizedText::operator+(std::string_view rest) const {
  LocalizedText out = *this;
  for (std::string& t : out.texts_) t += rest;
  return out;
}

}  // namespace twk
