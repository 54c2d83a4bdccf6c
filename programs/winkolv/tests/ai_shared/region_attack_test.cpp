// The attack on a territory's marked target, and the attack on the first
// intruder in a key territory of side 1 as the region steps tell it.
#include "region_steps_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class RegionAttackTest : public RegionStepsFixture<L> {
 protected:
  static constexpr u32 marked = 2;
  static constexpr u32 intruder = 7;
  static constexpr u32 first_unit = 10;
  static constexpr u32 second_unit = 12;

  // Territory 2 of side 1 marks object 7 of side 0; units 10 and 12 of side
  // 1 stand for groups 10 and 12 bound to it, free, in mode 0.
  void scene() {
    this->clear_world();
    this->territory(marked, 1, 0, 0, 8, 8);
    this->set_byte(this->region(marked) + Region::marked_target, intruder);
    this->unit_at(intruder, 0x04, 40, 40);
    for (u32 u : {first_unit, second_unit}) {
      this->unit_at(u, 0x05, 60, 60);
      this->group_unit(u, u, this->region(marked));
    }
    this->refused.clear();
    this->stub_unit_records();
    this->stub(L::order_unit_to_attack);
    this->put(L::chosen_region, 0x1234u);
  }
  void run_step() {
    this->t.poison_registers();
    this->run(L::attack_region_marked_target);
  }
  std::vector<u32> ordered_units() {
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(L::order_unit_to_attack)) {
      EXPECT_EQ(call.esi, this->unit(intruder));
      EXPECT_EQ(call.eax, 1u);
      out.push_back(call.ebp);
    }
    return out;
  }
  u8 mark() { return this->byte(this->region(marked) + Region::marked_target); }
};
TYPED_TEST_SUITE(RegionAttackTest, Releases);

TYPED_TEST(RegionAttackTest, SendsOneBoundUnitAndClearsTheMark) {
  using L = TypeParam;
  this->scene();
  this->run_step();
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->ordered_units(), (std::vector<u32>{this->unit(TestFixture::first_unit)}));
  EXPECT_EQ(this->mark(), 255);
  EXPECT_EQ(this->get(L::chosen_region), this->region(TestFixture::marked));
  // The next call finds no mark and does nothing.
  this->t.forget_calls();
  this->run_step();
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(RegionAttackTest, MarksThatNameNoLiveSideZeroObjectAreLeftInPlace) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 flags;
  };
  const Case cases[] = {{"side 1", 0x05}, {"not on the map", 0x00}, {"side 2", 0x06}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Territory 0 of side 1 marks object 20, which fails; territory 2's
    // mark is handled after it.
    this->scene();
    this->territory(0, 1, 20, 20, 30, 30);
    this->set_byte(this->region(0) + Region::marked_target, 20);
    this->unit_at(20, k.flags, 400, 400);
    this->run_step();
    EXPECT_EQ(this->byte(this->region(0) + Region::marked_target), 20);
    EXPECT_EQ(this->mark(), 255);
    EXPECT_EQ(this->ordered_units().size(), 1u);
    this->t.forget_calls();
  }
  // With only the failing mark, nothing is taken: CF clear, but the region
  // dword holds the territory whose mark was tested.
  this->scene();
  this->set_byte(this->region(TestFixture::marked) + Region::owner, 0);
  this->territory(5, 1, 20, 20, 30, 30);
  this->set_byte(this->region(5) + Region::marked_target, 20);
  this->unit_at(20, 0x05, 400, 400);
  this->run_step();
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->get(L::chosen_region), this->region(5));
  EXPECT_EQ(this->byte(this->region(5) + Region::marked_target), 20);
  EXPECT_EQ(this->mark(), TestFixture::intruder);  // of a territory of side 0
}

TYPED_TEST(RegionAttackTest, UnitsThatAreNotFreeOrBoundElsewhereAreNotSent) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 offset;
    u8 value;
  };
  const Case cases[] = {
      {"group member", ObjectRecord::group_link, 3},  {"no group", ObjectRecord::group_link, 0},
      {"side 2", ObjectRecord::side_flags, 0x06},     {"not on the map", ObjectRecord::side_flags, 0x01},
      {"held 103", ObjectRecord::flags103, 0x40},     {"left out 111", 111, 0x01},
      {"state 18", ObjectRecord::state, 18},          {"kind 36", ObjectRecord::kind, 36},
      {"kind 38", ObjectRecord::kind, 38},            {"mode 2", ObjectRecord::mode, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    this->set_byte(this->unit(TestFixture::second_unit) + ObjectRecord::side_flags, 0);
    this->set_byte(this->unit(TestFixture::first_unit) + k.offset, k.value);
    this->run_step();
    // The territory was handled: CF set, the mark stays without an order.
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_TRUE(this->ordered_units().empty());
    EXPECT_EQ(this->mark(), TestFixture::intruder);
    this->t.forget_calls();
  }
  // Refused by the record lookup, or bound to another territory: the second
  // unit is sent.
  this->scene();
  this->refused.insert(this->unit(TestFixture::first_unit));
  this->run_step();
  EXPECT_EQ(this->ordered_units(), (std::vector<u32>{this->unit(TestFixture::second_unit)}));
  this->t.forget_calls();
  this->scene();
  this->set_dword(this->ai(TestFixture::first_unit) + AiGroupRecord::region, this->region(3));
  this->run_step();
  EXPECT_EQ(this->ordered_units(), (std::vector<u32>{this->unit(TestFixture::second_unit)}));
  EXPECT_EQ(this->calls_of(L::get_ai_unit_record).size(), 2u);
}

TYPED_TEST(RegionAttackTest, UnitsAlreadySetOnTheTargetArePassedOver) {
  using L = TypeParam;
  const u32 queued = 0x00320000;
  const u32 led = 9;
  struct Case {
    const char* what;
    u8 mode, flags49, step;
    u16 tag, value;
    u8 lead;
    bool enemy_valid;
    bool on_target;
    bool ordered;
  };
  const u16 target_offset = TestFixture::intruder * 184;
  const Case cases[] = {
      {"mode 1, bit 4 clear", 1, 0x05, 0, 0xEF1F, target_offset, 0, false, false, true},
      {"object reference on the target", 1, 0x15, 0, 0xEF1F, target_offset, 0, false, false, false},
      {"object reference elsewhere", 1, 0x15, 0, 0xEF1F, 30 * 184, 0, false, false, true},
      {"group led by the target", 1, 0x15, 0, 0xFB2E, led * 72, TestFixture::intruder, false, false, false},
      {"group led by another", 1, 0x15, 0, 0xFB2E, led * 72, 30, false, false, true},
      {"group without a lead", 1, 0x15, 0, 0xFB2E, led * 72, 255, false, false, true},
      {"other tag", 1, 0x15, 0, 3456, 0, 0, false, false, true},
      {"step 5 on the target", 0, 0x05, 5, 0, 0, 0, true, true, false},
      {"step -5 on the target", 3, 0x05, 251, 0, 0, 0, true, true, false},
      {"step 5, no valid target", 0, 0x05, 5, 0, 0, 0, false, false, false},
      {"step 5 on another enemy", 0, 0x05, 5, 0, 0, 0, true, false, true},
      {"step 4", 0, 0x05, 4, 0, 0, 0, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    const u32 u = this->unit(TestFixture::first_unit);
    this->set_byte(this->unit(TestFixture::second_unit) + ObjectRecord::side_flags, 0);
    this->set_byte(u + ObjectRecord::mode, k.mode);
    this->set_byte(u + ObjectRecord::side_flags, k.flags49);
    this->set_byte(u + ObjectRecord::action_sequence, k.step);
    this->set_dword(u + ObjectRecord::queued_record, queued);
    this->set_word(queued + 14, k.tag);
    this->set_word(queued + 16, k.value);
    this->set_byte(this->group(led) + GroupRecord::first_member, k.lead);
    const u32 named = k.on_target ? this->unit(TestFixture::intruder) : this->unit(40);
    this->stub(L::is_enemy_target, {.body =
                                        [named, k](CpuState& c) {
                                          c.esi = named;
                                          c.cf = !k.enemy_valid;
                                        },
                                    .kept = kept_registers::ebx | kept_registers::edx | kept_registers::edi |
                                            kept_registers::ebp});
    this->run_step();
    EXPECT_EQ(this->ordered_units().size(), k.ordered ? 1u : 0u);
    EXPECT_EQ(this->mark(), k.ordered ? 255 : TestFixture::intruder);
    const bool asked = k.mode != 1 && (k.step == 5 || k.step == 251);
    EXPECT_EQ(this->calls_of(L::is_enemy_target).size(), asked ? 1u : 0u);
    this->t.forget_calls();
  }
}

TYPED_TEST(RegionAttackTest, MissingQueuedRecord) {
  using L = TypeParam;
  // The DOS copy gives the order at once; the Windows copy reads the empty
  // record in place of none.
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    for (const bool empty_names_target : {false, true}) {
      SCOPED_TRACE(::testing::Message() << pointer << empty_names_target);
      this->scene();
      const u32 u = this->unit(TestFixture::first_unit);
      this->set_byte(this->unit(TestFixture::second_unit) + ObjectRecord::side_flags, 0);
      this->set_byte(u + ObjectRecord::mode, 1);
      this->set_byte(u + ObjectRecord::side_flags, 0x15);
      this->set_dword(u + ObjectRecord::queued_record, pointer);
      // What a read through the pointer would find names the target.
      this->set_word(pointer + 14, 0xEF1F);
      this->set_word(pointer + 16, TestFixture::intruder * 184);
      if constexpr (!L::is_dos) {
        this->set_word(L::empty_queued_record + 14, empty_names_target ? 0xEF1F : 0);
        this->set_word(L::empty_queued_record + 16, TestFixture::intruder * 184);
      }
      this->run_step();
      const bool ordered = L::is_dos || !empty_names_target;
      EXPECT_EQ(this->ordered_units().size(), ordered ? 1u : 0u);
      this->t.forget_calls();
    }
  }
}

// The key-territory attack, built with the tick's own steps: the texts of the
// region steps agree with it on what follows.
template <class L>
class DefendKeyRegionTest : public RegionStepsFixture<L> {
 protected:
  static constexpr u32 key = 4;
  static constexpr u32 intruder = 7;

  // Territory 4 of side 1 is important (+9 above 32) and holds side-0
  // strength; object 7 of side 0 stands in it; units 10 and 12 of side 1
  // stand for their groups. EBP names a record whose group link is 0.
  void scene(u8 importance, u8 flags) {
    this->clear_world();
    this->territory(key, 1, 0, 0, 8, 8);
    this->set_byte(this->region(key) + Region::threat, importance);
    this->set_byte(this->region(key) + Region::flags24, flags);
    this->strengths(key, 30, 0);
    this->unit_at(intruder, 0x04, 40, 40);
    for (u32 u : {10u, 12u}) {
      this->unit_at(u, 0x05, 60, 60);
      this->group_unit(u, u, this->region(key));
    }
    this->stub_region_lookup();
    this->stub_unit_records();
    this->put(L::ai_attack_order_count, 40u);
    // The order service's own additions to the sum.
    this->stub(L::order_unit_to_attack, {.body = [this](CpuState&) {
      seen.push_back(this->get(L::ai_attack_order_count));
      this->put(L::ai_attack_order_count, this->get(L::ai_attack_order_count) + 100u);
    }});
    seen.clear();
  }
  void run_step() {
    this->t.poison_registers();
    this->t.c.ebp = this->unit(200);
    this->run(L::defend_key_region);
  }
  std::vector<u32> seen;
};
TYPED_TEST_SUITE(DefendKeyRegionTest, Releases);

TYPED_TEST(DefendKeyRegionTest, EveryFreeUnitAttacksAndTheSumGainsOnePerOrder) {
  using L = TypeParam;
  static_assert(L::defend_key_region.address == L::attack_first_intruder.address);
  this->scene(33, 0);
  this->run_step();
  EXPECT_EQ(this->t.c.cf, 1);
  const auto orders = this->calls_of(L::order_unit_to_attack);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].ebp, this->unit(10));
  EXPECT_EQ(orders[1].ebp, this->unit(12));
  EXPECT_EQ(orders[1].esi, this->unit(TestFixture::intruder));
  // The sum reads 0 during each order; what the order adds is dropped.
  EXPECT_EQ(this->seen, (std::vector<u32>{0, 0}));
  EXPECT_EQ(this->get(L::ai_attack_order_count), 42u);
}

TYPED_TEST(DefendKeyRegionTest, ImportanceOf32WithoutTheFlagIsNoKeyTerritory) {
  using L = TypeParam;
  struct Case {
    u8 importance, flags;
    bool attacks;
  };
  for (const Case& k : {Case{32, 0, false}, Case{33, 0, true}, Case{0, 1, true}, Case{255, 0, true}}) {
    SCOPED_TRACE(::testing::Message() << int(k.importance) << int(k.flags));
    this->scene(k.importance, k.flags);
    this->run_step();
    EXPECT_EQ(this->t.c.cf, k.attacks ? 1 : 0);
    EXPECT_EQ(this->calls_of(L::order_unit_to_attack).size(), k.attacks ? 2u : 0u);
    this->t.forget_calls();
  }
  // Only the first key territory counts: one without intruders ends the
  // search although a later one holds them.
  this->scene(33, 0);
  this->territory(1, 1, 20, 20, 30, 30);
  this->set_byte(this->region(1) + Region::threat, 40);
  this->strengths(1, 5, 0);
  this->run_step();
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->calls_of(L::order_unit_to_attack).empty());
}

}  // namespace
}  // namespace kolv::testing
