// Blasts at a map item or a point: the impact with its flags, the rectangle,
// the puffs and damage of the objects in it, the handling of those destroyed,
// and the wreck of a destroyed object, over both releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../core_services/release_harness.h"
#include "blast_stubs.h"
#include "effect_spawns.h"

namespace kolv {
namespace {

using testing::kept_registers::none;
using testing::Spawn;

// Drives the blast entries with their callees stubbed, so each test sees only what the entry
// itself decides. The stubs record flags, damage and spawns while the entry runs, since several of
// those globals are zero again by the time it returns.
template <class L>
class AreaBlasts : public testing::ReleaseHarness<L>, public testing::BlastStubs<L> {
 protected:
  // One word per impact with a byte for each flag, the first in the top byte. A map item blast
  // gives 0x01010101, all four set, and a point blast 0x01000000.
  std::vector<u32> impact_flags;   // terrain only, without attacker, areas only, side override
  // The value of sinking_orders_flag as the orders step sees it. It has to be captured inside the
  // stub because the flag reads 0 after the blast.
  std::vector<u8> orders_flag_in_step;
  std::vector<Spawn> spawns;

  void SetUp() override {
    this->install(*this);
    // Samples the flags during the call, and keeps no register, so the entry has to save for
    // itself whatever it still needs after the impact.
    this->stub(L::apply_impact_at_point, {.body =
                                              [this](CpuState& c) {
                                                impact_flags.push_back(recomp::get(c, L::impact_terrain_stage_only) << 24 |
                                                                       recomp::get(c, L::impact_without_attacker) << 16 |
                                                                       recomp::get(c, L::impact_areas_only) << 8 |
                                                                       recomp::get(c, L::impact_side_override));
                                              },
                                          .kept = none});
    this->stub(L::hit_movers_near_point);
    this->stub(L::step_object_orders_saving_registers, {.body = [this](CpuState& c) {
                 orders_flag_in_step.push_back(recomp::get(c, L::sinking_orders_flag));
               }});
    // EAX is the one register this stub does not preserve, so a blast that relied on EAX across
    // the call would fail the register check in blast().
    this->stub(L::mark_impact_target, {.body = {}, .kept = testing::kept_registers::all & ~testing::kept_registers::eax});
    // Carry is the answer. It stays clear in all these tests, and under that answer the wreck test
    // expects exactly one sound.
    this->stub(L::is_on_screen, {.body = [](CpuState& c) { c.cf = 0; }});
    // The two releases call different sound routines with different register promises: the DOS
    // stub keeps the callee-saved registers, the Windows stub none. Both return 2 in EAX.
    if constexpr (L::is_dos)
      this->stub(L::play_sound_effect_dos, {.body = [](CpuState& c) { c.eax = 2; },
                                            .kept = testing::kept_registers::callee_saved});
    else
      this->stub(L::play_sound_effect_win, {.body = [](CpuState& c) { c.eax = 2; }, .kept = none});
    this->stub(L::set_channel_sound_level);
    testing::log_spawns<L>(*this, spawns,
                           {L::spawn_small_pieces, L::spawn_low_small_pieces, L::spawn_effects_forced,
                            L::spawn_exploding_debris});
  }
  // place_object and record take index + 1, while in_rectangle and destroyed hold the plain index.
  // The index is also added to the position, so object 2 stands at (302, 402) and its puff can be
  // told from those of the others.
  u32 object(u8 index, u8 side, u8 mode, u8 state = 0) {
    this->place_object(index + 1, side, 300 + index, 400 + index);
    const u32 o = this->record(index + 1);
    this->set_byte(o + ObjectRecord::mode, mode);
    this->set_byte(o + ObjectRecord::state, state);
    return o;
  }
  // A blast through `entry` at (200, 100) with DL = damage; every register
  // comes back as it was.
  void blast(recomp::Routine entry, u8 damage) {
    spawns.clear();
    this->damage_seen.clear();
    impact_flags.clear();
    orders_flag_in_step.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    // The upper halves hold junk so that the rectangle checks can tell 16-bit arithmetic, which
    // leaves them in place, from values widened to 32 bits.
    this->t.c.eax = 0xAAAA0000u | 200;
    this->t.c.ebx = 0xBBBB0000u | 100;
    // DH holds 0xEE, so an entry that took its damage from DX instead of DL would be caught.
    // Damage 77 makes EDX 0xDDDDEE4D.
    this->t.c.edx = 0xDDDDEE00u | damage;
    const CpuState before = this->t.c;
    this->run(entry);
    this->expect_registers_kept(before);
    // Both values must be back at 0 after either entry. Left set, they would carry one blast's
    // sparing of a side into the next.
    EXPECT_EQ(this->get(L::blast_spares_owner), 0);
    EXPECT_EQ(this->get(L::impact_side_override), 0);
  }
  // The spawn expected for an object made by object(): its position less (146, 82), so object 2
  // gives (156, 320). The closing 9 is what the sparing test puts into effect_param_last_frame
  // before it blasts.
  Spawn puff(u8 index, recomp::Routine spawner) const {
    return {spawner.address, 2, u16(300 + index - 146), u16(400 + index - 82), u16(L::is_dos ? 250 : 251), 0, 4, 0, 9};
  }
};
TYPED_TEST_SUITE(AreaBlasts, testing::Releases);

// No object is in the rectangle here, so the collected list is just its 255 terminator and only
// flags and geometry are tested.
TYPED_TEST(AreaBlasts, EntriesSetTheirFlagsAndRectangles) {
  using L = TypeParam;
  struct Case {
    recomp::Routine entry;
    u32 flags_during_impact;
    u32 left, top, right, bottom;  // as the rectangle collection receives them
  };
  // From (200, 100) the map item rectangle runs 24 pixels right and down, with the upper halves
  // cleared. The point rectangle starts 10 left and 5 above, at (190, 95), spans 64 by 46 to (254,
  // 141), and keeps the junk in the upper halves.
  const Case cases[] = {
      {L::blast_at_map_item, 0x01010101, 200, 100, 224, 124},
      {L::blast_at_point, 0x01000000, 0xAAAA0000u | 190, 0xBBBB0000u | 95, 0xAAAA0000u | 254,
       0xDDDD0000u | 141},
  };
  for (const Case& k : cases) {
    this->blast(k.entry, 77);
    EXPECT_EQ(this->impact_flags, (std::vector<u32>{k.flags_during_impact}));
    const auto impact = this->calls_of(L::apply_impact_at_point);
    ASSERT_EQ(impact.size(), 1u);
    EXPECT_EQ(impact[0].eax, 0xAAAA0000u | 200);
    EXPECT_EQ(impact[0].edx & 0xFF, 77u);
    for (const auto flag : {L::impact_terrain_stage_only, L::impact_without_attacker, L::impact_areas_only})
      EXPECT_EQ(this->get(flag), 0);
    EXPECT_EQ(this->get(L::blast_damage), 77);
    const auto rect = this->calls_of(L::collect_objects_in_rectangle);
    const auto movers = this->calls_of(L::hit_movers_near_point);
    ASSERT_EQ(rect.size(), 1u);
    ASSERT_EQ(movers.size(), 1u);
    EXPECT_EQ(rect[0].eax, k.left);
    EXPECT_EQ(rect[0].ebx, k.top);
    // Only the low half of the right edge is compared, while the other three edges must match in
    // all 32 bits.
    EXPECT_EQ(rect[0].ecx & 0xFFFF, k.right & 0xFFFF);
    EXPECT_EQ(rect[0].edx, k.bottom);
    EXPECT_EQ(movers[0].eax, k.left);
    EXPECT_EQ(movers[0].ebx, k.top);
  }
}

TYPED_TEST(AreaBlasts, MapItemBlastSparesTheOwnersSide) {
  using L = TypeParam;
  this->object(1, 1, 3);
  this->object(2, 2, 3);
  this->object(3, 1, 1);
  this->in_rectangle = {1, 2, 3};
  // Side 1 is the one to spare, so of the three objects only object 2 may be hit. Objects 1 and 3
  // differ in mode, which shows that sparing goes by side alone.
  this->put(L::impact_override_side, 1);
  this->put(L::effect_param_last_frame, 9);
  this->blast(L::blast_at_map_item, 40);
  EXPECT_EQ(this->damage_seen.size(), L::is_dos ? 1u : 2u) << "one object of side 2 (hit twice by the Windows release)";
  EXPECT_EQ(this->spawns, (std::vector<Spawn>{this->puff(2, L::spawn_low_small_pieces)}));

  // An effect's blast spares nobody.
  this->blast(L::blast_at_point, 40);
  // Puffs come in the order of the candidate list. The mode decides the spawner: mode 3 gives low
  // pieces, mode 1 the ordinary ones.
  EXPECT_EQ(this->spawns, (std::vector<Spawn>{this->puff(1, L::spawn_low_small_pieces),
                                              this->puff(2, L::spawn_low_small_pieces),
                                              this->puff(3, L::spawn_small_pieces)}));
}

TYPED_TEST(AreaBlasts, DestroyedObjectsByModeAndEntry) {
  using L = TypeParam;
  struct Case {
    recomp::Routine entry;
    u8 mode, state, side_flags, quiet;
    bool destroyed;
    u32 puffs, damages;
    std::vector<u32> after;  // the calls after the damage
    std::vector<u8> orders_flags;  // the flag during the orders step (5 before the blast)
  };
  // For mode 2 the entry decides what follows destruction: an orders step with the flag at 1, or a
  // marked target. Mode 1 gets a wreck and then the orders step from either entry. A quiet value
  // of 255 drops the puff but not the damage. Rows marked destroyed with no damages prove that the
  // damage routine is never reached.
  const Case cases[] = {
      {L::blast_at_map_item, 2, 0, 6, 0, true, 1, 1, {L::step_object_orders_saving_registers.address}, {1}},
      {L::blast_at_point, 2, 0, 6, 0, true, 1, 1, {L::mark_impact_target.address}, {}},
      {L::blast_at_point, 3, 0, 6, 0, false, 1, 1, {}, {}},
      {L::blast_at_point, 2, 18, 6, 0, true, 0, 0, {}, {}},  // out of reach
      {L::blast_at_point, 1, 18, 6, 0, false, 1, 1, {}, {}},  // mode 1 is not
      {L::blast_at_point, 1, 0, 2, 0, true, 0, 0, {}, {}},    // not targetable
      {L::blast_at_point, 1, 0, 6, 255, false, 0, 1, {}, {}},
      {L::blast_at_map_item, 1, 0, 6, 255, true, 0, 1,
       {L::spawn_object_wreck.address, L::step_object_orders_saving_registers.address}, {5}},
      {L::blast_at_point, 1, 0, 6, 0, true, 1, 1,
       {L::spawn_object_wreck.address, L::step_object_orders_saving_registers.address}, {5}},
  };
  // Stubbed so that the wreck's own effects do not add to the puffs counted in spawns.
  this->stub(L::spawn_object_wreck);
  for (const Case& k : cases) {
    const u32 o = this->object(7, 2, k.mode, k.state);
    this->set_byte(o + ObjectRecord::side_flags, k.side_flags);
    this->in_rectangle = {7};
    this->destroyed = k.destroyed ? std::vector<u8>{7} : std::vector<u8>{};
    // The object is of side 2, so sparing side 0 leaves it exposed to the map item blast.
    this->put(L::impact_override_side, 0);
    this->put(L::impact_quiet, k.quiet);
    // Starting from 5 separates an orders step that runs with the flag untouched (5) from one for
    // which the blast sets it (1).
    this->put(L::sinking_orders_flag, 5);
    this->blast(k.entry, 40);
    EXPECT_EQ(this->spawns.size(), k.puffs) << int{k.mode} << "/" << int{k.state};
    // The Windows release damages an object of side 2 twice, so one expected damage becomes two
    // calls; an expected zero stays zero.
    EXPECT_EQ(this->damage_seen.size(), L::is_dos || k.damages == 0 ? k.damages : 2u);
    std::vector<u32> after;
    // Other stubs log calls too, so only these three routines are picked out. Their order is kept,
    // because the wreck must come before the orders step.
    for (const testing::StubCall& call : this->t.calls())
      if (call.address == L::spawn_object_wreck.address || call.address == L::mark_impact_target.address ||
          call.address == L::step_object_orders_saving_registers.address) {
        after.push_back(call.address);
        EXPECT_EQ(call.ebp, o);
      }
    EXPECT_EQ(after, k.after) << int{k.mode} << "/" << int{k.state};
    EXPECT_EQ(this->orders_flag_in_step, k.orders_flags);
    if (!k.orders_flags.empty()) {
      EXPECT_EQ(this->get(L::sinking_orders_flag), 0);
    }
  }
}

TYPED_TEST(AreaBlasts, EveryObjectTakesTheBlastsDamage) {
  using L = TypeParam;
  // Both objects are of side 0, and two records are expected on either release, so the second
  // Windows hit seen with side 2 does not happen here.
  this->object(4, 0, 3);
  this->object(5, 0, 3);
  this->in_rectangle = {4, 5};
  this->blast(L::blast_at_point, 30);
  // The Windows adjustment halves DH in place for side 0; the next object
  // takes what is left.
  EXPECT_EQ(this->damage_seen, (L::is_dos ? std::vector<u8>{30, 30} : std::vector<u8>{15, 7}));
}

TYPED_TEST(AreaBlasts, WreckOfADestroyedObject) {
  using L = TypeParam;
  struct Case {
    u8 kind, detail;
    u32 debris;
    u16 wreck;
  };
  // Kind and detail change together, so each debris count belongs to the pair. A wreck of 0 means
  // that no exploding debris is expected.
  const Case cases[] = {{34, 1, 4, 0}, {6, 7, 16, u16(L::is_dos ? 1558 : 1569)}, {36, 2, 8, u16(L::is_dos ? 5818 : 5837)}};
  const u32 o = this->object(9, 1, 1);
  this->set_byte(o + ObjectRecord::flags98, 0xFE);
  this->put(L::sound_effects_on, 1);
  for (const Case& k : cases) {
    this->set_byte(o + ObjectRecord::kind, k.kind);
    this->put(L::effects_detail_level, k.detail);
    // The routine leaves this at 1, so without the reset a later row would pass its check on the
    // value of the row before.
    this->put(L::combat_sound_played, 0);
    this->spawns.clear();
    this->t.forget_calls();
    this->t.poison_registers();
    // EBP, the object's record, is the only register input; the others are poisoned and must all
    // come back.
    this->t.c.ebp = o;
    const CpuState before = this->t.c;
    this->run(L::spawn_object_wreck);
    this->expect_registers_kept(before);
    // Object 9 stands at (309, 409), so both spawns belong at (157, 325).
    const u16 x = 309 - 152, y = 409 - 84;
    std::vector<Spawn> expected{
        {L::spawn_effects_forced.address, k.debris, x, y, u16(L::is_dos ? 557 : 558), 0, 12, 2, 5}};
    if (k.wreck != 0) expected.push_back({L::spawn_exploding_debris.address, 1, x, y, k.wreck, 1, 12, 2, 7});
    EXPECT_EQ(this->spawns, expected) << int{k.kind};
    // The wreck routine leaves the object's kind in this global.
    EXPECT_EQ(this->get(L::working_point_x), k.kind);
    EXPECT_EQ(this->get(L::combat_sound_played), 1);
    EXPECT_EQ(this->calls_of(L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win).size(), 1u);
  }
}

}  // namespace
}  // namespace kolv
