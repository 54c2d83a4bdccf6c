// The attack on the first side-0 object standing in a territory of side 1
// that is flagged or threatened.
#include "ai_tick_fixture.h"

namespace kolv::testing {
namespace {

// Drives the attack routine against a small scene written into guest memory, with the routines it
// calls replaced by stubs. Each test calls scene(), changes a few bytes, runs the routine through
// run_with_ebp_at_table_end() and then reads the carry, the order count and the recorded calls.
// Carry set means that an intruder was found, even when no unit was free to be ordered. scene()
// has to come before a test's own changes, since it writes the same bytes again.
template <class L>
class IntruderAttackTest : public AiTickFixture<L> {
 protected:
  // Territories 1 and 2 come before this one in the table, which lets a test put a competing
  // territory in front of it.
  static constexpr u32 alarmed = 3;
  static constexpr u32 intruder = 7;
  static constexpr u32 soldier = 10;
  // The stub for the record lookup hands out this one address for any unit that has a record, so
  // units 10 and 12 share its flags.
  static constexpr u32 soldier_ai = 0x00310000;  // the soldier's AiGroupRecord

  // Territory 3 is side 1's, flagged, with side-0 strength; unit 7 of side
  // 0 stands in it; unit 10 of side 1 stands for its group, free, in mode 0.
  // EBP is left at the end of the AiGroupTable, as the steps before leave it.
  void scene() {
    this->clear_tables();
    // Byte 49 holds the side in its low bits and, as 0x04, the bit without which a unit is not
    // targetable. With it zeroed in all 240 units, only those placed below can be intruder or
    // attacker.
    for (u32 i = 0; i < 240; ++i) this->set_byte(this->unit(i) + 49, 0);
    this->set_word(this->region(alarmed), 0);
    this->set_byte(this->region(alarmed) + Region::owner, 1);
    this->set_byte(this->region(alarmed) + Region::flags24, 1);
    this->set_word(this->region(alarmed) + Region::side_strength, 40);
    this->set_byte(this->unit(intruder) + 49, 0x04);
    // The point (700, 800) is the one that the region stub below takes as inside; change both
    // together, or the intruder stands in no territory.
    this->set_word(this->unit(intruder) + 44, 700);
    this->set_word(this->unit(intruder) + 46, 800);
    soldier_at(soldier, 0);
    // This byte is read as a signed link at the EBP given on entry; zero lets the search for an
    // intruder go ahead.
    this->set_byte(AiTickFixture<L>::ai_table_end + 92, 0);
    // A start value other than 0 shows apart the 0 seen during an order and the final sum, such as
    // 5 + 2 = 7.
    this->put(L::ai_attack_order_count, 5u);
    // Only the low halves of EAX and EBX are compared, so whatever the upper halves hold does not
    // matter. Carry set with ESI at the end of the table means no territory.
    this->stub(L::find_region_at_point, {.body = [this](CpuState& c) {
                                           const bool inside = (c.eax & 0xFFFF) == 700 && (c.ebx & 0xFFFF) == 800;
                                           c.esi = inside ? this->region(alarmed) : AiTickFixture<L>::region_table_end;
                                           c.cf = !inside;
                                         },
                                         .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ecx});
    // The call is already recorded when the body runs, so the last entry gives the unit in EBP. A
    // zero in byte 92 means no record, answered with carry and EAX all ones.
    this->stub(L::get_ai_unit_record, {.body = [this](CpuState& c) {
                                         const u32 unit = this->t.calls().back().ebp;
                                         const bool known = this->byte(unit + 92) != 0;
                                         c.eax = known ? soldier_ai : 0xFFFFFFFFu;
                                         c.cf = !known;
                                       },
                                       .kept = kept_registers::all & ~kept_registers::eax});
    // The count has to be sampled while the order is being given, because after the run only its
    // final value can be read.
    this->stub(L::order_unit_to_attack, {.body = [this](CpuState&) {
      counts_seen.push_back(this->get(L::ai_attack_order_count));
    }});
    // Bit 3 alone is a group that is free; 0x18, which adds bit 4, makes it committed and keeps
    // its unit from being ordered.
    this->set_byte(soldier_ai + AiGroupRecord::flags, 0x08);
    // Several tests call scene() more than once, and samples of an earlier run would otherwise
    // stay in the list.
    counts_seen.clear();
  }
  // Makes a side-1 unit that passes the routine's checks in modes 0 and 3. The 255 in byte 92
  // stands for a unit that leads for itself, where 3 would be a group member and 0 no record. Byte
  // 90 is the attack step, and 0 keeps the target check out of play.
  void soldier_at(u32 index, u8 mode) {
    const u32 u = this->unit(index);
    this->set_byte(u + 92, 255);
    this->set_byte(u + 49, 0x05);
    this->set_byte(u + 121, mode);
    this->set_byte(u + 90, 0);
  }
  void run_with_ebp_at_table_end() {
    this->t.poison_registers();
    // EBP must be set after the poisoning, which would overwrite it.
    this->t.c.ebp = AiTickFixture<L>::ai_table_end;
    this->run(L::attack_first_intruder);
  }
  // Returns the ordered units in the order of the calls, and on the way checks that each order
  // names the intruder in ESI and has 1 in EAX. The checks do not abort, so the list is complete
  // even when one of them fails.
  std::vector<u32> attacked_units() {
    std::vector<u32> out;
    for (const StubCall& call : this->calls_of(L::order_unit_to_attack)) {
      EXPECT_EQ(call.esi, this->unit(intruder));
      EXPECT_EQ(call.eax, 1u);
      out.push_back(call.ebp);
    }
    return out;
  }
  std::vector<u32> counts_seen;
};
TYPED_TEST_SUITE(IntruderAttackTest, Releases);

TYPED_TEST(IntruderAttackTest, OrdersFreeSideOneUnitsOntoTheIntruder) {
  using L = TypeParam;
  this->scene();
  // A second unit in mode 3 shows that the loop goes on after its first order.
  this->soldier_at(12, 3);
  this->run_with_ebp_at_table_end();
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->attacked_units(), (std::vector<u32>{this->unit(10), this->unit(12)}));
  // The count reads 0 while each order is given, and gains one per order.
  EXPECT_EQ(this->counts_seen, (std::vector<u32>{0, 0}));
  // The start value 5 comes back after each order with one added: 5 + 2 = 7.
  EXPECT_EQ(this->get(L::ai_attack_order_count), 7u);
  // The candidates' points are looked up, not the unit at EBP.
  const auto lookups = this->calls_of(L::find_region_at_point);
  // Unit 7 is the one side-0 object in the scene, and the search ends when it is found inside,
  // hence a single lookup.
  ASSERT_EQ(lookups.size(), 1u);
  EXPECT_EQ(lookups[0].eax & 0xFFFF, 700u);
}

TYPED_TEST(IntruderAttackTest, TheRecordAtEbpOnEntryGatesTheIntruderSearch) {
  using L = TypeParam;
  // The values lie on both sides of the sign change: as signed bytes 128 is -128 and 255 is -1,
  // which pass like 0, while 1 and 127 stop the routine.
  for (u8 link : {u8{0}, u8{1}, u8{127}, u8{128}, u8{255}}) {
    SCOPED_TRACE(int(link));
    this->scene();
    // Written after scene(), which sets the same byte to 0.
    this->set_byte(TestFixture::ai_table_end + 92, link);
    this->run_with_ebp_at_table_end();
    const bool searched = static_cast<i8>(link) <= 0;
    EXPECT_EQ(this->t.c.cf, searched ? 1 : 0);
    EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), searched ? 1u : 0u);
    EXPECT_EQ(this->attacked_units().size(), searched ? 1u : 0u);
    // Recorded calls pile up over the loop, and the size checks of the next round count from zero.
    this->t.forget_calls();
  }
}

TYPED_TEST(IntruderAttackTest, TakesTheFirstAlarmedTerritoryOfSideOne) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 flags24, threat;
    u16 strength;
    bool attacks;
  };
  // A territory qualifies by its flag or by a threat above 32, so 33 attacks and 32 does not. In
  // both cases it also needs side-0 strength.
  const Case cases[] = {
      {"flagged", 1, 0, 40, true},
      {"threat 33", 0, 33, 40, true},
      {"threat 32", 0, 32, 40, false},
      {"flagged, no side-0 strength", 1, 0, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    this->set_byte(this->region(TestFixture::alarmed) + Region::flags24, k.flags24);
    this->set_byte(this->region(TestFixture::alarmed) + Region::threat, k.threat);
    this->set_word(this->region(TestFixture::alarmed) + Region::side_strength, k.strength);
    this->run_with_ebp_at_table_end();
    EXPECT_EQ(this->t.c.cf, k.attacks ? 1 : 0);
    EXPECT_EQ(this->attacked_units().size(), k.attacks ? 1u : 0u);
    this->t.forget_calls();
  }
  // A flagged territory of another side earlier in the table is passed by;
  // a first side-one territory without side-0 strength ends the search
  // although a later one would qualify.
  this->scene();
  // Owner 0 differs from side 1, so the scan goes on to territory 3 and the attack still takes
  // place.
  this->set_byte(this->region(1) + Region::owner, 0);
  this->set_byte(this->region(1) + Region::flags24, 1);
  this->set_word(this->region(1) + Region::side_strength, 40);
  this->run_with_ebp_at_table_end();
  EXPECT_EQ(this->attacked_units().size(), 1u);
  this->t.forget_calls();
  this->scene();
  this->set_byte(this->region(2) + Region::owner, 1);
  this->set_byte(this->region(2) + Region::flags24, 1);
  this->set_word(this->region(2) + Region::side_strength, 0);
  this->run_with_ebp_at_table_end();
  EXPECT_EQ(this->t.c.cf, 0);
  // No point was looked up, so the routine gave up before it began to search for an intruder.
  EXPECT_TRUE(this->calls_of(L::find_region_at_point).empty());
  EXPECT_TRUE(this->attacked_units().empty());
}

TYPED_TEST(IntruderAttackTest, OnlyLiveSideZeroObjectsInsideAreIntruders) {
  using L = TypeParam;
  this->scene();
  this->set_byte(this->unit(TestFixture::intruder) + 49, 0x06);  // side 2
  this->run_with_ebp_at_table_end();
  EXPECT_EQ(this->t.c.cf, 0);
  // The side is checked before the position: an object of side 2 costs no lookup.
  EXPECT_TRUE(this->calls_of(L::find_region_at_point).empty());
  this->t.forget_calls();
  this->scene();
  // With x at 100 the stub reports no territory. The single lookup below shows that the object was
  // considered and then dropped.
  this->set_word(this->unit(TestFixture::intruder) + 44, 100);  // outside
  this->run_with_ebp_at_table_end();
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 1u);
  EXPECT_TRUE(this->attacked_units().empty());
}

TYPED_TEST(IntruderAttackTest, SkipsUnitsThatAreNotFree) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 offset;
    u8 value;
  };
  // Each case changes one byte of a soldier that would otherwise be ordered, so the named
  // condition alone accounts for the missing order.
  const Case cases[] = {
      {"group member", 92, 3},       {"no group record", 92, 0},   {"other side", 49, 0x06},
      {"not targetable", 49, 0x01},  {"held back 103", 103, 0x40}, {"busy 111", 111, 0x01},
      {"state 18", 53, 18},          {"mode 2", 121, 2},           {"kind 36", 48, 36},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    this->set_byte(this->unit(TestFixture::soldier) + k.offset, k.value);
    this->run_with_ebp_at_table_end();
    // The intruder is still found, so carry is set although nobody was sent, and the count keeps
    // its 5.
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_TRUE(this->attacked_units().empty());
    EXPECT_EQ(this->get(L::ai_attack_order_count), 5u);
    this->t.forget_calls();
  }
  this->scene();
  this->set_byte(TestFixture::soldier_ai + AiGroupRecord::flags, 0x18);  // committed
  this->run_with_ebp_at_table_end();
  EXPECT_TRUE(this->attacked_units().empty());
}

// A unit at step 5 or 251 is asked for its present target, and is ordered only when that target is
// valid and is not the intruder. With an invalid target it is left alone. At step 4 the target is
// not asked for and the order is given.
TYPED_TEST(IntruderAttackTest, UnitsAtTheirAttackStepKeepAValidOtherTarget) {
  using L = TypeParam;
  struct Case {
    u8 step;
    bool valid;
    bool on_intruder;
    bool ordered;
  };
  const Case cases[] = {
      {5, true, true, false}, {251, true, true, false}, {5, true, false, true},
      {5, false, false, false}, {4, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.step) << k.valid << k.on_intruder);
    this->scene();
    this->set_byte(this->unit(TestFixture::soldier) + 90, k.step);
    const u32 target = k.on_intruder ? this->unit(TestFixture::intruder) : this->unit(50);
    // Target and case are captured by value because the stub stays installed after this turn of
    // the loop. Carry clear stands for a valid target, returned in ESI.
    this->stub(L::is_enemy_target, {.body = [target, k](CpuState& c) {
                                      c.esi = target;
                                      c.cf = !k.valid;
                                    },
                                    .kept = kept_registers::ebp});
    this->run_with_ebp_at_table_end();
    EXPECT_EQ(this->attacked_units().size(), k.ordered ? 1u : 0u);
    EXPECT_EQ(this->calls_of(L::is_enemy_target).size(), k.step == 4 ? 0u : 1u);
    this->t.forget_calls();
  }
}

// A mode-1 unit with bit 0x10 in byte 49 is left alone when its queued record refers to the
// intruder, directly or through a group that the intruder leads. The record holds a tag at 14 and
// a byte offset at 16: object 7 is at 7 * 184 = 1288, group 9 at 9 * 72 = 648. Without the bit,
// the same reference does not hold the order back.
TYPED_TEST(IntruderAttackTest, ModeOneUnitsKeepAReferenceToTheIntruder) {
  const u32 queued = 0x00320000;
  const u32 lead_group = 9;
  struct Case {
    const char* what;
    u8 flags49;
    u16 tag, offset;
    u8 lead;
    bool ordered;
  };
  const Case cases[] = {
      {"not held back", 0x05, 0xEF1F, TestFixture::intruder * 184, 0, true},
      {"object reference on the intruder", 0x15, 0xEF1F, TestFixture::intruder * 184, 0, false},
      {"object reference elsewhere", 0x15, 0xEF1F, 20 * 184, 0, true},
      {"group led by the intruder", 0x15, 0xFB2E, lead_group * 72, TestFixture::intruder, false},
      {"group led by another", 0x15, 0xFB2E, lead_group * 72, 21, true},
      {"group without lead", 0x15, 0xFB2E, lead_group * 72, 255, true},
      {"no reference", 0x15, 3456, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->scene();
    this->soldier_at(TestFixture::soldier, 1);
    const u32 u = this->unit(TestFixture::soldier);
    // soldier_at() has just written 0x05 to this byte, so the flags of the case must follow it.
    this->set_byte(u + 49, k.flags49);
    this->set_dword(u + 8, queued);
    this->set_word(queued + 14, k.tag);
    this->set_word(queued + 16, k.offset);
    this->set_byte(this->group(lead_group) + GroupRecord::first_member, k.lead);
    this->run_with_ebp_at_table_end();
    EXPECT_EQ(this->attacked_units().size(), k.ordered ? 1u : 0u);
    this->t.forget_calls();
  }
}

TYPED_TEST(IntruderAttackTest, MissingQueuedRecord) {
  using L = TypeParam;
  // Windows reads the empty record in place of none; DOS reads the guest's
  // lowest bytes as they stand.
  this->scene();
  this->soldier_at(TestFixture::soldier, 1);
  this->set_byte(this->unit(TestFixture::soldier) + 49, 0x15);
  this->set_dword(this->unit(TestFixture::soldier) + 8, 0);
  // With a queued pointer of 0, offsets 14 and 16 are guest addresses 14 and 16. They get a
  // reference to the intruder, which holds the order back only if those bytes are really read.
  this->set_word(14, 0xEF1F);
  this->set_word(16, TestFixture::intruder * 184);
  // The branch is not instantiated for DOS, so that release need not define the empty record. A
  // tag of 0 refers to nothing, and the order is given.
  if constexpr (!L::is_dos) {
    this->set_word(L::empty_queued_record + 14, 0);
  }
  this->run_with_ebp_at_table_end();
  EXPECT_EQ(this->attacked_units().size(), L::is_dos ? 0u : 1u);
}

using WinIntruderAttack = IntruderAttackTest<Win>;

TEST_F(WinIntruderAttack, GroupCheckEntryJoinsTheOrderLoop) {
  // The turn of unit 238 with its ECX (2) and EBP on the stack: the group's
  // lead is the intruder, so unit 238 is left; unit 239 is ordered.
  for (const bool lead_is_intruder : {true, false}) {
    SCOPED_TRACE(lead_is_intruder);
    scene();
    soldier_at(239, 0);
    // Takes unit 10 out of the scene, leaving units 238 and 239 as the candidates. Unit 238 needs
    // no setup, since this entry lies behind the checks that a unit passes first.
    set_byte(unit(soldier) + 49, 0);
    set_byte(group(9) + GroupRecord::first_member, lead_is_intruder ? intruder : 30);
    t.poison_registers();
    t.c.ebx = group(9);
    t.c.esi = unit(intruder);
    // EBP is pushed first so that ECX lies on top of the stack. The 2 counts the units left: 238
    // and 239 out of 240.
    recomp::push32(t.c, unit(238));  // EBP
    recomp::push32(t.c, 2);          // ECX
    run(Win::attack_first_intruder_group_check);
    EXPECT_EQ(t.c.cf, 1);
    if (lead_is_intruder) {
      EXPECT_EQ(attacked_units(), (std::vector<u32>{unit(239)}));
    } else {
      EXPECT_EQ(attacked_units(), (std::vector<u32>{unit(238), unit(239)}));
    }
    t.forget_calls();
  }
}

}  // namespace
}  // namespace kolv::testing
