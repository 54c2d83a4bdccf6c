/*
 * Has object 10 take object 20 as its target and checks when the engagement routine refuses, what
 * it writes and whom it tells. A completed call puts a reference into the engager's queued record,
 * sets its flags, releases its map item claim and names it in the enemy's group. The scene as
 * built engages successfully, so each case changes only the condition it is about. The stubbed
 * services answer through the carry flag: clear means in range, in sight, on screen or marked.
 */
#include <functional>

#include "engagement_fixture.h"
#include "object_actions/object_action.h"
#include "object_orders/target_references.h"

namespace kolv {
namespace {

using namespace testing::engagement_values;
// Byte offset in the object record of a value that counts in a link game: at 84 the engagement is
// refused, at 85 it goes ahead.
constexpr u32 value108 = 108;

template <class L>
using Engagement = testing::EngagementScene<L>;

TYPED_TEST_SUITE(Engagement, Releases);

// The tests an engagement passes, each case one way of stopping (or not).
TYPED_TEST(Engagement, TheEngagingObjectMustBeAbleToAct) {
  using L = TypeParam;
  struct Case {
    const char* name;
    // Runs after the scene is built, so it can replace both fields and stub answers.
    std::function<void(Engagement<L>&)> setup;
    bool engages, range_tested;
  };
  const Case cases[] = {
      {"enemies", [](Engagement<L>&) {}, true, false},
      {"allies", [](Engagement<L>& f) { f.set_byte(f.o + ObjectRecord::side_flags, present_on_map | 1); }, false,
       false},
      {"kind 36", [](Engagement<L>& f) { f.set_byte(f.e + ObjectRecord::kind, 36); }, false, false},
      {"busy group out of range",
       [](Engagement<L>& f) {
         // Action 2 brings in the range test, which the scene's untouched group skips. The set
         // carry then answers out of range and ends the call.
         f.set_byte(f.group(engager_group) + GroupRecord::target_set, 2);
         f.stub_carry(L::is_working_point_in_range, true);
       },
       false, true},
      {"busy group in range", [](Engagement<L>& f) { f.set_byte(f.group(engager_group) + GroupRecord::target_set, 2); },
       true, true},
      {"free group exempt from range",
       [](Engagement<L>& f) {
         // The stub would answer out of range, but the exemption skips the test for action 1, so
         // the object still engages.
         f.set_byte(f.group(engager_group) + GroupRecord::target_set, 1);
         f.put(L::range_exempt_flag, u8{1});
         f.stub_carry(L::is_working_point_in_range, true);
       },
       true, false},
      {"mode 3", [](Engagement<L>& f) { f.set_byte(f.e + ObjectRecord::mode, 3); }, false, false},
      {"kind 38 in mode 1", [](Engagement<L>& f) { f.set_byte(f.e + ObjectRecord::kind, 38); }, false, false},
      {"kind 38 in mode 2",
       [](Engagement<L>& f) {
         // Kind 38 is refused in mode 1 and accepted in mode 2, so both fields have to change.
         f.set_byte(f.e + ObjectRecord::kind, 38);
         f.set_byte(f.e + ObjectRecord::mode, 2);
       },
       true, false},
      {"kind 32 without sight",
       [](Engagement<L>& f) {
         // For kind 32 the sight test decides, and a set carry means that the enemy is not seen.
         f.set_byte(f.e + ObjectRecord::kind, 32);
         f.stub_carry(L::check_sight_between_records, true);
       },
       false, false},
      {"kind 34 with sight", [](Engagement<L>& f) { f.set_byte(f.e + ObjectRecord::kind, 34); }, true, false},
      {"linked game, value 84", [](Engagement<L>& f) {
         f.put(L::link_game_flag, u8{1});
         f.set_byte(f.e + value108, 84);
       },
       false, false},
      {"linked game, value 85",
       [](Engagement<L>& f) {
         f.put(L::link_game_flag, u8{1});
         f.set_byte(f.e + value108, 85);
       },
       true, false},
      {"linked game, mode 2",
       [](Engagement<L>& f) {
         f.put(L::link_game_flag, u8{1});
         f.set_byte(f.e + ObjectRecord::mode, 2);
       },
       true, false},
      {"group may not engage",
       [](Engagement<L>& f) { f.set_byte(f.group(engager_group) + GroupRecord::engage_countdown, 3); }, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Engagement<L> f;
    k.setup(f);
    f.engage();
    // engaged() looks for the release of the map item claim, a call that refused engagements do
    // not reach.
    EXPECT_EQ(f.engaged(), k.engages);
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::target_object), k.engages ? engager : 255);
    const auto ranges = f.calls_of(L::is_working_point_in_range);
    ASSERT_EQ(ranges.size(), k.range_tested ? 1u : 0u);
    if (k.range_tested) {
      // The enemy's x and y reach the range service through the shared working point, not through
      // the record.
      EXPECT_EQ(f.get(L::working_point_x), 0x111);
      EXPECT_EQ(f.get(L::working_point_y), 0x222);
    }
  }
}

// An enemy in a group gets a group reference, one in no group an object
// reference; the enemy's group is told who engages it.
TYPED_TEST(Engagement, TheReferenceNamesTheEnemyOrItsGroup) {
  using L = TypeParam;
  this->set_byte(this->e + ObjectRecord::flags103, 0x20);
  this->engage();
  EXPECT_EQ(this->word(queued + QueuedRecord::target_tag), group_reference_tag);
  // The value is the index times the record size, here 8 * GROUP_RECORD_SIZE; the tag tells
  // whether it counts groups or objects.
  EXPECT_EQ(this->word(queued + QueuedRecord::target_value), enemy_group * GROUP_RECORD_SIZE);
  EXPECT_EQ(this->byte(this->group(enemy_group) + GroupRecord::target_object), engager);
  EXPECT_EQ(this->byte(this->group(enemy_group) + GroupRecord::last_attacker), engager);
  // Bit 0x20 is cleared and 0x80 set in the same call, so 0x20 becomes 0x80.
  EXPECT_EQ(this->byte(this->e + ObjectRecord::flags103), 0x80);
  EXPECT_EQ(this->byte(this->e + ObjectRecord::flags98), 0x08);
  EXPECT_EQ(this->t.c.edi, queued);
  ASSERT_EQ(this->calls_of(L::release_object_map_item_claim).size(), 1u);
  EXPECT_EQ(this->calls_of(L::release_object_map_item_claim)[0].edi, this->e);
  // An enemy in no group: the object reference; its group index still
  // names the group told.
  Engagement<L> f;
  // The link decides the kind of reference and the index decides which group is told. Setting the
  // link to 0 and the index to 4 shows that the two are read separately.
  f.set_byte(f.o + ObjectRecord::group_link, 0);
  f.set_byte(f.o + ObjectRecord::group_index, 4);
  f.engage();
  EXPECT_EQ(f.word(queued + QueuedRecord::target_tag), object_reference_tag);
  EXPECT_EQ(f.word(queued + QueuedRecord::target_value), enemy * OBJECT_RECORD_SIZE);
  EXPECT_EQ(f.t.c.eax, enemy * OBJECT_RECORD_SIZE);
  EXPECT_EQ(f.byte(f.group(4) + GroupRecord::target_object), engager);
}

// With bit 3 of +103 set, the same group reference twice: the second call
// ends at once.
TYPED_TEST(Engagement, AGroupAlreadyNamedEndsTheSecondCall) {
  using L = TypeParam;
  this->set_byte(this->e + ObjectRecord::flags103, 0x08);
  this->engage();
  ASSERT_TRUE(this->engaged());
  // The fields are put back to values that a full engagement would change, so whatever the second
  // call skips stays visible.
  this->set_byte(this->e + ObjectRecord::flags103, 0x08 | 0x20);
  this->set_byte(this->e + ObjectRecord::flags98, 0);
  this->set_byte(this->group(enemy_group) + GroupRecord::target_object, 99);
  const u32 esp = this->t.c.esp;
  this->engage();
  // The early end must leave the stack balanced like the full path.
  EXPECT_EQ(this->t.c.esp, esp);
  EXPECT_EQ(this->t.c.edi, queued);
  // The one release counted here belongs to the first call.
  EXPECT_EQ(this->calls_of(L::release_object_map_item_claim).size(), 1u);
  EXPECT_EQ(this->byte(this->e + ObjectRecord::flags103), 0x08 | 0x20);
  EXPECT_EQ(this->byte(this->e + ObjectRecord::flags98), 0);
  // 99 is overwritten, so the enemy's group is told before the matching reference ends the call.
  EXPECT_EQ(this->byte(this->group(enemy_group) + GroupRecord::target_object), engager);
}

// The announcement: an engaging object outside the view, not flagged yet,
// against an enemy not of kind 36 or 38. A local enemy's marked group
// raises the alert.
TYPED_TEST(Engagement, OffScreenEngagementsAreAnnounced) {
  using L = TypeParam;
  struct Case {
    bool on_screen;
    u8 flags103, enemy_kind, enemy_side;
    bool marked;
    bool announced, alert;
  };
  // Bit 0x80 is the flag that an engagement itself sets, so a repeated one is not announced again.
  // The alert does not depend on the view: the last two rows are on screen and differ only in the
  // mark.
  const Case cases[] = {
      {false, 0, 5, 2, false, true, false}, {true, 0, 5, 2, false, false, false},
      {false, 0x80, 5, 2, false, false, false}, {false, 0, 36, 2, false, false, false},
      {false, 0, 38, 2, false, false, false}, {true, 0, 5, 0, true, false, true},
      {true, 0, 5, 0, false, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.on_screen << " " << int(k.flags103) << " " << int(k.enemy_kind) << " "
                                      << int(k.enemy_side));
    Engagement<L> f;
    // The engager is on side 1, so making side 0 the local one lets the enemy, not the engager, be
    // the local player's object.
    f.put(L::local_player_side, u8{0});
    // Both answers are inverted because a clear carry means yes for these services.
    f.stub_carry(L::is_on_screen, !k.on_screen);
    f.stub_carry(L::is_group_marked, !k.marked);
    f.set_byte(f.e + ObjectRecord::flags103, k.flags103);
    f.set_byte(f.o + ObjectRecord::kind, k.enemy_kind);
    f.set_byte(f.o + ObjectRecord::side_flags, present_on_map | k.enemy_side);
    f.engage();
    ASSERT_EQ(f.calls_of(L::announce_side_event).size(), k.announced ? 1u : 0u);
    if (k.announced) {
      // The engager is passed in esi as well as ebp. engage() still expects the enemy in esi on
      // return, so the routine has to restore it.
      EXPECT_EQ(f.calls_of(L::announce_side_event)[0].esi, f.e);
      EXPECT_EQ(f.calls_of(L::announce_side_event)[0].ebp, f.e);
    }
    EXPECT_EQ(f.get(L::marked_group_alert_flag), k.alert ? 1 : 0);
    // The mark is looked up only when the enemy belongs to the local side.
    EXPECT_EQ(f.calls_of(L::is_group_marked).size(), k.enemy_side == 0 ? 1u : 0u);
  }
}

// Without a queued record the Windows release writes into its stand-in
// record, the DOS release writes no reference.
TYPED_TEST(Engagement, NoQueuedRecord) {
  using L = TypeParam;
  // Both 0 and all ones stand for no record, and neither stops the engagement.
  for (const u32 none : {0u, 0xFFFFFFFFu}) {
    Engagement<L> f;
    f.set_dword(f.e + ObjectRecord::queued_record, none);
    f.engage();
    EXPECT_TRUE(f.engaged());
    if constexpr (L::is_dos) {
      // The empty value itself comes back in edi, so a caller in this release still has to test
      // it.
      EXPECT_EQ(f.t.c.edi, none);
    } else {
      EXPECT_EQ(f.t.c.edi, L::empty_queued_record);
      EXPECT_EQ(f.word(L::empty_queued_record + QueuedRecord::target_tag), group_reference_tag);
    }
  }
}

TEST(EngagementStandIn, TheSecondWindowsEntryWritesIntoTheStandIn) {
  Engagement<Win> f;
  f.engage(Win::update_object_engagement_stand_in);
  EXPECT_TRUE(f.engaged());
  EXPECT_EQ(f.t.c.edi, Win::empty_queued_record);
  EXPECT_EQ(f.word(Win::empty_queued_record + QueuedRecord::target_tag), group_reference_tag);
  EXPECT_EQ(f.word(queued + QueuedRecord::target_tag), 0);
}

}  // namespace
}  // namespace kolv
