/*
 * Runs small state handlers and their helpers one at a time on a guest machine, for the Dos and
 * the Win release, and compares registers, carry and object bytes afterwards. The fixture stubs
 * the object reset, so a handler's decision to reset shows as a recorded call. Tests whose call
 * counts or marked tiles must not carry over build a fresh fixture for each case.
 */
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class SmallHandlers : public HandlerWorld<L> {
 public:
  static constexpr u32 record = L::queued_record_table + 44 * 11;
  // A cell covers 16 x 16 and a row holds 128 cells, so (y & 0xFFF0) * 8 is the row number times
  // 128. For (320, 480) that is 3840 + 20, giving tile_map + 0x4F14.
  static constexpr u32 layer_2_cell(u32 x, u32 y) { return L::tile_map + 0x4000 + (y & 0xFFF0) * 8 + (x >> 4); }
  SmallHandlers() {
    this->stub(L::reset_object_state, {.body = {}, .kept = kept_registers::ebp});
    this->set_byte(L::map_item_terrain_refusals + 0x21, 1);
  }
  // Takes the point in EAX and EBX and answers in carry. The other three registers must survive;
  // EAX and EBX come back snapped to the grid, and callers read them after this returns.
  bool square_blocked(u32 x, u32 y) {
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.edx = 0xD0D0D0D0;
    this->t.c.esi = 0x5E5E5E5E;
    this->t.c.ecx = 0xC0C0C0C0;
    this->run(L::check_tile_square_blocked);
    EXPECT_EQ(this->t.c.edx, 0xD0D0D0D0u);
    EXPECT_EQ(this->t.c.esi, 0x5E5E5E5Eu);
    EXPECT_EQ(this->t.c.ecx, 0xC0C0C0C0u);
    return this->t.c.cf;
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(SmallHandlers, Releases);

TYPED_TEST(SmallHandlers, TheSpreadBytesOfTheQueuedRecord) {
  using L = TypeParam;
  // The value is 63 - (byte6 >> 1) with an unsigned shift, wrapped to a byte: 200 gives 63 - 100 =
  // -37, which is 0xDB.
  const std::pair<u8, u8> cases[] = {{0, 63}, {1, 63}, {2, 62}, {126, 0}, {127, 0}, {200, 0xDB}, {255, 0xC0}};
  this->set_dword(this->object + 8, this->record);
  for (auto [byte6, value] : cases) {
    SCOPED_TRACE(int(byte6));
    this->set_byte(this->object + 6, byte6);
    this->t.c.eax = 0x12345678;
    this->run_on_object(L::set_queued_record_bytes_19_20);
    EXPECT_EQ(this->byte(this->record + 19), value);
    EXPECT_EQ(this->byte(this->record + 20), value);
    EXPECT_EQ(this->t.c.eax, 0x12345600u | value);
    EXPECT_EQ(this->t.c.edi, this->record);
  }
  if constexpr (!L::is_dos) {
    // Both pointer values divert the write to the shared empty record, and EDI must point there
    // too.
    for (u32 none : {0u, 0xFFFFFFFFu}) {
      this->set_dword(this->object + 8, none);
      this->set_byte(this->object + 6, 1);
      this->run_on_object(L::set_queued_record_bytes_19_20);
      EXPECT_EQ(this->t.c.edi, L::empty_queued_record);
      EXPECT_EQ(this->byte(L::empty_queued_record + 19), 63);
      EXPECT_EQ(this->byte(L::empty_queued_record + 20), 63);
    }
  }
}

TYPED_TEST(SmallHandlers, TheObjectWaitsWhileItsLinkHolds) {
  using L = TypeParam;
  for (bool holds : {true, false}) {
    TestFixture t;
    // Carry clear means the link holds; carry set makes the handler clear bit 0 of byte +111 and
    // reset the object.
    t.stub(L::check_object_link_holds, {.body = [holds](CpuState& c) { c.cf = !holds; }});
    t.set_byte(t.object + 111, 0x13);
    t.run_on_object(L::run_state_while_link_holds);
    EXPECT_EQ(t.byte(t.object + 111), holds ? 0x13 : 0x12);
    EXPECT_EQ(t.calls_of(L::reset_object_state).size(), holds ? 0u : 1u);
  }
}

TYPED_TEST(SmallHandlers, TheFourTilesOfASquare) {
  EXPECT_FALSE(this->square_blocked(320, 480));
  EXPECT_EQ(this->t.c.eax, 320u);
  EXPECT_EQ(this->t.c.ebx, 480u);
  for (auto [dx, dy] : {std::pair<u32, u32>{0, 0}, {16, 0}, {0, 16}, {16, 16}}) {
    TestFixture t;
    // Terrain code 0x21 is the one the fixture refuses; it must still refuse with bit 7 set.
    t.set_byte(t.layer_2_cell(320 + dx, 480 + dy), 0x80 | 0x21);
    EXPECT_TRUE(t.square_blocked(320, 480)) << dx << "," << dy;
    EXPECT_FALSE(t.square_blocked(352, 480)) << "the next square";
  }
  // Bit 7 alone refuses nothing; 24 snaps to 16 and 25 to 32.
  this->set_byte(this->layer_2_cell(16, 16), 0x80);
  // Snapping works like adding 7 and clearing the low four bits: 24 + 7 = 31 gives 16, 25 + 7 = 32
  // gives 32.
  EXPECT_FALSE(this->square_blocked(24, 24));
  EXPECT_EQ(this->t.c.eax, 16u);
  EXPECT_FALSE(this->square_blocked(25, 25));
  EXPECT_EQ(this->t.c.eax, 32u);
}

TYPED_TEST(SmallHandlers, ASquarePastTheMapIsTestedOnlyByItsCellsInsideTheMap) {
  using L = TypeParam;
  // Refusing bytes behind the map's second layer are never read.
  for (u32 k = 0; k < 0x100; ++k) this->set_byte(L::tile_map + 0x8000 + k, 0x21);
  EXPECT_FALSE(this->square_blocked(2032, 100)) << "the right cells are the next row's first";
  EXPECT_FALSE(this->square_blocked(100, 2032));
  // 2041 snaps to 2048, so the whole square lies below the map; 2032 above stays put and loses
  // only its lower two cells.
  EXPECT_FALSE(this->square_blocked(100, 2041));
  EXPECT_FALSE(this->square_blocked(2047, 2047));
  // The cells of the last row still count.
  this->set_byte(this->layer_2_cell(112, 2032), 0x21);
  // x 100 snaps to 96, so the square spans the columns at 96 and 112 and meets the marked cell
  // with its right half.
  EXPECT_TRUE(this->square_blocked(100, 2032));
  EXPECT_EQ(this->t.c.eax, 96u);
  EXPECT_EQ(this->t.c.ebx, 2032u);
}

TYPED_TEST(SmallHandlers, TheGroupHeadingFollowsTheMove) {
  using L = TypeParam;
  const u32 group = L::group_records + 72 * 4;
  this->put(L::current_group_record, group);
  for (u32 i = 19; i < 40; ++i) this->set_byte(group + i, 255);
  this->set_byte(group + 19, 3);
  // Members 3 and 4 sit in the first and last of the member bytes, +19 to +39; 255 marks an empty
  // one.
  this->set_byte(group + 39, 4);
  u8 code = 0;
  // The high bits set by 0xF8 must be ignored: only the low three give the direction. The stub
  // reads code by reference, so one stub serves all cases.
  this->stub(L::direction_from_delta, {.body = [&code](CpuState& c) { c.eax = 0xF8 | code; },
                                       .kept = kept_registers::all & ~kept_registers::eax});
  struct Case {
    u8 code;
    u16 heading;
    bool change;
  };
  // The heading is the negated direction modulo 8, times 128: 1 gives 7 * 128 = 896. Order
  // matters, since the group record keeps its heading between cases and a repeated code must count
  // as no change.
  const Case cases[] = {{1, 896, true}, {1, 896, false}, {7, 128, true}, {0, 0, true}, {0, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.code));
    code = k.code;
    // Bit 7 is set again before each run; only a changed heading clears it, turning 0x84 into
    // 0x04.
    for (u32 m : {3u, 4u}) this->set_byte(this->object_at(m) + 49, 0x84);
    this->t.c.eax = 0xA;
    this->t.c.ebx = 0xB;
    this->t.c.ecx = 0xC;
    this->t.c.edx = 0xD;
    this->run(L::set_group_heading);
    EXPECT_EQ(this->word(group + 10), k.heading);
    for (u32 m : {3u, 4u}) EXPECT_EQ(this->byte(this->object_at(m) + 49), k.change ? 0x04 : 0x84);
    EXPECT_EQ(this->t.c.eax, 0xAu);
    EXPECT_EQ(this->t.c.edx, 0xDu);
  }
  EXPECT_EQ(this->calls_of(L::direction_from_delta)[0].ecx, 0xCu);
}

TYPED_TEST(SmallHandlers, WaitingNearMarkers) {
  using L = TypeParam;
  struct Case {
    u32 markers;
    i32 dx, dy;
    u8 state, after;
  };
  // Near means less than 24 away on both axes. Without a near marker, state 46 goes to 47 and
  // state 30 to 24.
  const Case cases[] = {
      {0, 0, 0, 46, 47}, {0, 0, 0, 30, 24}, {1, 23, -23, 30, 30}, {1, 24, 0, 30, 24}, {1, 0, -24, 46, 47},
      {2, 0, 0, 30, 30},  // the second marker is the object's own spot
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.markers << " " << k.dx << "," << k.dy);
    TestFixture t;
    t.set_word(t.object + 44, 600);
    t.set_word(t.object + 46, 700);
    t.set_byte(t.object + 53, k.state);
    t.set_byte(t.object + 115, 9);
    t.put(L::marker_count, k.markers);
    t.set_dword(L::marker_list + 4, static_cast<u32>(600 + k.dx));
    t.set_dword(L::marker_list + 8, static_cast<u32>(700 + k.dy));
    // This record always lies on the object's spot, so with a count of 0 or 1 a walk running past
    // the count would wrongly keep the state.
    t.set_dword(L::marker_list + 20 + 4, 600);
    t.set_dword(L::marker_list + 20 + 8, 700);
    if (k.markers == 2) t.set_dword(L::marker_list + 4, 5000);
    t.run_on_object(L::run_state_wait_near_markers);
    EXPECT_EQ(t.byte(t.object + 53), k.after);
    EXPECT_EQ(t.byte(t.object + 115), k.after == k.state ? 9 : 0);
  }
}

TYPED_TEST(SmallHandlers, TheShortCountdown) {
  using L = TypeParam;
  struct Case {
    u8 frame, parity, after;
    bool reset;
  };
  // The byte is raised first and then compared as signed: 10 becomes 11 and resets, while 127
  // becomes 128, read as -128, and does not. A nonzero parity flag skips both the count and the
  // reset.
  const Case cases[] = {{9, 0, 10, false}, {10, 0, 11, true}, {127, 0, 128, false},
                        {255, 0, 0, false}, {10, 0xFF, 10, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.frame));
    TestFixture t;
    t.set_byte(t.object + 50, k.frame);
    t.put(L::step_parity_flag, k.parity);
    t.run_on_object(L::run_state_short_countdown);
    EXPECT_EQ(t.byte(t.object + 50), k.after);
    EXPECT_EQ(t.calls_of(L::reset_object_state).size(), k.reset ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
