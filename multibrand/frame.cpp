/*
 * Applies the blank-means-"RX" rule to owned and viewed directions, and copies a viewed frame into
 * one that owns its bytes.
 */
#include "multibrand/frame.h"

#include "common/text.h"

namespace twk::multibrand {

DirectionText::DirectionText(std::string_view text) {
  // Only the test trims: " TX " is stored with its blanks and then matches neither TX check.
  if (!trimSpace(text).empty()) text_ = std::string(text);
}

bool DirectionText::isTXAnyCase() const { return equalsIgnoreCase(text_, "TX"); }

DirectionView::DirectionView(std::string_view text) {
  if (!trimSpace(text).empty()) text_ = text;
}

bool DirectionView::isTXAnyCase() const { return equalsIgnoreCase(text_, "TX"); }

Frame FrameView::toFrame() const {
  Frame f;
  f.Time = Time;
  f.Timestamp = Timestamp;
  f.ID = ID;
  f.Extended = Extended;
  f.Data.assign(Data.begin(), Data.end());
  f.RxStatus = RxStatus;
  f.Direction = Direction.text();
  return f;
}

}  // namespace twk::multibrand
