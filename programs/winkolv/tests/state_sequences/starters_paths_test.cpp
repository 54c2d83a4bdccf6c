// Paths of the state starters and the level-kind set-ups that the other
// starter tests leave out: the mode set of the state marker, the order and
// the bounds of the draws, the masks of the direct starters, and the cells
// of the level set-ups one by one.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsStarters : public Sequences<L> {
 public:
  SequencesPathsStarters() {
    this->stand_in_for_state_services();
    // The range draw answers `range_value`; it changes EAX, ECX and EDX like
    // the real one.
    this->stub(L::random_between, {.body =
                                       [this](CpuState& c) {
                                         recomp::set_ax(c, range_value);
                                         c.ecx = 0xC0C0C0C0;
                                         c.edx = 0xD0D0D0D0;
                                       },
                                   .kept = kept_registers::ebx | kept_registers::ebp | kept_registers::esi |
                                           kept_registers::edi});
    place(100, 100);
  }

  void place(u16 x, u16 y) {
    this->set_word(o + F::x, x);
    this->set_word(o + F::y, y);
  }
  u32 reference_cell() {
    const u32 col = (this->word(o + F::x) + 5) >> 4;
    const u32 row = (this->word(o + F::y) + 11) >> 4;
    return L::tile_map + 128 * row + col;
  }
  void fill_fields(u8 v) {
    for (u32 f : {F::state, F::next_state, F::turn_direction, F::frame_counter, F::loop_repeats, 124u,
                  F::state_countdown, F::state_param, F::direction, 129u})
      this->set_byte(o + f, v);
  }
  // The addresses of the draws taken since the calls were last forgotten.
  std::vector<u32> draw_log() {
    std::vector<u32> out;
    for (u32 a : this->calls())
      if (a == L::random_next.address || a == L::random_between.address) out.push_back(a);
    return out;
  }

  u16 range_value = 6;
  static constexpr u32 o = Sequences<L>::object(12);
};
TYPED_TEST_SUITE(SequencesPathsStarters, Releases);

// An object that does not stand for its group takes the sequence only in the
// modes 0, 3, 15, 16, 17 and 18; in every other mode nothing is written and
// the answer is CF = 1. The registers saved around the group come back.
TYPED_TEST(SequencesPathsStarters, StateMarkerModeSet) {
  using L = TypeParam;
  const u32 o = this->o;
  this->set_byte(o + F::group_link, 3);
  for (u32 mode = 0; mode < 256; ++mode) {
    const bool starts = mode == 0 || mode == 3 || (mode >= 15 && mode <= 18);
    this->fill_fields(0x5A);
    this->set_byte(o + F::mode, mode);
    this->t.c.ecx = 0x11111111;
    this->t.c.edx = 0x22222222;
    this->t.c.edi = 0x33333333;
    this->run_on(L::update_object_state_marker, o);
    EXPECT_EQ(this->t.c.cf, !starts) << mode;
    EXPECT_EQ(this->t.c.ecx, 0x11111111u) << mode;
    EXPECT_EQ(this->t.c.edx, 0x22222222u) << mode;
    EXPECT_EQ(this->t.c.edi, 0x33333333u) << mode;
    if (starts) {
      EXPECT_EQ(this->byte(o + F::state), 42) << mode;
      EXPECT_EQ(this->byte(o + F::next_state), 33) << mode;
      EXPECT_EQ(this->byte(o + F::turn_direction), 4) << mode;
      EXPECT_EQ(this->byte(o + F::frame_counter), 0) << mode;
      EXPECT_EQ(this->byte(o + F::loop_repeats), 7) << mode;
      EXPECT_EQ(this->byte(o + 124), 0) << mode;
      EXPECT_EQ(this->byte(o + F::state_countdown), 3) << mode;
    } else {
      for (u32 f : {F::state, F::next_state, F::turn_direction, F::frame_counter, F::loop_repeats, 124u,
                    F::state_countdown})
        EXPECT_EQ(this->byte(o + f), 0x5A) << mode << " field " << f;
    }
    EXPECT_EQ(this->byte(o + F::state_param), 0x5A);
    EXPECT_EQ(this->byte(o + F::direction), 0x5A);
  }
  EXPECT_TRUE(this->draw_log().empty());
}

// The draws of each drawing starter, in order, with the bounds of the range
// draw and what the plain draw's bits give.
TYPED_TEST(SequencesPathsStarters, DrawOrderBoundsAndMasks) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 next = L::random_next.address, range = L::random_between.address;
  struct Case {
    const char* name;
    recomp::Routine r;
    u16 range_value, draw;
    std::vector<u32> log;
    u16 low, high;      // bounds of the range draw
    u8 loop_repeats;    // 0x5A: not written
    u8 countdown;
  };
  const Case cases[] = {
      {"26, low bits 0", L::queue_state_26, 6, 0xFFF8, {range, next}, 5, 7, 6, 8},
      {"26, low bits 7", L::queue_state_26, 5, 0x0007, {range, next}, 5, 7, 5, 15},
      {"26, bit 3 is not kept", L::queue_state_26, 7, 0x000B, {range, next}, 5, 7, 7, 11},
      {"27", L::queue_state_27, 6, 0xFFFF, {range}, 5, 7, 6, 0},
      {"29, bit 1 is masked off", L::queue_state_29, 6, 0x0002, {range, next}, 5, 7, 6, 2},
      {"29, bit 0", L::queue_state_29, 6, 0x0003, {range, next}, 5, 7, 6, 3},
      {"29, bit 2", L::queue_state_29, 6, 0x00FC, {range, next}, 5, 7, 6, 6},
      {"29, bits 0 and 2", L::queue_state_29, 6, 0xFFFD, {range, next}, 5, 7, 6, 7},
      {"38", L::queue_state_38, 137, 0xFFFF, {range}, 100, 150, 0x5A, 137},
      {"44", L::queue_state_44, 33, 0xFFFF, {range}, 20, 40, 5, 33},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->fill_fields(0x5A);
    this->range_value = k.range_value;
    this->draws = {k.draw};
    this->t.c.ebx = 0xABCD0000;
    this->run_on(k.r, o);
    EXPECT_FALSE(this->t.c.cf) << k.name;
    EXPECT_EQ(this->draw_log(), k.log) << k.name;
    const auto ranges = this->calls_of(L::random_between);
    ASSERT_EQ(ranges.size(), 1u) << k.name;
    EXPECT_EQ(ranges[0].ebx & 0xFFFF, k.low) << k.name;
    EXPECT_EQ(ranges[0].ecx & 0xFFFF, k.high) << k.name;
    EXPECT_EQ(this->t.c.ebx & 0xFFFF, k.low) << k.name;  // BX keeps the lower bound
    EXPECT_EQ(this->byte(o + F::loop_repeats), k.loop_repeats) << k.name;
    EXPECT_EQ(this->byte(o + F::state_countdown), k.countdown) << k.name;
  }
}

// start_state_31 keeps the even part of the facing (AND 6) and starts at its
// base frame; BL = the facing and AL = the frame on return.
TYPED_TEST(SequencesPathsStarters, StartState31ByFacing) {
  using L = TypeParam;
  const u32 o = this->o;
  for (u32 dir : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 14u, 0xF9u, 0xFFu}) {
    const u8 facing = dir & 6;
    const u8 frame = facing + (facing >> 1);
    this->fill_fields(0x5A);
    this->set_byte(o + F::direction, dir);
    this->draws = {0x0000};
    this->run_on(L::start_state_31, o);
    EXPECT_FALSE(this->t.c.cf) << dir;
    EXPECT_EQ(this->byte(o + F::state), 31) << dir;
    EXPECT_EQ(this->byte(o + F::direction), facing) << dir;
    EXPECT_EQ(this->byte(o + F::frame_counter), frame) << dir;
    EXPECT_EQ(this->byte(o + F::loop_repeats), 3) << dir;
    EXPECT_EQ(this->byte(o + F::state_param), 0) << dir;
    EXPECT_EQ(this->byte(o + F::state_countdown), 20) << dir;
    EXPECT_EQ(this->byte(o + F::next_state), 0x5A) << dir;
    EXPECT_EQ(this->t.c.ebx & 0xFF, facing) << dir;
    EXPECT_EQ(this->t.c.eax & 0xFF, frame) << dir;
  }
}

// start_object_state_43 takes bits 1-3 of the whole direction byte and keeps
// the direction; AL and BL hold the code and the frame on return.
TYPED_TEST(SequencesPathsStarters, StartState43ByDirection) {
  using L = TypeParam;
  const u32 o = this->o;
  for (u32 dir : {0u, 1u, 2u, 7u, 14u, 15u, 16u, 17u, 0xFFu}) {
    const u8 code = (dir >> 1) & 7;
    this->fill_fields(0x5A);
    this->set_byte(o + F::direction, dir);
    this->run_on(L::start_object_state_43, o);
    EXPECT_FALSE(this->t.c.cf) << dir;
    EXPECT_EQ(this->byte(o + F::state), 43) << dir;
    EXPECT_EQ(this->byte(o + F::frame_counter), code * 3) << dir;
    EXPECT_EQ(this->byte(o + F::direction), dir) << dir;
    EXPECT_EQ(this->t.c.eax & 0xFF, code) << dir;
    EXPECT_EQ(this->t.c.ebx & 0xFF, code * 3u) << dir;
  }
  EXPECT_EQ(this->count_of(L::check_object_state_step_allowed), 9u);
  EXPECT_TRUE(this->draw_log().empty());
}

// start_state_70: only states 0 and 1 start it; the facing is masked with 6
// and the parameter is the facing + 2, also in EAX.
TYPED_TEST(SequencesPathsStarters, StartState70) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u8 state, dir;
    bool starts;
  };
  for (const Case& k : {Case{0, 7, true}, Case{1, 0xFF, true}, Case{1, 1, true}, Case{3, 4, false},
                        Case{70, 4, false}, Case{255, 4, false}}) {
    this->fill_fields(0x5A);
    this->set_byte(o + F::state, k.state);
    this->set_byte(o + F::direction, k.dir);
    this->t.c.cf = 1;
    this->run_on(L::start_state_70, o);
    EXPECT_FALSE(this->t.c.cf) << +k.state;
    if (!k.starts) {
      EXPECT_EQ(this->byte(o + F::state), k.state);
      EXPECT_EQ(this->byte(o + F::direction), k.dir);
      EXPECT_EQ(this->byte(o + F::frame_counter), 0x5A);
      EXPECT_EQ(this->byte(o + 129), 0x5A);
      continue;
    }
    const u8 facing = k.dir & 6;
    EXPECT_EQ(this->byte(o + F::state), 70);
    EXPECT_EQ(this->byte(o + F::direction), facing);
    EXPECT_EQ(this->byte(o + F::frame_counter), facing);
    EXPECT_EQ(this->byte(o + F::state_param), facing + 2);
    EXPECT_EQ(this->byte(o + 129), 0);
    EXPECT_EQ(this->t.c.eax, facing + 2u);
  }
}

// queue_state_41 in the modes that start it: the terrain test's ESI stays,
// EAX is the table byte.
TYPED_TEST(SequencesPathsStarters, LookTurnKeepsTheTerrainTestsCell) {
  using L = TypeParam;
  const u32 o = this->o;
  for (u32 k = 0; k < 8; ++k) this->set_byte(L::state_41_facing_table + k, 0x70 + k);
  for (u8 mode : {0, 3, 4, 255}) {
    this->fill_fields(0x5A);
    this->set_byte(o + F::mode, mode);
    this->t.c.eax = 0xFFFFFF0F;  // code 7
    this->run_on(L::queue_state_41, o);
    EXPECT_FALSE(this->t.c.cf) << +mode;
    EXPECT_EQ(this->byte(o + F::state), 42) << +mode;
    EXPECT_EQ(this->byte(o + F::next_state), 41);
    EXPECT_EQ(this->byte(o + F::turn_direction), 0x77);
    EXPECT_EQ(this->byte(o + F::state_param), 7);
    EXPECT_EQ(this->byte(o + F::state_countdown), 20);
    EXPECT_EQ(this->byte(o + F::loop_repeats), 0x5A);
    EXPECT_EQ(this->t.c.eax, 0x77u);
    EXPECT_EQ(this->t.c.esi, this->reference_cell());
  }
}

// The level set-ups: the draws (range 5..7 first, then one plain draw), the
// twelve cells of the first set-up one by one, the state list of the second
// and the one cell of the third.
template <class L>
using SequencesPathsLevelSetUps = SequencesPathsStarters<L>;
TYPED_TEST_SUITE(SequencesPathsLevelSetUps, Releases);

TYPED_TEST(SequencesPathsLevelSetUps, DrawsAndCountdowns) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 cell = this->reference_cell() + 0x4000;
  for (int row = -2; row < 4; ++row)
    for (int col = -1; col <= 1; ++col) this->set_byte(cell + 128 * row + col, 38);
  this->set_byte(L::level_b_state_list, 1);
  this->set_byte(L::level_b_state_list + 1, 255);
  this->put(L::current_level_number, 0);
  const u32 kind_byte = L::level_records + 0x6e;
  struct Case {
    recomp::Routine r;
    u8 kind;
    u16 draw;
    u8 countdown, next_state;
  };
  const Case cases[] = {
      {L::init_object_state_from_level_a, 0, 0xFFFE, 3, 67}, {L::init_object_state_from_level_a, 1, 0x0001, 4, 67},
      {L::init_object_state_from_level_b, 4, 0x0001, 3, 68}, {L::init_object_state_from_level_b, 2, 0xFFFE, 2, 68},
      {L::init_object_state_from_level_c, 1, 0x0002, 18, 69}, {L::init_object_state_from_level_c, 1, 0xFFFC, 16, 69},
      {L::init_object_state_from_level_c, 1, 0x0005, 17, 69},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->fill_fields(0x5A);
    this->set_byte(o + F::state, 1);
    this->set_byte(kind_byte, k.kind);
    this->draws = {k.draw};
    this->range_value = 7;
    this->t.c.ebx = 0xB0B0B0B0;
    this->t.c.ecx = 0xC1C1C1C1;
    this->run_on(k.r, o);
    EXPECT_FALSE(this->t.c.cf) << std::hex << k.r.address;
    EXPECT_EQ(this->draw_log(), (std::vector<u32>{L::random_between.address, L::random_next.address}))
        << std::hex << k.r.address;
    const auto ranges = this->calls_of(L::random_between);
    EXPECT_EQ(ranges[0].ebx & 0xFFFF, 5u);
    EXPECT_EQ(ranges[0].ecx & 0xFFFF, 7u);
    EXPECT_EQ(this->t.c.ebx, 0xB0B0B0B0u);
    EXPECT_EQ(this->t.c.ecx, 0xC1C1C1C1u);
    EXPECT_EQ(this->byte(o + F::state), 42);
    EXPECT_EQ(this->byte(o + F::next_state), k.next_state);
    EXPECT_EQ(this->byte(o + F::turn_direction), 4);
    EXPECT_EQ(this->byte(o + F::frame_counter), 0);
    EXPECT_EQ(this->byte(o + F::state_param), 0);
    EXPECT_EQ(this->byte(o + 124), 0);
    EXPECT_EQ(this->byte(o + F::loop_repeats), 7);
    EXPECT_EQ(this->byte(o + F::state_countdown), k.countdown) << std::hex << k.r.address << " " << k.draw;
    EXPECT_EQ(this->byte(o + 129), k.next_state == 67 ? 255 : 0x5A);
  }
}

// Each of the twelve cells of the first set-up's block, off the set alone,
// refuses the set-up; cells just outside the block do not matter.
TYPED_TEST(SequencesPathsLevelSetUps, FirstSetUpBlockCellByCell) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 cell = this->reference_cell() + 0x4000;
  this->put(L::current_level_number, 0);
  this->set_byte(L::level_records + 0x6e, 0);
  auto fill = [&] {
    for (int row = -3; row < 6; ++row)
      for (int col = -3; col <= 3; ++col) {
        const bool in_block = row >= 0 && row < 4 && col >= -1 && col <= 1;
        this->set_byte(cell + 128 * row + col, in_block ? 42 : 0);
      }
  };
  for (int row = 0; row < 4; ++row) {
    for (int col = -1; col <= 1; ++col) {
      fill();
      this->set_byte(cell + 128 * row + col, 0x80 | 43);
      this->fill_fields(0x5A);
      this->set_byte(o + F::state, 0);
      this->run_on(L::init_object_state_from_level_a, o);
      EXPECT_TRUE(this->t.c.cf) << row << "," << col;
      EXPECT_EQ(this->byte(o + F::state), 0) << row << "," << col;
      EXPECT_EQ(this->byte(o + F::next_state), 0x5A);
      EXPECT_EQ(this->byte(o + 129), 0x5A);
    }
  }
  EXPECT_TRUE(this->draw_log().empty());
  fill();
  this->set_byte(o + F::state, 0);
  this->run_on(L::init_object_state_from_level_a, o);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->byte(o + F::next_state), 67);
}

// The column test stops at the first cell off the set: AL is that cell's
// code, whatever the cells below hold.
TYPED_TEST(SequencesPathsLevelSetUps, ColumnTestStopsAtTheFirstMiss) {
  using L = TypeParam;
  const u32 top = L::tile_map + 128 * 60 + 70;
  struct Case {
    u8 codes[4];
    bool cf;
    u8 al;
  };
  for (const Case& k : {Case{{0x85, 0x07, 0x89, 0x2A}, true, 5}, Case{{9, 0x91, 3, 4}, true, 0x11},
                        Case{{9, 38, 0xC0, 1}, true, 0x40}, Case{{0xA6, 0xA7, 0xAA, 0x89}, false, 9}}) {
    for (u32 row = 0; row < 4; ++row) this->set_byte(top + 0x4000 + 128 * row, k.codes[row]);
    this->t.c.esi = top;
    this->t.c.eax = 0x12345600;
    this->run(L::test_terrain_column_in_set);
    EXPECT_EQ(this->t.c.cf, k.cf) << +k.codes[0];
    EXPECT_EQ(this->t.c.eax & 0xFF, k.al) << +k.codes[0];
    EXPECT_EQ(this->t.c.esi, top);
  }
}

// The second set-up's list: a first byte of 255 refuses every state (255
// too); a state found further on passes; then both cells above are tested.
TYPED_TEST(SequencesPathsLevelSetUps, SecondSetUpListAndCells) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 cell = this->reference_cell() + 0x4000;
  this->put(L::current_level_number, 0);
  this->set_byte(L::level_records + 0x6e, 4);
  struct Case {
    const char* name;
    std::vector<u8> list;
    u8 state, one_up, two_up;
    bool starts;
  };
  const Case cases[] = {
      {"empty list, state 0", {255}, 0, 9, 9, false},
      {"empty list, state 255", {255, 255}, 255, 9, 9, false},
      {"third entry", {3, 7, 11, 255}, 11, 9, 9, true},
      {"not listed", {3, 7, 11, 255}, 12, 9, 9, false},
      {"listed after the end", {3, 255, 12}, 12, 9, 9, false},
      {"one row up off the set", {3, 255}, 3, 10, 9, false},
      {"two rows up off the set", {3, 255}, 3, 9, 0x80, false},
      {"both above in the set", {3, 255}, 3, 0xA6, 0xAA, true},
  };
  for (const Case& k : cases) {
    for (size_t i = 0; i < k.list.size(); ++i) this->set_byte(L::level_b_state_list + i, k.list[i]);
    this->set_byte(cell, 0);  // the own cell and the one below play no part
    this->set_byte(cell + 128, 0);
    this->set_byte(cell - 128, k.one_up);
    this->set_byte(cell - 256, k.two_up);
    this->fill_fields(0x5A);
    this->set_byte(o + F::state, k.state);
    this->run_on(L::init_object_state_from_level_b, o);
    EXPECT_EQ(this->t.c.cf, !k.starts) << k.name;
    EXPECT_EQ(this->byte(o + F::state), k.starts ? 42 : k.state) << k.name;
    EXPECT_EQ(this->byte(o + F::next_state), k.starts ? 68 : 0x5A) << k.name;
  }
}

// The third set-up on a level of kind 1 looks only two rows down.
TYPED_TEST(SequencesPathsLevelSetUps, ThirdSetUpCell) {
  using L = TypeParam;
  const u32 o = this->o;
  const u32 cell = this->reference_cell() + 0x4000;
  this->put(L::current_level_number, 0);
  this->set_byte(L::level_records + 0x6e, 1);
  struct Case {
    u8 own, one_down, two_down, three_down;
    bool starts;
  };
  for (const Case& k : {Case{9, 9, 0, 9, false}, Case{9, 9, 0xA9, 9, false}, Case{0, 0, 0xA7, 0, true},
                        Case{0, 0, 0x2A, 0, true}, Case{9, 9, 8, 9, false}}) {
    this->set_byte(cell, k.own);
    this->set_byte(cell + 128, k.one_down);
    this->set_byte(cell + 256, k.two_down);
    this->set_byte(cell + 384, k.three_down);
    this->fill_fields(0x5A);
    this->set_byte(o + F::state, 200);
    this->run_on(L::init_object_state_from_level_c, o);
    EXPECT_EQ(this->t.c.cf, !k.starts) << +k.two_down;
    EXPECT_EQ(this->byte(o + F::state), k.starts ? 42 : 200) << +k.two_down;
  }
}

}  // namespace
}  // namespace kolv
