// The Windows release's image-drawing wrappers.
#include <gtest/gtest.h>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

using W = Win;
namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// Runs seven image-drawing wrappers with the loader and the primitives stubbed, and examines what
// they pass on. The table pairs each wrapper with its primitive, its bound and whether it forces
// the last argument to 1. draw() forgets earlier calls, loads the registers, runs one wrapper and
// checks that the registers come back; the tests then read the recorded calls and their stack
// arguments.
struct Wrapper {
  recomp::Routine routine, primitive;
  u32 limit;  // the first image number refused
  bool forced_flag;
};

const Wrapper wrappers[] = {
    {W::draw_image_forced_flag, W::draw_image_low_res, 7557, true},
    {W::draw_cached_image_unbounded, W::draw_image_recoloured_low_res, 7557, false},
    {W::draw_cached_image_recorded, W::draw_image_recoloured_low_res, 7305, false},
    {W::draw_cached_image, W::draw_image_recoloured_low_res, 7305, false},
    {W::draw_converted_image, W::draw_image_opaque_low_res, 7305, false},
    {W::draw_clipped_image, W::draw_image_low_res, 7305, false},
    {W::draw_converted_image_marked, W::draw_image_strip_low_res, 7305, false},
};

class ImageWrappers : public testing::ReleaseHarness<Win> {
 protected:
  ImageWrappers() {
    // The loader and the primitives keep nothing: the wrappers restore all.
    stub(W::ensure_image_loaded, keeping(kept::none));
    for (const recomp::Routine r : {W::draw_image_low_res, W::draw_image_recoloured_low_res,
                                    W::draw_image_opaque_low_res, W::draw_image_strip_low_res})
      stub(r, keeping(kept::none));
  }
  // The return address is at ESP when a stub is entered, so arguments count from 1. The words are
  // read after the run and must be read before another run reuses that stack.
  u32 argument(const StubCall& call, u32 n) { return dword(call.esp + 4 * n); }

  void draw(recomp::Routine r, u32 x, u32 y, u32 image) {
    t.forget_calls();
    t.poison_registers();
    // The upper halves hold junk: a wrapper must take its inputs from AX, BX and CX alone, yet
    // give back all 32 bits.
    t.c.eax = 0xAAAA0000 | x;
    t.c.ebx = 0xBBBB0000 | y;
    t.c.ecx = 0xCCCC0000 | image;
    run(r);
    EXPECT_EQ(t.c.eax, 0xAAAA0000 | x);
    EXPECT_EQ(t.c.ebx, 0xBBBB0000 | y);
    EXPECT_EQ(t.c.ecx, 0xCCCC0000 | image);
    EXPECT_EQ(t.c.edx, 0x11110002u);
    EXPECT_EQ(t.c.esi, 0x11110006u);
    EXPECT_EQ(t.c.edi, 0x11110007u);
    EXPECT_EQ(t.c.ebp, 0x11110005u);
  }
};

TEST_F(ImageWrappers, EachLoadsTheImageThenHandsItToItsPrimitive) {
  for (const Wrapper& w : wrappers) {
    for (const u8 silhouette : {0, 5}) {
      SCOPED_TRACE(::testing::Message() << std::hex << w.routine.address << " flag " << int{silhouette});
      // 5 shows that a nonzero flag is passed on as 1 and not as its own value, while the global
      // keeps the 5.
      put(W::silhouette_flag, silhouette);
      // An x of 0xFFF6 checks the sign extension to 32 bits, and limit - 1 is the last image
      // accepted.
      draw(w.routine, 0xFFF6, 0x0030, w.limit - 1);
      const auto loads = calls_of(W::ensure_image_loaded);
      ASSERT_EQ(loads.size(), 1u);
      EXPECT_EQ(recomp::cx(t.c), w.limit - 1);
      EXPECT_EQ(loads[0].ecx, w.limit - 1);
      const auto draws = calls_of(w.primitive);
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(t.calls().size(), 2u);
      EXPECT_EQ(argument(draws[0], 1), 0xFFFFFFF6u);  // x = -10
      EXPECT_EQ(argument(draws[0], 2), 0x30u);
      EXPECT_EQ(argument(draws[0], 3), w.limit - 1);
      EXPECT_EQ(argument(draws[0], 4), w.forced_flag || silhouette != 0 ? 1u : 0u);
      EXPECT_EQ(get(W::silhouette_flag), silhouette);
    }
  }
}

TEST_F(ImageWrappers, ImagesAtTheBoundAreRefusedUnloaded) {
  for (const Wrapper& w : wrappers) {
    // 0xFFFF would be -1 in a signed comparison and slip under the bound, so the comparison must
    // be unsigned.
    for (const u32 image : {w.limit, w.limit + 1, 0xFFFFu}) {
      SCOPED_TRACE(::testing::Message() << std::hex << w.routine.address << " image " << std::dec << image);
      draw(w.routine, 1, 2, image);
      EXPECT_TRUE(t.calls().empty());
    }
  }
}

TEST_F(ImageWrappers, TheUnboundedWrappersDrawPastTheBoundedRange) {
  // 7305 is the first number the other wrappers refuse, and 7556 below is the last one these two
  // accept.
  draw(W::draw_image_forced_flag, 0, 0, 7305);
  EXPECT_EQ(calls_of(W::draw_image_low_res).size(), 1u);
  draw(W::draw_cached_image_unbounded, 0, 0, 7556);
  EXPECT_EQ(calls_of(W::draw_image_recoloured_low_res).size(), 1u);
  // 0x8000 is image 32,768 (not a negative number): past the cache, refused.
  draw(W::draw_image_forced_flag, 0, 0, 0x8000);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(ImageWrappers, TheRecordingWrapperRecordsRefusedCallsToo) {
  // 9000 is past the bound of 7305, so nothing is loaded or drawn, yet position and number must be
  // stored.
  draw(W::draw_cached_image_recorded, 0x0102, 0xFFFE, 9000);
  EXPECT_TRUE(t.calls().empty());
  EXPECT_EQ(get(W::last_drawn_image_x), 0x0102);
  EXPECT_EQ(get(W::last_drawn_image_y), 0xFFFE);
  EXPECT_EQ(get(W::last_drawn_image_number), 9000);
  draw(W::draw_cached_image_recorded, 7, 8, 7304);
  EXPECT_EQ(get(W::last_drawn_image_number), 7304);
  EXPECT_EQ(calls_of(W::draw_image_recoloured_low_res).size(), 1u);
}

}  // namespace
}  // namespace kolv
