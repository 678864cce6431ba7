/*
 * Checks that a frame's direction and bytes read the same through the borrowing view types as
 * through the owning ones, and that a view copied back gives an equal frame.
 */
#include "multibrand/frame.h"

#include <gtest/gtest.h>

namespace twk::multibrand {
namespace {

TEST(FrameDirection, ABlankDirectionIsReceivedOwnedOrViewed) {
  // Blankness only picks the RX fallback. Other text is kept untrimmed, so "Tx " keeps its space
  // and matches neither comparison, while "tx" matches just the any-case one.
  const struct {
    const char* given;
    const char* kept;
    bool exactlyTX, anyCaseTX;
  } cases[] = {
      {"", "RX", false, false}, {"  \t", "RX", false, false}, {"RX", "RX", false, false},
      {"TX", "TX", true, true}, {"tx", "tx", false, true},    {"Tx ", "Tx ", false, false},
  };
  for (const auto& c : cases) {
    const DirectionText owned(c.given);
    const DirectionView viewed(c.given);
    EXPECT_EQ(owned.text(), c.kept) << '"' << c.given << '"';
    EXPECT_EQ(viewed.text(), c.kept) << '"' << c.given << '"';
    EXPECT_EQ(owned.isExactlyTX(), c.exactlyTX) << c.given;
    EXPECT_EQ(viewed.isExactlyTX(), c.exactlyTX) << c.given;
    EXPECT_EQ(owned.isTXAnyCase(), c.anyCaseTX) << c.given;
    EXPECT_EQ(viewed.isTXAnyCase(), c.anyCaseTX) << c.given;
    // A view taken from the owned text must show the kept text, so a blank given at the start
    // reads as RX here too.
    EXPECT_EQ(DirectionView(owned).text(), c.kept) << c.given;
  }
}

TEST(FrameView, LooksAtAFrameAndCopiesBack) {
  Frame f{.Time = TimePoint(std::chrono::seconds(1'700'000'000)),
          .Timestamp = 77,
          .ID = 0x18DAF1DB,
          .Extended = true,
          .Data = {0x62, 0x90, 0x01},
          .RxStatus = 0x100,
          .Direction = "tx"};
  // The view points into f's bytes, so f must outlive it and keep its Data unchanged in place.
  const FrameView v = f;
  EXPECT_EQ(v.Data.data(), f.Data.data());  // the bytes are looked at, not copied
  EXPECT_EQ(v.Direction.text(), "tx");
  const Frame back = v.toFrame();
  EXPECT_EQ(back.Time, f.Time);
  EXPECT_EQ(back.Timestamp, 77u);
  EXPECT_EQ(back.ID, f.ID);
  EXPECT_TRUE(back.Extended);
  EXPECT_EQ(back.Data, f.Data);
  EXPECT_EQ(back.RxStatus, 0x100u);
  EXPECT_EQ(back.Direction, "tx");
  EXPECT_EQ(FrameView{}.Direction.text(), "RX");
}

}  // namespace
}  // namespace twk::multibrand
