// The delivery of a finished product at a structure's fixed exit: stacked
// products to the finished-product routine, units created at the exit and
// ordered out, with a free and a blocked exit. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_drawing/fixed_exit_delivery.h"
#include "object_types/type_records.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

template <class L>
class FixedExitDelivery : public StructureHarness<L> {
 protected:
  static constexpr u32 type_data = 0x00600000;
  static constexpr u32 new_group = 0x00700000;
  static constexpr u8 product = 5;
  // The numbers alone do not decide the path. SetUp gives each type a category, and the flag of
  // that category sends type 6 to the finished-product routine and leaves type 5 to be created at
  // the exit.
  static constexpr u8 unit_product = 5, stacked_product = 6;
  static constexpr u8 member = 6;

  bool creation_refused = false;
  bool computer_refuses = false;
  // Goes into the first slot of the new group; 255 there means the slot is empty.
  u8 first_member = member;
  // The spawn globals and the order as the callees found them.
  struct Creation {
    u16 x, y;
    u8 side, slot_base, from_structure, cl, al;
  };
  std::vector<Creation> creations;
  struct Order {
    u8 direct, code;
    u32 object;
    u16 x, y, third;
  };
  std::vector<Order> orders;

  void SetUp() override {
    this->put(L::object_type_data, type_data);
    // Type 5: part 3, detail 2, category 1 (units); type 6: part 4, detail 7, category 9 (stacked).
    category(unit_product, 3, 2, 1);
    category(stacked_product, 4, 7, 9);
    // Marks category 9 as stacked. Without this flag type 6 would not take the finished-product
    // path.
    this->set_byte(L::product_category_flags + 9, 1);
    // With 255 a side may receive units. BlockedExitCreatesNothing writes 0 for side 2 to close
    // that path.
    for (u8 side = 0; side < 4; ++side) this->set_byte(L::side_state_table + side, 255);
    this->put(L::local_player_side, 2);
    this->set_region(0, 2);
    this->set_region(1, 1);
    this->set_region(3, 6);  // owner byte 6: its low bits name side 2
    this->place(0, 1, 0, 100, 50, 1000, 2000);

    // CF set is the refusal. ESI is left out of the kept registers because the real routine comes
    // back with the region address in it.
    this->stub(L::note_finished_product, {.body = [this](CpuState& c) { c.cf = computer_refuses; },
                                          .kept = kept::all & ~kept::esi});
    this->stub(L::describe_object_name, {.body = [this](CpuState& c) {
                                           const auto& k = this->t.calls().back();
                                           creations.push_back({this->get(L::creation_point_x),
                                                                this->get(L::creation_point_y), this->get(L::spawn_side),
                                                                this->get(L::spawn_side_slot_base),
                                                                this->get(L::spawn_from_structure_flag),
                                                                static_cast<u8>(k.ecx), static_cast<u8>(k.eax)});
                                           // A refused creation leaves member_group_record as it
                                           // was, so the routine has to test CF before it follows
                                           // the pointer, which may be stale.
                                           if (!creation_refused) {
                                             this->put(L::member_group_record, new_group);
                                             this->set_byte(new_group + GroupRecord::first_member, first_member);
                                           }
                                           c.cf = creation_refused;
                                         },
                                         .kept = kept::none});
    this->stub(L::start_delivery_message, {.body = nullptr, .kept = kept::none});
    this->stub(L::set_group_sprite);
    this->stub(L::submit_order, {.body = [this](CpuState&) {
                                   orders.push_back({this->get(L::direct_order_flag), this->get(L::order_code),
                                                     this->get(L::order_object), this->word(L::order_point),
                                                     this->word(L::order_point + 2), this->word(L::order_point + 4)});
                                 },
                                 .kept = kept::none});
  }
  // Writes the chain the routine follows to a category: the type record names a part, the part
  // record names a detail, and the detail record holds the category code. Two types that need
  // different categories must not share a part or detail number, or the later call overwrites the
  // earlier one.
  void category(u8 type, u8 part, u8 detail, u8 code) {
    this->set_byte(type_data + TYPE_RECORDS_OFFSET + TYPE_RECORD_SIZE * type + ObjectTypeRecord::part_list, part);
    this->set_byte(type_data + PART_RECORD_SIZE * part + ObjectPartRecord::detail, detail);
    this->set_byte(type_data + DETAIL_RECORDS_OFFSET + DETAIL_RECORD_SIZE * detail + PartDetailRecord::type_class, code);
  }
  u32 s() { return this->structure(0); }
  u32 unit() { return object_record<L>(member); }
  // Delivers `type` for the owner `side` as the handler does; returns CF.
  bool deliver(u8 type, u8 side) {
    creations.clear();
    orders.clear();
    this->t.forget_calls();
    // Must come before the inputs are set, since it overwrites the registers. A routine that
    // relies on a register not set below then works on junk.
    this->t.poison_registers();
    this->t.c.ebp = s();
    // AL is the product and AH the side, so type 5 for side 2 gives 0xABCD0205. The filled upper
    // half shows up a routine that takes the whole of EAX for the type.
    this->t.c.eax = 0xABCD0000u | u32{side} << 8 | type;
    this->t.c.ebx = this->dword(s() + SR::region);
    this->run(L::deliver_product_at_fixed_exit);
    EXPECT_EQ(this->t.c.ebp, s());
    return this->t.c.cf != 0;
  }
};
TYPED_TEST_SUITE(FixedExitDelivery, testing::Releases);

TYPED_TEST(FixedExitDelivery, UnitLeavesAFreeExitAndIsOrderedOut) {
  using L = TypeParam;
  // Set beforehand so that the 0 expected at the end proves a write.
  this->put(L::product_handover_flag, 1);
  EXPECT_FALSE(this->deliver(TestFixture::unit_product, 2));
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::describe_object_name.address, L::start_delivery_message.address,
                                             L::set_group_sprite.address, L::submit_order.address}));
  ASSERT_EQ(this->creations.size(), 1u);
  const auto& k = this->creations[0];
  // The structure stands at 1000, 2000, so the unit appears 23 to the right and 32 down.
  EXPECT_EQ(k.x, 1023);
  EXPECT_EQ(k.y, 2032);
  EXPECT_EQ(k.side, 2);
  EXPECT_EQ(k.slot_base, 240);
  EXPECT_EQ(k.from_structure, 1);
  EXPECT_EQ(k.cl, 2);  // the local player's side
  EXPECT_EQ(k.al, TestFixture::unit_product);
  // It was 1 during the creation, so the routine has to lower it again afterwards.
  EXPECT_EQ(this->get(L::spawn_from_structure_flag), 0);
  EXPECT_EQ(this->get(L::product_handover_flag), 0);

  const auto message = this->calls_of(L::start_delivery_message)[0];
  EXPECT_EQ(message.ebp, this->unit());
  EXPECT_EQ(message.eax, this->s());
  const auto sprite = this->calls_of(L::set_group_sprite)[0];
  EXPECT_EQ(sprite.ebp, this->unit());
  EXPECT_EQ(sprite.eax & 0xFFFF, L::is_dos ? 2747u : 2758u);
  ASSERT_EQ(this->orders.size(), 1u);
  const auto& o = this->orders[0];
  EXPECT_EQ(o.direct, 1);
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.object, this->unit());
  // The target lies 8 to the right of and 56 below the creation point: 1023 + 8 = 1031 and 2032 +
  // 56 = 2088.
  EXPECT_EQ(o.x, 1031);
  EXPECT_EQ(o.y, 2088);
  EXPECT_EQ(o.third, 4);
  EXPECT_EQ(this->get(L::direct_order_flag), 0);
  EXPECT_EQ(this->byte(this->unit() + ObjectRecord::flags152) & 0x10, 0x10);
}

TYPED_TEST(FixedExitDelivery, MessageOnlyForTheLocalPlayersStructure) {
  using L = TypeParam;
  struct Case {
    int region;
    u8 side;
    bool message;
  };
  // Region 3 has owner byte 6, whose low two bits are 2, the local side, so the message is
  // expected there in both releases. The order to leave is given in all three cases, message or
  // not.
  for (const Case k : {Case{0, 2, true}, Case{1, 1, false}, Case{3, 2, true}}) {
    SCOPED_TRACE(::testing::Message() << "region " << k.region);
    this->place(0, 1, k.region, 100, 50, 1000, 2000);
    EXPECT_FALSE(this->deliver(TestFixture::unit_product, k.side));
    EXPECT_EQ(this->calls_of(L::start_delivery_message).size(), k.message ? 1u : 0u);
    EXPECT_EQ(this->orders.size(), 1u);
  }
}

// The product is cut to eight bits: side 3 gives 360, and 360 - 256 = 104.
TYPED_TEST(FixedExitDelivery, SlotBaseIsTheSideTimes120InOneByte) {
  for (u8 side = 0; side < 4; ++side) {
    this->deliver(TestFixture::unit_product, side);
    ASSERT_EQ(this->creations.size(), 1u);
    EXPECT_EQ(this->creations[0].side, side);
    EXPECT_EQ(this->creations[0].slot_base, (std::vector<u8>{0, 120, 240, 104})[side]);
  }
}

// Both refusals return CF set, but at different points: a closed side stops the routine before any
// callee runs, a refused creation stops it right after that one call.
TYPED_TEST(FixedExitDelivery, BlockedExitCreatesNothing) {
  using L = TypeParam;
  // The side may not receive units.
  this->set_byte(L::side_state_table + 2, 0);
  this->put(L::product_handover_flag, 1);
  EXPECT_TRUE(this->deliver(TestFixture::unit_product, 2));
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::product_handover_flag), 0);
  // The creation refuses.
  this->set_byte(L::side_state_table + 2, 255);
  this->creation_refused = true;
  // A leftover pointer. Following it after the refusal would lead to a message, sprite or order,
  // and the call list below allows none.
  this->put(L::member_group_record, 0x12345678u);
  EXPECT_TRUE(this->deliver(TestFixture::unit_product, 2));
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::describe_object_name.address}));
  EXPECT_EQ(this->get(L::spawn_from_structure_flag), 0);
  EXPECT_EQ(this->get(L::direct_order_flag), 0);
}

// A creation that succeeds with an empty first slot still returns CF clear, so CF clear does not
// tell the caller that a unit went out.
TYPED_TEST(FixedExitDelivery, EmptyNewGroupSendsNobodyOut) {
  using L = TypeParam;
  this->first_member = 255;
  EXPECT_FALSE(this->deliver(TestFixture::unit_product, 2));
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::describe_object_name.address}));
}

// While the hold word is set, both kinds of product return at once with CF clear. The handover
// flag keeps its 1, whereas a blocked exit clears it.
TYPED_TEST(FixedExitDelivery, HeldActivityDeliversNothing) {
  using L = TypeParam;
  this->put(L::activity_hold_word, 1u);
  this->put(L::product_handover_flag, 1);
  EXPECT_FALSE(this->deliver(TestFixture::unit_product, 2));
  EXPECT_FALSE(this->deliver(TestFixture::stacked_product, 1));
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::product_handover_flag), 1);
}

TYPED_TEST(FixedExitDelivery, StackedProductGoesToTheFinishedProductRoutine) {
  using L = TypeParam;
  for (bool refuses : {false, true}) {
    SCOPED_TRACE(refuses ? "refused" : "taken");
    this->computer_refuses = refuses;
    // Starts at the opposite of the expected result, so both outcomes need a write: 1 to 0 when
    // the product is taken, 0 to 1 when it is refused. CF stays clear in both, which leaves the
    // flag as the sign of a refusal.
    this->put(L::product_handover_flag, refuses ? 0 : 1);
    EXPECT_FALSE(this->deliver(TestFixture::stacked_product, 1));
    EXPECT_EQ(this->calls(), (std::vector<u32>{L::note_finished_product.address}));
    const auto k = this->calls_of(L::note_finished_product)[0];
    EXPECT_EQ(k.eax & 0xFF, TestFixture::stacked_product);
    EXPECT_EQ(k.ebp, this->s());
    EXPECT_EQ(this->get(L::product_handover_flag), refuses ? 1 : 0);
  }
}

}  // namespace
}  // namespace kolv
