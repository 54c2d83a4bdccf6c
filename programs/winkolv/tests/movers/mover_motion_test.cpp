/*
 * Runs the single steps of a mover one at a time, with the routines they call out to stubbed, and
 * checks carry, registers and record fields afterwards. A test places a mover, writes the fields
 * its case varies, runs one routine and reads the record back. CF is the steps' answer: arrived,
 * ended, replaced or nothing to do, depending on the step. Cases that free the record or count
 * stub calls take a FreshMachine each, so that nothing carries over from the case before; the
 * others write the fields they depend on again. The fixture's queue of random numbers makes drawn
 * choices repeatable.
 */
#include <deque>
#include <utility>
#include <vector>

#include "mover_fixture.h"
#include "movers/mover_steps.h"

namespace kolv::testing {
namespace {

template <class L>
class MoverMotion : public MoverHarness<L> {
 public:
  // An event routine inside the game's code, where the animation's end may
  // call it.
  static constexpr u32 routine = L::main_routine_entry + 0x100;
  // One outside it.
  static constexpr u32 outside_routine = 0x00D40000;

  // Both event routines are stubbed, so a call to the wrong one is recorded and can be counted.
  // The kept masks name the registers a caller may still rely on after the stub returns.
  MoverMotion() {
    this->t.stub(routine);
    this->t.stub(outside_routine);
    this->stub(L::random_next, {.body =
                                    [this](CpuState& c) {
                                      // An empty queue answers 0 and does not fail, so a test that
                                      // cares how many numbers are drawn has to count the calls as
                                      // well.
                                      recomp::set_ax(c, randoms.empty() ? 0 : randoms.front());
                                      if (!randoms.empty()) randoms.pop_front();
                                    },
                                .kept = kept_registers::all & ~kept_registers::eax});
    // Answers 3 whatever the bounds are; the pause test checks the bounds from the recorded call
    // instead.
    this->stub(L::random_between, {.body = [](CpuState& c) { recomp::set_ax(c, 3); },
                                   .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ecx &
                                           ~kept_registers::edx});
    this->stub(L::start_map_sprite_at_point, {.body = {}, .kept = kept_registers::all & ~kept_registers::ecx &
                                                                  ~kept_registers::edx});
  }
  // Runs a step on slot 0 n times, until it sets CF; the number of calls.
  u32 calls_until_end(recomp::Routine r, u32 n) {
    for (u32 call = 1; call <= n; ++call) {
      this->step(r, 0);
      if (this->t.c.cf) return call;
    }
    // Counting starts at 1, so 0 can only mean that CF stayed clear for n calls.
    return 0;
  }
  // Filters by bare address because an event routine is known to a record only by the dword stored
  // in it.
  std::vector<StubCall> routine_calls(u32 address = routine) {
    std::vector<StubCall> out;
    for (const StubCall& call : this->t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }
  std::deque<u16> randoms;
};
TYPED_TEST_SUITE(MoverMotion, Releases);

// The vector is target minus position in 16 bits: 99 - 100 gives 0xFFFF and 190 - 200 gives
// 0xFFF6. CF is set only when both differences are 0, so one matching axis is not an arrival.
TYPED_TEST(MoverMotion, TheTargetVectorIsTheDifferenceWithArrivalAtZero) {
  using L = TypeParam;
  struct Case {
    u16 tx, ty;
    u16 ax, bx;
    u8 cf;
  };
  for (const Case& k : {Case{100, 200, 0, 0, 1}, Case{101, 200, 1, 0, 0}, Case{99, 200, 0xFFFF, 0, 0},
                        Case{100, 190, 0, 0xFFF6, 0}}) {
    this->place_mover(0, 100, 200);
    this->set16(0, Mover::target_x, k.tx);
    this->set16(0, Mover::target_y, k.ty);
    const CpuState before = this->step(L::mover_target_vector, 0);
    EXPECT_EQ(this->t.c.cf, k.cf);
    // Only AX and BX are results; the upper halves of EAX and EBX must come through unchanged.
    EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFF0000) | k.ax);
    EXPECT_EQ(this->t.c.ebx, (before.ebx & 0xFFFF0000) | k.bx);
  }
}

// Headings are bytes with 256 to the full circle: 0 points to smaller y, 64 to larger x, 128 to
// larger y and 192 to smaller x.
TYPED_TEST(MoverMotion, AVectorGivesOneOfEightHeadings) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    u8 direction;
    u8 cf;
  };
  // A diagonal needs equal magnitudes: (7, 7) gives 96, but (7, 6) falls to the longer axis and
  // gives 64. The zero vector has no heading, so CF is set and the 0x55 written beforehand must
  // still be there.
  for (const Case& k : {Case{7, 7, 96, 0}, Case{-7, -7, 224, 0}, Case{7, -7, 32, 0}, Case{-7, 7, 160, 0},
                        Case{7, 6, 64, 0}, Case{6, -7, 0, 0}, Case{-1, 0, 192, 0}, Case{0, 1, 128, 0},
                        Case{0, 0, 0x55, 1}}) {
    this->place_mover(0, 1, 1);
    this->set8(0, Mover::next_direction, 0x55);
    this->t.poison_registers();
    this->t.c.esi = this->mover(0);
    this->t.c.eax = 0x12340000u | static_cast<u16>(k.dx);
    this->t.c.ebx = 0x56780000u | static_cast<u16>(k.dy);
    this->run(L::set_next_direction_from_vector);
    EXPECT_EQ(this->t.c.cf, k.cf) << k.dx << "," << k.dy;
    EXPECT_EQ(this->field8(0, Mover::next_direction), k.direction) << k.dx << "," << k.dy;
    // The routine also hands back the magnitudes in AX and BX and the signed inputs in CX and DX,
    // so their registers are part of what callers may use.
    EXPECT_EQ(recomp::ax(this->t.c), static_cast<u16>(k.dx < 0 ? -k.dx : k.dx));
    EXPECT_EQ(recomp::bx(this->t.c), static_cast<u16>(k.dy < 0 ? -k.dy : k.dy));
    EXPECT_EQ(recomp::cx(this->t.c), static_cast<u16>(k.dx));
    EXPECT_EQ(recomp::dx(this->t.c), static_cast<u16>(k.dy));
  }
}

TYPED_TEST(MoverMotion, AOneShotMoverEndsAfterItsFramesAndRunsItsEventRoutineAtAnyAddress) {
  using L = TypeParam;
  struct Case {
    u8 flags, frames, event_age;
    u32 ends_on;
    bool called;
  };
  // The frame byte is lowered before it is tested: 3 ends on the third call, while 0 wraps to 255
  // and ends only on call 256. Age 127 asks for the event routine at the end; with age 5 the mover
  // ends without it.
  for (const Case& k : {Case{mover_flags::one_shot, 3, 127, 3, true}, Case{mover_flags::one_shot, 0, 5, 256, false},
                        Case{0, 3, 127, 0, false}}) {
    FreshMachine<MoverMotion<L>> f;
    f.place_mover(0, 300, 400);
    f.set8(0, Mover::flags, k.flags);
    f.set8(0, Mover::frames, k.frames);
    f.set8(0, Mover::event_age, k.event_age);
    f.set8(0, Mover::direction, 0x42);
    // Outside the animation's window: the one-shot end makes no such test.
    f.set_dword(f.mover(0) + Mover::event_routine, MoverMotion<L>::outside_routine);
    // The limit of 300 calls lies above the 256 of the wrapping case, so a result of 0 means the
    // mover does not end.
    EXPECT_EQ(f.calls_until_end(L::count_down_one_shot_mover, 300), k.ends_on) << int{k.frames};
    EXPECT_EQ(f.field16(0, Mover::x), k.ends_on ? free_record : 300);
    const auto calls = f.routine_calls(MoverMotion<L>::outside_routine);
    ASSERT_EQ(calls.size(), k.called ? 1u : 0u);
    if (k.called) {
      // The event routine gets the place and heading the mover had, although the record is free by
      // the time the test looks at it.
      EXPECT_EQ(calls[0].eax & 0xFFFF, 300u);
      EXPECT_EQ(calls[0].ebx & 0xFFFF, 400u);
      EXPECT_EQ(calls[0].ecx & 0xFFFF, 0x42u);
      EXPECT_EQ(calls[0].esi, f.mover(0));
    }
  }
}

TYPED_TEST(MoverMotion, TheAnimationEndsAfterItsExtraRuns) {
  using L = TypeParam;
  struct Case {
    u8 runs, state, kind_byte_3;
    u32 ends_on;
  };
  // Images 100 to 104 make four calls a run, so 1 extra run gives 8 and 128 gives 129 * 4 = 516.
  // The counts are those of a byte lowered and then tested as signed: 128 becomes 127 and goes on,
  // 200 becomes 199, which is negative, and ends after one run. 255 repeats without end, unless
  // kind_image_a is set, where kind_byte_3 gives the 3 calls.
  for (const Case& k : {Case{0, 0, 0, 4}, Case{1, 0, 0, 8}, Case{200, 0, 0, 4}, Case{128, 0, 0, 516},
                        Case{255, 0, 0, 0}, Case{255, mover_state::kind_image_a, 3, 3}}) {
    FreshMachine<MoverMotion<L>> f;
    f.place_mover(0, 300, 400);
    f.set16(0, Mover::image, 100);
    f.set16(0, Mover::image_end, 104);
    f.set8(0, Mover::byte_48, k.runs);
    f.set8(0, Mover::state_flags, k.state);
    f.set8(0, Mover::kind_byte_3, k.kind_byte_3);
    f.set8(0, Mover::event_age, 127);
    f.set_dword(f.mover(0) + Mover::event_routine, MoverMotion<L>::routine);
    // 600 calls are enough to tell the 516 of the longest finite case from the endless one.
    EXPECT_EQ(f.calls_until_end(L::advance_mover_animation, 600), k.ends_on) << int{k.runs};
    // The image-a end never calls the event routine.
    EXPECT_EQ(f.routine_calls().size(), k.ends_on && !k.state ? 1u : 0u) << int{k.runs};
  }
}

TYPED_TEST(MoverMotion, TheAnimationsEndCallsOnlyAnEventRoutineInsideTheGamesCode) {
  using L = TypeParam;
  // Both bounds are exclusive: the main entry itself and the window's end are refused just like 0
  // and a far address. The refusal concerns only the call, and the mover is still freed with CF
  // set.
  for (const u32 address : {0u, L::main_routine_entry, L::event_routine_window_end, 0x7FFF0000u}) {
    FreshMachine<MoverMotion<L>> f;
    f.place_mover(0, 300, 400);
    // An end image of 1 lets the very first call reach the end.
    f.set16(0, Mover::image_end, 1);
    f.set8(0, Mover::event_age, 127);
    f.set_dword(f.mover(0) + Mover::event_routine, address);
    f.step(L::advance_mover_animation, 0);
    EXPECT_EQ(f.t.c.cf, 1);
    EXPECT_EQ(f.field16(0, Mover::x), free_record);
    EXPECT_TRUE(f.t.calls().empty()) << std::hex << address;
  }
  // One-shot movers are the next routine's.
  this->place_mover(0, 300, 400);
  this->set8(0, Mover::flags, mover_flags::one_shot);
  this->step(L::advance_mover_animation, 0);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->field8(0, Mover::frame), 0);
}

// The counter runs down from 16 and returns to 16 instead of reaching 0. Double speed takes 2 at a
// time, so 16, 14 and so on to 2 makes eight calls.
TYPED_TEST(MoverMotion, TheCycleCountsSixteenCallsOrEightAtDoubleSpeed) {
  using L = TypeParam;
  struct Case {
    u8 before, state, speed, after;
  };
  // An odd count at double speed passes below zero, and 1 - 2 must also give 16. A standing mover
  // counts by 1 even when byte_55 is set.
  for (const Case& k : {Case{16, 0, 0, 15}, Case{1, 0, 0, 16}, Case{16, 0, 1, 14}, Case{3, 0, 1, 1},
                        Case{1, 0, 1, 16}, Case{16, mover_state::standing, 1, 15}, Case{2, 0, 1, 16}}) {
    this->place_mover(0, 1, 1);
    this->set8(0, Mover::byte_57, k.before);
    this->set8(0, Mover::state_flags, k.state);
    this->set8(0, Mover::byte_55, k.speed);
    const CpuState before = this->step(L::count_mover_cycle, 0);
    EXPECT_EQ(this->field8(0, Mover::byte_57), k.after) << int{k.before} << " " << int{k.speed};
    this->expect_kept(before, kept_registers::all);
  }
}

TYPED_TEST(MoverMotion, AMoverStepsAlongItsHeadingFromTheStepTable) {
  using L = TypeParam;
  // The y step is read one byte after the x step, so heading index 15 needs a seventeenth byte.
  // Writing k - 8 makes each step tell which byte it came from: 0xF0 reads bytes 15 and 16, giving
  // 7 and 8.
  for (u32 k = 0; k < 17; ++k) this->set_byte(L::direction_step_table + k, static_cast<u8>(k - 8));
  struct Case {
    u8 mode, flags, state, speed, direction;
    u8 cf;
    u16 x, y;
  };
  // Direction 0x30 reads bytes 3 and 4: steps -5 and -4.
  for (const Case& k : {Case{0, mover_flags::walks, 0, 0, 0x30, 0, 95, 196},
                        Case{0, mover_flags::walks, 0, 1, 0x3F, 0, 90, 192},
                        Case{4, 0, mover_state::standing, 0, 0x30, 0, 95, 196},
                        Case{0, mover_flags::walks, mover_state::standing, 0, 0x30, 0, 100, 200},
                        Case{0, 0, 0, 0, 0x30, 1, 100, 200}, Case{0, mover_flags::walks, 0, 0, 0xF0, 0, 107, 208}}) {
    // The low four bits of the heading are ignored, as 0x3F steps like 0x30, and speed 1 doubles
    // the step: 100 - 10 = 90. Standing holds a walking mover still without carry, but not one of
    // mode 4; a mover that neither walks nor has mode 4 gives CF.
    this->place_mover(0, 100, 200);
    this->set8(0, Mover::mode, k.mode);
    this->set8(0, Mover::flags, k.flags);
    this->set8(0, Mover::state_flags, k.state);
    this->set8(0, Mover::byte_55, k.speed);
    this->set8(0, Mover::direction, k.direction);
    const CpuState before = this->step(L::step_mover_along_direction, 0);
    EXPECT_EQ(this->t.c.cf, k.cf);
    EXPECT_EQ(this->field16(0, Mover::x), k.x) << int{k.mode} << " " << std::hex << int{k.direction};
    EXPECT_EQ(this->field16(0, Mover::y), k.y);
    this->expect_kept(before, kept_registers::edx | kept_registers::esi | kept_registers::edi | kept_registers::ebp);
  }
}

TYPED_TEST(MoverMotion, AModeTwoMoverOnItsGroundBecomesAMapSprite) {
  using L = TypeParam;
  struct Case {
    u8 mode, cycle, cell;
    bool replaced;
  };
  // 0x89 is code 9 with the top bit set, so the cell has to be masked to seven bits before it is
  // compared. Codes 9 and 38 count as ground, and only at cycle 16.
  for (const Case& k : {Case{2, 16, 0x89, true}, Case{2, 16, 38, true}, Case{2, 15, 9, false},
                        Case{2, 16, 10, false}, Case{1, 16, 9, false}}) {
    FreshMachine<MoverMotion<L>> f;
    f.place_mover(0, 300, 400);
    f.set8(0, Mover::mode, k.mode);
    f.set8(0, Mover::byte_57, k.cycle);
    f.set_byte(f.cell(300 / 16, 400 / 16), k.cell);
    const CpuState before = f.step(L::replace_mover_with_map_sprite, 0);
    EXPECT_EQ(f.t.c.cf, k.replaced ? 1 : 0) << std::hex << int{k.cell};
    EXPECT_EQ(f.field16(0, Mover::x), k.replaced ? free_record : 300);
    const auto sprites = f.calls_of(L::start_map_sprite_at_point);
    ASSERT_EQ(sprites.size(), k.replaced ? 1u : 0u);
    if (k.replaced) {
      EXPECT_EQ(sprites[0].eax & 0xFFFF, 300u);
      EXPECT_EQ(sprites[0].ebx & 0xFFFF, 400u);
    }
    f.expect_kept(before, kept_registers::ecx | kept_registers::edx | kept_registers::esi | kept_registers::edi |
                              kept_registers::ebp);
  }
}

// The spot test leaves the mover's x in working_point_x. The 7 put there first shows that mode 1
// returns before any of that work, not merely with CF clear.
TYPED_TEST(MoverMotion, TheSpotTestSkipsModeOne) {
  using L = TypeParam;
  this->set_spot(3, 300, 400);
  for (const auto& [mode, cf] : {std::pair<u8, u8>{0, 1}, {1, 0}}) {
    this->put(L::working_point_x, 7);
    this->place_mover(0, 300, 400);
    this->set8(0, Mover::mode, mode);
    this->step(L::test_mover_on_spot, 0);
    EXPECT_EQ(this->t.c.cf, cf);
    EXPECT_EQ(this->get(L::working_point_x), mode == 1 ? 7 : 300);
  }
}

// CF set means the mover pauses, by standing for a while or by waiting on its countdown; CF clear
// means it turns, with AL as the amount.
TYPED_TEST(MoverMotion, APauseStandsWaitsOrTurns) {
  using L = TypeParam;
  struct Case {
    u16 image_c;
    u8 state, frame, direction;
    std::vector<u16> randoms;
    u8 cf;
    u16 ax;
    u8 state_after, frame_after, cycle_after, countdown_after;
    u32 draws;
  };
  const u8 standing = mover_state::standing;
  // A wait is the draw plus 1: 6 gives a countdown of 7 and sets the cycle back to 16. Standing
  // takes three draws, and its cycle of 6 is twice the 3 that random_between answers. With
  // no_standing set, frame 2 draws nothing and frame 0 can only wait.
  for (const Case& k : {Case{0xFFFF, mover_state::turns_down, 0, 0, {}, 0, 32, 0, 0, 9, 0, 0},
                        Case{700, 0, 0, 64, {1, 2}, 1, 2, standing, 2, 6, 0, 3},
                        Case{700, 0, 2, 128, {1, 5}, 1, 5, standing, 0, 6, 0, 3},
                        Case{700, 0, 0, 32, {1, 6}, 1, 7, 0, 0, 16, 7, 2},
                        Case{700, 0, 0, 64, {16, 0}, 0, 0, 0, 0, 9, 0, 2},
                        Case{700, mover_state::no_standing, 2, 0, {}, 0, 0x99, 1, 2, 9, 0, 0},
                        Case{700, mover_state::no_standing, 0, 0, {4}, 1, 5, 1, 0, 16, 5, 1}}) {
    FreshMachine<MoverMotion<L>> f;
    f.place_mover(0, 1, 1);
    f.set16(0, Mover::kind_image_c, k.image_c);
    f.set8(0, Mover::state_flags, k.state);
    f.set8(0, Mover::frame, k.frame);
    f.set8(0, Mover::direction, k.direction);
    f.set8(0, Mover::byte_57, 9);
    f.randoms.assign(k.randoms.begin(), k.randoms.end());
    f.t.poison_registers();
    f.t.c.esi = f.mover(0);
    // The 0x99 in AX must come back untouched when no_standing is set at frame 2, since no number
    // is drawn there.
    f.t.c.eax = 0x77770099;
    f.run(L::choose_mover_pause);
    EXPECT_EQ(f.t.c.cf, k.cf) << int{k.direction};
    // With image 0xFFFF only AL is compared, as that case settles the turn amount of 32 and leaves
    // AH open.
    EXPECT_EQ(k.image_c == 0xFFFF ? recomp::al(f.t.c) : recomp::ax(f.t.c), k.ax) << int{k.direction};
    EXPECT_EQ(f.field8(0, Mover::state_flags), k.state_after);
    EXPECT_EQ(f.field8(0, Mover::frame), k.frame_after);
    EXPECT_EQ(f.field8(0, Mover::byte_57), k.cycle_after);
    EXPECT_EQ(f.field8(0, Mover::countdown), k.countdown_after);
    // Counts both random routines together, so a needless draw, which would shift the later ones,
    // fails here.
    EXPECT_EQ(f.calls_of(L::random_next).size() + f.calls_of(L::random_between).size(), k.draws);
    if (k.state_after & standing) {
      const auto between = f.calls_of(L::random_between);
      ASSERT_EQ(between.size(), 1u);
      EXPECT_EQ(between[0].ebx & 0xFFFF, 2u);
      EXPECT_EQ(between[0].ecx & 0xFFFF, 4u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
