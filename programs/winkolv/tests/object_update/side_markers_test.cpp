// Clearing a marked map item near an object, and the side marker orders.
#include <vector>

#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

// Bit 7 of flags is the mark that makes an item eligible; the low bits don't count, as the 0x01
// and 0x81 cases show.
struct Item {
  u16 x, y;
  u8 flags;
};

// The object at (100, 50); items in table order.
std::vector<u32> cleared_items(UpdateFixture<Dos>& f, const std::vector<Item>& items) {
  f.set_word(UpdateFixture<Dos>::object + ObjectRecord::x, 100);
  f.set_word(UpdateFixture<Dos>::object + ObjectRecord::y, 50);
  // An x of 0xFFFF is an empty record. Filling the table with it leaves only the listed items to
  // find, and the same value tells afterwards which of them was cleared.
  for (u32 n = 0; n < 200; ++n) f.set_word(Dos::map_item_records + 40 * n, 0xFFFF);
  for (u32 n = 0; n < items.size(); ++n) {
    const u32 r = Dos::map_item_records + 40 * n;
    f.set_word(r, items[n].x);
    f.set_word(r + 2, items[n].y);
    f.set_byte(r + 13, items[n].flags);
    // Gives each item a different byte, so the map cell shows which record it was restored from.
    f.set_byte(r + 20, 0x90 + n);
  }
  f.run(Dos::clear_marked_map_item_near_object);
  std::vector<u32> cleared;
  for (u32 n = 0; n < items.size(); ++n)
    if (f.word(Dos::map_item_records + 40 * n) == 0xFFFF) cleared.push_back(n);
  return cleared;
}

TEST(MarkedMapItemDos, FirstMarkedItemWithin24IsCleared) {
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::vector<u32> cleared;
  };
  // Distances are taken from (100, 58), the object's y plus 8, and 24 is still in range: y 34 and
  // 82 pass, 33 does not. Only one item is cleared per call, the first that fits.
  const Case cases[] = {
      {"24 on both axes", {{124, 82, 0x80}}, {0}},
      {"25 on x", {{125, 58, 0x80}}, {}},
      {"y measured from y + 8", {{100, 34, 0x80}}, {0}},
      {"25 above y + 8", {{100, 33, 0x80}}, {}},
      {"unmarked first", {{100, 58, 0x01}, {100, 58, 0x81}}, {1}},
      {"two marked: the first", {{100, 58, 0x80}, {101, 58, 0x80}}, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    UpdateFixture<Dos> f;
    EXPECT_EQ(cleared_items(f, k.items), k.cleared);
    if (k.cleared.empty()) {
      EXPECT_EQ(f.t.c.ecx, 0u);
      // The whole table was walked: 200 records of 40 bytes make 8000, and the count in ECX is
      // used up.
      EXPECT_EQ(f.t.c.esi, Dos::map_item_records + 8000);
      EXPECT_EQ(f.t.c.edi, 24u);
      continue;
    }
    const u32 n = k.cleared[0];
    const Item& item = k.items[n];
    // Second map layer, 128 cells to a row: the item at (124, 82) is in row 5, column 7, at 5 *
    // 128 + 7 = 647.
    const u32 cell = Dos::tile_map + 0x4000 + (item.y >> 4) * 128 + (item.x >> 4);
    EXPECT_EQ(f.byte(cell), 0x90 + n);  // the whole byte, bit 7 included
    EXPECT_EQ(f.t.c.edi, Dos::map_item_records + 40 * n);
    // ECX still counts the found record: 200 for the first, 199 for the second.
    EXPECT_EQ(f.t.c.ecx, 200 - n);
  }
}

TEST(SideMarkersWin, AnAlliedSideSubmitsAMarkerOrder) {
  using L = Win;
  using F = UpdateFixture<L>;
  struct Case {
    const char* name;
    u8 link;
    u8 relation;
    u32 ebp;
    bool submitted;
  };
  const Case cases[] = {
      {"allied in a link game", 1, 3, F::object, true},
      {"outside a link game", 0, 3, F::object, false},
      {"row reset", 1, 0xFF, F::object, false},
      {"the spare record", 1, 3, L::spare_object_record, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    F f;
    f.stub(L::submit_object_marker_order);
    f.put(L::link_session_flag, k.link);
    f.set_byte(F::object + ObjectRecord::side_flags, present_on_map | 3);
    // Row 2 belongs to the asking side and column 3 to the object's side. The entry that counts as
    // allied holds the side's own number, 3.
    f.set_byte(L::side_relation_table + 4 * 2 + 3, k.relation);
    f.t.c.ebp = k.ebp;
    f.t.c.ebx = 0x12345678;
    f.t.c.ecx = 0xCCCC;
    f.run(L::submit_side_marker_order_2);
    const auto orders = f.calls_of(L::submit_object_marker_order);
    ASSERT_EQ(orders.size(), k.submitted ? 1u : 0u);
    if (k.submitted) {
      // The offset travels in EBX during the call only; the caller's EBX is back afterwards, while
      // EAX is left at the side number whether or not an order went out.
      EXPECT_EQ(orders[0].ebx, static_cast<u32>(-32));
      EXPECT_EQ(orders[0].eax, 2u);
    }
    EXPECT_EQ(f.t.c.ebx, 0x12345678u);
    EXPECT_EQ(f.t.c.ecx, 0xCCCCu);
    EXPECT_EQ(f.t.c.eax, 2u);
  }
  // These two addresses can't be entered on their own: running one has to panic instead of
  // executing something.
  for (const recomp::Routine r : {L::side_marker_inside_compare, L::side_marker_2_after_save}) {
    F f;
    EXPECT_NE(panic_message([&] { f.t.run(r.address); }).find("isn't translated"), std::string::npos);
  }
}

}  // namespace
}  // namespace kolv
