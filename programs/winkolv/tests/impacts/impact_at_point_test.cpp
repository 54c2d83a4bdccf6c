// An impact at a point over a synthetic map: bounds, sound, the hits at the
// point, the terrain's reaction, the repair branch and the impact mark, with
// every callee of other modules a recording stub. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "impacts/impact_at_point.h"
#include "impacts/impact_marks.h"
#include "map/map_area.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

// Runs apply_impact_at_point against stubbed callees and checks the memory, registers and call
// records it leaves. A test sets flags and map bytes, then calls impact(), which loads the
// registers, saves them in `before` and runs the routine. The stubs read the fixture's members
// when they are called, so a test can change a callee's answer between two impacts. Map bytes,
// flags and mark slots carry over from one impact to the next within a test, so the case loops
// rewrite what they depend on and forget the earlier calls first.
constexpr u16 map_size = 2048;
// Passed in EBP. Tests write its kind, side and shooter bytes before the impact reads them.
constexpr u32 source = 0x00300000;  // the shot record
// Address the structure search hands back through found_record when structure_found is set; the
// repair test fills the fields behind it.
constexpr u32 structure = 0x00310000;

// L supplies one release's addresses and routines, so each test body runs once per release; is_dos
// selects the few values and conventions that differ.
template <class L>
class ImpactAtPoint : public testing::ReleaseHarness<L> {
 protected:
  // The stub answers with carry set for off screen, so true here means carry clear.
  bool on_screen = true;
  // Makes the map-item stub return carry set together with the slot, the record and the slot's
  // point in registers.
  bool pool_slot_hit = false;
  bool area_destroyed = false;
  bool mark_refused = false;
  bool structure_found = false;
  // The stubbed routine tests that no item is near, so this flag is the inverse of the carry it
  // returns.
  bool listed_item_near = false;
  // Record address given out through found_map_item; it is read only while listed_item_near is
  // true, so set both.
  u32 listed_item = 0;
  // Zero leaves working_point_z untouched, so what the impact itself stored there stays visible.
  u16 z_from_hits = 0;
  std::vector<u32> filters_during_hit;      // any_flags << 8 | size_flag
  // The value of effects_off at the moment of each debris call, which the value left after the
  // impact cannot show.
  std::vector<u32> effects_off_during_spawn;
  std::vector<u32> debris_images;           // of the wreck debris, with the position
  // x in the upper 16 bits and y in the lower, pushed in step with debris_images so equal indexes
  // describe one call.
  std::vector<u32> debris_points;

  void SetUp() override {
    // Carry clear is the on-screen answer.
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }});
    // The releases play sounds through different routines with different register rules: the DOS
    // stub keeps the callee-saved registers, the Windows stub keeps none.
    if constexpr (L::is_dos)
      this->stub(L::play_sound_effect_dos, {.body = {}, .kept = testing::kept_registers::callee_saved});
    else
      this->stub(L::play_sound_effect_win, {.body = {}, .kept = testing::kept_registers::none});
    // Entry i holds 60 + i, so the sound number heard tells which cycle position was used:
    // position 7 gives 67.
    for (u32 i = 0; i < 8; ++i) this->set_byte(L::impact_sounds + i, 60 + i);
    this->put(L::sound_effects_on, 1);
    this->put(L::map_pixel_width, map_size);
    this->put(L::map_pixel_height, map_size);
    // These stubs have no body and only record the call. The terrain ones therefore leave the map
    // bytes as the test wrote them, and a cell still shows its old code after it has reacted.
    for (const recomp::Routine r : {L::apply_impact_to_tile, L::apply_impact_to_structure,
                                    L::halt_object_in_place, L::damage_raised_cell, L::crater_tile_to_rubble,
                                    L::crater_terrain7_tile, L::spawn_dot_burst_by_detail, L::add_map_mark,
                                    L::deactivate_damage_marks, L::spawn_wide_fragments_forced,
                                    L::spawn_wide_fragments_b_forced})
      this->stub(r);
    // The two filter values are sampled inside the call because the impact puts the old ones back
    // afterwards.
    this->stub(L::hit_map_item_spot_at_point, {.body = [this](CpuState& c) {
                 filters_during_hit.push_back(recomp::get(c, L::map_item_any_flags) << 8 |
                                              recomp::get(c, L::map_item_size_flag));
                 // On a miss only the carry is set and the other registers stay as they were.
                 c.cf = pool_slot_hit;
                 if (!pool_slot_hit) return;
                 // A hit returns the slot in EBP, item record 3 (40 bytes a record) in EDI, and
                 // the slot's x and y in AX and BX. The point is read from memory at call time, so
                 // the test must fill the slot first.
                 c.ebp = pool_slot();
                 c.edi = L::map_item_records + 3 * 40;
                 recomp::set_ax(c, recomp::rd16(c, pool_slot()));
                 recomp::set_bx(c, recomp::rd16(c, pool_slot() + 2));
               }});
    // The debris parameters are globals reused for the next piece, so they are copied at each
    // call.
    this->stub(L::spawn_sounded_impact_debris_b, {.body = [this](CpuState& c) {
                 effects_off_during_spawn.push_back(recomp::get(c, L::effects_off));
                 debris_images.push_back(recomp::get(c, L::effect_param_image));
                 debris_points.push_back(recomp::get(c, L::effect_point_x) << 16 | recomp::get(c, L::effect_point_y));
               }});
    // The map-item hit may set the z word; 42 asks for the count-down mark.
    this->stub(L::apply_impact_to_bases, {.body = [this](CpuState& c) {
                 // Writing only a non-zero value lets a test tell a z set by the hits from one
                 // left over from before the impact.
                 if (z_from_hits != 0) recomp::put(c, L::working_point_z, z_from_hits);
               }});
    this->stub(L::damage_area_at_cell, {.body = [this](CpuState& c) { c.cf = area_destroyed; }});
    this->stub(L::add_impact_mark, {.body = [this](CpuState& c) { c.cf = mark_refused; }});
    // found_record is written only on success, so a failed search leaves its old content in place.
    this->stub(L::find_structure_at_point, {.body = [this](CpuState& c) {
                 c.cf = structure_found;
                 if (structure_found) recomp::put(c, L::found_record, structure);
               }});
    this->stub(L::test_no_marked_item_near_point, {.body = [this](CpuState& c) {
                 c.cf = !listed_item_near;
                 if (listed_item_near) recomp::put(c, L::found_map_item, listed_item);
               }});
  }

  // A fixed slot 20 bytes into the table; its first two words are the x and y that the stub
  // returns.
  static constexpr u32 pool_slot() { return L::map_item_mark_table + 2 * 10; }
  // One byte per cell, row after row. The tests step to the west and east neighbours with -1 and
  // +1 and to north and south with -128 and +128.
  static constexpr u32 cell(u32 column, u32 row) { return terrain_layer<L>() + row * MAP_COLUMNS + column; }
  static constexpr u32 mark(u32 i) { return L::impact_mark_table + i * IMPACT_MARK_SLOT_SIZE; }

  // Runs an impact at (x, y) with strength `strength`; the registers it
  // keeps are checked when the impact passed the bounds test.
  void impact(i16 x, i16 y, u8 strength = 40, u32 edx_high = 0x5A5A0000u | 0x7700u) {
    // Registers not loaded below hold poison, so one that is changed by mistake shows up in the
    // comparison with `before`.
    this->t.poison_registers();
    // The upper half is filled with a pattern because the coordinate is only the low 16 bits; a
    // negative x becomes its 16-bit form, -32 giving 0xFFE0.
    this->t.c.eax = 0xAAAA0000u | static_cast<u16>(x);
    this->t.c.ebx = 0xBBBB0000u | static_cast<u16>(y);
    // DL carries the strength. The default leaves 0x77 in DH, so the clearing of DH can be seen.
    this->t.c.edx = edx_high | strength;
    this->t.c.ebp = source;
    // Taken after the registers are loaded and before the run, as the state to compare with.
    before = this->t.c;
    this->run(L::apply_impact_at_point);
  }
  // Holds for an impact inside the bounds. With the defaults EDX goes in as 0x5A5A7728 and must
  // come out as 0x5A5A0028. EAX, EBX, ECX and EDI are not compared here.
  void expect_impact_registers() {
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edx, before.edx & 0xFFFF00FFu) << "DH cleared, the rest kept";
  }
  bool called(recomp::Routine r) const { return !this->calls_of(r).empty(); }
  // Counts the calls to the running release's sound routine since the calls were last forgotten.
  u32 sounds() const { return this->calls_of(L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win).size(); }

  // Registers at the start of the latest impact(); they have no meaning before the first one.
  CpuState before;
};
TYPED_TEST_SUITE(ImpactAtPoint, testing::Releases);

// An accepted coordinate runs from -32 up to, but not including, the map size. Read as unsigned,
// -32 would be 65504 and fail, so the acceptance of -32 shows the signed comparison.
TYPED_TEST(ImpactAtPoint, BoundsTestIsSigned16Bit) {
  using L = TypeParam;
  struct Case {
    i16 x, y;
    bool processed;
  };
  // Pairs on either side of each limit: -32 passes and -33 fails, 2047 passes and 2048 fails.
  // 0x7FF0 is a large positive value that must fail as well.
  const Case cases[] = {{-32, 0, true},      {-33, 0, false},          {0, -32, true},
                        {0, -33, false},     {map_size - 1, 0, true},  {map_size, 0, false},
                        {0, map_size, false}, {0x7FF0, 0, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    // Puts 1 in the low byte, so a 77 there afterwards can only come from this impact.
    this->put(L::impact_strength, 0x0101);
    this->impact(k.x, k.y, 77);
    EXPECT_EQ(this->byte(L::impact_strength.address) == 77, k.processed) << k.x << "," << k.y;
    EXPECT_EQ(this->called(L::apply_impact_to_tile), k.processed) << k.x << "," << k.y;
    if (k.processed)
      this->expect_impact_registers();
    else
      this->expect_registers_kept(this->before);
  }
}

TYPED_TEST(ImpactAtPoint, OneSoundBetweenClearsAndEveryGate) {
  using L = TypeParam;
  // Starting at the last of the eight positions checks the wrap too: sound 60 + 7 = 67 is played
  // and the index goes to 0.
  this->put(L::impact_sound_index, 7);
  this->impact(300, 400);
  this->impact(300, 400);
  EXPECT_EQ(this->sounds(), 1u) << "the second waits for the clear";
  EXPECT_EQ(this->get(L::impact_sound_index), 0);
  EXPECT_EQ(this->get(L::combat_sound_played), 1);
  // The DOS routine takes the sound number in EAX, the Windows one as its first argument.
  const u32 sound = L::is_dos ? this->calls_of(L::play_sound_effect_dos)[0].eax
                              : this->calls_of(L::play_sound_effect_win)[0].arguments[0];
  EXPECT_EQ(sound, 67u);

  // Each gate alone keeps the sound off and the cycle where it is.
  enum Gate { quiet, off_screen, no_sound, sounds_off };
  for (const Gate gate : {quiet, off_screen, no_sound, sounds_off}) {
    this->t.forget_calls();
    // The earlier impact set this flag, which would silence the next by itself; clearing it leaves
    // the gate under test as the only reason for silence.
    this->put(L::combat_sound_played, 0);
    // The quiet flag is a byte of 255 when set, not 1.
    this->put(L::impact_quiet, gate == quiet ? 255 : 0);
    this->on_screen = gate != off_screen;
    this->put(L::impact_no_sound, gate == no_sound);
    this->put(L::sound_effects_on, gate != sounds_off);
    this->impact(300, 400);
    EXPECT_EQ(this->sounds(), 0u) << gate;
    // Still 0 from the wrap above: a sound that is held back does not use up a cycle position.
    EXPECT_EQ(this->get(L::impact_sound_index), 0) << gate;
    EXPECT_EQ(this->get(L::combat_sound_played), 0) << gate;
    EXPECT_EQ(this->called(L::is_on_screen), gate != quiet) << "a quiet impact tests nothing on screen";
  }
}

TYPED_TEST(ImpactAtPoint, HitsInOrderWithTheFiltersForcedAroundThePoolSlotHit) {
  using L = TypeParam;
  // Start values 0 and 9 both differ from the forced 1, so the forcing and the restoring can each
  // be seen.
  this->put(L::map_item_any_flags, 0);
  this->put(L::map_item_size_flag, 9);
  // The upper EDX bits are filled so that the tile hit receiving exactly 40 proves they were
  // cleared for it.
  this->impact(300, 400, 40, 0x12345600u);
  const std::vector<u32> hits = {L::apply_impact_to_tile.address, L::apply_impact_to_structure.address,
                                 L::apply_impact_to_bases.address, L::hit_map_item_spot_at_point.address};
  std::vector<u32> seen;
  // Keeps only the four hit routines from the full call list, in call order, so other calls in
  // between do not matter.
  for (const u32 a : this->calls())
    if (std::find(hits.begin(), hits.end(), a) != hits.end()) seen.push_back(a);
  EXPECT_EQ(seen, hits);
  const auto tile = this->calls_of(L::apply_impact_to_tile)[0];
  EXPECT_EQ(tile.edx, 40u) << "the strength zero-extended";
  EXPECT_EQ(tile.eax & 0xFFFF, 300u);
  EXPECT_EQ(tile.ebp, source);
  const auto slot = this->calls_of(L::hit_map_item_spot_at_point)[0];
  // The map-item test looks 16 right of and 24 below the impact: 300 becomes 316 and 400 becomes
  // 424.
  EXPECT_EQ(slot.eax & 0xFFFF, 316u);
  EXPECT_EQ(slot.ebx & 0xFFFF, 424u);
  EXPECT_EQ(this->filters_during_hit, std::vector<u32>{0x0101});
  EXPECT_EQ(this->get(L::map_item_any_flags), 0);
  EXPECT_EQ(this->get(L::map_item_size_flag), 9);
  EXPECT_TRUE(this->debris_images.empty());
  this->expect_impact_registers();
}

// A map-item hit frees both the item record and the pool slot, clears the terrain code under it
// and throws three debris pieces, with effects_off lifted for the spawns and then put back.
TYPED_TEST(ImpactAtPoint, PoolSlotObjectIsWreckedEvenWithEffectsOff) {
  using L = TypeParam;
  // The values are 83 and 152; divided by 16 they give column 5 and row 9.
  const u16 sx = 5 * 16 + 3, sy = 9 * 16 + 8;  // cell (5, 9)
  this->set_word(TestFixture::pool_slot(), sx);
  this->set_word(TestFixture::pool_slot() + 2, sy);
  this->set_word(L::map_item_records + 3 * 40, 700);
  // Bit 7 is set beside code 21 so that clearing the code can be told from clearing the whole
  // byte.
  this->set_byte(TestFixture::cell(5, 9), 0x80 | 21);
  // Level records are 240 bytes long and byte 0x6E holds the world, so level 4 is in world 2 here.
  this->set_byte(L::level_records + 240 * 4 + 0x6E, 2);
  this->put(L::current_level_number, 4);
  // The table has one word per world, so world 2 is at byte 4. The three pieces use this image and
  // the two after it.
  this->set_word(L::debris_images_by_world + 4, 900);
  this->put(L::effects_off, 1);
  this->put(L::effect_param_colour, 0x33);
  this->pool_slot_hit = true;
  // Takes off the 16 and 24 that the map-item test adds, so the tested point is the slot's own
  // point.
  this->impact(sx - 16, sy - 24);
  EXPECT_EQ(this->word(L::map_item_records + 3 * 40), free_impact_mark);
  EXPECT_EQ(this->word(TestFixture::pool_slot()), 0xFFFFu);
  EXPECT_EQ(this->byte(TestFixture::cell(5, 9)), 0x80) << "terrain code 0, bit 7 kept";
  EXPECT_EQ(this->debris_images, (std::vector<u32>{900, 901, 902}));
  // Effect points are shifted and kept as 16 bits: 83 - 160 = -77 is stored as 0xFFB3, and 152 -
  // 92 = 60.
  const u32 at = static_cast<u16>(sx - 160) << 16 | static_cast<u16>(sy - 92);
  EXPECT_EQ(this->debris_points, (std::vector<u32>{at, at, at}));
  EXPECT_EQ(this->effects_off_during_spawn, (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(this->get(L::effects_off), 1);
  for (const auto& k : this->calls_of(L::spawn_sounded_impact_debris_b)) EXPECT_EQ(k.ecx, 1u);
  this->expect_impact_registers();
}

// Calls the debris routine directly, since the impact's own register check leaves out EAX and EBX.
TYPED_TEST(ImpactAtPoint, WreckDebrisKeepsEaxAndEbx) {
  using L = TypeParam;
  this->t.poison_registers();
  // With the upper half filled, the full 32-bit comparison below also catches a routine that
  // restores only AX.
  this->t.c.eax = 0x11110000 | 500;
  this->t.c.ebx = 0x22220000 | 600;
  const CpuState before = this->t.c;
  this->run(L::spawn_wreck_debris);
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->debris_images.size(), 3u);
}

TYPED_TEST(ImpactAtPoint, TerrainDebrisCarriesTheProbeCellsCode) {
  using L = TypeParam;
  // (100, 200) probes the cell of (112, 232): column 7, row 14.
  this->set_byte(TestFixture::cell(7, 14), 0x80 | 11);
  // The probe adds 12 and 32 to the point: 112 / 16 = 7 and 232 / 16 = 14, rounded down. The cell
  // byte 0x8B gives colour 11 because bit 7 is not part of the code.
  this->impact(100, 200);
  const auto debris = this->calls_of(L::spawn_dot_burst_by_detail);
  ASSERT_EQ(debris.size(), 1u);
  EXPECT_EQ(this->get(L::effect_param_colour), 11);
  EXPECT_EQ(this->get(L::effect_param_anim_delay), 128);
  EXPECT_EQ(this->get(L::effect_param_flags), 129);
  EXPECT_EQ(this->get(L::effect_param_image), 0);
  // 100 - 144 is -44, compared in its 16-bit form 0xFFD4.
  EXPECT_EQ(this->get(L::effect_point_x), static_cast<u16>(100 - 144));
  EXPECT_EQ(this->get(L::effect_point_y), 200 - 76);

  // Strength 0 and a quiet impact throw none; the scan runs all the same.
  for (const bool quiet : {false, true}) {
    this->t.forget_calls();
    this->put(L::impact_quiet, quiet ? 255 : 0);
    // The quiet pass keeps strength 40 and the other pass has strength 0, so each pass has a
    // single reason to throw nothing.
    this->impact(100, 200, quiet ? 40 : 0);
    EXPECT_FALSE(this->called(L::spawn_dot_burst_by_detail));
  }
}

// The scan has two passes over the probe cell and its four neighbours, and the cell it ends on is
// left in impact_probe_cell whether or not it reacted.
TYPED_TEST(ImpactAtPoint, TerrainReactionChoosesTheFirstCellThatReacts) {
  using L = TypeParam;
  enum Flag { none, areas_only, quiet };
  struct Case {
    u8 centre, west, east, north, south;
    Flag flag;
    recomp::Routine reaction;  // not exists(): none
    // -1 is west, 1 east, -128 north and 128 south; without a reaction it is the last cell looked
    // at.
    i32 decided;               // offset of impact_probe_cell from the probe cell
  };
  const recomp::Routine nothing{};
  // Code 23 goes to the area routine, 5 and 18 to the raised-cell routine, 0 to rubble and 7 to
  // the terrain 7 crater, while 9 does nothing. areas_only holds back the raised and rubble
  // reactions but not codes 23 and 7. In the fifth row west is bare and could react too, yet east
  // wins because the second pass looks there first.
  const Case cases[] = {
      {0, 23, 0, 0, 0, none, L::damage_area_at_cell, -1},          // area first, no crater
      {5, 0, 0, 0, 0, none, L::damage_raised_cell, 0},
      {9, 0, 18, 0, 0, none, L::damage_raised_cell, 1},
      {5, 9, 9, 9, 9, areas_only, nothing, 128},                   // passed over, nothing around
      {9, 0, 7, 9, 9, none, L::crater_terrain7_tile, 1},           // second pass looks east first
      {0, 9, 9, 9, 9, quiet, nothing, 0},                          // scan stops at the bare cell
      {0, 9, 9, 9, 9, areas_only, nothing, 0},
      {9, 9, 9, 9, 0, none, L::crater_tile_to_rubble, 128},
      {9, 9, 9, 23, 0, areas_only, L::damage_area_at_cell, -128},  // areas still react
      {7, 6, 9, 9, 9, areas_only, L::crater_terrain7_tile, 0},
  };
  const u32 probe = TestFixture::cell(7, 14);
  for (const Case& k : cases) {
    this->t.forget_calls();
    // Bit 7 is set on the centre and east cells only, which shows that it plays no part in the
    // choice.
    this->set_byte(probe, 0x80 | k.centre);
    this->set_byte(probe - 1, k.west);
    this->set_byte(probe + 1, 0x80 | k.east);
    this->set_byte(probe - 128, k.north);
    this->set_byte(probe + 128, k.south);
    this->put(L::impact_areas_only, k.flag == areas_only);
    this->put(L::impact_quiet, k.flag == quiet ? 255 : 0);
    this->impact(100, 200, 33);
    // The cast lets a negative offset wrap in 32 bits, so adding -1 lands one cell to the west.
    const u32 decided = probe + static_cast<u32>(k.decided);
    EXPECT_EQ(this->get(L::impact_probe_cell), decided) << int{k.centre} << "/" << k.flag;
    for (const recomp::Routine r : {L::damage_area_at_cell, L::damage_raised_cell, L::crater_tile_to_rubble,
                                    L::crater_terrain7_tile}) {
      const auto seen = this->calls_of(r);
      // Exactly the expected routine runs, and once. For `nothing` no address matches, so all four
      // counts must be 0.
      ASSERT_EQ(seen.size(), r.address == k.reaction.address ? 1u : 0u) << std::hex << r.address;
      if (seen.empty()) continue;
      EXPECT_EQ(seen[0].edi, decided);
      EXPECT_EQ(seen[0].edx & 0xFFFF, 33u) << "DL = strength, DH = 0";
    }
  }
}

TYPED_TEST(ImpactAtPoint, ShotThatDestroysAnAreaHaltsItsShooter) {
  using L = TypeParam;
  this->set_byte(TestFixture::cell(7, 14), 23);
  // The byte is an index from 0 while record() takes the id, one higher, hence record(5) below.
  this->set_byte(source + ImpactSource::shooter, 4);  // the fifth object
  const u32 shooter = this->record(5);
  this->set_byte(shooter + ObjectRecord::group_index, 6);
  struct Case {
    bool destroyed, without_attacker, halted;
  };
  // Only a destroyed area combined with a known attacker halts the shooter; the other two cases
  // lack one of these.
  for (const Case& k : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    this->t.forget_calls();
    // All bits start set, so the results show exactly which one is cleared: bit 4 of side_flags,
    // bit 3 of flags98 and bit 7 of flags103.
    this->set_byte(shooter + ObjectRecord::side_flags, 0xFF);
    this->set_byte(shooter + ObjectRecord::flags98, 0xFF);
    this->set_byte(shooter + ObjectRecord::flags103, 0xFF);
    this->area_destroyed = k.destroyed;
    this->put(L::impact_without_attacker, k.without_attacker);
    this->impact(100, 200);
    const auto halts = this->calls_of(L::halt_object_in_place);
    ASSERT_EQ(halts.size(), k.halted ? 1u : 0u);
    EXPECT_EQ(this->byte(shooter + ObjectRecord::side_flags), k.halted ? 0xEF : 0xFF);
    if (!k.halted) continue;
    EXPECT_EQ(halts[0].ebp, shooter);
    // The halt routine needs the shooter's group record in EAX, found through the group index
    // stored above.
    EXPECT_EQ(halts[0].eax, this->group(6));
    EXPECT_EQ(this->byte(shooter + ObjectRecord::flags98), 0xF7);
    EXPECT_EQ(this->byte(shooter + ObjectRecord::flags103), 0x7F);
    this->expect_impact_registers();
  }
}

TYPED_TEST(ImpactAtPoint, TerrainStageOnlyLeavesNoMark) {
  using L = TypeParam;
  this->put(L::impact_terrain_stage_only, 1);
  // Together with kind 0x40 this would choose the repair branch, so the terrain-only flag is shown
  // to end the impact before it.
  this->put(L::impact_by_shot, 255);
  this->set_byte(source + ImpactSource::kind, 0x40);
  this->impact(100, 200);
  // The map bytes are still 0, which is bare ground, so the terrain stage has something to crater.
  EXPECT_TRUE(this->called(L::crater_tile_to_rubble));
  EXPECT_FALSE(this->called(L::add_impact_mark));
  EXPECT_EQ(this->word(TestFixture::mark(0)), 0u);
}

// The strength is added to the structure's condition and capped at full. A structure at or above
// full is left alone, so 120 of 100 is not lowered.
TYPED_TEST(ImpactAtPoint, RepairShotRaisesTheStructureUpToItsFullStrength) {
  using L = TypeParam;
  struct Case {
    u16 full, now;
    u8 strength;
    u16 after;
    bool marks_follow;
  };
  // 90 + 16 = 106 is capped to 100, while 90 + 5 = 95 stays. In the last row 0x7FE0 + 200 = 0x80A8
  // is negative as a signed word, so the cap does not apply.
  const Case cases[] = {{100, 90, 16, 100, true}, {100, 90, 5, 95, true}, {100, 100, 5, 100, false},
                        {100, 120, 5, 120, false},
                        {0x7FF0, 0x7FE0, 200, 0x80A8, true}};  // the 16-bit sum wraps negative: below the full
  // The repair branch needs this flag and the 0x40 bit in the source's kind.
  this->put(L::impact_by_shot, 255);
  this->set_byte(source + ImpactSource::kind, 0x40);
  this->structure_found = true;
  // An arbitrary address; it only has to arrive in EDI when the damage marks are updated.
  this->set_dword(structure + StructureRecord::impact_marks, 0x00320000);
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->set_word(structure + StructureRecord::full_condition, k.full);
    this->set_word(structure + StructureRecord::active, k.now);
    this->impact(100, 200, k.strength);
    EXPECT_EQ(this->word(structure + StructureRecord::active), k.after) << k.now << "+" << int{k.strength};
    const auto marks = this->calls_of(L::deactivate_damage_marks);
    ASSERT_EQ(marks.size(), k.marks_follow ? 1u : 0u);
    if (k.marks_follow) {
      EXPECT_EQ(marks[0].edi, 0x00320000u);
      // What is still missing after the repair: 100 - 95 = 5, or 0 at full. The wrapped case gives
      // 0x7FF0 - 0x80A8, which is 0xFF48 in 16 bits.
      EXPECT_EQ(marks[0].eax & 0xFFFF, static_cast<u16>(k.full - k.after));
      EXPECT_EQ(marks[0].ebx & 0xFFFF, k.after);
    }
    // The structure search uses the impact point itself, without the shift used for map items.
    EXPECT_EQ(this->calls_of(L::find_structure_at_point)[0].eax & 0xFFFF, 100u);
    EXPECT_EQ(this->word(TestFixture::mark(0)), 0u) << "no ordinary mark";
    this->expect_impact_registers();
  }
}

TYPED_TEST(ImpactAtPoint, RepairShotWithoutStructureTakesAListedItem) {
  using L = TypeParam;
  this->put(L::impact_by_shot, 255);
  this->set_byte(source + ImpactSource::kind, 0x40);
  // structure_found stays false in this test, so the search falls through to the listed items.
  this->listed_item = L::map_item_records + 7 * 40;
  this->set_word(this->listed_item, 110);
  this->set_word(this->listed_item + 2, 206);
  this->listed_item_near = true;
  this->impact(100, 200);
  // 0xFFFF in the first word frees the item's record.
  EXPECT_EQ(this->word(this->listed_item), 0xFFFFu);
  const auto marks = this->calls_of(L::add_map_mark);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].eax & 0xFFFF, 110u) << "at the item's own point";
  EXPECT_EQ(marks[0].ebx & 0xFFFF, 206u);
  this->expect_impact_registers();

  // A refused mark repairs and removes nothing; no listed item leaves the mark only.
  for (const bool refused : {true, false}) {
    this->t.forget_calls();
    this->mark_refused = refused;
    this->listed_item_near = false;
    this->impact(100, 200);
    // add_impact_mark comes first, and its refusal ends the branch before any structure is looked
    // for.
    EXPECT_EQ(this->called(L::find_structure_at_point), !refused);
    EXPECT_FALSE(this->called(L::add_map_mark));
  }
}

TYPED_TEST(ImpactAtPoint, RepairBranchNeedsAShotAndMapItemImpactsOn) {
  using L = TypeParam;
  struct Case {
    u8 by_shot, items_off, kind;
    bool repair;
  };
  // The first case meets the three conditions and each other case breaks one. 0xBF has every bit
  // except 0x40, so that bit alone decides on the kind.
  for (const Case& k : {Case{255, 0, 0x40, true}, Case{0, 0, 0x40, false}, Case{255, 1, 0x40, false},
                        Case{255, 0, 0xBF, false}}) {
    this->t.forget_calls();
    // Frees slot 0 again, because an ordinary mark from an earlier case would still fill it.
    this->set_word(TestFixture::mark(0), 0xFFFF);
    this->put(L::impact_by_shot, k.by_shot);
    this->put(L::map_item_impacts_off, k.items_off);
    this->set_byte(source + ImpactSource::kind, k.kind);
    this->impact(100, 200);
    EXPECT_EQ(this->called(L::add_impact_mark), k.repair);
    // One branch or the other leaves its mark: the ordinary one writes x = 100 into slot 0, while
    // a repair leaves the slot free.
    EXPECT_EQ(this->word(TestFixture::mark(0)) == 100, !k.repair);
  }
}

TYPED_TEST(ImpactAtPoint, PlainMarkRecordsItsCauser) {
  using L = TypeParam;
  struct Case {
    u16 z;
    bool without_attacker, side_override;
    u8 frame, side, shooter, flags;
  };
  // A z of exactly 42 starts the mark at frame 11 with flag 4; 41 does not. Without an attacker
  // side and shooter become 255, and only then does the override replace the side, so the fifth
  // case keeps 2.
  const Case cases[] = {
      {0, false, false, 0, 2, 9, 0},      {42, false, false, 11, 2, 9, 4}, {0, true, false, 0, 255, 255, 0},
      {0, true, true, 0, 3, 255, 0},      {0, false, true, 0, 2, 9, 0},    {41, false, false, 0, 2, 9, 0},
  };
  // The side is the low two bits: 0x0E gives 2.
  this->set_byte(source + ImpactSource::side, 0x0E);
  this->set_byte(source + ImpactSource::shooter, 9);
  this->put(L::impact_override_side, 3);
  // Bare ground keeps its code here, so the mark is plain.
  for (const Case& k : cases) {
    this->t.forget_calls();
    // Any x other than 0xFFFF counts as taken, so slot 4 is the only place the mark can go.
    for (u32 i = 0; i < IMPACT_MARK_SLOTS; ++i) this->set_word(TestFixture::mark(i), 100);
    this->set_word(TestFixture::mark(4), 0xFFFF);
    this->set_byte(TestFixture::mark(4) + 9, 0x5C);
    this->put(L::impact_without_attacker, k.without_attacker);
    this->put(L::impact_side_override, k.side_override);
    // A leftover 42 would turn the z = 0 cases into count-down marks if the impact did not clear
    // it first.
    this->put(L::working_point_z, 42);  // cleared on entry
    this->z_from_hits = k.z;
    this->impact(300, 400, 55);
    const u32 m = TestFixture::mark(4);
    EXPECT_EQ(this->word(m + ImpactMark::x), 300u);
    EXPECT_EQ(this->word(m + ImpactMark::y), 400u);
    EXPECT_EQ(this->byte(m + ImpactMark::strength), 55u);
    EXPECT_EQ(this->byte(m + ImpactMark::frame), k.frame) << k.z;
    EXPECT_EQ(this->byte(m + ImpactMark::side), k.side) << k.without_attacker << k.side_override;
    EXPECT_EQ(this->byte(m + ImpactMark::shooter), k.shooter);
    EXPECT_EQ(this->byte(m + ImpactMark::flags), k.flags);
    EXPECT_EQ(this->byte(m + 9), 0x5C) << "the last byte is not written";
    EXPECT_EQ(this->t.c.edi, m);
    EXPECT_EQ(this->t.c.ecx & 0xFF, 0u) << "CL = the terrain code";
    EXPECT_FALSE(this->called(L::spawn_wide_fragments_forced));
    EXPECT_EQ(this->t.c.ebp, source);
  }
}

// A spray mark throws two bursts, and a third with its own image when the level is in world 0.
TYPED_TEST(ImpactAtPoint, SprayMarkThrowsBurstsByDetailAndWorld) {
  using L = TypeParam;
  struct Case {
    u8 code, detail, world;
    u32 count, bursts;
  };
  // The count per burst is 2 * (detail + 1), at most 8: detail 1 gives 4, 2 gives 6, and both 7
  // and 255 give 8.
  const Case cases[] = {{29, 1, 0, 4, 3}, {42, 0, 3, 2, 2}, {40, 2, 1, 6, 2}, {9, 7, 0, 8, 3}, {38, 255, 4, 8, 2}};
  this->put(L::current_level_number, 1);
  this->put(L::impact_spray_image_1, 3001);
  this->put(L::impact_spray_image_2, 3002);
  // The mark's kind follows the cell the terrain stage looked at last: with
  // nothing around the probe cell (7, 14) reacting, its south neighbour.
  const u32 probe = TestFixture::cell(7, 14);
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->set_word(TestFixture::mark(0), 0xFFFF);
    // With the same non-reacting code in all five cells, the scan runs to its end and the code is
    // the same wherever it stops.
    for (const u32 at : {probe, probe - 1, probe + 1, probe - 128, probe + 128}) this->set_byte(at, 0x80 | k.code);
    this->put(L::effects_detail_level, k.detail);
    this->set_byte(L::level_records + 240 + 0x6E, k.world);
    // These three settings give a plain mark side 3 or 2 by override; here the side must stay 255.
    this->put(L::impact_without_attacker, 1);
    this->put(L::impact_side_override, 1);
    this->put(L::impact_override_side, 2);
    this->impact(100, 200, 70);
    const u32 m = TestFixture::mark(0);
    EXPECT_EQ(this->byte(m + ImpactMark::flags), ImpactMark::spray_kind);
    EXPECT_EQ(this->byte(m + ImpactMark::side), 255) << "no override for sprays";
    EXPECT_EQ(this->byte(m + ImpactMark::frame), 0);
    auto bursts = this->calls_of(L::spawn_wide_fragments_forced);
    const auto third = this->calls_of(L::spawn_wide_fragments_b_forced);
    ASSERT_EQ(bursts.size(), 2u);
    ASSERT_EQ(third.size(), k.bursts - 2);
    // Joined so that one check of the count covers the third burst too.
    bursts.insert(bursts.end(), third.begin(), third.end());
    for (const auto& b : bursts) EXPECT_EQ(b.ecx, k.count) << int{k.detail};
    EXPECT_EQ(this->get(L::effect_point_x), static_cast<u16>(100 - 148));
    EXPECT_EQ(this->get(L::effect_point_y), 200 - 68);
    // The parameters are those of the last burst thrown: the third's image and last frame 10 in
    // world 0, otherwise the second spray image and 7.
    EXPECT_EQ(this->get(L::effect_param_image), k.bursts == 3 ? (L::is_dos ? 3537 : 3548) : 3002);
    EXPECT_EQ(this->get(L::effect_param_last_frame), k.bursts == 3 ? 10 : 7);
    EXPECT_EQ(this->t.c.edi, m);
    EXPECT_EQ(this->t.c.ecx & 0xFF, k.code) << "CL = the terrain code";
    EXPECT_EQ(this->get(L::impact_probe_cell), probe + 128);
    this->expect_impact_registers();
  }
}

TYPED_TEST(ImpactAtPoint, FullMarkTableLeavesNoMarkAndNoSprays) {
  using L = TypeParam;
  // No slot holds 0xFFFF, so the search for a free one fails.
  for (u32 i = 0; i < IMPACT_MARK_SLOTS; ++i) this->set_word(TestFixture::mark(i), 100);
  // A plain and a spray code around the probe cell (7, 14), none of them reacting.
  const u32 probe = TestFixture::cell(7, 14);
  for (const u8 code : {u8{50}, u8{29}}) {
    this->t.forget_calls();
    for (const u32 at : {probe, probe - 1, probe + 1, probe - 128, probe + 128}) this->set_byte(at, code);
    this->impact(100, 200);
    EXPECT_FALSE(this->called(L::spawn_wide_fragments_forced));
    EXPECT_EQ(this->word(TestFixture::mark(0)), 100u);
    // CL is set even when no mark could be made.
    EXPECT_EQ(this->t.c.ecx & 0xFF, code) << "CL = the terrain code";
  }
}

}  // namespace
}  // namespace kolv
