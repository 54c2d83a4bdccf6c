// Opening Glide, its buffers, the hardware queries, clears and swaps.
#include "host/glide/glide_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "glide_test_support.h"
#include "host/video/display_services.h"

namespace recomp {
namespace {

using testing::GlideMachine;

// Checks how settings text becomes a scale and a thread count, then follows Glide from opening
// through clears, queued triangles and swaps to a second opening, reading the state and guest
// memory after the calls. Drawing goes to the buffer named by back_index, and a swap makes it the
// front one. Triangles wait in a queue with the state they were issued under until something such
// as a clear forces them out. Hardware queries answer without opening, whereas clears and swaps
// act on buffers that only opening makes.
TEST(GlideWindow, ScaleAndThreadSettings) {
  struct ScaleCase {
    const char* text;
    u32 scale;
  };
  // Numbers are held to 1..6, and text that isn't a plain number gives the default 3. A leading
  // plus is accepted, a minus or a space isn't. The last two straddle the 64-bit limit: 2^64 - 1
  // still parses and is lowered to 6, while 2^64 overflows and counts as unreadable.
  const ScaleCase scales[] = {{nullptr, 3},
                              {"abc", 3},
                              {"", 3},
                              {"0", 1},
                              {"+4", 4},
                              {"9", 6},
                              {"6", 6},
                              {"-1", 3},
                              {" 2", 3},
                              {"18446744073709551615", 6},
                              {"18446744073709551616", 3}};
  // A null pointer can't be streamed as text, so the message names that case itself.
  for (const ScaleCase& c : scales) EXPECT_EQ(glide_scale_setting(c.text), c.scale) << (c.text ? c.text : "unset");

  // hardware_concurrency may return 0 when the count isn't known; the default is then one thread.
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  EXPECT_EQ(glide_thread_setting("0"), 0u);
  EXPECT_EQ(glide_thread_setting("+5"), 5u);
  EXPECT_EQ(glide_thread_setting("five"), processors);
  EXPECT_EQ(glide_thread_setting(nullptr), processors);
}

TEST(GlideWindow, OpeningMakesZeroedBuffersAtTheScaleAndSaysSo) {
  GlideMachine g;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(g.open(2, 3), "Glide at 1280x960, drawn by the processor\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "");  // no window: no message
  const GlideState& s = g.glide();
  EXPECT_EQ(s.scale, 2u);
  EXPECT_EQ(s.width, 1280u);
  EXPECT_EQ(s.height, 960u);
  for (const auto& buffer : s.colour) {
    ASSERT_EQ(buffer.size(), 1280u * 960u);
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0u), 1280 * 960);
  }
  EXPECT_EQ(std::count(s.depth.begin(), s.depth.end(), 0.0f), 1280 * 960);
  // The setting counts the calling thread too, so 3 threads mean 2 workers in the pool.
  EXPECT_EQ(worker_count(s.pool), 2u);
  EXPECT_NE(s.lfb_address, 0u);
  EXPECT_EQ(s.render, RenderState{});
  EXPECT_TRUE(glide_output_open(g.t.machine));
  EXPECT_EQ(s.back_index, 0u);
  EXPECT_EQ(s.frame_count, 0u);
}

TEST(GlideWindow, HardwareQueriesWriteTheirRecordsOpenOrNot) {
  GlideMachine g;
  constexpr u32 record = 0x100000;
  // The record is 32 bytes long; the 8 filled bytes after it show whether the query writes too
  // far.
  std::memset(g.t.c.memory + record, 0xAA, 40);
  EXPECT_EQ(g.call("_grSstQueryHardware@4", {record}), 1u);
  const u32 expected[8] = {1, 0, 4, 2, 1, 0, 1, 4};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rd32(g.t.c, record + 4 * i), expected[i]) << i;
  EXPECT_EQ(rd32(g.t.c, record + 32), 0xAAAAAAAAu);
  EXPECT_EQ(g.call("_grSstQueryBoards@4", {record + 64}), 1u);
  EXPECT_EQ(rd32(g.t.c, record + 64), 1u);
}

TEST(GlideWindow, ClearsFillTheBackBufferAndTheDepthBufferByTheirMasks) {
  struct Case {
    bool colour_mask, depth_mask;
    u32 colour, depth;
    u32 expected_colour;  // of the back buffer; the front stays 0
    float expected_depth;
  };
  // The colour's top byte is dropped, so 0x80123456 is stored as 0x123456. Depth 0xFFFF becomes
  // infinity, and other values become the float of the same number. A buffer whose mask is off
  // keeps the zeros it was opened with.
  const Case cases[] = {
      {true, true, 0x80123456, 0xFFFF, 0x123456, INFINITY},
      {true, true, 0xFF000001, 0x10000, 0x000001, 0.0f},  // only the low 16 bits of depth count
      {false, true, 0xFFFFFFFF, 1234, 0, 1234.0f},
      {true, false, 0x00ABCDEF, 7, 0xABCDEF, 0.0f},
      {false, false, 0xFFFFFFFF, 7, 0, 0.0f},
  };
  for (const Case& c : cases) {
    GlideMachine g;
    g.open();
    g.call("_grColorMask@8", {c.colour_mask, 1});
    g.call("_grDepthMask@4", {c.depth_mask});
    EXPECT_EQ(g.call("_grBufferClear@12", {c.colour, 0xFF, c.depth}), 0u);
    const GlideState& s = g.glide();
    const std::size_t back = s.back_index;
    EXPECT_EQ(s.colour[back][0], c.expected_colour);
    EXPECT_EQ(s.colour[back].back(), c.expected_colour);
    EXPECT_EQ(s.colour[1 - back][0], 0u);
    EXPECT_EQ(s.depth[12345], c.expected_depth);
    // Only a clear that touches colour counts as drawing; clearing depth alone leaves the flag
    // off.
    EXPECT_EQ(s.drawn_3d, c.colour_mask);
  }
}

TEST(GlideWindow, AClearOrSwapFirstDrawsWhatIsQueued) {
  GlideMachine g;
  g.open();
  g.vertex(0x1000, 0, 0, 1, 255, 0, 0);
  // The vertices stand 64 bytes apart, so the 60-byte records don't overlap.
  g.vertex(0x1040, 100, 0, 1, 255, 0, 0);
  g.vertex(0x1080, 0, 100, 1, 255, 0, 0);
  g.call("_grColorMask@8", {0, 0});
  g.call("_grDrawTriangle@12", {0x1000, 0x1040, 0x1080});
  g.call("_grColorMask@8", {1, 0});  // the queued triangle keeps its own state
  g.call("_grDrawTriangle@12", {0x1000, 0x1040, 0x1080});
  EXPECT_EQ(g.glide().queue.triangles.size(), 2u);
  // Turned off again before the flush, so the second triangle can only appear if it is drawn with
  // the mask it was queued under.
  g.call("_grColorMask@8", {0, 0});
  g.call("_grBufferClear@12", {0, 0, 0});  // masks off: only the flush
  EXPECT_TRUE(g.glide().queue.triangles.empty());
  EXPECT_TRUE(g.glide().queue.states.empty());
  EXPECT_TRUE(g.glide().drawn_3d);
  // The pixel at 10, 10 lies inside the triangle, as 10 + 10 is less than 100. Its red comes from
  // the second triangle, the first having been queued with colour off.
  EXPECT_EQ(g.glide().colour[0][10 * 640 + 10], 0xFF0000u);
}

TEST(GlideWindow, SwapsFlipTheBuffersAndCountFramesEvenWithoutDrawing) {
  GlideMachine g;
  EXPECT_EQ(g.call("_grBufferSwap@4", {1}), 0u);  // closed: only presents
  EXPECT_EQ(g.t.machine.presentation.glide_swaps, 0u);
  g.open();
  // Buffer 0 gets the green and buffer 1 stays black, which tells the two apart at the end.
  g.call("_grBufferClear@12", {0x00FF00, 0, 0});
  g.call("_grBufferSwap@4", {1});
  const GlideState& s = g.glide();
  EXPECT_EQ(s.back_index, 1u);
  EXPECT_EQ(s.frame_count, 1u);
  EXPECT_EQ(s.shown_count, 1u);
  // A swap resets the drawing flag, so the next swap happens with nothing drawn and must still
  // flip and count.
  EXPECT_FALSE(s.drawn_3d);
  g.call("_grBufferSwap@4", {1});
  EXPECT_EQ(s.back_index, 0u);
  EXPECT_EQ(s.frame_count, 2u);
  EXPECT_EQ(g.t.machine.presentation.glide_swaps, 2u);
  EXPECT_GE(g.t.machine.presentation.longest_frame_seconds, 0.0);

  // The front buffer is the one cleared two swaps ago... and now the back
  // again; after one more swap it is shown.
  g.call("_grBufferSwap@4", {1});
  const std::optional<GlideFrame> frame = glide_front_frame(g.t.machine);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 640u);
  EXPECT_EQ(frame->height, 480u);
  EXPECT_EQ(frame->shown_count, 3u);
  // Three swaps put buffer 0 in front again. It is still green because a swap doesn't clear the
  // buffer it hands back.
  EXPECT_EQ(frame->pixels[0], 0x00FF00u);
}

TEST(GlideWindow, ReopeningStartsAfreshButKeepsThePoolAndTheFrameBufferBlock) {
  GlideMachine g;
  g.open(1, 3);
  const WorkerPoolRecord* pool = g.glide().pool.get();
  const u32 lfb = g.glide().lfb_address;
  // An unchanged heap top after reopening shows that no second guest block was allocated.
  const u32 heap_top = g.t.machine.heap.heap_top;
  // These calls change render state, mipmap table, cache, source and frame count, so that each
  // check after reopening has something to find reset.
  g.call("_grCullMode@4", {2});
  g.call("_guTexAllocateMemory@60", {0, 3, 8, 8, 10, 0, 3, 3, 3, 0, 0, 1, 1, 0, 0});
  g.call("_guTexDownloadMipMap@12", {0, 0x2000, 0});
  g.call("_guTexSource@4", {0});
  g.call("_grBufferSwap@4", {0});

  // The thread count has to stay at 3 for the pool to be kept; the scale may change, since the
  // frame buffer block isn't replaced for a larger one.
  g.open(2, 3);
  const GlideState& s = g.glide();
  EXPECT_EQ(s.pool.get(), pool);
  EXPECT_EQ(s.lfb_address, lfb);
  EXPECT_EQ(g.t.machine.heap.heap_top, heap_top);
  EXPECT_EQ(s.render, RenderState{});
  EXPECT_TRUE(s.texture_cache.empty());
  EXPECT_TRUE(s.mipmap_table.empty());
  EXPECT_FALSE(s.texture_source);
  EXPECT_EQ(s.frame_count, 0u);
  EXPECT_EQ(s.width, 1280u);

  g.open(2, 1);  // another thread count: a pool of its own
  // With one thread in all, the calling thread does the work and the pool has no workers.
  EXPECT_EQ(worker_count(g.glide().pool), 0u);
}

}  // namespace
}  // namespace recomp
