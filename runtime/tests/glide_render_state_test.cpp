// Glide's render state: what each handler stores, its defaults, and the
// linear fog table.
#include <gtest/gtest.h>

#include <functional>

#include "glide_test_support.h"

namespace recomp {
namespace {

using testing::float_bits;
using testing::GlideMachine;

// Calls Glide entry points by their decorated names on a GlideMachine and then reads the result
// straight from the render state, or from guest memory for the generated fog table. Every test
// builds its own machine, so nothing carries over between tests. Opening matters to the order of
// calls: a state call made while Glide is closed leaves no trace, and opening puts the defaults in
// place. The linear fog generator works without opening, since its result goes to guest memory.
TEST(GlideRenderState, TheDefaultsOfAFreshlyOpenedGlide) {
  GlideMachine g;
  g.open();
  const RenderState& r = g.glide().render;
  EXPECT_EQ(r.fog_table, (std::array<u8, 64>{}));
  EXPECT_EQ(std::vector<i32>({r.clip_min_x, r.clip_min_y, r.clip_max_x, r.clip_max_y}),
            std::vector<i32>({0, 0, 640, 480}));
  EXPECT_EQ(r.blend_source, 4u);
  EXPECT_EQ(r.blend_destination, 0u);
  EXPECT_EQ(r.constant_colour, 0xFFFFFFFFu);
  EXPECT_EQ(r.depth_function, 1u);
  EXPECT_EQ(r.alpha_test_function, 7u);
  EXPECT_EQ(r.colour_combine, (CombineUnit{1, 0, 0, 0, false}));
  EXPECT_EQ(r.alpha_combine, (CombineUnit{1, 0, 0, 0, false}));
  EXPECT_TRUE(r.colour_mask);
  EXPECT_TRUE(r.bilinear);
  EXPECT_FALSE(r.depth_mask || r.chroma_key_on || r.clamp_s || r.clamp_t);
  // The OR is zero only if all five words are zero, so one check covers them, though a failure
  // doesn't tell which word was set.
  EXPECT_EQ(r.cull_mode | r.depth_mode | r.chroma_key | r.fog_mode | r.fog_colour, 0u);
}

TEST(GlideRenderState, EachHandlerStoresItsArguments) {
  struct Case {
    const char* name;
    std::vector<u32> arguments;
    // Judges the state after the call; a predicate looks only at the fields its handler is meant
    // to set.
    std::function<bool(const RenderState&)> stored;
  };
  // Several arguments pin down conversions. Alpha references keep their low byte, so 0x1FF gives
  // 255 and 0x180 gives 128. Flags are true for a nonzero word: 0x100 turns the depth mask on
  // although its low byte is zero. The depth mode 99 is stored as it comes, without a range check.
  const Case cases[] = {
      {"_grCullMode@4", {2}, [](const RenderState& r) { return r.cull_mode == 2; }},
      {"_grDepthBufferMode@4", {99}, [](const RenderState& r) { return r.depth_mode == 99; }},
      {"_grDepthBufferFunction@4", {6}, [](const RenderState& r) { return r.depth_function == 6; }},
      {"_grAlphaTestFunction@4", {12}, [](const RenderState& r) { return r.alpha_test_function == 12; }},
      {"_grFogMode@4", {6}, [](const RenderState& r) { return r.fog_mode == 6; }},
      {"_grConstantColorValue@4", {0x80112233}, [](const RenderState& r) { return r.constant_colour == 0x80112233; }},
      {"_grChromakeyValue@4", {0xFF010203}, [](const RenderState& r) { return r.chroma_key == 0xFF010203; }},
      {"_grFogColorValue@4", {0x00C0FFEE}, [](const RenderState& r) { return r.fog_colour == 0x00C0FFEE; }},
      {"_grAlphaTestReferenceValue@4", {0x1FF}, [](const RenderState& r) { return r.alpha_reference == 255.0f; }},
      {"_grAlphaTestReferenceValue@4", {0x180}, [](const RenderState& r) { return r.alpha_reference == 128.0f; }},
      {"_grDepthMask@4", {0x100}, [](const RenderState& r) { return r.depth_mask; }},
      {"_grChromakeyMode@4", {1}, [](const RenderState& r) { return r.chroma_key_on; }},
      {"_grColorMask@8", {0, 1}, [](const RenderState& r) { return !r.colour_mask; }},
      {"_grAlphaBlendFunction@16",
       {1, 5, 4, 0},
       [](const RenderState& r) { return r.blend_source == 1 && r.blend_destination == 5; }},
      {"_grColorCombine@20",
       {4, 9, 1, 2, 7},
       [](const RenderState& r) {
         // The first four arguments are kept as numbers, while the fifth becomes a bool: 7 is
         // stored as true.
         return r.colour_combine == CombineUnit{4, 9, 1, 2, true};
       }},
      {"_grAlphaCombine@20",
       {17, 3, 0, 1, 0},
       [](const RenderState& r) {
         return r.alpha_combine == CombineUnit{17, 3, 0, 1, false};
       }},
      {"_grTexFilterMode@12", {0, 0, 0}, [](const RenderState& r) { return !r.bilinear; }},
      {"_grTexFilterMode@12", {0, 0, 1}, [](const RenderState& r) { return r.bilinear; }},
      {"_grTexClampMode@12", {0, 1, 0}, [](const RenderState& r) { return r.clamp_s && !r.clamp_t; }},
      {"_grTexClampMode@12", {0, 0, 5}, [](const RenderState& r) { return !r.clamp_s && r.clamp_t; }},
      {"_grClipWindow@16",
       {static_cast<u32>(-5), static_cast<u32>(-5), 700, 500},
       [](const RenderState& r) {
         // The corners are read as signed numbers. Taken as unsigned, -5 would be 4294967291
         // instead of being raised to 0; 700 and 500 are lowered to the screen's 640 and 480.
         return r.clip_min_x == 0 && r.clip_min_y == 0 && r.clip_max_x == 640 && r.clip_max_y == 480;
       }},
      {"_grClipWindow@16",
       {700, 10, 20, 30},
       [](const RenderState& r) {
         // A minimum isn't lowered to the screen's size, and corners in the wrong order aren't
         // swapped: 700 stays the left edge although the right one is 20.
         return r.clip_min_x == 700 && r.clip_min_y == 10 && r.clip_max_x == 20 && r.clip_max_y == 30;
       }},
      {"_grClipWindow@16",
       {1, 2, static_cast<u32>(-3), static_cast<u32>(-4)},
       [](const RenderState& r) { return r.clip_max_x == 0 && r.clip_max_y == 0; }},
  };
  for (const Case& c : cases) {
    // A new machine for each case, because the comparison with the defaults below would fail on
    // anything an earlier case had stored.
    GlideMachine g;
    // Closed: the call is lost, and the opening starts from the defaults.
    EXPECT_EQ(g.call(c.name, c.arguments), 0u) << c.name;
    g.open();
    // Comparing the whole state shows that the closed call changed no field, not just the one its
    // handler sets.
    EXPECT_EQ(g.glide().render, RenderState{}) << c.name;
    EXPECT_EQ(g.call(c.name, c.arguments), 0u) << c.name;
    EXPECT_TRUE(c.stored(g.glide().render)) << c.name;
  }
}

TEST(GlideRenderState, ColourCombinePresets) {
  // Presets 3, 4 and 16 give the same unit, and preset 2 gives the default one.
  const std::pair<u32, CombineUnit> presets[] = {
      {0, {0, 0, 0, 0, false}}, {1, {1, 0, 1, 0, false}}, {2, {1, 0, 0, 0, false}}, {3, {3, 8, 0, 1, false}},
      {4, {3, 8, 0, 1, false}}, {5, {3, 1, 1, 1, false}}, {6, {3, 1, 0, 1, false}}, {16, {3, 8, 0, 1, false}},
  };
  GlideMachine g;
  g.open();
  for (const auto& [preset, unit] : presets) {
    // Fills all five fields with values no preset uses together, so that a preset has to write the
    // whole unit. Without this, preset 4 would pass on what preset 3 left behind.
    g.call("_grColorCombine@20", {9, 9, 9, 9, 1});
    g.call("_guColorCombineFunction@4", {preset});
    EXPECT_EQ(g.glide().render.colour_combine, unit) << preset;
  }
}

TEST(GlideRenderState, TheFogTableIsCopiedFromGuestMemory) {
  GlideMachine g;
  g.open();
  // The largest entry is 3 * 63 = 189, so the values fit a byte without wrapping.
  for (u32 i = 0; i < 64; ++i) wr8(g.t.c, 0x3000 + i, 3 * i);
  g.call("_grFogTable@4", {0x3000});
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(g.glide().render.fog_table[i], 3 * i);
  g.call("_grFogTable@4", {0xFFFFFFF0});  // would pass the end of the guest space
  // The refused call leaves the earlier table in place: 189 is the last entry of the first copy.
  EXPECT_EQ(g.glide().render.fog_table[63], 189);
}

TEST(GlideRenderState, LinearFogTables) {
  struct Case {
    float near_w, far_w;
    std::vector<std::pair<u32, u8>> entries;  // index, value
  };
  // An entry is (w - near) / (far - near), held to 0..1, times 255 and cut to a whole number.
  // Index 3 stands for w 1.6, so with near 0 and far 16 it gives 25.5, stored as 25. With near 16
  // and far 0, index 0 (w 1) gives -15 / -16 * 255 = 239.06, stored as 239, and w above 16 turns
  // negative and becomes 0. The second case puts far at the w of index 63, which therefore reaches
  // exactly 255.
  const Case cases[] = {
      {1.0f, 1.0f, {{0, 0}, {1, 255}, {63, 255}}},  // 0 / 0 is not a number; the
                                                    // rest divide by 0
      {1.0f, 262144.0f / 5.0f, {{0, 0}, {63, 255}}},
      {0.0f, 16.0f, {{0, 15}, {4, 31}, {8, 63}, {12, 127}, {16, 255}, {3, 25}}},  // w 1, 2, 4, 8, 16 and 1.6
      {16.0f, 0.0f, {{0, 239}, {16, 0}, {63, 0}}},                                // far below near
  };
  for (const Case& c : cases) {
    GlideMachine g;  // closed: the table is still written
    // One byte more than the table's 64 is filled, so that a write past its end shows in the check
    // of byte 64.
    std::memset(g.t.c.memory + 0x4000, 0xCC, 65);
    EXPECT_EQ(g.call("_guFogGenerateLinear@12", {0x4000, float_bits(c.near_w), float_bits(c.far_w)}), 0u);
    for (const auto& [index, value] : c.entries)
      EXPECT_EQ(rd8(g.t.c, 0x4000 + index), value) << c.near_w << " " << c.far_w << " index " << index;
    EXPECT_EQ(rd8(g.t.c, 0x4000 + 64), 0xCCu);
  }
}

}  // namespace
}  // namespace recomp
