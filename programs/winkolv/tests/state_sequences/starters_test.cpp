/*
 * Runs the guest routines that put an object into a new state, and checks the bytes, registers and
 * carry flag they leave behind. The Starters fixture places object 9 at (100, 100) and stubs the
 * random and guard services, so a test fixes the outcome through draws, range_pick_high and
 * refuse. The usual pattern is to fill the state fields with a marker, set the few bytes that
 * matter, run a routine and compare one Fields record, which shows unwanted writes as well as
 * missing ones. Most tests run for each entry of Releases; the last one drives the Windows release
 * by hand through a second entry point.
 */
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

// Object memory carries over from one run to the next inside a test, so a test must rewrite the
// bytes it depends on before each run. The base class depends on L, which is why inherited members
// are reached through this->.
template <class L>
class Starters : public Sequences<L> {
 public:
  // The stub answers random_between with one of the two bounds it was given, which makes results
  // exact: for BX 20 and CX 40 it gives 20, or 40 when range_pick_high is set. The flag is read at
  // call time through the captured this, so a test may change it between runs.
  Starters() {
    this->stand_in_for_state_services();
    this->stub(L::random_between, {.body =
                                       [this](CpuState& c) {
                                         // The newest recorded call is the one being answered. Its
                                         // bounds are cut to 16 bits and sorted, so the upper
                                         // register halves and the order of the bounds do not
                                         // matter.
                                         const auto& call = this->t.calls().back();
                                         const u16 low = std::min<u16>(call.ebx, call.ecx);
                                         const u16 high = std::max<u16>(call.ebx, call.ecx);
                                         recomp::set_ax(c, range_pick_high ? high : low);
                                       },
                                   .kept = kept_registers::ebx | kept_registers::ebp | kept_registers::esi |
                                           kept_registers::edi});
    // Terrain code 0 is off the terrain set, so the starters are free to act until a test puts
    // another code into the cell.
    place(o, 100, 100);
  }

  // The object at (x, y) with the cell under its reference point holding `code`.
  void place(u32 object, u16 x, u16 y, u8 code = 0) {
    // Both coordinates must be stored before the code, because the cell is worked out from the
    // position in the object. The code at an earlier position is not cleared.
    this->set_word(object + F::x, x);
    this->set_word(object + F::y, y);
    set_code_at_reference(object, code);
  }
  // Cells are 16 units wide and a row has 128 of them. At (100, 100) the column is 105 >> 4 = 6
  // and the row 111 >> 4 = 6, so the result is tile_map + 774. The terrain code of the same cell
  // lies 0x4000 bytes higher.
  u32 reference_cell(u32 object) {
    const u32 col = (this->word(object + F::x) + 5) >> 4;
    const u32 row = (this->word(object + F::y) + 11) >> 4;
    return L::tile_map + 128 * row + col;
  }
  void set_code_at_reference(u32 object, u8 code) { this->set_byte(reference_cell(object) + 0x4000, code); }

  // The fields a starter writes, as one record for comparing.
  struct Fields {
    // Expected records are written as plain lists in this order, and fields() fills them in the
    // same order. All members are u8, so swapping two of them would still compile but would
    // compare the wrong bytes.
    u8 state, next_state, turn, frame, loop_repeats, byte124, countdown, param, direction;
    bool operator==(const Fields&) const = default;
  };
  Fields fields(u32 object) {
    return {this->byte(object + F::state),         this->byte(object + F::next_state),
            this->byte(object + F::turn_direction), this->byte(object + F::frame_counter),
            this->byte(object + F::loop_repeats),   this->byte(object + 124),
            this->byte(object + F::state_countdown), this->byte(object + F::state_param),
            this->byte(object + F::direction)};
  }
  // Also fills +129, which Fields does not hold, and leaves the position, mode and group bytes
  // alone. State and direction must therefore be set after the fill, while the mode survives it.
  void fill_fields(u32 object, u8 v) {
    for (u32 f : {F::state, F::next_state, F::turn_direction, F::frame_counter, F::loop_repeats, 124u,
                  F::state_countdown, F::state_param, F::direction, 129u})
      this->set_byte(object + f, v);
  }

  bool range_pick_high = false;
  static constexpr u32 o = Sequences<L>::object(9);
};
TYPED_TEST_SUITE(Starters, Releases);

// The set is exactly 9, 38, 39 and 42, tested after bit 7 is dropped: 0xA6 counts as 38 and 0x80
// as 0. Neighbours such as 8, 37 and 40 would expose a range test in place of the single values.
TYPED_TEST(Starters, TerrainTests) {
  using L = TypeParam;
  struct Case {
    u8 byte;
    bool in_set;
  };
  const Case cases[] = {{9, true},  {38, true},  {39, true},  {42, true},  {0x89, true}, {0xA6, true}, {0xAA, true},
                        {0x80, false}, {8, false}, {10, false}, {37, false}, {40, false}, {41, false}, {43, false}};
  for (const Case& k : cases) {
    this->set_code_at_reference(this->o, k.byte);
    this->run_on(L::test_object_terrain_set, this->o);
    EXPECT_EQ(this->t.c.cf, k.in_set) << int(k.byte);
    EXPECT_EQ(this->t.c.eax & 0xFF, k.byte & 0x7Fu);
    EXPECT_EQ(this->t.c.esi, this->reference_cell(this->o));
    // EBX ends as the y of the reference point rounded down to its cell: 111 & 0xFFF0 = 96.
    EXPECT_EQ(this->t.c.ebx, (100u + 11) & 0xFFF0);
    // This routine takes the code in AL and answers with the opposite carry, set meaning outside
    // the set. The 0xAB in AH shows that dropping bit 7 changes AL alone.
    this->t.c.eax = 0xAB00 | k.byte;
    this->run(L::test_terrain_code_outside_set);
    EXPECT_EQ(this->t.c.cf, !k.in_set) << int(k.byte);
    EXPECT_EQ(this->t.c.eax, 0xAB00u | (k.byte & 0x7F));
  }
  // The reference point is (x + 5, y + 11).
  for (auto [x, y, col, row] : {std::tuple{11, 4, 1, 0}, std::tuple{10, 5, 0, 1}}) {
    // (11, 4) gives the sums 16 and 15, so column 1 and row 0; (10, 5) gives 15 and 16, so column
    // 0 and row 1. The points lie on either side of a cell border on both axes, which pins both
    // offsets exactly.
    this->set_word(this->o + F::x, x);
    this->set_word(this->o + F::y, y);
    this->run_on(L::test_object_terrain_set, this->o);
    EXPECT_EQ(this->t.c.esi, L::tile_map + 128u * row + col);
  }
}

TYPED_TEST(Starters, IdleGroupMember) {
  using L = TypeParam;
  const u32 group = this->group(4);
  const u32 o = this->o;
  this->set_byte(o + F::group_index, 4);
  // 255 marks an empty slot. Byte 19 names object 1, which is in state 0, so a walk that began one
  // byte too early would find it and fail the all-empty check.
  for (u32 s = 19; s < 40; ++s) this->set_byte(group + s, 255);
  this->set_byte(group + 19, 1);  // not a slot of this walk
  this->set_byte(this->object(1) + F::state, 0);
  // Not standing for the group (0 counts too): itself.
  this->set_byte(o + F::group_link, 0);
  this->run_on(L::find_idle_group_member, o);
  EXPECT_FALSE(this->t.c.cf);
  // All empty: CF = 1, EBP kept.
  this->set_byte(o + F::group_link, 255);
  // A marker in ESI: the search must give the register back whether it finds a member or not.
  this->t.c.esi = 0x5151;
  this->run_on(L::find_idle_group_member, o);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, 0x5151u);
  // The first member in state 0 or 1 in slot order.
  this->set_byte(group + 22, 7);
  // Object 7 comes first but is busy in state 5, so it is passed over. Object 8 then wins over
  // object 2 because byte 25 comes before byte 30; the object number plays no part.
  this->set_byte(this->object(7) + F::state, 5);
  this->set_byte(group + 25, 8);
  this->set_byte(this->object(8) + F::state, 0);
  this->set_byte(group + 30, 2);
  this->set_byte(this->object(2) + F::state, 1);
  // EBP is both the input object and the result, and the plain run call is not given an object, so
  // it is loaded by hand.
  this->t.c.ebp = o;
  this->run(L::find_idle_group_member);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ebp, this->object(8));
  EXPECT_EQ(this->t.c.esi, 0x5151u);
}

// Every starter that tests the terrain leaves an object on the terrain set
// alone and draws nothing.
TYPED_TEST(Starters, TerrainSetLeavesObjectsAlone) {
  using L = TypeParam;
  // start_state_70 is left out because it does not test the terrain.
  const recomp::Routine starters[] = {
      L::queue_state_45, L::queue_state_35, L::queue_state_39,  L::queue_state_32,  L::queue_state_26,
      L::queue_state_27, L::queue_state_29, L::queue_state_34,  L::queue_state_37,  L::queue_state_38,
      L::queue_state_40, L::queue_state_44, L::queue_state_41,  L::start_state_31,  L::start_object_state_43,
      L::queue_state_33_or_36, L::update_object_state_marker,
  };
  this->set_code_at_reference(this->o, 39);
  for (recomp::Routine r : starters) {
    for (u8 mode : {0, 1, 3}) {
      this->fill_fields(this->o, 0x5A);
      this->set_byte(this->o + F::mode, mode);
      this->run_on(r, this->o);
      EXPECT_TRUE(this->t.c.cf) << std::hex << r.address;
      EXPECT_EQ(this->byte(this->o + F::state), 0x5A) << std::hex << r.address;
      EXPECT_EQ(this->byte(this->o + F::next_state), 0x5A) << std::hex << r.address;
    }
  }
  EXPECT_EQ(this->count_of(L::random_next) + this->count_of(L::random_between), 0u);
  // The guard is not even asked, so the terrain test has to come before it in
  // start_object_state_43.
  EXPECT_EQ(this->count_of(L::check_object_state_step_allowed), 0u);
}

TYPED_TEST(Starters, FieldsOfEachStarter) {
  using L = TypeParam;
  using Fields = typename Starters<L>::Fields;
  // None of the starters in the table writes 0x5A, so finding it afterwards means that the field
  // was left alone.
  constexpr u8 kept = 0x5A;
  struct Case {
    recomp::Routine r;
    // The lists follow the order of Fields. For queue_state_26 that reads: state 42, next state
    // 26, turn 4, frame 0, 7 loops, byte 124 cleared, countdown 15, parameter 0, direction kept.
    Fields expected;  // direction kept at 0x5A unless the starter writes it
    int draws;
  };
  // Draws: random_next gives 0xFFFF, random_range its upper bound.
  const Case cases[] = {
      {L::queue_state_45, {42, 45, 4, 0, 7, 0, 3, kept, kept}, 0},
      {L::queue_state_35, {42, 35, 4, 0, 7, 0, 3, kept, kept}, 0},
      {L::queue_state_39, {42, 39, 4, 0, 5, 0, 15, kept, kept}, 0},
      {L::queue_state_32, {42, 32, 4, 0, 7, 0, 3, kept, kept}, 0},
      {L::queue_state_26, {42, 26, 4, 0, 7, 0, 15, 0, kept}, 2},
      {L::queue_state_27, {42, 27, 4, 0, 7, 0, 0, 0, kept}, 1},
      {L::queue_state_29, {42, 29, 4, 0, 7, 0, 7, 0, kept}, 2},
      {L::queue_state_34, {42, 34, 4, 0, kept, 0, kept, kept, kept}, 0},
      {L::queue_state_37, {42, 37, 4, 0, kept, 0, 7, 0, kept}, 0},
      {L::queue_state_38, {42, 38, 4, 0, kept, 0, 150, 0, kept}, 1},
      {L::queue_state_40, {42, 40, 4, 0, kept, kept, kept, kept, kept}, 0},
      {L::queue_state_44, {42, 44, 4, 0, 5, 0, 40, 255, kept}, 1},
  };
  for (const Case& k : cases) {
    this->fill_fields(this->o, kept);
    this->draws = {0xFFFF, 0xFFFF};
    this->range_pick_high = true;
    // The call counts run on through the whole test, so the draws of one starter are the
    // difference around its run.
    const size_t before = this->count_of(L::random_next) + this->count_of(L::random_between);
    this->run_on(k.r, this->o);
    EXPECT_FALSE(this->t.c.cf) << std::hex << k.r.address;
    EXPECT_EQ(this->fields(this->o), k.expected) << std::hex << k.r.address;
    EXPECT_EQ(this->count_of(L::random_next) + this->count_of(L::random_between) - before, size_t(k.draws))
        << std::hex << k.r.address;
  }
  // The low ends of the draws.
  this->range_pick_high = false;
  // With the lowest draws the other end of each range appears: queue_state_26 gives 5 loops and
  // countdown 8 instead of 7 and 15, and the countdown of queue_state_38 drops from 150 to 100.
  // The fields are not refilled between these runs, so the starters also accept an object already
  // in state 42.
  this->draws = {0, 0, 0};
  this->run_on(L::queue_state_26, this->o);
  EXPECT_EQ(this->byte(this->o + F::loop_repeats), 5);
  EXPECT_EQ(this->byte(this->o + F::state_countdown), 8);
  this->run_on(L::queue_state_29, this->o);
  EXPECT_EQ(this->byte(this->o + F::state_countdown), 2);
  this->run_on(L::queue_state_38, this->o);
  EXPECT_EQ(this->byte(this->o + F::state_countdown), 100);
  this->run_on(L::queue_state_44, this->o);
  EXPECT_EQ(this->byte(this->o + F::state_countdown), 20);
  // The range bounds as the starters pass them: BX low, CX high.
  const auto ranges = this->calls_of(L::random_between);
  // back() is the call made by queue_state_44, so that starter must stay the last one run before
  // this check.
  EXPECT_EQ(ranges.back().ebx & 0xFFFF, 20u);
  EXPECT_EQ(ranges.back().ecx & 0xFFFF, 40u);
}

TYPED_TEST(Starters, DirectStartersAndTheLookTurn) {
  using L = TypeParam;
  const u32 o = this->o;
  // queue_state_41: AL AND 7 indexes the facing table and is the parameter.
  for (u32 k = 0; k < 8; ++k) this->set_byte(L::state_41_facing_table + k, 0x10 + k);
  this->fill_fields(o, 0x5A);
  this->set_byte(o + F::mode, 0);
  // 10 & 7 = 2 picks the table entry 0x12, which goes to the turn byte and fills the whole of EAX,
  // while the index 2 becomes the parameter.
  this->t.c.eax = 10;
  this->run_on(L::queue_state_41, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->fields(o), (typename Starters<L>::Fields{42, 41, 0x12, 0, 0x5A, 0, 20, 2, 0x5A}));
  EXPECT_EQ(this->t.c.eax, 0x12u);
  // In modes 1 and 2 nothing is queued, yet the carry is clear, so the carry alone does not tell a
  // caller that state 41 was queued.
  for (u8 mode : {1, 2}) {
    this->fill_fields(o, 0x5A);
    this->set_byte(o + F::mode, mode);
    this->run_on(L::queue_state_41, o);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->byte(o + F::state), 0x5A);
  }
  // start_state_31: even facing, its base frame, 3 or 7 loops.
  for (auto [dir, draw, new_dir, frame, loops] : {std::tuple{7, 0x0004, 6, 9, 7}, std::tuple{1, 0xFFFB, 0, 0, 3}}) {
    // Bit 0 of the facing is dropped, so 7 becomes 6 and 1 becomes 0. Bit 2 of the draw decides
    // the loops: 0x0004 has that bit alone and gives 7, 0xFFFB lacks that bit alone and gives 3.
    this->fill_fields(o, 0x5A);
    this->set_byte(o + F::direction, dir);
    this->draws = {static_cast<u16>(draw)};
    this->run_on(L::start_state_31, o);
    EXPECT_EQ(this->fields(o), (typename Starters<L>::Fields{31, 0x5A, 0x5A, u8(frame), u8(loops), 0, 20, 0, u8(new_dir)}));
    EXPECT_EQ(this->t.c.ebx & 0xFF, u32(new_dir));
  }
  // start_object_state_43: the guard may refuse after the terrain test.
  for (auto [dir, frame] : {std::pair{5, 6}, std::pair{9, 12}}) {
    // The frame is three times half the facing: 5 >> 1 = 2 gives 6 and 9 >> 1 = 4 gives 12. The
    // facing itself stays as it was, odd values included.
    this->fill_fields(o, 0x5A);
    this->set_byte(o + F::direction, dir);
    // With refuse set the guard turns the step down, which looks to the caller just like the
    // terrain set: carry set, state kept.
    this->refuse = true;
    this->run_on(L::start_object_state_43, o);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(this->byte(o + F::state), 0x5A);
    this->refuse = false;
    this->run_on(L::start_object_state_43, o);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->fields(o), (typename Starters<L>::Fields{43, 0x5A, 0x5A, u8(frame), 3, 0, 4, 255, u8(dir)}));
  }
  // start_state_70: idle objects only, no terrain test.
  this->set_code_at_reference(o, 9);
  for (u8 state : {0, 1, 2}) {
    this->fill_fields(o, 0x5A);
    this->set_byte(o + F::state, state);
    this->set_byte(o + F::direction, 3);
    this->run_on(L::start_state_70, o);
    EXPECT_FALSE(this->t.c.cf);
    // State 2 is not idle, so the object is left alone, but the carry is clear as after a start.
    // The state byte has to be checked to tell the two apart.
    if (state == 2) {
      EXPECT_EQ(this->byte(o + F::state), 2);
      continue;
    }
    EXPECT_EQ(this->byte(o + F::state), 70);
    EXPECT_EQ(this->byte(o + F::direction), 2);
    EXPECT_EQ(this->byte(o + F::frame_counter), 2);
    EXPECT_EQ(this->byte(o + F::state_param), 4);
    EXPECT_EQ(this->byte(o + 129), 0);
    EXPECT_EQ(this->t.c.eax, 4u);
  }
}

TYPED_TEST(Starters, ThirtyThreeOrThirtySix) {
  using L = TypeParam;
  using Fields = typename Starters<L>::Fields;
  const u32 o = this->o;
  for (u8 mode : {0, 3}) {
    this->fill_fields(o, 0x5A);
    this->set_byte(o + F::mode, mode);
    // Bit 0 of the draw picks the state: the even 0xFFFE queues 33, the odd 0x0001 queues 36.
    this->draws = {0xFFFE};
    this->run_on(L::queue_state_33_or_36, o);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->fields(o), (Fields{42, 33, 4, 0, 7, 0, 3, 0x5A, 0x5A}));
    // The fill does not reach the mode, so this run uses the same mode as the one before.
    this->fill_fields(o, 0x5A);
    this->draws = {0x0001};
    this->run_on(L::queue_state_33_or_36, o);
    // Unlike 33, state 36 also sets the direction, to 4, and starts at frame 10 with turn 255.
    EXPECT_EQ(this->fields(o), (Fields{42, 36, 255, 10, 5, 0, 3, 0x5A, 4}));
    EXPECT_EQ(this->t.c.eax & 0xFF, 2u);
    EXPECT_EQ(this->t.c.ebx & 0xFF, 10u);
  }
  // Other modes: nothing, no draw; CF from comparing the mode with 3.
  for (auto [mode, carry] : {std::pair{1, true}, std::pair{2, true}, std::pair{4, false}, std::pair{15, false}}) {
    // A clear carry does not mean a start here. Comparing 1 or 2 with 3 borrows and sets it, 4 and
    // 15 do not, and the state stays untouched in all four cases.
    this->fill_fields(o, 0x5A);
    this->set_byte(o + F::mode, mode);
    const size_t draws = this->count_of(L::random_next);
    this->run_on(L::queue_state_33_or_36, o);
    EXPECT_EQ(this->t.c.cf, carry) << mode;
    EXPECT_EQ(this->byte(o + F::state), 0x5A);
    EXPECT_EQ(this->count_of(L::random_next), draws);
  }
}

TYPED_TEST(Starters, StateMarkerActsOnAnIdleMember) {
  using L = TypeParam;
  using Fields = typename Starters<L>::Fields;
  const u32 o = this->o;
  const u32 group = this->group(2);
  const u32 member = this->object(30);
  for (u32 s = 19; s < 40; ++s) this->set_byte(group + s, 255);
  this->set_byte(o + F::group_link, 255);
  this->set_byte(o + F::group_index, 2);
  this->set_byte(group + 21, 30);
  this->fill_fields(member, 0x5A);
  this->set_byte(member + F::state, 0);
  // The member's mode 3 permits a start and the caller's mode 1 does not, so the start below shows
  // that the mode is read from the member found.
  this->set_byte(member + F::mode, 3);
  this->fill_fields(o, 0x5A);
  this->set_byte(o + F::mode, 1);
  this->set_code_at_reference(member, 9);  // only the caller's own cell is tested
  this->t.c.edx = 0xB0B0B0B0;
  this->run_on(L::update_object_state_marker, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->fields(member), (Fields{42, 33, 4, 0, 7, 0, 3, 0x5A, 0x5A}));
  EXPECT_EQ(this->byte(o + F::state), 0x5A);
  EXPECT_EQ(this->t.c.edx, 0xB0B0B0B0u);  // the registers saved around the group are given back
  // No idle member: the object itself, by its own mode.
  this->set_byte(member + F::state, 42 + 1);
  for (auto [mode, starts] : {std::pair{0, true}, std::pair{18, true}, std::pair{1, false}, std::pair{19, false}}) {
    this->fill_fields(o, 0x5A);
    this->set_byte(o + F::mode, mode);
    this->run_on(L::update_object_state_marker, o);
    EXPECT_EQ(this->t.c.cf, !starts) << mode;
    EXPECT_EQ(this->byte(o + F::state), starts ? 42 : 0x5A) << mode;
  }
}

// The level-kind set-ups by level kind, object state and terrain.
TYPED_TEST(Starters, LevelKindSetUps) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 cell = this->reference_cell(o) + 0x4000;
  // Fills 18 cells, from two rows above the reference cell to three below and one column to each
  // side. That takes in set-up b's cell two rows up and the lowest row of set-up a's block.
  auto fill_block = [&](u8 code) {
    for (int row = -2; row < 4; ++row)
      for (int col = -1; col <= 1; ++col) this->set_byte(cell + 128 * row + col, code);
  };
  // The states that set-up b accepts, here 6 and 0, with 255 ending the list.
  this->set_byte(L::level_b_state_list, 6);
  this->set_byte(L::level_b_state_list + 1, 0);
  this->set_byte(L::level_b_state_list + 2, 255);
  this->put(L::current_level_number, 3);
  // Level records are 240 bytes apart, so the kind byte of level 3 is at offset 3 * 240 + 0x6e =
  // 830.
  const u32 kind_byte = L::level_records + 3 * 240 + 0x6e;
  // Kinds 0 and 1 admit set-up a, kinds 2 and 4 set-up b, and kind 1 alone set-up c. Under kinds 3
  // and 5 all three refuse.
  struct Case {
    u8 kind;
    bool a, b, c;
  };
  for (const Case& k : {Case{0, true, false, false}, Case{1, true, false, true}, Case{2, false, true, false},
                        Case{3, false, false, false}, Case{4, false, true, false}, Case{5, false, false, false}}) {
    this->set_byte(kind_byte, k.kind);
    const std::pair<recomp::Routine, bool> setups[] = {{L::init_object_state_from_level_a, k.a},
                                                       {L::init_object_state_from_level_b, k.b},
                                                       {L::init_object_state_from_level_c, k.c}};
    for (auto [r, succeeds] : setups) {
      // 0xA7 is 39 with bit 7 set, so the terrain passes, and state 0 suits set-up a as well as
      // the list of set-up b. That leaves the level kind to decide.
      fill_block(0xA7);
      this->fill_fields(o, 0x5A);
      this->set_byte(o + F::state, 0);
      this->t.c.edx = 0xD0D0D0D0;
      this->t.c.esi = 0x50505050;
      this->run_on(r, o);
      EXPECT_EQ(this->t.c.cf, !succeeds) << int(k.kind) << std::hex << " " << r.address;
      EXPECT_EQ(this->byte(o + F::state), succeeds ? 42 : 0) << int(k.kind);
      EXPECT_EQ(this->t.c.edx, 0xD0D0D0D0u);
      EXPECT_EQ(this->t.c.esi, 0x50505050u);
    }
  }
  // Kind 1, set-up a: a state other than 0 or 1, or one cell of the block off the set.
  this->set_byte(kind_byte, 1);
  fill_block(9);
  this->fill_fields(o, 0x5A);
  this->set_byte(o + F::state, 2);
  this->run_on(L::init_object_state_from_level_a, o);
  EXPECT_TRUE(this->t.c.cf);
  this->set_byte(o + F::state, 1);
  // This is the lower right corner of the block; one cell off the set is enough for a refusal.
  this->set_byte(cell + 3 * 128 + 1, 0);
  this->run_on(L::init_object_state_from_level_a, o);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->byte(o + F::state), 1);
  // Set-up c looks only two rows down, whatever the object's own cell holds.
  this->set_byte(cell, 0);
  // State 77 would be refused by set-up a and is not in the list of set-up b, yet set-up c goes
  // ahead.
  this->set_byte(o + F::state, 77);
  this->draws = {0xFFFF};
  this->range_pick_high = false;
  this->run_on(L::init_object_state_from_level_c, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->byte(o + F::next_state), 69);
  EXPECT_EQ(this->byte(o + F::loop_repeats), 5);
  EXPECT_EQ(this->byte(o + F::state_countdown), 19);
  // The 0x5A dates from the fill before the two refused runs of set-up a, so those left +129 alone
  // as well.
  EXPECT_EQ(this->byte(o + 129), 0x5A);
  // Set-up a writes +129 and counts 3 or 4; set-up b 2 or 3.
  this->set_byte(kind_byte, 0);
  fill_block(42);
  this->set_byte(o + F::state, 1);
  this->draws = {0xFFFF};
  this->run_on(L::init_object_state_from_level_a, o);
  EXPECT_EQ(this->byte(o + F::next_state), 67);
  EXPECT_EQ(this->byte(o + F::state_countdown), 4);
  EXPECT_EQ(this->byte(o + 129), 255);
  this->set_byte(kind_byte, 2);
  this->set_byte(o + F::state, 6);
  this->draws = {0x0000};
  this->run_on(L::init_object_state_from_level_b, o);
  EXPECT_EQ(this->byte(o + F::next_state), 68);
  EXPECT_EQ(this->byte(o + F::state_countdown), 2);
  // Set-up b: a state not listed, or the cell two rows up off the set.
  for (auto [state, two_up] : {std::pair{5, 9}, std::pair{6, 0}}) {
    fill_block(9);
    // 256 bytes back is two rows of 128. The level kind is still 2, so the refusals come from
    // state 5 in the first case and from code 0 in the second.
    this->set_byte(cell - 256, two_up);
    this->set_byte(o + F::state, state);
    this->run_on(L::init_object_state_from_level_b, o);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(this->byte(o + F::state), state);
  }
}

TYPED_TEST(Starters, ColumnTest) {
  using L = TypeParam;
  const u32 top = L::tile_map + 128 * 10 + 20;
  // Here a clear carry means that all four cells are in the set, the reverse of
  // test_object_terrain_set. ESI points into the tile map, while the codes read lie 0x4000 above
  // it.
  for (u32 row = 0; row < 4; ++row) this->set_byte(top + 0x4000 + 128 * row, 38);
  this->t.c.esi = top;
  this->run(L::test_terrain_column_in_set);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, top);
  // The fourth row still counts. 0x85 loses bit 7, the resulting 5 is off the set and comes back
  // in AL. ESI still holds top from the first run.
  this->set_byte(top + 0x4000 + 128 * 3, 0x85);
  this->run(L::test_terrain_column_in_set);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax & 0xFF, 5u);
}

// The Windows set-up entered behind its cell computation goes on from ESI,
// with the registers the set-up saved on the stack.
using WindowsStarters = Starters<Win>;
TEST_F(WindowsStarters, LevelSetUpSecondEntryStartsAtTheCellTest) {
  const u32 o = this->object(3);
  const u32 cell = Win::tile_map + 128 * 40 + 40;
  this->set_byte(cell + 0x4000 + 256, 9);
  this->set_byte(o + F::state, 12);
  // In the test of all set-ups, set-up c goes through for kind 1 alone. Kind 7 getting through
  // here shows that this entry lies behind the check of the level kind.
  this->set_byte(Win::level_records + 240 * this->get(Win::current_level_number) + 0x6e, 7);
  this->stub(Win::tile_cell_address);
  // Reached by a jump: below the saved registers lies the return address of
  // the set-up's caller.
  CpuState& c = this->t.c;
  const u32 esp = c.esp;
  // The order matters. The return address goes down first and the registers on top of it, as the
  // exit of the set-up expects. EBP must hold the object before the registers are pushed, and ESI
  // takes the cell afterwards, so the cell reaches the routine without changing the saved set.
  recomp::push32(c, recomp::testing::sentinel_return_address);
  c.ebp = o;
  recomp::push_all_registers(c);
  c.esi = cell;
  recomp::enter_guest_function(c, Win::init_object_state_from_level_c_cell.address);
  EXPECT_EQ(c.return_check, recomp::testing::sentinel_return_address);
  // ESP is back where it was before the first push, so both the saved registers and the return
  // address have been taken off.
  EXPECT_EQ(c.esp, esp);
  EXPECT_EQ(c.ebp, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->byte(o + F::state), 42);
  EXPECT_EQ(this->byte(o + F::next_state), 69);
  EXPECT_EQ(this->calls_of(Win::tile_cell_address).size(), 0u);
}

}  // namespace
}  // namespace kolv
