// The group routines of both releases: the paths of leaving, forming and
// splitting groups that tell the rest of the game, and the member step's
// counters.
#include <vector>

#include "group_fixture.h"

namespace kolv {
namespace {

constexpr u32 DETAIL_RECORD = 0x02100000;  // a group-detail record the stub hands back
constexpr u32 motion = 72;

template <class L>
class GroupPaths : public GroupFixture<L> {
 public:
  void remove(u32 index) {
    this->t.c.ebp = this->obj(index);
    this->run(L::remove_object_from_group);
  }
  u8 form(u32 index) {
    this->t.c.ebp = this->obj(index);
    this->run(L::update_object_group);
    return this->t.c.cf ? 255 : this->group_of(index);
  }
  void occupy_all_but(std::initializer_list<u32> free) {
    for (u32 g = 0; g < GROUP_COUNT; ++g) this->set_byte(this->group(g) + GroupRecord::member_count, 1);
    for (const u32 g : free) this->set_byte(this->group(g) + GroupRecord::member_count, 0);
  }
  // The group-detail lookups: found or not, and the group the removal hands
  // back in DH.
  void details(bool found, u8 dh) {
    this->stub(L::find_group_detail_record, keeping(kept::all & ~kept::esi & ~kept::ecx, [found](CpuState& c) {
           c.cf = !found;
           if (found) c.esi = DETAIL_RECORD;
         }));
    this->stub(L::remove_id_from_list, keeping(kept::all & ~kept::edx, [dh](CpuState& c) {
           recomp::set_dh(c, dh);
           c.cf = false;
         }));
  }
};

template <class L>
class ActionsPathsGroups : public GroupPaths<L> {};
TYPED_TEST_SUITE(ActionsPathsGroups, Releases);

// The group's last member leaves: the group's cool-down starts, its side
// has one group less, and the computer player's references to it go only
// for side 1 outside the other game mode.
TYPED_TEST(ActionsPathsGroups, DissolvingTellsTheComputerPlayerOnlyForSideOne) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  struct Case {
    u8 side, mode;
    bool released;
  };
  for (const Case k : {Case{1, 0, true}, Case{1, 1, false}, Case{2, 0, false}, Case{0, 0, false}}) {
    SCOPED_TRACE(int(k.side) * 10 + k.mode);
    F f;
    f.make_group(9, {20}, k.side);
    f.put(L::game_mode, k.mode);
    f.put(L::local_player_side, u8{3});
    f.set_byte(L::side_group_count + k.side, 5);
    f.remove(20);
    EXPECT_EQ(f.byte(L::group_cooldown + 9), 200);
    EXPECT_EQ(f.byte(L::side_group_count + k.side), 4);
    const auto released = f.calls_of(L::release_table16_refs);
    ASSERT_EQ(released.size(), k.released ? 1u : 0u);
    if (k.released) {
      EXPECT_EQ(released[0].ebx, f.group(9));
    }
    // Not the local side: no list refresh.
    for (u32 b = 0; b < 5; ++b) EXPECT_EQ(f.byte(L::mode_state_bytes + b), 0u) << b;
  }
}

// The leader of the group that was engaged with the last member gains
// skill only when its record lies in the object table (its end included).
TYPED_TEST(ActionsPathsGroups, TheEngagedLeaderGainsSkillOnlyInsideTheTable) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  struct Case {
    u8 leader;
    bool raised;
  };
  for (const Case k : {Case{30, true}, Case{239, true}, Case{240, true}, Case{241, false}}) {
    SCOPED_TRACE(int(k.leader));
    F f;
    f.make_group(5, {20}, 1);
    f.set_byte(f.group(2) + GroupRecord::first_member, k.leader);
    f.set_byte(f.group(2) + GroupRecord::member_count, 1);
    f.set_byte(f.group(2) + GroupRecord::target_object, 20);
    f.set_byte(f.obj(k.leader) + ObjectRecord::side_flags, present_on_map | 0);
    f.remove(20);
    EXPECT_EQ(f.byte(f.group(2) + GroupRecord::target_object), 255);
    // The removed object was not of the local side (0); the leader is.
    const auto announced = f.calls_of(L::announce_target_group_lost);
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].ebp, f.obj(k.leader));
    const auto raised = f.calls_of(L::award_group_accuracy);
    ASSERT_EQ(raised.size(), k.raised ? 1u : 0u);
    if (k.raised) {
      EXPECT_EQ(raised[0].ebp, f.obj(k.leader));
    }
    EXPECT_EQ(f.get(L::group_target_leader), 0xFFFFFFFFu);
    EXPECT_EQ(f.t.c.ebp, f.obj(20));
  }
}

// Who is selected after the current object's group is dissolved: the
// leader of the group that the detail record hands back, or nobody.
TYPED_TEST(ActionsPathsGroups, TheSelectionAfterADissolvedGroup) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  struct Case {
    const char* name;
    bool detail_record;
    u8 handed_back;
    u16 current;
    bool selects, dropped;
  };
  const Case cases[] = {
      {"no detail record", false, 255, 21, false, true},
      {"another group of the record", true, 6, 21, true, false},
      {"not the current object", true, 6, 33, false, false},
      {"no detail record, not current", false, 255, 33, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    F f;
    f.make_group(5, {20});
    f.make_group(6, {60, 61});
    f.details(k.detail_record, k.handed_back);
    f.put(L::current_object_id, k.current);
    u8 quiet = 0;
    f.stub(L::select_object, keeping(kept::all, [&f, &quiet](CpuState& c) {
             quiet = f.get(L::suppress_selection_order);
             f.put(L::current_object_id, static_cast<u16>(c.eax));
           }));
    f.stub(L::find_group_detail_record_of_object);
    f.remove(20);
    const auto lookup = f.calls_of(L::find_group_detail_record);
    ASSERT_EQ(lookup.size(), 1u);
    EXPECT_EQ(lookup[0].eax & 0xFF, 5u);
    const auto removal = f.calls_of(L::remove_id_from_list);
    ASSERT_EQ(removal.size(), k.detail_record ? 1u : 0u);
    if (k.detail_record) {
      EXPECT_EQ(removal[0].eax & 0xFF, 5u);
      EXPECT_EQ(removal[0].esi, DETAIL_RECORD);
    }
    const auto selected = f.calls_of(L::select_object);
    ASSERT_EQ(selected.size(), k.selects ? 1u : 0u);
    if (k.selects) {
      EXPECT_EQ(selected[0].eax & 0xFFFF, 61u);
      EXPECT_EQ(quiet, 1u);
      // Only the DOS copy looks up the new current object's detail record.
      const auto head = f.calls_of(L::find_group_detail_record_of_object);
      ASSERT_EQ(head.size(), L::is_dos ? 1u : 0u);
      if (L::is_dos) {
        EXPECT_EQ(head[0].ebp, f.obj(60));
      }
    }
    EXPECT_EQ(f.get(L::suppress_selection_order), 0u);
    EXPECT_EQ(f.calls_of(L::deselect_and_report).size(), k.dropped ? 1u : 0u);
    // The rest of the dissolve happens either way.
    EXPECT_EQ(f.byte(L::group_cooldown + 5), 200);
    EXPECT_EQ(f.t.c.ebp, f.obj(20));
  }
}

// A leader whose group has no follower to succeed it: the group keeps its
// point, the selection goes when the leader was current, and its paths are
// released before the group is dissolved.
TYPED_TEST(ActionsPathsGroups, ALeaderWithoutSuccessor) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  for (const bool current : {false, true}) {
    SCOPED_TRACE(current);
    F f;
    f.make_group(5, {20});
    f.set_byte(f.group(5) + GroupRecord::member_count, 2);  // a count that the slots don't back
    f.set_word(f.obj(20) + ObjectRecord::x, 0x321);
    f.set_word(f.obj(20) + ObjectRecord::y, 0x654);
    f.put(L::current_object_id, static_cast<u16>(current ? 21 : 40));
    f.details(false, 255);
    f.stub(L::deselect_current_object, keeping(kept::all, [&f](CpuState&) { f.put(L::current_object_id, u16{0}); }));
    f.remove(20);
    const auto deselected = f.calls_of(L::deselect_current_object);
    ASSERT_EQ(deselected.size(), current ? 1u : 0u);
    const auto released = f.calls_of(L::release_object_paths);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].ebp, f.obj(20));
    EXPECT_EQ(f.word(f.group(5) + GroupRecord::last_x), 0x321);
    EXPECT_EQ(f.word(f.group(5) + GroupRecord::last_y), 0x654);
    EXPECT_EQ(f.byte(L::group_cooldown + 5), 200);
    EXPECT_EQ(f.slot(5, 0), 255);
    // The deselection came first; nothing is left to deselect afterwards.
    EXPECT_TRUE(f.calls_of(L::deselect_and_report).empty());
  }
}

// A group made while the creation keeps its type: the type stays the one
// the creation gave, no type copy is taken, and the previous type is not
// noted.
TYPED_TEST(ActionsPathsGroups, AKeptTypeLeavesThePreviousTypeAlone) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  F f;
  f.occupy_all_but({50});
  f.make_group(4, {10}, 0);
  f.set_byte(f.obj(10) + ObjectRecord::group_link, 0);
  f.set_dword(f.group(4) + GroupRecord::type_record, 0x02004444);
  f.put(L::creation_type_record, 0x02005555u);
  f.put(L::one_group_per_object, u8{1});
  f.put(L::previous_group_type_record, 0x0BADF00Du);
  ASSERT_EQ(f.form(10), 50);
  EXPECT_EQ(f.dword(f.group(50) + GroupRecord::type_record), 0x02005555u);
  EXPECT_EQ(f.dword(f.group(50) + GroupRecord::source_type_record), 0u);
  EXPECT_EQ(f.get(L::previous_group_type_record), 0x0BADF00Du);
  EXPECT_EQ(f.byte(L::group_type_copies), 0u);
  EXPECT_EQ(f.t.c.ebp, f.obj(10));
  const auto bound = f.calls_of(L::bind_ai_record_to_region);
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].ebp, f.obj(10));
}

// A split binds the first moved member's new group to its region once
// more; the members that join it later are not bound.
TYPED_TEST(ActionsPathsGroups, SplitsBindTheNewLeaderOnceMore) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  for (const u8 moves : {u8{1}, u8{2}}) {
    SCOPED_TRACE(int(moves));
    F f;
    f.occupy_all_but({40, 41});
    f.make_group(40, {10, 11, 12});
    f.t.c.eax = f.group(40);
    f.t.c.ecx = moves;
    f.run(L::split_group);
    EXPECT_FALSE(f.t.c.cf);
    const auto bound = f.calls_of(L::bind_ai_record_to_region);
    ASSERT_EQ(bound.size(), 2u);
    EXPECT_EQ(bound[0].ebp, f.obj(12));
    EXPECT_EQ(bound[1].ebp, f.obj(12));
    EXPECT_EQ(f.byte(f.group(41) + GroupRecord::form_delay), 4);
  }
  F f;
  f.occupy_all_but({40, 41});
  f.make_group(40, {10, 11, 12});
  f.t.c.eax = f.group(40);
  f.t.c.ebp = f.obj(11);
  f.run(L::detach_object_into_new_group);
  EXPECT_FALSE(f.t.c.cf);
  const auto bound = f.calls_of(L::bind_ai_record_to_region);
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[1].ebp, f.obj(11));
  EXPECT_EQ(f.get(L::share_type_record), 0u);
}

TYPED_TEST(ActionsPathsGroups, ClearingTheRecordsKeepsEbxEsiAndEbp) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  F f;
  f.t.poison_registers();
  const CpuState before = f.t.c;
  f.run(L::clear_group_records);
  f.expect_registers_kept(before, kept::eax | kept::ecx | kept::edx | kept::edi);
}

// Halting a group's followers: nothing for an object in no group; a leader
// keeps its EBP, ESI and ECX across the followers' moves.
TYPED_TEST(ActionsPathsGroups, HaltingTheFollowers) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  F f;
  for (const recomp::Routine r : {L::reset_object_state, L::start_move_to_point})
    f.stub(r, keeping(kept::ebp));
  f.script_random({0, 0, 2, 2});
  f.make_group(6, {10, 11});
  f.put(L::current_group_record, f.group(6));
  f.set_byte(f.obj(30) + ObjectRecord::group_link, 0);
  f.t.c.ebp = f.obj(30);
  f.run(L::scatter_members_of_group);
  EXPECT_TRUE(f.calls().empty());
  f.t.poison_registers();
  f.t.c.ebp = f.obj(10);
  const CpuState before = f.t.c;
  f.run(L::scatter_members_of_group);
  EXPECT_EQ(f.t.c.ebp, before.ebp);
  EXPECT_EQ(f.t.c.esi, before.esi);
  EXPECT_EQ(f.t.c.ecx, before.ecx);
  EXPECT_EQ(f.calls_of(L::start_move_to_point).size(), 1u);
  EXPECT_EQ(f.random_draws, 2u);
}

// The member step's animation: the frame counts 0 to 3 and wraps, and the
// step counter is refilled only when it runs below 0.
TYPED_TEST(ActionsPathsGroups, TheMemberStepAnimation) {
  using L = TypeParam;
  using F = GroupPaths<L>;
  struct Case {
    u8 frame, ticks;
    u8 frame_after, ticks_after;
    bool refilled;
  };
  const Case cases[] = {{3, 0, 0, 255, true}, {0x83, 0, 0, 255, true}, {1, 5, 1, 4, false}, {2, 1, 2, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.frame) << " " << int(k.ticks));
    F f;
    for (const recomp::Routine r : {L::follow_path_step, L::reset_object_state, L::run_object_update_handler,
                                    L::set_object_counter_from_table, L::get_object_direction_byte})
      f.stub(r);
    f.make_group(6, {10, 11});
    f.put(L::current_group_record, f.group(6));
    f.put(L::frame_parity, u8{0});
    const u32 o = f.obj(11);
    f.set_word(o + motion, 1);
    f.set_byte(o + ObjectRecord::frame_counter, k.frame);
    f.set_byte(o + ObjectRecord::step_counter, k.ticks);
    f.t.c.ebp = o;
    f.run(L::step_member_with_group);
    EXPECT_EQ(f.byte(o + ObjectRecord::frame_counter), k.frame_after);
    EXPECT_EQ(f.byte(o + ObjectRecord::step_counter), k.ticks_after);
    EXPECT_EQ(f.calls_of(L::set_object_counter_from_table).size(), k.refilled ? 1u : 0u);
    EXPECT_EQ(f.calls_of(L::run_object_update_handler).size(), 1u);
    // No search with bit 4 of flags98 clear and the switch off.
    EXPECT_EQ(f.calls_of(L::follow_path_step).size(), 1u);
  }
}

}  // namespace
}  // namespace kolv
