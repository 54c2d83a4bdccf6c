// The service points of the level sound's frame wait.
#include <gtest/gtest.h>

#include "data_files/level_sound.h"
#include "guest_harness.h"
#include "release_table.h"

namespace kolv {
namespace {

using recomp::wr32;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

template <class L>
class LevelSoundServicePoints : public ::testing::Test {};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(LevelSoundServicePoints, Releases);

// Samples the harness's service point counter inside the frame wait stub and again after the run,
// so the test sees both how many points pass and where they fall.
TYPED_TEST(LevelSoundServicePoints, TheFrameWaitPassesAPointBetweenItsFrames) {
  using L = TypeParam;
  GuestHarness t;
  testing::install_release(t, L::is_dos);
  constexpr u32 frame_wait = L::is_dos ? 0x1070000u : 0x470000u;
  // Entry 25 of a table of four-byte pointers, so byte offset 100, receives the stub's address.
  wr32(t.c, L::render_driver_table + 25 * 4, frame_wait);
  std::size_t frames = 0, points_before_last_frame = 0;
  t.stub(frame_wait, {.body =
                          [&](CpuState&) {
                            // Read on entry to frame 120: the 119 points already passed lie in the
                            // gaps before it, and an equal final count leaves none behind it.
                            if (++frames == 120) points_before_last_frame = t.service_points();
                          },
                      .kept = kept::none});
  // Whatever ECX holds on entry: 120 frames, one point between each two.
  t.c.ecx = 5;
  t.count_service_points();
  ASSERT_TRUE(t.run(L::wait_120_frames.address));
  EXPECT_EQ(frames, 120u);
  EXPECT_EQ(t.service_points(), 119u);
  EXPECT_EQ(points_before_last_frame, 119u) << "none after the last frame";
}

}  // namespace
}  // namespace kolv
