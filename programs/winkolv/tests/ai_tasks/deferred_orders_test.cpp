// The computer player's deferred orders: filing with the rate's delay and
// the stagger, the count-down and issue, release, the checks against the
// shadow copy, over both releases.
#include <gtest/gtest.h>

#include "unit_tasks_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Runs the deferred-order routines on a guest CPU and inspects the order table, its shadow copy
// and the calls that come out. An order is filed through the order globals, lands in a free entry
// of both tables, loses one from its countdown per pass, and goes out in the pass that finds the
// countdown at zero. The stagger global carries over from one filing to the next, so tests set it
// and the rate before they file. Issuing and error reporting end in stubs, which lets a test see
// an order or an error detail without the game acting on it.
template <class L>
class DeferredOrders : public UnitTaskHarness<L> {
 protected:
  DeferredOrders() {
    this->free_all_entries();
    // The stub copies the order globals at the moment of the call, since later filings overwrite
    // them. It promises to keep no registers, so the pass has to preserve its own across the call.
    this->stub(L::execute_order, keeping(kept::none, [this](CpuState& c) {
                 issued.push_back({rd(L::order_object), recomp::get(c, L::order_code), recomp::get(c, L::order_args_x),
                                   recomp::get(c, L::order_args_y), recomp::get(c, L::order_args_z)});
               }));
    this->stub(L::raise_deferred_order_error);
  }
  struct Issued {
    u32 object;
    u8 code;
    u16 x, y, third;
    bool operator==(const Issued&) const = default;
  };
  std::vector<Issued> issued;
  u32 rd(recomp::Global<u32> g) { return this->get(g); }

  // Fills the order globals first and then runs the filing routine, which takes its input from
  // them. The object index names the ordering unit; the entry itself stores that unit's group.
  void file(u32 object_index, u8 code, u16 x, u16 y, u16 third = 0) {
    this->order(object_index, code, x, y, third);
    this->run(L::defer_computer_order);
  }
  void pass() { this->run(L::count_down_deferred_orders); }
  // The detail number travels in eax, so the recorded eax of each call tells which check failed.
  // An empty result means no check fired.
  std::vector<u32> errors() {
    std::vector<u32> out;
    for (const auto& call : this->calls_of(L::raise_deferred_order_error)) out.push_back(call.eax);
    return out;
  }
};
TYPED_TEST_SUITE(DeferredOrders, Releases);

TYPED_TEST(DeferredOrders, TheSharpestRateIssuesInTheNextPass) {
  using L = TypeParam;
  this->make_group(5, {12, 13});
  this->put(L::ai_rate, 127);
  this->put(L::deferred_order_stagger, 0u);
  this->file(13, 3, 0x120, 0x240, 6);
  // Filing leaves the ordering object's record in ebp.
  EXPECT_EQ(this->t.c.ebp, this->object(13));
  ASSERT_TRUE(this->used(0));
  // The delay is the rate XOR 127, so a rate of 127 gives 0 and the order is due at once.
  EXPECT_EQ(this->countdown(0), 0);
  // Filing must write both copies alike, because a pass compares them before it issues and reports
  // a difference as an error.
  for (const u32 e : {this->entry(0), this->shadow(0)}) {
    EXPECT_EQ(this->dword(e + DeferredOrder::group), this->group(5));
    EXPECT_EQ(this->byte(e + DeferredOrder::code), 3);
    EXPECT_EQ(this->word(e + DeferredOrder::point), 0x120);
    EXPECT_EQ(this->word(e + DeferredOrder::point + 2), 0x240);
    EXPECT_EQ(this->word(e + DeferredOrder::third_word), 6);
  }
  EXPECT_EQ(this->get(L::deferred_order_stagger), 0u);
  // The order globals change meanwhile; the entry's values go out, for the
  // group's first member.
  this->order(12, 9, 1, 2, 3);
  // Poisoned registers make a lost ebx, edx or ebp visible, as a leftover value could match by
  // chance.
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->pass();
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.edx, before.edx);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
  ASSERT_EQ(this->issued.size(), 1u);
  // Object 13 filed the order, but 12 receives it, as the first member listed for group 5.
  EXPECT_EQ(this->issued[0], (typename TestFixture::Issued{this->object(12), 3, 0x120, 0x240, 6}));
  EXPECT_FALSE(this->used(0));
  EXPECT_TRUE(this->errors().empty());
}

TYPED_TEST(DeferredOrders, OrdersOfOnePassAreStaggered) {
  using L = TypeParam;
  for (u32 g = 0; g < 3; ++g) this->make_group(g, {static_cast<u8>(20 + g)});
  this->put(L::ai_rate, 27);  // a delay of 100
  this->put(L::deferred_order_stagger, 0u);
  for (u32 g = 0; g < 3; ++g) this->file(20 + g, 1, 10, 10);
  // Each countdown is the stagger plus twice the delay, and each filing then adds one delay to the
  // stagger. With 27 XOR 127 = 100 the stagger goes 0, 100, 200, which gives 0 + 200, 100 + 200
  // and 200 + 200.
  EXPECT_EQ(this->countdown(0), 200);
  EXPECT_EQ(this->countdown(1), 300);
  EXPECT_EQ(this->countdown(2), 400);
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(this->dword(this->shadow(i)), this->dword(this->entry(i)));
  EXPECT_EQ(this->get(L::deferred_order_stagger), 300u);
  // Rates above 127 (DOS base rates) give the XOR, not a negative delay.
  this->put(L::ai_rate, 200);
  this->put(L::deferred_order_stagger, 5u);
  this->make_group(3, {30});
  this->file(30, 1, 10, 10);
  // 200 XOR 127 is 183, so the countdown is 5 + 366 = 371 and the stagger becomes 188. A plain 127
  // - 200 would have given -73.
  EXPECT_EQ(this->countdown(3), 5 + 2 * (200 ^ 127));
  EXPECT_EQ(this->get(L::deferred_order_stagger), 5u + (200 ^ 127));
}

TYPED_TEST(DeferredOrders, ANewOrderReplacesTheGroupsWaitingOne) {
  using L = TypeParam;
  this->make_group(4, {40, 41});
  this->make_group(6, {60});
  this->put(L::ai_rate, 117);
  this->put(L::deferred_order_stagger, 0u);
  this->file(60, 2, 1, 1);  // entry 0, group 6
  this->file(41, 2, 5, 5);  // entry 1, group 4
  this->file(40, 8, 7, 7);  // group 4 again: entry 1 is freed first and taken again
  EXPECT_TRUE(this->used(0));
  EXPECT_TRUE(this->used(1));
  EXPECT_FALSE(this->used(2));
  EXPECT_EQ(this->byte(this->entry(1) + DeferredOrder::code), 8);
  // The delay is 117 XOR 127 = 10. Two earlier filings have raised the stagger to 20, so the third
  // waits 20 + 20 = 40. The replaced order's share of the stagger is not taken back, which is why
  // it ends at 30.
  EXPECT_EQ(this->countdown(1), 20 + 2 * 10);
  EXPECT_EQ(this->get(L::deferred_order_stagger), 30u);
}

TYPED_TEST(DeferredOrders, AFullTableLosesTheOrderSilently) {
  using L = TypeParam;
  this->make_group(1, {1});
  this->make_group(2, {2});
  for (u32 i = 0; i < DEFERRED_ORDER_COUNT; ++i) this->set_entry(i, 1, 50);
  this->put(L::ai_rate, 27);
  this->put(L::deferred_order_stagger, 0u);
  this->file(2, 4, 3, 3);
  for (u32 i = 0; i < DEFERRED_ORDER_COUNT; ++i) ASSERT_EQ(this->dword(this->entry(i) + DeferredOrder::group), this->group(1));
  // The stagger only grows when an entry was taken, so a lost order doesn't delay later ones.
  EXPECT_EQ(this->get(L::deferred_order_stagger), 0u);
  // Both scan pointers stop one past the last entry, which is how the search shows that it found
  // nothing free.
  EXPECT_EQ(this->t.c.esi, this->entry(DEFERRED_ORDER_COUNT));
  EXPECT_EQ(this->t.c.edi, this->shadow(DEFERRED_ORDER_COUNT));
  EXPECT_TRUE(this->errors().empty());
}

TYPED_TEST(DeferredOrders, AnOrderWaitsItsCountdownAndIsSeenUntilItGoesOut) {
  using L = TypeParam;
  this->make_group(3, {33});
  this->set_entry(7, 3, 1);
  // Asks whether group 3 has an order waiting. The answer comes back in carry, and esi and ecx
  // must survive the query.
  const auto waiting = [this] {
    this->t.c.eax = this->group(3);
    this->t.c.esi = 0x1111;
    this->t.c.ecx = 0x2222;
    this->run(L::group_has_deferred_order);
    EXPECT_EQ(this->t.c.esi, 0x1111u);
    EXPECT_EQ(this->t.c.ecx, 0x2222u);
    return this->t.c.cf != 0;
  };
  EXPECT_TRUE(waiting());
  this->pass();
  EXPECT_TRUE(this->issued.empty());
  // A countdown of 1 takes two passes: the first lowers it to 0 in both copies, the second finds 0
  // and issues. The group still counts as waiting in between.
  EXPECT_EQ(this->countdown(7), 0);
  EXPECT_EQ(this->dword(this->shadow(7)), 0u);
  EXPECT_TRUE(waiting());
  this->pass();
  EXPECT_EQ(this->issued.size(), 1u);
  EXPECT_FALSE(waiting());
  // Free entries are not counted down.
  this->set_dword(this->entry(9), 0);
  this->pass();
  EXPECT_EQ(this->countdown(9), 0);
  EXPECT_EQ(this->issued.size(), 1u);
}

TYPED_TEST(DeferredOrders, OrdersDueTogetherGoOutInTableOrder) {
  this->make_group(1, {10});
  this->make_group(2, {20});
  // Entry 5 is set before entry 3, so the expected sequence can only come from the position in the
  // table.
  this->set_entry(5, 2, 0, 1, 0x00020002);
  this->set_entry(3, 1, 0, 1, 0x00010001);
  this->pass();
  ASSERT_EQ(this->issued.size(), 2u);
  EXPECT_EQ(this->issued[0].object, this->object(10));
  EXPECT_EQ(this->issued[1].object, this->object(20));
}

TYPED_TEST(DeferredOrders, AGroupWithoutMembersLetsItsOrderLapse) {
  this->make_group(1, {});
  this->make_group(2, {20});
  // Group 2 still lists object 20, but its count is 0. The count decides, so both entries are
  // freed without an order or an error.
  this->set_byte(this->group(2) + GroupRecord::member_count, 0);
  this->set_entry(0, 1, 0);
  this->set_entry(1, 2, 0);
  this->pass();
  EXPECT_TRUE(this->issued.empty());
  EXPECT_FALSE(this->used(0));
  EXPECT_FALSE(this->used(1));
  EXPECT_TRUE(this->errors().empty());
}

TYPED_TEST(DeferredOrders, ADamagedEntryStopsTheGame) {
  struct Case {
    const char* what;
    u32 offset, value, width, detail;
  };
  for (const Case k : {Case{"code", DeferredOrder::code, 8, 1, 2}, Case{"group", DeferredOrder::group, 0, 4, 3},
                       Case{"point", DeferredOrder::point, 0x00400031, 4, 5},
                       Case{"third word", DeferredOrder::third_word, 10, 2, 6}}) {
    SCOPED_TRACE(k.what);
    this->make_group(1, {10});
    // Setting the entry anew repairs both copies, so each round differs in just the one shadow
    // field changed below.
    this->set_entry(0, 1, 0);
    const u32 at = this->shadow(0) + k.offset;
    if (k.width == 1) this->set_byte(at, k.value);
    if (k.width == 2) this->set_word(at, k.value);
    if (k.width == 4) this->set_dword(at, k.value);
    this->t.forget_calls();
    this->issued.clear();
    this->pass();
    // Exactly one report is expected per damaged field, and the order must be held back.
    EXPECT_EQ(this->errors(), std::vector<u32>{k.detail});
    EXPECT_TRUE(this->issued.empty());
  }
  // The group's first member not on side 1.
  this->make_group(1, {10}, 2);
  this->set_entry(0, 1, 0);
  this->t.forget_calls();
  this->pass();
  EXPECT_EQ(this->errors(), std::vector<u32>{4});
  // An order of an object not on side 1.
  this->make_group(2, {21}, 0);
  this->t.forget_calls();
  this->file(21, 1, 1, 1);
  EXPECT_EQ(this->errors(), std::vector<u32>{1});
  EXPECT_FALSE(this->used(1));
}

TYPED_TEST(DeferredOrders, TheErrorExitIsGameError16) {
  using L = TypeParam;
  // The fixture replaced this routine with a stub, so the real one has to be installed again
  // before it can be run.
  this->t.install(L::raise_deferred_order_error.address, &raise_deferred_order_error<L>);
  this->stub(L::fatal_error_exit_16);
  this->t.c.eax = 5;
  this->run(L::raise_deferred_order_error);
  const auto calls = this->calls_of(L::fatal_error_exit_16);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].eax, 5u);
  EXPECT_EQ(calls[0].return_address, recomp::return_point(L::raise_deferred_order_error, 1));
}

TYPED_TEST(DeferredOrders, ReleaseAndClearTouchOnlyTheMainTable) {
  using L = TypeParam;
  this->make_group(1, {10});
  this->make_group(2, {20});
  this->set_entry(2, 1, 40);
  this->set_entry(4, 2, 40);
  this->set_entry(6, 1, 40);
  this->t.c.ebx = this->group(1);
  this->run(L::release_deferred_order);
  EXPECT_FALSE(this->used(2));
  EXPECT_TRUE(this->used(4));
  EXPECT_TRUE(this->used(6));  // only the first one
  // On success esi points at the freed entry; on failure it ends past the table with ecx counted
  // down to 0, as checked below.
  EXPECT_EQ(this->t.c.esi, this->entry(2));
  EXPECT_EQ(this->byte(this->shadow(2) + DeferredOrder::code), 7);
  this->t.c.ebx = this->group(3);
  this->run(L::release_deferred_order);
  EXPECT_EQ(this->t.c.esi, this->entry(DEFERRED_ORDER_COUNT));
  EXPECT_EQ(this->t.c.ecx, 0u);
  // A free entry with the group's address is passed over.
  this->t.c.ebx = this->group(1);
  this->run(L::release_deferred_order);
  EXPECT_FALSE(this->used(6));

  this->run(L::clear_deferred_orders);
  for (u32 i = 0; i < DEFERRED_ORDER_COUNT; ++i) ASSERT_FALSE(this->used(i));
  // Clearing only drops the in-use mark. Countdown, group and shadow keep their old values, so a
  // reader must test the mark before it trusts the rest.
  EXPECT_EQ(this->countdown(4), 40);
  EXPECT_EQ(this->dword(this->entry(4) + DeferredOrder::group), this->group(2));
  EXPECT_EQ(this->byte(this->shadow(4) + DeferredOrder::code), 7);
}

TYPED_TEST(DeferredOrders, GroupRecordOfAnObject) {
  using L = TypeParam;
  // An index above 127 shows that the byte is read as unsigned; sign extension would turn 239 into
  // -17 and point before the table.
  this->set_byte(this->object(17) + ObjectRecord::group_index, 239);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->t.c.ebp = this->object(17);
  this->run(L::group_record_of_object);
  EXPECT_EQ(this->t.c.ebx, L::group_table + 239 * GROUP_RECORD_SIZE);
  EXPECT_EQ(this->t.c.eax, before.eax);
}

}  // namespace
}  // namespace kolv
