/*
 * Checks how a target named in an object or group record is resolved, and when it counts as an
 * enemy or as the group under attack. The mode of the naming object decides how its target words
 * are read: as a reference pair, an object index or a negated group number. The helpers write
 * those words, load the registers, run one routine and return an answer taken from the carry flag.
 * That flag has opposite senses: clear means accepted for the enemy check, set means yes for the
 * group check.
 */
#include "object_actions/group_record.h"
#include "object_orders/target_checks.h"
#include "object_orders/target_references.h"
#include "group_targeting_fixture.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// The acting object is id 1 (index 0) of side 0; the candidate target is
// index 5 (id 6) of side 1, leader of group 2.
template <class L>
class EnemyTarget : public OrdersScene<L> {
 protected:
  static constexpr u8 target_index = 5;
  EnemyTarget() {
    this->make_object(1, 0);
    this->make_object(6, 1);
    // Link 255 marks id 6 as leader, but a group reference is resolved through first_member, so
    // the group record has to name the same index.
    this->join(6, 2, 255);
    this->set_byte(this->group(2) + GroupRecord::first_member, target_index);
  }
  // Mode is written together with the words because the same tag reads differently under each:
  // object_reference_tag names an object in mode 1 but is taken for a group number in mode 3.
  void name(u8 mode, u16 tag, u16 value = 0) {
    this->set_byte(this->record(1) + ObjectRecord::mode, mode);
    this->set_word(this->record(1) + TargetNaming::tag, tag);
    this->set_word(this->record(1) + TargetNaming::value, value);
  }
  // Whether the check accepts; ESI must then be the target.
  bool check() {
    auto& c = this->t.c;
    c.ebp = this->record(1);
    // Distinct markers make an overwritten or swapped register show up. ESI is the output, and its
    // 0x4444 reveals whether a refusal touched it.
    c.ebx = 0x1111;
    c.ecx = 0x2222;
    c.edx = 0x3333;
    c.esi = 0x4444;
    this->run(L::is_enemy_target);
    EXPECT_EQ(c.ebx, 0x1111u);
    EXPECT_EQ(c.ecx, 0x2222u);
    EXPECT_EQ(c.edx, 0x3333u);
    EXPECT_EQ(c.ebp, this->record(1));
    if (!c.cf) { EXPECT_EQ(c.esi, this->record(6)); }
    return !c.cf;
  }
};

TYPED_TEST_SUITE(EnemyTarget, Releases);

TYPED_TEST(EnemyTarget, NamingsAndTheirForms) {
  struct Case {
    u8 mode;
    u16 tag, value;
    bool accepted;
  };
  // Values in the pair form are byte offsets into the tables, so group 2 is 2 * GROUP_RECORD_SIZE.
  // Mode 3 holds a group as -(number + 1), so even group 0 is a non-zero word: 0xFFFF is -1 and
  // gives 0.
  const Case cases[] = {
      {1, group_reference_tag, 2 * GROUP_RECORD_SIZE, true},
      {1, object_reference_tag, TestFixture::target_index * OBJECT_RECORD_SIZE, true},
      {1, no_target_object, 0, false},
      {1, 500, 600, false},                 // a point
      {1, group_reference_tag, 7 * GROUP_RECORD_SIZE, false},  // a group without leader
      {2, TestFixture::target_index, 0, true},
      {0, 0x0105, 0, true},                 // only the low byte counts
      {3, 0xFFFD, 0, true},                 // -(2 + 1): group 2
      {3, 0xFFFF, 0, false},                // group 0, empty
      {3, no_target_object, 0, false},
      {3, object_reference_tag, TestFixture::target_index * OBJECT_RECORD_SIZE, false},  // read as group 224, led by the acting object
  };
  for (const Case& k : cases) {
    // A first_member of 0 would name index 0, the acting object, so a group meant to have no
    // leader needs empty_member written to it.
    this->set_byte(this->group(0) + GroupRecord::first_member, empty_member);
    this->set_byte(this->group(7) + GroupRecord::first_member, empty_member);
    this->name(k.mode, k.tag, k.value);
    EXPECT_EQ(this->check(), k.accepted) << int(k.mode) << " " << k.tag;
  }
  // Refusals of the pair form leave ESI.
  this->name(1, 500, 600);
  // Only ESI matters here, so the answer is dropped.
  this->check();
  EXPECT_EQ(this->t.c.esi, 0x4444u);
}

TYPED_TEST(EnemyTarget, TheRulesInTheirOrder) {
  struct Case {
    u8 target_flags;
    u8 marked;
    bool accepted;
  };
  // Bit 2 of side_flags is the on-map bit and the low two bits are the side. 4 | 3 is side 3 on
  // the map, so only the mark can refuse it; the last case breaks all three rules at once.
  const Case cases[] = {{4 | 1, 0, true},
                        {1, 0, false},       // not on the map
                        {4 | 0, 0, false},   // the same side
                        {4 | 3, 1, false},   // not to be targeted
                        {0 | 0, 1, false}};
  for (const Case& k : cases) {
    this->set_byte(this->record(6) + ObjectRecord::side_flags, k.target_flags);
    this->set_byte(this->record(6) + not_targetable, k.marked);
    this->name(2, TestFixture::target_index);
    EXPECT_EQ(this->check(), k.accepted) << int(k.target_flags);
  }
}

TEST(EnemyTargetWin, SidesThatDoNotFightAreRefused) {
  struct Case {
    u8 mode_flag;
    u8 relation;  // the entry for (target side 1, acting side 0)
    bool accepted;
    u8 allied;
  };
  // With game_mode 0 the relation does not matter and entry 0 is still accepted. With game_mode 1
  // entry 0 refuses the target and leaves allied_target_flag at 1, while entries 1 and 2 are
  // accepted.
  const Case cases[] = {{0, 0, true, 0}, {1, 0, false, 1}, {1, 1, true, 0}, {1, 2, true, 0}};
  for (const Case& k : cases) {
    OrdersScene<Win> s;
    s.make_object(1, 0, 1, 2);
    s.make_object(6, 1);
    s.set_word(s.record(1) + TargetNaming::tag, 5);
    s.put(Win::game_mode, k.mode_flag);
    // The table has four entries per target side, picked by the acting side: 1 * 4 + 0 is entry 4.
    s.set_byte(Win::side_relation_table + 1 * 4 + 0, k.relation);
    // Starting at 1 makes the clearing visible in the accepted cases.
    s.put(Win::allied_target_flag, 1);
    s.t.c.ebp = s.record(1);
    s.t.c.ebx = 0x55;
    s.run(Win::is_enemy_target);
    EXPECT_EQ(!s.t.c.cf, k.accepted) << int(k.mode_flag) << " " << int(k.relation);
    EXPECT_EQ(s.get(Win::allied_target_flag), k.allied);
    EXPECT_EQ(s.t.c.ebx, 0x55u);
    // AL and AH end at 1 and 0 for refused and accepted targets alike, the same numbers as the
    // target side and the acting side.
    EXPECT_EQ(recomp::al(s.t.c), 1);
    EXPECT_EQ(recomp::ah(s.t.c), 0);
  }
}

TYPED_TEST(EnemyTarget, DirectionFlags) {
  using L = TypeParam;
  // 255 is the one value here that sets ZF and clears CF; its neighbour 254 must already behave
  // like 0 and 7.
  for (const u8 direction : {u8{0}, u8{7}, u8{254}, u8{255}}) {
    this->set_byte(this->record(1) + object_direction, direction);
    this->t.c.ebp = this->record(1);
    this->t.poison_registers();
    // Poisoning overwrites registers, so EBP is loaded again before the snapshot is taken.
    this->t.c.ebp = this->record(1);
    const CpuState before = this->t.c;
    this->run(L::test_object_direction);
    EXPECT_EQ(this->t.c.zf, direction == 255);
    EXPECT_EQ(this->t.c.cf, direction != 255);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.esi, before.esi);
  }
}

// Group 4 (led by index 9, id 10) attacks; group 2 (led by index 5) is attacked.
class GroupTargeting : public testing::TwoGroupsScene {
 protected:
  // Offset 58 holds the group's action, 44 and 46 its target words. ESI gets the attacking leader
  // and EBP record 7, which is index 6 and so not the leader of the attacked group.
  bool targeting(u8 action, u16 word, u16 value = 0) {
    set_byte(group(4) + 58, action);
    set_word(group(4) + 44, word);
    set_word(group(4) + 46, value);
    t.c.esi = record(10);
    t.c.ebp = record(7);
    t.poison_registers();
    t.c.esi = record(10);
    t.c.ebp = record(7);
    const CpuState before = t.c;
    run(Dos::is_group_targeting_group);
    EXPECT_TRUE(t.c.eax == before.eax && t.c.ecx == before.ecx && t.c.esi == before.esi && t.c.ebp == before.ebp);
    return t.c.cf;
  }
};

TEST_F(GroupTargeting, AnAttackingGroupWhoseTargetIsTheLeader) {
  // 0xFFFD is -3 and names group 2 itself, while 5 in the next lines is the index of that group's
  // leader.
  EXPECT_TRUE(targeting(2, 0xFFFD));
  EXPECT_TRUE(targeting(5, 5));
  EXPECT_TRUE(targeting(251, 5));
  EXPECT_FALSE(targeting(3, 5));      // not attacking
  // Index 6 is the very object passed in EBP, yet naming it does not count: the target has to
  // resolve to the leader.
  EXPECT_FALSE(targeting(2, 6));      // another object
  EXPECT_FALSE(targeting(2, no_target_object));
  // A leader in mode 1 names the group by the pair form.
  set_byte(record(10) + ObjectRecord::mode, 1);
  EXPECT_TRUE(targeting(2, group_reference_tag, 2 * GROUP_RECORD_SIZE));
  EXPECT_TRUE(targeting(2, object_reference_tag, 5 * OBJECT_RECORD_SIZE));
  EXPECT_FALSE(targeting(2, 100, 200));
}

TEST_F(GroupTargeting, ResolvingAGroupWithoutLeaderFindsNothing) {
  set_byte(group(4) + GroupRecord::first_member, empty_member);
  t.c.eax = group(4);
  t.c.esi = 0x99;
  run(Dos::resolve_group_target);
  // Carry set reports the missing leader. ESI is not written in this case, so it must not be used
  // as a record afterwards.
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.esi, 0x99u);
  EXPECT_EQ(t.c.eax, group(4));
}

}  // namespace
}  // namespace kolv
