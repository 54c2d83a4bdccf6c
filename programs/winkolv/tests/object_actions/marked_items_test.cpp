/*
 * Tests the search for a marked map item near a point, its negated form, and two hooks for mode-2
 * objects. The fixture replaces the box test with a stub, so `hits` alone decides which item meets
 * the square, while the stub notes the square the routine built. A test fills item slots, calls
 * search() and then reads the carry, the target variable and the recorded calls. search() forgets
 * earlier calls first, so a call count covers the latest search only.
 */
#include <set>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "object_actions/action_hooks.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// All map-item slots free; the box test answers yes for the items whose x
// is in `hits` and notes the square it was given.
template <class L>
class MarkedItems : public ReleaseHarness<L> {
 public:
  MarkedItems() {
    for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->set_word(map_item_record<L>(i) + MapItem::x, free_map_item);
    this->stub(L::item_box_meets_search_square, {.body = [this](CpuState& c) {
                                                   // The lookup takes all 32 bits of EAX, so an item
                                                   // matches only when the routine passes its x with a
                                                   // zero upper half.
                                                   c.cf = hits.count(c.eax) != 0;
                                                   square = {get(c, L::test_rectangle_x), get(c, L::test_rectangle_y),
                                                             get(c, L::test_rectangle_width),
                                                             get(c, L::test_rectangle_height)};
                                                 }});
    this->stub(L::empty_action_hook);
  }
  static u32 descriptor(u32 k) { return L::marked_item_descriptors + k * MAP_ITEM_DESCRIPTOR_SIZE; }
  void item(u32 slot, u16 x, u16 y, u32 descriptor) {
    this->set_word(map_item_record<L>(slot) + MapItem::x, x);
    this->set_word(map_item_record<L>(slot) + MapItem::y, y);
    this->set_dword(map_item_record<L>(slot) + MapItem::descriptor, descriptor);
  }
  // Runs a search at (x, y); expects every register kept.
  bool search(recomp::Routine r, u16 x, u16 y) {
    auto& c = this->t.c;
    this->t.forget_calls();
    this->t.poison_registers();
    // The upper halves hold junk: the routine may use only AX and BX as the point, yet must hand
    // back the full registers.
    c.eax = 0xAAAA0000 | x;
    c.ebx = 0xBBBB0000 | y;
    const CpuState before = c;
    this->run(r);
    EXPECT_TRUE(c.eax == before.eax && c.ebx == before.ebx && c.ecx == before.ecx && c.edx == before.edx &&
                c.esi == before.esi && c.edi == before.edi && c.ebp == before.ebp);
    return c.cf;
  }
  std::set<u32> hits;
  std::vector<u32> square;
};

TYPED_TEST_SUITE(MarkedItems, Releases);

TYPED_TEST(MarkedItems, TheFirstMarkedItemWhoseBoxMeetsTheSquare) {
  using L = TypeParam;
  using M = MarkedItems<L>;
  // Slots 1 and 2 have an x that is in `hits`, so wrongly accepting either descriptor would end
  // the search before slot 6.
  this->item(1, 100, 50, M::descriptor(7));       // the kind after the seventh
  this->item(2, 200, 60, M::descriptor(0) + 1);   // not a descriptor's start
  this->item(4, 300, 70, M::descriptor(6));       // box missed
  this->item(6, 400, 80, M::descriptor(3));
  // This item would also hit, but it lies after slot 6 and so must not be reached.
  this->item(9, 500, 90, M::descriptor(0));
  this->set_dword(map_item_record<L>(3) + MapItem::descriptor, M::descriptor(0));  // a free slot
  this->hits = {100, 200, 400, 500, 0xFFFF};
  this->put(L::action_target, 0);
  EXPECT_TRUE(this->search(L::find_map_item_of_kind_near_point, 410, 85));
  EXPECT_EQ(this->get(L::action_target), map_item_record<L>(6));
  // The box test saw the marked items up to the find, each with its 16-pixel box.
  const auto boxes = this->calls_of(L::item_box_meets_search_square);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].eax, 300u);
  EXPECT_EQ(boxes[1].eax, 400u);
  EXPECT_EQ(boxes[1].ebx, 80u);
  EXPECT_EQ(boxes[1].ecx, 416u);
  EXPECT_EQ(boxes[1].edx, 96u);
  EXPECT_EQ(this->square, (std::vector<u32>{410, 85, 16, 16}));
  // The negated form.
  EXPECT_FALSE(this->search(L::test_no_marked_item_near_point, 410, 85));
  this->hits = {};
  this->put(L::action_target, 0);
  EXPECT_FALSE(this->search(L::find_map_item_of_kind_near_point, 410, 85));
  EXPECT_EQ(this->get(L::action_target), 0u);
  // Slots 4, 6 and 9 hold valid descriptors; with no hit to stop it, the search boxes all three.
  EXPECT_EQ(this->calls_of(L::item_box_meets_search_square).size(), 3u);
  EXPECT_TRUE(this->search(L::test_no_marked_item_near_point, 410, 85));
}

TYPED_TEST(MarkedItems, TheSquaresSideIsTheSearchSizeOrSixteen) {
  using L = TypeParam;
  // One marked item is enough to have the box test called and the square noted; `hits` stays
  // empty, so nothing is found.
  this->item(0, 100, 50, MarkedItems<L>::descriptor(2));
  for (const u8 size : {8, 0, 40}) {
    this->put(L::item_search_size, size);
    this->search(L::find_map_item_of_kind_near_point, 7, 9);
    const u32 side = size != 0 ? size : 16;
    EXPECT_EQ(this->square, (std::vector<u32>{7, 9, side, side}));
    // Size 0 gives a side of 16 for the search only; the stored size must still read 0 afterwards.
    EXPECT_EQ(this->get(L::item_search_size), size);
  }
}

TYPED_TEST(MarkedItems, ModeTwoHooks) {
  using L = TypeParam;
  struct Case {
    u8 mode, action;
    bool hooked_by_action;
  };
  const Case cases[] = {{2, 5, true}, {2, 251, true}, {2, 4, false}, {1, 5, false}, {0, 251, false}};
  for (const Case& k : cases) {
    auto& c = this->t.c;
    this->set_byte(this->record(3) + ObjectRecord::mode, k.mode);
    // The first hook looks at mode and action, the second at the mode alone: mode 2 with action 4
    // runs only the second.
    for (const recomp::Routine hook : {L::run_mode2_action_hook, L::run_mode_2_hook}) {
      this->t.forget_calls();
      c.ebp = this->record(3);
      // Only the low byte is the action; the rest is filler that must survive the call.
      c.eax = 0x12345600 | k.action;
      const CpuState before = c;
      this->run(hook);
      const bool expected = hook.address == L::run_mode_2_hook.address ? k.mode == 2 : k.hooked_by_action;
      EXPECT_EQ(this->calls().size(), expected ? 1u : 0u) << int(k.mode) << " " << int(k.action);
      EXPECT_EQ(c.eax, before.eax);
      EXPECT_EQ(c.ebp, before.ebp);
    }
  }
}

}  // namespace
}  // namespace kolv
