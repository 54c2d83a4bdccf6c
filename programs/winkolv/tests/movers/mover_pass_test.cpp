/*
 * Checks a pass over the mover pool and a turn of one mover, with the steps of the turn stubbed so
 * that their order, the early ends and the steering are what is tested. update_movers gives turns
 * to records in use and hands the draw list position from one to the next; update_mover_record
 * calls the steps, and a step listed in carrying answers with CF set. Steering starts at cycle 16
 * or when a countdown runs out, and its tile probes are read back as heading indices. The roamer
 * check and some routines of the DOS release are run directly at the end.
 */
#include <deque>
#include <set>
#include <vector>

#include "mover_fixture.h"
#include "movers/mover_pass.h"
#include "movers/mover_steps.h"

namespace kolv::testing {
namespace {

// A mover pass over stubbed steps: each step keeps every register and sets
// CF when the test lists it; the probe finds the tile map's cell; random
// numbers come from the test's stream.
template <class L>
class MoverPass : public MoverHarness<L> {
 public:
  // An event routine of the creators, at its own address.
  static constexpr u32 event_routine = L::chain_a_last_event.address;
  // Only compared as an address: the stubbed draw step writes no entries, so nothing has to lie
  // here.
  static constexpr u32 draw_start = 0x00D20000;

  MoverPass() {
    // The stub looks its address up in carrying when it is called, so a test may fill the set
    // after the fixture is built.
    for (recomp::Routine r : steps()) this->t.stub(r.address, {.body = [this, r](CpuState& c) {
      c.cf = carrying.contains(r.address);
    }});
    // A row of the map is 128 bytes, hence y without its low four bits times 8, plus x / 16. The
    // point (336, 352) gives 2816 + 21, which is row 22, column 21.
    this->stub(L::tile_cell_address,
               {.body =
                    [this](CpuState& c) {
                      const StubCall& in = this->t.calls().back();
                      c.esi = L::tile_map + ((in.ebx & 0xFFF0) << 3) + ((in.eax >> 4) & 0xFFF);
                      c.eax = (in.eax >> 4) & 0xFFF;
                      c.ebx = in.ebx & 0xFFF0;
                    },
                .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx & ~kept_registers::esi});
    this->stub(L::random_next, {.body =
                                    [this](CpuState& c) {
                                      recomp::set_ax(c, randoms.empty() ? 0 : randoms.front());
                                      if (!randoms.empty()) randoms.pop_front();
                                    },
                                .kept = kept_registers::all & ~kept_registers::eax});
    // The fixed 40 lets a test recognise this number where it is passed on, as in the follow-up
    // mover's CX.
    this->stub(L::random_between, {.body = [](CpuState& c) { recomp::set_ax(c, 40); },
                                   .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ecx &
                                           ~kept_registers::edx});
    this->stub(L::spawn_follow_up_mover);
    this->t.stub(event_routine);
    // Step bytes i - 8: heading h probes 16 * (h / 16 - 8) along x and
    // 16 * (h / 16 - 7) along y.
    for (u32 i = 0; i <= 16; ++i) this->set_byte(L::direction_step_table + i, i - 8);
    // Codes have seven bits, so 128 entries cover the table. Clearing them makes the ground open,
    // and a test marks only the code it wants to block.
    for (u32 code = 0; code < 128; ++code) this->set_byte(L::mover_terrain_table + code, 0);
    this->put(L::sprite_draw_list_end, draw_start);
  }
  // Serves both for stubbing and for filtering the call list. A step left out would run for real
  // and be missing from step_calls. The order here is not the order of a turn.
  static std::vector<recomp::Routine> steps() {
    return {L::add_mover_to_draw_list, L::stop_mover_at_object, L::count_down_step_timer,
            L::set_mover_direction_images, L::run_mover_event_at_age, L::advance_mover_animation,
            L::count_down_one_shot_mover, L::step_mover_along_direction, L::replace_mover_with_map_sprite,
            L::count_mover_cycle, L::test_mover_on_spot, L::mover_target_vector,
            L::set_next_direction_from_vector, L::sense_objects_near_mover, L::check_roamer_near_mover,
            L::choose_mover_pause};
  }
  // The steps called, in order.
  std::vector<u32> step_calls() {
    // Probes, random draws, follow-ups and event routines are dropped, so an expected list holds
    // steps alone.
    std::vector<u32> out;
    for (u32 a : this->t.called_addresses())
      for (recomp::Routine r : steps())
        if (r.address == a) out.push_back(a);
    return out;
  }
  // A mover at the end of its steering cycle in slot 0.
  void steering_mover(u16 x, u16 y, u8 direction) {
    // Cycle 16 is what makes a turn go on to the steering. Both headings are set alike because the
    // turn copies next_direction to direction on its way there.
    this->place_mover(0, x, y);
    this->set8(0, Mover::byte_57, 16);
    this->set8(0, Mover::direction, direction);
    this->set8(0, Mover::next_direction, direction);
  }
  // Heads slot 0 home with the given heading wanted.
  void heading_home(u8 wanted) {
    // The vector step is replaced by one that asks for the same heading each time, so the test
    // chooses the first turn without having to place a target for it.
    this->set8(0, Mover::flags, mover_flags::heads_for_target);
    this->t.stub(L::set_next_direction_from_vector.address, {.body = [this, wanted](CpuState& c) {
      this->set8(0, Mover::next_direction, wanted);
      c.cf = 0;
    }});
  }
  // The heading index of every probe of a turn of slot 0, at x.
  std::vector<u32> probed(u16 x) {
    // Turns the probe's x offset back into an index. A negative offset works through the wrap: -64
    // is 0xFFC0, divided by 16 gives 0xFFC, and plus 8, masked to 12 bits, gives 4.
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(L::tile_cell_address))
      out.push_back((static_cast<u16>((call.eax & 0xFFFF) - x) / 16 + 8) & 0xFFF);
    return out;
  }
  // Calls the record's turn directly, without the loop of update_movers, so the draw position is
  // neither loaded nor stored.
  void turn() { this->step(L::update_mover_record, 0); }
  std::vector<StubCall> calls_at(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& call : this->t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }

  // Addresses of the steps whose stubs return with CF set.
  std::set<u32> carrying;
  // Numbers for random_next in order; once they run out it answers 0.
  std::deque<u16> randoms;
};
TYPED_TEST_SUITE(MoverPass, Releases);

// With no record in use the draw position must be left as it was.
TYPED_TEST(MoverPass, AnEmptyPoolCallsNothing) {
  using L = TypeParam;
  this->run(L::update_movers);
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->get(L::sprite_draw_list_end), this->draw_start);
}

TYPED_TEST(MoverPass, EveryRecordInUseHasOneTurnAndTheDrawPositionRunsOn) {
  using L = TypeParam;
  this->place_mover(3, 10, 10);
  this->place_mover(5, 10, 10);
  // The stub moves EDI on by one entry of 8 bytes and destroys ESI and ECX, so the pass has to
  // keep its own place in the pool across a turn.
  this->stub(L::update_mover_record, {.body = [this](CpuState& c) {
    c.edi = this->t.calls().back().edi + 8;
    c.esi = c.ecx = 0;
    // The first turn makes movers ahead of and behind itself.
    if (this->calls_of(L::update_mover_record).size() == 1) {
      // Slot 1 lies behind the running slot 3 and has to wait for the next pass; slot 7 lies ahead
      // and still gets its turn in this one.
      this->place_mover(1, 20, 20);
      this->place_mover(7, 20, 20);
    }
  }, .kept = kept_registers::all & ~kept_registers::esi & ~kept_registers::ecx & ~kept_registers::edi});
  this->run(L::update_movers);
  std::vector<u32> turns;
  for (const StubCall& call : this->calls_of(L::update_mover_record)) {
    turns.push_back((call.esi - L::mover_pool) / MOVER_RECORD_SIZE);
    EXPECT_EQ(call.edi, this->draw_start + 8 * (turns.size() - 1));
  }
  EXPECT_EQ(turns, (std::vector<u32>{3, 5, 7}));
  // Three turns of 8 bytes each have to be written back as the new end of the list.
  EXPECT_EQ(this->get(L::sprite_draw_list_end), this->draw_start + 24);
}

TYPED_TEST(MoverPass, AWaitingMoverIsNeitherDrawnNorMovedButItsCellRunsOn) {
  using L = TypeParam;
  this->place_mover(0, 300, 500);
  this->set16(0, Mover::delay, 1);
  // A value the calculation cannot give, so the check proves that the cell was written although
  // the mover waits.
  this->set16(0, Mover::cell, 0xEEEE);
  this->turn();
  EXPECT_TRUE(this->t.calls().empty());
  EXPECT_EQ(this->field16(0, Mover::delay), 0);
  // Cells are 128 pixels wide with 16 to a row: 300 / 128 = 2 and 500 / 128 = 3. The delay is
  // lowered in this turn but holds the mover back until the next.
  EXPECT_EQ(this->field16(0, Mover::cell), 2 + 3 * 16);
  // The last column: 0x7FF / 128 = 15.
  this->set16(0, Mover::x, 0x7FF);
  this->turn();
  EXPECT_EQ(this->calls_of(L::add_mover_to_draw_list).size(), 1u);
  EXPECT_EQ(this->field16(0, Mover::cell), 15 + 3 * 16);
}

// Each case lets one step carry, or sets a state that shortens the turn, and expects the steps up
// to that point and none after it.
TYPED_TEST(MoverPass, TheStepsRunInOrderUntilOneEndsTheTurn) {
  using L = TypeParam;
  const u32 draw = L::add_mover_to_draw_list.address, stop = L::stop_mover_at_object.address,
            timer = L::count_down_step_timer.address, images = L::set_mover_direction_images.address,
            age = L::run_mover_event_at_age.address, animation = L::advance_mover_animation.address,
            one_shot = L::count_down_one_shot_mover.address, walk = L::step_mover_along_direction.address,
            sprite = L::replace_mover_with_map_sprite.address, cycle = L::count_mover_cycle.address,
            spot = L::test_mover_on_spot.address;
  struct Case {
    u8 state_flags, countdown;
    u32 carrying;
    std::vector<u32> steps;
  };
  const std::vector<u32> all = {draw, stop, timer, images, age, animation, one_shot, walk, sprite, cycle, spot};
  // A standing mover leaves out the images, the event age and both animation steps but still goes
  // through the walk, cycle and spot steps. A countdown still running ends the turn right after
  // the images.
  for (const Case& k : {Case{0, 0, 0, all}, Case{mover_state::stopped, 0, 0, {draw}},
                        Case{0, 0, timer, {draw, stop, timer}},
                        Case{mover_state::standing, 0, 0, {draw, stop, timer, walk, sprite, cycle, spot}},
                        Case{0, 2, 0, {draw, stop, timer, images}},
                        Case{0, 0, animation, {draw, stop, timer, images, age, animation}},
                        Case{0, 0, one_shot, {draw, stop, timer, images, age, animation, one_shot}},
                        Case{0, 0, walk, {draw, stop, timer, images, age, animation, one_shot, walk}},
                        Case{0, 0, sprite, {draw, stop, timer, images, age, animation, one_shot, walk, sprite}}}) {
    FreshMachine<MoverPass<L>> f;
    f.place_mover(0, 100, 100);
    f.set8(0, Mover::state_flags, k.state_flags | mover_state::no_standing);
    f.set8(0, Mover::countdown, k.countdown);
    f.set8(0, Mover::pass_counter, 7);
    f.set8(0, Mover::next_direction, 40);
    // Cycle 3 keeps the steering out of it, so the longest list ends at the spot test.
    f.set8(0, Mover::byte_57, 3);
    if (k.carrying) f.carrying.insert(k.carrying);
    f.turn();
    EXPECT_EQ(f.step_calls(), k.steps) << int(k.state_flags) << " " << std::hex << k.carrying;
    EXPECT_EQ(f.field8(0, Mover::pass_counter), 0);
    // The new heading is taken and no_standing cleared only on turns that get as far as the
    // direction images. Standing turns have the walk as their fourth step, so the length alone
    // would not tell.
    const bool imaged = k.steps.size() >= 4 && k.steps[3] == images;
    EXPECT_EQ(f.field8(0, Mover::direction), imaged ? 40 : 0);
    EXPECT_EQ(f.field8(0, Mover::state_flags) & mover_state::no_standing, imaged ? 0 : 1);
    if (k.countdown) {
      EXPECT_EQ(f.field8(0, Mover::countdown), k.countdown - 1);
    }
  }
}

// The wanted heading stays 64, so each try probes the same blocked tile. The tries are bounded:
// after nine probes pass_counter stands at 10 and the mover is freed instead of searching on.
TYPED_TEST(MoverPass, AMoverHeadingHomeFacingABlockedTileIsFreedAfterNineProbes) {
  using L = TypeParam;
  this->steering_mover(400, 400, 64);
  this->heading_home(64);
  this->set8(0, Mover::mode, 1);
  // Heading 64 probes 64 pixels left and 48 up: tile (21, 22).
  this->set_code(21, 22, 5);
  this->set_byte(L::mover_terrain_table + 5, 1);
  this->turn();
  EXPECT_EQ(this->probed(400), std::vector<u32>(9, 4));
  EXPECT_EQ(this->field16(0, Mover::x), free_record);
  EXPECT_EQ(this->field8(0, Mover::pass_counter), 10);
  // Mode 1 has a follow-up when it arrives, as a later test shows; being freed for lack of a way
  // must not start one.
  EXPECT_TRUE(this->calls_of(L::spawn_follow_up_mover).empty());
  EXPECT_TRUE(this->calls_at(this->event_routine).empty());
  // Giving up happens deep inside the turn, so this checks that what was pushed has been taken off
  // the stack again.
  EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer);
}

TYPED_TEST(MoverPass, TheSteeringTurnWidensByThirtyTwoUntilTheProbeLiesNearTheTarget) {
  using L = TypeParam;
  struct Case {
    u8 direction, wanted;
    std::vector<u32> probes;
    u8 turns_down;
  };
  // Turns of +16 and -16; far probes widen the turn by 32 each time, from
  // the heading of the probe before. The target lies at the third probe.
  for (const Case& k : {Case{0, 16, {1, 4, 9}, 0}, Case{0, 240, {15, 12, 7}, mover_state::turns_down}}) {
    FreshMachine<MoverPass<L>> f;
    f.steering_mover(1000, 1000, k.direction);
    f.heading_home(k.wanted);
    const u32 last = k.probes.back();
    f.set16(0, Mover::target_x, 1000 + 16 * (static_cast<i32>(last) - 8));
    f.set16(0, Mover::target_y, 1000 + 16 * (static_cast<i32>(last) - 7));
    f.turn();
    EXPECT_EQ(f.probed(1000), k.probes);
    // The cast to a byte wraps the downward sum: 0 - 144 gives 112.
    const u8 h = static_cast<u8>(k.turns_down ? k.direction - 16 - 48 - 80 : k.direction + 16 + 48 + 80);
    EXPECT_EQ(f.field8(0, Mover::direction), h);
    EXPECT_EQ(f.field8(0, Mover::next_direction), h);
    EXPECT_EQ(f.field8(0, Mover::state_flags) & mover_state::turns_down, k.turns_down);
    EXPECT_EQ(f.field16(0, Mover::x), 1000);
    EXPECT_EQ(f.field8(0, Mover::frame), 0);
  }
}

// Each axis is tested by itself, and the limit is exclusive: (79, -79) is accepted although its
// straight distance is over 100, while 80 on one axis alone is refused.
TYPED_TEST(MoverPass, ATargetEightyPixelsAwayOnEitherAxisIsTooFar) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    bool accepted;
  };
  for (const Case& k : {Case{79, -79, true}, Case{80, 0, false}, Case{0, -80, false}, Case{-79, 79, true}}) {
    FreshMachine<MoverPass<L>> f;
    f.steering_mover(1000, 1000, 128);
    f.heading_home(128);
    // Heading 128 probes at (1000, 1016).
    f.set16(0, Mover::target_x, 1000 - k.dx);
    f.set16(0, Mover::target_y, 1016 - k.dy);
    f.turn();
    EXPECT_EQ(f.probed(1000).size() == 1, k.accepted) << k.dx << " " << k.dy;
    EXPECT_EQ(f.field8(0, Mover::direction) == 128, k.accepted);
  }
}

TYPED_TEST(MoverPass, ModeTwoMayEnterItsGroundWhateverTheTerrainTableSays) {
  using L = TypeParam;
  struct Case {
    u8 mode, code, marked;
    bool freed;
  };
  // Codes 9 and 38 let mode 2 in even when marked, but a marked 7 stops it like other modes. As
  // the wanted heading does not change, a refusal shows as a freed mover.
  for (const Case& k : {Case{2, 9, 1, false}, Case{2, 38, 1, false}, Case{0, 9, 1, true}, Case{0, 38, 1, true},
                        Case{2, 7, 1, true}, Case{0, 7, 0, false}}) {
    FreshMachine<MoverPass<L>> f;
    f.steering_mover(1000, 1000, 128);
    f.heading_home(128);
    f.set8(0, Mover::mode, k.mode);
    f.set16(0, Mover::target_x, 1000);
    f.set16(0, Mover::target_y, 1016);
    // The top bit is set on every cell here, so the table is only read at the right entry if the
    // code is masked to seven bits first.
    f.set_code(1000 / 16, 1016 / 16, k.code | 0x80);
    f.set_byte(L::mover_terrain_table + k.code, k.marked);
    f.turn();
    EXPECT_EQ(f.field16(0, Mover::x) == free_record, k.freed) << int(k.mode) << " " << int(k.code);
  }
}

// Bit 0 of the draw set means a turn with bit 1 giving its sense; bit 0 clear asks
// choose_mover_pause first, whose carry ends the turn before any probe.
TYPED_TEST(MoverPass, RandomTurnsDrawTwoBitsAndModeFiveMakesNone) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u16 r;
    bool pause_carries;
    std::vector<u32> probes;
  };
  // From heading 128 (index 8): a quarter turn each way, or the pause's AL
  // (0 here, so the same heading) with the sense as it stands.
  for (const Case& k : {Case{0, 1, false, {6}}, Case{0, 3, false, {10}}, Case{0, 0xFFF0, false, {8}},
                        Case{0, 2, true, {}}, Case{5, 1, false, {}}}) {
    FreshMachine<MoverPass<L>> f;
    f.steering_mover(1000, 1000, 128);
    f.set8(0, Mover::mode, k.mode);
    // The target is put where the first probe lands, so that it is accepted and no widening adds
    // probes. Draw 1 goes from 128 to 96, index 6, and draw 3 to 160, index 10.
    const i32 first = k.probes.empty() ? 8 : static_cast<i32>(k.probes[0]);
    f.set16(0, Mover::target_x, 1000 + 16 * (first - 8));
    f.set16(0, Mover::target_y, 1000 + 16 * (first - 7));
    f.randoms = {k.r};
    if (k.pause_carries) f.carrying.insert(L::choose_mover_pause.address);
    f.turn();
    EXPECT_EQ(f.probed(1000), k.probes) << k.r;
    const auto pauses = f.calls_of(L::choose_mover_pause);
    EXPECT_EQ(pauses.size(), (k.mode != 5 && (k.r & 1) == 0) ? 1u : 0u);
    if (!pauses.empty()) {
      // Both draws that reach the pause, 0xFFF0 and 2, arrive with AX at 0, so the remaining bits
      // of the draw are gone by then.
      EXPECT_EQ(pauses[0].eax & 0xFFFF, 0u);
    }
    // An unused number left in the queue proves that mode 5 does not even draw.
    EXPECT_EQ(f.randoms.empty(), k.mode != 5);
  }
}

TYPED_TEST(MoverPass, ACountdownRunningOutTurnsAtRandomExceptInModeFive) {
  using L = TypeParam;
  for (const u8 mode : {0, 5}) {
    FreshMachine<MoverPass<L>> f;
    f.place_mover(0, 1000, 1000);
    f.set8(0, Mover::direction, 128);
    f.set8(0, Mover::next_direction, 128);
    f.set8(0, Mover::countdown, 1);
    f.set8(0, Mover::mode, mode);
    // The probe of heading 160, index 10, lies 32 right and 48 down; a target there accepts the
    // turn at once.
    f.set16(0, Mover::target_x, 1000 + 16 * 2);
    f.set16(0, Mover::target_y, 1000 + 16 * 3);
    f.randoms = {3};
    f.turn();
    EXPECT_EQ(f.field8(0, Mover::countdown), 0);
    EXPECT_EQ(f.probed(1000), mode == 5 ? std::vector<u32>{} : std::vector<u32>{10});
    // The turn ends with the steering, so the mover does not walk in the pass that turns it.
    EXPECT_TRUE(f.calls_of(L::step_mover_along_direction).empty());
  }
}

TYPED_TEST(MoverPass, SensedObjectsSendTheMoverHome) {
  using L = TypeParam;
  this->steering_mover(1000, 1000, 128);
  // The vector step carries as well, which counts as having arrived: the mover is sent home and
  // rests within one turn.
  this->carrying = {L::sense_objects_near_mover.address, L::mover_target_vector.address};
  this->turn();
  EXPECT_EQ(this->field8(0, Mover::flags) & 0x81, 0);  // rested: both cleared again
  const std::vector<u32> steps = this->step_calls();
  // Being the last two steps shows that a sensed object leads straight to the vector, without the
  // roamer check or a random turn.
  const std::vector<u32> tail(steps.end() - 2, steps.end());
  EXPECT_EQ(tail, (std::vector<u32>{L::sense_objects_near_mover.address, L::mover_target_vector.address}));
  EXPECT_TRUE(this->calls_of(L::check_roamer_near_mover).empty());
}

// One number serves twice: 0x12B7 gives 0x37 for a delay of 160 + 55 = 215 and its low bits 7 for
// step_counter. Flags go from 0xFF to 0x7E, so only 0x81 is cleared.
TYPED_TEST(MoverPass, AnArrivedMoverRestsFromOneDraw) {
  using L = TypeParam;
  this->place_mover(0, 1000, 1000);
  this->set8(0, Mover::flags, 0xFF);
  this->set8(0, Mover::mode, 3);
  this->carrying = {L::test_mover_on_spot.address};
  this->randoms = {0x12B7};
  this->turn();
  EXPECT_EQ(this->field16(0, Mover::delay), 160 + 0x37);
  EXPECT_EQ(this->field16(0, Mover::step_counter), 7);
  EXPECT_EQ(this->field8(0, Mover::flags), 0x7E);
  EXPECT_TRUE(this->randoms.empty());
  EXPECT_EQ(this->field16(0, Mover::x), 1000);
}

// The order matters: the follow-up starts while the slot is held, so it cannot take that slot, and
// the event routine runs once it is free and may fill it again.
TYPED_TEST(MoverPass, AModeOneMoverEndsWithAFollowUpThenItsEventRoutine) {
  using L = TypeParam;
  this->place_mover(2, 700, 900);
  this->set8(2, Mover::mode, 1);
  this->set8(2, Mover::direction, 0x9C);
  this->set8(2, Mover::next_direction, 0x9C);
  recomp::wr32(this->t.c, this->mover(2) + Mover::event_routine, this->event_routine);
  this->carrying = {L::test_mover_on_spot.address};
  this->stub(L::spawn_follow_up_mover, {.body = [this](CpuState&) {
    EXPECT_EQ(this->field16(2, Mover::x), 700);  // the slot is still held
  }});
  // The event routine makes a mover in the slot it has just freed.
  this->t.stub(this->event_routine, {.body = [this](CpuState&) {
    EXPECT_EQ(this->field16(2, Mover::x), free_record);
    this->place_mover(2, 50, 60);
  }});
  this->run(L::update_movers);
  const auto between = this->calls_of(L::random_between);
  ASSERT_EQ(between.size(), 1u);
  EXPECT_EQ(between[0].ebx & 0xFFFF, 32u);
  EXPECT_EQ(between[0].ecx & 0xFFFF, 64u);
  const auto follow = this->calls_of(L::spawn_follow_up_mover);
  ASSERT_EQ(follow.size(), 1u);
  // All of EAX is compared here, so x has to be widened with zeros; for the other arguments of the
  // follow-up the low word is enough.
  EXPECT_EQ(follow[0].eax, 700u);
  EXPECT_EQ(follow[0].ebx & 0xFFFF, 900u);
  EXPECT_EQ(follow[0].ecx & 0xFFFF, 40u);
  const auto events = this->calls_at(this->event_routine);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].eax & 0xFFFF, 700u);
  EXPECT_EQ(events[0].ebx & 0xFFFF, 900u);
  // The whole of ECX is the heading byte, with nothing left over in its upper part.
  EXPECT_EQ(events[0].ecx, 0x9Cu);
  EXPECT_EQ(events[0].esi, this->mover(2));
  EXPECT_EQ(events[0].edi, this->draw_start);
  // The new mover waits for the next pass.
  EXPECT_EQ(this->calls_of(L::add_mover_to_draw_list).size(), 1u);
  EXPECT_EQ(this->field16(2, Mover::x), 50);
}

TYPED_TEST(MoverPass, ARoamerWithinSixtyFourPixelsSendsAMarkedMoverHome) {
  using L = TypeParam;
  struct Case {
    u16 kind_word;
    u8 flags, cycle;
    i16 dx, dy;
    u8 cf;
  };
  // Distance is measured in a circle with the edge included: 40² + 48² = 3904 is within 64² =
  // 4096, while 40² + 50² = 4100 is not. The test needs the top bit of kind_word_14, flag bit 0
  // clear and a cycle other than 16.
  for (const Case& k : {Case{0x8000, 0, 3, 64, 0, 1}, Case{0x8000, 0, 3, -40, 48, 1}, Case{0x8000, 0, 3, 40, 50, 0},
                        Case{0x8000, 0, 3, 65, 0, 0}, Case{0x7FFF, 0, 3, 0, 0, 0}, Case{0x8000, 1, 3, 0, 0, 0},
                        Case{0x8000, 0, 16, 0, 0, 0}, Case{0x8000, 0, 15, 0, -64, 1}}) {
    // The plain harness is used because MoverPass stubs the very routine under test.
    FreshMachine<MoverHarness<L>> f;
    f.place_mover(0, 1000, 1000);
    f.set16(0, Mover::kind_word_14, k.kind_word);
    // Bit 0x04 stands for the other flags: setting 0x81 must add to them, not replace them.
    f.set8(0, Mover::flags, k.flags | 0x04);
    f.set8(0, Mover::byte_57, k.cycle);
    // A free roamer at the mover's point is not looked at.
    f.set_word(roamer_record<L>(0) + Roamer::x, free_record);
    f.set_word(roamer_record<L>(0) + Roamer::y, 1000);
    // Roamer 5 and not the first, so the search has to go on past the free record.
    f.set_word(roamer_record<L>(5) + Roamer::x, 1000 + k.dx);
    f.set_word(roamer_record<L>(5) + Roamer::y, 1000 + k.dy);
    const CpuState before = f.step(L::check_roamer_near_mover, 0);
    EXPECT_EQ(f.t.c.cf, k.cf) << k.dx << " " << k.dy;
    EXPECT_EQ(f.field8(0, Mover::flags), (k.cf ? 0x81 : k.flags) | 0x04);
    f.expect_kept(before, kept_registers::all);
  }
}

// The routines of the DOS copy that nothing calls.
class DosMoverPass : public MoverPass<Dos> {
 public:
  // Googletest leaves TestBody pure virtual, so it needs a body before the fixture can be created
  // as a local object.
  void TestBody() override {}
};

TEST(DosMoverRoutines, AMoverAtAPointIsFoundWithinTwentyFourPixelsUnlessItWaitsOrIsStopped) {
  using L = Dos;
  struct Case {
    i16 dx, dy;
    u16 delay;
    u8 state_flags;
    bool found;
  };
  // The limit is a square with its edges included: (24, -24) is found. Only the low byte of the
  // delay counts, so 255 hides the mover and 256 does not. State bits 0x10 and 0x20 each hide it,
  // the bits of 0x4F do not.
  for (const Case& k : {Case{24, -24, 0, 0, true}, Case{25, 0, 0, 0, false}, Case{0, -25, 0, 0, false},
                        Case{0, 0, 1, 0, false}, Case{0, 0, 255, 0, false}, Case{0, 0, 256, 0, true},
                        Case{0, 0, 0, 0x10, false}, Case{0, 0, 0, 0x20, false}, Case{0, 0, 0, 0x4F, true}}) {
    DosMoverPass f;
    f.place_mover(4, 500 + k.dx, 600 + k.dy);
    f.set16(4, Mover::delay, k.delay);
    f.set8(4, Mover::state_flags, k.state_flags);
    // A waiting mover exactly on the point: it must not be returned when slot 4 is refused.
    f.place_mover(9, 500, 600);
    f.set16(9, Mover::delay, 1);
    f.t.poison_registers();
    recomp::set_ax(f.t.c, 500);
    recomp::set_bx(f.t.c, 600);
    const CpuState before = f.t.c;
    f.run(L::find_mover_at_point);
    EXPECT_EQ(f.t.c.cf, k.found ? 1 : 0) << k.dx << " " << k.dy << " " << k.delay;
    // Without a find ESI keeps the caller's value, so callers have to look at CF before using it.
    EXPECT_EQ(f.t.c.esi, k.found ? f.mover(4) : before.esi);
    f.expect_kept(before, kept_registers::all & ~kept_registers::esi);
  }
}

TEST(DosMoverRoutines, TheTimerStepWalksOnlyWhenItsTimerIsDue) {
  using L = Dos;
  struct Case {
    u8 flags, timer, delay, speed;
    u16 x, y;
  };
  // Next heading 0x35: index 3, steps -5 and -4.
  for (const Case& k : {Case{0, 4, 4, 0, 995, 996}, Case{0, 4, 4, 1, 990, 992}, Case{0, 3, 4, 0, 1000, 1000},
                        Case{1, 4, 4, 0, 1000, 1000}}) {
    DosMoverPass f;
    f.place_mover(0, 1000, 1000);
    f.set8(0, Mover::flags, k.flags);
    f.set8(0, Mover::step_timer, k.timer);
    f.set8(0, Mover::step_delay, k.delay);
    f.set8(0, Mover::byte_55, k.speed);
    f.set8(0, Mover::direction, 0x80);
    f.set8(0, Mover::next_direction, 0x35);
    const CpuState before = f.step(L::step_mover_on_timer, 0);
    EXPECT_EQ(f.t.c.cf, 0);
    EXPECT_EQ(f.field16(0, Mover::x), k.x);
    EXPECT_EQ(f.field16(0, Mover::y), k.y);
    // The next heading is taken over only together with a step, so a mover that is not due keeps
    // 0x80.
    EXPECT_EQ(f.field8(0, Mover::direction), k.x == 1000 ? 0x80 : 0x35);
    f.expect_kept(before, kept_registers::edx | kept_registers::esi | kept_registers::edi | kept_registers::ebp);
  }
}

TEST(DosMoverRoutines, TheEntryAfterASpotChoiceTakesTheTurnAndEdiFromTheStack) {
  using L = Dos;
  for (const bool spot_found : {true, false}) {
    DosMoverPass f;
    f.place_mover(0, 1000, 1000);
    f.set8(0, Mover::flags, mover_flags::heads_for_target);
    f.set8(0, Mover::state_flags, mover_state::standing);
    f.set16(0, Mover::target_x, 1);
    f.set16(0, Mover::target_y, 2);
    // CF set by the choice means that no spot was found; AX and BX are filled in either way, so
    // the target fields show whether the carry was heeded.
    f.stub(L::choose_next_mover_spot, {.body = [spot_found](CpuState& c) {
      recomp::set_ax(c, 1200);
      recomp::set_bx(c, 1300);
      c.cf = !spot_found;
    }, .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx});
    // Arrival at the vector step makes the turn end in a rest, where the queued 5 gives the delay
    // 160 + 5 = 165.
    f.carrying = {L::mover_target_vector.address};
    f.randoms = {5};
    f.t.poison_registers();
    f.t.c.esi = f.mover(0);
    // This entry expects two dwords on the stack, the turn below and EDI on top. Swapping the
    // pushes would exchange the values checked in EDI and EAX.
    recomp::push32(f.t.c, 0x20);        // the turn
    recomp::push32(f.t.c, 0x00ABCDEF);  // EDI
    f.run(L::update_mover_record_after_spot_choice);
    const auto choices = f.calls_of(L::choose_next_mover_spot);
    ASSERT_EQ(choices.size(), 1u);
    // The choice receives the mover's x in AX and the old target in CX and DX.
    EXPECT_EQ(choices[0].eax & 0xFFFF, 1000u);
    EXPECT_EQ(choices[0].ecx & 0xFFFF, 1u);
    EXPECT_EQ(choices[0].edx & 0xFFFF, 2u);
    EXPECT_EQ(f.t.c.edi, 0x00ABCDEFu);
    if (spot_found) {
      // On at the steering: it clears standing, aims and rests.
      EXPECT_EQ(f.field16(0, Mover::target_x), 1200);
      EXPECT_EQ(f.field16(0, Mover::target_y), 1300);
      EXPECT_EQ(f.field8(0, Mover::state_flags), 0);
      EXPECT_EQ(f.field16(0, Mover::delay), 165);
    } else {
      // Without a spot the turn comes back in EAX, the old target stays, bit 0x10 is added to the
      // state and the steering is not entered.
      EXPECT_EQ(f.t.c.eax, 0x20u);
      EXPECT_EQ(f.field16(0, Mover::target_x), 1);
      EXPECT_EQ(f.field8(0, Mover::state_flags), mover_state::standing | 0x10);
      EXPECT_TRUE(f.calls_of(L::mover_target_vector).empty());
    }
  }
}

}  // namespace
}  // namespace kolv::testing
