// One object taking another as its target: the paths around the range
// test, the pointer test outside a link game and the reference that is
// already there.
#include <functional>

#include "engagement_fixture.h"
#include "object_actions/object_action.h"
#include "object_orders/target_references.h"

namespace kolv {
namespace {

using namespace testing::engagement_values;

// Object 10 (side 1, mode 1, kind 5, group 3) engaging object 20 (side 2,
// group 8), on screen and in range, its group's action noted as 0x77; each
// engagement starts with the call record cleared.
template <class L>
class ActionsPathsEngaging : public testing::EngagementScene<L> {
 public:
  ActionsPathsEngaging() { this->put(L::engaging_group_action, u8{0x77}); }
  void engage() {
    this->t.forget_calls();
    testing::EngagementScene<L>::engage();
  }
};

TYPED_TEST_SUITE(ActionsPathsEngaging, Releases);

// The group's action is noted once the kind test is passed, whatever
// follows; action 1 is tested for range unless the exemption is on.
TYPED_TEST(ActionsPathsEngaging, TheGroupsActionAndTheRangeTest) {
  using L = TypeParam;
  using F = ActionsPathsEngaging<L>;
  struct Case {
    const char* name;
    std::function<void(F&)> setup;
    u8 action;
    bool range_tested, engages;
    int noted;  // the group action noted; -1: left alone
  };
  const Case cases[] = {
      {"action 1", [](F&) {}, 1, true, true, 1},
      {"action 1 out of range", [](F& f) { f.stub_carry(L::is_working_point_in_range, true); }, 1, true, false, 1},
      {"action 1 exempt", [](F& f) { f.put(L::range_exempt_flag, u8{1}); }, 1, false, true, 1},
      {"action 2 exempt out of range", [](F& f) {
         f.put(L::range_exempt_flag, u8{1});
         f.stub_carry(L::is_working_point_in_range, true);
       }, 2, true, false, 2},
      {"action 0 in mode 0", [](F& f) { f.set_byte(f.e + ObjectRecord::mode, 0); }, 0, false, false, 0},
      {"action 3 in mode 4", [](F& f) { f.set_byte(f.e + ObjectRecord::mode, 4); }, 3, true, false, 3},
      {"allies", [](F& f) { f.set_byte(f.o + ObjectRecord::side_flags, present_on_map | 1); }, 3, false, false, -1},
      {"kind 36", [](F& f) { f.set_byte(f.e + ObjectRecord::kind, 36); }, 3, false, false, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    F f;
    k.setup(f);
    f.set_byte(f.group(engager_group) + GroupRecord::target_set, k.action);
    f.engage();
    EXPECT_EQ(f.calls_of(L::is_working_point_in_range).size(), k.range_tested ? 1u : 0u);
    EXPECT_EQ(f.engaged(), k.engages);
    EXPECT_EQ(f.get(L::engaging_group_action), k.noted < 0 ? 0x77u : static_cast<u32>(k.noted));
    if (!k.engages) {
      // Nothing of the engagement itself.
      EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::target_object), 255u);
      EXPECT_EQ(f.word(queued + QueuedRecord::target_tag), 0u);
      EXPECT_EQ(f.byte(f.e + ObjectRecord::flags103), 0u);
      EXPECT_EQ(f.byte(f.e + ObjectRecord::flags98), 0u);
    }
  }
}

// Outside a link game the engaging record itself is tested; a zero answer
// ends the call before the group's countdown is looked at.
TYPED_TEST(ActionsPathsEngaging, ThePointerTestOutsideALinkGame) {
  using L = TypeParam;
  struct Case {
    u8 linked;
    bool zero;
    bool tested, engages;
  };
  for (const Case k : {Case{0, false, true, true}, Case{0, true, true, false}, Case{1, true, false, true}}) {
    SCOPED_TRACE(::testing::Message() << int(k.linked) << " " << k.zero);
    ActionsPathsEngaging<L> f;
    f.put(L::link_game_flag, k.linked);
    f.set_byte(f.e + 108, 90);
    f.stub(L::test_object_pointer, {.body = [&k](CpuState& c) {
                                      c.zf = k.zero;
                                      c.cf = false;
                                      c.of = false;
                                    },
                                    .kept = recomp::testing::kept_registers::all});
    f.engage();
    const auto tested = f.calls_of(L::test_object_pointer);
    ASSERT_EQ(tested.size(), k.tested ? 1u : 0u);
    if (k.tested) {
      EXPECT_EQ(tested[0].ebp, f.e);
    }
    EXPECT_EQ(f.engaged(), k.engages);
  }
}

// A group reference already in the queued record ends the call only with
// bit 3 of +103 set and only when it names the enemy's group.
TYPED_TEST(ActionsPathsEngaging, OnlyTheSameGroupReferenceEndsTheCall) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 flags103;
    u16 tag, value;
    bool ends;
  };
  const Case cases[] = {
      {"same group, checked", 0x08, group_reference_tag, enemy_group * GROUP_RECORD_SIZE, true},
      {"same group, unchecked", 0x00, group_reference_tag, enemy_group * GROUP_RECORD_SIZE, false},
      {"other group, checked", 0x08, group_reference_tag, 2 * GROUP_RECORD_SIZE, false},
      {"object reference of the same value, checked", 0x08, object_reference_tag, enemy_group * GROUP_RECORD_SIZE,
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ActionsPathsEngaging<L> f;
    f.set_byte(f.e + ObjectRecord::flags103, k.flags103 | 0x20);
    f.set_word(queued + QueuedRecord::target_tag, k.tag);
    f.set_word(queued + QueuedRecord::target_value, k.value);
    f.engage();
    EXPECT_EQ(f.engaged(), !k.ends);
    // The enemy's group learns who engages it either way.
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::target_object), engager);
    EXPECT_EQ(f.byte(f.group(enemy_group) + GroupRecord::last_attacker), engager);
    EXPECT_EQ(f.t.c.edi, queued);
    EXPECT_EQ(f.word(queued + QueuedRecord::target_tag), k.ends ? k.tag : group_reference_tag);
    EXPECT_EQ(f.word(queued + QueuedRecord::target_value), enemy_group * GROUP_RECORD_SIZE);
    if (k.ends) {
      EXPECT_EQ(f.byte(f.e + ObjectRecord::flags103), 0x28u);
      EXPECT_EQ(f.byte(f.e + ObjectRecord::flags98), 0u);
      EXPECT_TRUE(f.calls_of(L::is_on_screen).empty());
    } else {
      EXPECT_EQ(f.byte(f.e + ObjectRecord::flags103), k.flags103 | 0x80);
      EXPECT_EQ(f.byte(f.e + ObjectRecord::flags98), 0x08u);
    }
  }
}

}  // namespace
}  // namespace kolv
