// The item errand of an idle unit and the clearing of a captured
// territory's item marks.
#include <set>
#include <vector>

#include "upkeep_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using testing::regions_base;

using testing::Upkeep;

// Base of the item tests: a map without items, with territories 1 and 2 behind a stubbed region
// lookup that works by columns of x. The tests place items by slot, x, y and the offset of a
// descriptor. Bit 0 of an item's byte 26 is its mark, and the routines under test clear it or pass
// over items that carry it. Errand builds on the same map with a third territory, a unit and its
// group record.
template <class L>
struct ItemMarks : Upkeep<L> {
  ItemMarks() {
    this->free_all_items();
    this->make_region(1, 1);
    this->make_region(2, 0);
    this->region_of_column = {{1, this->region(1)}, {2, this->region(2)}};
    this->stub_region_lookup();
    // Level 18 would make the clearing routine return at once, so an ordinary level is set here.
    put(this->t.c, L::current_level_number, 3);
  }
  // Makes the type concrete, as the test base declares TestBody pure virtual; the class generated
  // for each test overrides it again.
  void TestBody() override {}
};

template <class L>
class ClearItemMarks : public ItemMarks<L> {};
TYPED_TEST_SUITE(ClearItemMarks, Releases);

TYPED_TEST(ClearItemMarks, OnlyListedItemsInTheTerritory) {
  using L = TypeParam;
  struct Item {
    const char* what;
    u16 x;
    u32 offset;
    u8 before, after;
  };
  // Descriptors are 25 bytes apart, so 125 is number 5, 150 is number 6, and 130 falls between two
  // of them. The marks 0xFF to 0xFE and 0x01 to 0x00 show that only bit 0 is cleared.
  const Item items[] = {
      {"listed kind in the territory", 300, 200, 0xFF, 0xFE},
      {"the last listed kind", 310, 125, 0x01, 0x00},
      {"another territory", 600, 200, 0x81, 0x81},
      {"outside every territory", 1000, 625, 0x01, 0x01},
      {"between two descriptors", 320, 130, 0x01, 0x01},
      {"a kind not listed", 330, 150, 0x01, 0x01},
      {"already clear", 340, 925, 0x80, 0x80},
  };
  for (u32 i = 0; i < std::size(items); ++i) {
    this->make_item(i, items[i].x, 50, items[i].offset);
    this->set_byte(this->item(i) + 26, items[i].before);
  }
  // A slot at x = 0 counts as not in use; one with no descriptor is passed over.
  this->make_item(20, 0, 50, 200);
  this->set_byte(this->item(20) + 26, 1);
  this->make_item(21, 300, 50, 200);
  // The dword at 4 is the item's pointer to its descriptor.
  this->set_dword(this->item(21) + 4, 0);
  this->set_byte(this->item(21) + 26, 1);
  auto& c = this->t.c;
  // EDX and EDI hold odd values to show that they come back. ECX has all its bytes filled, so that
  // the check below can tell CL from the rest of the register.
  c.esi = this->region(1), c.edx = 0xD00D, c.edi = 0xE00E, c.ecx = 0x12345678;
  const CpuState before = c;
  this->run(L::clear_map_item_marks_in_region);
  for (u32 i = 0; i < std::size(items); ++i) EXPECT_EQ(this->byte(this->item(i) + 26), items[i].after) << items[i].what;
  EXPECT_EQ(this->byte(this->item(20) + 26), 1);
  EXPECT_EQ(this->byte(this->item(21) + 26), 1);
  // Five of the seven listed items are looked up. The two with offsets 130 and 150 are dropped by
  // kind before that, while the item that is already clear is looked up all the same.
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 5u);
  this->expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx | kept::ebp);
  // Only the low byte of ECX is left changed, at zero.
  EXPECT_EQ(c.ecx, 0x12345600u);
  // EBP ends one past the last of 200 slots of 40 bytes, 8000 bytes from the start.
  EXPECT_EQ(c.ebp, L::map_item_records + 200 * 40);
}

TYPED_TEST(ClearItemMarks, NothingOnLevelEighteen) {
  using L = TypeParam;
  // The same item as the first case above, which is cleared on level 3; here neither the mark nor
  // any stub is touched.
  this->make_item(0, 300, 50, 200);
  this->set_byte(this->item(0) + 26, 1);
  put(this->t.c, L::current_level_number, 18);
  this->t.c.esi = this->region(1);
  this->run(L::clear_map_item_marks_in_region);
  EXPECT_EQ(this->byte(this->item(0) + 26), 1);
  EXPECT_TRUE(this->calls().empty());
}

// Puts a unit at (400, 100) with a group record that the stubs hand out, so that a test only has
// to place items. Tests steer it through posted and has_record, and read the order back from
// order_seen.
template <class L>
struct Errand : ItemMarks<L> {
  static constexpr u32 unit = L::object_table + 5 * 184;
  static constexpr u32 ai_record = L::ai_group_records + 7 * 22;
  std::set<u32> posted;  // territories with a group on an errand
  bool has_record = true;
  std::vector<u32> order_seen;
  Errand() {
    this->region_of_column[3] = this->region(3);
    this->make_region(3, 2);
    // With bit 0 set in all three territories, items are taken without a random draw unless a test
    // clears the bit.
    for (u32 r = 1; r <= 3; ++r) this->set_byte(this->region(r) + 29, 1);  // marked
    this->set_word(unit + ObjectRecord::x, 400);
    this->set_word(unit + ObjectRecord::y, 100);
    this->stub(L::find_ai_group_by_state, {.body =
                                               [this](CpuState& c) {
                                                 const auto& call = this->t.calls().back();
                                                 // Carry set means that a group in state 5 already
                                                 // claims the territory in EBX. In the record lookup
                                                 // below, carry means failure instead.
                                                 c.cf = (call.eax & 0xFF) == 5 && posted.count(call.ebx) != 0;
                                               },
                                           .kept = kept::all});
    this->stub(L::get_ai_unit_record, {.body =
                                           [this](CpuState& c) {
                                             c.cf = !has_record;
                                             c.eax = ai_record;
                                           },
                                       .kept = kept::all & ~kept::eax});
    // The stub preserves no register, so the errand itself has to save what it promises to return.
    this->stub(L::submit_order, {.body =
                                     [this](CpuState& c) {
                                       // Copied at the moment of the call: subject, code, then x,
                                       // y and the third word.
                                       order_seen = {this->get(L::order_subject), this->get(L::order_code),
                                                     this->word(L::order_words), this->word(L::order_words + 2),
                                                     this->word(L::order_words + 4)};
                                     },
                                 .kept = kept::none});
  }
  // Runs the errand for the unit; every register comes back.
  u8 send() {
    auto& c = this->t.c;
    c.eax = unit, c.ebx = 2, c.ecx = 3, c.edx = 4, c.esi = 5, c.edi = 6, c.ebp = 7;
    const CpuState before = c;
    this->run(L::send_unit_to_nearest_item);
    this->expect_registers_kept(before);
    return c.cf;
  }
  void TestBody() override {}
};

template <class L>
class SendToItem : public Errand<L> {};
TYPED_TEST_SUITE(SendToItem, Releases);

TYPED_TEST(SendToItem, NearestItemIsOrderedAndTheGroupPosted) {
  using L = TypeParam;
  this->make_item(3, 300, 100, 150);  // descriptor 6: never
  // 50 pixels away, a squared distance of 2500. Item 6 on the other side has the same 2500, and
  // the earlier slot keeps its place, so a later item must be strictly nearer to win.
  this->make_item(4, 350, 100, 125);  // the last kind compared
  this->make_item(5, 600, 100, 200);
  this->make_item(6, 450, 100, 125);  // as near as item 4, later slot
  this->set_byte(this->ai_record + 17, 255);
  EXPECT_EQ(this->send(), 0);
  EXPECT_EQ(this->get(L::item_best_record), this->item(4));
  EXPECT_EQ(this->get(L::item_best_distance), 2500u);
  const std::vector<u32> order{this->unit, 1, 350, 100, 0};
  EXPECT_EQ(this->order_seen, order);
  EXPECT_EQ(this->dword(this->ai_record + 4), this->region(1));
  // State 255 turned into 5, the state that the errand check asks for, so the next unit will find
  // territory 1 taken.
  EXPECT_EQ(this->byte(this->ai_record + 17), 5);
  EXPECT_EQ(this->random_draws, 0u) << "all territories marked";
}

TYPED_TEST(SendToItem, ItemAtTheUnitWinsAndSkipsCount) {
  using L = TypeParam;
  this->make_item(0, 400, 100, 200);  // d = 0
  this->make_item(1, 401, 100, 625);
  this->make_item(2, 300, 100, 725);
  this->set_byte(this->item(2) + 13, 1);  // taken by an object
  this->make_item(8, 300, 100, 725);
  this->set_byte(this->item(8) + 26, 1);  // marked
  this->make_item(9, 0x8000 | 300, 100, 725);  // slot not in use
  EXPECT_EQ(this->send(), 0);
  EXPECT_EQ(this->get(L::item_best_record), this->item(0));
  // Items 0 and 1 are each looked up, even though item 0 is at distance 0. Items 2, 8 and 9 are
  // dropped before any lookup.
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 3u) << "two candidates and the order";
}

TYPED_TEST(SendToItem, TerritoryWithAnErrandOffersNothing) {
  using L = TypeParam;
  this->make_item(0, 300, 100, 200);
  this->posted.insert(this->region(1));
  EXPECT_EQ(this->send(), 1);
  EXPECT_TRUE(this->calls_of(L::submit_order).empty());
  // The best distance still has its start value, which shows that no item was accepted.
  EXPECT_EQ(this->get(L::item_best_distance), 0xFFFFFFFFu);
  // Territory 1 stays posted, so this item wins although it is farther away, at 500 pixels against
  // 100.
  this->make_item(1, 900, 100, 200);  // territory 3
  EXPECT_EQ(this->send(), 0);
  EXPECT_EQ(this->dword(this->ai_record + 4), this->region(3));
}

TYPED_TEST(SendToItem, UnmarkedTerritoryTakesItemsOnADraw) {
  using L = TypeParam;
  // Clears bit 0 and sets the others, which shows that bit 0 alone is the territory's mark.
  this->set_byte(this->region(1) + 29, 0xFE);
  this->make_item(0, 300, 100, 200);
  this->make_item(1, 310, 100, 200);
  this->make_item(2, 700, 100, 200);  // marked territory 2, farther
  // One draw for each of the two items in territory 1, none for the item in marked territory 2.
  // Item 1 wins with 90 * 90 = 8100 against 300 * 300 = 90000 for item 2.
  this->script_random({2, 5});
  EXPECT_EQ(this->send(), 0);
  EXPECT_EQ(this->random_draws, 2u);
  EXPECT_EQ(this->get(L::item_best_record), this->item(1));
}

TYPED_TEST(SendToItem, NoComputerPlayerRecordGivesNoOrder) {
  using L = TypeParam;
  this->make_item(0, 300, 100, 200);
  this->has_record = false;
  this->set_byte(this->ai_record + 17, 255);
  EXPECT_EQ(this->send(), 1);
  EXPECT_TRUE(this->calls_of(L::submit_order).empty());
  EXPECT_EQ(this->byte(this->ai_record + 17), 255);
  // The globals are filled before the record is looked up, so a failed lookup leaves them set
  // although nothing was submitted.
  EXPECT_EQ(this->get(L::order_subject), this->unit) << "the order globals stay filled";
  EXPECT_EQ(this->get(L::order_code), 1);
}

}  // namespace
}  // namespace kolv
