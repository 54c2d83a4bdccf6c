#include <vector>

#include "group_fixture.h"

namespace kolv {
namespace {

constexpr u32 range = 4, motion = 72;

template <class L>
class GroupUpkeep : public GroupFixture<L> {
 public:
  GroupUpkeep() {
    for (const recomp::Routine r :
         {L::follow_path_step, L::reset_object_state, L::start_move_to_point, L::run_object_update_handler,
          L::set_object_counter_from_table, L::get_object_direction_byte, L::pick_random_group_member,
          L::reassign_object_from_player_query})
      this->stub(r);
  }
  void compact(u32 g) {
    this->t.c.esi = this->group(g);
    this->t.c.ecx = 0x4444;
    this->run(L::compact_group_members);
    EXPECT_EQ(this->t.c.esi, this->group(g));
    EXPECT_EQ(this->t.c.ecx, 0x4444u);
  }
  std::vector<u8> slots(u32 g, u32 n) {
    std::vector<u8> out;
    for (u32 s = 0; s < n; ++s) out.push_back(this->slot(g, s));
    return out;
  }
};

TYPED_TEST_SUITE(GroupUpkeep, Releases);

// One pass over a group: its countdowns, the count of running groups and
// whether its member list was compacted.
TYPED_TEST(GroupUpkeep, CountdownsRunOncePerPass) {
  using L = TypeParam;
  struct Case {
    u8 flags, countdown, engage, hold;
    u8 countdown_after, engage_after, hold_after, byte64_after;
    u16 counted;
    bool compacted;
  };
  const Case cases[] = {
      // A running countdown is counted; at 1 it ends and compacts.
      {0, 5, 10, 3, 4, 9, 2, 7, 1, false},
      {0, 1, 10, 0, 0, 0, 0, 0, 1, true},
      // At 0 without a departure the engagement countdown and +64 clear.
      {0, 0, 10, 0, 0, 0, 0, 0, 0, false},
      // A departure compacts at once when the countdown is 0, else counts
      // down without being counted.
      {group_member_left, 0, 10, 0, 0, 0, 0, 0, 0, true},
      {group_member_left, 3, 10, 0, 2, 9, 0, 7, 0, false},
      // Engagement countdowns of 0 and above 128 stay; 128 counts down.
      {0, 5, 0, 0, 4, 0, 0, 7, 1, false},
      {0, 5, 200, 0, 4, 200, 0, 7, 1, false},
      {0, 5, 129, 0, 4, 129, 0, 7, 1, false},
      {0, 5, 128, 0, 4, 127, 0, 7, 1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.flags) << " " << int(k.countdown) << " " << int(k.engage));
    GroupUpkeep<L> f;
    f.make_group(6, {10, 255, 11});
    const u32 group = f.group(6);
    f.set_byte(group + GroupRecord::flags, k.flags | group_selected);
    f.set_byte(group + GroupRecord::countdown, k.countdown);
    f.set_byte(group + GroupRecord::engage_countdown, k.engage);
    f.set_byte(group + GroupRecord::hold_countdown, k.hold);
    f.set_byte(group + GroupRecord::byte64, 7);
    f.put(L::counting_groups, u16{99});
    f.run(L::update_group_countdowns);
    EXPECT_EQ(f.byte(group + GroupRecord::countdown), k.countdown_after);
    EXPECT_EQ(f.byte(group + GroupRecord::engage_countdown), k.engage_after);
    EXPECT_EQ(f.byte(group + GroupRecord::hold_countdown), k.hold_after);
    EXPECT_EQ(f.byte(group + GroupRecord::byte64), k.byte64_after);
    EXPECT_EQ(f.get(L::counting_groups), k.counted);
    EXPECT_EQ(f.slot(6, 1), k.compacted ? 11 : 255);
    EXPECT_EQ(f.byte(group + GroupRecord::flags), group_selected | (k.compacted ? 0 : k.flags));
  }
}

TYPED_TEST(GroupUpkeep, CompactionClosesTheGapsInOrder) {
  using L = TypeParam;
  this->make_group(6, {10, 255, 255, 20, 21});
  this->set_byte(this->group(6) + GroupRecord::member_count, 3);
  this->compact(6);
  EXPECT_EQ(this->slots(6, 6), (std::vector<u8>{10, 20, 21, 255, 255, 255}));
  EXPECT_EQ(this->link(10), leader_link);
  EXPECT_EQ(this->link(20), 1);
  EXPECT_EQ(this->link(21), 2);
  // Members of index above 127, with gaps between them and at the end: the
  // Windows release moves them like any member; the DOS release takes them
  // for empty slots, moves no one over them when no member below 128
  // follows, and moves a later member below 128 over the first of them.
  this->make_group(7, {30, 128, 255, 239, 255, 140});
  this->set_byte(this->group(7) + GroupRecord::first_member + 20, 141);
  this->set_byte(this->obj(141) + ObjectRecord::group_link, 20);
  this->compact(7);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->slots(7, 7), (std::vector<u8>{30, 128, 255, 239, 255, 140, 255}));
    EXPECT_EQ(this->slot(7, 20), 141);
    EXPECT_EQ(this->link(141), 20);
    this->set_byte(this->group(7) + GroupRecord::first_member + 7, 50);
    this->set_byte(this->obj(50) + ObjectRecord::group_link, 7);
    this->compact(7);
    EXPECT_EQ(this->slots(7, 8), (std::vector<u8>{30, 50, 255, 239, 255, 140, 255, 255}));
    EXPECT_EQ(this->link(50), 1);
    EXPECT_EQ(this->link(128), 1);
  } else {
    EXPECT_EQ(this->slots(7, 7), (std::vector<u8>{30, 128, 239, 140, 141, 255, 255}));
    EXPECT_EQ(this->link(128), 1);
    EXPECT_EQ(this->link(239), 2);
    EXPECT_EQ(this->link(140), 3);
    EXPECT_EQ(this->link(141), 4);
    for (u32 s = 5; s <= 20; ++s) EXPECT_EQ(this->slot(7, s), 255) << s;
  }
  // A leader's empty slot 0 stays empty.
  this->make_group(8, {255, 255, 40});
  this->compact(8);
  EXPECT_EQ(this->slots(8, 3), (std::vector<u8>{255, 40, 255}));
}

TYPED_TEST(GroupUpkeep, MembersStepAsOneAndTheFlagsComeBack) {
  using L = TypeParam;
  this->make_group(6, {10, 11, 255, 200});
  const u32 group = this->group(6);
  this->set_byte(group + GroupRecord::flags, 0x5A);
  // The path code sees the flags set for the members' step, whatever it
  // does to them.
  u8 seen = 0;
  this->stub(L::follow_path_step, keeping(kept::all & ~(kept::esi | kept::ecx | kept::eax), [this, group, &seen](CpuState& c) {
               if (seen == 0) seen = this->byte(group + GroupRecord::flags);
               this->set_byte(group + GroupRecord::flags, 0x10);
               c.esi = c.ecx = c.eax = 0;
             }));
  this->t.c.eax = group;
  this->t.c.esi = 0x1234;
  this->t.c.ecx = 0x5678;
  const CpuState before = this->t.c;
  this->run(L::step_group_members_along_paths);
  this->expect_registers_kept(before);
  EXPECT_EQ(seen, (0x5A | group_moves_as_one) & ~group_members_stepping);
  EXPECT_EQ(this->byte(group + GroupRecord::flags), 0x5A);
  const auto calls = this->calls_of(L::follow_path_step);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].ebp, this->obj(11));
  EXPECT_EQ(calls[1].ebp, this->obj(200));
}

TYPED_TEST(GroupUpkeep, ALeadersMembersScatterByOnePixel) {
  using L = TypeParam;
  this->make_group(6, {10, 11, 255, 12});
  this->put(L::current_group_record, this->group(6));
  for (const u32 m : {10u, 11u, 12u}) {
    this->set_word(this->obj(m) + ObjectRecord::x, 100);
    this->set_word(this->obj(m) + ObjectRecord::y, 200);
  }
  // A member does nothing.
  this->t.c.ebp = this->obj(11);
  this->run(L::scatter_members_of_group);
  EXPECT_TRUE(this->calls().empty());
  this->script_random({2, 0, 0, 0xFFFF});
  this->t.c.ebp = this->obj(10);
  this->run(L::scatter_members_of_group);
  EXPECT_EQ(this->t.c.ebp, this->obj(10));
  const auto moves = this->calls_of(L::start_move_to_point);
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].ebp, this->obj(11));
  EXPECT_EQ(moves[0].eax & 0xFFFF, 99u);
  EXPECT_EQ(moves[0].ebx & 0xFFFF, 201u);
  EXPECT_EQ(moves[1].ebp, this->obj(12));
  EXPECT_EQ(moves[1].eax & 0xFFFF, 101u);
  EXPECT_EQ(moves[1].ebx & 0xFFFF, 199u);
  const auto resets = this->calls_of(L::reset_object_state);
  ASSERT_EQ(resets.size(), 2u);
  EXPECT_EQ(resets[0].ebp, this->obj(11));
}

template <class L>
class MemberStep : public GroupUpkeep<L> {
 public:
  static constexpr u32 member = 11;
  MemberStep() {
    this->make_group(6, {10, member});
    this->put(L::current_group_record, this->group(6));
    this->put(L::frame_parity, u8{0});
    this->set_byte(this->obj(member) + range, 80);
    this->set_byte(this->obj(member) + ObjectRecord::direction, 3);
  }
  void finds(recomp::Routine r, u8 found, u8 distance) {
    this->stub(r, keeping(kept::all & ~kept::edx, [found, distance](CpuState& c) {
                 recomp::set_dh(c, found);
                 recomp::set_dl(c, distance);
               }));
  }
  void step() {
    this->t.c.ebp = this->obj(member);
    this->run(L::step_member_with_group);
  }
  bool stepped() { return !this->calls_of(L::follow_path_step).empty(); }
};

TYPED_TEST_SUITE(MemberStep, Releases);

// The group's target: taken while the engagement countdown is 0, at once
// when the leader attacks, otherwise by the member's chance. The pick finds
// the group in EBX, whatever the registers held before and whatever the
// chance test left there.
TYPED_TEST(MemberStep, AMemberGoesForItsGroupsTargetOnlyWhileTheGroupMayEngage) {
  using L = TypeParam;
  struct Case {
    u8 target, engage, leader_sequence;
    bool chance;
    bool picks;
    bool searches;
  };
  const Case cases[] = {
      {30, 0, 5, false, true, false},  {30, 0, 251, false, true, false}, {30, 0, 0, true, true, false},
      {30, 0, 0, false, false, true},  {30, 4, 5, true, false, false},  {255, 0, 5, true, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.target) << " " << int(k.engage) << " " << int(k.leader_sequence));
    MemberStep<L> f;
    f.set_byte(f.obj(MemberStep<L>::member) + ObjectRecord::flags98, 0x10);
    f.set_byte(f.group(6) + GroupRecord::target_object, k.target);
    f.set_byte(f.group(6) + GroupRecord::engage_countdown, k.engage);
    f.set_byte(f.obj(10) + ObjectRecord::action_sequence, k.leader_sequence);
    f.stub(L::random_byte_for_record, keeping(kept::all & ~kept::ebx, [&k](CpuState& c) { c.cf = !k.chance; }));
    f.finds(L::find_enemy_in_facing_sector, 255, 0);
    f.t.poison_registers();
    f.step();
    const auto picks = f.calls_of(L::pick_random_group_member);
    ASSERT_EQ(picks.size(), k.picks ? 1u : 0u);
    if (k.picks) {
      EXPECT_EQ(picks[0].ebx, f.group(6));
      EXPECT_EQ(picks[0].ebp, f.obj(MemberStep<L>::member));
    }
    EXPECT_EQ(f.calls_of(L::find_enemy_in_facing_sector).size(), k.searches ? 1u : 0u);
    EXPECT_EQ(f.stepped(), !k.picks);
  }
}

// An enemy in front: found within range (twice the distance byte, in 8
// bits, not above the range), of another side, and taken over.
TYPED_TEST(MemberStep, AnEnemyInFrontIsTakenWithinRange) {
  using L = TypeParam;
  struct Case {
    u8 distance;
    bool same_side, taken;
    bool reassigns, returns;
  };
  const Case cases[] = {
      {40, false, true, true, true}, {41, false, true, false, false}, {40, true, false, false, false},
      {40, false, false, true, false}, {130, false, true, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.distance) << k.same_side << k.taken);
    MemberStep<L> f;
    constexpr u32 object = MemberStep<L>::obj(MemberStep<L>::member);
    f.set_byte(object + ObjectRecord::flags98, 0x10);
    f.finds(L::find_enemy_in_facing_sector, 50, k.distance);
    f.stub_carry(L::compare_object_sides, k.same_side);
    f.stub(L::reassign_object_from_player_query, keeping(kept::all, [&f, &k](CpuState&) {
             if (k.taken) f.set_byte(object + ObjectRecord::side_flags, f.byte(object + ObjectRecord::side_flags) | 8);
           }));
    f.step();
    EXPECT_EQ(f.calls_of(L::reassign_object_from_player_query).size(), k.reassigns ? 1u : 0u);
    EXPECT_EQ(f.stepped(), !k.returns);
  }
}

// With the switch on, a map item in front within range is classified; an
// item taken ends the step.
TYPED_TEST(MemberStep, TheSwitchLooksForMapItemsInstead) {
  using L = TypeParam;
  struct Case {
    u8 found, distance;
    bool refused;
    bool classified, stepped;
  };
  const Case cases[] = {
      {3, 40, false, true, false}, {3, 40, true, true, true}, {3, 41, false, false, true}, {255, 0, false, false, true},
  };
  for (const Case& k : cases) {
    MemberStep<L> f;
    f.put(L::frame_parity, u8{255});
    f.set_byte(f.obj(MemberStep<L>::member) + ObjectRecord::flags98, 0x10);
    f.set_byte(f.group(6) + GroupRecord::target_object, 30);
    f.finds(L::find_map_item_in_sector, k.found, k.distance);
    f.stub_carry(L::classify_object_map_item, k.refused);
    f.step();
    EXPECT_EQ(f.calls_of(L::classify_object_map_item).size(), k.classified ? 1u : 0u);
    EXPECT_EQ(f.stepped(), k.stepped);
    EXPECT_TRUE(f.calls_of(L::pick_random_group_member).empty());
    EXPECT_EQ(f.calls_of(L::find_map_item_in_sector)[0].eax & 0xFF, 0u);
  }
}

// The path step keeps the counters, and the old facing for a turn of one
// step anticlockwise or none; members not moving are reset unless the group
// moves as one; flagged members take the group's facing.
TYPED_TEST(MemberStep, ThePathStepKeepsTheFacingWithTheGroup) {
  using L = TypeParam;
  struct Case {
    u8 new_direction;
    u16 moving;
    u8 group_flags, side_flags;
    u8 direction_after;
    bool reset;
  };
  const Case cases[] = {
      {3, 1, 0, 0, 3, false},    {2, 1, 0, 0, 3, false},    {4, 1, 0, 0, 4, false}, {1, 1, 0, 0, 1, false},
      {2, 0, 0, 0, 3, true},     {2, 0, 1, 0x80, 6, false}, {4, 1, 0, 0x80, 6, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.new_direction) << " " << k.moving << " " << int(k.side_flags));
    MemberStep<L> f;
    constexpr u32 object = MemberStep<L>::obj(MemberStep<L>::member);
    f.set_byte(object + ObjectRecord::frame_counter, 2);
    f.set_byte(object + ObjectRecord::step_counter, 0);
    f.set_word(object + motion, k.moving);
    f.set_byte(object + ObjectRecord::side_flags, k.side_flags | 1);
    f.set_byte(f.group(6) + GroupRecord::flags, k.group_flags);
    f.set_byte(f.group(6) + GroupRecord::direction, 6);
    f.stub(L::follow_path_step, keeping(kept::all, [&f, &k](CpuState&) {
             f.set_byte(object + ObjectRecord::direction, k.new_direction);
             f.set_byte(object + ObjectRecord::frame_counter, 0x33);
             f.set_byte(object + ObjectRecord::step_counter, 0x44);
           }));
    f.step();
    EXPECT_EQ(f.byte(object + ObjectRecord::direction), k.direction_after);
    EXPECT_EQ(f.calls_of(L::reset_object_state).size(), k.reset ? 1u : 0u);
    // A moving member animates: its step counter ran out and was refilled.
    EXPECT_EQ(f.calls_of(L::run_object_update_handler).size(), k.moving);
    EXPECT_EQ(f.calls_of(L::set_object_counter_from_table).size(), k.moving);
    EXPECT_EQ(f.byte(object + ObjectRecord::frame_counter), k.moving ? 3 : 2);
    EXPECT_EQ(f.byte(object + ObjectRecord::step_counter), k.moving ? 255 : 0);
  }
}

}  // namespace
}  // namespace kolv
