/*
 * Checks an object's shots, line attacks and attack cycle by running the emulated routines on a
 * prepared object record with their helpers stubbed. The stubs return easily told values, so the
 * coordinates and flags handed to a launch show which path was taken. The cycle tests stub the
 * shot itself and look at delay, phase, reload and what follows a finished cycle. The line attack
 * fixture builds on the shot fixture and adds sounds and the effect record. Fixture members such
 * as the launch result must be set before the run, since the stubs read them when called.
 */
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

constexpr u32 accuracy = 2, retarget_limit = 4, frame = 50, step_counter = 60, aim_x = 66, aim_y = 68,
              aim_object = 70, saved_point = 80, action_sequence = 90, flags103 = 103, reload_bonus = 117,
              attack_target = 118, reload_counter = 120;

// An attacker at (400, 300) facing 3, aiming at (520, 260), with attack
// target 9; object 7 stands at (600, 200) for it to follow.
template <class L>
class Attacks : public HandlerWorld<L> {
 public:
  static constexpr u32 followed = HandlerWorld<L>::object_at(7);

  Attacks() {
    const u32 o = this->object;
    this->set_word(o + 44, 400);
    this->set_word(o + 46, 300);
    this->set_byte(o + 57, 3);
    this->set_word(o + aim_x, 520);
    this->set_word(o + aim_y, 260);
    // 0x8000 in this word means no object is followed; a value such as 7 names the object to
    // follow.
    this->set_word(o + aim_object, 0x8000);
    this->set_byte(o + attack_target, 9);
    this->set_byte(o + accuracy, 40);
    // Both tables hold an x and a y word for a facing, 4 bytes in all, so facing 3 starts at byte
    // 12. The muzzle entry puts the shot at (400 + 5, 300 - 6) = (405, 294).
    this->set_word(L::muzzle_offset_table + 12, 5);
    this->set_word(L::muzzle_offset_table + 14, static_cast<u16>(-6));
    // This offset is applied with 8 taken off each axis: (400 + 20 - 8, 300 + 30 - 8) = (412,
    // 322).
    this->set_word(L::attack_offset_table + 12, 20);
    this->set_word(L::attack_offset_table + 14, 30);
    this->set_word(followed + 44, 600);
    this->set_word(followed + 46, 200);
    this->put(L::working_point_x, 0x4242);

    // The object turns to the followed one and aims at its position.
    this->stub(L::compute_direction_to_object, {.body =
                                                    [](CpuState& c) {
                                                      // Facing 6 has no entry filled in by the fixture, so
                                                      // a start point of facing 3 in the checks shows that
                                                      // the turn does not move it.
                                                      recomp::wr8(c, c.ebp + 57, 6);
                                                      recomp::wr16(c, c.ebp + aim_x, recomp::rd16(c, c.esi + 44));
                                                      recomp::wr16(c, c.ebp + aim_y, recomp::rd16(c, c.esi + 46));
                                                      // The aim object is overwritten as a side effect;
                                                      // the tests expect the routine to put the followed
                                                      // object back.
                                                      recomp::wr16(c, c.ebp + aim_object, 0xFFFF);
                                                    },
                                                .kept = kept_registers::ebp | kept_registers::esi});
    this->stub(L::scatter_target_point, {.body =
                                             [](CpuState& c) {
                                               // Small fixed shifts mark a point that has been
                                               // through the scatter: (1000, 1100) comes out as
                                               // (1003, 1104).
                                               recomp::set_cx(c, recomp::cx(c) + 3);
                                               recomp::set_dx(c, recomp::dx(c) + 4);
                                             },
                                         .kept = kept_registers::all & ~kept_registers::esi & ~kept_registers::edi});
    this->stub(L::test_point_obstructed, {.body =
                                              [this](CpuState& c) {
                                                c.cf = obstructed;
                                                c.ecx = 700, c.edx = 800;
                                              },
                                          .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ebp});
    // Carry clear means launched. No register is kept, so the routine has to restore EBP on its
    // own before it returns.
    for (recomp::Routine r : {L::launch_shot_with_second_sound, L::launch_shot_kind_2})
      this->stub(r, {.body = [this](CpuState& c) { c.cf = !launches; }, .kept = kept_registers::none});
  }
  static constexpr u16 aim_at_map_point = 3456;
  // A stored point takes three words: the marker 3456 at offset 80, then x at 82 and y at 84.
  void store_map_point(u16 x, u16 y) {
    this->set_word(this->object + saved_point, aim_at_map_point);
    this->set_word(this->object + saved_point + 2, x);
    this->set_word(this->object + saved_point + 4, y);
  }
  StubCall only_call(recomp::Routine r) {
    const auto calls = this->calls_of(r);
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? StubCall{} : calls[0];
  }
  bool obstructed = true;
  bool launches = true;
};
TYPED_TEST_SUITE(Attacks, Releases);

TYPED_TEST(Attacks, ShotsAimAtTheStoredAimPointOrTheFollowedObject) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine, launch;
    bool follow;
    u16 from_x, from_y, to_x, to_y;
  };
  // The target y is 12 more than the aimed y: 260 gives 272, and the followed object's 200 gives
  // 212. The x is passed as it is.
  const Case cases[] = {
      {L::fire_attack_shot, L::launch_shot_with_second_sound, false, 405, 294, 520, 272},
      {L::fire_attack_shot, L::launch_shot_with_second_sound, true, 405, 294, 600, 212},
      {L::attack_target_object, L::launch_shot_kind_2, false, 412, 322, 520, 272},
      {L::attack_target_object, L::launch_shot_kind_2, true, 412, 322, 600, 212},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.routine.address + k.follow);
    TestFixture w;
    if (k.follow) w.set_word(w.object + aim_object, 0x0007);
    w.launches = false;
    w.run_on_object(k.routine);
    EXPECT_TRUE(w.t.c.cf);
    EXPECT_EQ(w.t.c.ebp, w.object);
    const StubCall launch = w.only_call(k.launch);
    EXPECT_EQ(launch.eax & 0xFFFF, k.from_x);
    EXPECT_EQ(launch.ebx & 0xFFFF, k.from_y);
    EXPECT_EQ(launch.ecx & 0xFFFF, k.to_x);
    EXPECT_EQ(launch.edx & 0xFFFF, k.to_y);
    EXPECT_EQ(launch.esi, 9u);
    EXPECT_EQ(launch.ebp, w.object);
    EXPECT_EQ(w.get(L::attack_target_index), 9);
    EXPECT_EQ(w.get(L::working_point_x), 0);
    EXPECT_EQ(w.count(L::compute_direction_to_object), k.follow ? 1u : 0u);
    if (k.follow) {
      EXPECT_EQ(w.only_call(L::compute_direction_to_object).esi, w.followed);
    }
    // The followed object survives the aim.
    EXPECT_EQ(w.word(w.object + aim_object), k.follow ? 0x0007 : 0x8000);
    EXPECT_EQ(w.get(L::launch_sound_number), k.launch.address == L::launch_shot_with_second_sound.address ? 29 : 0);
    EXPECT_TRUE(w.calls_of(L::scatter_target_point).empty());
  }
}

TYPED_TEST(Attacks, AStoredMapPointIsAimedAtWithTheSpreadAndNoLift) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.store_map_point(1000, 1100);
  // A followed object is ignored and the stored aim point is not touched.
  w.set_word(w.object + aim_object, 0x0007);
  w.run_on_object(L::fire_attack_shot);
  EXPECT_FALSE(w.t.c.cf);
  const StubCall scatter = w.only_call(L::scatter_target_point);
  EXPECT_EQ(scatter.eax & 0xFFFF, 405u);
  EXPECT_EQ(scatter.ebx & 0xFFFF, 294u);
  EXPECT_EQ(scatter.ecx & 0xFFFF, 1000u);
  EXPECT_EQ(scatter.edx & 0xFFFF, 1100u);
  // Accuracy 40 is raised by a quarter to 50, and half of 128 - 50 is 39.
  EXPECT_EQ(scatter.edi & 0xFFFF, 39u);
  const StubCall launch = w.only_call(L::launch_shot_with_second_sound);
  // The scattered point goes to the launch without the 12 added for an aim point: 1100 + 4 = 1104.
  EXPECT_EQ(launch.ecx & 0xFFFF, 1003u);
  EXPECT_EQ(launch.edx & 0xFFFF, 1104u);
  EXPECT_TRUE(w.calls_of(L::compute_direction_to_object).empty());
  EXPECT_EQ(w.word(w.object + aim_x), 520);
  EXPECT_EQ(w.word(w.object + aim_y), 260);
}

TYPED_TEST(Attacks, TheTargetAttackAimsAtAMapPointOnlyWhenSomethingIsThere) {
  using L = TypeParam;
  for (bool there : {false, true}) {
    SCOPED_TRACE(there);
    TestFixture w;
    w.store_map_point(1000, 1100);
    w.obstructed = there;
    w.run_on_object(L::attack_target_object);
    const StubCall test = w.only_call(L::test_point_obstructed);
    EXPECT_EQ(test.eax & 0xFFFF, 1000u);
    EXPECT_EQ(test.ebx & 0xFFFF, 1100u);
    EXPECT_EQ(w.get(L::attack_target_index), 9);
    EXPECT_EQ(w.t.c.ebp, w.object);
    // With nothing at the point, the routine still stores the target index and returns with carry
    // clear, as after a launched shot.
    if (!there) {
      EXPECT_FALSE(w.t.c.cf);
      EXPECT_TRUE(w.calls_of(L::scatter_target_point).empty());
      EXPECT_TRUE(w.calls_of(L::launch_shot_kind_2).empty());
      continue;
    }
    const StubCall scatter = w.only_call(L::scatter_target_point);
    EXPECT_EQ(scatter.eax & 0xFFFF, 412u);
    // The scatter starts from the point the obstruction test returned, (700, 800), not the stored
    // one, and its shifts make that (703, 804) at the launch.
    EXPECT_EQ(scatter.ecx, 700u);
    EXPECT_EQ(scatter.edx, 800u);
    const StubCall launch = w.only_call(L::launch_shot_kind_2);
    EXPECT_EQ(launch.eax & 0xFFFF, 412u);
    EXPECT_EQ(launch.ebx & 0xFFFF, 322u);
    EXPECT_EQ(launch.ecx & 0xFFFF, 703u);
    EXPECT_EQ(launch.edx & 0xFFFF, 804u);
  }
}

TYPED_TEST(Attacks, TheSpreadFollowsTheAccuracy) {
  using L = TypeParam;
  struct Case {
    u8 accuracy, flags;
    u16 spread;
  };
  // With bit 7 of the flags clear, a quarter of the accuracy is added first, in a byte: 220 + 55 =
  // 275 wraps to 19, and (128 - 19) / 2 gives 54. With it set the accuracy is used as it is, and a
  // negative difference is halved as an unsigned word: 128 - 200 = -72 is 0xFFB8, which becomes
  // 0x7FDC.
  const Case cases[] = {{0, 0, 64},      {102, 0, 0},       {103, 0, 0},  {220, 0, 54},
                        {40, 0x80, 44},  {200, 0x80, 0x7FDC}, {128, 0x80, 0}, {129, 0x80, 0x7FFF}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.accuracy) * 1000 + k.flags);
    TestFixture w;
    w.store_map_point(1000, 1100);
    w.set_byte(w.object + accuracy, k.accuracy);
    w.set_byte(w.object + flags103, k.flags);
    w.run_on_object(L::fire_attack_shot);
    EXPECT_EQ(w.only_call(L::scatter_target_point).edi & 0xFFFF, k.spread);
  }
}

// The attack cycle, with a shot that is launched unless told otherwise and
// a Windows scaling of the reload that halves it.
template <class L>
class AttackCycle : public HandlerWorld<L> {
 public:
  AttackCycle() {
    this->stub(L::fire_attack_shot, {.body = [this](CpuState& c) { c.cf = !launches; },
                                     .kept = kept_registers::ebp});
    if constexpr (!L::is_dos)
      this->stub(L::scale_object_value_by_setting,
                 {.body =
                      [](CpuState& c) {
                        recomp::wr8(c, c.ebp + reload_counter, recomp::rd8(c, c.ebp + reload_counter) / 2);
                        // Clearing carry here would hide a failed launch if the cycle did not keep
                        // the shot's carry across the scaling.
                        c.cf = false;
                      },
                  .kept = kept_registers::all & ~kept_registers::ecx & ~kept_registers::edx});
    // DH names the object found, 0xFF for none, and DL is the value that is doubled and held
    // against the retarget limit.
    this->stub(L::choose_nearby_enemy_object, {.body = [this](CpuState& c) { c.edx = enemy; },
                                               .kept = kept_registers::all & ~kept_registers::edx});
    this->stub(L::compare_object_sides, {.body = [this](CpuState& c) { c.cf = same_side; }});
    this->stub(L::run_object_order);
    this->stub(L::reset_object_state);
    this->set_byte(this->object + retarget_limit, 127);
    this->set_byte(this->object + reload_bonus, 20);
  }
  // Runs one step from a given delay, phase and reload. The cycle lowers the delay before testing
  // it, so a delay of 0 turns negative and lets the phase step run in this same call.
  void step(u8 delay, u8 phase, u8 reload) {
    this->set_byte(this->object + step_counter, delay);
    this->set_byte(this->object + frame, phase);
    this->set_byte(this->object + reload_counter, reload);
    this->run_on_object(L::step_attack_cycle);
  }
  bool launches = true;
  u32 enemy = 0xFF00;
  bool same_side = false;
};
TYPED_TEST_SUITE(AttackCycle, Releases);

TYPED_TEST(AttackCycle, ThePhaseStepFiresWaitsOrHolds) {
  using L = TypeParam;
  struct Case {
    u8 delay, phase, reload;
    u8 delay_after, phase_after;
    bool fires;
  };
  // The phase is raised first and then judged as a signed byte: 0 becomes 1 and fires if the
  // reload is 0, 1 becomes 2 and holds, 127 becomes 128, which is negative, and 255 wraps to 0,
  // both of which fire. A delay left at 0 lets the next step run the phase at once, while 2 is
  // counted down over two calls first.
  const Case cases[] = {
      {5, 0, 0, 4, 0, false},      // still counting down
      {0, 1, 0, 2, 2, false},      // phase 2 holds for two steps
      {0, 0, 7, 255, 0, false},    // reloading: back to phase 0
      {0, 1, 7, 2, 2, false},      // phase 2 whatever the reload
      {0, 0, 0, 0, 1, true},       // ready: a shot
      {0, 127, 0, 0, 128, true},   // a negative phase fires too
      {0, 255, 0, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.delay) * 100000 + int(k.phase) * 100 + k.reload);
    TestFixture w;
    w.step(k.delay, k.phase, k.reload);
    EXPECT_EQ(w.byte(w.object + step_counter), k.delay_after);
    EXPECT_EQ(w.byte(w.object + frame), k.phase_after);
    EXPECT_EQ(w.count(L::fire_attack_shot), k.fires ? 1u : 0u);
    // A shot sets the reload to 100 - 20 = 80, halved to 40 by the Windows stub. Without a shot
    // the value stays as it was.
    EXPECT_EQ(w.byte(w.object + reload_counter), k.fires ? (L::is_dos ? 80 : 40) : k.reload);
    EXPECT_TRUE(w.calls_of(L::choose_nearby_enemy_object).empty());
    EXPECT_TRUE(w.calls_of(L::reset_object_state).empty());
  }
}

TYPED_TEST(AttackCycle, AShotReturnsTheLaunchResultAndAWrappedReload) {
  using L = TypeParam;
  for (bool launched : {false, true}) {
    TestFixture w;
    w.launches = launched;
    w.set_byte(w.object + reload_bonus, 120);
    w.step(0, 0, 0);
    EXPECT_EQ(w.t.c.cf, !launched);
    // 100 - 120 is -20, stored as 236, and the Windows halving treats that as unsigned and gives
    // 118. The reload is set even when the launch fails.
    EXPECT_EQ(w.byte(w.object + reload_counter), L::is_dos ? 236 : 118);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(w.calls_of(L::scale_object_value_by_setting)[0].ebp, w.object);
    }
  }
}

TYPED_TEST(AttackCycle, TheEndOfACycleRetargetsOrGoesIdle) {
  using L = TypeParam;
  struct Case {
    u8 sequence;
    u32 enemy;  // DH, DL
    bool same_side;
    bool ordered, reset;
  };
  const Case cases[] = {
      {static_cast<u8>(-5), 0x0301, false, false, false},  // the sequence turns round instead
      {0, 0xFF00, false, false, true},                      // nobody near
      {0, 0x0340, false, false, true},                      // 64 x 2 = 128 is past the limit of 127
      {0, 0x033F, false, true, false},                      // 126 is within it
      {0, 0x033F, true, false, true},                       // but not of its own side
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.enemy + k.same_side);
    TestFixture w;
    w.set_byte(w.object + action_sequence, k.sequence);
    w.enemy = k.enemy;
    w.same_side = k.same_side;
    // Phase 2 becomes 3, past the last phase, so this single step ends the cycle.
    w.step(0, 2, 0);
    EXPECT_EQ(w.byte(w.object + frame), 0);
    EXPECT_EQ(w.count(L::fire_attack_shot), 0u);
    // A negative sequence is negated, -5 to 5, and the object goes on without looking for a new
    // enemy.
    if (k.sequence != 0) {
      EXPECT_EQ(w.byte(w.object + action_sequence), 5);
      EXPECT_TRUE(w.calls_of(L::choose_nearby_enemy_object).empty());
    } else {
      EXPECT_EQ(w.calls_of(L::choose_nearby_enemy_object)[0].eax & 0xFF, 0u);
    }
    EXPECT_EQ(w.count(L::run_object_order), k.ordered ? 1u : 0u);
    if (k.ordered) {
      EXPECT_EQ(w.calls_of(L::run_object_order)[0].edx >> 8 & 0xFF, 3u);
      EXPECT_EQ(w.calls_of(L::compare_object_sides)[0].edx >> 8 & 0xFF, 3u);
    }
    EXPECT_EQ(w.count(L::reset_object_state), k.reset ? 1u : 0u);
  }
}

// Line attacks: the effect launch records what it saw and fills record
// `filled` (0: none).
template <class L>
class LineAttacks : public Attacks<L> {
 public:
  static constexpr u32 record = 0x200000;
  LineAttacks() {
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }});
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos, {.body = [](CpuState& c) { c.eax = 0x21; },
                                            .kept = kept_registers::all & ~kept_registers::eax});
    } else {
      this->stub(L::play_sound_effect_win, {.body = [](CpuState& c) { c.eax = 0x21; },
                                            .kept = kept_registers::callee_saved});
    }
    this->stub(L::launch_effect_from_table, {.body =
                                                 [this](CpuState& c) {
                                                   // The flags are sampled during the launch because
                                                   // they read 0 again once the routine has returned.
                                                   flags_seen = {get(c, L::aimed_launch_flag),
                                                                 get(c, L::aimed_attack_in_progress)};
                                                   // The fixture leaves 0x1234 in this word, so a 0
                                                   // here shows that the routine clears it before
                                                   // launching and cannot take an old record for a new
                                                   // one.
                                                   record_cleared = get(c, L::launched_effect_record) == 0;
                                                   if (filled != 0) put(c, L::launched_effect_record, filled);
                                                 },
                                             .kept = kept_registers::none});
    this->put(L::sound_effects_on, 1);
    this->put(L::launched_effect_record, 0x1234);
    // A filled record has this byte raised by one after the launch, 6 to 7.
    this->set_byte(record + 11, 6);
  }
  static constexpr recomp::Routine sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  std::vector<u32> sounds() {
    std::vector<u32> out;
    // The DOS routine takes the sound number in EAX, the Windows one as its first argument.
    for (const StubCall& call : this->calls_of(sound)) out.push_back(L::is_dos ? call.eax : call.arguments[0]);
    return out;
  }
  bool on_screen = true;
  u32 filled = record;
  std::pair<u8, u8> flags_seen{9, 9};
  bool record_cleared = false;
};
TYPED_TEST_SUITE(LineAttacks, Releases);

TYPED_TEST(LineAttacks, TheLineRunsFromTheCentreToTheAimPoint) {
  using L = TypeParam;
  for (recomp::Routine r : {L::launch_object_attack, L::launch_aimed_object_attack}) {
    SCOPED_TRACE(r.address);
    TestFixture w;
    w.set_word(w.object + aim_object, 0x0007);
    w.run_on_object(r);
    const StubCall launch = w.only_call(L::launch_effect_from_table);
    // Both ends are moved 8 along x and y: (400, 300) becomes (408, 308) and the followed (600,
    // 200) becomes (608, 208).
    EXPECT_EQ(launch.eax, 408u);
    EXPECT_EQ(launch.ebx, 308u);
    EXPECT_EQ(launch.ecx, 608u);
    EXPECT_EQ(launch.edx, 208u);
    EXPECT_EQ(launch.esi, 9u);
    EXPECT_EQ(launch.ebp, w.object);
    EXPECT_TRUE(w.record_cleared);
    const bool aimed = r.address == L::launch_aimed_object_attack.address;
    EXPECT_EQ(w.flags_seen, (std::pair<u8, u8>{static_cast<u8>(aimed), static_cast<u8>(aimed)}));
    EXPECT_EQ(w.get(L::aimed_launch_flag), 0);
    EXPECT_EQ(w.get(L::aimed_attack_in_progress), 0);
    EXPECT_EQ(w.byte(w.record + 11), 7);
    EXPECT_EQ(w.word(w.object + aim_object), 0x0007);
    EXPECT_EQ(w.t.c.eax, w.record);
    // EBX comes back as the object's own y, 300, and not the 308 that was passed to the launch.
    EXPECT_EQ(w.t.c.ebx, 300u);
    EXPECT_EQ(w.t.c.ecx, 608u);
    EXPECT_EQ(w.t.c.edx, 208u);
    EXPECT_EQ(w.t.c.esi, 9u);
    EXPECT_EQ(w.t.c.ebp, w.object);
  }
}

TYPED_TEST(LineAttacks, NoRecordFilledRaisesNothing) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.filled = 0;
  w.run_on_object(L::launch_object_attack);
  EXPECT_EQ(w.t.c.eax, 0u);
  EXPECT_EQ(w.byte(w.record + 11), 6);
  EXPECT_EQ(w.only_call(L::launch_effect_from_table).ecx, 528u);
  EXPECT_EQ(w.only_call(L::launch_effect_from_table).edx, 268u);
}

TYPED_TEST(LineAttacks, TheAttackSoundsAndTheirLatches) {
  using L = TypeParam;
  struct Case {
    bool aimed, in_progress, played, on_screen, sounds_on;
    std::vector<u32> sounds;
    u8 played_after, result;
  };
  // The plain attack plays 27 only when neither latch is set and the object is on screen; the
  // played latch is then set even with sounds off, which gives the result 255. The aimed attack
  // plays 43 even with both latches set and leaves the played latch alone. Where the sound step is
  // skipped, the old result 0x77 stays.
  const Case cases[] = {
      {false, false, false, true, true, {27}, 1, 0x21},   {false, false, false, true, false, {}, 1, 255},
      {false, false, false, false, true, {}, 0, 0x77},    {false, false, true, true, true, {}, 1, 0x77},
      {false, true, false, true, true, {}, 0, 0x77},      {true, true, true, true, true, {43}, 1, 0x21},
      {true, false, false, false, true, {}, 0, 0x77},     {true, false, false, true, false, {}, 0, 255},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.aimed << k.in_progress << k.played << k.on_screen << k.sounds_on);
    TestFixture w;
    w.put(L::aimed_attack_in_progress, k.in_progress);
    w.put(L::attack_sound_played, k.played);
    w.put(L::sound_effects_on, k.sounds_on);
    w.put(L::last_sound_result, 0x77);
    w.on_screen = k.on_screen;
    w.run_on_object(k.aimed ? L::launch_aimed_object_attack : L::launch_object_attack);
    EXPECT_EQ(w.sounds(), k.sounds);
    EXPECT_EQ(w.get(L::attack_sound_played), k.played_after);
    EXPECT_EQ(w.get(L::last_sound_result), k.result);
    // The line is launched on screen or off it.
    EXPECT_EQ(w.count(L::launch_effect_from_table), 1u);
    // A plain attack with both latches clear is sure to reach the screen test. It gets the
    // object's position as stored, without the 8 added for the line.
    if (!k.aimed && !k.in_progress && !k.played) {
      const StubCall screen = w.only_call(L::is_on_screen);
      EXPECT_EQ(screen.eax & 0xFFFF, 400u);
      EXPECT_EQ(screen.ebx & 0xFFFF, 300u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
