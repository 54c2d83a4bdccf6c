/*
 * Covers the markers that stand for territories on the map: building the whole list, adding one
 * marker during play, finding one near a point, and setting the side masks of the flag items.
 * Region records supply tile position, owner and flags; a build turns them into 6-byte markers,
 * stamps the map cell and requests map items. The fixture's stubs answer the cell, item, region
 * and rectangle calls, so the results depend on the tables a test fills in. A made flag kept in
 * the machine decides whether a build creates items or only refreshes markers.
 */
#include "map/territories.h"

#include <string>
#include <vector>

#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class Territories : public MapHarness<L> {
 public:
  static constexpr u32 marker(u32 slot) { return L::region_markers + slot * 6; }
  static constexpr u32 region(u32 index) { return L::region_table + index * 30; }
  // Descriptors are 25 bytes long, so this is the address of number 28, the number the set-up call
  // receives in al.
  static constexpr u32 marker_kind = L::map_item_descriptors + 28 * 25;

  // All 64 regions start out free, so a build sees only those that a test adds with set_region.
  Territories() {
    for (u32 i = 0; i < 64; ++i) this->set_word(region(i), 0xFFFF);
    // Stored low byte first, this gives sides 0 to 3 the colours 0 to 3. A test that changes one
    // entry can then tell a colour from a side number.
    this->set_dword(L::side_colour_table, 0x03020100);
    this->put(L::side_count, 2);
    // The layer-1 cell of a point, as the text code finds it.
    this->stub(L::map_cell_at_point, {.body = [this](CpuState& c) {
                                        const StubCall& in = this->t.calls().back();
                                        // A row is 128 cells of 16 points each: (160, 192) gives
                                        // 192 * 8 + 10 = 1546, which is row 12, column 10.
                                        c.esi = L::tile_map + (in.ebx & 0xFFF0) * 8 + ((in.eax >> 4) & 0xFFF);
                                      }});
    this->stub(L::lookup_entry_rectangles);
    this->stub(L::find_free_map_item, {.body = [this](CpuState& c) {
                                         // Hands out 40-byte records in turn and never reports a
                                         // full table, so items_made is also the number of
                                         // requests.
                                         c.esi = L::map_item_records + 40 * items_made++;
                                         c.cf = 0;
                                       }});
    this->stub(L::find_region_at_point, {.body = [](CpuState& c) {
                                           c.esi = region(0);
                                           c.cf = 0;
                                         }});
    this->stub(L::set_up_map_item);
    // Signed, both ends inclusive.
    this->stub(L::point_in_rectangle, {.body = [this](CpuState& c) {
                                         const StubCall& in = this->t.calls().back();
                                         const auto s = [](u32 v) { return static_cast<i32>(v); };
                                         // The point is in esi and edi, the corners in eax, ebx
                                         // and ecx, edx; carry set means inside.
                                         c.cf = s(in.eax) <= s(in.esi) && s(in.esi) <= s(in.ecx) &&
                                                s(in.ebx) <= s(in.edi) && s(in.edi) <= s(in.edx);
                                       }});
  }
  // A first word of 0 puts the record in use. Column and row count tiles, so column 10 becomes
  // marker x 160.
  void set_region(u32 i, u8 column, u8 row, u8 owner, u8 flags = 0) {
    this->set_word(region(i), 0);
    this->set_byte(region(i) + 18, column);
    this->set_byte(region(i) + 19, row);
    this->set_byte(region(i) + 8, owner);
    this->set_byte(region(i) + 24, flags);
  }
  u32 items_made = 0;
};
TYPED_TEST_SUITE(Territories, Releases);

TYPED_TEST(Territories, MarkersAreBuiltFromTheTerritoriesThatGetOne) {
  using L = TypeParam;
  using F = Territories<L>;
  struct Case {
    u16 sides;
    u8 flags;
    bool marked;
  };
  // Flag 4 lets a marker through with two sides but not with three, flag 8 with three but not with
  // four. The upper four bits alone hold nothing back, as 0xF0 shows.
  for (const Case& k : {Case{2, 4, true}, Case{3, 4, false}, Case{3, 8, true}, Case{4, 8, false}, Case{2, 1, false},
                        Case{4, 2, false}, Case{4, 0xF0, true}}) {
    FreshMachine<F> f;
    f.put(L::side_count, k.sides);
    f.set_region(3, 10, 12, 2, k.flags);
    f.set_region(5, 20, 22, 4);
    // Replaces the owner 4 given just above; the second marker's colour 1 comes from this value.
    f.set_byte(f.region(5) + 8, 1);
    f.set_byte(L::side_colour_table + 2, 9);
    f.set_byte(F::cell(10, 12), 0x85);
    f.set_byte(F::cell(20, 22), 0x05);
    f.run(L::build_region_markers);
    const u32 first = F::marker(0);
    if (k.marked) {
      EXPECT_EQ(f.word(first), 160);
      EXPECT_EQ(f.word(first + 2), 192);
      EXPECT_EQ(f.byte(first + 4), 9);
      EXPECT_EQ(f.byte(first + 5), 0);
      // The cell's top bit survives the stamp 0x23: 0x85 becomes 0xA3, while 0x05 becomes 0x23.
      EXPECT_EQ(f.byte(F::cell(10, 12)), 0xA3);
    }
    // Markers are packed: a region left out leaves no gap, so region 5 then takes slot 0.
    const u32 second = k.marked ? F::marker(1) : first;
    EXPECT_EQ(f.word(second), 320) << k.flags;
    EXPECT_EQ(f.byte(second + 4), 1) << k.flags;
    EXPECT_EQ(f.byte(F::cell(20, 22)), 0x23);
    // The slot after the last marker is overwritten as free, which ends the list.
    EXPECT_EQ(f.dword(second + 6), 0xFFFFFFFFu);
    EXPECT_EQ(f.items_made, k.marked ? 2u : 1u);
    EXPECT_EQ(f.get(L::region_items_made), 1);
    EXPECT_EQ(f.calls_of(L::lookup_entry_rectangles).size(), 1u);
  }
}

TYPED_TEST(Territories, ARebuildMakesNoNewItems) {
  using L = TypeParam;
  this->set_region(0, 4, 4, 0);
  // With 0 here the first build makes the item and leaves the flag at 1. The second build then
  // only refreshes the marker, whose colour follows the new owner.
  this->put(L::region_items_made, 0);
  this->run(L::build_region_markers);
  EXPECT_EQ(this->items_made, 1u);
  const u32 item = L::map_item_records;
  EXPECT_EQ(this->dword(item + 8), this->region(0));
  EXPECT_EQ(this->word(item), 64);
  const auto setup = this->calls_of(L::set_up_map_item);
  ASSERT_EQ(setup.size(), 1u);
  EXPECT_EQ(setup[0].eax & 0xFF, 28u);
  EXPECT_EQ(setup[0].edi, item);
  this->set_byte(this->region(0) + 8, 3);
  this->run(L::build_region_markers);
  EXPECT_EQ(this->items_made, 1u);
  EXPECT_EQ(this->byte(this->marker(0) + 4), 3);
}

TYPED_TEST(Territories, AMarkerAddedWhileTheGameRuns) {
  using L = TypeParam;
  this->set_region(7, 30, 31, 1, 0x33);
  this->stub(L::random_second_stream, {.body = [](CpuState& c) { c.eax = 0x1235; }});
  this->stub(L::clear_span_table);
  this->stub(L::build_map_overview_image);
  for (u32 slot = 0; slot < 64; ++slot) this->set_word(this->marker(slot), 0xFFFF);
  this->set_word(this->marker(0), 16);
  this->t.c.esi = this->region(7);
  // Only the low byte, 6, is the colour; the whole dword must turn up in the scratch variable.
  this->t.c.eax = 0xAB000006;
  this->run(L::add_region_marker);
  EXPECT_EQ(this->t.c.cf, 0);
  const u32 m = this->marker(1);
  EXPECT_EQ(this->word(m), 480);
  EXPECT_EQ(this->word(m + 2), 496);
  EXPECT_EQ(this->byte(m + 4), 6);
  EXPECT_EQ(this->byte(m + 5), 11);
  // A successful add clears the low four flag bits, 0x33 to 0x30, and keeps the upper ones. A
  // failed add must leave them all alone.
  EXPECT_EQ(this->byte(this->region(7) + 24), 0x30);
  EXPECT_EQ(this->get(L::scratch_dword_1), 0xAB000006u);
  EXPECT_EQ(this->items_made, 1u);
  EXPECT_EQ(this->get(L::region_items_made), 1);
  EXPECT_EQ(this->calls_of(L::build_map_overview_image).size(), 1u);
  // All slots used: nothing changes but the made flag.
  for (u32 slot = 0; slot < 64; ++slot) this->set_word(this->marker(slot), 16);
  this->set_byte(this->region(7) + 24, 0x03);
  // Reset so that the check below proves the flag is set even when no slot is found.
  this->put(L::region_items_made, 0);
  this->run(L::add_region_marker);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->byte(this->region(7) + 24), 0x03);
  EXPECT_EQ(this->get(L::region_items_made), 1);
}

TYPED_TEST(Territories, FlagItemsGetEverySideButTheOwner) {
  using L = TypeParam;
  const u8 owners[] = {0, 1, 3, 4, 9};
  // Each mask is 0xFF without the bit of the owner: owner 3 gives 0xFF - 8 = 0xF7. Owner 9 has no
  // bit in a byte, so the mask stays full.
  const u8 masks[] = {0xFE, 0xFD, 0xF7, 0xEF, 0xFF};
  for (u32 k = 0; k < 5; ++k) {
    const u32 item = L::map_item_records + 40 * k;
    this->set_word(item, 100);
    this->set_dword(item + 4, this->marker_kind);
    this->set_dword(item + 8, this->region(k));
    this->set_byte(this->region(k) + 8, owners[k]);
  }
  const u32 free_item = L::map_item_records + 40 * 5, other = L::map_item_records + 40 * 6;
  this->set_word(free_item, 0xFFFF);
  this->set_dword(free_item + 4, this->marker_kind);
  // One descriptor further on, number 29: an item of another kind must be skipped just like the
  // free one.
  this->set_dword(other + 4, this->marker_kind + 25);
  this->run(L::update_flag_item_masks);
  for (u32 k = 0; k < 5; ++k) EXPECT_EQ(this->byte(L::map_item_records + 40 * k + 19), masks[k]) << k;
  EXPECT_EQ(this->byte(free_item + 19), 0);
  EXPECT_EQ(this->byte(other + 19), 0);
}

TYPED_TEST(Territories, TheMarkerNearAPoint) {
  using L = TypeParam;
  for (u32 slot = 0; slot < 64; ++slot) this->set_word(this->marker(slot), 0xFFFF);
  const auto set_marker = [&](u32 slot, u16 x, u16 y, u8 code) {
    this->set_word(this->marker(slot), x);
    this->set_word(this->marker(slot) + 2, y);
    this->set_byte(this->marker(slot) + 4, code);
  };
  set_marker(2, 160, 320, 7);
  set_marker(5, 164, 320, 9);
  struct Case {
    i32 dx, dy;
    u8 code;  // 0 = none
  };
  // Slot 2 is hit from dx -4 up to at least 12, and slot 5 lies four points further right. At 0
  // and 12 both would match and the lower slot wins; 14 is left to slot 5, and 18 is past both.
  for (const Case& k : {Case{0, 0, 7}, Case{12, 16, 7}, Case{-4, 0, 7}, Case{14, 16, 9}, Case{18, 0, 0},
                        Case{0, 17, 0}, Case{-5, 0, 0}}) {
    this->put(L::last_found_region_marker, 0x1234);
    this->t.c.eax = 160 + k.dx, this->t.c.ebx = 320 + k.dy;
    this->t.c.ecx = 0x11, this->t.c.edx = 0x22, this->t.c.esi = 0x33, this->t.c.edi = 0x44, this->t.c.ebp = 0x55;
    this->run(L::find_region_marker_near_point);
    const CpuState& c = this->t.c;
    EXPECT_EQ(c.cf, k.code != 0) << k.dx << "," << k.dy;
    EXPECT_EQ(c.ebx, u32(320 + k.dy));
    EXPECT_EQ(std::vector<u32>({c.ecx, c.edx, c.esi, c.edi, c.ebp}), (std::vector<u32>{0x11, 0x22, 0x33, 0x44, 0x55}));
    if (k.code != 0) {
      EXPECT_EQ(c.eax & 0xFF, k.code) << k.dx << "," << k.dy;
      EXPECT_EQ(this->get(L::last_found_region_marker), this->marker(k.code == 7 ? 2 : 5));
    } else {
      // A miss leaves eax 8 lower, for instance 178 becomes 170, so a caller cannot go on using it
      // as the x it passed.
      EXPECT_EQ(c.eax, u32(160 + k.dx - 8));
      EXPECT_EQ(this->get(L::last_found_region_marker), 0x1234u);
    }
  }
}

// The search counts the 64 marker slots down in the scratch word: a hit
// leaves the count of the slots from the hit one on, a miss leaves 0.
TYPED_TEST(Territories, TheMarkerSearchCountsItsSlotsDown) {
  using L = TypeParam;
  for (u32 slot = 0; slot < 64; ++slot) this->set_word(this->marker(slot), 0xFFFF);
  this->set_word(this->marker(2), 160);
  this->set_word(this->marker(2) + 2, 320);
  struct Case {
    u32 x, y, count;
  };
  // A hit in slot 2 comes after two slots were counted off, so 64 - 2 = 62 remains.
  for (const Case& k : {Case{160, 320, 62}, Case{600, 600, 0}}) {
    this->put(L::scratch_dword_3, 0x1234u);
    this->t.c.eax = k.x, this->t.c.ebx = k.y;
    this->run(L::find_region_marker_near_point);
    EXPECT_EQ(this->get(L::scratch_dword_3), k.count) << k.x;
  }
}

}  // namespace
}  // namespace kolv::testing
