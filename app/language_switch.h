#pragma once
// Switching the interface language: every keyed control, the start screen and
// the texts that depend on the language are redrawn; live state stays. Window
// thread only.
namespace twk {

// Re-texts the start screen's subtitle, AUTO tile, Information and Settings
// buttons (nothing before the start screen exists).
void applyStartScreenLanguage();
// Redraws everything that shows a language-dependent text.
void applyLanguage();
// The language combo's command: a new selection becomes the interface language.
void setLanguageFromCombo();

}  // namespace twk
