/*
 * Checks how a bullet finds what it hits and what the hit then does, at two levels. BulletHits
 * runs hit_objects_in_cell on the object list of one coarse cell and follows the struck object
 * down the direct or the ordinary road to the damage routines, which are stubs. BulletChecks stubs
 * that scan and runs its caller check_bullet_hits, which tries the terrain first and then the
 * cells around the bullet. At both levels the carry flag reports a hit and EBP must still hold the
 * bullet's record afterwards.
 */
#include "shots/bullet_hits.h"

#include <vector>

#include "shot_fixture.h"
#include "shots/bullet_record.h"
#include "shots/object_fields.h"

namespace kolv::testing {
namespace {

// Bullet 0 of side 1, damage 30, fired by object 7; target object 20 of side
// 2 at (1000, 2000), listed in coarse cell 0x57.
template <class L>
class BulletHits : public ShotHarness<L> {
 public:
  static constexpr u32 bullet = bullet_record<L>(0);
  static constexpr u32 cell = 0x57;
  static constexpr u32 queued = 0x00CD0000;
  u32 shooter = this->object(7);
  u32 target = this->object(20);
  // The channel the sound stubs return in EAX; the hit code stores it as the last sound result and
  // passes it on to the panning.
  u8 sound_channel = 2;

  BulletHits() {
    // The low digit is the side, 1, so objects of side 1 are spared and target 20 of side 2 can be
    // hit.
    this->set_byte(bullet + Bullet::side_colour, 0x21);
    this->set_byte(bullet + Bullet::damage, 30);
    this->set_byte(bullet + Bullet::shooter_index, 7);
    this->set_byte(shooter + Weapon::skill, 100);
    place(20, 2, 1000, 2000);
    list({20});
    // Only some targets of mode 1 have the hit rule in this record read, so tests of that road set
    // the rule themselves.
    this->set_dword(target + ObjectRecord::queued_record, queued);
    this->put(L::sound_effects_on, 1);
    this->put(L::effects_detail_level, 0);
    this->put(L::damage_reduction, 0);
    this->put(L::effect_param_colour, 0x66);
    // Carry clear means on screen, so by default a hit is in view.
    this->stub_carry(L::is_on_screen, false);
    // The two sound routines keep different registers: the DOS one all but EAX, the Windows one
    // only the callee-saved ones. The stubs follow this, so that a caller relying on more than its
    // release keeps is caught.
    this->stub(L::play_sound_effect_dos, {.body = [this](CpuState& c) { c.eax = sound_channel; },
                                          .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::play_sound_effect_win, {.body = [this](CpuState& c) { c.eax = sound_channel; },
                                          .kept = kept_registers::callee_saved});
    const recomp::Routine quiet[] = {L::set_sound_pan_from_view_x, L::spawn_spread_pieces,
                                     L::play_object_hit_visual, L::step_object_orders_saving_registers};
    for (const recomp::Routine r : quiet) this->stub(r);
    damage_result(false);
  }
  void place(u32 index, u8 side, u16 x, u16 y, u8 mode = 0, u8 kind = 10) {
    const u32 o = this->object(index);
    // The side alone is not enough: without the present_on_map flag the scan passes over the
    // object.
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | side);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
    this->set_byte(o + ObjectRecord::mode, mode);
    this->set_byte(o + ObjectRecord::kind, kind);
  }
  void list(std::vector<u8> indexes) {
    // The count is held apart from the list, so an empty list only sets the count to 0 and leaves
    // the old indexes in place. Each cell has 32 bytes of list; cell 0x57 starts at 87 * 32 =
    // 2784.
    this->set_byte(L::cell_object_counts + cell, static_cast<u8>(indexes.size()));
    for (u32 i = 0; i < indexes.size(); ++i) this->set_byte(L::cell_object_lists + cell * 32 + i, indexes[i]);
  }
  // The damage routines answer with the sign flag `negative`; they record
  // the damage (CH) and the object (EBP) they were given.
  void damage_result(bool negative) {
    for (const recomp::Routine r : {L::set_object_after_impact, L::damage_object_scaled, L::damage_object_by_shot,
                                    L::damage_object_by_shot_scaled})
      this->stub(r, {.body = [negative](CpuState& c) { c.sf = negative; }});
  }
  // The releases reach the same road through different routines. All four are stubbed for both,
  // and these two helpers pick the one that counts, so a call to the other release's routine shows
  // up as a missing hit.
  std::vector<StubCall> ordinary_damage() const {
    return this->calls_of(L::is_dos ? L::set_object_after_impact : L::damage_object_scaled);
  }
  std::vector<StubCall> direct_damage() const {
    return this->calls_of(L::is_dos ? L::damage_object_by_shot : L::damage_object_by_shot_scaled);
  }
  // Runs the scan for one bullet position and returns its carry. The calls are forgotten first, so
  // counts read afterwards belong to this run alone; the cell number goes in through EAX.
  bool hit_at(u16 x, u16 y) {
    this->set_word(bullet + Bullet::x, x);
    this->set_word(bullet + Bullet::y, y);
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = cell;
    this->t.c.ebp = bullet;
    this->run(L::hit_objects_in_cell);
    EXPECT_EQ(this->t.c.ebp, bullet);
    return this->t.c.cf != 0;
  }
};
TYPED_TEST_SUITE(BulletHits, Releases);

TYPED_TEST(BulletHits, TheBoxOfATargetGrowsForWideObjects) {
  struct Case {
    u8 mode;
    i16 dx, dy;
    bool hit;
  };
  // Both ends of the box count. Mode 0 reaches from 0 to 16 in x and y, measured from the object's
  // own position, and mode 1 adds 8 pixels on every side, from -8 to 24; mode 3 has the plain box
  // at 16.
  const Case cases[] = {{0, 0, 0, true},   {0, 16, 16, true},  {0, 17, 0, false}, {0, -1, 0, false},
                        {0, 8, 17, false}, {0, 8, -1, false},  {1, -8, -8, true}, {1, 24, 24, true},
                        {1, 25, 0, false}, {1, -9, 0, false},  {1, 0, 25, false}, {3, 16, 0, true}};
  for (const Case& k : cases) {
    this->set_byte(this->target + ObjectRecord::mode, k.mode);
    this->set_byte(this->target + ObjectRecord::kind, 32);  // always the ordinary road
    const bool hit = this->hit_at(static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy));
    EXPECT_EQ(hit, k.hit) << int(k.mode) << " " << k.dx << "," << k.dy;
    EXPECT_EQ(this->ordinary_damage().size(), k.hit ? 1u : 0u);
    if (k.hit) {
      // The struck object is also left in this global, which lets a test see which object of the
      // list was taken.
      EXPECT_EQ(this->get(TypeParam::scratch_object_pointer), this->target);
    }
  }
}

TYPED_TEST(BulletHits, OwnSideAndUntargetableObjectsAreSkippedAndTheFirstMatchTakesTheHit) {
  using L = TypeParam;
  this->place(30, 1, 1000, 2000);  // the bullet's side
  this->place(31, 3, 1000, 2000);
  this->set_byte(this->object(31) + ObjectRecord::side_flags, 3);  // not on the map
  this->place(32, 0, 996, 1996);
  // Three of the four stand around the bullet in reach of it and would match by position, so only
  // the side and the flag can reject 30 and 31. Object 32 is of side 0 and is taken before 20,
  // which would match as well, because the list order decides.
  this->list({30, 31, 32, 20});
  EXPECT_TRUE(this->hit_at(1000, 2000));
  EXPECT_EQ(this->get(L::scratch_object_pointer), this->object(32));
  ASSERT_EQ(this->ordinary_damage().size(), 1u);
  EXPECT_EQ(this->ordinary_damage()[0].ebp, this->object(32));
  this->list({30, 31});
  EXPECT_FALSE(this->hit_at(1000, 2000));
  this->list({});
  EXPECT_FALSE(this->hit_at(1000, 2000));
  // A scan without a match must call nothing at all: no damage, no sound and no effect.
  EXPECT_TRUE(this->t.calls().empty());
}

// A direct hit needs the low 7 bits of a random number to lie below the shooter's skill, halved
// where the rules say so: 100 becomes 50 and, halved again, 25. Thus 0x180 counts as 0 and
// strikes. Shooter and target face each other when their directions are 4 apart, as 5 and 1 are.
TYPED_TEST(BulletHits, TheRoadOfAHitDependsOnModeKindFacingAndTheShootersSkill) {
  using L = TypeParam;
  struct Case {
    u8 mode, kind, hit_rule, skill, shooter_direction, target_direction;
    u16 random;
    // The two flags are separate because the ordinary road is reached in two ways: without any
    // roll, or after a roll that failed.
    bool draws, direct;
  };
  const Case cases[] = {
      {2, 10, 0, 100, 0, 0, 49, true, true},    // chance halved once: 50
      {2, 10, 0, 100, 0, 0, 50, true, false},  //
      {2, 32, 0, 100, 0, 0, 0, true, true},     // mode 2 comes before the kind
      {0, 10, 3, 100, 0, 0, 0, false, false},   // other modes: the ordinary road
      {1, 32, 3, 100, 0, 0, 0, false, false},   // nor kinds 32, 36, 38
      {1, 36, 3, 100, 0, 0, 0, false, false},   //
      {1, 38, 3, 100, 0, 0, 0, false, false},   //
      {1, 34, 0, 100, 0, 0, 99, true, true},    // kinds 34 and 27 of mode 1
      {1, 34, 0, 100, 0, 0, 100, true, false},  //
      {1, 10, 3, 100, 0, 0, 0x180, true, true},  // low 7 bits only
      {1, 10, 2, 100, 0, 0, 0, false, false},   // the queued record's rule
      {1, 27, 0, 100, 5, 1, 49, true, true},    // facing the shooter: halved
      {1, 27, 0, 100, 5, 1, 50, true, false},   //
      {1, 27, 0, 100, 6, 1, 0, true, false},    // not facing: always ordinary
      {1, 27, 0, 100, 5, 9, 0, true, true},     // only the low 3 bits of the target's
      {1, 27, 0, 100, 13, 1, 0, true, false},   // the whole byte of the shooter's
      {2, 24, 0, 100, 4, 0, 24, true, true},    // halved twice
      {2, 24, 0, 100, 4, 0, 25, true, false},   //
      {1, 34, 0, 255, 0, 0, 0, true, false},    // a skill of 255 is negative as a byte
  };
  for (const Case& k : cases) {
    this->set_byte(this->target + ObjectRecord::mode, k.mode);
    this->set_byte(this->target + ObjectRecord::kind, k.kind);
    this->set_byte(this->target + ObjectRecord::direction, k.target_direction);
    this->set_byte(TestFixture::queued + QueuedWeapon::hit_rule, k.hit_rule);
    this->set_byte(this->shooter + Weapon::skill, k.skill);
    this->set_byte(this->shooter + ObjectRecord::direction, k.shooter_direction);
    // One number is enough, since no case may draw more than once.
    this->script_random({k.random});
    EXPECT_TRUE(this->hit_at(1000, 2000));
    const std::string what = std::to_string(k.mode) + "/" + std::to_string(k.kind) + "/" + std::to_string(k.random);
    EXPECT_EQ(this->random_draws, k.draws ? 1u : 0u) << what;
    EXPECT_EQ(this->direct_damage().size(), k.direct ? 1u : 0u) << what;
    EXPECT_EQ(this->ordinary_damage().size(), k.direct ? 0u : 1u) << what;
    // Only the ordinary road spawns the spread pieces, so their count is the reverse of the direct
    // hits.
    EXPECT_EQ(this->calls_of(L::spawn_spread_pieces).size(), k.direct ? 0u : 1u) << what;
  }
}

TYPED_TEST(BulletHits, ADirectHitSubtractsTheDamageAndMarksAKill) {
  using L = TypeParam;
  // Mode 2 with a random number of 0 is certain to take the direct road, as 0 lies below the
  // halved skill of 50.
  this->set_byte(this->target + ObjectRecord::mode, 2);
  this->script_random({0});
  std::vector<u8> flags;
  // The flag is sampled inside the stub because it is 1 only while mark_impact_target runs; by the
  // time the scan returns it is 0 again.
  this->stub(L::mark_impact_target, {.body = [&flags](CpuState& c) { flags.push_back(recomp::get(c, L::bullet_kill_flag)); }});
  EXPECT_TRUE(this->hit_at(1000, 2000));
  ASSERT_EQ(this->direct_damage().size(), 1u);
  // The damage travels in CH, bits 8 to 15 of ECX, and arrives as the bullet's full 30.
  EXPECT_EQ((this->direct_damage()[0].ecx >> 8) & 0xFF, 30u);
  EXPECT_EQ(this->direct_damage()[0].ebp, this->target);
  EXPECT_TRUE(flags.empty());
  // From here the damage stubs answer with the sign flag set, which the scan takes as a strength
  // below zero and therefore a kill.
  this->damage_result(true);
  this->script_random({0});
  EXPECT_TRUE(this->hit_at(1000, 2000));
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(this->calls_of(L::mark_impact_target)[0].ebp, this->target);
  EXPECT_EQ(this->get(L::bullet_kill_flag), 0);
  // A kill on the direct road is handled by mark_impact_target alone; the object is not passed to
  // its orders as on the ordinary road.
  EXPECT_TRUE(this->calls_of(L::step_object_orders_saving_registers).empty());
}

TYPED_TEST(BulletHits, TheOrdinaryRoadReducesTheDamageOfMostModes) {
  struct Case {
    u8 mode, reduction;
    u16 random;
    u8 damage;
    bool draws;
  };
  // Modes 0, 3, 15 and 16 take the full 30. For mode 5 the reduction is subtracted in a byte and
  // the result read as signed. If nothing positive is left, bit 9 of a random number decides
  // between 1 and 0: 0x0200 gives 1, while 0x01FF and 0xFDFF, where that bit is clear, give 0.
  // Reduction 100 leaves -70 and draws; 0xE2 wraps to 60, which is positive, and does not.
  const Case cases[] = {{5, 10, 0, 20, false},      {0, 10, 0, 30, false},      {3, 10, 0, 30, false},
                        {15, 29, 0, 30, false},     {16, 40, 0, 30, false},     {5, 29, 0, 1, false},
                        {5, 30, 0x0200, 1, true},   {5, 30, 0x01FF, 0, true},   {5, 100, 0xFDFF, 0, true},
                        {5, 0xE2, 0x0200, 60, false}};  // 30 - 226 wraps to 60 in a byte
  for (const Case& k : cases) {
    this->place(20, 2, 1000, 2000, k.mode, 10);
    this->put(TypeParam::damage_reduction, k.reduction);
    this->script_random({k.random});
    EXPECT_TRUE(this->hit_at(1000, 2000));
    ASSERT_EQ(this->ordinary_damage().size(), 1u);
    EXPECT_EQ((this->ordinary_damage()[0].ecx >> 8) & 0xFF, k.damage) << int(k.mode) << " " << int(k.reduction);
    EXPECT_EQ(this->random_draws, k.draws ? 1u : 0u);
  }
}

TYPED_TEST(BulletHits, AnOrdinaryHitSoundsInViewAndAlwaysSpawnsItsEffects) {
  using L = TypeParam;
  struct Case {
    bool in_view, sound_on;
    bool plays, pans;
    u8 channel;
  };
  // With the sound switched off, a hit in view still sets the panning, with channel 255. Out of
  // view, neither happens and the last result keeps the marker 0x77.
  const Case cases[] = {
      {true, true, true, true, 2}, {true, false, false, true, 255}, {false, true, false, false, 0x77}};
  for (const Case& k : cases) {
    // The carry has the opposite sense of in_view: set means off screen.
    this->stub_carry(L::is_on_screen, !k.in_view);
    this->put(L::sound_effects_on, k.sound_on ? 1 : 0);
    this->put(L::last_sound_result, 0x77);
    EXPECT_TRUE(this->hit_at(1000, 2000));
    const auto plays = this->calls_of(L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win);
    ASSERT_EQ(plays.size(), k.plays ? 1u : 0u);
    if (k.plays) {
      // The sound number is passed in EAX in the DOS release and as the first argument in the
      // Windows one.
      EXPECT_EQ(L::is_dos ? plays[0].eax : plays[0].arguments[0], 10u);
    }
    const auto pans = this->calls_of(L::set_sound_pan_from_view_x);
    ASSERT_EQ(pans.size(), k.pans ? 1u : 0u);
    if (k.pans) {
      EXPECT_EQ(pans[0].eax & 0xFF, k.channel);
    }
    EXPECT_EQ(this->get(L::last_sound_result), k.channel);
    const auto screen = this->calls_of(L::is_on_screen);
    ASSERT_EQ(screen.size(), 1u);
    EXPECT_EQ(screen[0].eax & 0xFFFF, 1000u);
    EXPECT_EQ(screen[0].ebx & 0xFFFF, 2000u);
    EXPECT_EQ(screen[0].ebp, this->target);
    ASSERT_EQ(this->calls_of(L::spawn_spread_pieces).size(), 1u);
    EXPECT_EQ(this->get(L::effect_point_x), 1000 - 146);
    EXPECT_EQ(this->get(L::effect_point_y), 2000 - 82);
    EXPECT_EQ(this->get(L::effect_param_anim_delay), 128);
    EXPECT_EQ(this->get(L::effect_param_flags), 4);
    EXPECT_EQ(this->get(L::effect_param_draw_flags), 0);
    // The colour put by the constructor must survive: an ordinary hit sets the other effect
    // parameters but leaves this one alone.
    EXPECT_EQ(this->get(L::effect_param_colour), 0x66);
    EXPECT_EQ(this->get(L::effect_param_image), L::is_dos ? 250 : 251);
  }
}

TYPED_TEST(BulletHits, WideTargetsGetMoreHitEffects) {
  using L = TypeParam;
  // Indexed by detail level. A target of mode 1 gains one piece per level up to 4 at level 3, a
  // narrow one stops at 2 from level 2; higher levels add nothing.
  const u8 wide[] = {1, 2, 3, 4, 4, 4};
  const u8 narrow[] = {1, 1, 2, 2, 2, 2};
  for (u8 detail = 0; detail < 6; ++detail) {
    for (const u8 mode : {u8{1}, u8{0}}) {
      // Kind 32 keeps the mode 1 target on the ordinary road, the one that spawns the pieces.
      this->place(20, 2, 1000, 2000, mode, 32);
      this->put(L::effects_detail_level, detail);
      EXPECT_TRUE(this->hit_at(1000, 2000));
      const auto spawns = this->calls_of(L::spawn_spread_pieces);
      ASSERT_EQ(spawns.size(), 1u);
      EXPECT_EQ(spawns[0].ecx & 0xFFFF, mode == 1 ? wide[detail] : narrow[detail]) << int(detail);
    }
  }
}

// A negative answer from the damage routine sends the struck object to
// step_object_orders_saving_registers in all three modes, but of these only mode 5 also gets the
// hit visual.
TYPED_TEST(BulletHits, AStrengthBelowZeroHandsTheObjectToItsOrders) {
  using L = TypeParam;
  this->damage_result(true);
  for (const u8 mode : {u8{5}, u8{0}, u8{16}}) {
    this->place(20, 2, 1000, 2000, mode, 10);
    EXPECT_TRUE(this->hit_at(1000, 2000));
    const auto visuals = this->calls_of(L::play_object_hit_visual);
    ASSERT_EQ(visuals.size(), mode == 5 ? 1u : 0u);
    if (!visuals.empty()) {
      EXPECT_EQ(visuals[0].ebp, this->target);
    }
    const auto orders = this->calls_of(L::step_object_orders_saving_registers);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].ebp, this->target);
  }
  // The object left by the loop is struck again, now with strength remaining, and must not reach
  // its orders.
  this->damage_result(false);
  EXPECT_TRUE(this->hit_at(1000, 2000));
  EXPECT_TRUE(this->calls_of(L::step_object_orders_saving_registers).empty());
}

TYPED_TEST(BulletHits, TheWindowsCopyReadsTheDefaultRecordForAMissingQueuedRecord) {
  using L = TypeParam;
  // The body is compiled and run for the Windows release only; for the DOS one the test has
  // nothing to check.
  if constexpr (!L::is_dos) {
    this->place(20, 2, 1000, 2000, 1, 10);
    // The two rules differ on purpose: the record at queued says 0 and the default one 3, so a
    // direct hit proves that the default was read.
    this->set_byte(TestFixture::queued + QueuedWeapon::hit_rule, 0);
    this->set_byte(L::default_queued_record + QueuedWeapon::hit_rule, 3);
    // Both 0 and 0xFFFFFFFF count as no record.
    for (const u32 missing : {0u, 0xFFFFFFFFu}) {
      this->set_dword(this->target + ObjectRecord::queued_record, missing);
      this->script_random({0});
      EXPECT_TRUE(this->hit_at(1000, 2000));
      EXPECT_EQ(this->direct_damage().size(), 1u);
    }
  }
}

// Bullet 0 of object 7 in its flight; the coarse-cell hits are recorded.
template <class L>
class BulletChecks : public ShotHarness<L> {
 public:
  static constexpr u32 bullet = bullet_record<L>(0);
  u32 shooter = this->object(7);
  std::vector<u32> cells;
  // No cell has this number, as they end at 255, so by default the whole scan runs without a hit.
  u32 hit_cell = 0xFFFF;

  BulletChecks() {
    this->set_byte(bullet + Bullet::shooter_index, 7);
    // The 3 by 3 block around a cell in a grid 16 cells wide: 17 back is one row up and one column
    // left.
    const i16 offsets[] = {-17, -16, -15, -1, 0, 1, 15, 16, 17};
    for (u32 i = 0; i < 9; ++i) this->set_word(L::around_cell_offsets + 2 * i, static_cast<u16>(offsets[i]));
    this->stub(L::hit_objects_in_cell, {.body =
                                            [this](CpuState& c) {
                                              cells.push_back(c.eax);
                                              c.cf = c.eax == hit_cell;
                                              // Overwrites EAX and ECX after the cell is recorded,
                                              // so the caller has to keep its own cell number and
                                              // loop count across the call.
                                              c.eax = c.ecx = 0xDEAD;
                                            }});
    this->stub(L::spawn_small_pieces);
    // A table value of 255 stops bullets. Code 13 gets 254, the nearest value that must not.
    this->set_byte(L::terrain_stop_table + 12, 255);
    this->set_byte(L::terrain_stop_table + 13, 254);
  }
  // The layer holds one byte per 16 by 16 pixel cell, 128 to a row, so (y & 0xFFF0) * 8 is the row
  // number times 128. For (300, 500) that is 496 * 8 + 18 = 3986.
  void terrain(u16 x, u16 y, u8 code) { this->set_byte(terrain_layer<L>() + (y & 0xFFF0u) * 8 + (x >> 4), code); }
  // Runs the whole hit test at (x, y) and returns its carry; cells then holds the coarse cells
  // this run visited, in order.
  bool check(u16 x, u16 y) {
    this->set_word(bullet + Bullet::x, x);
    this->set_word(bullet + Bullet::y, y);
    cells.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = bullet;
    this->run(L::check_bullet_hits);
    EXPECT_EQ(this->t.c.ebp, bullet);
    return this->t.c.cf != 0;
  }
  u8 blocked() { return this->byte(shooter + Weapon::blocked_shot_count); }
};
TYPED_TEST_SUITE(BulletChecks, Releases);

TYPED_TEST(BulletChecks, TheNineCellsAroundTheBulletAreTestedInTableOrder) {
  // (x - 8, y - 8) = (264, 520): cell 2 + 4 * 16 = 66.
  EXPECT_FALSE(this->check(272, 528));
  // Cell 66 plus each offset in turn, from 66 - 17 = 49 to 66 + 17 = 83.
  EXPECT_EQ(this->cells, (std::vector<u32>{49, 50, 51, 65, 66, 67, 81, 82, 83}));
  // A cell at the left edge runs over into the row before; those below 0 or
  // above 255 are skipped.
  EXPECT_FALSE(this->check(8, 8));
  EXPECT_EQ(this->cells, (std::vector<u32>{0, 1, 15, 16, 17}));
  EXPECT_FALSE(this->check(2047, 2047));  // cell (2039 >> 7) = 15 + 15 * 16 = 255
  // From 255 the offsets 1, 15, 16 and 17 lead past the last cell and are left out.
  EXPECT_EQ(this->cells, (std::vector<u32>{238, 239, 240, 254, 255}));
  // Less than 8 pixels from the top or left: no cell at all.
  EXPECT_FALSE(this->check(7, 500));
  EXPECT_FALSE(this->check(500, 7));
  EXPECT_TRUE(this->cells.empty());
}

TYPED_TEST(BulletChecks, AHitStopsTheScanAndClearsTheShootersBlockedCount) {
  this->set_byte(this->shooter + Weapon::blocked_shot_count, 5);
  this->hit_cell = 66;
  EXPECT_TRUE(this->check(272, 528));
  // The scan ends with the fifth cell, 66; the remaining 67, 81, 82 and 83 are not visited.
  EXPECT_EQ(this->cells, (std::vector<u32>{49, 50, 51, 65, 66}));
  EXPECT_EQ(this->blocked(), 0);
}

// In the upper half of a row the bullet's own cell decides alone. In the lower half the cell below
// must stop bullets as well: at 508 code 12 over 0 lets the bullet pass, 12 over 12 stops it. The
// top bit of a code is ignored, so 0x80 | 12 acts as 12.
TYPED_TEST(BulletChecks, StoppingTerrainEndsTheBulletWithOneEffect) {
  using L = TypeParam;
  struct Case {
    u8 own, below;
    u16 y;
    bool stops;
  };
  // Rows of 16: y = 500 lies in the upper half of its row, 508 in the lower.
  const Case cases[] = {{12, 0, 500, true},    {12, 0, 508, false}, {12, 12, 508, true}, {0, 12, 508, false},
                        {13, 12, 500, false},  {0x80 | 12, 0, 500, true}, {0, 12, 500, false}};
  for (const Case& k : cases) {
    this->terrain(300, k.y, k.own);
    this->terrain(300, static_cast<u16>(k.y + 16), k.below);
    this->set_byte(this->shooter + Weapon::blocked_shot_count, 255);
    this->put(L::effect_param_colour, 0x5C);
    EXPECT_EQ(this->check(300, k.y), k.stops) << int(k.own) << "/" << int(k.below) << "/" << k.y;
    // The terrain is tested before the objects, so a bullet it stops visits no cell.
    EXPECT_EQ(this->cells.empty(), k.stops);
    const auto effects = this->calls_of(L::spawn_small_pieces);
    ASSERT_EQ(effects.size(), k.stops ? 1u : 0u);
    if (k.stops) {
      EXPECT_EQ(effects[0].ecx, 1u);
      EXPECT_EQ(this->blocked(), 0);  // 255 + 1 wraps
      EXPECT_EQ(this->get(L::effect_point_x), 300 - 160);
      EXPECT_EQ(this->get(L::effect_point_y), k.y - 92);
      EXPECT_EQ(this->get(L::effect_param_image), L::is_dos ? 250 : 251);
      EXPECT_EQ(this->get(L::effect_param_flags), 4);
      EXPECT_EQ(this->get(L::effect_param_anim_delay), 0);
      // As with a hit on an object, the effect leaves the colour parameter as it found it.
      EXPECT_EQ(this->get(L::effect_param_colour), 0x5C);
    }
  }
}

TYPED_TEST(BulletChecks, TheTerrainTestKeepsEveryRegister) {
  using L = TypeParam;
  this->terrain(300, 500, 12);
  // With only the own cell stopping, 500 stops the bullet and 508 does not, so the registers are
  // compared for both outcomes.
  for (const u16 y : {u16{500}, u16{508}}) {
    this->t.poison_registers();
    // The routine takes the point in EAX and EBX and the bullet in EBP; the copy is taken after
    // these are set, so they must come back unchanged too.
    this->t.c.eax = 300, this->t.c.ebx = y, this->t.c.ebp = TestFixture::bullet;
    const CpuState before = this->t.c;
    this->run(L::test_bullet_terrain_stop);
    this->expect_registers_kept(before);
  }
}

TYPED_TEST(BulletChecks, TheBlockedCountAddressesTheShooterByIndex) {
  using L = TypeParam;
  // An index above 127 shows that the byte is used as unsigned; with its sign extended it would
  // address memory before the objects.
  this->set_byte(TestFixture::bullet + Bullet::shooter_index, 239);
  this->set_byte(this->object(239) + Weapon::blocked_shot_count, 7);
  this->t.c.ebp = TestFixture::bullet;
  const u32 eax = this->t.c.eax = 0x1234;
  this->run(L::count_blocked_bullet);
  EXPECT_EQ(this->byte(this->object(239) + Weapon::blocked_shot_count), 8);
  EXPECT_EQ(this->t.c.eax, eax);
  // EBP is not set again, so this also relies on count_blocked_bullet having kept the bullet's
  // record there.
  this->run(L::clear_blocked_bullets);
  EXPECT_EQ(this->byte(this->object(239) + Weapon::blocked_shot_count), 0);
  EXPECT_EQ(this->t.c.eax, eax);
}

}  // namespace
}  // namespace kolv::testing
