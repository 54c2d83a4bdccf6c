/*
 * Tests how planar images become cached DirectDraw surfaces and how those are recoloured and
 * drawn. The builder tests write small images into guest memory and read back the pixels of the
 * resulting surface, its record and the record's colour set. The tile tests check slot range,
 * clipping and placement through the recorded BltFast calls. The last group replaces builders,
 * recolourers and blits by stubs that write a text log, so that the choice between building,
 * recolouring and drawing is tested without any pixels.
 */
#include <string>
#include <vector>

#include "display_fixture.h"
#include "display_win/directx.h"

namespace kolv::testing {
namespace {

using L = Win;
using recomp::rd32;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

constexpr u32 images = 0x28000000;
constexpr u32 no_set = 0xFFFFFFFF;

class ImageSurfaces : public DisplayTest {
 public:
  ImageSurfaces() { use_direct_draw(); }
  // A planar image of `rows` rows and 8 x `width_units` columns whose
  // pixels are `pixels` in their stored order, at an address whose pixel
  // start has to be rounded down.
  void image(u32 number, u32 rows, u32 width_units, const std::vector<u8>& pixels) {
    // Each image number has 0x1000 bytes to itself. The pixel start counts from this odd address:
    // image 5 with one row is at 0x28005001, and adding 6 and rounding down to a multiple of 4
    // gives 0x28005004.
    const u32 address = images + number * 0x1000 + 1;  // deliberately not aligned
    wr32(c, L::image_data_table + 4 * number, address);
    wr8(c, address, rows);
    wr8(c, address + 1, width_units);
    const u32 start = (address + 5 + rows) & ~3u;
    for (u32 i = 0; i < pixels.size(); ++i) wr8(c, start + i, pixels[i]);
  }
  u32 record_surface(u32 record) { return rd32(c, record + image_surface::surface); }
  u32 colour_set(u32 record) { return rd32(c, record + image_surface::colour_set); }
};

// 24 bytes: plane p, row r, byte k holds 100 + 10p + 3r + k, outside the
// colour-set range.
std::vector<u8> numbered_pixels() {
  std::vector<u8> out;
  // Plane, then row, then byte is the stored order. The 24 values are all different, from 100 to
  // 137, so a pixel that lands in the wrong place shows up.
  for (u8 p = 0; p < 4; ++p)
    for (u8 r = 0; r < 3; ++r)
      for (u8 k = 0; k < 2; ++k) out.push_back(static_cast<u8>(100 + 10 * p + 3 * r + k));
  return out;
}

TEST_F(ImageSurfaces, PlanesBecomeColumnsAtTheImagesSize) {
  image(12, 3, 1, numbered_pixels());
  const u32 record = call(L::build_image_surface_high_res, {12, 0});
  ASSERT_NE(record, 0u);
  const u32 s = record_surface(record);
  EXPECT_EQ(surface_of(s).width, 8u);
  EXPECT_EQ(surface_of(s).height, 3u);
  EXPECT_EQ(rd32(c, record + image_surface::width), 8u);
  EXPECT_EQ(rd32(c, record + image_surface::height), 3u);
  // Byte k of plane p belongs in column p + 4k. Plane 2, row 1, byte 1 holds 124 and must appear
  // at column 6 of row 1.
  for (u32 p = 0; p < 4; ++p)
    for (u32 r = 0; r < 3; ++r)
      for (u32 k = 0; k < 2; ++k) EXPECT_EQ(pixel(s, p + 4 * k, r), 100 + 10 * p + 3 * r + k);
  // No pixel lies between 16 and 31, so the record says that there is nothing to recolour.
  EXPECT_EQ(colour_set(record), no_set);
  const ComCall key = surface.calls_to(0x74).at(0);  // the surface carries the source key
  EXPECT_EQ(key.object(), s);
  EXPECT_EQ(surface.calls_to(0x80).size(), 1u);
}

// Each pixel becomes a 2 x 2 block, and the record holds the doubled size. The 124 of plane 2, row
// 1, byte 1 fills columns 12 and 13 of rows 2 and 3.
TEST_F(ImageSurfaces, LowResolutionSurfacesAreDoubled) {
  image(12, 3, 1, numbered_pixels());
  const u32 record = call(L::build_image_surface_low_res, {12, 0});
  const u32 s = record_surface(record);
  EXPECT_EQ(surface_of(s).width, 16u);
  EXPECT_EQ(surface_of(s).height, 6u);
  EXPECT_EQ(rd32(c, record + image_surface::width), 16u);
  for (u32 p = 0; p < 4; ++p)
    for (u32 r = 0; r < 3; ++r)
      for (u32 k = 0; k < 2; ++k)
        for (u32 dy = 0; dy < 2; ++dy)
          for (u32 dx = 0; dx < 2; ++dx) ASSERT_EQ(pixel(s, 2 * p + 8 * k + dx, 2 * r + dy), 100 + 10 * p + 3 * r + k);
}

TEST(ImageColourSets, ColoursSixteenToThirtyOneMoveWithTheSet) {
  struct Case {
    const char* what;
    Routine builder;
    std::vector<u8> pixels;  // plane 0's row, then zeros
    u32 set;
    std::vector<u8> written;
    u32 record_set;
  };
  // A pixel from 16 to 31 is raised by 16 times the set: in set 4, 16 becomes 80 and 31 becomes
  // 95, while 15 and 32 just outside stay. Set 0 changes no pixel but is still recorded as 0,
  // unlike an image without such pixels, which gets no_set. A silhouette turns each nonzero pixel
  // into 255 and records set 0.
  const Case cases[] = {
      {"set 4", L::build_image_surface_high_res, {15, 16, 31, 32, 255, 0, 0, 0}, 4, {15, 80, 95, 32, 255}, 4},
      {"set 0", L::build_image_surface_high_res, {15, 16, 31, 32, 255, 0, 0, 0}, 0, {15, 16, 31, 32, 255}, 0},
      {"no colour-set pixel",
       L::build_image_surface_high_res,
       {1, 2, 15, 32, 200, 0, 0, 0},
       3,
       {1, 2, 15, 32, 200},
       no_set},
      {"silhouette", L::build_silhouette_surface_high_res, {0, 1, 16, 255, 0, 0, 0, 0}, 0, {0, 255, 255, 255, 0}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<ImageSurfaces> f;
    // One row, eight columns: plane p's two bytes are columns p and p + 4.
    std::vector<u8> stored = {k.pixels[0], k.pixels[1], k.pixels[2], k.pixels[3],
                              k.pixels[4], k.pixels[5], k.pixels[6], k.pixels[7]};
    f.image(5, 1, 1, stored);
    const u32 record = f.call(k.builder, {5, k.set});
    const u32 s = f.record_surface(record);
    std::vector<u8> written;
    // Undoes the planar order: stored byte i is byte i % 2 of plane i / 2, so byte 3 is read from
    // column 5.
    for (u32 i = 0; i < 5; ++i) written.push_back(f.pixel(s, (i / 2) + 4 * (i % 2), 0));
    EXPECT_EQ(written, k.written);
    EXPECT_EQ(f.colour_set(record), k.record_set);
  }
}

TEST_F(ImageSurfaces, RefusalsAllocateNothing) {
  image(5, 1, 1, std::vector<u8>(8, 20));
  // 7557 is one past the scratch slot, 7556. The refusal must come before the record is allocated,
  // or the block would be left over.
  EXPECT_EQ(call(L::build_image_surface_high_res, {7557, 0}), 0u);
  EXPECT_EQ(call(L::recolour_image_surface_high_res, {7557, 0}), 0u);
  EXPECT_EQ(call(L::build_silhouette_surface_high_res, {7557, 0}), 0u);
  EXPECT_TRUE(allocated.empty());
  // Image 5 is loaded and in range, so only this flag can be the reason for the refusals below.
  put(c, L::surfaces_released, 1);
  for (const Routine r :
       {L::build_image_surface_high_res, L::build_silhouette_surface_high_res, L::build_image_surface_low_res,
        L::build_silhouette_surface_low_res, L::recolour_image_surface_high_res, L::recolour_image_surface_low_res})
    EXPECT_EQ(call(r, {5, 1}), 0u);
  EXPECT_TRUE(allocated.empty());
  EXPECT_TRUE(surface.calls().empty());
}

TEST_F(ImageSurfaces, OnlyTheReleasedSurfacesFlagRefuses) {
  image(5, 1, 1, std::vector<u8>(8, 20));
  put(c, L::display_suspended, 1);  // the other flag, of the frame loop
  EXPECT_NE(call(L::build_image_surface_high_res, {5, 1}), 0u);
}

TEST_F(ImageSurfaces, AnImageNotLoadedIsTracedAndFreed) {
  // This value in the data table marks an image that is not loaded. The record's block is
  // allocated before the check, so the failure path has to free it, and no surface is asked for.
  wr32(c, L::image_data_table + 4 * 9, 0xFFFFFFFF);
  EXPECT_EQ(call(L::build_image_surface_low_res, {9, 0}), 0u);
  EXPECT_EQ(freed, allocated);
  ASSERT_EQ(hook_calls.size(), 1u);
  EXPECT_EQ(hook_calls[0][0], L::text_image_not_loaded);
  EXPECT_EQ(hook_calls[0][1], 9u);
  EXPECT_TRUE(direct_draw.calls().empty());
}

TEST_F(ImageSurfaces, NoSurfaceOrALockedSurfaceFail) {
  image(5, 1, 1, std::vector<u8>(8, 20));
  // Offset 0x18 is CreateSurface. Without a surface the record is of no use, so it is freed and
  // the result is 0.
  answer(direct_draw, 0x18, 0x80004005);
  EXPECT_EQ(call(L::build_image_surface_high_res, {5, 2}), 0u);
  EXPECT_EQ(freed, allocated);

  answer(direct_draw, 0x18, 0);
  // A failed Lock, in contrast, keeps the record and its surface with the pixels still zero. The
  // colour set is no_set because no pixel was converted, and there is no Unlock, as nothing was
  // locked.
  answer(surface, 0x64, 0x80004005);
  const u32 record = call(L::build_image_surface_high_res, {5, 2});
  ASSERT_NE(record, 0u);
  EXPECT_EQ(colour_set(record), no_set) << "colour-set pixels, but none written";
  EXPECT_EQ(pixel(record_surface(record), 0, 0), 0);
  EXPECT_TRUE(surface.calls_to(0x80).empty());
}

TEST_F(ImageSurfaces, RecolouringRewritesTheCachedSurface) {
  image(5, 1, 1, {20, 1, 0, 0, 0, 0, 0, 0});
  const u32 record = call(L::build_image_surface_high_res, {5, 1});
  // The builder only returns the record. The recolourer finds it through this table, so the test
  // has to enter it.
  wr32(c, L::image_surface_table + 4 * 5, record);
  EXPECT_EQ(pixel(record_surface(record), 0, 0), 36);
  // The pixels come from the image data again, not from the surface: 20 + 3 * 16 is 68, whereas
  // raising the stored 36 would give 84. The 1 at column 4 is outside the range and stays.
  EXPECT_EQ(call(L::recolour_image_surface_high_res, {5, 3}), record);
  EXPECT_EQ(pixel(record_surface(record), 0, 0), 68);
  EXPECT_EQ(pixel(record_surface(record), 4, 0), 1);
  EXPECT_EQ(colour_set(record), 3u);

  // A positive result from Lock counts as a failure too, since the test is for zero and not for a
  // negative value.
  answer(surface, 0x64, 1);
  EXPECT_EQ(call(L::recolour_image_surface_high_res, {5, 0}), record);
  EXPECT_EQ(colour_set(record), 0u) << "the set changes before the lock";
  EXPECT_EQ(pixel(record_surface(record), 0, 0), 68);

  // With the image data gone, recolouring stops before it touches the record, so the set stays 0.
  wr32(c, L::image_data_table + 4 * 5, 0xFFFFFFFF);
  EXPECT_EQ(call(L::recolour_image_surface_low_res, {5, 2}), 0u);
  EXPECT_EQ(colour_set(record), 0u);
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_image_not_loaded}));
}

class TileBlits : public DisplayTest {
 public:
  TileBlits() {
    use_flip_chain();
    put(c, L::clip_window_right, 640);
    wr32(c, L::view_height.address, 480);
    put(c, L::display_high_resolution, 1);
    tile = make_surface(16, 16);
    // The first and last slots share one surface but have records of their own: surface, width and
    // height in three dwords.
    for (const u32 slot : {0u, 479u}) {
      const u32 record = 0x22000000 + 16 * slot;
      wr32(c, record, tile);
      wr32(c, record + 4, 16);
      wr32(c, record + 8, 16);
      wr32(c, L::tile_surface_table + 4 * slot, record);
    }
  }
  u32 tile = 0;
};

// Slot 479 is the last one. 480 and the empty slot 7 are passed over without a blit, so one call
// is recorded before the clipped draw. At x -4 the target column becomes 0 and the source starts 4
// columns in.
TEST_F(TileBlits, TheSlotRangeAndTheClip) {
  call(L::draw_tile_high_res, {10, 10, 479});
  call(L::draw_tile_high_res, {10, 10, 480});
  call(L::draw_tile_high_res, {10, 10, 7});  // an empty slot
  ASSERT_EQ(surface.calls_to(0x1c).size(), 1u);
  call(L::draw_tile_high_res, {static_cast<u32>(-4), 10, 0});
  const ComCall blit = surface.calls_to(0x1c).at(1);
  EXPECT_EQ(blit.object(), get(c, L::draw_surface));
  EXPECT_EQ(blit.argument(1), 0u);
  EXPECT_EQ(rd32(c, blit.argument(4)), 4u) << "from source column 4";
  EXPECT_EQ(blit.argument(5), 0x10u) << "opaque";
}

TEST_F(TileBlits, LowResolutionTilesGoToTheDoubledPoint) {
  put(c, L::display_high_resolution, 0);
  wr32(c, L::view_height.address, 200);
  call(L::draw_tile_low_res, {10, 20, 0});
  const ComCall blit = surface.calls_to(0x1c).at(0);
  // x is doubled, and y is doubled and moved down by 40: (10, 20) becomes (20, 80).
  EXPECT_EQ(blit.argument(1), 20u);
  EXPECT_EQ(blit.argument(2), 80u);
}

TEST_F(TileBlits, AFailedBlitIsTracedAndNoDrawSurfaceDrawsNothing) {
  answer(surface, 0x1c, 0x80004005);
  call(L::draw_tile_high_res, {10, 10, 0});
  EXPECT_EQ(hook_texts(), (std::vector<u32>{L::text_tile_blit_failed}));
  put(c, L::draw_surface, 0);
  call(L::draw_tile_high_res, {10, 10, 0});
  // The one call is the failed blit from before; without a draw surface BltFast is not reached.
  EXPECT_EQ(surface.calls_to(0x1c).size(), 1u);
}

// The draw routines over stubbed builders, recolourers and blits: what they
// decide to do for a cache slot in a given state.
class DrawDecisions : public DisplayTest {
 public:
  DrawDecisions() {
    const std::pair<Routine, const char*> builders[] = {{L::build_image_surface_high_res, "build"},
                                                        {L::build_image_surface_low_res, "build"},
                                                        {L::build_silhouette_surface_high_res, "shape"},
                                                        {L::build_silhouette_surface_low_res, "shape"}};
    // The stubs log the image and the next dword, which is the colour set for the ordinary
    // builders.
    for (const auto& [routine, name] : builders)
      t.stub(routine.address, {.body =
                                   [this, name = std::string(name)](CpuState& cpu) {
                                     log.push_back(name + "(" + std::to_string(rd32(cpu, cpu.esp + 4)) + "," +
                                                   std::to_string(rd32(cpu, cpu.esp + 8)) + ")");
                                     cpu.eax = fail_builds ? 0 : new_record();
                                   },
                               .kept = kept::callee_saved});
    for (const Routine r : {L::recolour_image_surface_high_res, L::recolour_image_surface_low_res})
      t.stub(r.address, {.body =
                             [this](CpuState& cpu) {
                               const u32 image = rd32(cpu, cpu.esp + 4), set = rd32(cpu, cpu.esp + 8);
                               log.push_back("recolour(" + std::to_string(image) + "," + std::to_string(set) + ")");
                               const u32 record = rd32(cpu, L::image_surface_table + 4 * image);
                               // The set must be stored as the real routine does, because a draw
                               // may look at it again after recolouring.
                               wr32(cpu, record + image_surface::colour_set, set);
                               cpu.eax = record;
                             },
                         .kept = kept::callee_saved});
    for (const Routine r : {L::blit_cached_image, L::blit_cached_image_opaque})
      t.stub(r.address,
             {.body =
                  [this, r](CpuState& cpu) {
                    const u32 slot = rd32(cpu, cpu.esp + 12);
                    log.push_back(std::string(r.address == L::blit_cached_image.address ? "blit" : "opaque") + "(" +
                                  std::to_string(rd32(cpu, cpu.esp + 4)) + "," +
                                  std::to_string(rd32(cpu, cpu.esp + 8)) + "," + std::to_string(slot) + ")");
                    // Kept at the moment of the blit, since the draw routine empties the scratch
                    // slot before it returns.
                    if (slot == 7556) scratch_at_blit = get(cpu, L::scratch_image_slot);
                  },
              .kept = kept::callee_saved});
  }
  // The first record is always at 0x2A000000 and the others follow 16 bytes apart, so tests can
  // name the address. The width of 4 lets a test see whether a draw routine changes it.
  u32 new_record() {
    const u32 record = 0x2A000000 + 16 * static_cast<u32>(records++);
    wr32(c, record, make_surface(4, 4));
    wr32(c, record + image_surface::width, 4);
    wr32(c, record + image_surface::colour_set, 0);
    return record;
  }
  void cached(u32 image, u32 set) {
    const u32 record = new_record();
    wr32(c, record + image_surface::colour_set, set);
    wr32(c, L::image_surface_table + 4 * image, record);
  }
  u32 slot(u32 image) { return rd32(c, L::image_surface_table + 4 * image); }
  std::vector<std::string> log;
  int records = 0;
  bool fail_builds = false;
  u32 scratch_at_blit = 0;
};

// The state before one draw and the log it must produce. cached_set matters only if cached is
// true. current_set and zero_flag are game variables, while silhouette is the fourth argument of
// the call.
struct Decision {
  const char* what;
  Routine routine;
  u32 image;
  bool cached;
  u32 cached_set;
  u32 current_set;
  u8 zero_flag;
  u32 silhouette;
  std::vector<std::string> log;
};

// Plain draws show a cached image in whatever set it has, but in high resolution images 42 and 184
// are first brought to the current set. The recolouring draws do that for other images too, unless
// the record says no_set. An image that is not cached is built in the current set and stays in its
// slot. Silhouettes go through scratch slot 7556, as does image 184 in a plain low-resolution
// draw.
TEST(DrawDecisionTable, WhatTheDrawRoutinesDoForEachCacheState) {
  const std::string x_y = "10,20", low = "20,80";  // (10, 20) and its low-resolution point
  // The zero flag makes the recolouring draws aim for set 0. A record in set 3 is recoloured to 0
  // and drawn as an image even if a silhouette is asked for; only a record already in set 0 gives
  // the silhouette. Image 42 in high resolution is recoloured twice, to the current set 3 and then
  // to 0. A record with no_set is drawn as it is, flag or not.
  const Decision cases[] = {
      // draw_image_high_res
      {"plain, first draw", L::draw_image_high_res, 300, false, 0, 2, 0, 0, {"build(300,2)", "blit(" + x_y + ",300)"}},
      {"plain, cached in another set", L::draw_image_high_res, 300, true, 2, 3, 0, 0, {"blit(" + x_y + ",300)"}},
      {"plain, image 42",
       L::draw_image_high_res,
       42,
       true,
       no_set,
       3,
       0,
       0,
       {"recolour(42,3)", "blit(" + x_y + ",42)"}},
      {"plain, image 184", L::draw_image_high_res, 184, true, 1, 3, 0, 0, {"recolour(184,3)", "blit(" + x_y + ",184)"}},
      {"plain, silhouette",
       L::draw_image_high_res,
       300,
       false,
       0,
       2,
       0,
       1,
       {"shape(300," + std::string("0") + ")", "blit(" + x_y + ",7556)"}},
      {"plain, number 7557", L::draw_image_high_res, 7557, false, 0, 2, 0, 0, {}},
      // draw_image_recoloured_high_res
      {"recoloured, first draw",
       L::draw_image_recoloured_high_res,
       300,
       false,
       0,
       2,
       0,
       0,
       {"build(300,2)", "blit(" + x_y + ",300)"}},
      {"recoloured, another set",
       L::draw_image_recoloured_high_res,
       300,
       true,
       2,
       3,
       0,
       0,
       {"recolour(300,3)", "blit(" + x_y + ",300)"}},
      {"recoloured, the same set", L::draw_image_recoloured_high_res, 300, true, 3, 3, 0, 0, {"blit(" + x_y + ",300)"}},
      {"recoloured, no colour-set pixels",
       L::draw_image_recoloured_high_res,
       300,
       true,
       no_set,
       3,
       1,
       0,
       {"blit(" + x_y + ",300)"}},
      {"recoloured, zero flag, set 3",
       L::draw_image_recoloured_high_res,
       300,
       true,
       3,
       3,
       1,
       1,
       {"recolour(300,0)", "blit(" + x_y + ",300)"}},
      {"recoloured, zero flag, set 0",
       L::draw_image_recoloured_high_res,
       300,
       true,
       0,
       3,
       1,
       1,
       {"shape(300,0)", "blit(" + x_y + ",7556)"}},
      {"recoloured, image 42 with the zero flag",
       L::draw_image_recoloured_high_res,
       42,
       true,
       2,
       3,
       1,
       0,
       {"recolour(42,3)", "recolour(42,0)", "blit(" + x_y + ",42)"}},
      // draw_image_low_res
      {"low, first draw", L::draw_image_low_res, 300, false, 0, 2, 0, 0, {"build(300,2)", "blit(" + low + ",300)"}},
      {"low, image 184 is never kept",
       L::draw_image_low_res,
       184,
       false,
       0,
       2,
       0,
       0,
       {"build(184,2)", "blit(" + low + ",7556)"}},
      {"low, image 42 is ordinary", L::draw_image_low_res, 42, true, 1, 3, 0, 0, {"blit(" + low + ",42)"}},
      {"low, silhouette", L::draw_image_low_res, 300, true, 1, 3, 0, 1, {"shape(300,0)", "blit(" + low + ",7556)"}},
      // draw_image_recoloured_low_res
      {"recoloured low, another set",
       L::draw_image_recoloured_low_res,
       300,
       true,
       2,
       3,
       0,
       0,
       {"recolour(300,3)", "blit(" + low + ",300)"}},
      {"recoloured low, zero flag, set 3, silhouette",
       L::draw_image_recoloured_low_res,
       300,
       true,
       3,
       1,
       1,
       1,
       {"recolour(300,0)", "blit(" + low + ",300)"}},
      {"recoloured low, zero flag, set 0, silhouette",
       L::draw_image_recoloured_low_res,
       300,
       true,
       0,
       1,
       1,
       1,
       {"shape(300,0)", "blit(" + low + ",7556)"}},
      {"recoloured low, silhouette",
       L::draw_image_recoloured_low_res,
       300,
       true,
       2,
       2,
       0,
       1,
       {"shape(300,0)", "blit(" + low + ",7556)"}},
      {"recoloured low, image 42 is not special",
       L::draw_image_recoloured_low_res,
       42,
       true,
       3,
       3,
       0,
       0,
       {"blit(" + low + ",42)"}},
  };
  for (const Decision& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<DrawDecisions> f;
    if (k.cached) f.cached(k.image, k.cached_set);
    put(f.c, L::current_colour_set, k.current_set);
    put(f.c, L::colour_set_zero_flag, k.zero_flag);
    f.call(k.routine, {10, 20, k.image, k.silhouette});
    // The silhouette builders take one argument: their second is stack junk.
    std::vector<std::string> log = f.log;
    // Cuts the line at its first comma and puts a fixed 0 there, so that the table can be compared
    // exactly.
    for (std::string& line : log)
      if (line.rfind("shape(", 0) == 0) line = line.substr(0, line.find(',')) + ",0)";
    EXPECT_EQ(log, k.log);
    // Holds for each case, whether or not the scratch slot was used on the way.
    EXPECT_EQ(get(f.c, L::scratch_image_slot), 0u);
  }
}

// A silhouette lives for one draw: its record is in the scratch slot during the blit, then its
// surface is released and its block freed. The image's own slot stays empty.
TEST_F(DrawDecisions, AOneDrawSurfaceIsReleasedAndFreedAfterItsBlit) {
  call(L::draw_image_high_res, {10, 20, 300, 1});
  ASSERT_EQ(records, 1);
  const u32 record = 0x2A000000;
  EXPECT_EQ(scratch_at_blit, record);
  EXPECT_EQ(surface.calls_to(8).at(0).object(), rd32(c, record));
  EXPECT_EQ(freed, (std::vector<u32>{record}));
  EXPECT_EQ(slot(300), 0u);
}

TEST_F(DrawDecisions, Image184IsBuiltAndReleasedForEveryLowResolutionDraw) {
  call(L::draw_image_low_res, {1, 1, 184, 0});
  call(L::draw_image_low_res, {1, 1, 184, 0});
  // Two draws make two records and free both, so nothing is reused from the first.
  EXPECT_EQ(records, 2);
  EXPECT_EQ(freed.size(), 2u);
  EXPECT_EQ(slot(184), 0u);
}

TEST_F(DrawDecisions, AFailedBuildDrawsNothingAndLeavesTheSlotEmpty) {
  fail_builds = true;
  call(L::draw_image_high_res, {1, 1, 300, 0});
  call(L::draw_image_low_res, {1, 1, 300, 1});
  // The second text ends in a stack value that cannot be predicted, so it is compared with itself.
  // What counts is that there are just two entries, both builds, and so no blit after either
  // failure.
  EXPECT_EQ(log, (std::vector<std::string>{"build(300,0)", log.at(1)}));
  EXPECT_EQ(slot(300), 0u);
  EXPECT_TRUE(freed.empty());
}

TEST_F(DrawDecisions, TheFirstBuildFillsTheSlot) {
  call(L::draw_image_recoloured_low_res, {1, 1, 300, 0});
  EXPECT_EQ(slot(300), 0x2A000000u);
}

TEST_F(DrawDecisions, OpaqueLowResolutionDrawsBuildInSetZero) {
  put(c, L::current_colour_set, 3);
  call(L::draw_image_opaque_low_res, {10, 20, 300, 1});  // the silhouette byte is not read
  // The current set is 3, yet the build asks for set 0. The point is the low-resolution one, and
  // the opaque blit is used.
  EXPECT_EQ(log, (std::vector<std::string>{"build(300,0)", "opaque(20,80,300)"}));
  EXPECT_EQ(rd32(c, slot(300) + image_surface::width), 4u);
}

// The builder's stub gives a width of 4, and the strip routine writes 8 into the record it has
// just had built. A record found in the cache keeps its 4, so the width of a strip depends on
// which routine filled the slot first.
TEST_F(DrawDecisions, TheStripNarrowsOnlyARecordItBuilds) {
  call(L::draw_image_strip_low_res, {10, 20, 300, 0});
  EXPECT_EQ(rd32(c, slot(300) + image_surface::width), 8u);
  cached(301, 0);
  call(L::draw_image_strip_low_res, {10, 20, 301, 0});
  EXPECT_EQ(rd32(c, slot(301) + image_surface::width), 4u);
  EXPECT_EQ(log, (std::vector<std::string>{"build(300,0)", "opaque(20,80,300)", "opaque(20,80,301)"}));
}

}  // namespace
}  // namespace kolv::testing
