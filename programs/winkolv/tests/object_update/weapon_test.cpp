// The weapon: phase level and step, the fire cycle, the shot at a target,
// readying and standing down, and the reaction to another object.
#include <vector>

#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

// Drives the weapon routines of one object on the simulated machine, mostly one call per tick, and
// checks the bytes they leave in its queued record. Cycle, readiness and timer form the state
// machine that the cycle step advances and that readying and standing down redirect; the phase
// byte runs beside it with its own step. A ready weapon searches for a target and hands its index
// to the shot, which borrows fields of the firing object for the attack and puts them back. The
// reaction to another object ends in readying, in standing down or in nothing. Weapon supplies
// setters and checks for the cycle state.
template <class L>
class Weapon : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  static constexpr u32 target = ReleaseHarness<L>::record(31);  // index 30
  // Kind 6 has a fire cycle; several other kinds are skipped by the cycle step.
  Weapon() { this->set_object_byte(ObjectRecord::kind, 6); }

  // The cycle's state: cycle, readiness, timer.
  void cycle_state(u8 cycle, u8 readiness, u8 timer) {
    // 1 is readying, 0xFF standing down and 0 steady, whether the weapon is up or down.
    this->set_queued_byte(QueuedRecord::cycle, cycle);
    // 0xFF is fully down, 0 to 2 are the stages between, 3 is ready and 4 means a shot was just
    // fired.
    this->set_queued_byte(QueuedRecord::readiness, readiness);
    // The wait before readiness starts to rise, and later the wait between shots. Standing down
    // leaves it alone.
    this->set_queued_byte(QueuedRecord::cycle_timer, timer);
  }
  void expect_cycle_state(u8 cycle, u8 readiness, u8 timer, const char* when) {
    EXPECT_EQ(this->queued_byte(QueuedRecord::cycle), cycle) << when;
    EXPECT_EQ(this->queued_byte(QueuedRecord::readiness), readiness) << when;
    EXPECT_EQ(this->queued_byte(QueuedRecord::cycle_timer), timer) << when;
  }
};

TYPED_TEST_SUITE(Weapon, Releases);

// The high half of the byte is a signed step and the low half a level, kept within 0 to 2. 0x10
// climbs by one to 0x12 and stays; 0xE1 has step -2, and 1 - 2 is held at 0, giving 0xE0. A level
// already out of range is pulled in even with step 0, so 0x07 becomes 0x02.
TYPED_TEST(Weapon, PhaseLevelMovesByItsStepAndStaysInRange) {
  using L = TypeParam;
  const std::vector<std::vector<u8>> runs = {
      {0x10, 0x11, 0x12, 0x12}, {0xF2, 0xF1, 0xF0, 0xF0}, {0x07, 0x02, 0x02}, {0xE1, 0xE0}, {0x01, 0x01}};
  for (const auto& run : runs) {
    this->set_queued_byte(QueuedRecord::phase, run[0]);
    for (size_t i = 1; i < run.size(); ++i) {
      // Cleared so that the check below proves the routine loads the record pointer itself.
      this->t.c.edi = 0;
      this->run(L::step_weapon_phase);
      EXPECT_EQ(this->queued_byte(QueuedRecord::phase), run[i]) << std::hex << int(run[0]) << " tick " << i;
      EXPECT_EQ(this->t.c.edi, UpdateFixture<L>::queued);
      // AL returns the step sign-extended, 0xFF for a byte of 0xF2. The first byte of a run serves
      // for all its ticks because the step half never changes.
      EXPECT_EQ(this->t.c.eax & 0xFF, static_cast<u8>(static_cast<i8>(run[0]) >> 4));
      // BL is the new byte and BH its step half in place: 0x11 gives 0x1011.
      EXPECT_EQ(this->t.c.ebx & 0xFFFF, static_cast<u32>(run[i] | (run[i] & 0xF0) << 8));
    }
  }
}

// Only the high half is replaced: 0x12 becomes 0xF2 with its level of 2 kept. The general entry
// takes the new step from the high half of AH, and the level of 5 stays, since the range is
// applied by the phase step and not here. The other two entries bring their own step, so an AH of
// 0 doesn't matter to them.
TYPED_TEST(Weapon, PhaseStepEntriesChangeOnlyTheStep) {
  using L = TypeParam;
  struct Case {
    recomp::Routine entry;
    u8 ah, before, after;
  };
  const Case cases[] = {{L::start_weapon_phase_up, 0, 0xF1, 0x11},
                        {L::start_weapon_phase_down, 0, 0x12, 0xF2},
                        {L::set_weapon_phase_step, 0x30, 0x05, 0x35}};
  for (const Case& k : cases) {
    this->set_queued_byte(QueuedRecord::phase, k.before);
    this->t.c.eax = 0x12340000u | k.ah << 8;
    this->t.c.ecx = 0x5555;
    this->run(k.entry);
    EXPECT_EQ(this->queued_byte(QueuedRecord::phase), k.after);
    EXPECT_EQ(this->t.c.eax & 0xFF, k.after);
    EXPECT_EQ(this->t.c.edi, UpdateFixture<L>::queued);
    EXPECT_EQ(this->t.c.ecx, 0x5555u);
  }
}

// With the pointer at -1, both routines must work on the fallback record. Standing down also
// returns its address in EDI, where it would otherwise return the queued record.
TEST(WeaponWin, WeaponRoutinesUseTheFallbackRecordForAMissingOne) {
  using L = Win;
  Weapon<L> f;
  f.set_dword(UpdateFixture<L>::object + ObjectRecord::queued_record, 0xFFFFFFFFu);
  const u32 fallback = L::fallback_queued_record;
  f.set_byte(fallback + QueuedRecord::phase, 0x10);
  f.run(L::step_weapon_phase);
  EXPECT_EQ(f.byte(fallback + QueuedRecord::phase), 0x11);
  f.run(L::stand_down_object_weapon);
  EXPECT_EQ(f.byte(fallback + QueuedRecord::cycle), 0xFF);
  EXPECT_EQ(f.t.c.edi, fallback);
}

// The wait is 100 minus the rate, cut to a byte: a rate of 110 gives -10, stored as 246. Only AL
// changes, which is why EAX starts with a low byte of 0 and a marked upper part.
TYPED_TEST(Weapon, ReloadWaitIsAHundredLessTheFireRate) {
  using L = TypeParam;
  for (const auto& [rate, wait] : {std::pair<u8, u8>{30, 70}, {100, 0}, {110, 246}, {228, 128}}) {
    this->t.c.edi = UpdateFixture<L>::queued;
    this->t.c.eax = 0xABCDEF00u;
    this->set_queued_byte(QueuedRecord::fire_rate, rate);
    this->run(L::reload_weapon_timer);
    EXPECT_EQ(this->queued_byte(QueuedRecord::cycle_timer), wait);
    EXPECT_EQ(this->t.c.eax, 0xABCDEF00u | wait);
  }
}

TYPED_TEST(Weapon, KindsWithoutAFireCycleAreLeftAlone) {
  using L = TypeParam;
  for (const u8 kind : {34, 32, 27, 36, 38}) {
    Weapon<L> f;
    f.set_object_byte(ObjectRecord::kind, kind);
    // For these kinds the step leaves before the reaction countdown too, so 5 must stay 5.
    f.set_object_byte(ObjectField::reaction_countdown, 5);
    // A state that would move on at once for other kinds: readying with no wait left raises
    // readiness from 0 to 1.
    f.cycle_state(1, 0, 0);
    f.run(L::step_weapon_cycle);
    EXPECT_EQ(f.object_byte(ObjectField::reaction_countdown), 5);
    f.expect_cycle_state(1, 0, 0, "skipped kind");
  }
  // Kind 6, for contrast: the countdown drops by one per tick and rests at 0.
  Weapon<L> f;
  for (const auto& [before, after] : {std::pair<u8, u8>{0, 0}, {1, 0}, {9, 8}}) {
    f.set_object_byte(ObjectField::reaction_countdown, before);
    f.run(L::step_weapon_cycle);
    EXPECT_EQ(f.object_byte(ObjectField::reaction_countdown), after);
  }
}

// Nine ticks in all. The timer runs from 5 to 0 while readiness stays 0xFF, then readiness rises
// by one per tick, wrapping from 0xFF to 0 first. Reaching 3 ends the readying and loads the
// reload wait, 100 - 60 = 40.
TYPED_TEST(Weapon, ReadyingTakesFiveTicksOfWaitAndFourOfRising) {
  using L = TypeParam;
  this->cycle_state(1, 0xFF, 5);
  this->set_queued_byte(QueuedRecord::fire_rate, 60);
  const u8 timers[] = {4, 3, 2, 1, 0};
  for (const u8 timer : timers) {
    this->run(L::step_weapon_cycle);
    this->expect_cycle_state(1, 0xFF, timer, "waiting");
  }
  const u8 readiness[] = {0, 1, 2};
  for (const u8 r : readiness) {
    this->run(L::step_weapon_cycle);
    EXPECT_EQ(this->queued_byte(QueuedRecord::readiness), r);
    EXPECT_EQ(this->queued_byte(QueuedRecord::cycle), 1);
  }
  this->run(L::step_weapon_cycle);
  this->expect_cycle_state(0, 3, 40, "ready with the reload wait");
  // The tick that makes the weapon ready doesn't yet search for a target.
  EXPECT_TRUE(this->calls().empty());
}

// Readiness falls from the first tick on; the timer of 25 is neither waited for nor changed. Going
// below 0 gives 0xFF, and that tick returns the cycle to 0 and turns the phase step to -1.
TYPED_TEST(Weapon, StandingDownFromReadyTakesFourTicksThenThePhaseGoesDown) {
  using L = TypeParam;
  this->cycle_state(0xFF, 3, 25);
  this->set_queued_byte(QueuedRecord::phase, 0x12);
  for (const u8 r : {2, 1, 0}) {
    this->run(L::step_weapon_cycle);
    this->expect_cycle_state(0xFF, r, 25, "standing down");
  }
  this->run(L::step_weapon_cycle);
  this->expect_cycle_state(0, 0xFF, 25, "down");
  // Only the step changes here, so the level is still 2; later phase steps bring it down.
  EXPECT_EQ(this->queued_byte(QueuedRecord::phase), 0xF2);
}

// Readiness 4 lasts one tick, which returns it to 3 and loads 100 - 90 = 10. In the steady cycle a
// readiness below 3 is simply left, with its timer stopped at 7: nothing rises until readying sets
// the cycle to 1.
TYPED_TEST(Weapon, SteadyCycleReloadsAfterAShotAndWaitsWhenDown) {
  using L = TypeParam;
  this->set_queued_byte(QueuedRecord::fire_rate, 90);
  this->cycle_state(0, 4, 0);
  this->run(L::step_weapon_cycle);
  this->expect_cycle_state(0, 3, 10, "after a shot");
  for (const u8 r : {0xFF, 0, 2}) {
    this->cycle_state(0, r, 7);
    this->run(L::step_weapon_cycle);
    this->expect_cycle_state(0, r, 7, "down or readying");
  }
}

// The search happens when the timer's decrement gives a negative byte, so 0 searches, while 0x80
// turns into 127 and waits. A found target is fired at if its distance is at most the range, read
// as signed, and twice the distance is at most the reach. Each failing case satisfies the other
// condition: distance 21 doubles to 42, within 60 in the range case but past 41 in the reach case.
TYPED_TEST(Weapon, ReadyWeaponSearchesItsFacingAndFiresInRangeAndReach) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 timer;
    u8 index, distance, range, reach;
    bool searched, fired;
  };
  const Case cases[] = {
      {"timer running", 1, 7, 10, 20, 40, false, false},
      {"timer passing -128 to 127 pauses", 0x80, 7, 10, 20, 40, false, false},
      {"no target", 0, 255, 10, 20, 40, true, false},
      {"at the range", 0, 7, 20, 20, 40, true, true},
      {"one past the range", 0, 7, 21, 20, 60, true, false},
      {"range read signed", 0, 7, 10, 0x80, 60, true, false},
      {"twice the distance at the reach", 0, 7, 20, 30, 40, true, true},
      {"twice the distance past the reach", 0, 7, 21, 30, 41, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Weapon<L> f;
    f.cycle_state(0, 3, k.timer);
    f.set_queued_byte(QueuedRecord::facing, 6);
    f.set_queued_byte(QueuedRecord::range, k.range);
    f.set_queued_byte(QueuedRecord::shot_byte, 0x5A);
    f.set_object_byte(ObjectField::reach, k.reach);
    f.set_object_byte(ObjectRecord::direction, 2);
    // The search looks along the object's direction byte, so the weapon's facing must be in it
    // during the call, with AL = 0. The object's own direction of 2 has to be back afterwards,
    // whether or not a shot follows.
    f.stub(L::find_target_in_direction, {.body = [&k](CpuState& c) {
             EXPECT_EQ(recomp::rd8(c, F::object + ObjectRecord::direction), 6);
             EXPECT_EQ(recomp::al(c), 0);
             recomp::set_dh(c, k.index);
             recomp::set_dl(c, k.distance);
           },
                                               .kept = kept_registers::all & ~kept_registers::eax});
    f.stub_all({L::add_unit_to_id_list, L::fire_weapon_at_object});
    f.run(L::step_weapon_cycle);
    std::vector<u32> expected;
    if (k.searched) expected.push_back(L::find_target_in_direction.address);
    if (k.fired) {
      expected.push_back(L::add_unit_to_id_list.address);
      expected.push_back(L::fire_weapon_at_object.address);
      // The found index travels in DH from the search to the shot, past the list call in between.
      EXPECT_EQ(f.calls_of(L::fire_weapon_at_object)[0].edx >> 8 & 0xFF, k.index);
    }
    EXPECT_EQ(f.calls(), expected);
    EXPECT_EQ(f.object_byte(ObjectRecord::direction), 2);
    // A search without a shot leaves readiness at 3, so the weapon remains ready.
    EXPECT_EQ(f.queued_byte(QueuedRecord::readiness), k.fired ? 4 : 3);
    EXPECT_EQ(f.object_byte(ObjectField::shot_byte), k.fired ? 0x5A : 0);
    EXPECT_EQ(f.queued_byte(QueuedRecord::alert_countdown), k.fired ? alert_ticks : 0);
    EXPECT_EQ(f.t.c.ebp, F::object);
  }
}

// Readying starts the rise only if the weapon isn't already rising and readiness is below 3; a
// weapon caught standing down at 2 turns round and waits 5 ticks again. Standing down has no
// effect when already under way or when readiness is still 0xFF, so a readying that is in its
// first wait goes on.
TYPED_TEST(Weapon, ReadyingAndStandingDownByState) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u8 cycle, readiness;
    u8 cycle_after, timer_after;
    bool phase_up;
  };
  const Case cases[] = {
      {L::ready_object_weapon, 1, 0, 1, 9, false},      {L::ready_object_weapon, 0, 3, 0, 9, false},
      {L::ready_object_weapon, 0xFF, 4, 0xFF, 9, false}, {L::ready_object_weapon, 0xFF, 2, 1, 5, true},
      {L::ready_object_weapon, 0, 0xFF, 1, 5, true},     {L::stand_down_object_weapon, 0xFF, 2, 0xFF, 9, false},
      {L::stand_down_object_weapon, 1, 0xFF, 1, 9, false}, {L::stand_down_object_weapon, 0, 0, 0xFF, 25, false},
      {L::stand_down_object_weapon, 1, 3, 0xFF, 25, false},
  };
  for (const Case& k : cases) {
    Weapon<L> f;
    f.cycle_state(k.cycle, k.readiness, 9);
    f.set_queued_byte(QueuedRecord::phase, 0x01);
    f.t.c.eax = 0x11112222;
    f.t.c.edi = 0x33334444;
    f.run(k.routine);
    const bool ready = k.routine.address == L::ready_object_weapon.address;
    SCOPED_TRACE(::testing::Message() << (ready ? "ready " : "stand down ") << int(k.cycle) << "/" << int(k.readiness));
    EXPECT_EQ(f.queued_byte(QueuedRecord::cycle), k.cycle_after);
    EXPECT_EQ(f.queued_byte(QueuedRecord::cycle_timer), k.timer_after);
    EXPECT_EQ(f.queued_byte(QueuedRecord::readiness), k.readiness);
    // Standing down leaves the phase as it is; its step turns only when the cycle has brought the
    // weapon fully down.
    EXPECT_EQ(f.queued_byte(QueuedRecord::phase), k.phase_up ? 0x11 : 0x01);
    // Readying renews the alert in every case, even where it changes nothing else.
    EXPECT_EQ(f.queued_byte(QueuedRecord::alert_countdown), ready ? alert_ticks : 0);
    EXPECT_EQ(f.t.c.eax, 0x11112222u);
    // The two differ for their callers: readying restores EDI, while standing down leaves the
    // queued record in it.
    EXPECT_EQ(f.t.c.edi, ready ? 0x33334444u : UpdateFixture<L>::queued);
  }
}

// Modes 1 and 2 stand the weapon down and mode 3 readies it, without a draw. Mode 0, and kinds 22
// and 34 whatever their mode, go by random draws instead, and only while the other object's
// countdown is 0. Either draw succeeding readies the weapon, both failing stands it down, and the
// countdown is then set to 136 so the draws aren't repeated at once.
TYPED_TEST(Weapon, ReactionToAnotherObjectByItsKindModeAndDraws) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  enum Result { none, ready, stand_down };
  struct Case {
    const char* name;
    u8 kind, mode, countdown;
    std::vector<bool> draws;  // carry of each draw, in order
    Result result;
    u8 countdown_after;
  };
  const Case cases[] = {
      {"mode 1", 6, 1, 0, {}, stand_down, 0},
      {"mode 2", 6, 2, 0, {}, stand_down, 0},
      {"mode 3", 6, 3, 0, {}, ready, 0},
      {"mode 0, countdown running", 6, 0, 5, {}, none, 5},
      {"kind 34 in mode 1, countdown running", 34, 1, 5, {}, none, 5},
      {"kind 22 in mode 3, first draw", 22, 3, 0, {true}, ready, 136},
      {"mode 0, second draw", 6, 0, 0, {false, true}, ready, 136},
      {"mode 0, no draw", 6, 0, 0, {false, false}, stand_down, 136},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Weapon<L> f;
    const u32 other = Weapon<L>::target;
    f.set_byte(other + ObjectRecord::kind, k.kind);
    f.set_byte(other + ObjectRecord::mode, k.mode);
    f.set_byte(other + ObjectField::reaction_countdown, k.countdown);
    // The draws use the other object's threshold: 100 for the first and 100 - 30 = 70 for the
    // second.
    f.set_byte(other + ObjectField::draw_threshold, 100);
    size_t draw = 0;
    f.stub(L::random_pick_with_mask, {.body = [&](CpuState& c) {
             EXPECT_EQ(recomp::rd8(c, other + ObjectField::draw_threshold), draw == 0 ? 100 : 70);
             // A draw beyond those listed makes at() throw, so an empty list also proves that no
             // draw is made.
             c.cf = k.draws.at(draw++);
           },
                                      .kept = kept_registers::all & ~kept_registers::eax});
    f.stub_all({L::ready_object_weapon, L::stand_down_object_weapon});
    f.t.c.esi = other;
    f.t.c.ebx = 0x1234;
    f.t.c.edi = 0x5678;
    f.run(L::react_weapon_to_object);
    EXPECT_EQ(draw, k.draws.size());
    const auto picks = f.calls_of(L::random_pick_with_mask);
    if (picks.size() == 2) {
      // The first draw is made for the weapon's own object and the second for the other one, so
      // EBP has to be switched and then restored.
      EXPECT_EQ(picks[0].ebp, F::object);
      EXPECT_EQ(picks[1].ebp, other);
    }
    EXPECT_EQ(f.calls_of(L::ready_object_weapon).size(), k.result == ready ? 1u : 0u);
    EXPECT_EQ(f.calls_of(L::stand_down_object_weapon).size(), k.result == stand_down ? 1u : 0u);
    EXPECT_EQ(f.byte(other + ObjectField::reaction_countdown), k.countdown_after);
    // The lowered threshold exists only during the second draw.
    EXPECT_EQ(f.byte(other + ObjectField::draw_threshold), 100);
    EXPECT_EQ(f.t.c.ebp, F::object);
    EXPECT_EQ(f.t.c.esi, other);
    EXPECT_EQ(f.t.c.ebx, 0x1234u);
    EXPECT_EQ(f.t.c.edi, 0x5678u);
  }
}

// The subtraction is signed and held at 0: 20 - 30 is negative, and 200 less 30 is 170, which
// reads as -86, so both draw with 0. The original byte has to come back in each case, even where
// the lowered value can't be turned back into it.
TYPED_TEST(Weapon, SecondDrawLowersTheThresholdByThirtyOrToZero) {
  using L = TypeParam;
  for (const auto& [threshold, used] : {std::pair<u8, u8>{100, 70}, {20, 0}, {200, 0}, {30, 0}}) {
    Weapon<L> f;
    static constexpr u32 other = Weapon<L>::target;
    f.set_byte(other + ObjectField::draw_threshold, threshold);
    std::vector<u8> seen;
    f.stub(L::random_pick_with_mask, {.body = [&](CpuState& c) {
             seen.push_back(recomp::rd8(c, other + ObjectField::draw_threshold));
             c.cf = false;
           }});
    f.stub_all({L::stand_down_object_weapon});
    f.t.c.esi = other;
    f.run(L::react_weapon_to_object);
    EXPECT_EQ(seen, (std::vector<u8>{threshold, used}));
    EXPECT_EQ(f.byte(other + ObjectField::draw_threshold), threshold);
  }
}

// The shot sets the target group's timer, checks whether the launch is allowed, handles the sound
// and then launches. A group receives the attacker's index, its copy and the report byte only if
// its attacker byte was 255, so a later shot doesn't replace the first attacker. Carry from the
// group call means the target has no group, and then nothing is marked even though the byte is
// 255.
TYPED_TEST(Weapon, ShotMarksTheTargetsGroupAndPutsTheFiringObjectBack) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    bool grouped;
    u8 attacker_before;
    bool on_screen;
  };
  const Case cases[] = {{"no group, off screen", false, 255, false},
                        {"group without attacker, on screen", true, 255, true},
                        {"group with an attacker", true, 4, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Weapon<L> f;
    const u32 o = F::object;
    const u32 group = f.group(9);
    f.put(L::acting_object_index, 11);
    f.set_byte(group + GroupField::attacker, k.attacker_before);
    f.set_byte(o + ObjectField::draw_threshold, 0x43);
    f.set_byte(o + ObjectRecord::direction, 5);
    f.set_word(o + ObjectField::facing_words, 0x1111);
    f.set_word(o + ObjectField::facing_words + 2, 0x2222);
    f.set_word(o + ObjectField::facing_words + 4, 0x3333);
    f.set_byte(o + ObjectField::attack_target, 0x77);
    f.set_byte(o + ObjectField::group_report_byte, 0x66);
    f.set_word(o + ObjectRecord::x, 300);
    f.set_word(o + ObjectRecord::y, 400);
    f.set_queued_byte(QueuedRecord::attack_kind, 0x19);
    f.put(L::pending_combat_sound, 0);
    // A marker that must survive when the object is off screen, since no sound position is stored
    // then.
    f.put(L::pending_combat_sound_x, 0x999);
    f.stub(L::set_group_timer_75, {.body = [&](CpuState& c) {
             c.cf = !k.grouped;
             if (k.grouped) {
               c.ebx = group;
               recomp::wr8(c, group + GroupRecord::countdown, 75);
             }
           }});
    f.stub(L::check_shot_launch_allowed, {.body = [](CpuState& c) { c.cf = false; }});
    f.stub(L::is_on_screen, {.body = [&](CpuState& c) {
             c.cf = !k.on_screen;
             if (k.on_screen) put(c, L::last_onscreen_x, 123);
           }});
    // During the launch the object's fields carry the shot's data: the target index in the third
    // facing word, the attack kind from the queued record, and the threshold divided by four, 0x43
    // to 0x10.
    f.stub(L::launch_object_attack, {.body = [&](CpuState& c) {
             EXPECT_EQ(recomp::rd16(c, o + ObjectField::facing_words + 4), 30);
             EXPECT_EQ(recomp::rd8(c, o + ObjectField::attack_target), 0x19);
             EXPECT_EQ(recomp::rd8(c, o + ObjectField::draw_threshold), 0x10);
             EXPECT_EQ(get(c, L::attack_sound_handled), k.on_screen ? 1 : 0);
             // The attack turns the object and rewrites its facing words.
             recomp::wr8(c, o + ObjectRecord::direction, 1);
             // Overwriting these fields and keeping no register shows that the shot restores them
             // from its own saved copies and doesn't count on the attack leaving them alone.
             recomp::wr16(c, o + ObjectField::facing_words, 0xAAAA);
             recomp::wr16(c, o + ObjectField::facing_words + 4, 0xBBBB);
             recomp::wr8(c, o + ObjectField::draw_threshold, 0);
           },
                                     .kept = kept_registers::none});
    // The target index is in DH; the 0x99 in DL must not affect which record is chosen.
    f.t.c.edx = 30 << 8 | 0x99;
    f.run(L::fire_weapon_at_object);
    EXPECT_EQ(f.calls(), f.addresses({L::set_group_timer_75, L::check_shot_launch_allowed, L::is_on_screen,
                                      L::launch_object_attack}));
    EXPECT_EQ(f.calls_of(L::set_group_timer_75)[0].esi, Weapon<L>::target);
    const auto check = f.calls_of(L::check_shot_launch_allowed)[0];
    EXPECT_EQ(check.eax & 0xFFFF, 300u);
    EXPECT_EQ(check.ebx & 0xFFFF, 400u);
    const bool marks = k.grouped && k.attacker_before == 255;
    EXPECT_EQ(f.byte(group + GroupField::attacker), marks ? 11 : k.attacker_before);
    EXPECT_EQ(f.byte(group + GroupField::attacker_copy), marks ? 11 : 0);
    EXPECT_EQ(f.byte(group + GroupField::report_byte), marks ? 0x66 : 0);
    EXPECT_EQ(f.byte(group + GroupRecord::countdown), k.grouped ? 75 : 0);
    EXPECT_EQ(f.get(L::pending_combat_sound), k.on_screen ? 1 : 0);
    EXPECT_EQ(f.get(L::pending_combat_sound_x), k.on_screen ? 123 : 0x999);
    // The flag is up only for the length of the launch and is down again even after a shot on
    // screen.
    EXPECT_EQ(f.get(L::attack_sound_handled), 0);
    EXPECT_EQ(f.byte(o + ObjectField::draw_threshold), 0x43);
    EXPECT_EQ(f.byte(o + ObjectRecord::direction), 5);
    EXPECT_EQ(f.word(o + ObjectField::facing_words), 0x1111);
    EXPECT_EQ(f.word(o + ObjectField::facing_words + 2), 0x2222);
    EXPECT_EQ(f.word(o + ObjectField::facing_words + 4), 0x3333);
    EXPECT_EQ(f.byte(o + ObjectField::attack_target), 0x77);
    EXPECT_EQ(f.t.c.ebp, o);
  }
}

TYPED_TEST(Weapon, TargetIndexZeroIsTheFirstRecord) {
  using L = TypeParam;
  this->stub_carry(L::set_group_timer_75, true);
  this->stub_all({L::check_shot_launch_allowed, L::launch_object_attack});
  this->stub_carry(L::is_on_screen, true);
  this->t.c.edx = 0;
  this->run(L::fire_weapon_at_object);
  // Indexes count from 0 while the harness numbers its records from 1: index 30 is record 31, and
  // index 0 is the start of the table.
  EXPECT_EQ(this->calls_of(L::set_group_timer_75)[0].esi, L::object_table);
}

// Carry clear from the launch check leads to the quartering. It is an unsigned shift: 0xFF becomes
// 0x3F, where a signed one would leave 0xFF.
TYPED_TEST(Weapon, ThresholdQuarteringKeepsEveryRegister) {
  using L = TypeParam;
  const u32 o = UpdateFixture<L>::object;
  this->set_byte(o + ObjectField::draw_threshold, 0xFF);
  this->set_word(Weapon<L>::target + ObjectRecord::x, 77);
  this->stub(L::check_shot_launch_allowed,
             {.body = [](CpuState& c) { c.cf = false; }, .kept = kept_registers::none});
  this->t.c.esi = Weapon<L>::target;
  this->t.c.eax = 1;
  this->t.c.ecx = 2;
  this->t.c.edx = 3;
  this->run(L::quarter_draw_threshold_if_clear);
  EXPECT_EQ(this->byte(o + ObjectField::draw_threshold), 0x3F);
  // The check receives the target's x in CX, read from the record in ESI.
  EXPECT_EQ(this->calls_of(L::check_shot_launch_allowed)[0].ecx & 0xFFFF, 77u);
  EXPECT_EQ(this->t.c.eax, 1u);
  EXPECT_EQ(this->t.c.ecx, 2u);
  EXPECT_EQ(this->t.c.edx, 3u);
  EXPECT_EQ(this->t.c.esi, Weapon<L>::target);
}

}  // namespace
}  // namespace kolv
