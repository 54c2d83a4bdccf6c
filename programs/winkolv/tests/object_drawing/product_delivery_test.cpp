// The delivery of a finished product: a group of units sent out of the
// structure in a column, or a stacked product for the computer player or the
// structure's stack. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "core_services/object_record.h"
#include "object_drawing/product_delivery.h"
#include "object_types/type_records.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;

template <class L>
class ProductDelivery : public StructureHarness<L> {
 protected:
  static constexpr u32 type_data = 0x00600000;
  static constexpr u32 group = 0x00F80000;
  static constexpr u32 record0 = structure_record<L>(0);
  static constexpr u8 unit_product = 5;     // category 3
  static constexpr u8 stacked_product = 6;  // category 4

  bool no_group = false;
  bool no_place = false;
  std::vector<u8> members;  // the group's member list as created

  void SetUp() override {
    this->put(L::object_type_data, type_data);
    category(unit_product, 10, 20, 3);
    category(stacked_product, 11, 21, 4);
    // Category 4 is stacked, so type 6 goes to the computer player or the history instead of being
    // created as units.
    this->set_byte(L::product_category_flags + 4, 1);
    for (u8 side = 0; side < 4; ++side) this->set_byte(L::side_state_table + side, 255);
    // Region n starts out with owner byte n. Tests change the owner of region 0, where the
    // structure stands.
    for (u8 owner = 0; owner <= 4; ++owner) this->set_region(owner, owner);
    this->place(0, 1, 0, 100, 100, 1000, 2000);
    // 255 marks an empty history slot.
    for (u32 i = 0; i < 4; ++i) this->set_byte(record0 + SR::product_history + i, 255);
    for (u32 i = 0; i < 3; ++i)
      this->set_word(L::product_exit_offsets + 2 * i, static_cast<u16>(default_exit_offsets[i]));
    this->put(L::local_player_side, 0);
    this->stub(L::describe_object_name, {.body =
                                             [this](CpuState& c) {
                                               // On failure neither the member list nor the group
                                               // pointer is written, so only CF tells the routine
                                               // that there is no group.
                                               c.cf = no_group;
                                               if (no_group) return;
                                               // The list is 21 bytes starting at byte 19 of the
                                               // group. All of them are written, so members of an
                                               // earlier delivery cannot remain.
                                               for (u32 i = 0; i < 21; ++i)
                                                 this->set_byte(group + 19 + i, i < members.size() ? members[i] : 255);
                                               this->put(L::member_group_record, group);
                                             },
                                         .kept = kept::all & ~kept::ebp});
    this->stub(L::start_delivery_message, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::set_group_sprite);
    this->stub(L::submit_order, {.body = [this](CpuState&) {
                                   // The order as it stands at the call.
                                   orders.push_back({this->get(L::order_object), this->word(L::order_point),
                                                     this->word(L::order_point + 2), this->word(L::order_point + 4),
                                                     this->get(L::order_code), this->get(L::direct_order_flag)});
                                 },
                                 .kept = kept::all & ~kept::ebp});
    // The product type is read during the call because the routine puts the old value back
    // afterwards. Writing 0x5555 over the placement word checks that this word is restored as
    // well.
    this->stub(L::place_ai_product, {.body = [this](CpuState& c) {
                                       placed.push_back(this->byte(L::ai_product_type));
                                       this->set_dword(L::ai_placement_word, 0x5555);
                                       c.cf = no_place;
                                     },
                                     .kept = kept::none});
    // EAX is not kept by the cue, so the announcement has to save it itself to return it
    // unchanged.
    this->stub(L::start_player_sound_cue, {.body = nullptr, .kept = kept::all & ~kept::eax});
  }
  // Type 5 as a worked case: byte 18000 + 82 * 5 + 28 = 18438 holds part 10, byte 44 * 10 + 34 =
  // 474 holds detail 20, and byte 22000 + 42 * 20 + 1 = 22841 holds category 3.
  void category(u8 type, u8 part, u8 detail, u8 code) {
    this->set_byte(type_data + 18000 + 82 * type + 28, part);
    this->set_byte(type_data + 44 * part + 34, detail);
    this->set_byte(type_data + 22000 + 42 * detail + 1, code);
  }
  void deliver(u8 product, u8 owner_byte) {
    this->t.forget_calls();
    orders.clear();
    placed.clear();
    this->t.poison_registers();
    this->t.c.eax = u32{owner_byte} << 8 | product;
    this->t.c.ebp = record0;
    this->run(L::deliver_structure_product);
    EXPECT_EQ(this->t.c.ebp, record0);
  }
  // Slot 0 is the newest product.
  u8 history(u32 i) { return this->byte(record0 + SR::product_history + i); }

  struct Order {
    u32 unit;
    u16 x, y, third;
    u8 code, direct;
    bool operator==(const Order&) const = default;
  };
  std::vector<Order> orders;
  std::vector<u8> placed;
};
TYPED_TEST_SUITE(ProductDelivery, testing::Releases);

// ECX = -1 with CF clear is the result while activity is held. The handover flag is left at 1.
TYPED_TEST(ProductDelivery, HeldActivityDeliversNothing) {
  using L = TypeParam;
  this->put(L::activity_hold_word, 1u);
  this->put(L::product_handover_flag, 1);
  this->deliver(this->unit_product, 0);
  EXPECT_EQ(this->t.c.ecx, 0xFFFFFFFFu);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::product_handover_flag), 1);
}

TYPED_TEST(ProductDelivery, UnitsOfASideNotPlayingAreNotMade) {
  using L = TypeParam;
  // State 2 is refused like 0, so a plain test for non-zero would not do; the 255 from SetUp is
  // accepted.
  for (u8 state : {0, 2}) {
    this->set_byte(L::side_state_table + 2, state);
    this->set_region(0, 2);
    this->deliver(this->unit_product, 2);
    EXPECT_EQ(this->t.c.ecx, 0xFFFFFFFFu);
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_TRUE(this->calls().empty());
    // The structure is saved even when the delivery is refused.
    EXPECT_EQ(this->get(L::saved_structure), this->record0);
  }
  // Nothing created: the same end.
  this->set_region(0, 0);
  this->no_group = true;
  this->deliver(this->unit_product, 0);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ecx, 0xFFFFFFFFu);
  // The flag has to be lowered on the failing path too, or it would still be raised for a later
  // creation.
  EXPECT_EQ(this->get(L::spawn_from_structure_flag), 0);
}

TYPED_TEST(ProductDelivery, UnitsStandInAColumnAndAreSentOut) {
  using L = TypeParam;
  // Object records are 184 bytes apart and a member byte is the index into them.
  const u32 first = L::object_table + 184 * 7, last = L::object_table + 184 * 9;
  this->set_word(first + ObjectRecord::y, 2050);
  this->set_word(last + ObjectRecord::y, 2050);
  // Members in the first and last of the 21 slots with 19 empty ones between. A loop that stopped
  // at the first 255 would miss unit 9.
  this->members = {7, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 9};
  this->set_region(0, 3);
  this->deliver(this->unit_product, 3);
  EXPECT_FALSE(this->t.c.cf);
  const auto created = this->calls_of(L::describe_object_name);
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].eax & 0xFF, this->unit_product);
  EXPECT_EQ(created[0].ecx & 0xFF, 0u) << "CL = the local side";
  EXPECT_EQ(this->get(L::product_spawn_point), 1032);
  EXPECT_EQ(this->word(L::product_spawn_point.address + 2), 2050);
  EXPECT_EQ(this->get(L::spawn_side), 3);
  // 3 * 120 = 360, which is 104 in one byte.
  EXPECT_EQ(this->get(L::spawn_side_slot_base), 104);
  EXPECT_EQ(this->get(L::spawn_from_structure_flag), 0);
  // Place 0 (count 21) keeps its y; place 20 (count 1) moves up 80.
  EXPECT_EQ(this->word(first + ObjectRecord::y), 2050);
  EXPECT_EQ(this->word(last + ObjectRecord::y), 1970);
  // Each target is 48 below the unit's own final y: 2050 + 48 = 2098 and 1970 + 48 = 2018. The x
  // is 8 to the right of the spawn point, 1032 + 8 = 1040, for both.
  EXPECT_EQ(this->orders, (std::vector<typename TestFixture::Order>{{first, 1040, 2098, 4, 1, 1},
                                                                     {last, 1040, 2018, 4, 1, 1}}));
  EXPECT_EQ(this->get(L::direct_order_flag), 0);
  EXPECT_EQ(this->byte(first + ObjectRecord::flags152) & 0x10, 0x10);
  EXPECT_EQ(this->byte(last + ObjectRecord::flags152) & 0x10, 0x10);
  const auto images = this->calls_of(L::set_group_sprite);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(images[0].eax & 0xFFFF, L::is_dos ? 2747u : 2758u);
  EXPECT_EQ(images[0].ebp, first);
  EXPECT_TRUE(this->calls_of(L::start_delivery_message).empty()) << "side 3 is not the local side";
}

// Three units leave but one message starts, for the first member; the other two are just ordered
// out.
TYPED_TEST(ProductDelivery, TheFirstUnitOfALocalDeliveryStartsTheMessage) {
  using L = TypeParam;
  this->members = {4, 5, 6};
  this->put(L::local_player_side, 2);
  this->set_region(0, 2);
  this->deliver(this->unit_product, 2);
  const auto messages = this->calls_of(L::start_delivery_message);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].eax, this->record0);
  EXPECT_EQ(messages[0].ebp, L::object_table + 184 * 4);
  EXPECT_EQ(this->orders.size(), 3u);
}

TYPED_TEST(ProductDelivery, LocalSideComparedByLowBitsInDosOnly) {
  using L = TypeParam;
  // An owner byte of 6 at local side 2.
  this->members = {4};
  this->put(L::local_player_side, 2);
  this->set_region(0, 6);
  this->deliver(this->unit_product, 2);
  // DOS looks at the low bits, and 6 has 2 in its lowest two, so it counts as local. The other
  // release compares the whole byte, 6 against 2, and stays silent.
  EXPECT_EQ(this->calls_of(L::start_delivery_message).size(), L::is_dos ? 1u : 0u);
}

TYPED_TEST(ProductDelivery, StackedProducts) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    bool link, no_place;
    bool placed, handed_over, pushed;
  };
  // The local side is 0. Owner 1 without link play is the computer player: its product is placed,
  // or handed over if no place is found. With link play on, owner 1 is treated like owner 0 and
  // the product goes on the history.
  for (const Case k : {Case{1, false, false, true, false, false}, Case{1, false, true, true, true, false},
                       Case{1, true, false, false, false, true}, Case{0, false, false, false, false, true}}) {
    SCOPED_TRACE(::testing::Message() << int{k.owner} << " link " << k.link << " no place " << k.no_place);
    this->set_region(0, k.owner);
    this->put(L::link_play_active, k.link ? 1 : 0);
    this->no_place = k.no_place;
    // Known values for the two globals that the placement borrows; both must read the same after
    // the delivery.
    this->set_byte(L::ai_product_type, 44);
    this->set_dword(L::ai_placement_word, 0x1234);
    this->set_byte(this->record0 + SR::product_history, 255);
    this->deliver(this->stacked_product, k.owner);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_TRUE(this->calls_of(L::describe_object_name).empty());
    EXPECT_EQ(this->placed, k.placed ? std::vector<u8>{this->stacked_product} : std::vector<u8>{});
    EXPECT_EQ(this->byte(L::ai_product_type), 44);
    EXPECT_EQ(this->dword(L::ai_placement_word), 0x1234u);
    // The loop does not reset this flag, so the third case also checks that a 1 left by the second
    // is cleared.
    EXPECT_EQ(this->get(L::product_handover_flag), k.handed_over ? 1 : 0);
    if (!k.handed_over) { EXPECT_EQ(this->t.c.ecx, 0xFFFFFFFFu); }
    EXPECT_EQ(this->history(0), k.pushed ? this->stacked_product : 255);
  }
}

// Only AL changes: 0x2C is 44, the product type held before the call, and the upper 24 bits come
// back as given. ESI returns the address of the region.
TYPED_TEST(ProductDelivery, TheComputerPlayersPathReturnsTheOldProduct) {
  using L = TypeParam;
  this->set_region(0, 1);
  this->set_byte(L::ai_product_type, 44);
  this->t.c.eax = 0xABCD0006;
  this->t.c.ebp = this->record0;
  this->run(L::note_finished_product);
  EXPECT_EQ(this->t.c.eax, 0xABCD002Cu);
  EXPECT_EQ(this->t.c.esi, this->region(0));
}

TYPED_TEST(ProductDelivery, AnnouncementOfALocalStackedProduct) {
  using L = TypeParam;
  struct Case {
    u32 timer;
    u32 hold;
    bool announced, cue;
  };
  // 135 is the last timer value that lets a new announcement in; 136 leaves the running message
  // alone. 0xFFFFFFFF passes because the comparison is signed and sees -1. With the hold word set
  // the text still appears but the sound cue is left out.
  for (const Case k : {Case{135, 0, true, true}, Case{136, 0, false, false}, Case{0xFFFFFFFF, 0, true, true},
                       Case{0, 1, true, false}}) {
    SCOPED_TRACE(k.timer);
    this->set_region(0, 0);
    this->put(L::screen_message_timer, k.timer);
    // A non-zero value, so that the 0 expected after an announcement proves a write.
    this->put(L::message_group, 77u);
    this->put(L::activity_hold_word, k.hold);
    this->t.forget_calls();
    // The handler passes the owner side in AH above the product in AL.
    const u32 eax = 0x00ABCD00u | this->stacked_product;
    this->t.c.eax = eax;
    this->t.c.ebp = this->record0;
    this->run(L::note_finished_product);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->t.c.eax, eax);
    // An announcement restarts the timer at 221, which is above 135, so another one right after it
    // would be turned away.
    EXPECT_EQ(this->get(L::screen_message_timer), k.announced ? 221u : k.timer);
    if (k.announced) {
      EXPECT_EQ(this->get(L::message_group), 0u);
      EXPECT_EQ(this->get(L::screen_message_text), L::unit_ready_alert);
      EXPECT_EQ(this->get(L::screen_message_value), this->record0);
    }
    const auto cues = this->calls_of(L::start_player_sound_cue);
    ASSERT_EQ(cues.size(), k.cue ? 1u : 0u);
    if (k.cue) { EXPECT_EQ(cues[0].eax, 3u) << "the cue in the whole of EAX"; }
    EXPECT_EQ(this->history(0), this->stacked_product) << "pushed either way";
  }
}

// Five pushes into four slots: each moves the older entries down by one, and product 1 drops off
// the end, leaving 5, 4, 3, 2.
TYPED_TEST(ProductDelivery, TheStackKeepsTheLastFour) {
  using L = TypeParam;
  this->t.poison_registers();
  for (u8 product : {1, 2, 3, 4, 5}) {
    this->t.c.eax = 0x77777700u | product;
    this->t.c.ebp = this->record0;
    // Taken after the inputs are set, so EAX and EBP are compared too. Callers may rely on the
    // push changing no register.
    const CpuState before = this->t.c;
    this->run(L::push_product_history);
    this->expect_registers_kept(before);
  }
  EXPECT_EQ((std::vector<u8>{this->history(0), this->history(1), this->history(2), this->history(3)}),
            (std::vector<u8>{5, 4, 3, 2}));
}

}  // namespace
}  // namespace kolv
