// Glide's linear frame buffer: read locks scaled down, write unlocks scaled
// up at every scale, the pointer rectangle, 2D-only frames over the last 3D
// frame, the trace lines and the closed state.
#include "host/glide/glide_lfb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "glide_test_support.h"
#include "panic_message.h"

namespace recomp {
namespace {

using testing::GlideMachine;
using testing::panic_message;

constexpr u32 record = 0x300000;  // the lock information record
constexpr u32 read_lock = 0, write_lock = 1;
constexpr u32 front = 0, back = 1;

struct LfbMachine : GlideMachine {
  u32 lock(u32 type, u32 buffer) { return call("_grLfbLock@24", {type, buffer, 0, 0, 0, record}); }
  u32 unlock(u32 type, u32 buffer) { return call("_grLfbUnlock@8", {type, buffer}); }
  u16 pixel(u32 x, u32 y) { return rd16(t.c, glide().lfb_address + 2 * (y * 640 + x)); }
  void put(u32 x, u32 y, u16 value) { wr16(t.c, glide().lfb_address + 2 * (y * 640 + x), value); }
  u32& host(std::size_t index, std::size_t x, std::size_t y) { return glide().colour[index][y * glide().width + x]; }
  std::size_t front_index() { return 1 - glide().back_index; }
  void trace_lfb() {
    t.c.import_trace = true;
    t.c.import_trace_filter = "lfb";
  }
};

TEST(GlideLfb, AReadLockScalesTheChosenBufferDownAndFillsTheRecord) {
  LfbMachine g;
  g.open(3, 2);
  wr32(g.t.c, record, 0xDEADBEEF);
  g.host(g.front_index(), 30, 60) = 0x00FF8040;
  g.host(g.front_index(), 31, 60) = 0x00FFFFFF;  // inside the block: not read
  g.host(g.glide().back_index, 30, 60) = 0x00FFFFFF;
  g.host(g.front_index(), 1917, 1437) = 0x000000FF;  // the last block's top left

  EXPECT_EQ(g.lock(read_lock, front), 1u);
  EXPECT_EQ(g.pixel(10, 20), 0xFC08);
  EXPECT_EQ(g.pixel(11, 20), 0x0000);
  EXPECT_EQ(g.pixel(639, 479), 0x001F);
  EXPECT_EQ(rd32(g.t.c, record), 0xDEADBEEFu);  // the size field stays
  EXPECT_EQ(rd32(g.t.c, record + 4), g.glide().lfb_address);
  EXPECT_EQ(rd32(g.t.c, record + 8), 1280u);
  EXPECT_EQ(rd32(g.t.c, record + 12), 0u);
  EXPECT_EQ(rd32(g.t.c, record + 16), 0u);

  // Any buffer but 0 is the back buffer, the auxiliary one included; other
  // bits of the lock type are ignored.
  for (u32 buffer : {1u, 2u}) {
    EXPECT_EQ(g.lock(read_lock | 6, buffer), 1u);
    EXPECT_EQ(g.pixel(10, 20), 0xFFFF) << buffer;
  }
  // Reading changes nothing but the guest buffer.
  EXPECT_EQ(g.glide().shown_count, 0u);
  EXPECT_FALSE(g.glide().lfb_prepared);
  EXPECT_EQ(g.t.machine.presentation.two_d_locks, 3.0);
}

TEST(GlideLfb, AWriteUnlockScalesWrittenPixelsUpAtEveryScale) {
  for (u32 scale = 1; scale <= 6; ++scale) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    LfbMachine g;
    g.open(scale, 3);
    const std::size_t target = g.front_index();
    std::fill(g.glide().colour[target].begin(), g.glide().colour[target].end(), 0x00123456u);
    EXPECT_EQ(g.lock(write_lock, front), 1u);
    for (u32 y : {0u, 100u, 479u})
      for (u32 x : {0u, 639u}) EXPECT_EQ(g.pixel(x, y), lfb_key_colour);
    g.put(5, 5, 0x07E0);
    g.put(639, 479, 0xFFFF);  // the last pixel: the run ends with the row
    g.put(0, 479, 0x0000);
    g.put(300, 200, 0x0821);  // the smallest steps of each channel round down
    g.put(301, 200, lfb_key_colour);  // written with the key itself: not copied
    EXPECT_EQ(g.unlock(write_lock, front), 1u);
    EXPECT_EQ(g.glide().shown_count, 1u);

    struct Block {
      u32 x, y, colour;
    };
    const Block blocks[] = {{5, 5, 0x0000FF00},  {639, 479, 0x00FFFFFF}, {0, 479, 0},
                            {300, 200, 0x080408}, {301, 200, 0x00123456}, {6, 5, 0x00123456},
                            {5, 6, 0x00123456},   {4, 5, 0x00123456}};
    for (const Block& b : blocks)
      for (u32 dy = 0; dy < scale; ++dy)
        for (u32 dx = 0; dx < scale; ++dx)
          ASSERT_EQ(g.host(target, b.x * scale + dx, b.y * scale + dy), b.colour) << b.x << "," << b.y;
    const std::vector<u32>& buffer = g.glide().colour[target];
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x00123456u),
              static_cast<std::ptrdiff_t>(buffer.size() - 4 * scale * scale));
    EXPECT_EQ(std::count(g.glide().colour[g.glide().back_index].begin(), g.glide().colour[g.glide().back_index].end(),
                         0u),
              static_cast<std::ptrdiff_t>(buffer.size()));  // the other buffer is untouched
  }
}

TEST(GlideLfb, AWholeScreenOfRunsOnManyThreadsMatchesTheReadBack) {
  LfbMachine g;
  g.open(2, 5);
  g.lock(write_lock, back);
  for (u32 y = 0; y < 480; ++y)
    for (u32 x = 0; x < 640; ++x)
      if ((x / 3 + y) % 4 != 0) g.put(x, y, static_cast<u16>((x * 97 + y * 31) & 0xF7FF));
  std::vector<u16> written(640 * 480);
  for (u32 i = 0; i < 640 * 480; ++i) written[i] = g.pixel(i % 640, i / 640);
  g.unlock(write_lock, back);
  g.lock(read_lock, back);
  for (u32 i = 0; i < 640 * 480; ++i) {
    const u16 expected = written[i] == lfb_key_colour ? 0 : written[i];
    // Red and blue keep their 5 bits and green its 6 through 8-bit and back.
    ASSERT_EQ(g.pixel(i % 640, i / 640), expected) << i;
  }
}

TEST(GlideLfb, ThePointerRectangleIsClippedToTheBuffer) {
  struct Case {
    u32 x, y, scale;
    LfbRect rect;
  };
  const Case cases[] = {
      {0, 0, 1, {0, 0, 32, 48}},
      {630, 470, 1, {614, 454, 26, 26}},
      {100, 200, 1, {84, 184, 48, 64}},
      {630, 470, 3, {1842, 1362, 78, 78}},
      {16, 16, 6, {0, 0, 288, 384}},
      {639, 479, 6, {3738, 2778, 102, 102}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lfb_pointer_rect(c.x, c.y, c.scale, 640 * c.scale, 480 * c.scale), c.rect)
        << c.x << "," << c.y << " at " << c.scale;
  // A position past the buffer (never given by the pointer) covers nothing.
  EXPECT_EQ(lfb_pointer_rect(700, 10, 1, 640, 480).width, 0u);
}

// A 3D frame F draws its pointer through the frame buffer; two frames
// without 3D follow, each drawing the pointer somewhere else.
TEST(GlideLfb, FramesWithout3DStartFromTheLast3DFrameWithoutItsPointer) {
  LfbMachine g;
  g.open(2, 2);
  GlideState& s = g.glide();
  const auto draw_pointer = [&](u32 x, u32 y) {
    g.t.machine.window.pointer_x = x;
    g.t.machine.window.pointer_y = y;
    EXPECT_EQ(g.lock(write_lock, back), 1u);
    for (u32 dy = 0; dy < 4; ++dy)
      for (u32 dx = 0; dx < 4; ++dx) g.put(x + dx, y + dy, 0x001F);
    EXPECT_EQ(g.unlock(write_lock, back), 1u);
  };

  g.call("_grBufferClear@12", {0x00112233, 0, 0});  // frame F: 3D
  draw_pointer(100, 100);
  EXPECT_EQ(s.lfb_saved_pixels.width, 96u);
  EXPECT_EQ(s.lfb_saved_pixels.pixels.size(), 96u * 128u);
  const std::vector<u32> frame_f = s.colour[s.back_index];
  EXPECT_EQ(frame_f[200 * s.width + 200], 0x0000FFu);
  g.call("_grBufferSwap@4", {1});

  draw_pointer(300, 300);  // frame 2: no 3D
  EXPECT_TRUE(s.lfb_prepared);
  std::vector<u32> expected = frame_f;
  std::fill(expected.begin(), expected.end(), 0x00112233u);  // F's 3D image ...
  for (u32 y = 600; y < 608; ++y)                               // ... with frame 2's pointer
    std::fill_n(expected.begin() + y * s.width + 600, 8, 0x0000FFu);
  EXPECT_TRUE(s.colour[s.back_index] == expected);

  // A second lock in the same frame keeps what the first one's unlock drew.
  g.lock(write_lock, back);
  g.unlock(write_lock, back);
  EXPECT_TRUE(s.colour[s.back_index] == expected);
  g.call("_grBufferSwap@4", {1});

  // Frame 3 takes no new background: a change of the front buffer since
  // doesn't reach it, and frame 2's pointer isn't there.
  g.host(g.front_index(), 0, 0) = 0x00FFFFFF;
  draw_pointer(10, 10);
  std::fill(expected.begin(), expected.end(), 0x00112233u);
  for (u32 y = 20; y < 28; ++y) std::fill_n(expected.begin() + y * s.width + 20, 8, 0x0000FFu);
  EXPECT_TRUE(s.colour[s.back_index] == expected);
  g.call("_grBufferSwap@4", {1});

  // A new 3D frame drops the background: the next 2D-only frame takes F2's.
  g.call("_grBufferClear@12", {0x00445566, 0, 0});
  EXPECT_TRUE(s.lfb_background.has_value());
  g.call("_grBufferSwap@4", {1});
  EXPECT_FALSE(s.lfb_background.has_value());
  EXPECT_FALSE(s.lfb_prepared);
  EXPECT_FALSE(s.drawn_3d);
}

TEST(GlideLfb, AFrontBufferWriteLockLeavesTheBackBufferAsItIs) {
  LfbMachine g;
  g.open(1, 1);
  g.host(g.glide().back_index, 7, 7) = 0x00ABCDEF;
  g.lock(write_lock, front);
  EXPECT_FALSE(g.glide().lfb_prepared);
  EXPECT_FALSE(g.glide().lfb_background.has_value());
  EXPECT_EQ(g.host(g.glide().back_index, 7, 7), 0x00ABCDEFu);
}

TEST(GlideLfb, ALockDrawsTheQueuedTrianglesFirst) {
  LfbMachine g;
  g.open(1, 1);
  constexpr u32 v = 0x200000;
  g.vertex(v, 0, 0, 1, 255, 255, 255);
  g.vertex(v + 60, 64, 0, 1, 255, 255, 255);
  g.vertex(v + 120, 0, 64, 1, 255, 255, 255);
  g.call("_grDrawTriangle@12", {v, v + 60, v + 120});
  g.lock(read_lock, back);
  EXPECT_EQ(g.pixel(2, 2), 0xFFFF);
  EXPECT_TRUE(g.glide().drawn_3d);
  EXPECT_TRUE(g.glide().queue.triangles.empty());
}

TEST(GlideLfb, TraceLinesOfLocksAndWriteUnlocks) {
  LfbMachine g;
  g.trace_lfb();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(panic_message([&] { g.lock(write_lock, back); }), "Glide isn't open");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "lfb lock kind 1 buffer 1 mode 0 origin 0 frame 0 3d false queued 0\n");

  g.open(1, 1);
  g.call("_grBufferSwap@4", {1});
  g.call("_grBufferClear@12", {0, 0, 0});
  ::testing::internal::CaptureStdout();
  g.call("_grLfbLock@24", {write_lock, back, 2, 1, 0, record});
  g.unlock(write_lock, back);
  g.put(3, 7, 0);
  g.put(600, 9, 0);
  g.put(20, 400, 0x1234);
  g.unlock(write_lock, 2);
  g.unlock(read_lock, back);
  g.lock(read_lock, front);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "lfb lock kind 1 buffer 1 mode 2 origin 1 frame 1 3d true queued 0\n"
            "lfb unlock buffer 1: 0 pixels written, x 0-0, y 0-0\n"
            "lfb unlock buffer 2: 3 pixels written, x 3-600, y 7-400\n"
            "lfb lock kind 0 buffer 0 mode 0 origin 0 frame 1 3d true queued 0\n");

  g.t.c.import_trace_filter = "frames";  // another filter: no lines
  ::testing::internal::CaptureStdout();
  g.lock(write_lock, front);
  g.unlock(write_lock, front);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(GlideLfb, WhileGlideIsClosed) {
  LfbMachine g;
  EXPECT_EQ(g.call("_grLfbUnlock@8", {read_lock, back}), 1u);  // a read unlock touches nothing
  EXPECT_EQ(g.call("_grLfbUnlock@8", {2, front}), 1u);
  EXPECT_EQ(panic_message([&] { g.call("_grLfbLock@24", {read_lock, front, 0, 0, 0, record}); }), "Glide isn't open");
  EXPECT_EQ(panic_message([&] { g.t.c.esp = 0x100000; g.call("_grLfbUnlock@8", {write_lock, back}); }),
            "Glide isn't open");
}

}  // namespace
}  // namespace recomp
