#pragma once
// Texts of the battery page that must fit their controls whatever the model
// name or the language: the platform badge beside the title and the captions
// of the three small cards (lowest, highest, spread). Window thread only.
#include <string_view>

namespace twk {

// The badge in the heading font, or a smaller one when the text would be cut.
void showPlatformBadge(std::string_view text);

// The captions of the lowest, highest and spread cards, each in the body font
// or, when it would not fit its card, the small font.
void showSmallCardCaptions(std::string_view lowest, std::string_view highest, std::string_view spread);

}  // namespace twk
