// Making map items: the slot, the kind's set-up, the stats record's
// property bytes, the terrain stamped under the item, the enclosure flag,
// and the effect of a drop on blocked ground.
#include <gtest/gtest.h>

#include "core_services/object_record.h"
#include "map_item_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// A free stretch of memory for the tests' type data; the constructor stores its address in the
// machine. The 42-byte stats records begin 22000 bytes into it.
constexpr u32 type_data = 0x00600000;
constexpr u32 stats_records = type_data + 22000;

// The property bytes in the order the stats record fills them.
constexpr u32 property_fields[] = {MapItem::property_14, MapItem::property_15, MapItem::property_16,
                                   MapItem::property_17, MapItem::property_24, MapItem::property_25,
                                   MapItem::property_30, MapItem::property_27, MapItem::property_28,
                                   MapItem::property_29, MapItem::property_39};

// Fixture for creating items through the full routine or through the set-up alone. The enclosure
// test is stubbed, so a test picks its answer by setting enclosed before the run.
template <class L>
class MapItemTableCreation : public MapItemHarness<L> {
 protected:
  MapItemTableCreation() {
    this->put(L::type_data_block, type_data);
    // The stub reads enclosed at the time of the call, so a test may change it between runs. It
    // promises to keep no registers, which leaves saving them to the calling routine.
    this->stub(L::test_point_enclosed, {.body = [this](CpuState& c) { c.cf = enclosed; }, .kept = kept_registers::none});
  }
  // Layer 2 starts 0x4000 bytes, or 128 rows of 128 cells, after the first. Point (200, 100) is
  // row 6, column 12: 96 * 8 + 12 = 780, plus 0x4000.
  static constexpr u32 layer_2_cell(u16 x, u16 y) {
    return L::tile_map + (y & 0xFFF0u) * 8 + ((x >> 4) & 0xFFFu) + 0x4000;
  }
  // Stats record `n`: byte k = n + k, its word at +2 = 0x1234.
  void stats_record(u8 n) {
    for (u32 k = 0; k < 42; ++k) this->set_byte(stats_records + n * 42u + k, n + k);
    // Has to follow the loop, which also fills these two bytes.
    this->set_word(stats_records + n * 42u + 2, 0x1234);
  }
  // Each word's low byte tells its table and index: a[1] is 0x0211 and b[5] is 0x0625. A property
  // byte of 0x11 or 0x25 can thus be traced to its source.
  void parameter_words() {
    for (u32 k = 0; k < 6; ++k) {
      this->set_word(L::item_params_a + 2 * k, 0x0100 * (k + 1) + 0x10 + k);
      this->set_word(L::item_params_b + 2 * k, 0x0100 * (k + 1) + 0x20 + k);
    }
  }
  // The registers are poisoned first, as doing it later would wipe the arguments. Only ax, bx, cx
  // and dl are then set, so the upper parts hold junk that the routine must not rely on. A stats
  // number of 255 means no stats record.
  void create(u16 x, u16 y, u16 kind, u8 stats) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, x);
    recomp::set_bx(this->t.c, y);
    recomp::set_cx(this->t.c, kind);
    recomp::set_dl(this->t.c, stats);
    // Taken after dl is set, so that the comparison covers the whole register as the routine
    // received it.
    edx_before = this->t.c.edx;
    this->run(L::create_map_item);
  }
  bool enclosed = false;
  u32 edx_before = 0;
};
TYPED_TEST_SUITE(MapItemTableCreation, Releases);

TYPED_TEST(MapItemTableCreation, AnItemIsMadeInTheFirstFreeSlotWithItsStatsRecord) {
  using L = TypeParam;
  this->place(0, 5, 5, 40);
  this->stats_record(3);
  this->kind_flags(40, 2);  // box code 2: no terrain change
  // The slot is filled with old values to show which fields a creation resets: region and fuse
  // are, while the saved terrain byte stays because this box code changes no terrain.
  this->set_byte(this->item(1) + MapItem::saved_terrain, 0x5A);
  this->set_dword(this->item(1) + MapItem::region, 0x12345678);
  this->set_word(this->item(1) + MapItem::fuse, 0x4444);
  this->create(300, 260, 40, 3);
  const u32 it = this->item(1);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, it);
  EXPECT_EQ(this->t.c.edx, this->edx_before);
  EXPECT_EQ(this->t.c.ecx, 300u);
  EXPECT_EQ(this->word(it + MapItem::x), 300);
  EXPECT_EQ(this->word(it + MapItem::y), 260);
  EXPECT_EQ(this->dword(it + MapItem::descriptor), this->descriptor(40));
  EXPECT_EQ(this->dword(it + MapItem::region), 0xFFFFFFFFu);
  EXPECT_EQ(this->word(it + MapItem::fuse), 0);
  // The block is made of 128-point squares, row * 16 + column: 260 >> 7 and 300 >> 7 are both 2,
  // giving 34.
  EXPECT_EQ(this->byte(it + MapItem::block), 2 * 16 + 2);
  EXPECT_EQ(this->byte(it + MapItem::saved_terrain), 0x5A);
  // The stats record overrides the kind's defaults.
  const u8 from[] = {0, 3 + 5, 3 + 4, 3 + 32, 3 + 34, 3 + 35, 3 + 36, 3 + 37, 3 + 38, 3 + 39, 3 + 5};
  // Property 14 comes from the record's word, not from a byte: 0x1234 >> 3 is 582, and its low
  // byte is 70.
  EXPECT_EQ(this->byte(it + MapItem::property_14), 0x1234 >> 3 & 0xFF);
  // Starts at 1 because the first entry of from is only a filler for property 14. Byte 5 of the
  // record is used twice, for property 15 and again for property 39.
  for (u32 k = 1; k < std::size(property_fields); ++k)
    EXPECT_EQ(this->byte(it + property_fields[k]), from[k]) << property_fields[k];
  EXPECT_EQ(this->byte(it + MapItem::flags), 0x80);
  EXPECT_EQ(this->byte(it + MapItem::owner_side), 4);
  EXPECT_EQ(this->byte(it + MapItem::set_up), 1);
  EXPECT_EQ(this->get(L::creation_kind), 40);
  EXPECT_EQ(this->get(L::creation_kind_flag), 0);
  // The enclosure test saw the stored point.
  ASSERT_EQ(this->calls_of(L::test_point_enclosed).size(), 1u);
  EXPECT_EQ(this->calls_of(L::test_point_enclosed)[0].eax & 0xFFFF, 300u);
  EXPECT_EQ(this->calls_of(L::test_point_enclosed)[0].ebx & 0xFFFF, 260u);
}

TYPED_TEST(MapItemTableCreation, WithoutAStatsRecordEveryPropertyByteIsZero) {
  this->parameter_words();
  for (const u16 kind : {5, 29, 40}) {
    this->kind_flags(kind, 3);
    // Neither these old values nor the non-zero parameter words may show through once the creation
    // is done.
    for (u32 f : property_fields) this->set_byte(this->item(0) + f, 0x77);
    // Frees slot 0 again, so each kind is created in the same record.
    this->set_word(this->item(0), 0xFFFF);
    this->create(64, 64, kind, 255);
    for (u32 f : property_fields) EXPECT_EQ(this->byte(this->item(0) + f), 0) << kind << " +" << f;
  }
  // The kind's group flags stay.
  EXPECT_EQ(this->byte(this->item(0) + MapItem::flags), 0x80);
}

TYPED_TEST(MapItemTableCreation, AFullTableMakesNothingButTheKindIsNoted) {
  using L = TypeParam;
  for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->place(i, 16, 16, 8);
  const std::vector<u8> before = this->table_bytes();
  const u8 cell = this->byte(this->layer_2_cell(16, 16));
  this->create(16, 16, 31, 255);
  EXPECT_TRUE(this->t.c.cf);
  // Kind and flag are written even though the creation fails, so they tell of the last attempt and
  // not of the last item made.
  EXPECT_EQ(this->get(L::creation_kind), 31);
  EXPECT_EQ(this->get(L::creation_kind_flag), 1);
  EXPECT_EQ(this->table_bytes(), before);
  EXPECT_EQ(this->byte(this->layer_2_cell(16, 16)), cell);
  // With no slot found, the routine returns before the enclosure test; carry is the caller's only
  // sign of failure.
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(MapItemTableCreation, KindSevenIsSnappedButItsBlockComesFromThePointGiven) {
  using L = TypeParam;
  this->kind_flags(7, 3);
  this->create(37, 45, 7, 255);
  EXPECT_EQ(this->word(this->item(0) + MapItem::x), 32);
  // 45 goes down to 32 and then 14 further up the map, to 18. In the second creation 260 becomes
  // 256 - 14 = 242.
  EXPECT_EQ(this->word(this->item(0) + MapItem::y), 18);
  this->set_word(this->item(1), 0xFFFF);
  this->create(300, 260, 7, 255);
  EXPECT_EQ(this->word(this->item(1) + MapItem::x), 288);
  EXPECT_EQ(this->word(this->item(1) + MapItem::y), 242);
  EXPECT_EQ(this->byte(this->item(1) + MapItem::block), 2 * 16 + 2);  // (288, 242) would give 18
  // The enclosure test runs on the snapped point.
  EXPECT_EQ(this->calls_of(L::test_point_enclosed).back().eax & 0xFFFF, 288u);
  EXPECT_EQ(this->calls_of(L::test_point_enclosed).back().ebx & 0xFFFF, 242u);
}

TYPED_TEST(MapItemTableCreation, TerrainUnderTheNewItemByDescriptorFlagsAndKind) {
  struct Case {
    const char* name;
    u16 kind;
    u8 flags;
    bool lower;   // the stamp lies one tile below
    int code;     // written into the cell's low 7 bits, -1 = cell unchanged
    bool saved;   // +20 takes the old cell byte
    u8 flag_bits; // bits 6 and 7 of +13 afterwards
  };
  // Flag 4 stamps code 46 whatever the kind. Without it, box codes 0 and 1 write 36, except for
  // the unmarked kinds tried here, 71 and 77, and box codes 2 and 3 leave the cell alone. Bit 6 of
  // the item's flags follows either the stamp or flag 0x10.
  const Case cases[] = {
      {"stamp", 40, 0x04, false, 46, true, 0xC0},
      {"stamp one tile down", 40, 0x06, true, 46, true, 0xC0},
      {"stamp of a kind that is never marked", 72, 0x05, false, 46, true, 0xC0},
      {"small item", 40, 0x00, false, 36, true, 0x80},
      {"selectable small item", 40, 0x11, false, 36, true, 0xC0},
      {"small item of an unmarked kind", 71, 0x01, false, -1, true, 0x80},
      {"small item of the last unmarked kind", 77, 0x00, false, -1, true, 0x80},
      {"kind just past them", 78, 0x00, false, 36, true, 0x80},
      {"large item", 40, 0x02, false, -1, false, 0x80},
      {"largest selectable item", 40, 0x13, false, -1, false, 0xC0},
  };
  const u16 x = 200, y = 100;
  for (const Case& k : cases) {
    // Slot, saved byte and both cells are set afresh, so no case sees what the one before it left.
    this->set_word(this->item(0), 0xFFFF);
    this->set_byte(this->item(0) + MapItem::saved_terrain, 0x5A);
    this->kind_flags(k.kind, k.flags);
    const u32 cell = this->layer_2_cell(x, y), below = this->layer_2_cell(x, y + 16);
    this->set_byte(cell, 0x85);
    this->set_byte(below, 0x07);
    this->create(x, y, k.kind, 255);
    const u32 stamped = k.lower ? below : cell;
    const u8 old = k.lower ? 0x07 : 0x85;
    // Only the low seven bits are replaced: 0x85 stamped with 46 becomes 0xAE, and 0x07 becomes
    // 0x2E.
    EXPECT_EQ(this->byte(stamped), k.code < 0 ? old : (old & 0x80) | k.code) << k.name;
    EXPECT_EQ(this->byte(k.lower ? cell : below), k.lower ? 0x85 : 0x07) << k.name;
    // The byte saved is the one from the cell that was stamped, so one tile down it is 0x07. An
    // unmarked small item saves its cell too, although nothing is written there.
    EXPECT_EQ(this->byte(this->item(0) + MapItem::saved_terrain), k.saved ? old : 0x5A) << k.name;
    EXPECT_EQ(this->byte(this->item(0) + MapItem::flags), k.flag_bits) << k.name;
  }
}

TYPED_TEST(MapItemTableCreation, TheKindGroupsSetUpTheirRecords) {
  using L = TypeParam;
  this->parameter_words();
  struct Case {
    u8 kind;
    u8 flags, set_up, p14, p15, p25;
  };
  // Straight to the set-up, as the creation from a map object calls it.
  const Case cases[] = {
      {5, 0x70, 15, 0x110 >> 3, 0x11, 0x15},   {23, 0x70, 15, 0x110 >> 3, 0x11, 0x15},
      {8, 0x70, 15, 0x120 >> 3, 0x21, 0x25},   {37, 0x70, 15, 0x120 >> 3, 0x21, 0x25},
      {40, 0x80, 1, 50, 50, 8},                {11, 0x00, 0, 50, 50, 8},
      {17, 0x00, 0, 50, 50, 8},                {9, 0x80, 15, 50, 50, 8},
      {10, 0x80, 15, 50, 50, 8},               {28, 0x80, 1, 50, 50, 8},
  };
  for (const Case& k : cases) {
    const u32 it = this->item(4);
    // Filling all but the first four bytes with 0xEE makes a field that the set-up leaves alone
    // stand out from one it sets to 0.
    for (u32 f = 4; f < MAP_ITEM_RECORD_SIZE; ++f) this->set_byte(it + f, 0xEE);
    this->place(4, 1000, 900, 0);
    this->t.poison_registers();
    // The set-up takes the record in edi, the kind in al and the point in ecx and edx.
    this->t.c.edi = it;
    recomp::set_al(this->t.c, k.kind);
    this->t.c.ecx = 1000;
    this->t.c.edx = 900;
    const CpuState before = this->t.c;
    this->run(L::init_map_item);
    EXPECT_EQ(this->dword(it + MapItem::descriptor), this->descriptor(k.kind)) << int{k.kind};
    EXPECT_EQ(this->byte(it + MapItem::flags), k.flags) << int{k.kind};
    EXPECT_EQ(this->byte(it + MapItem::set_up), k.set_up) << int{k.kind};
    EXPECT_EQ(this->byte(it + MapItem::property_14), k.p14) << int{k.kind};
    EXPECT_EQ(this->byte(it + MapItem::property_15), k.p15) << int{k.kind};
    EXPECT_EQ(this->byte(it + MapItem::property_25), k.p25) << int{k.kind};
    EXPECT_EQ(this->byte(it + MapItem::block), (900 >> 7) * 16 + (1000 >> 7)) << int{k.kind};
    for (u32 f : {MapItem::frame, MapItem::frame_base, MapItem::step, MapItem::enclosure})
      EXPECT_EQ(this->byte(it + f), 0) << int{k.kind} << " +" << f;
    // The groups fed from the parameter tables leave the owner untouched, so whoever creates such
    // an item has to fill it in.
    EXPECT_EQ(this->byte(it + MapItem::owner_side), k.flags == 0x70 ? 0xEE : 4) << int{k.kind};
    // Bytes no group writes keep the slot's old values.
    for (u32 f : {MapItem::saved_terrain, MapItem::property_27, MapItem::countdown, MapItem::ring_index})
      EXPECT_EQ(this->byte(it + f), 0xEE) << int{k.kind} << " +" << f;
    EXPECT_EQ(this->t.c.esi & 0xFFFF, k.kind);
    // A caller gets ecx and edi back, but must expect eax, edx and esi to change; esi returns the
    // kind in its low word.
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::edx | kept_registers::esi);
  }
}

TYPED_TEST(MapItemTableCreation, OnlyTheCreationOfKind31GivesAFrameBase) {
  using L = TypeParam;
  this->parameter_words();
  for (const u16 kind : {31, 8, 29}) this->kind_flags(kind, 3);
  this->create(32, 32, 31, 255);
  EXPECT_EQ(this->byte(this->item(0) + MapItem::frame_base), 30);
  this->create(32, 32, 8, 255);
  EXPECT_EQ(this->byte(this->item(1) + MapItem::frame_base), 0);
  // The set-up alone goes by the flag the last creation left.
  this->create(32, 32, 31, 255);
  this->t.c.edi = this->item(2);
  recomp::set_al(this->t.c, 29);
  this->run(L::init_map_item);
  EXPECT_EQ(this->byte(this->item(2) + MapItem::frame_base), 30);
}

TYPED_TEST(MapItemTableCreation, AnEnclosedPointSetsTheEnclosureBitAndKeepsTheRegisters) {
  using L = TypeParam;
  for (const bool closed : {false, true}) {
    this->enclosed = closed;
    this->place(9, 500, 600, 40);
    // The top bit is set beforehand to show that the routine adds bit 0 and does not overwrite the
    // byte: 0x80 becomes 0x81.
    this->set_byte(this->item(9) + MapItem::enclosure, 0x80);
    this->t.poison_registers();
    this->t.c.edi = this->item(9);
    const CpuState before = this->t.c;
    this->run(L::flag_map_item_if_enclosed);
    EXPECT_EQ(this->byte(this->item(9) + MapItem::enclosure), closed ? 0x81 : 0x80);
    EXPECT_EQ(this->calls_of(L::test_point_enclosed).back().eax & 0xFFFF, 500u);
    EXPECT_EQ(this->calls_of(L::test_point_enclosed).back().ebx & 0xFFFF, 600u);
    // The stub promises to keep nothing, so this holds only if the routine saves the registers
    // around its call.
    this->expect_registers_kept(before);
  }
}

TYPED_TEST(MapItemTableCreation, ALostDropShowsSixtyFourEffectsInTheDroppersColour) {
  using L = TypeParam;
  const u32 dropper = this->record(3);
  // The low two bits of 0xF6 are 2, the value expected in the draw flags; the higher bits must not
  // get through.
  this->set_byte(dropper + ObjectRecord::flags98, 0xF6);
  struct Seen {
    u16 x, y;
    u8 anim_delay, flags, draw_flags, last_frame;
    u16 image;
    u32 ecx;
  } seen{};
  // The parameters are read inside the stub, at the moment the spawner is called, since they live
  // in shared variables that may be changed afterwards.
  this->stub(L::spawn_effects_forced, {.body =
                                           [this, &seen](CpuState&) {
                                             seen = {this->get(L::effect_point_x),
                                                     this->get(L::effect_point_y),
                                                     this->get(L::effect_param_anim_delay),
                                                     this->get(L::effect_param_flags),
                                                     this->get(L::effect_param_draw_flags),
                                                     this->get(L::effect_param_last_frame),
                                                     this->get(L::effect_param_image),
                                                     this->t.calls().back().ecx};
                                           },
                                       .kept = kept_registers::none});
  // A left-over delay from some earlier effect, which the routine has to set back to 0.
  this->put(L::effect_param_anim_delay, 9);
  this->t.poison_registers();
  recomp::set_ax(this->t.c, 100);
  recomp::set_bx(this->t.c, 400);
  this->t.c.ebp = dropper;
  const CpuState before = this->t.c;
  this->run(L::spawn_lost_drop_effect);
  // Near the left edge the x wraps below zero: 100 - 154 is -54, stored as 65482.
  EXPECT_EQ(seen.x, static_cast<u16>(100 - 154));
  EXPECT_EQ(seen.y, 400 - 80);
  EXPECT_EQ(seen.anim_delay, 0);
  EXPECT_EQ(seen.flags, 12);
  EXPECT_EQ(seen.draw_flags, 2);
  EXPECT_EQ(seen.last_frame, 5);
  // The picture number differs by one between the DOS release and the others.
  EXPECT_EQ(seen.image, L::is_dos ? 557 : 558);
  EXPECT_EQ(seen.ecx, 64u);
  this->expect_registers_kept(before);
}

}  // namespace
}  // namespace kolv
