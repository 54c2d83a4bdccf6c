// Glide's drawing calls: guest vertices, fans, state snapshots and the queue.
#include "host/glide/glide_drawing.h"

#include <gtest/gtest.h>

#include "glide_test_support.h"

namespace recomp {
namespace {

using testing::float_bits;
using testing::GlideMachine;

// Guest address of the vertex array the tests below share. Records are 60 bytes apart, so vertex n
// starts at array + 60 * n; a different stride here would make every expected fan wrong.
constexpr u32 array = 0x10000;

// Vertex n of the array at `array` has x = n and y = 100 + n.
void write_numbered_vertices(GlideMachine& g, u32 count) {
  for (u32 n = 0; n < count; ++n) g.vertex(array + 60 * n, static_cast<float>(n), 100.0f + n);
}

// Because x equals the vertex number, each entry reads as the three vertex indices of a queued
// triangle, in corner order.
std::vector<std::array<float, 3>> queued_x(GlideMachine& g) {
  std::vector<std::array<float, 3>> out;
  for (const QueuedTriangle& t : g.glide().queue.triangles)
    out.push_back({t.vertices[0].x, t.vertices[1].x, t.vertices[2].x});
  return out;
}

TEST(GlideDrawing, AVertexIsReadWithoutItsSnapBias) {
  struct Case {
    float given, read;
  };
  // 786432 is subtracted from values of 393216 (its half) and above. 786532.5 becomes 100.5,
  // 393215.5 stays as it is, and 393216 becomes 393216 - 786432 = -393216. Negative values and
  // zero pass through.
  const Case cases[] = {
      {786432.0f + 100.5f, 100.5f}, {393215.5f, 393215.5f}, {393216.0f, -393216.0f}, {-5.0f, -5.0f}, {0.0f, 0.0f}};
  GlideMachine g;
  for (const Case& c : cases) {
    g.vertex(0x2000, c.given, c.given);
    const RasterVertex v = read_glide_vertex(g.t.c, 0x2000);
    EXPECT_EQ(v.x, c.read) << c.given;
    EXPECT_EQ(v.y, c.read) << c.given;
  }
  // A different value in each field shows up any two that are swapped when the record is read.
  g.vertex(0x2000, 1, 2, 0.5f, 10, 20, 30, 40, 50, 60);
  const RasterVertex v = read_glide_vertex(g.t.c, 0x2000);
  EXPECT_EQ(std::vector<float>({v.red, v.green, v.blue, v.alpha, v.oow, v.sow, v.tow}),
            std::vector<float>({10, 20, 30, 40, 0.5f, 50, 60}));
}

TEST(GlideDrawing, VertexListsAndIndexedPolygonsAreFansAroundTheirFirstVertex) {
  GlideMachine g;
  g.open();
  write_numbered_vertices(g, 5);
  for (const char* name :
       {"_grDrawPolygonVertexList@8", "_grAADrawPolygonVertexList@8", "_grDrawPlanarPolygonVertexList@8"}) {
    // Fewer than three vertices make no triangle, so these counts must leave the queue empty.
    for (u32 n : {0u, 1u, 2u}) g.call(name, {n, array});
    EXPECT_TRUE(g.glide().queue.triangles.empty()) << name;
    g.call(name, {5, array});
    EXPECT_EQ(queued_x(g), (std::vector<std::array<float, 3>>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}})) << name;
    // The queue is emptied so that the next entry point is compared from nothing.
    g.glide().queue = {};
  }
  constexpr u32 indices = 0x9000;
  // The list starts with 3 so that a fan around vertex 0 of the array would be noticed: the centre
  // must be the first index, giving (3, 1, 2) and (3, 2, 4).
  const u32 order[] = {3, 1, 2, 4};
  for (u32 k = 0; k < 4; ++k) wr32(g.t.c, indices + 4 * k, order[k]);
  for (const char* name : {"_grDrawPolygon@12", "_grAADrawPolygon@12", "_grDrawPlanarPolygon@12"}) {
    g.call(name, {2, indices, array});
    EXPECT_TRUE(g.glide().queue.triangles.empty()) << name;
    g.call(name, {4, indices, array});
    EXPECT_EQ(queued_x(g), (std::vector<std::array<float, 3>>{{3, 1, 2}, {3, 2, 4}})) << name;
    g.glide().queue = {};
  }
}

TEST(GlideDrawing, ListsThatWouldPassTheEndOfTheGuestSpaceAreNotDrawn) {
  GlideMachine g;
  g.open();
  write_numbered_vertices(g, 3);
  g.call("_grDrawPolygonVertexList@8", {0x1000000, 0xFFFF0000});  // 16 M vertices from near the top
  // In 32 bits 0xFFFFFFFF * 60 wraps to 0xFFFFFFC4, and adding the array's address wraps again to
  // 0xFFC4, so the end has to be worked out in a wider type.
  g.call("_grDrawPolygonVertexList@8", {0xFFFFFFFF, array});
  wr32(g.t.c, 0x9000, 0);
  wr32(g.t.c, 0x9004, 1);
  // 60 * 2^28 is 15 * 2^32, which is 0 in 32 bits: a wrapped product would land on vertex 0 and
  // look valid.
  wr32(g.t.c, 0x9008, 0x10000000);  // 60 x 2^28 bytes past the array
  g.call("_grDrawPolygon@12", {3, 0x9000, array});
  // 2^30 indices of 4 bytes are 2^32 bytes, again 0 when wrapped.
  g.call("_grDrawPolygon@12", {0x40000000, 0xFFFFFF00, array});
  // Only the third vertex is out of range: it has 16 bytes left of the 60 it needs. The whole
  // triangle is dropped.
  g.call("_grDrawTriangle@12", {array, array + 60, 0xFFFFFFF0});
  EXPECT_TRUE(g.glide().queue.triangles.empty());
  // A triangle with valid addresses still draws, so the empty queue above comes from the range
  // checks.
  g.call("_grAADrawTriangle@24", {array, array + 60, array + 120, 1, 1, 1});
  EXPECT_EQ(g.glide().queue.triangles.size(), 1u);
}

TEST(GlideDrawing, ConsecutiveTrianglesWithOneStateShareItsSnapshot) {
  GlideMachine g;
  g.open();
  write_numbered_vertices(g, 3);
  const auto triangle = [&] { g.call("_grDrawTriangle@12", {array, array + 60, array + 120}); };
  triangle();  // A
  triangle();  // A
  g.call("_grCullMode@4", {1});
  triangle();  // B
  g.call("_grCullMode@4", {0});
  triangle();  // A again: a new entry
  const DrawQueue& q = g.glide().queue;
  ASSERT_EQ(q.states.size(), 3u);
  std::vector<u32> indices;
  for (const QueuedTriangle& t : q.triangles) indices.push_back(t.state);
  // Two equal neighbours share entry 0. The return to the first state gets entry 2, although its
  // contents equal entry 0, since a state is only shared with the triangle just before.
  EXPECT_EQ(indices, (std::vector<u32>{0, 0, 1, 2}));
  EXPECT_EQ(q.states[1].render.cull_mode, 1u);
  EXPECT_EQ(q.states[0].render, q.states[2].render);
}

TEST(GlideDrawing, TheTextureIsLookedUpWhenTheTriangleIsQueued) {
  GlideMachine g;
  g.open();
  write_numbered_vertices(g, 3);
  const auto triangle = [&] { g.call("_grDrawTriangle@12", {array, array + 60, array + 120}); };
  g.call("_grTexSource@16", {0, 0x400, 0, 0});
  triangle();  // no texture under the key yet: untextured
  g.call("_guTexAllocateMemory@60", {0, 3, 1, 1, 3, 0, 8, 8, 3, 0, 0, 0, 0, 0, 0});
  const u32 description[5] = {8, 8, 3, 3, 0x6000};
  for (u32 i = 0; i < 5; ++i) wr32(g.t.c, 0x5000 + 4 * i, description[i]);
  g.call("_grTexDownloadMipMap@16", {0, 0x400, 0, 0x5000});
  triangle();
  // Holding this pointer keeps the first texture alive, so the second can't be given the same
  // address and the comparison below stays meaningful.
  const auto first = g.glide().texture_cache.at(0x400);
  g.call("_grTexDownloadMipMap@16", {0, 0x400, 0, 0x5000});  // replaced: the queued one keeps the old
  triangle();
  const DrawQueue& q = g.glide().queue;
  ASSERT_EQ(q.states.size(), 3u);
  EXPECT_FALSE(q.states[0].texture);
  EXPECT_EQ(q.states[1].texture, first);
  EXPECT_NE(q.states[2].texture, first);
  EXPECT_EQ(q.states[2].texture, g.glide().texture_cache.at(0x400));
}

TEST(GlideDrawing, DrawingWhileClosedQueuesNothing) {
  GlideMachine g;
  write_numbered_vertices(g, 3);
  EXPECT_EQ(g.call("_grDrawTriangle@12", {array, array + 60, array + 120}), 0u);
  EXPECT_EQ(g.call("_grDrawPolygonVertexList@8", {3, array}), 0u);
  // A draw call while closed returns 0 and doesn't create the Glide state either.
  EXPECT_FALSE(g.t.machine.glide);
  g.open();
  EXPECT_TRUE(g.glide().queue.triangles.empty());
  g.call("_grColorMask@8", {0, 0});
  g.call("_grBufferClear@12", {0, 0, 0});
  EXPECT_FALSE(g.glide().drawn_3d);  // nothing queued, colour mask off
  EXPECT_EQ(g.t.machine.presentation.drawing_seconds, 0.0);
}

}  // namespace
}  // namespace recomp
