// Demolition of a structure (removal block, collapse builder, wreck
// sprites, overlay entry, held unit, footprint), damage from impacts, and
// the DOS release's fire in damaged structures and its count of used
// records. Over both releases where both have the routine.
#include <gtest/gtest.h>

#include <vector>

#include "map/map_area.h"
#include "map/map_sprite.h"
#include "object_drawing/structure_demolition.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;
namespace TR = StructureTypeRecord;

// Follows a structure from its first damage to its removal, with the later stages stubbed where an
// earlier one is under test. Demolition runs the real demolish_structure over small made-up
// tables, then reads the map layer, the sprite table and the recorded calls. ImpactDamage and
// DosFire lower the pool by a hit or a burn step and stub the demolition, so they see just whether
// and when it is called. The helpers set up the structure's record again for a run, but map and
// sprite memory carries over from one run to the next.
template <class L>
class Demolition : public StructureHarness<L> {
 protected:
  static constexpr u32 builder = 0x00F10000;
  static constexpr u32 removal_block = 0x00C00000;
  static constexpr u32 overlay_list = 0x00C40000;
  static constexpr u32 layer = terrain_layer<L>();
  std::vector<recomp::testing::StubCall> builds, steps, marks;
  // The scripted numbers for the second random stream; second_draws counts how many a run has
  // taken.
  std::deque<u16> second_stream;
  u32 second_draws = 0;
  bool second_stubbed = false;

  void SetUp() override {
    // The builder is reached through the table below and not by name. It declares no register
    // kept, so the demolition has to preserve for itself what it needs afterwards.
    this->t.stub(builder, {.body = [this](CpuState&) { builds.push_back(this->t.calls().back()); },
                           .kept = kept::none});
    this->stub(L::step_object_orders_saving_registers,
               {.body = [this](CpuState&) { steps.push_back(this->t.calls().back()); }});
    this->stub(L::check_object_visible_in_rect, {.body = [this](CpuState&) {
                 marks.push_back(this->t.calls().back());
                 // Checked inside the stub because the mode matters while the call runs.
                 EXPECT_EQ(this->get(L::footprint_mark_mode), 0);
               }});
    for (u32 type = 0; type < 9; ++type) {
      this->set_dword(L::collapse_builder_table + 4 * type, builder);
      this->set_dword(L::removal_block_table + 4 * type, removal_block);
    }
    // The 4 x 3 block holds 0x20 to 0x2B row by row, so a value found in the layer tells which
    // cell of the block it came from.
    for (u32 i = 0; i < 4 * 3; ++i) this->set_byte(removal_block + i, 0x20 + i);
    // A first word of 0xFFFF marks a free sprite. With these 150 taken, a demolition places no
    // effects until a test frees some.
    for (u32 i = 0; i < 150; ++i) this->set_word(sprite(i), 0);  // in use
    for (u8 type = 0; type < 4; ++type) {
      this->set_byte(this->type_record(type) + TR::width, 4);
      this->set_byte(this->type_record(type) + TR::height, 3);
    }
    this->script_stream(L::random_second_stream, {}, second_stream, second_draws, second_stubbed);
    // 0xFFFF as an entry's first word ends the overlay list, so the search stops at once by
    // default.
    this->set_word(overlay_list, 0xFFFF);
  }
  static constexpr u32 sprite(u32 i) { return L::map_sprite_table + i * MAP_SPRITE_SIZE; }
  static constexpr u32 cell(u32 row, u32 column) { return layer + row * MAP_COLUMNS + column; }

  u32 demolish(u8 type, u16 x = 100, u16 y = 200) {
    // The lists hold the calls of the latest demolition alone, even when a test runs several.
    builds.clear();
    steps.clear();
    marks.clear();
    const u32 s = this->structure(3);
    this->place(3, type, -1, 100, 0, x, y);
    // 0xFFFF means that no unit is held; 0 would be the first object.
    this->set_word(s + SR::held_object, 0xFFFF);
    this->set_dword(s + SR::extra_pointer, overlay_list);
    this->t.poison_registers();
    this->t.c.ebp = s;
    this->run(L::demolish_structure);
    return s;
  }
};
TYPED_TEST_SUITE(Demolition, testing::Releases);

TYPED_TEST(Demolition, TypeTwoOnlyLeavesTheTable) {
  using L = TypeParam;
  const u32 s = this->structure(3);
  // The pointer names the structure being removed, so it must be cleared. The next test gives it
  // another value, which must survive.
  this->put(L::structure_pointer, s);
  this->put(L::player_recheck_flag, 0);
  // A free sprite is on offer, and finding it still free shows that this type makes no effects.
  this->set_word(this->sprite(7), 0xFFFF);
  this->demolish(2);
  EXPECT_EQ(this->byte(s + SR::type_index), free_structure);
  EXPECT_EQ(this->dword(s + SR::product_history), 0xFFFFFFFFu);
  EXPECT_EQ(this->get(L::structure_pointer), 0u);
  EXPECT_EQ(this->get(L::player_recheck_flag), 1);
  EXPECT_TRUE(this->builds.empty());
  EXPECT_TRUE(this->marks.empty());
  EXPECT_EQ(this->word(this->sprite(7)), 0xFFFF);
  for (u32 i = 0; i < MAP_LAYER_SIZE; i += 97) EXPECT_EQ(this->byte(this->layer + i), 0) << i;
}

TYPED_TEST(Demolition, BlockBuilderSpritesAndFootprint) {
  using L = TypeParam;
  const u32 s = this->structure(3);
  this->put(L::structure_pointer, 0x1234);
  // Free sprites are taken in table order: the fire gets 10 and the smokes get 20 and 30.
  for (u32 i : {10u, 20u, 30u}) this->set_word(this->sprite(i), 0xFFFF);
  // The low five bits count, a range of 0 to 31: 0x0105 gives 5, 0x0FE3 gives 3, 0x0040 gives 0
  // and 0x003F gives 31.
  this->script_stream(L::random_second_stream, {0x0105, 0x0FE3, 0x0040, 0x003F}, this->second_stream,
                      this->second_draws, this->second_stubbed);
  // Entries are 18 bytes long, and the search looks for 0xFFFE in the word at byte 10. Entry 1 has
  // it but lies behind the end word in entry 0.
  this->set_word(this->overlay_list + 18, 5);
  this->set_word(this->overlay_list + 18 + 10, 0xFFFE);
  this->demolish(1);
  const u32 overlay_after = this->dword(s + SR::extra_pointer);
  // The block lands at the corner's row (the type's 32 pixels down, the
  // block's own rule 32 up).
  this->set_word(this->overlay_list, 0);
  // The three free sprites were used up by the first run, so this one leaves them alone and they
  // can still be read below.
  this->demolish(1);
  // Cells are 16 pixels, so (100, 200) is column 6, row 12. The last of the twelve cells, 0x2B,
  // falls on row 14, column 9.
  EXPECT_EQ(this->byte(this->cell(12, 6)), 0x20);
  EXPECT_EQ(this->byte(this->cell(14, 9)), 0x2B);
  EXPECT_EQ(this->byte(this->cell(11, 6)), 0);
  EXPECT_EQ(this->get(L::structure_pointer), 0x1234u);
  ASSERT_EQ(this->builds.size(), 1u);
  EXPECT_EQ(this->builds[0].ebp, s);
  EXPECT_EQ(this->builds[0].ecx, 1u);
  EXPECT_EQ(this->get(L::working_point_z), 1);
  EXPECT_EQ(this->dword(s + SR::product_history), 0xFFFFFFFFu);
  // The first demolition found no unpowered entry before the end word; the
  // second moves on to it.
  EXPECT_EQ(overlay_after, this->overlay_list);
  EXPECT_EQ(this->dword(s + SR::extra_pointer), this->overlay_list + 18);
  // The sprites of the first demolition: fire at the corner, two smokes at
  // random points below it (the first draw for y, the second for x).
  const u32 fire = this->sprite(10);
  EXPECT_EQ(this->word(fire + MapSprite::x), 100);
  EXPECT_EQ(this->word(fire + MapSprite::y), 230);
  // First and end image both differ by one between the releases, so the run keeps its length: 7
  // for the fire and 12 for the smoke.
  EXPECT_EQ(this->word(fire + MapSprite::first_image), L::is_dos ? 473 : 474);
  EXPECT_EQ(this->word(fire + MapSprite::end_image), L::is_dos ? 480 : 481);
  EXPECT_EQ(this->byte(fire + 31), 0);
  EXPECT_EQ(this->byte(fire + 32), 2);
  EXPECT_EQ(this->byte(fire + 33), 0);
  EXPECT_EQ(this->byte(fire + 34), 2);
  EXPECT_EQ(this->byte(fire + 35), 16);
  EXPECT_EQ(this->byte(fire + 38), 226);
  EXPECT_EQ(this->byte(fire + 39), 8);
  const u32 smoke = this->sprite(20);
  EXPECT_EQ(this->word(smoke + MapSprite::y), 200 + 31 + 5);
  EXPECT_EQ(this->word(smoke + MapSprite::x), 100 + 3);
  EXPECT_EQ(this->word(smoke + MapSprite::first_image), L::is_dos ? 395 : 396);
  EXPECT_EQ(this->word(smoke + MapSprite::end_image), L::is_dos ? 407 : 408);
  EXPECT_EQ(this->byte(smoke + 32), 3);
  EXPECT_EQ(this->byte(smoke + 34), 3);
  EXPECT_EQ(this->byte(smoke + 35), 8);
  EXPECT_EQ(this->byte(smoke + 38), 225);
  EXPECT_EQ(this->word(this->sprite(30) + MapSprite::y), 200 + 31 + 0);
  EXPECT_EQ(this->word(this->sprite(30) + MapSprite::x), 100 + 31);
  // The objects on the footprint less a cell each side: 4 x 3 at (100, 200).
  ASSERT_EQ(this->marks.size(), 1u);
  EXPECT_EQ(this->marks[0].eax, 116u);
  EXPECT_EQ(this->marks[0].ebx, 216u);
  // 100 + 4 * 16 - 16 gives 148, and 200 + 3 * 16 - 16 gives 232 for the bottom.
  EXPECT_EQ(this->marks[0].ecx, 148u);
  EXPECT_EQ(this->marks[0].edx, 232u);
  EXPECT_EQ(this->t.c.eax, 116u);
  EXPECT_EQ(this->t.c.edx, 232u);
  EXPECT_EQ(this->t.c.edi, this->type_record(1));
  EXPECT_EQ(this->t.c.ebp, s);
  EXPECT_TRUE(this->steps.empty());
}

TYPED_TEST(Demolition, WhereTheRemovalBlockLands) {
  using L = TypeParam;
  struct Case {
    u8 type;
    bool exempt;
    u32 row;  // corner row 12
  };
  // Type 1 moves the block two rows down and type 0 leaves it at the corner; a block other than
  // the exempt one then goes up two rows. So type 1 lands on 12 + 2 - 2 = 12, or on 14 when
  // exempt, and type 0 on 10 or 12.
  for (const Case k : {Case{1, false, 12}, Case{1, true, 14}, Case{0, false, 10}, Case{0, true, 12}}) {
    SCOPED_TRACE(::testing::Message() << int{k.type} << " exempt " << k.exempt);
    // Cells stamped by the case before would otherwise satisfy this one.
    for (u32 i = 0; i < MAP_LAYER_SIZE; ++i) this->set_byte(this->layer + i, 0);
    const u32 block = k.exempt ? L::exempt_terrain_block : this->removal_block;
    // The exempt block is known by its address in the table, not by its contents.
    this->set_dword(L::removal_block_table + 4 * k.type, block);
    this->set_byte(block, 0x55);
    this->demolish(k.type);
    EXPECT_EQ(this->byte(this->cell(k.row, 6)), 0x55);
  }
}

TYPED_TEST(Demolition, HeldUnitAndFreeSprites) {
  using L = TypeParam;
  struct Case {
    u32 free;
    u32 draws;
  };
  // The fire comes first and takes no random number, and up to two smokes follow with two numbers
  // each. So one free sprite costs no draws, two cost 2, and five cost 4 with two sprites left
  // over.
  for (const Case k : {Case{0, 0}, Case{1, 0}, Case{2, 2}, Case{5, 4}}) {
    for (u32 i = 0; i < 150; ++i) this->set_word(this->sprite(i), i < k.free ? 0xFFFF : 0);
    this->script_stream(L::random_second_stream, {}, this->second_stream, this->second_draws, this->second_stubbed);
    this->demolish(3);
    EXPECT_EQ(this->second_draws, k.draws) << k.free;
    u32 placed = 0;
    // A placed sprite's first word is neither the free mark nor the 0 written for the ones in use.
    for (u32 i = 0; i < 150; ++i) placed += this->word(this->sprite(i)) != 0xFFFF && this->word(this->sprite(i)) != 0;
    EXPECT_EQ(placed, std::min(k.free, 3u)) << k.free;
  }
  const u32 s = this->structure(3);
  this->place(3, 3, -1, 100, 0, 100, 200);
  // Object 0 is a valid held unit. The record is set up by hand here because demolish() would
  // write 0xFFFF over it.
  this->set_word(s + SR::held_object, 0);
  this->steps.clear();
  this->t.c.ebp = s;
  this->run(L::demolish_structure);
  ASSERT_EQ(this->steps.size(), 1u);
  EXPECT_EQ(this->steps[0].ebp, L::object_table);
  EXPECT_EQ(this->t.c.ebp, s);
  // A 3 x 2 footprint at (100, 200) marks (116, 216) - (132, 216).
  this->set_byte(this->type_record(3) + TR::width, 3);
  this->set_byte(this->type_record(3) + TR::height, 2);
  // The height leaves 200 + 32 - 16 = 216, equal to the top, so the rectangle is down to a single
  // line and is still passed on.
  this->demolish(3);
  EXPECT_EQ(this->marks[0].ecx, 132u);
  EXPECT_EQ(this->marks[0].edx, 216u);
}

TYPED_TEST(Demolition, UnpoweredOverlayEntry) {
  using L = TypeParam;
  const u32 s = this->structure(3);
  const u32 list = this->overlay_list;
  struct Case {
    u32 start;
    int found;  // entry index, -1: none
  };
  for (u32 i = 0; i < 60; ++i) {
    this->set_word(list + 18 * i, 1);
    this->set_word(list + 18 * i + 10, 0);
  }
  this->set_word(list + 18 * 3 + 10, 0xFFFE);
  this->set_word(list + 18 * 55 + 10, 0xFFFE);
  this->set_word(list + 18 * 8, 0xFFFF);
  this->set_word(list + 18 * 9 + 10, 0xFFFE);
  // The starting entry is itself examined, so 3 finds 3. From 4 the end word in entry 8 stops the
  // search before entry 9, while a start at 9 or 10 lies past it and is not affected.
  for (const Case k : {Case{0, 3}, Case{3, 3}, Case{4, -1}, Case{9, 9}, Case{10, 55}}) {
    SCOPED_TRACE(k.start);
    this->set_dword(s + SR::extra_pointer, list + 18 * k.start);
    this->t.poison_registers();
    this->t.c.ebp = s;
    const CpuState before = this->t.c;
    this->run(L::seek_unpowered_overlay_entry);
    this->expect_registers_kept(before);
    // Carry reports failure, and then the pointer must stay at the entry where the search began.
    EXPECT_EQ(this->t.c.cf, k.found < 0 ? 1 : 0);
    EXPECT_EQ(this->dword(s + SR::extra_pointer), list + 18 * (k.found < 0 ? k.start : k.found));
  }
  // Fifty entries at the most.
  this->set_dword(s + SR::extra_pointer, list + 18 * 5);
  // The end word and the mark in entry 9 are taken away so that nothing but the limit can stop the
  // search. From entry 5 the fiftieth entry is 54, which is found; a mark on 55 is one too far.
  this->set_word(list + 18 * 8, 1);
  this->set_word(list + 18 * 9 + 10, 0);
  this->set_word(list + 18 * 55 + 10, 0);
  this->set_word(list + 18 * 54 + 10, 0xFFFE);
  this->t.c.ebp = s;
  this->run(L::seek_unpowered_overlay_entry);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->dword(s + SR::extra_pointer), list + 18 * 54);
  this->set_word(list + 18 * 54 + 10, 0);
  this->set_word(list + 18 * 55 + 10, 0xFFFE);
  this->set_dword(s + SR::extra_pointer, list + 18 * 5);
  this->run(L::seek_unpowered_overlay_entry);
  EXPECT_EQ(this->t.c.cf, 1);
}

// Runs damage_structure_at_point on structure 5 with the search, the loss report and the
// demolition stubbed. The search stub answers by the carry flag and leaves the structure in
// saved_structure, and `found` switches it to a miss.
template <class L>
class ImpactDamage : public StructureHarness<L> {
 protected:
  static constexpr u32 source = 0x00C80000;
  std::vector<u32> order;  // 1: loss report (EBP), 2: demolition (EBP)
  std::vector<u32> points;
  bool found = true;

  void SetUp() override {
    this->stub(L::find_structure_at_point, {.body = [this](CpuState& c) {
                 const auto& k = this->t.calls().back();
                 // Packs the point asked for into one number, x in the upper half and y in the
                 // lower.
                 points.push_back((k.eax & 0xFFFF) << 16 | (k.ebx & 0xFFFF));
                 EXPECT_EQ(this->get(L::structure_search_flag), 1);
                 if (found) this->put(L::saved_structure, this->structure(5));
                 c.ebp = k.ebp;
                 c.cf = found ? 1 : 0;
               }, .kept = kept::all & ~(kept::eax | kept::ebx | kept::ecx)});
    // The report adds the address it got in EBP and the demolition adds a plain 2, so one list
    // shows both the order and whose record was reported.
    this->stub(L::report_structure_loss_event, {.body = [this](CpuState&) { order.push_back(this->t.calls().back().ebp); }});
    this->stub(L::demolish_structure, {.body = [this](CpuState&) { order.push_back(2); }, .kept = kept::none});
    for (u32 i = 0; i < 11; ++i) this->set_byte(L::hit_level_table + i, 0x60 + i);
    // Byte 32 of the source gives the object that the loss report is about, here record 7 of the
    // object table.
    this->set_byte(source + 32, 7);
  }
  u32 hit(u16 pool, u16 full, u8 damage, u8 level = no_hit_level, u16 x = 300, u16 y = 400) {
    order.clear();
    points.clear();
    const u32 s = this->structure(5);
    this->place(5, 1, -1, full, pool);
    this->set_byte(s + SR::hit_level, level);
    // The flag has to be 1 during the search and back at its old value afterwards. Comparing the
    // whole doubleword also catches a write to the bytes beside it.
    this->set_dword(L::structure_search_flag.address, 0xA5A5A500);
    this->t.poison_registers();
    this->t.c.eax = 0x11110000u | x;
    this->t.c.ebx = 0x22220000u | y;
    this->t.c.edx = damage;
    this->t.c.ebp = source;
    const CpuState before = this->t.c;
    this->run(L::damage_structure_at_point);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->dword(L::structure_search_flag.address), 0xA5A5A500u);
    return s;
  }
};
TYPED_TEST_SUITE(ImpactDamage, testing::Releases);

TYPED_TEST(ImpactDamage, FirstHitSetsTheLevelAndTheDamageLowersThePool) {
  using L = TypeParam;
  struct Case {
    u16 pool, full;
    u8 damage;
    int index;
    u16 left;
  };
  // The index is 10 less a tenth of the percentage left before the damage: 50 of 100 gives 5, and
  // 9 of 100 gives 10. A full value of 0 and a pool above full both give index 0. 40000 has its
  // top bit set and still counts as a large pool, not a negative one.
  for (const Case k : {Case{50, 100, 10, 5, 40}, Case{100, 100, 1, 0, 99}, Case{9, 100, 1, 10, 8},
                       Case{30, 100, 29, 7, 1}, Case{5, 0, 1, 0, 4}, Case{150, 100, 10, 0, 140},
                       Case{40000, 100, 10, 0, 39990}}) {
    SCOPED_TRACE(::testing::Message() << k.pool << " of " << k.full);
    const u32 s = this->hit(k.pool, k.full, k.damage);
    EXPECT_EQ(this->byte(s + SR::hit_level), 0x60 + k.index);
    EXPECT_EQ(this->word(s + SR::pool_current), k.left);
    EXPECT_TRUE(this->order.empty());
  }
  // The percentage left is kept in the rectangle scratch.
  this->hit(50, 200, 1);
  EXPECT_EQ(this->dword(L::check_rectangle), 25u);
  EXPECT_EQ(this->dword(L::check_rectangle + 4), this->source);
  // A later hit keeps its level.
  const u32 s = this->hit(50, 100, 10, 0x33);
  EXPECT_EQ(this->byte(s + SR::hit_level), 0x33);
  EXPECT_EQ(this->word(s + SR::pool_current), 40);
}

TYPED_TEST(ImpactDamage, PoolUsedUpReportsAndDemolishes) {
  using L = TypeParam;
  // Damage equal to the pool already destroys the structure, and greater damage stops at 0 instead
  // of wrapping. The report has to come before the demolition, which gives up the record.
  for (const u8 damage : {30, 40, 255}) {
    const u32 s = this->hit(30, 100, damage, 0x33);
    EXPECT_EQ(this->word(s + SR::pool_current), 0);
    EXPECT_EQ(this->order, (std::vector<u32>{L::object_table + 7 * OBJECT_RECORD_SIZE, 2})) << int{damage};
  }
  // An impact from an effect skips the loss report but still demolishes.
  this->put(L::impact_from_effect, 1);
  this->hit(30, 100, 30, 0x33);
  EXPECT_EQ(this->order, std::vector<u32>{2});
  // An empty pool takes nothing more, not even its first level.
  const u32 s = this->hit(0, 100, 30);
  EXPECT_EQ(this->byte(s + SR::hit_level), no_hit_level);
  EXPECT_TRUE(this->order.empty());
}

TYPED_TEST(ImpactDamage, SearchPointAndNoStructure) {
  using L = TypeParam;
  this->hit(50, 100, 1, 0x33, 300, 400);
  // The search normally looks 16 pixels right of and below the impact; with the override set it
  // uses the point as given.
  EXPECT_EQ(this->points, std::vector<u32>{(316u << 16) | 416u});
  this->put(L::impact_side_override, 1);
  this->hit(50, 100, 1, 0x33, 300, 400);
  EXPECT_EQ(this->points, std::vector<u32>{(300u << 16) | 400u});
  this->found = false;
  const u32 s = this->hit(50, 100, 1);
  EXPECT_EQ(this->word(s + SR::pool_current), 50);
  EXPECT_EQ(this->byte(s + SR::hit_level), no_hit_level);
}

// Runs one burn step on structure 5 with the demolition and the event log stubbed. The stubs note
// their order, and step() checks that the registers come back unchanged.
class DosFire : public StructureHarness<Dos> {
 protected:
  std::vector<u32> order;  // 2: demolition, 3: event log
  void SetUp() override {
    stub(Dos::demolish_structure, {.body = [this](CpuState&) {
                                     order.push_back(2);
                                     // Puts the structure back as the panel's subject in the
                                     // middle of the demolition, so clearing it beforehand would
                                     // not be enough.
                                     if (reclaim) put(Dos::info_panel_subject, structure(5));
                                   },
                                   .kept = kept::none});
    stub(Dos::log_event_code126, {.body = [this](CpuState&) { order.push_back(3); }, .kept = kept::none});
    for (u32 i = 0; i < 11; ++i) {
      // Delay and factor both follow from the index, so either result tells which entry was used:
      // index 5 gives a delay of 25 and a factor of 6.
      set_byte(Dos::burn_delays + i, 20 + i);
      set_byte(Dos::burn_damage_factors + i, 1 + i);
    }
  }
  u32 step(u16 strength, u16 full, u8 timer) {
    order.clear();
    const u32 s = structure(5);
    place(5, 1, -1, full, strength);
    set_byte(s + SR::burn_timer, timer);
    t.poison_registers();
    t.c.ebp = s;
    const CpuState before = t.c;
    run(Dos::burn_structure_step);
    expect_registers_kept(before);
    return s;
  }
  bool reclaim = false;
};

TEST_F(DosFire, StepsTheBurnCountdown) {
  // A structure without strength keeps its timer, and a timer of 255 is not counted down either.
  // Above 1 the timer just falls, with no loss of strength.
  const u32 s = step(0, 100, 5);
  EXPECT_EQ(byte(s + SR::burn_timer), 5);
  step(50, 100, 255);
  EXPECT_EQ(byte(s + SR::burn_timer), 255);
  step(50, 100, 3);
  EXPECT_EQ(byte(s + SR::burn_timer), 2);
  EXPECT_EQ(word(s + SR::strength), 50);
  // At the end of the countdown: health 50 % is index 5.
  step(12500, 25000, 1);
  EXPECT_EQ(byte(s + SR::burn_timer), 25);
  EXPECT_EQ(word(s + SR::strength), 12500 - 250 * 6);
  EXPECT_EQ(dword(Dos::check_rectangle), 50u);
  // 30000 / 100 is 300, whose low byte 44 burns; full health is index 0.
  step(30000, 30000, 1);
  EXPECT_EQ(byte(s + SR::burn_timer), 20);
  EXPECT_EQ(word(s + SR::strength), 30000 - 44);
  EXPECT_TRUE(order.empty());
}

TEST_F(DosFire, BurnsDownAndDemolishes) {
  // With a full strength of 100 a step burns 11 - strength / 10.
  struct Case {
    u16 strength, left;
    bool destroyed;
  };
  // Strength 7 would lose 11 and stops at 0, 10 loses exactly 10, and 11 loses 10 as well and
  // survives with 1.
  for (const Case k : {Case{7, 0, true}, Case{10, 0, true}, Case{11, 1, false}}) {
    const u32 s = step(k.strength, 100, 1);
    EXPECT_EQ(word(s + SR::strength), k.left) << k.strength;
    EXPECT_EQ(order, k.destroyed ? std::vector<u32>{2} : std::vector<u32>{}) << k.strength;
  }
  // The panel's subject set again by the demolition is cleared and logged.
  put(Dos::info_panel_subject, 0);
  reclaim = true;
  step(5, 100, 1);
  EXPECT_EQ(order, (std::vector<u32>{2, 3}));
  EXPECT_EQ(get(Dos::info_panel_subject), 0u);
}

TEST_F(DosFire, PassOverUsedRecordsAndTheirCount) {
  std::vector<u32> stepped;
  stub(Dos::burn_structure_step, {.body = [&](CpuState&) { stepped.push_back(t.calls().back().ebp); }});
  place(0, 1, -1, 10, 10);
  // Type 0 is a valid type, so this record counts as used; a free one holds free_structure
  // instead.
  place(4, 0, -1, 10, 10);
  place(34, 2, -1, 10, 10);
  run(Dos::burn_damaged_structures);
  EXPECT_EQ(stepped, (std::vector<u32>{structure(0), structure(4), structure(34)}));
  // The old value must be replaced by the new count, not added to.
  put(Dos::used_structure_count, 99);
  run(Dos::count_used_structures);
  EXPECT_EQ(get(Dos::used_structure_count), 3u);
}

}  // namespace
}  // namespace kolv
