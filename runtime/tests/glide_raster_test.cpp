// The processor rasteriser's bands and triangle set-up: golden pictures of
// small recorded queues, edges and bands, culling and clipping, odd
// coordinates, and the same picture whatever the thread count.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "host/glide_raster/rasterizer.h"
#include "panic_message.h"
#include "raster_scenes.h"

namespace recomp {
namespace {

using testing::make_raster_frame;
using testing::raster_vertex;
using testing::RasterFrame;

// A flat colour, written as it is.
RasterState flat() { return RasterState{}; }

// Adds the vertex colour to the frame: overlapping pixels show as 2.
RasterState additive() {
  RasterState s;
  s.render.blend_source = 4;
  s.render.blend_destination = 4;
  return s;
}

QueuedTriangle triangle(float x0, float y0, float x1, float y1, float x2, float y2, float blue = 1, u32 state = 0) {
  return {state,
          {raster_vertex(x0, y0, 0, 0, blue), raster_vertex(x1, y1, 0, 0, blue), raster_vertex(x2, y2, 0, 0, blue)}};
}

// The frame's pixels from (x, y) as text rows: "." for 0, the blue byte's
// digit for 1 to 9, "#" for anything else.
std::vector<std::string> picture(const RasterFrame& f, std::size_t x, std::size_t y, std::size_t w, std::size_t h) {
  std::vector<std::string> rows;
  for (std::size_t r = y; r < y + h; ++r) {
    std::string row;
    for (std::size_t c = x; c < x + w; ++c) {
      const u32 p = f.colour[r * f.width + c];
      row += p == 0 ? '.' : p < 10 ? static_cast<char>('0' + p) : '#';
    }
    rows.push_back(row);
  }
  return rows;
}

// Draws the triangles with the states on a pool of `threads`.
RasterFrame draw(std::vector<RasterState> states, std::vector<QueuedTriangle> triangles, u32 scale = 1,
                 std::size_t threads = 1) {
  RasterFrame f = make_raster_frame(scale);
  DrawQueue q{std::move(states), std::move(triangles)};
  WorkerPool pool = spawn_worker_pool(threads);
  testing::draw_queue(f, q, pool);
  EXPECT_TRUE(q.triangles.empty());
  EXPECT_TRUE(q.states.empty());
  return f;
}

TEST(RasterBands, SplittingGivesWholeRowsOfBothBuffers) {
  std::vector<u32> colour(10 * 7);
  std::vector<float> depth(10 * 7);
  const std::vector<BandJob> bands = split_bands(colour, depth, 10, 7, 3, 2.0f);
  ASSERT_EQ(bands.size(), 3u);
  const std::size_t first[] = {0, 3, 6}, rows[] = {3, 3, 1};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bands[i].first_row, first[i]);
    EXPECT_EQ(bands[i].rows, rows[i]);
    EXPECT_EQ(bands[i].colour, colour.data() + 10 * first[i]);
    EXPECT_EQ(bands[i].depth_count, 10 * rows[i]);
    EXPECT_EQ(bands[i].scale, 2.0f);
  }
  // A depth buffer shorter than the frame: only the rows both hold.
  std::vector<float> short_depth(10 * 4 + 5);
  const std::vector<BandJob> cut = split_bands(colour, short_depth, 10, 7, 3, 1.0f);
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[1].rows, 1u);
}

TEST(RasterBands, SmallBatchesStayOnTheCallingThread) {
  WorkerPool pool = spawn_worker_pool(6);
  EXPECT_EQ(flush_thread_count(63, pool), 1u);
  EXPECT_EQ(flush_thread_count(64, pool), 6u);
  WorkerPool none = spawn_worker_pool(1);
  EXPECT_EQ(flush_thread_count(1000, none), 1u);
}

TEST(RasterSetUp, AFlatTriangleCoversThePixelsWhoseCentresItHolds) {
  const RasterFrame f = draw({flat()}, {triangle(1, 1, 7, 1, 1, 7)});
  EXPECT_EQ(picture(f, 0, 0, 8, 8), (std::vector<std::string>{
                                        "........",
                                        ".111111.",
                                        ".11111..",
                                        ".1111...",
                                        ".111....",
                                        ".11.....",
                                        ".1......",
                                        "........",
                                    }));
}

TEST(RasterSetUp, AtScaleThreeTheSmallTriangleHasItsPixelRectangle) {
  const RasterFrame f = draw({flat()}, {triangle(0, 0, 10, 0, 0, 10)}, 3);
  std::size_t count = 0, right = 0, bottom = 0;
  for (std::size_t y = 0; y < 40; ++y)
    for (std::size_t x = 0; x < 40; ++x)
      if (f.colour[y * f.width + x]) {
        ++count;
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(right, 29u);
  EXPECT_EQ(bottom, 29u);
  EXPECT_EQ(count, 30u * 31u / 2u);  // the centres with x + y <= 30, the diagonal included
}

TEST(RasterSetUp, TrianglesSharingAnEdgeBothDrawItsPixels) {
  // Both windings, added up: the pixels on the diagonal get both.
  const RasterFrame f = draw({additive()}, {triangle(0, 0, 8, 0, 0, 8), triangle(8, 8, 0, 8, 8, 0)});
  EXPECT_EQ(picture(f, 0, 0, 9, 9), (std::vector<std::string>{
                                        "11111112.",
                                        "11111121.",
                                        "11111211.",
                                        "11112111.",
                                        "11121111.",
                                        "11211111.",
                                        "12111111.",
                                        "21111111.",
                                        ".........",
                                    }));
}

TEST(RasterSetUp, EveryPixelBelongsToOneBand) {
  // Tall triangles across every band boundary, added up, on 1 and 7 threads
  // (4 and 28 bands): every covered pixel is 1.
  std::vector<QueuedTriangle> tall;
  for (int i = 0; i < 64; ++i) tall.push_back(triangle(10.0f * i, -3, 10.0f * i + 9.5f, 241.3f, 10.0f * i, 483));
  for (std::size_t threads : {1u, 7u}) {
    const RasterFrame f = draw({additive()}, tall, 2, threads);
    std::size_t covered = 0;
    for (u32 p : f.colour) {
      ASSERT_LE(p, 1u) << threads;
      covered += p;
    }
    EXPECT_GT(covered, 64u * 960u * 5u) << threads;
  }
}

TEST(RasterSetUp, CullingByTheSignOfTheArea) {
  struct Case {
    u32 cull;
    bool positive_drawn, negative_drawn;
  };
  const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, true}, {7, true, true}};
  for (const Case& c : cases) {
    RasterState s = flat();
    s.render.cull_mode = c.cull;
    // (0,0), (10,0), (0,10) has a positive area (y downwards).
    const RasterFrame f = draw({s}, {triangle(0, 0, 10, 0, 0, 10, 1), triangle(20, 0, 20, 10, 30, 0, 2)});
    EXPECT_EQ(f.colour[1 * 640 + 1] == 1, c.positive_drawn) << c.cull;
    EXPECT_EQ(f.colour[1 * 640 + 21] == 2, c.negative_drawn) << c.cull;
  }
}

TEST(RasterSetUp, TheClipWindowIsScaledAndItsMaximumExclusive) {
  RasterState s = flat();
  s.render.clip_min_x = 2;
  s.render.clip_min_y = 1;
  s.render.clip_max_x = 5;
  s.render.clip_max_y = 3;
  const RasterFrame f = draw({s}, {triangle(-10, -10, 100, -10, -10, 100)}, 2);
  std::size_t left = 9999, right = 0, top = 9999, bottom = 0;
  for (std::size_t y = 0; y < 20; ++y)
    for (std::size_t x = 0; x < 20; ++x)
      if (f.colour[y * f.width + x]) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  EXPECT_EQ(std::vector<std::size_t>({left, right, top, bottom}), std::vector<std::size_t>({4, 9, 2, 5}));
}

TEST(RasterSetUp, OddCoordinatesAreCulledOrClippedToTheFrame) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  struct Case {
    QueuedTriangle triangle;
    std::size_t drawn;  // pixels
  };
  const Case cases[] = {
      {triangle(nan, 0, 10, 0, 0, 10), 0},
      {triangle(0, nan, 10, 0, 0, 10), 0},
      {triangle(inf, 0, 10, 0, 0, 10), 0},
      {triangle(0, 0, 10, -inf, 0, 10), 0},
      {triangle(5, 5, 5, 5, 5, 5), 0},  // no area
      {triangle(0, 0, 1e-30f, 0, 0, 1e-30f), 0},
      {triangle(-1e38f, -1e38f, 3e38f, -1e38f, -1e38f, 3e38f), 640 * 480},
      {triangle(-1e30f, 240, 1e30f, 240.5f, -1e30f, 241), 640},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const RasterFrame f = draw({flat()}, {cases[i].triangle});
    EXPECT_EQ(static_cast<std::size_t>(std::count(f.colour.begin(), f.colour.end(), 1u)), cases[i].drawn) << i;
  }
}

TEST(RasterSetUp, ATextureWithoutLevelsDrawsUntextured) {
  RasterState s;
  s.render = testing::opaque_texturing();  // the texture's colour, white when there is none
  s.texture = std::make_shared<TextureLevels>();
  const RasterFrame f = draw({s}, {triangle(0, 0, 10, 0, 0, 10)});
  EXPECT_EQ(f.colour[640 + 1], 0xFFFFFFu);
}

// Texels are fetched unchecked: a level that holds fewer than its size
// stops the game before any is drawn.
TEST(RasterSetUp, ALevelShortOfTexelsStopsTheGame) {
  RasterState s;
  s.render = testing::opaque_texturing();
  auto short_level = std::make_shared<TextureLevels>();
  short_level->levels.push_back({std::vector<u32>(63), 8, 8});
  s.texture = short_level;
  EXPECT_EQ(testing::panic_message([&] { draw({s}, {triangle(0, 0, 10, 0, 0, 10)}); }),
            "a texture level holds fewer texels than its size");
}

// A texture whose level n is filled with the value n + 1.
std::shared_ptr<TextureLevels> numbered_levels(std::size_t size) {
  auto t = std::make_shared<TextureLevels>();
  for (std::size_t s = size, n = 1; s >= 1; s /= 2, ++n)
    t->levels.push_back({std::vector<u32>(s * s, static_cast<u32>(n)), s, s});
  return t;
}

TEST(RasterSetUp, TheLevelFollowsHowManyTexelsFallOnAPixel) {
  struct Case {
    float texture_span;  // of the game's 0 to 256 across a 64-pixel triangle
    u32 level_value;
  };
  // A 256-texel texture over 64 pixels: 16 texels a pixel, level 2. Past the
  // last level the smallest is used.
  const Case cases[] = {{64, 1}, {128, 2}, {256, 3}, {512, 4}, {1024, 5}, {1e9f, 9}};
  for (const Case& c : cases) {
    RasterState s;
    s.render = testing::opaque_texturing();
    s.render.bilinear = false;
    s.texture = numbered_levels(256);
    QueuedTriangle t = triangle(0, 0, 64, 0, 0, 64);
    t.vertices[1].sow = c.texture_span;
    t.vertices[2].tow = c.texture_span;
    const RasterFrame f = draw({s}, {t});
    EXPECT_EQ(f.colour[640 * 2 + 2], c.level_value) << c.texture_span;
  }
}

// Random triangles of many states over the whole frame: one thread and many
// give the same picture and depths, bit for bit.
TEST(RasterBands, TheThreadCountDoesNotChangeAPixel) {
  std::mt19937 rng(1234);
  std::vector<RasterState> states;
  for (int i = 0; i < 6; ++i) {
    RasterState s;
    s.render = i % 3 == 0   ? testing::opaque_texturing()
               : i % 3 == 1 ? testing::blended_fogged_texturing()
                            : testing::depth_tested_texturing();
    s.render.bilinear = i % 2 == 0;
    s.texture = testing::random_texture(rng, 32, i % 3 == 1);
    states.push_back(s);
  }
  std::vector<QueuedTriangle> triangles;
  for (int i = 0; i < 120; ++i) triangles.push_back(testing::random_triangle(rng, static_cast<u32>(i % 6)));
  const RasterFrame one = draw(states, triangles, 1, 1);
  const RasterFrame many = draw(states, triangles, 1, 16);
  EXPECT_EQ(std::memcmp(one.colour.data(), many.colour.data(), one.colour.size() * 4), 0);
  EXPECT_EQ(std::memcmp(one.depth.data(), many.depth.data(), one.depth.size() * 4), 0);
  EXPECT_GT(std::count_if(one.colour.begin(), one.colour.end(), [](u32 p) { return p != 0; }), 50000);
}

}  // namespace
}  // namespace recomp
