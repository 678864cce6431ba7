#pragma once
// Texts of the battery page that must fit their controls whatever the model
// name or the language: the title, the platform badge beside it and the
// captions of the three small cards (lowest, highest, spread). Window thread only.
#include <cstddef>
#include <string_view>

namespace twk {

// The platform badge and the title beside it: each box (and, where the row
// is too short, the font) follows the text, so that the whole text shows.
void showPlatformBadge(std::string_view text);
void showBatteryTitle(std::string_view text);

// The line over the grid of the other makes in the heading font, or a
// smaller one where its box is too narrow for it.
void showOverlayText(std::string_view text);

// The captions of the lowest, highest and spread cards, each in the body font
// or, when it would not fit its card, the small font (on two lines if need be).
void showSmallCardCaptions(std::string_view lowest, std::string_view highest, std::string_view spread);

// A BMS status line in the body font, on two lines where its box holds
// them, else in the small font (a narrow, short window).
void showBMSStatusLine(std::size_t index, std::string_view text);

// The fonts of the overlay line, the small cards' captions and the BMS
// status lines again, for the boxes the layout has just given them.
void refitBatteryTexts();

}  // namespace twk
