#include <vector>

#include "object_actions/group_record.h"
#include "orders/group_details.h"
#include "orders/order_submission.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// What submit_order saw when a unit of the set was ordered.
struct Submitted {
  u32 object;
  u8 code, local_flag;
  u16 x, y, z;
  bool operator==(const Submitted&) const = default;
};

template <class L>
class GroupOrders : public OrdersHarness<L> {
 protected:
  GroupOrders() {
    auto& c = this->t.c;
    recomp::fill_guest(c, L::group_detail_table, 0xFF, GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE);
    for (u32 g = 0; g < GROUP_COUNT; ++g) wr8(c, this->group(g) + GroupRecord::first_member, 0xFF);
    this->stub(L::submit_order, keeping(kept::none, [this](CpuState& c) {
                 submitted.push_back({get(c, L::order_object), get(c, L::order_code), get(c, L::local_order_flag),
                                      rd16(c, L::order_point), rd16(c, L::order_point + 2),
                                      rd16(c, L::order_point + 4)});
               }));
    this->stub(L::clear_order_spots);
    this->stub(L::set_group_sprite, keeping(kept::all, [this](CpuState& c) {
                 sprites.emplace_back(c.ebp, recomp::ax(c));
               }));
    this->stub(L::sum_group_member_values, keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = member_sum; }));
    put(c, L::order_object, this->record(1));
    put(c, L::order_code, 1);
    wr16(c, L::order_point, 300);
    wr16(c, L::order_point + 2, 400);
    wr16(c, L::order_point + 4, 0);
  }
  // Group `g` whose first member is object `id` (0 = none).
  void group_with_first(u8 g, u16 id) {
    wr8(this->t.c, this->group(g) + GroupRecord::first_member, id ? id - 1 : 0xFF);
    if (id) wr8(this->t.c, this->record(id) + ObjectRecord::group_index, g);
  }
  // A set of `groups`, led by the first.
  void make_set(const std::vector<u8>& groups) {
    auto& c = this->t.c;
    wr8(c, L::group_detail_table, groups.front());
    for (u32 k = 0; k < groups.size(); ++k) wr8(c, L::group_detail_table + 1 + 2 * k, groups[k]);
  }
  void pass() {
    wr8(this->t.c, this->record(1) + ObjectRecord::group_link, 255);
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(L::pass_order_to_group_set);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
  }
  std::vector<Submitted> submitted;
  std::vector<std::pair<u32, u16>> sprites;
  u32 member_sum = 0;
};

TYPED_TEST_SUITE(GroupOrders, Releases);

TYPED_TEST(GroupOrders, AMoveGoesToTheFirstMemberOfEveryOtherGroupWithTheImageOfTheFirst) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->group_with_first(10, 1);
  this->group_with_first(11, 5);
  this->group_with_first(12, 0);  // no first member
  this->group_with_first(13, 8);
  this->group_with_first(14, 9);
  wr8(c, this->record(8) + ObjectRecord::mode, 2);   // mode 2 is passed over
  wr8(c, this->record(9) + ObjectRecord::kind, 36);  // and so is kind 36
  this->make_set({11, 10, 12, 13, 14});
  wr16(c, this->record(1) + ObjectRecord::image_number, L::structure_move_image);
  this->pass();
  EXPECT_EQ(this->submitted, (std::vector<Submitted>{{this->record(5), 1, 1, 300, 400, 0}}));
  EXPECT_EQ(this->sprites, (std::vector<std::pair<u32, u16>>{{this->record(5), u16(L::move_image)}}));
  EXPECT_EQ(get(c, L::local_order_flag), 0);
  // The last unit looked at, skipped or not.
  EXPECT_EQ(get(c, L::order_object), this->record(9));
  EXPECT_EQ(this->calls_of(L::clear_order_spots).size(), 1u);
  // The images that become the plain move image, and one that is kept.
  for (const u16 image : {u16(L::mode2_move_image), u16(0xFFFF), u16(1234)}) {
    this->sprites.clear();
    put(c, L::order_object, this->record(1));
    wr16(c, this->record(1) + ObjectRecord::image_number, image);
    this->pass();
    EXPECT_EQ(this->sprites.back().second, image == 1234 ? 1234 : u16(L::move_image));
  }
}

TYPED_TEST(GroupOrders, ASetOfTheFirstUnitsGroupOnlyOrdersNobodyElse) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->group_with_first(10, 1);
  this->make_set({10});
  this->pass();
  EXPECT_TRUE(this->submitted.empty());
  // A unit that isn't its group's first member orders that first member.
  this->group_with_first(10, 4);
  wr8(c, this->record(1) + ObjectRecord::group_index, 10);
  put(c, L::order_object, this->record(1));
  this->pass();
  ASSERT_EQ(this->submitted.size(), 1u);
  EXPECT_EQ(this->submitted[0].object, this->record(4));
  // An object that isn't in a group, or whose group is in no set.
  this->submitted.clear();
  for (const u8 link : {0, 255}) {
    wr8(c, this->record(1) + ObjectRecord::group_link, link);
    wr8(c, this->record(1) + ObjectRecord::group_index, link == 0 ? 10 : 99);
    put(c, L::order_object, this->record(1));
    this->run(L::pass_order_to_group_set);
  }
  EXPECT_TRUE(this->submitted.empty());
}

TYPED_TEST(GroupOrders, EachUnitStartsFromTheOrderOfTheFirstOnWindows) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->group_with_first(10, 1);
  this->group_with_first(11, 2);
  this->group_with_first(12, 3);
  this->make_set({10, 11, 12});
  // The submitted order moves the point, as execute_order's spreading would.
  this->stub(L::submit_order, keeping(kept::none, [this](CpuState& c) {
               this->submitted.push_back({get(c, L::order_object), get(c, L::order_code), 0,
                                          rd16(c, L::order_point), 0, 0});
               wr16(c, L::order_point, rd16(c, L::order_point) + 5);
             }));
  this->place_object(1, 0, 700, 800);
  if constexpr (!L::is_dos) put(c, L::keep_formation_flag, 1);
  this->pass();
  ASSERT_EQ(this->submitted.size(), 2u);
  EXPECT_EQ(this->submitted[0].x, 300);
  EXPECT_EQ(this->submitted[1].x, L::is_dos ? 305 : 300);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(rd16(c, L::formation_reference), 700);
    EXPECT_EQ(rd16(c, L::formation_reference + 2), 800);
    put(c, L::keep_formation_flag, 0);
    put(c, L::order_object, this->record(1));
    this->pass();
    EXPECT_EQ(rd32(c, L::formation_reference), 0xFFFFFFFFu);
  }
}

// prepare_group_order through a jump table whose entries are stubs, one for
// each of the six case tables: the stub that is reached tells the table,
// CL at its entry the order class.
template <class L>
class PrepareGroupOrder : public GroupOrders<L> {
 protected:
  static constexpr u32 table_stub(u32 table) { return 0x00680000 + 16 * table; }
  PrepareGroupOrder() {
    auto& c = this->t.c;
    for (u32 table = 0; table < 6; ++table) {
      this->t.stub(table_stub(table), keeping(kept::all, [](CpuState& c) { c.cf = 0; }));
      for (u32 cls = 0; cls < 14; ++cls) {
        wr8(c, L::group_order_case_tables + 14 * table + cls, 16 * table + cls);
        wr32(c, L::group_order_jump_table + 4 * (16 * table + cls), table_stub(table));
      }
    }
    for (u32 k = 0; k < 40; ++k) {
      wr8(c, L::kind_order_class + k, k % 14);
      wr8(c, L::mode_order_class + k, (k + 3) % 14);
    }
    this->stub(L::tile_cell_address, keeping(kept::none, [](CpuState& c) { c.esi = 0x00690000; }));
    this->stub(L::find_area_at_point, keeping(kept::all, [this](CpuState& c) { c.cf = area; }));
    this->stub(L::find_structure_at_point, keeping(kept::all, [this](CpuState& c) { c.cf = structure; }));
    put(c, L::order_object, this->record(2));
    put(c, L::saved_record_pointer, this->record(1));
  }
  // The table reached and the class in CL.
  std::pair<u32, u8> prepare(u8 code) {
    this->t.forget_calls();
    put(this->t.c, L::order_code, code);
    this->run(L::prepare_group_order);
    for (const auto& call : this->t.calls())
      for (u32 table = 0; table < 6; ++table)
        if (call.address == table_stub(table)) return {table, static_cast<u8>(call.ecx)};
    return {99, 0};
  }
  bool area = false, structure = false;
};

TYPED_TEST_SUITE(PrepareGroupOrder, Releases);

TYPED_TEST(PrepareGroupOrder, ChoosesTheCaseTableByCodeKindAndMode) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr8(c, this->record(2) + ObjectRecord::kind, 7);  // class 7 by kind
  EXPECT_EQ(this->prepare(2), std::make_pair(0u, u8(7)));
  wr16(c, L::order_point, 100);
  EXPECT_EQ(this->prepare(5), std::make_pair(1u, u8(7)));
  // A unit of kind 4 is classed by its mode; the group's sum sets DH.
  wr8(c, this->record(2) + ObjectRecord::kind, 4);
  wr8(c, this->record(2) + ObjectRecord::mode, 2);  // class 5
  EXPECT_EQ(this->prepare(2), std::make_pair(0u, u8(5)));
  EXPECT_EQ(this->calls_of(L::sum_group_member_values)[0].ebp, this->record(2));

  // Code 5 at the member mark: the first unit's kind and mode decide.
  wr16(c, L::order_point, 3456);
  wr8(c, this->record(1) + ObjectRecord::kind, 38);
  EXPECT_EQ(this->prepare(5), std::make_pair(4u, u8(5)));
  wr8(c, this->record(1) + ObjectRecord::kind, 0);
  wr8(c, this->record(1) + ObjectRecord::mode, 15);
  for (const u8 terrain : {59, 51 | 0x80, 50}) {
    wr8(c, 0x00690000 + 0x4000, terrain);
    EXPECT_EQ(this->prepare(5).first, terrain == 50 ? 3u : 5u) << int{terrain};
  }
  wr8(c, this->record(1) + ObjectRecord::mode, 0);
  this->member_sum = 0x100;  // DH from the low byte only: 0
  EXPECT_EQ(this->prepare(5), std::make_pair(3u, u8(5)));
  this->member_sum = 3;
  EXPECT_EQ(this->prepare(5), std::make_pair(2u, u8(5)));
  // A placed unit with an area at the point sets DH.
  this->member_sum = 0;
  wr8(c, this->record(2) + ObjectRecord::mode, 15);  // class (15 + 3) % 14 = 4
  this->area = true;
  EXPECT_EQ(this->prepare(5), std::make_pair(2u, u8(4)));
  this->area = false;
  this->structure = true;
  EXPECT_EQ(this->prepare(5), std::make_pair(2u, u8(4)));
  EXPECT_EQ(get(c, L::structure_search_flag), 0);
  this->structure = false;
  EXPECT_EQ(this->prepare(5), std::make_pair(3u, u8(4)));
}

TYPED_TEST(PrepareGroupOrder, ClassThirteenTakesItsClassFromByte139) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr16(c, L::order_point, 3456);
  wr8(c, this->record(2) + ObjectRecord::kind, 13);  // class 13 by kind
  wr8(c, this->record(2) + ObjectRecord::announced_mode, 6);  // class 9
  EXPECT_EQ(this->prepare(5), std::make_pair(3u, u8(9)));
  // With DH set the first unit's byte decides, and class 5 runs the place
  // test, whose DH picks the table.
  wr8(c, this->record(2) + ObjectRecord::kind, 4);
  wr8(c, L::mode_order_class, 13);  // mode 0: class 13
  this->member_sum = 1;
  wr8(c, this->record(1) + ObjectRecord::announced_mode, 2);  // class 5
  EXPECT_EQ(this->prepare(5), std::make_pair(3u, u8(5)));
  this->area = true;
  EXPECT_EQ(this->prepare(5), std::make_pair(2u, u8(5)));
}

TYPED_TEST(PrepareGroupOrder, TheCasesSubmitTheirOwnOrders) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Class 0 for kind 0; its entries name the five cases of table 0.
  const recomp::Routine cases[] = {L::prepare_group_order_structure_case, L::prepare_group_order_image_case,
                                   L::prepare_group_order_group_case, L::prepare_group_order_point_case,
                                   L::prepare_group_order_member_case};
  const auto take_case = [&](u32 k) { wr32(c, L::group_order_jump_table, cases[k].address); };
  wr16(c, L::order_point, static_cast<u16>(~5u));
  wr16(c, L::order_point + 2, 6);
  wr16(c, L::order_point + 4, 7);

  // The structure case copies the first unit's structure.
  wr32(c, this->record(1) + ObjectRecord::structure_ptr, 0xABCDEF);
  take_case(0);
  this->prepare(2);
  EXPECT_EQ(rd32(c, this->record(2) + ObjectRecord::structure_ptr), 0xABCDEFu);
  EXPECT_EQ(c.cf, 0);

  // The group case: a code-2 order on group 5's offset.
  take_case(2);
  this->prepare(2);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(this->submitted.back(), (Submitted{this->record(2), 2, 1, 0xFB2E, 5 * 72, 7}));
  EXPECT_EQ(this->sprites.back(), std::make_pair(this->record(2), u16(L::group_order_image)));
  // The order globals are as they were.
  EXPECT_EQ(get(c, L::order_code), 2);
  EXPECT_EQ(rd16(c, L::order_point), static_cast<u16>(~5u));
  EXPECT_EQ(get(c, L::local_order_flag), 0);

  // The point case: a move to (y, z).
  take_case(3);
  this->prepare(2);
  EXPECT_EQ(this->submitted.back(), (Submitted{this->record(2), 1, 1, 6, 7, 2}));
  EXPECT_EQ(this->sprites.back().second, u16(L::move_image));

  // The member case: a code-5 order on the first member of the group at
  // byte offset y.
  take_case(4);
  wr16(c, L::order_point + 2, 3 * 72);
  this->group_with_first(3, 12);
  this->prepare(2);
  EXPECT_EQ(this->submitted.back(), (Submitted{this->record(2), 5, 1, 11, 3 * 72, 0}));
  const auto orders = this->submitted.size();
  this->group_with_first(3, 0);
  this->prepare(2);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(this->submitted.size(), orders);
}

TYPED_TEST(PrepareGroupOrder, AnOrderCodeWithoutACaseStopsTheGame) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::order_code, 9);
  EXPECT_EQ(panic_message([&] { this->t.run(L::prepare_group_order.address); }), "attempt to divide by zero");
}

}  // namespace
}  // namespace kolv
