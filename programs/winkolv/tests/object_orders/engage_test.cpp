/*
 * Checks how a target answers when an attacker engages it: not at all, at once with the roles
 * swapped, or by turning to its attacker. The fixture places one attacker and one target in
 * emulated memory and stubs the callees, whose carry answers follow its three flags. engage() runs
 * the routine and compares the general registers before and after, so each test also covers their
 * preservation. Reactions are read from the target's record and from the order of the recorded
 * calls, and a test that reuses the scene must first clear what an earlier reaction wrote.
 */
#include <vector>

#include "object_actions/group_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

// The attacker is id 2 (index 1, side 0, marked live); the target is id 7
// (index 6, side 1, mode 4), leader of group 8.
template <class L>
class Engage : public OrdersScene<L> {
 public:
  Engage() {
    this->make_object(2, 0, 1, 4);
    this->make_object(7, 1, 1, 4);
    this->join(7, 8, 255);
    // The slot holds index 6, which is id 7 itself; the test with a follower relies on this entry
    // to find who answers.
    this->set_byte(this->group(8) + GroupRecord::first_member, 6);
    this->put(L::object_pass_index, 1);
    // The target's side is the local player's, which the alert for marked groups depends on.
    this->put(L::local_player_side, 1);
    // Above the limit of 85 tested further down, so readiness doesn't hold the target back by
    // default.
    this->set_byte(this->record(7) + 108, 90);
    for (const recomp::Routine r : {L::update_object_engagement, L::scan_units_in_same_region, L::release_object_paths,
                                    L::empty_order_hook, L::release_object_map_item_claim, L::announce_side_event})
      this->stub(r, {.body = {}, .kept = kept::all});
    // Carry clear means the two sides are enemies. The stub keeps no register, so the routine must
    // save what it needs across the call.
    this->stub(L::compare_object_sides, {.body = [this](CpuState& c) { c.cf = !enemies; }, .kept = kept::none});
    // Carry clear means marked, whereas in the next stub carry set means off the screen.
    this->stub(L::is_group_marked, {.body = [this](CpuState& c) { c.cf = !marked; }, .kept = kept::all});
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = off_screen; }, .kept = kept::all});
    // Returns the record through ebp, the register that holds the attacker on entry, so the
    // routine has to put the attacker back afterwards.
    this->stub(L::current_object_record, {.body = [this](CpuState& c) {
                                            c.ebp = this->record(this->get(L::current_object_id));
                                          },
                                          .kept = kept::none});
  }
  // Takes a record address, not an id, so that a test can also pass a value that is no record.
  void engage(u32 target) {
    this->t.forget_calls();
    this->t.poison_registers();
    auto& c = this->t.c;
    c.ebp = this->record(2);
    c.esi = target;
    // Copied after the inputs are set, so the comparison covers ebp and esi as well as the
    // poisoned registers.
    const CpuState before = c;
    this->run(L::engage_enemy_object);
    EXPECT_TRUE(c.eax == before.eax && c.ebx == before.ebx && c.ecx == before.ecx && c.edx == before.edx &&
                c.esi == before.esi && c.edi == before.edi && c.ebp == before.ebp);
  }
  // A target that reacts has its action sequence set to 251; the answers of modes 1 and 2 leave it
  // alone.
  bool reacted(u16 id) { return this->byte(this->record(id) + ObjectRecord::action_sequence) == 251; }
  bool enemies = true, marked = false, off_screen = false;
};

TYPED_TEST_SUITE(Engage, Releases);

TYPED_TEST(Engage, TargetsThatNeverReact) {
  // All bits set stands for no target, and the routine returns before it calls anything.
  this->engage(0xFFFFFFFF);
  EXPECT_TRUE(this->calls().empty());
  struct Case {
    u8 side, kind, flags135;
  };
  // In turn: a target on the attacker's own side 0, the kinds 36 and 38, and a target with bit
  // 0x08 of flags135 set. Each row differs from an ordinary target of side 1 and kind 1 in one
  // respect, so a row that fails names its cause.
  const Case cases[] = {{0, 1, 0}, {1, 36, 0}, {1, 38, 0}, {1, 1, 0x08}};
  for (const Case& k : cases) {
    this->set_byte(this->record(7) + ObjectRecord::side_flags, present_on_map | k.side);
    this->set_byte(this->record(7) + ObjectRecord::kind, k.kind);
    this->set_byte(this->record(7) + ObjectRecord::flags135, k.flags135);
    this->engage(this->record(7));
    EXPECT_TRUE(this->calls().empty()) << int(k.side) << " " << int(k.kind);
  }
}

TYPED_TEST(Engage, ModesOneAndTwoAnswerWithTheRolesSwapped) {
  using L = TypeParam;
  for (const u8 mode : {u8{2}, u8{1}}) {
    for (const bool enemies : {true, false}) {
      this->enemies = enemies;
      this->set_byte(this->record(7) + ObjectRecord::mode, mode);
      // A nonzero count shows the difference between the modes: mode 2 clears it and mode 1 leaves
      // the 9.
      this->set_byte(this->record(7) + ObjectRecord::step_counter, 9);
      this->engage(this->record(7));
      const auto answers = this->calls_of(L::update_object_engagement);
      // Mode 2 answers before the side check.
      const bool answered = mode == 2 || enemies;
      // Mode 1 is silent when the sides aren't enemies, so of the four combinations this one has
      // no answer.
      ASSERT_EQ(answers.size(), answered ? 1u : 0u) << int(mode) << enemies;
      EXPECT_EQ(this->calls_of(L::compare_object_sides).size(), mode == 2 ? 0u : 1u);
      if (mode == 1) {
        EXPECT_EQ((this->calls_of(L::compare_object_sides)[0].edx >> 8) & 0xFF, 1u);
        EXPECT_EQ(this->calls_of(L::compare_object_sides)[0].ebp, this->record(7));
      }
      if (!answered) continue;
      // The target now stands in ebp as the one that acts, and the attacker in esi.
      EXPECT_EQ(answers[0].ebp, this->record(7));
      EXPECT_EQ(answers[0].esi, this->record(2));
      EXPECT_EQ(this->calls().back(), L::scan_units_in_same_region.address);
      EXPECT_EQ(this->byte(this->record(7) + ObjectRecord::step_counter), mode == 2 ? 0 : 9);
      EXPECT_FALSE(this->reacted(7));
    }
  }
}

TYPED_TEST(Engage, AReactingTargetTakesItsAttacker) {
  using L = TypeParam;
  this->marked = true;
  this->off_screen = true;
  this->set_byte(this->record(7) + OrderFields::action_countdown, 5);
  // An old tag that must be replaced by the attacker's index, 1 for id 2.
  this->set_word(this->record(7) + TargetNaming::tag, 3456);
  this->engage(this->record(7));
  EXPECT_TRUE(this->reacted(7));
  EXPECT_EQ(this->byte(this->record(7) + OrderFields::action_countdown), 0);
  EXPECT_EQ(this->word(this->record(7) + TargetNaming::tag), 1);
  // The same bit that keeps a target still when its attacker carries it, as the last test shows.
  EXPECT_NE(this->byte(this->record(7) + ObjectRecord::flags103) & 0x80, 0);
  EXPECT_EQ(this->get(L::marked_group_alert_flag), 1);
  // The whole sequence counts, not just the set of calls: paths are released before the group mark
  // is looked up, and the region scan comes last.
  EXPECT_EQ(this->calls(), this->addresses({L::compare_object_sides, L::release_object_paths, L::is_group_marked,
                                            L::release_object_map_item_claim, L::is_on_screen, L::announce_side_event,
                                            L::scan_units_in_same_region}));
  EXPECT_EQ(this->calls_of(L::release_object_paths)[0].ebp, this->record(7));
  EXPECT_EQ(this->calls_of(L::release_object_map_item_claim)[0].edi, this->record(7));
  EXPECT_EQ(this->calls_of(L::is_on_screen)[0].eax & 0xFFFF, 100u);
  EXPECT_EQ(this->calls_of(L::announce_side_event)[0].esi, this->record(7));

  // An attacker of kind 36 makes no announcement; another side no mark.
  this->set_byte(this->record(2) + ObjectRecord::kind, 36);
  this->put(L::local_player_side, 0);
  // Set back to 0, since the first engagement left it at 1 and the check below would otherwise
  // fail.
  this->put(L::marked_group_alert_flag, 0);
  this->engage(this->record(7));
  EXPECT_TRUE(this->calls_of(L::announce_side_event).empty());
  EXPECT_TRUE(this->calls_of(L::is_group_marked).empty());
  EXPECT_EQ(this->get(L::marked_group_alert_flag), 0);
}

TYPED_TEST(Engage, AFollowerIsAnsweredForByItsGroupsFirstMember) {
  using L = TypeParam;
  this->make_object(9, 1, 2, 4);
  this->join(9, 8, 3);
  this->engage(this->record(9));
  // Id 9 was engaged, but the index in the group's first slot names id 7, and that object reacts.
  EXPECT_TRUE(this->reacted(7));
  EXPECT_FALSE(this->reacted(9));
  // The mode test is made on the object passed in: mode 2 answers itself.
  this->set_byte(this->record(7) + ObjectRecord::action_sequence, 0);
  this->set_byte(this->record(9) + ObjectRecord::mode, 2);
  this->engage(this->record(9));
  EXPECT_EQ(this->calls_of(L::update_object_engagement).size(), 1u);
  EXPECT_FALSE(this->reacted(7));
}

TYPED_TEST(Engage, WhenATargetHoldsStill) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 holds_fire, game_mode, target_side, readiness, attacker_pending;
    u16 current;
    bool reacts;
  };
  // A holding group stays still, except on side 1 with game mode 0. Readiness decides between 84,
  // which holds, and 85, which reacts, both shown in a game mode. Being the current object holds a
  // target back with game mode 0 but not with 1.
  const Case cases[] = {
      {"holding group", 1, 0, 2, 90, 0, 0, false},
      {"side 1 always reacts without a game mode", 1, 0, 1, 90, 0, 0, true},
      {"side 1 holds in a game mode", 1, 1, 1, 90, 0, 0, false},
      {"attacker with a pending check", 0, 0, 1, 90, 0x80, 0, false},
      {"not ready", 0, 1, 1, 84, 0, 0, false},
      {"ready", 0, 1, 1, 85, 0, 0, true},
      {"the current object", 0, 0, 1, 90, 0, 7, false},
      {"another current object", 0, 0, 1, 90, 0, 2, true},
      {"the current object in a game mode", 0, 1, 1, 90, 0, 7, true},
  };
  for (const Case& k : cases) {
    // Cleared for each row, because a sequence of 251 from an earlier row would count as a
    // reaction.
    this->set_byte(this->record(7) + ObjectRecord::action_sequence, 0);
    this->set_byte(this->group(8) + 61, k.holds_fire);
    this->put(L::game_mode, k.game_mode);
    this->set_byte(this->record(7) + ObjectRecord::side_flags, present_on_map | k.target_side);
    this->set_byte(this->record(7) + 108, k.readiness);
    this->set_byte(this->record(2) + ObjectRecord::flags103, k.attacker_pending);
    this->put(L::current_object_id, k.current);
    this->engage(this->record(7));
    EXPECT_EQ(this->reacted(7), k.reacts) << k.name;
  }
  // A target in no group never reacts.
  this->set_byte(this->group(8) + 61, 0);
  this->put(L::current_object_id, 0);
  this->set_byte(this->record(7) + ObjectRecord::group_index, no_group);
  this->set_byte(this->record(7) + ObjectRecord::action_sequence, 0);
  this->engage(this->record(7));
  EXPECT_FALSE(this->reacted(7));
}

}  // namespace
}  // namespace kolv
