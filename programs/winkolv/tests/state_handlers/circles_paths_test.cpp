// The idle circle's spot: the cell corner of the group's first member (slot
// 0, whoever it is) moved by -64 to +63 on each axis.
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

// The results 0, 0x5556 and 0xAAAC lie just above the thirds of 0x10000: 0x5556 * 3 = 0x10002.
constexpr u32 between_1_3(u32 v) { return (v - 1) * 0x5556; }

template <class L>
class HandlersPathsCircles : public HandlerWorld<L> {
 public:
  static constexpr u32 group_index = 21;
  static constexpr u32 group = L::group_records + 72 * group_index;
  static constexpr u32 terrain_byte = L::tile_map + 0x4000 + 7;
  // Pixel steps (x, y) from the spot, indexed by circle position; positions p and p + 2 lie
  // opposite each other.
  static constexpr i16 offsets[4][2] = {{0, -20}, {20, 0}, {0, 20}, {-20, 0}};

  HandlersPathsCircles() {
    // 255 marks an empty slot; the 21 slot bytes start at byte 19 of the group record.
    for (u32 s = 0; s < 21; ++s) this->set_byte(group + 19 + s, 255);
    // Slot 0: object 9, busy elsewhere; slot 1: object 6, idle.
    this->set_byte(group + 19, 9);
    this->set_byte(group + 20, 6);
    for (u32 index : {5u, 6u, 9u}) {
      const u32 o = this->object_at(index);
      // State 1 is idle. Object 9 gets state 2, so it can mark the spot but cannot be picked as a
      // member.
      this->set_byte(o + 53, index == 9 ? 2 : 1);
      this->set_byte(o + 92, 1);
      this->set_byte(o + 93, group_index);
      this->set_dword(o + 16, terrain_byte);
    }
    // The low four bits drop out when the cell corner is taken: 0x40B becomes 0x400 and 0x50E
    // becomes 0x500.
    this->set_word(this->object_at(9) + 44, 0x40B);
    this->set_word(this->object_at(9) + 46, 0x50E);
    for (u32 p = 0; p < 4; ++p) {
      // The table holds signed words, x before y, four bytes per position; -20 is stored as
      // 0xFFEC.
      this->set_word(L::circle_position_offsets + 4 * p, static_cast<u16>(offsets[p][0]));
      this->set_word(L::circle_position_offsets + 4 * p + 2, static_cast<u16>(offsets[p][1]));
    }
    this->stub(L::approach_group_circle_member, {.body = {}, .kept = kept_registers::ebp});
    // Carry clear means that the move has started. The object search below answers the other way
    // round: carry set means that nobody stands at the point.
    this->stub(L::start_move_to_point, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept_registers::ebp});
    this->stub_carry(L::find_map_item_at_point_filtered, false);
    this->stub(L::find_object_at_point, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept_registers::none});
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsCircles, Releases);

TYPED_TEST(HandlersPathsCircles, TheSpotAroundTheFirstMembersCell) {
  using L = TypeParam;
  struct Case {
    u16 draw_x, draw_y;
    u16 spot_x, spot_y;
  };
  // Each shift is the low seven bits of the draw minus 64: 0x007F gives 127 - 64 = +63, 0xFF80
  // gives 0 - 64 = -64 and 0x0041 gives +1.
  const Case cases[] = {
      {0x0000, 0x007F, 0x400 - 64, 0x500 + 63},
      {0xFFFF, 0xFF80, 0x400 + 63, 0x500 - 64},  // only the low seven bits count
      {0x0040, 0x0041, 0x400, 0x501},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.draw_x << " " << k.draw_y);
    TestFixture w;
    // First draw, the two spot draws, 9 turns, one member, position 0, slot 1.
    w.randoms = {1, k.draw_x, k.draw_y, between_1_3(1), between_1_3(1), 0, 1};
    w.run_on_object(L::form_idle_group_circle);
    EXPECT_EQ(w.get(L::circle_spot_x), k.spot_x);
    EXPECT_EQ(w.get(L::circle_spot_y), k.spot_y);
    const auto moves = w.calls_of(L::start_move_to_point);
    // One move for the initiator and one for object 6; object 9 gets none.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].ebp, w.object);
    EXPECT_EQ(moves[0].eax & 0xFFFF, k.spot_x);
    // The initiator took position 0, 20 pixels above the spot. A single member goes to the
    // opposite position 2, hence the +20 for object 6 below.
    EXPECT_EQ(moves[0].ebx & 0xFFFF, static_cast<u16>(k.spot_y - 20));
    EXPECT_EQ(moves[1].ebp, w.object_at(6));
    EXPECT_EQ(moves[1].ebx & 0xFFFF, static_cast<u16>(k.spot_y + 20));
    EXPECT_EQ(w.byte(w.object_at(9) + 53), 2) << "the first member only marks the spot";
    // Two objects close the ring by pointing at each other through the dword at +36.
    EXPECT_EQ(w.dword(w.object_at(6) + 36), w.object);
    EXPECT_EQ(w.dword(w.object + 36), w.object_at(6));
    EXPECT_EQ(w.get(L::circle_initiator), w.object);
    // The count leaves the initiator out.
    EXPECT_EQ(w.get(L::circle_member_count), 1);
  }
}

}  // namespace
}  // namespace kolv::testing
