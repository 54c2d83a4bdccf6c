// The behaviour of armed objects: the scan's own ends, the second look at
// an ordered target before firing, and the Windows stand-in queued record.
#include <deque>
#include <vector>

#include "behaviour_fixture.h"

namespace kolv {
namespace {

using namespace testing::behaviour_values;
namespace B = BehaviourFields;

template <class L>
using ActionsPathsBehaviour = testing::BehaviourScene<L>;

TYPED_TEST_SUITE(ActionsPathsBehaviour, Releases);

// The scan (parity 0): an enemy out of range or no enemy at all leaves the
// facing alone; a taken enemy is faced in the scan direction as the search
// left it.
TYPED_TEST(ActionsPathsBehaviour, TheScanEndsAndTheDirectionItFaces) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 range;
    bool friendly;
    int advanced;
    u8 direction_after;
    bool compared, engaged;
  };
  const Case cases[] = {
      {"in range", 80, false, -1, 4, true, true},
      {"out of range", 79, false, -1, 2, false, false},
      {"a friend", 80, true, -1, 2, true, false},
      {"the search moved on", 80, false, 6, 6, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ActionsPathsBehaviour<L> f;
    f.put(L::frame_parity, u8{0});
    f.set_field(B::scan_direction, 3);
    f.set_field(B::range, k.range);
    f.friendly = k.friendly;
    f.advance_scan_to = k.advanced;
    f.behave();
    EXPECT_EQ(f.searched_directions, std::vector<u8>{4});
    EXPECT_EQ(f.field(ObjectRecord::direction), k.direction_after);
    EXPECT_EQ(f.count(L::compare_object_sides), k.compared ? 1u : 0u);
    EXPECT_EQ(f.count(L::update_object_engagement), k.engaged ? 1u : 0u);
    EXPECT_EQ(f.count(L::add_unit_to_id_list), k.engaged ? 1u : 0u);
  }
}

// Facing the ordered point, ready to fire: the action routine and the range
// test are asked once more, and either refusal ends the step unfired.
TYPED_TEST(ActionsPathsBehaviour, TheSecondLookBeforeFiring) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::deque<bool> acts, lost;
    bool engaged_named, fires;
  };
  const Case cases[] = {
      {"both agree", {false, false}, {false, false}, true, true},
      {"the action refuses", {false, true}, {false, false}, false, false},
      {"out of range", {false, false}, {false, true}, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ActionsPathsBehaviour<L> f;
    f.set_field(ObjectRecord::flags98, 0x08);
    f.put(L::engaged_target, 0x5555u);
    f.acts = k.acts;
    f.lost = k.lost;
    f.behave();
    EXPECT_EQ(f.count(L::update_object_action), 2u);
    // The second call starts from the launch point at the ordered point.
    const auto second = f.calls_of(L::update_object_action)[1];
    EXPECT_EQ(second.eax & 0xFFFF, 0x50u);
    EXPECT_EQ(second.ebx & 0xFFFF, 0x60u);
    EXPECT_EQ(second.ecx & 0xFFFF, queued_x);
    EXPECT_EQ(second.edx & 0xFFFF, queued_y);
    EXPECT_EQ(f.count(L::set_object_target_point), k.acts[1] ? 1u : 2u);
    EXPECT_EQ(f.get(L::engaged_target), k.engaged_named ? acted_on : 0x5555u);
    EXPECT_EQ(f.count(L::adjust_aim_point), k.fires ? 2u : 1u);
    EXPECT_EQ(f.count(L::engage_enemy_object), k.fires ? 1u : 0u);
    EXPECT_EQ(f.count(L::choose_random_object_variant), k.fires ? 1u : 0u);
    EXPECT_EQ(f.count(L::launch_object_shot), k.fires ? 1u : 0u);
    EXPECT_EQ(f.field(B::fire_delay), k.fires ? 70u : 0u);
    EXPECT_EQ(f.field(B::step_counter), 0u);
  }
}

// Windows: an object without a queued record takes the facings, the point
// and the fire rate from the stand-in record.
TEST(ActionsPathsBehaviourWin, TheStandInQueuedRecord) {
  using L = Win;
  for (const u32 none : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(none);
    // Firing at once: the stand-in's point is faced, its fire rate reloads.
    {
      ActionsPathsBehaviour<L> f;
      f.set_dword(f.object + ObjectRecord::queued_record, none);
      f.set_word(L::default_queued_record + 14, 0x0A0A);
      f.set_word(L::default_queued_record + 16, 0x0B0B);
      f.set_byte(L::default_queued_record + 32, 40);
      f.set_field(ObjectRecord::flags103, 0x20);
      f.aim = 5;
      f.behave();
      const auto turn = f.calls_of(L::direction_from_delta);
      ASSERT_EQ(turn.size(), 1u);
      EXPECT_EQ(turn[0].ecx & 0xFFFF, 0x0A0Au);
      EXPECT_EQ(turn[0].edx & 0xFFFF, 0x0B0Bu);
      EXPECT_EQ(f.field(ObjectRecord::direction), 5u);
      EXPECT_EQ(f.count(L::launch_object_shot), 1u);
      EXPECT_EQ(f.field(B::fire_delay), 60u);
    }
    // The facing search: the stand-in's facings decide the turn.
    {
      ActionsPathsBehaviour<L> f;
      f.set_dword(f.object + ObjectRecord::queued_record, none);
      f.set_byte(L::default_queued_record + 18, 0x0C);
      f.set_field(B::step_counter, 0);
      f.behave();
      EXPECT_EQ(f.field(ObjectRecord::direction), 3u);
      EXPECT_EQ(f.field(B::step_counter), 15u);
    }
  }
}

}  // namespace
}  // namespace kolv
