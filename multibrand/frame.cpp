#include "multibrand/frame.h"

#include "common/text.h"

namespace twk::multibrand {

DirectionText::DirectionText(std::string_view text) {
  if (!trimSpace(text).empty()) text_ = std::string(text);
}

bool DirectionText::isTXAnyCase() const { return equalsIgnoreCase(text_, "TX"); }

}  // namespace twk::multibrand
