/*
 * Tests what an object does when its step is blocked: order an action at the blocking cell, or
 * wait there, turn and finally give up. The order routine takes its inputs from globals and object
 * bytes, so the fixture sets up one object that would be ordered and each test changes a few of
 * these. Stubs stand in for the order submission, the goal lookup and the search for a group
 * member with shots; the first records what it was given. The carry flag is the answer throughout:
 * an order was made, the wait is over, or the terrain was found.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class BlockedSteps : public Sequences<L> {
 public:
  BlockedSteps() {
    this->stand_in_for_state_services();
    // The arguments are read during the call because the two flags are already back at 0 when the
    // order routine returns.
    this->stub(L::submit_order, {.body = [this](CpuState& c) {
                                   orders.push_back({recomp::get(c, L::order_object), recomp::get(c, L::order_args_x),
                                                     recomp::get(c, L::order_args_y), recomp::get(c, L::order_code),
                                                     recomp::get(c, L::order_by_code_flag),
                                                     recomp::get(c, L::order_group_path_flag)});
                                 },
                                 .kept = kept_registers::none});
    this->stub(L::get_object_goal_point, {.body =
                                              [this](CpuState& c) {
                                                recomp::set_cx(c, goal_x);
                                                recomp::set_dx(c, goal_y);
                                              },
                                          .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ebp});
    this->stub(L::find_group_member_with_shots, {.body =
                                                     [this](CpuState& c) {
                                                       // Carry set reports that no member has a shot. ESI
                                                       // is then left alone, so the caller must test the
                                                       // carry before it uses ESI.
                                                       c.cf = lender == 0;
                                                       if (lender) c.esi = lender;
                                                     },
                                                 .kept = kept_registers::eax | kept_registers::ebx |
                                                         kept_registers::ecx});
    // With this value no route search counts as running for the object; otherwise the distance
    // test could be skipped.
    this->put(L::route_search_step, 0xFFFFFFFFu);
    for (u32 code = 0; code < 128; ++code) this->set_byte(L::terrain_response_table + code, 0);
    this->set_byte(L::terrain_response_table + 20, 1);
    this->set_byte(L::terrain_response_table + 17, 1);
    ready(o);
  }
  // A member of a group (link 255), mode 0 with a shot, kind 5.
  void ready(u32 object) {
    // Restores only the object's own bytes. The forced flag, the blocking cells and the byte at
    // F::announced_mode keep their values, so a test that changes them must reset them itself.
    this->set_byte(object + F::group_link, 255);
    this->set_byte(object + F::group_index, 3);
    this->set_byte(object + F::mode, 0);
    this->set_byte(object + F::kind, 5);
    this->set_byte(object + F::shots_left, 1);
    this->set_byte(object + 111, 0);
    this->set_byte(object + F::side_flags, 4);
  }
  // The address of a one-byte cell in the layer 0x4000 bytes into the map, which has 128 cells to
  // a row.
  u32 cell(u32 col, u32 row) { return L::tile_map + 0x4000 + 128 * row + col; }
  void block(u32 x_cell, u32 y_cell) {
    // A cell address of 0 means that this axis is not blocked.
    this->put(L::step_block_cell_x, x_cell);
    this->put(L::step_block_cell_y, y_cell);
  }
  bool order() {
    this->run_on(L::order_object_at_blocking_cell, o);
    return this->t.c.cf;
  }

  struct Order {
    u32 object;
    u16 x, y;
    u8 code, by_code, group_path;
    bool operator==(const Order&) const = default;
  };
  std::vector<Order> orders;
  u16 goal_x = 0, goal_y = 0;
  u32 lender = 0;
  static constexpr u32 o = Sequences<L>::object(11);
};
TYPED_TEST_SUITE(BlockedSteps, Releases);

TYPED_TEST(BlockedSteps, OrderAtTheBlockingCellWithTwoDraws) {
  using L = TypeParam;
  using Order = typename BlockedSteps<L>::Order;
  // The order point of a cell is (16 * column, 16 * row + 6), here (160, 326).
  this->set_byte(this->cell(10, 20), 0x80 | 20);  // bit 7 ignored
  this->set_byte(this->cell(30, 40), 20);
  this->block(this->cell(10, 20), this->cell(30, 40));  // the x cell wins
  // A draw is reduced to its low four bits less 8, giving -8 to 7: 0x000F gives 7 and 0 gives -8.
  // The first draw moves y and the second x.
  this->draws = {0x000F, 0x0000};                     // y + 7, then x - 8
  EXPECT_TRUE(this->order());
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0], (Order{this->o, 160 - 8, 20 * 16 + 6 + 7, 12, 1, 1}));
  EXPECT_EQ(this->get(L::order_by_code_flag), 0);
  EXPECT_EQ(this->get(L::order_group_path_flag), 0);
  EXPECT_EQ(this->count_of(L::random_next), 2u);
  this->block(0, this->cell(30, 40));  // only the y cell
  // A draw of 8 gives an offset of 0, so the bare cell point shows.
  this->draws = {0x0008, 0x0008};
  EXPECT_TRUE(this->order());
  EXPECT_EQ(this->orders[1].x, 30 * 16);
  EXPECT_EQ(this->orders[1].y, 40 * 16 + 6);
}

TYPED_TEST(BlockedSteps, Refusals) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_byte(this->cell(10, 20), 20);
  this->set_byte(this->cell(11, 20), 21);  // no response for this code
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing and get the fixture as
    // their argument.
    void (*set)(BlockedSteps<L>&);
  };
  const Case cases[] = {
      {"no group", [](BlockedSteps<L>& f) { f.set_byte(f.o + F::group_link, 0); }},
      {"kind 34", [](BlockedSteps<L>& f) { f.set_byte(f.o + F::kind, 34); }},
      {"kind 36", [](BlockedSteps<L>& f) { f.set_byte(f.o + F::kind, 36); }},
      {"kind 38", [](BlockedSteps<L>& f) { f.set_byte(f.o + F::kind, 38); }},
      {"kind 32, +139 not 3", [](BlockedSteps<L>& f) {
         f.set_byte(f.o + F::kind, 32);
         f.set_byte(f.o + F::announced_mode, 2);
       }},
      {"no cell", [](BlockedSteps<L>& f) { f.block(0, 0); }},
      {"terrain code without response", [](BlockedSteps<L>& f) { f.block(f.cell(11, 20), 0); }},
      {"forced, mode 15, group link 3", [](BlockedSteps<L>& f) {
         f.put(L::forced_response_flag, 1);
         f.set_byte(f.o + F::mode, 15);
         f.set_byte(f.o + F::group_link, 3);
       }},
  };
  for (const Case& k : cases) {
    this->ready(o);
    // ready() does not touch the forced flag or the blocking cells, so both are set again here to
    // keep one row from leaking into the next.
    this->put(L::forced_response_flag, 0);
    this->block(this->cell(10, 20), 0);
    k.set(*this);
    EXPECT_FALSE(this->order()) << k.what;
  }
  EXPECT_TRUE(this->orders.empty());
  // A refusal comes before the random offsets are drawn, so it does not advance the random
  // sequence.
  EXPECT_EQ(this->count_of(L::random_next), 0u);
  // Forced, mode 5, group link 3: neither the link nor a shot matters.
  this->ready(o);
  this->put(L::forced_response_flag, 1);
  this->set_byte(o + F::mode, 5);
  this->set_byte(o + F::group_link, 3);
  this->set_byte(o + F::shots_left, 0);
  this->block(this->cell(10, 20), 0);
  EXPECT_TRUE(this->order());
}

TYPED_TEST(BlockedSteps, BorrowedShots) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 member = this->object(40);
  // Code 17 has a response like code 20, but it refuses an order on the very call that borrowed
  // the shot.
  this->set_byte(this->cell(10, 20), 17);
  this->block(this->cell(10, 20), 0);
  this->set_byte(o + F::shots_left, 0);
  // No member with shots: no order and nothing changed.
  EXPECT_FALSE(this->order());
  // The lender is still 0 here, so the search has answered with carry set.
  EXPECT_EQ(this->byte(o + F::shots_left), 0);
  // A borrowed shot stays even though code 17 then refuses the order.
  this->lender = member;
  this->set_byte(member + F::shots_left, 3);
  EXPECT_FALSE(this->order());
  EXPECT_EQ(this->byte(o + F::shots_left), 1);
  EXPECT_EQ(this->byte(member + F::shots_left), 2);
  EXPECT_EQ(this->get(L::borrowed_shot_flag), 1);
  // With its own shot the object is ordered at code 17; nothing is borrowed.
  EXPECT_TRUE(this->order());
  EXPECT_EQ(this->byte(member + F::shots_left), 2);
  EXPECT_EQ(this->get(L::borrowed_shot_flag), 0);
  // The third call found a shot on the object and did not search the group.
  EXPECT_EQ(this->count_of(L::find_group_member_with_shots), 2u);
}

TYPED_TEST(BlockedSteps, DistanceToTheGoalInOtherModes) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_byte(this->cell(10, 20), 20);
  this->block(this->cell(10, 20), 0);
  // Mode 7 needs no shot but must be near its goal, which mode 0 does not have to be.
  this->set_byte(o + F::mode, 7);
  struct Case {
    u16 goal_x, goal_y;
    bool ordered;
  };
  // The cell point is (160, 326).
  for (const Case& k : {Case{160 + 64, 326, true}, Case{160 + 65, 326, false}, Case{160, 326 - 64, true}, Case{0, 0, false}}) {
    // A distance of 64 is still ordered and 65 is not. It is measured from the cell point before
    // the random offsets, so the draws cannot change the result.
    this->goal_x = k.goal_x;
    this->goal_y = k.goal_y;
    EXPECT_EQ(this->order(), k.ordered) << k.goal_x << "," << k.goal_y;
  }
  // Without the distance test: flags111 bit 0, the group path, the route
  // search for this object, mode 3, kinds 6, 24, 25, 30 and 32.
  this->goal_x = 2000;
  struct Setting {
    u32 field;
    u8 value;
  };
  for (const Setting& s : {Setting{111, 1}, Setting{F::side_flags, 0x24}, Setting{F::mode, 3}, Setting{F::kind, 6},
                           Setting{F::kind, 24}, Setting{F::kind, 25}, Setting{F::kind, 30}}) {
    this->ready(o);
    this->set_byte(o + F::mode, 7);
    // Written after mode 7 because one of the settings replaces the mode itself.
    this->set_byte(o + s.field, s.value);
    EXPECT_TRUE(this->order()) << s.field << " " << int(s.value);
  }
  this->ready(o);
  this->set_byte(o + F::mode, 7);
  // The distance is skipped when a search is under way and its object is this one.
  this->put(L::route_search_step, 5u);
  this->put(L::route_search_object, o);
  EXPECT_TRUE(this->order());
}

TYPED_TEST(BlockedSteps, WaitCountsDown) {
  using L = TypeParam;
  const u32 o = this->o;
  this->stub(L::find_other_side_object_near_step_point, {.body = [](CpuState& c) { c.cf = 0; }});
  this->set_word(o + F::x, 400);
  this->set_word(o + F::y, 500);
  this->set_byte(o + F::direction, 3);
  // 255 means that no direction is held yet.
  this->set_byte(o + 158, 255);
  this->set_byte(o + 101, 0);
  this->set_byte(o + 96, 3);
  this->block(this->cell(5, 5), 0);
  std::vector<u8> counters;
  std::vector<bool> gave_up;
  for (int i = 0; i < 4; ++i) {
    // Set again for each call so that all four start from the same step point.
    this->put(L::step_point_x, 420);
    this->put(L::step_point_y, 480);
    this->run_on(L::wait_at_blocked_step, o);
    counters.push_back(this->byte(o + 101));
    gave_up.push_back(this->t.c.cf);
  }
  // A counter of 0 is loaded with 8 and not lowered on that call. Then 3 is taken off each time:
  // 8, 5, 2, and 2 - 3 wraps to 255, whose negative sign ends the wait.
  EXPECT_EQ(counters, (std::vector<u8>{8, 5, 2, 255}));
  EXPECT_EQ(gave_up, (std::vector<bool>{false, false, false, true}));
  // The direction from before the first turn is stored once. Later calls find something other than
  // 255 and leave it, although the object faces 0 by then.
  EXPECT_EQ(this->byte(o + 158), 3);
  // Only x blocked: the object turns straight up towards the remaining y.
  EXPECT_EQ(this->byte(o + F::direction), 0);
  EXPECT_EQ(this->get(L::object_turned_flag), 1);
  // Kind 34 waits 16; a held direction is kept; a wait step of 0 never ends.
  this->set_byte(o + 101, 0);
  this->set_byte(o + 96, 0);
  this->set_byte(o + F::kind, 34);
  this->set_byte(o + F::direction, 6);
  // 300 calls are more than a byte counter could count through, so an end would have shown up.
  for (int i = 0; i < 300; ++i) {
    this->run_on(L::wait_at_blocked_step, o);
    ASSERT_FALSE(this->t.c.cf);
  }
  EXPECT_EQ(this->byte(o + 101), 16);
  EXPECT_EQ(this->byte(o + 158), 3);
}

TYPED_TEST(BlockedSteps, GivingUp) {
  using L = TypeParam;
  const u32 o = this->o;
  // Captured by reference, so the stub's answer can be switched between the two runs.
  bool other_side = false;
  this->stub(L::find_other_side_object_near_step_point, {.body = [&](CpuState& c) { c.cf = other_side; }});
  this->set_word(o + F::x, 400);
  this->set_word(o + F::y, 500);
  this->set_byte(o + 101, 6);
  this->set_byte(o + 96, 1);
  // Terrain 66 above the y cell: at once, the counter untouched.
  this->set_byte(this->cell(9, 9), 0x80 | 66);
  this->block(0, this->cell(9, 10));
  this->run_on(L::wait_at_blocked_step, o);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->byte(o + 101), 6);
  // Another side near the step point: the step point becomes the object's.
  this->set_byte(this->cell(9, 9), 0);
  other_side = true;
  this->put(L::step_point_x, 430);
  this->put(L::step_point_y, 510);
  this->run_on(L::wait_at_blocked_step, o);
  EXPECT_TRUE(this->t.c.cf);
  // The step point falls back to the object's own position, so no step is left to take.
  EXPECT_EQ(this->get(L::step_point_x), 400u);
  EXPECT_EQ(this->get(L::step_point_y), 500u);
}

TYPED_TEST(BlockedSteps, Terrain66Neighbours) {
  using L = TypeParam;
  const u32 base = L::tile_map + 0x4000;
  struct Case {
    u32 cell;
    int neighbour;  // offset of the 66
    bool found;
  };
  // The cell itself, its left and right neighbours and the three cells above count; the row below
  // does not. With 128 cells to a row, -129, -128 and -127 are the upper left, upper and upper
  // right cells.
  const Case cases[] = {
      {base + 5 * 128 + 5, 0, true},     {base + 5 * 128 + 5, -1, true},  {base + 5 * 128 + 5, -127, true},
      {base + 5 * 128 + 5, -128, true},  {base + 5 * 128 + 5, -129, true}, {base + 5 * 128 + 5, 1, true},
      {base + 5 * 128 + 5, 128, false},  {base + 5 * 128 + 5, 127, false},
      {base + 50, -1, true},             {base + 50, 1, true},           // first row: no row above
      {base, 1, true},                   {base + 16383, -1, true},       // the first and the last cell
  };
  for (const Case& k : cases) {
    // The whole layer is cleared for each row, or the 66 of an earlier one could be found instead.
    for (u32 a = base; a < base + 16384; ++a) this->set_byte(a, 0);
    if (int64_t{k.cell} + k.neighbour >= int64_t{base}) this->set_byte(k.cell + k.neighbour, 66);
    this->t.c.eax = k.cell;
    this->t.c.ebx = 0xBBBB;
    this->run(L::find_terrain_66_near_cell);
    EXPECT_EQ(this->t.c.cf, k.found) << std::hex << k.cell - base << " " << std::dec << k.neighbour;
    EXPECT_EQ(this->t.c.ebx, 0xBBBBu);
  }
  // The first row's cells do not look above (a 66 just below the layer's
  // start stays unseen), nor does the last cell look beyond the layer.
  for (u32 a = base - 200; a < base + 16384 + 200; ++a) this->set_byte(a, 66);
  for (u32 a = base; a < base + 16384; ++a) this->set_byte(a, 0);
  // Without the row check, base + 126 would read base - 3 to base - 1. The other two cells test
  // the left neighbour of the first cell and the right neighbour of the last.
  for (u32 cell : {base, base + 126, base + 16383}) {
    this->t.c.eax = cell;
    this->run(L::find_terrain_66_near_cell);
    EXPECT_FALSE(this->t.c.cf) << std::hex << cell - base;
  }
}

TYPED_TEST(BlockedSteps, TurnsTowardsTheStepPoint) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_word(o + F::x, 100);
  this->set_word(o + F::y, 100);
  struct Case {
    u16 x, y;
    u8 direction;
  };
  // Directions run clockwise from 0 for up, with y growing downwards. The object's own position
  // leaves the old direction. 0x8000 is -32768 as a signed word and so lies to the left; the sign
  // of the 16-bit difference would mislead, as 0x8000 - 100 is 0x7F9C, which is positive.
  for (const Case& k : {Case{100, 90, 0}, Case{110, 90, 1}, Case{110, 100, 2}, Case{110, 110, 3}, Case{100, 110, 4},
                        Case{90, 110, 5}, Case{90, 100, 6}, Case{90, 90, 7}, Case{100, 100, 0xEE},
                        Case{0x8000, 100, 6}}) {
    // A value that is no direction, so an untouched byte can be told from a written one.
    this->set_byte(o + F::direction, 0xEE);
    this->put(L::step_point_x, k.x);
    this->put(L::step_point_y, k.y);
    this->t.c.eax = 0xA;
    this->run_on(L::turn_towards_step_point, o);
    EXPECT_EQ(this->byte(o + F::direction), k.direction) << k.x << "," << k.y;
    EXPECT_EQ(this->t.c.eax, 0xAu);
  }
}

}  // namespace
}  // namespace kolv
