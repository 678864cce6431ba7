#pragma once
// One text in each interface language (Polish, English, German, Russian,
// Czech): what a control that shows it can show again in another language
// after a language change.
#include <array>
#include <string>
#include <string_view>

namespace twk {

class LocalizedText {
 public:
  LocalizedText() = default;
  // A text the program has in one wording only: the same in every language.
  explicit LocalizedText(std::string_view text);
  LocalizedText(std::string_view pl, std::string_view en, std::string_view de, std::string_view ru,
                std::string_view cs);

  // The text of a language; any value outside 0..4 reads as Polish.
  const std::string& in(int language) const;
  // The text of the interface language.
  const std::string& shown() const;
  bool empty() const;

  // Each language's text followed by the same rest (a path, an error text).
  LocalizedText operator+(std::string_view rest) const;
  bool operator==(const LocalizedText&) const = default;

 private:
  std::array<std::string, 5> texts_;
};

// The text fn(language) gives for each language 0..4.
template <class Fn>
LocalizedText textInEveryLanguage(Fn fn) {
  return LocalizedText(fn(0), fn(1), fn(2), fn(3), fn(4));
}

}  // namespace twk
