#pragma once
// The interface language: 0 Polish, 1 English, 2 German, 3 Russian, 4 Czech
// (any other value reads as Polish). Written on the window thread, read by
// every task that formats a text.
#include <atomic>
#include <string>
#include <string_view>

#include "services/localized_text.h"

namespace twk {

extern std::atomic<int> uiLanguage;

// The current language as an index 0..4 (unknown values give 0).
int languageIndex();
// The index 0..4 of any language number (unknown values give 0).
inline int languageSlot(int language) { return language >= 1 && language <= 4 ? language : 0; }

// The text of the interface language out of one per language
// (Polish, English, German, Russian, Czech); Polish for unknown values.
std::string localizedStatus(std::string_view pl, std::string_view en, std::string_view de, std::string_view ru,
                            std::string_view cs);

// "24 grupy", "24 groups", ...: a group count with the plural form the
// interface language asks for.
std::string localizedGroupsCount(int count);

// The caption of a battery section ("Sekcja 2") or module ("Moduł 2").
std::string localizedModuleName(int number, bool section);

// Translates one of the known Polish status texts, or a text that begins with
// a known Polish prefix, into English, German or Russian; unchanged otherwise
// (and always in Polish and Czech).
std::string localizeRuntimeStatus(std::string_view text);
// The same for a given language (0..4).
std::string localizeRuntimeStatusIn(std::string_view text, int language);
// A status text as each language shows it: translated where the tables above
// know it, as written otherwise.
LocalizedText runtimeStatusTexts(std::string_view text);

}  // namespace twk
