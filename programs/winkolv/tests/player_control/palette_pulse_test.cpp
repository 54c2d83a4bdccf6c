// The palette pulse over both releases: the frames built from a palette,
// the position's run between 0 and 20, and the upload of a frame.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 palette = 0x3000000;

// Builds a palette with known contents and records the DAC writes. The tests follow the pulse's
// own sequence: 21 frames are built from the palette, the position steps through them, and the
// frame at the position is uploaded.
template <class L>
class PalettePulse : public ReleaseHarness<L> {
 protected:
  PalettePulse() {
    // Keeps the values within 0 to 63. Entry 165 starts at byte 495 and becomes red 10, green 17,
    // blue 24.
    for (u32 i = 0; i < 768; ++i) this->set_byte(palette + i, (i * 7 + 1) & 0x3F);
    this->stub(L::set_dac_colour);
  }
  // A frame is 21 colours of 3 bytes.
  u32 frame(u32 k) const { return L::pulse_frames + 63 * k; }
  // Colour i of frame k as red << 16 | green << 8 | blue.
  u32 colour_at(u32 address) { return u32{this->byte(address)} << 16 | u32{this->byte(address + 1)} << 8 | this->byte(address + 2); }
  u32 palette_colour(u32 entry) { return colour_at(palette + 3 * entry); }
};
TYPED_TEST_SUITE(PalettePulse, Releases);

TYPED_TEST(PalettePulse, FramesPushDarkRedIntoTheBand) {
  using L = TypeParam;
  this->set_byte(this->frame(0) + 60, 0x2A);  // colour 20 of frame 0 isn't written
  this->t.c.esi = palette;
  this->run(L::build_pulse_palette_frames);
  constexpr u32 dark_red = 19u << 16;
  for (u32 k = 0; k <= 20; ++k) {
    for (u32 i = 0; i <= 20; ++i) {
      const u32 got = this->colour_at(this->frame(k) + 3 * i);
      // Frame k starts with k dark reds, and the palette from entry 165 on follows, moved up by k.
      // In frame 3, colours 0 to 2 are dark red, colour 3 is entry 165 and colour 20 is entry 182.
      if (i < k) {
        EXPECT_EQ(got, dark_red) << k << " " << i;
      } else if (i - k < 20) {
        EXPECT_EQ(got, this->palette_colour(165 + i - k)) << k << " " << i;
      }
    }
  }
  EXPECT_EQ(this->byte(this->frame(0) + 60), 0x2A);
  EXPECT_EQ(this->colour_at(this->frame(20) + 60), this->palette_colour(165));
}

TYPED_TEST(PalettePulse, ThePositionRunsDownHoldsZeroRunsUpAndTurns) {
  using L = TypeParam;
  this->put(L::pulse_enabled, 2);
  this->put(L::pulse_position, 20);
  // 0xFF is a step of -1 in a byte.
  this->put(L::pulse_step, 0xFF);
  std::vector<int> seen;
  // 20 steps down to 0, 21 from the held 0 up to 20, and 3 more to see it turn.
  for (int i = 0; i < 44; ++i) {
    this->run(L::step_pulse_if_enabled);
    seen.push_back(this->get(L::pulse_position));
  }
  std::vector<int> expected;
  for (int p = 19; p >= 0; --p) expected.push_back(p);
  for (int p = 0; p <= 20; ++p) expected.push_back(p);
  expected.push_back(19);
  expected.push_back(18);
  expected.push_back(17);
  EXPECT_EQ(seen, expected);
  // Switched off, the position stays.
  this->put(L::pulse_enabled, 0);
  this->run(L::step_pulse_if_enabled);
  EXPECT_EQ(this->get(L::pulse_position), 17);
  // From 255: up by one gives 0 and keeps the step; down flips it and resets to 0.
  struct Case {
    u8 position, step, position_after, step_after;
  };
  // The reset from below zero is what makes 0 appear twice in the run above. At the top there is
  // no such hold: reaching 20 flips the step at once.
  for (const Case k : {Case{255, 1, 0, 1}, Case{255, 0xFF, 0, 1}, Case{19, 1, 20, 0xFF}, Case{20, 0xFF, 19, 0xFF}}) {
    this->put(L::pulse_position, k.position);
    this->put(L::pulse_step, k.step);
    this->run(L::step_pulse_counter);
    EXPECT_EQ(this->get(L::pulse_position), k.position_after) << int{k.position} << " " << int{k.step};
    EXPECT_EQ(this->get(L::pulse_step), k.step_after) << int{k.position} << " " << int{k.step};
  }
}

TYPED_TEST(PalettePulse, UploadingWritesTheFrameToTheDacAndTheColourTable) {
  using L = TypeParam;
  this->t.c.esi = palette;
  this->run(L::build_pulse_palette_frames);
  this->put(L::pulse_position, 3);
  this->run(L::upload_pulse_palette_frame);
  const auto calls = this->calls_of(L::set_dac_colour);
  ASSERT_EQ(calls.size(), 21u);
  for (u32 i = 0; i < 21; ++i) {
    const u32 colour = this->colour_at(this->frame(3) + 3 * i);
    EXPECT_EQ(calls[i].eax & 0xFF, 165 + i);
    // Red is passed in the high byte of bx, green in the low byte, and blue in cl.
    EXPECT_EQ(calls[i].ebx & 0xFFFF, colour >> 8);
    EXPECT_EQ(calls[i].ecx & 0xFF, colour & 0xFF);
    const u32 entry = L::palette_fade_table + (165 + i) * 12;
    // The table has 12 bytes for each colour and holds the parts times 128: dark red's 19 becomes
    // 2432, and the largest value, 63, gives 8064, which still fits a word.
    EXPECT_EQ(this->word(entry + 0), (colour >> 16) * 128);
    EXPECT_EQ(this->word(entry + 2), ((colour >> 8) & 0xFF) * 128);
    EXPECT_EQ(this->word(entry + 4), (colour & 0xFF) * 128);
  }
  // A position with bit 7 set uploads nothing.
  this->t.forget_calls();
  this->put(L::pulse_position, 0xFF);
  this->run(L::upload_pulse_palette_frame);
  EXPECT_TRUE(this->calls_of(L::set_dac_colour).empty());
}

}  // namespace
}  // namespace kolv
