// Attack orders of one unit (tagged and signed target references) and the
// call for help to the idle units of a side in the caller's region.
#include "ai_units_fixture.h"

namespace kolv {
namespace {

using testing::AiUnits;
namespace kept = testing::kept;

// Checks attack orders in two layers. The first fixture stubs submit_order and captures how
// order_unit_to_attack encodes a target; the second stubs order_unit_to_attack and captures which
// units scan_units_in_same_region sends against an enemy. Both enter the guest code through
// run_keeping with no exceptions, so a routine that returns with a changed register fails. Tests
// with several cases build a new fixture for each, which keeps recorded orders and guest memory
// from leaking into the next.
struct Order {
  u32 object;
  u8 kind;
  u16 x, y, z;
};

template <class L>
class AttackOrders : public AiUnits<L> {
 public:
  std::vector<Order> orders;
  AttackOrders() {
    // The order's arguments lie in shared globals, so they are copied at the moment of the call,
    // before another order could overwrite them.
    this->stub(L::submit_order, keeping(kept::none, [this](CpuState& c) {
                 orders.push_back({get(c, L::order_object), get(c, L::order_target_kind), get(c, L::order_args_x),
                                   get(c, L::order_args_y), get(c, L::order_args_z)});
               }));
    // A marker for the encoding that does not write y: if 0x4444 is still there at the call, the
    // old value was left in place.
    this->put(L::order_args_y, 0x4444);
  }
  // Orders unit 3 to attack unit `target` with EAX = `eax`.
  void attack(u32 target, u32 eax) {
    // EBP names the attacker and ESI the target. The low word of EAX becomes the order's z, and
    // the whole of EAX is also saved in a global.
    this->run_keeping(L::order_unit_to_attack, 0, [&](CpuState& c) {
      c.ebp = this->unit(3);
      c.esi = this->unit(target);
      c.eax = eax;
    });
  }
};
TYPED_TEST_SUITE(AttackOrders, Releases);

TYPED_TEST(AttackOrders, UnitsFollowingTargetsGetTaggedReferences) {
  using L = TypeParam;
  struct Case {
    u8 mode, target_link, target_group;
    u16 x, y;
  };
  // In modes 1 and 2 a target with a nonzero link is named through its group: tag 0xFB2E with the
  // byte offset of the group record, so group 4 gives 4 * GROUP_RECORD_SIZE. A link of 0 gives tag
  // 0xEF1F with the offset of the unit's own record, whatever its group byte holds, as the case
  // with group 200 shows.
  const Case cases[] = {
      {1, 255, 4, 0xFB2E, 4 * GROUP_RECORD_SIZE},
      {2, 7, 0, 0xFB2E, 0},
      {1, 0, 0, 0xEF1F, 9 * OBJECT_RECORD_SIZE},
      {2, 0, 200, 0xEF1F, 9 * OBJECT_RECORD_SIZE},
  };
  for (const Case& k : cases) {
    AttackOrders<L> h;
    h.set_byte(h.unit(3) + ObjectRecord::mode, k.mode);
    h.set_unit(9, 0, 10, 10, k.target_group, k.target_link);
    h.attack(9, 0xABCD0001u);
    ASSERT_EQ(h.orders.size(), 1u);
    const Order& o = h.orders[0];
    EXPECT_EQ(o.object, h.unit(3));
    EXPECT_EQ(o.kind, 2);
    EXPECT_EQ(o.x, k.x);
    EXPECT_EQ(o.y, k.y);
    // Only the low half of 0xABCD0001 reaches z.
    EXPECT_EQ(o.z, 1);
    EXPECT_EQ(h.get(L::attack_order_saved_eax), 0xABCD0001u);
  }
}

TYPED_TEST(AttackOrders, OtherUnitsGetSignedReferencesAndKeepTheOldY) {
  using L = TypeParam;
  struct Case {
    u8 target_link, target_group;
    u16 x;
  };
  // A nonzero link gives minus (group + 1): group 0 becomes 0xFFFF and group 9 becomes -10, or
  // 0xFFF6. For group 255 the sum wraps to 0 as a byte, so the reference is 0 and not 0xFF00. A
  // link of 0 gives the target's own index, 9, as a positive number.
  const Case cases[] = {{255, 0, 0xFFFF}, {3, 9, 0xFFF6}, {255, 239, 0xFF10}, {255, 255, 0}, {0, 77, 9}};
  // Two modes outside 1 and 2, one below them and one well above.
  for (const u8 mode : {0, 15}) {
    for (const Case& k : cases) {
      AttackOrders<L> h;
      h.set_byte(h.unit(3) + ObjectRecord::mode, mode);
      h.set_unit(9, 0, 10, 10, k.target_group, k.target_link);
      h.attack(9, 0x12340000u);
      ASSERT_EQ(h.orders.size(), 1u);
      const Order& o = h.orders[0];
      EXPECT_EQ(o.object, h.unit(3));
      EXPECT_EQ(o.kind, 5);
      EXPECT_EQ(o.x, k.x) << int{k.target_group};
      EXPECT_EQ(o.y, 0x4444);
      EXPECT_EQ(o.z, 0);
    }
  }
}

TYPED_TEST(AttackOrders, KindThirtySixIsOrderedOnlyOutsideModesOneAndTwo) {
  using L = TypeParam;
  for (const u8 mode : {0, 1, 2, 3}) {
    AttackOrders<L> h;
    h.set_byte(h.unit(3) + ObjectRecord::mode, mode);
    h.set_byte(h.unit(3) + ObjectRecord::kind, 36);
    h.set_unit(9, 0, 10, 10, 0, 0);
    h.attack(9, 0x00070001u);
    // Modes 0 and 3 lie on either side of the refused pair, so a check that is one too wide or too
    // narrow fails.
    const bool ordered = mode != 1 && mode != 2;
    ASSERT_EQ(h.orders.size(), ordered ? 1u : 0u) << int{mode};
    if (ordered) {
      EXPECT_EQ(h.orders[0].kind, 5);
    }
    // EAX is saved even when no order goes out, so the save does not depend on the refusal.
    EXPECT_EQ(h.get(L::attack_order_saved_eax), 0x00070001u);
  }
}

// The call for help: unit 10 (R) of `side`, asking for help, attacked by
// unit 200 (T); the orders that `order_unit_to_attack` gets are recorded.
template <class L>
class HelpCall : public AiUnits<L> {
 public:
  std::vector<std::pair<u32, u32>> attacks;  // (EBP, ESI)
  static constexpr u32 caller = 10, enemy = 200;
  HelpCall() {
    // The stub also checks that a call for help passes EAX = 0, which order_unit_to_attack would
    // turn into z = 0.
    this->stub(L::order_unit_to_attack, keeping(kept::all, [this](CpuState& c) {
                 EXPECT_EQ(c.eax, 0u);
                 attacks.push_back({c.ebp, c.esi});
               }));
    this->set_region(0, 0, 0, 10, 10);   // x, y 0-159
    this->set_region(1, 10, 0, 20, 10);  // x 160-319
    this->put(L::region_help_flag, 1);
  }
  // The enemy's side is the caller's with the lowest bit flipped: side 1 faces side 0, and side 2
  // faces side 3. The caller's x decides which region the call is about.
  void caller_at(u16 x, u8 side = 1) {
    this->set_unit(caller, side, x, 50);
    this->set_byte(this->unit(caller) + ai_units_object_flags111, ai_units_asks_listing);
    this->set_unit(enemy, side ^ 1, x, 60);
  }
  void call() {
    // Here ESI is the caller and EBP the enemy, while the order takes the attacker in EBP and the
    // target in ESI. The recorded pairs therefore hold the answering unit first and the enemy
    // second.
    this->run_keeping(L::scan_units_in_same_region, 0, [&](CpuState& c) {
      c.esi = this->unit(caller);
      c.ebp = this->unit(enemy);
    });
  }
};
TYPED_TEST_SUITE(HelpCall, Releases);

TYPED_TEST(HelpCall, IdleLeadersOfTheSideInTheRegionAnswer) {
  using L = TypeParam;
  HelpCall<L> h;
  h.caller_at(40);
  h.set_unit(1, 1, 100, 100);  // answers
  h.set_unit(2, 1, 100, 100, 5, 3);  // a member
  h.set_unit(3, 1, 100, 100, 255, 0);  // in no group
  h.set_unit(4, 0, 100, 100);  // another side
  h.set_unit(5, 1, 100, 100, 255, 255, false);  // dead
  h.set_unit(6, 1, 100, 100);
  h.set_byte(h.unit(6) + ObjectRecord::mode, 2);
  h.set_unit(7, 1, 200, 100);  // another region
  struct Busy {
    u32 unit, offset;
    u8 value;
  };
  // Each of these units differs from an answering one in a single byte, so each entry tests one
  // reason for staying out. The action sequence is tried as 5 and as 0xFB, which is -5 as a signed
  // byte. The side_flags entries replace the whole byte and so carry side 1 themselves.
  const Busy busy[] = {
      {8, ObjectRecord::action_sequence, 5},  {9, ObjectRecord::action_sequence, 0xFB},
      {11, ObjectRecord::side_flags, 0x45},   {12, ObjectRecord::flags98, 0x08},
      {13, ObjectRecord::side_flags, 0x15},   {14, ObjectRecord::flags103, 0x40},
      {15, ai_units_object_flags111, 0x01},   {16, ObjectRecord::state, 18},
      {17, ObjectRecord::kind, 36},
  };
  for (const Busy& b : busy) {
    h.set_unit(b.unit, 1, 100, 100);
    h.set_byte(h.unit(b.unit) + b.offset, b.value);
  }
  h.set_unit(18, 1, 150, 150);  // answers
  // Near misses that must still answer: 0xF7 sets each flag bit but the 0x08 that keeps unit 12
  // out, kind 38 is not 36, and state 17 is one below 18.
  h.set_byte(h.unit(18) + ObjectRecord::flags98, 0xF7);
  h.set_byte(h.unit(18) + ObjectRecord::kind, 38);
  h.set_byte(h.unit(18) + ObjectRecord::state, 17);
  // The point (0, 0) shows that the region's left and top edges belong to it.
  h.set_unit(239, 1, 0, 0);  // answers
  h.call();
  const std::vector<std::pair<u32, u32>> expected = {
      {h.unit(1), h.unit(h.enemy)}, {h.unit(18), h.unit(h.enemy)}, {h.unit(239), h.unit(h.enemy)}};
  // The comparison includes the order, so the units have to answer by rising index.
  EXPECT_EQ(h.attacks, expected);
  EXPECT_EQ(h.get(L::help_call_reference_unit), h.unit(h.caller));
  EXPECT_EQ(h.get(L::help_call_region), h.region(0));
}

TYPED_TEST(HelpCall, TheSideOfTheCallerChoosesTheAnsweringSide) {
  using L = TypeParam;
  HelpCall<L> h;
  h.caller_at(40, 2);
  h.set_unit(1, 1, 100, 100);
  h.set_unit(2, 2, 100, 100);  // answers
  // Unit 3 is on the enemy's side, so it must stay out just as unit 1 on side 1 does.
  h.set_unit(3, 3, 100, 100);
  h.call();
  EXPECT_EQ(h.attacks, (std::vector<std::pair<u32, u32>>{{h.unit(2), h.unit(h.enemy)}}));
}

TYPED_TEST(HelpCall, OutsideEveryRegionTheUnitsOutsideEveryRegionAnswer) {
  using L = TypeParam;
  HelpCall<L> h;
  // Neither region covers x = 1000, so the lookup yields the end of the region table. A unit at x
  // = 2000 yields the same address and counts as being in the same region, however far apart the
  // two are.
  h.caller_at(1000);
  h.set_unit(1, 1, 100, 100);  // in region 0
  h.set_unit(2, 1, 2000, 100);  // outside too: answers
  h.call();
  EXPECT_EQ(h.attacks, (std::vector<std::pair<u32, u32>>{{h.unit(2), h.unit(h.enemy)}}));
  EXPECT_EQ(h.get(L::help_call_region), h.region_end);
}

TYPED_TEST(HelpCall, NoCallWithoutTheFlagOrTheCallersRequest) {
  using L = TypeParam;
  for (const bool flag : {false, true}) {
    HelpCall<L> h;
    h.caller_at(40);
    h.set_unit(1, 1, 100, 100);
    // 0xEF sets each bit but 0x10, so the other seven bits must not be taken for a request. In the
    // other round the caller does ask, but the global flag is off.
    if (flag)
      h.set_byte(h.unit(h.caller) + ai_units_object_flags111, 0xEF);
    else
      h.put(L::region_help_flag, 0);
    // Markers that show the two globals are left untouched when the call is refused, not merely
    // that no one answers.
    h.put(L::help_call_reference_unit, 0x5151u);
    h.put(L::help_call_region, 0x5252u);
    h.call();
    EXPECT_TRUE(h.attacks.empty());
    EXPECT_EQ(h.get(L::help_call_reference_unit), 0x5151u);
    EXPECT_EQ(h.get(L::help_call_region), 0x5252u);
  }
}

}  // namespace
}  // namespace kolv
