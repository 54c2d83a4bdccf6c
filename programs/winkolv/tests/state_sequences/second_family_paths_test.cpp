// Paths of the second family's frame handlers, frame counts, shot test and
// blocked-step wait that the other tests of these routines leave out: the
// repeat path of the second two-frame loop, eight loops from a count of 7,
// the registers the handlers leave, the wrap before the hand-over to state
// 38, the last record of the shot table and the edges of the 66 search.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsFrames : public Sequences<L> {
 public:
  SequencesPathsFrames() { this->stand_in_for_state_services(); }
  void start(u8 frame, u8 repeats_byte = 0, u8 countdown = 0) {
    this->set_byte(o + F::state, 60);
    this->set_byte(o + F::frame_counter, frame);
    this->set_byte(o + F::loop_repeats, repeats_byte);
    this->set_byte(o + F::state_countdown, countdown);
  }
  u8 frame() { return this->byte(o + F::frame_counter); }
  u8 state() { return this->byte(o + F::state); }
  // Active passes until the state is no longer 60; -1 past `limit`.
  int passes_until_end(recomp::Routine r, int limit) {
    for (int n = 1; n <= limit; ++n) {
      this->run_on(r, o);
      if (state() != 60) return n;
    }
    return -1;
  }
  static constexpr u32 o = Sequences<L>::object(23);
};
TYPED_TEST_SUITE(SequencesPathsFrames, Releases);

// The second two-frame loop repeats like the first: AL = the new count,
// bits 3-7 kept, restart at 0.
TYPED_TEST(SequencesPathsFrames, SecondTwoFrameLoopRepeats) {
  using L = TypeParam;
  const u32 o = this->o;
  this->start(1, 0xF2);
  this->set_byte(o + F::group_link, 4);
  const u8 frames[] = {0, 1, 0, 1};
  const u8 repeats[] = {0xF1, 0xF1, 0xF0, 0xF0};
  for (int i = 0; i < 4; ++i) {
    this->t.c.eax = 0xEEEEEEEE;
    this->run_on(L::run_state_loop_2_frames_b, o);
    EXPECT_EQ(this->frame(), frames[i]) << i;
    EXPECT_EQ(this->byte(o + F::loop_repeats), repeats[i]) << i;
    EXPECT_EQ(this->state(), 60) << i;
    if (frames[i] == 0) {
      EXPECT_EQ(this->t.c.eax & 0xFF, repeats[i] & 7u) << i;
    } else {
      EXPECT_EQ(this->t.c.eax, 0xEEEEEEEEu) << i;
    }
  }
  this->run_on(L::run_state_loop_2_frames_b, o);
  EXPECT_EQ(this->state(), 1);
  // A plain end: no path step for a group member.
  EXPECT_TRUE(this->end_path_flag_seen.empty());
  EXPECT_EQ(this->byte(o + F::loop_repeats), 0xF0);
}

// A repeat count of 7 gives eight whole loops.
TYPED_TEST(SequencesPathsFrames, CountOfSevenGivesEightLoops) {
  using L = TypeParam;
  struct Case {
    recomp::Routine r;
    u8 start_frame;
    int passes;
  };
  const Case cases[] = {
      {L::run_state_loop_from_frame_3, 3, 8 * 3},  // 4, 5, 6 = 3 per loop
      {L::run_state_loop_4_frames, 0, 8 * 4},
      {L::run_state_loop_2_frames, 0, 8 * 2},
      {L::run_state_loop_2_frames_b, 0, 8 * 2},
  };
  for (const Case& k : cases) {
    this->start(k.start_frame, 0x07);
    this->set_byte(this->o + F::group_link, 255);
    EXPECT_EQ(this->passes_until_end(k.r, 100), k.passes) << std::hex << k.r.address;
    EXPECT_EQ(this->state(), 1);
  }
  // By direction: direction 2 loops over frames 5-9, five passes a loop.
  this->start(5, 0x07);
  this->set_byte(this->o + F::direction, 2);
  EXPECT_EQ(this->passes_until_end(L::run_state_loop_by_direction, 100), 8 * 5);
}

// The registers of the direction loop on a pass without a loop end: AL =
// bits 1-3 of the direction, BL = the loop-end frame, the rest of EBX kept.
TYPED_TEST(SequencesPathsFrames, DirectionLoopRegistersOnAPlainPass) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    u8 dir, frame;
    u8 al, bl;
  };
  for (const Case& k : {Case{4, 10, 2, 15}, Case{15, 37, 7, 40}, Case{17, 0, 0, 5}}) {
    this->start(k.frame, 0x02);
    this->set_byte(o + F::direction, k.dir);
    this->t.c.eax = 0x12345678;
    this->t.c.ebx = 0xABCDEF00;
    this->run_on(L::run_state_loop_by_direction, o);
    EXPECT_EQ(this->frame(), k.frame + 1) << +k.dir;
    EXPECT_EQ(this->t.c.eax, 0x12345600u | k.al) << +k.dir;
    EXPECT_EQ(this->t.c.ebx, 0xABCDEF00u | k.bl) << +k.dir;
    EXPECT_EQ(this->byte(o + F::loop_repeats), 0x02);
  }
}

// The hold with the direction frame leaves AL = bits 1-3 and BL = the hold
// frame, upper bytes of EBX kept; the parameter frame leaves AL = the frame.
TYPED_TEST(SequencesPathsFrames, HoldRegisters) {
  using L = TypeParam;
  const u32 o = this->o;
  for (auto [dir, al, bl] : {std::tuple{14, 7, 23}, std::tuple{16, 0, 2}, std::tuple{9, 4, 14}}) {
    this->start(bl, 0, 5);
    this->set_byte(o + F::direction, dir);
    this->t.c.eax = 0x77777777;
    this->t.c.ebx = 0x55555555;
    this->run_on(L::run_state_hold_direction_frame, o);
    EXPECT_EQ(this->frame(), bl) << dir;
    EXPECT_EQ(this->byte(o + F::state_countdown), 4) << dir;
    EXPECT_EQ(this->t.c.eax, 0x77777700u | al) << dir;
    EXPECT_EQ(this->t.c.ebx, 0x55555500u | bl) << dir;
  }
  this->start(0, 0, 2);
  this->set_byte(o + F::state_param, 0xC3);
  this->t.c.eax = 0x77777777;
  this->run_on(L::run_state_show_param_frame, o);
  EXPECT_EQ(this->frame(), 0xC3);
  EXPECT_EQ(this->t.c.eax, 0x777777C3u);
  EXPECT_EQ(this->byte(o + F::state_countdown), 1);
  // The frame-2 hold entered at frame 2 with a count holds at once.
  this->start(2, 0, 3);
  this->run_on(L::run_state_hold_frame_2, o);
  EXPECT_EQ(this->frame(), 2);
  EXPECT_EQ(this->byte(o + F::state_countdown), 2);
  EXPECT_EQ(this->state(), 60);
}

// The frame-1 hold counts down from any frame but 1 and 0 when the
// parameter is not 255, and ends only on the pass from 0 to 255.
TYPED_TEST(SequencesPathsFrames, FrameOneHoldCountsDownFromHighFrames) {
  using L = TypeParam;
  const u32 o = this->o;
  this->start(200, 0, 9);
  this->set_byte(o + F::state_param, 7);
  this->set_byte(o + F::state_param + 1, 0x44);
  this->run_on(L::run_state_hold_frame_1, o);
  EXPECT_EQ(this->frame(), 199);
  EXPECT_EQ(this->byte(o + F::state_countdown), 9);
  EXPECT_EQ(this->state(), 60);
  // Frame 1 with a count: the count falls, the parameter word stays.
  this->start(1, 0, 2);
  this->run_on(L::run_state_hold_frame_1, o);
  EXPECT_EQ(this->byte(o + F::state_countdown), 1);
  EXPECT_EQ(this->word(o + F::state_param), 0x4407u);
  EXPECT_EQ(this->frame(), 1);
  // Counting up with 255 runs past 1 only from frame 0: from 2 it goes on.
  this->start(2, 0, 0);
  this->set_byte(o + F::state_param, 255);
  this->run_on(L::run_state_hold_frame_1, o);
  EXPECT_EQ(this->frame(), 3);
  EXPECT_EQ(this->state(), 60);
}

// The hand-over to state 38 from a frame of 6 or more comes after the wrap;
// it clears the parameter and draws once.
TYPED_TEST(SequencesPathsFrames, IntoState38AfterTheWrap) {
  using L = TypeParam;
  const u32 o = this->o;
  this->start(6);
  this->set_byte(o + F::state_param, 0x99);
  this->draws = {0x0003};
  EXPECT_EQ(this->passes_until_end(L::run_state_into_state_38, 300), 256);
  EXPECT_EQ(this->state(), 38);
  EXPECT_EQ(this->frame(), 3);
  EXPECT_EQ(this->byte(o + F::state_param), 0);
  EXPECT_EQ(this->byte(o + F::state_countdown), 11);
  EXPECT_EQ(this->count_of(L::random_next), 1u);
  // The random end alternates the frame from 0 and draws on every pass.
  this->start(0);
  this->draws = {0x0111, 0xFF11};
  this->run_on(L::run_state_random_end, o);
  EXPECT_EQ(this->frame(), 1);
  this->run_on(L::run_state_random_end, o);
  EXPECT_EQ(this->frame(), 0);
  EXPECT_EQ(this->state(), 60);
  EXPECT_EQ(this->count_of(L::random_next), 3u);
}

// The frame counts: the registers each leaves at frame 3.
template <class L>
class SequencesPathsFrameCounts : public Sequences<L> {
 public:
  SequencesPathsFrameCounts() { this->stand_in_for_state_services(); }
  static constexpr u32 o = Sequences<L>::object(50);
  static constexpr u32 step_counter = 60;
  u32 item(u32 index) { return L::map_item_records + 40 * index; }
  void set(u8 frame, u8 countdown, u8 byte54) {
    this->set_byte(o + F::frame_counter, frame);
    this->set_byte(o + step_counter, countdown);
    this->set_byte(o + F::slot_index, byte54);
    this->set_byte(o + F::state, 66);
  }
  void fill_registers() {
    CpuState& c = this->t.c;
    c.eax = 0xA0A0A0A0, c.ebx = 0xB0B0B0B0, c.ecx = 0xC0C0C0C0, c.edx = 0xD0D0D0D0, c.esi = 0x50505050,
    c.edi = 0x60606060, c.ebp = o;
  }
};
TYPED_TEST_SUITE(SequencesPathsFrameCounts, Releases);

TYPED_TEST(SequencesPathsFrameCounts, RegistersAtFrameThree) {
  using L = TypeParam;
  const u32 o = this->o;
  // Taken: ESI = the item, AL = the kind, AH = the remainder, BL = 25.
  this->set(2, 1, 12);
  this->set_word(this->item(12), 300);
  this->set_dword(this->item(12) + 4, L::map_item_descriptor_table + 25 * 36 + 7);
  this->fill_registers();
  CpuState before = this->t.c;
  this->run_on(L::run_state_take_map_item, o);
  EXPECT_EQ(this->byte(o + F::kind), 36);
  EXPECT_EQ(this->word(this->item(12)), 0xFFFFu);
  EXPECT_EQ(this->t.c.esi, this->item(12));
  EXPECT_EQ(this->t.c.eax & 0xFFFF, (7u << 8) | 36u);
  EXPECT_EQ(this->t.c.ebx & 0xFF, 25u);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::esi);
  // Already free: ESI = the item, EAX = index × 40, BL = 40; the kind stays.
  this->set(2, 1, 12);
  this->fill_registers();
  before = this->t.c;
  this->run_on(L::run_state_take_map_item, o);
  EXPECT_EQ(this->byte(o + F::kind), 36);
  EXPECT_EQ(this->t.c.esi, this->item(12));
  EXPECT_EQ(this->t.c.eax, 12u * 40);
  EXPECT_EQ(this->t.c.ebx & 0xFF, 40u);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx | kept_registers::esi);
  // Frames other than 3 and the two other handlers change no register.
  struct Case {
    recomp::Routine r;
    u8 frame, countdown, byte54;
  };
  const Case cases[] = {
      {L::run_state_take_map_item, 0, 1, 12},           {L::run_state_take_map_item, 1, 5, 12},
      {L::run_state_4_frames_then_state_17, 3, 1, 0},   {L::run_state_4_frames_then_state_17, 1, 1, 0},
      {L::run_state_cycle_frames_then_reset, 3, 1, 2},  {L::run_state_cycle_frames_then_reset, 0, 1, 2},
  };
  for (const Case& k : cases) {
    this->set(k.frame, k.countdown, k.byte54);
    this->fill_registers();
    before = this->t.c;
    this->run_on(k.r, o);
    this->expect_registers_kept(before);
  }
}

// The DOS shot test walks exactly the 50 records: the last one is asked,
// a record just past the table is not.
class SequencesPathsNearShots : public Sequences<Dos> {
 public:
  static constexpr u32 shot(u32 k) { return Dos::shot_table + 44 * k; }
  SequencesPathsNearShots() {
    for (u32 k = 0; k < 51; ++k) set_word(shot(k), 0xFFFF);
    stub(Dos::is_object_near_shot, {.body =
                                         [this](CpuState& c) {
                                           asked.push_back(c.ebp);
                                           c.cf = c.ebp == near_shot;
                                         },
                                     .kept = kept_registers::ebp});
  }
  std::vector<u32> asked;
  u32 near_shot = 0;
};

TEST_F(SequencesPathsNearShots, LastRecordOfTheTable) {
  for (u32 k : {49u, 50u}) {
    set_word(shot(k), 0x0180);
    set_word(shot(k) + 2, 0x0100);
    set_byte(shot(k) + 40, 0x77);
  }
  for (u32 near : {shot(49), 0u}) {
    asked.clear();
    near_shot = near;
    set_byte(shot(49) + 40, 0x77);
    t.c.ebp = object(3);
    t.c.ecx = 0x0BADF00D;
    t.c.edi = 0x1234;
    run(Dos::test_object_near_shots);
    EXPECT_EQ(t.c.cf, near != 0);
    EXPECT_EQ(asked, std::vector<u32>{shot(49)});
    EXPECT_EQ(byte(shot(49) + 40), 3 + (2 << 4));
    EXPECT_EQ(byte(shot(50) + 40), 0x77);
    EXPECT_EQ(t.c.ebp, object(3));
    EXPECT_EQ(t.c.ecx, 0x0BADF00Du);
    EXPECT_EQ(t.c.edi, 0x1234u);
  }
  // A point off the map: the low byte of the 16-bit cell sum.
  set_word(shot(49), 0xFFFE);
  set_word(shot(49) + 2, 0xFFFF);
  asked.clear();
  t.c.ebp = object(3);
  run(Dos::test_object_near_shots);
  EXPECT_EQ(byte(shot(49) + 40), static_cast<u8>(0x1FF + (0x1FF << 4)));
}

// The blocked-step wait: the edges of the 66 search and the axes of the
// step that stay.
template <class L>
class SequencesPathsBlockedWait : public Sequences<L> {
 public:
  SequencesPathsBlockedWait() {
    this->stand_in_for_state_services();
    this->stub(L::find_other_side_object_near_step_point, {.body = [](CpuState& c) { c.cf = 0; }});
  }
  static constexpr u32 o = Sequences<L>::object(40);
  static constexpr u32 base = L::tile_map + 0x4000;
  void clear_layer() {
    for (u32 a = base - 256; a < base + 16384 + 256; ++a) this->set_byte(a, 0);
  }
};
TYPED_TEST_SUITE(SequencesPathsBlockedWait, Releases);

// Around the first rows: from L + 127 the up-right cell is looked at, from
// L + 128 the cell above, from L + 129 the up-left cell; below each bound
// the search goes on with the right neighbour.
TYPED_TEST(SequencesPathsBlockedWait, SearchBoundsNearTheFirstRow) {
  using L = TypeParam;
  const u32 base = this->base;
  struct Case {
    u32 cell;
    int at;  // where the 66 lies, from the cell
    bool found;
  };
  const Case cases[] = {
      {base + 127, -127, true}, {base + 127, -128, false}, {base + 127, 1, true},  {base + 127, -1, true},
      {base + 128, -127, true}, {base + 128, -128, true},  {base + 128, -129, false}, {base + 128, 1, true},
      {base + 129, -129, true}, {base + 129, -128, true},  {base + 126, -126, false}, {base + 1, -1, true},
      {base + 16382, 1, true},  {base + 16383, 1, false},  {base + 200, 128, false}, {base + 200, 127, false},
  };
  for (const Case& k : cases) {
    this->clear_layer();
    this->set_byte(k.cell + k.at, 0x80 | 66);
    this->t.c.eax = k.cell;
    this->t.c.ebx = 0x0B0B0B0B;
    this->run(L::find_terrain_66_near_cell);
    EXPECT_EQ(this->t.c.cf, k.found) << std::hex << k.cell - base << " " << std::dec << k.at;
    EXPECT_EQ(this->t.c.ebx, 0x0B0B0B0Bu);
  }
}

// The counter ends the wait when it falls to exactly 0 or to a value with
// bit 7 set; the step point and the facing are then left alone.
TYPED_TEST(SequencesPathsBlockedWait, CounterEnds) {
  using L = TypeParam;
  const u32 o = this->o;
  this->clear_layer();
  this->set_word(o + F::x, 400);
  this->set_word(o + F::y, 500);
  struct Case {
    u8 counter, step;
    bool gives_up;
    u8 after;
  };
  for (const Case& k : {Case{3, 3, true, 0}, Case{4, 3, false, 1}, Case{200, 1, true, 199}, Case{1, 2, true, 0xFF},
                        Case{0x90, 0x20, false, 0x70}}) {
    this->t.forget_calls();
    this->put(L::step_block_cell_x, this->base + 128 * 20 + 20);
    this->put(L::step_block_cell_y, 0u);
    this->put(L::step_point_x, 420);
    this->put(L::step_point_y, 480);
    this->put(L::object_turned_flag, 0);
    this->set_byte(o + F::direction, 5);
    this->set_byte(o + 101, k.counter);
    this->set_byte(o + 96, k.step);
    this->run_on(L::wait_at_blocked_step, o);
    EXPECT_EQ(this->t.c.cf, k.gives_up) << +k.counter << " " << +k.step;
    EXPECT_EQ(this->byte(o + 101), k.after) << +k.counter << " " << +k.step;
    if (k.gives_up) {
      EXPECT_EQ(this->get(L::step_point_x), 420u);
      EXPECT_EQ(this->get(L::step_point_y), 480u);
      EXPECT_EQ(this->byte(o + F::direction), 5);
      EXPECT_EQ(this->get(L::object_turned_flag), 0);
      EXPECT_EQ(this->count_of(L::find_other_side_object_near_step_point), 0u);
    } else {
      EXPECT_EQ(this->get(L::step_point_x), 400u);
      EXPECT_EQ(this->byte(o + F::direction), 0);
    }
  }
}

// Only the y part blocked: the step keeps its x and the object turns left or
// right; both blocked: the step point is the object's own and the direction
// stays. Every case keeps waiting.
TYPED_TEST(SequencesPathsBlockedWait, RemainingAxisOfTheStep) {
  using L = TypeParam;
  const u32 o = this->o;
  this->clear_layer();
  this->set_word(o + F::x, 400);
  this->set_word(o + F::y, 500);
  struct Case {
    bool x_blocked, y_blocked;
    u16 step_x, step_y;
    u16 new_x, new_y;
    u8 direction;
  };
  const Case cases[] = {
      {false, true, 416, 484, 416, 500, 2}, {false, true, 384, 520, 384, 500, 6},
      {true, true, 416, 484, 400, 500, 5},  {true, false, 416, 520, 400, 520, 4},
  };
  for (const Case& k : cases) {
    this->put(L::step_block_cell_x, k.x_blocked ? this->base + 128 * 20 + 20 : 0u);
    this->put(L::step_block_cell_y, k.y_blocked ? this->base + 128 * 30 + 30 : 0u);
    this->put(L::step_point_x, k.step_x);
    this->put(L::step_point_y, k.step_y);
    this->put(L::object_turned_flag, 0);
    this->set_byte(o + F::direction, 5);
    this->set_byte(o + 101, 0);
    this->set_byte(o + 96, 1);
    this->set_byte(o + 158, 255);
    this->run_on(L::wait_at_blocked_step, o);
    EXPECT_FALSE(this->t.c.cf) << k.x_blocked << k.y_blocked;
    EXPECT_EQ(this->get(L::step_point_x), k.new_x) << k.x_blocked << k.y_blocked;
    EXPECT_EQ(this->get(L::step_point_y), k.new_y) << k.x_blocked << k.y_blocked;
    EXPECT_EQ(this->byte(o + F::direction), k.direction) << k.x_blocked << k.y_blocked;
    EXPECT_EQ(this->get(L::object_turned_flag), 1);
    EXPECT_EQ(this->byte(o + 101), 8);
    EXPECT_EQ(this->byte(o + 158), 5);
  }
}

}  // namespace
}  // namespace kolv
