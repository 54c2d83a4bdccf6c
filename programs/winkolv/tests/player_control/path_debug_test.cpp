// The waypoint overlay of the selected object's path and the map point of a
// tile-map cell, over both releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// The overlay reaches its box routine through the render driver table, so the constructor writes
// this address into the entry at byte 44 and puts a stub there.
constexpr u32 box_stub = 0x00F0002C;
// Ends a chain just as 0 does, both as a node's next address and as the head stored in the object.
constexpr u32 none = 0xFFFFFFFFu;

// Only the string stub knows a number, so boxes carry 0 there; overlay() therefore compares x and
// y alone and returns the numbered list.
struct Waypoint {
  u32 number;
  u16 x, y;
  bool operator==(const Waypoint&) const = default;
};

template <class L>
class PathDebug : public ReleaseHarness<L> {
 protected:
  PathDebug() {
    this->put(L::camera_x, 100);
    this->put(L::camera_y, 200);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::path_debug_on, 1);
    this->put(L::path_debug_object, this->record(1));
    this->set_dword(L::render_driver_table + 44, box_stub);
    this->t.stub(box_stub, {.body = [this](CpuState&) {
                              // The call is already logged when the body runs, so the last entry
                              // holds its registers. A box starting at (1, 1) has to end at (16,
                              // 16).
                              const StubCall& k = this->t.calls().back();
                              EXPECT_EQ(k.ecx, k.eax + 15);
                              EXPECT_EQ(k.edx, k.ebx + 15);
                              EXPECT_EQ(k.ebp, 0u);
                              boxes.push_back({0, static_cast<u16>(k.eax), static_cast<u16>(k.ebx)});
                            },
                            .kept = kept_registers::none});
    this->stub(L::format_decimal_16, {.body = [this](CpuState&) {
                                        const StubCall& k = this->t.calls().back();
                                        EXPECT_EQ(k.ecx & 0xFFFF, 3u);
                                        // Held for the string stub, which receives only the text's
                                        // address and a place. Formatting has to come before each
                                        // draw, or a waypoint would be listed with the preceding
                                        // number.
                                        number = k.edx & 0xFFFF;
                                      },
                                      .kept = kept_registers::all});
    this->stub(L::draw_small_font_string, {.body = [this](CpuState&) {
                                             const StubCall& k = this->t.calls().back();
                                             EXPECT_EQ(k.esi, L::number_text);
                                             numbers.push_back({number, static_cast<u16>(k.eax), static_cast<u16>(k.ebx)});
                                           },
                                           .kept = kept_registers::none});
  }
  // Nodes are 8 bytes apart: x and y as words, then the next node's address as a dword at offset
  // 4.
  static constexpr u32 node(u32 i) { return L::path_nodes + 8 * i; }
  // Node i at the map point (x, y), followed by `next`.
  void put_node(u32 i, u16 x, u16 y, u32 next) {
    this->set_word(node(i), x);
    this->set_word(node(i) + 2, y);
    this->set_dword(node(i) + 4, next);
  }
  std::vector<Waypoint> overlay() {
    boxes.clear();
    numbers.clear();
    this->run(L::draw_object_path_debug);
    // Every box has its number at the same place.
    EXPECT_EQ(boxes.size(), numbers.size());
    // Stopping at the shorter list lets a difference in size be reported without reading past an
    // end.
    for (size_t i = 0; i < boxes.size() && i < numbers.size(); ++i) {
      EXPECT_EQ(boxes[i].x, numbers[i].x);
      EXPECT_EQ(boxes[i].y, numbers[i].y);
    }
    return numbers;
  }
  std::vector<Waypoint> boxes, numbers;
  u32 number = 0;
};
TYPED_TEST_SUITE(PathDebug, Releases);

TYPED_TEST(PathDebug, WaypointsInsideTheViewAreBoxedAndNumberedInPathOrder) {
  // Map points are 8 pixels from the box corner; the view is 320 x 200 from
  // (100, 200).
  this->put_node(10, 109, 209, this->node(11));  // (1, 1): drawn
  this->put_node(11, 108, 300, this->node(12));  // x 0: left out
  this->put_node(12, 413, 393, this->node(13));  // (305, 185): the last place drawn
  this->put_node(13, 414, 300, this->node(14));  // x 306: left out
  this->put_node(14, 150, 190, this->node(15));  // y -18: left out
  this->put_node(15, 200, 394, 0);               // y 186: left out
  this->set_dword(this->record(1) + ObjectRecord::own_path, this->node(10));
  // Left-out nodes still count, hence number 2 for the third node. Its box fits exactly: 413 - 100
  // - 8 = 305 and 305 + 15 = 320; one pixel further right it is dropped.
  EXPECT_EQ(this->overlay(), (std::vector<Waypoint>{{0, 1, 1}, {2, 305, 185}}));
  // ECX ends as the number of nodes walked, drawn or not.
  EXPECT_EQ(this->t.c.ecx, 6u);
  // Following its group's path, the object shows that one, numbered from 0.
  this->put_node(20, 200, 300, none);
  this->set_dword(this->record(1) + ObjectRecord::group_path, this->node(20));
  // The own path is still set here, so bit 0x20 is what selects the group path. The place is 200 -
  // 100 - 8 = 92 and 300 - 200 - 8 = 92.
  this->set_byte(this->record(1) + ObjectRecord::side_flags, 0x20);
  EXPECT_EQ(this->overlay(), (std::vector<Waypoint>{{0, 92, 92}}));
}

TYPED_TEST(PathDebug, NothingIsDrawnWithoutTheSwitchAnObjectOrAPath) {
  using L = TypeParam;
  // This node would be drawn at (92, 92), so an empty result comes from the condition being
  // tested.
  this->put_node(10, 200, 300, 0);
  this->set_dword(this->record(1) + ObjectRecord::own_path, this->node(10));
  this->put(L::path_debug_on, 0);
  EXPECT_TRUE(this->overlay().empty());
  this->put(L::path_debug_on, 1);
  this->put(L::path_debug_object, 0);
  EXPECT_TRUE(this->overlay().empty());
  this->put(L::path_debug_object, this->record(1));
  for (u32 head : {none, 0u}) {
    this->set_dword(this->record(1) + ObjectRecord::own_path, head);
    EXPECT_TRUE(this->overlay().empty());
  }
}

TYPED_TEST(PathDebug, NumbersCountEveryNodeAndAChainThatLoopsEndsAtThePoolsSize) {
  // Points at (0, 0) lie left of and above the view, so these nodes advance the number without
  // being drawn.
  for (u32 i = 0; i < 1000; ++i) this->put_node(i, 0, 0, this->node(i + 1));
  this->put_node(1000, 200, 300, 0);
  this->set_dword(this->record(1) + ObjectRecord::own_path, this->node(0));
  EXPECT_EQ(this->overlay(), (std::vector<Waypoint>{{1000, 92, 92}}));
  // A node that leads back to itself.
  this->put_node(0, 0, 0, this->node(0));
  EXPECT_TRUE(this->overlay().empty());
  // The walk gives up after 4800 nodes, which is what ends a self-linked chain.
  EXPECT_EQ(this->t.c.ecx, 4800u);
}

TYPED_TEST(PathDebug, ACellsPointIsEightPixelsInAndSixDown) {
  using L = TypeParam;
  // Rows hold 128 cells of 16 by 16 pixels: cell 129 is column 1, row 1, so x is 16 + 8 = 24 and y
  // is 16 + 6 = 22.
  const struct {
    u32 cell;
    u32 x, y;
  } cases[] = {{0, 8, 6}, {129, 24, 22}, {16383, 2040, 2038}, {127, 2040, 6}, {128, 8, 22}};
  for (const auto& k : cases) {
    this->t.poison_registers();
    this->t.c.eax = L::tile_map + 0x4000 + k.cell;
    // The flags start set, so finding them clear afterwards shows that the routine clears them.
    this->t.c.cf = this->t.c.zf = this->t.c.sf = this->t.c.of = 1;
    const CpuState before = this->t.c;
    this->run(L::tile_address_to_point);
    EXPECT_EQ(this->t.c.eax, k.x) << k.cell;
    EXPECT_EQ(this->t.c.ebx, k.y) << k.cell;
    EXPECT_FALSE(this->t.c.cf || this->t.c.zf || this->t.c.sf || this->t.c.of) << k.cell;
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx);
  }
}

}  // namespace
}  // namespace kolv
