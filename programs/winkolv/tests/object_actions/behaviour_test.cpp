/*
 * Runs the object behaviour routine on a staged scene and checks the fields it leaves and the
 * service calls it makes, for the releases listed in Releases. The tests follow its branches: the
 * start-up delay, an immediate shot, the search for an enemy, the engagement, and the ordered
 * action with its turn, shot and lost target. Each case builds a fresh scene, writes its fields,
 * calls behave() or run() and then reads fields and recorded registers, so no case leans on
 * another. The step counter, search pause and reload delay decide whether a call searches, turns
 * or fires.
 */
#include <deque>
#include <string>
#include <vector>

#include "behaviour_fixture.h"

namespace kolv {
namespace {

using namespace testing::behaviour_values;
namespace B = BehaviourFields;

template <class L>
using Behaviour = testing::BehaviourScene<L>;

TYPED_TEST_SUITE(Behaviour, Releases);

// The delay 5 becomes 6 without acting, 6 jumps to 0xFFFF and acts, and 0xFFFF stays put and acts
// again. 0xFFFE is merely counted up to 0xFFFF and does not act on that call.
TYPED_TEST(Behaviour, TheStartUpDelay) {
  using L = TypeParam;
  struct Case {
    u16 before, after;
    bool behaves;
  };
  const Case cases[] = {{5, 6, false}, {6, 0xFFFF, true}, {0xFFFF, 0xFFFF, true}, {0xFFFE, 0xFFFF, false}, {0, 1, false}};
  for (const Case& k : cases) {
    Behaviour<L> f;
    f.set_word(f.object + B::behaviour_delay, k.before);
    f.behave();
    EXPECT_EQ(f.word(f.object + B::behaviour_delay), k.after) << k.before;
    // The pointer test serves as the sign that the call got past the delay.
    EXPECT_EQ(f.count(L::test_object_pointer), k.behaves ? 1u : 0u) << k.before;
  }
}

// Bit 0x20 of flags103 asks for a shot without a search. The call uses the bit up even when the
// reload delay blocks the shot, and sets the search pause to 4 either way; bit 0 survives, so 0x21
// becomes 0x01.
TYPED_TEST(Behaviour, FiringAtOnce) {
  using L = TypeParam;
  for (const u8 delay : {0, 9}) {
    Behaviour<L> f;
    f.set_field(ObjectRecord::flags103, 0x21);
    f.set_field(B::fire_delay, delay);
    f.set_field(B::search_delay, 0);
    f.aim = 5;
    f.behave();
    EXPECT_EQ(f.field(ObjectRecord::flags103), 0x01u);
    EXPECT_EQ(f.field(B::search_delay), 4u);
    // While reloading, the request is simply dropped: no service is called, the facing stays 2
    // although the aim is 5, and this path does not count the delay down.
    if (delay != 0) {
      EXPECT_TRUE(f.calls().empty());
      EXPECT_EQ(f.field(ObjectRecord::direction), 2u);
      EXPECT_EQ(f.field(B::fire_delay), delay);
      continue;
    }
    const auto turn = f.calls_of(L::direction_from_delta);
    ASSERT_EQ(turn.size(), 1u);
    // The bearing starts from the object's point plus an offset: 0x100 + 14 = 0x10E and 0x200 + 12
    // = 0x20C.
    EXPECT_EQ(turn[0].eax & 0xFFFF, 0x10Eu);
    EXPECT_EQ(turn[0].ebx & 0xFFFF, 0x20Cu);
    EXPECT_EQ(turn[0].ecx & 0xFFFF, queued_x);
    EXPECT_EQ(turn[0].edx & 0xFFFF, queued_y);
    // The facing goes straight from 2 to 5, unlike the ordered action, which turns one step at a
    // time.
    EXPECT_EQ(f.field(ObjectRecord::direction), 5u);
    EXPECT_EQ(f.fired_values(), std::vector<u32>{33});
    EXPECT_EQ(f.field(B::fire_delay), 70u);  // 100 - the fire rate
    EXPECT_EQ(f.count(L::scale_object_value_by_setting), L::is_dos ? 0u : 1u);
    EXPECT_EQ(f.count(L::test_object_pointer), 0u);
  }
}

// The facing search: the search pause, the turn to an allowed facing and
// the range test.
TYPED_TEST(Behaviour, TheFacingSearch) {
  using L = TypeParam;
  struct Case {
    std::string name;
    u8 mask, step, pause, range;
    u8 direction, step_after, pause_after;
    bool searched, engaged;
  };
  // Bit n of the mask allows facing n. A running step counter only drops by one. At 0, facing 2
  // with mask 0x0C turns to 3 and the counter restarts at 15. Mask 0x41 allows only 0 and 6, so
  // the object passes through 3, the counter becomes 0xFF and no search is made. Mask 0 keeps the
  // facing and still searches.
  const Case cases[] = {
      {"counting", 0x04, 5, 0, 80, 2, 4, 0, true, true},
      {"paused", 0x04, 5, 2, 80, 2, 4, 1, false, false},
      {"own facing only", 0x04, 0, 0, 80, 2, 15, 0, true, true},
      {"no facing allowed", 0x00, 0, 0, 80, 2, 15, 0, true, true},
      {"turns to an allowed facing", 0x0C, 0, 0, 80, 3, 15, 0, true, true},
      {"turning on", 0x41, 0, 0, 80, 3, 0xFF, 0, false, false},
      {"out of range", 0x04, 5, 0, 79, 2, 4, 0, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Behaviour<L> f;
    f.set_byte(queued + 18, k.mask);
    f.set_field(B::step_counter, k.step);
    f.set_field(B::search_delay, k.pause);
    f.set_field(B::range, k.range);
    f.behave();
    EXPECT_EQ(f.field(ObjectRecord::direction), k.direction);
    EXPECT_EQ(f.field(B::step_counter), k.step_after);
    EXPECT_EQ(f.field(B::search_delay), k.pause_after);
    // The pause holds back the search but not the step counter: pause 2 becomes 1 while step 5
    // still becomes 4.
    EXPECT_EQ(f.count(L::find_enemy_in_facing_sector), k.searched ? 1u : 0u);
    // A range of 80 just reaches the scene's enemy and 79 does not, although the search has
    // already found it.
    EXPECT_EQ(f.count(L::update_object_engagement), k.engaged ? 1u : 0u);
  }
  // No enemy, or a friend: nothing more.
  for (const bool friendly : {false, true}) {
    Behaviour<L> f;
    // Index 255 is the search's answer for no enemy, and then no sides are compared. A friend is
    // dropped only after the comparison.
    f.found = friendly ? enemy_index : 255;
    f.friendly = friendly;
    f.set_field(B::step_counter, 5);
    f.behave();
    EXPECT_EQ(f.count(L::compare_object_sides), friendly ? 1u : 0u);
    EXPECT_EQ(f.count(L::add_unit_to_id_list), 0u);
  }
}

// With frame parity 0 the call searches along the scan direction, not along the facing. The
// direction moves on by one before the search and wraps within 0 to 7, so 7 becomes 0.
TYPED_TEST(Behaviour, TheScan) {
  using L = TypeParam;
  for (const bool found : {false, true}) {
    Behaviour<L> f;
    f.put(L::frame_parity, u8{0});
    f.set_field(B::scan_direction, 7);
    f.found = found ? enemy_index : 255;
    f.behave();
    EXPECT_EQ(f.field(B::scan_direction), 0u);
    EXPECT_EQ(f.searched_directions, std::vector<u8>{0});
    // The object takes over the scanned direction only if an enemy was found there; an empty scan
    // leaves it facing 2.
    EXPECT_EQ(f.field(ObjectRecord::direction), found ? 0u : 2u);
    EXPECT_EQ(f.count(L::update_object_engagement), found ? 1u : 0u);
  }
}

// The engagement: the aim point, the spread by accuracy and the fire cycle.
TYPED_TEST(Behaviour, TheEngagement) {
  using L = TypeParam;
  struct Case {
    u8 accuracy;
    u16 spread;
    u8 delay;
  };
  // The spreads fit (128 - a) / 4, where a is the accuracy plus a quarter of itself, kept in a
  // byte. 40 gives a = 50 and 78 / 4 = 19. 110 gives 137, which is past 128 and ends as 0. 210
  // gives 262, which wraps to 6, so 122 / 4 = 30.
  const Case cases[] = {{40, 19, 0}, {100, 0, 0}, {110, 0, 5}, {210, 30, 0}, {0, 32, 0}, {220, 27, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.accuracy));
    Behaviour<L> f;
    f.set_field(B::accuracy, k.accuracy);
    f.set_field(B::fire_delay, k.delay);
    f.set_field(B::step_counter, 5);
    // Set beforehand so that the zero read afterwards shows that the call clears it.
    f.put(L::aim_adjusted_flag, u8{1});
    f.aim = 6;
    f.behave();
    EXPECT_EQ(f.calls_of(L::update_object_engagement)[0].esi, f.target);
    EXPECT_EQ(f.get(L::engaged_target), f.target);
    EXPECT_EQ(f.get(L::attack_value_copy), 33u);
    EXPECT_EQ(f.get(L::aim_adjusted_flag), 0u);
    const auto aim = f.calls_of(L::adjust_aim_point);
    ASSERT_EQ(aim.size(), 1u);
    EXPECT_EQ(aim[0].esi, f.target);
    EXPECT_EQ(aim[0].ecx & 0xFFFF, 0x300u);
    EXPECT_EQ(aim[0].edx & 0xFFFF, 0x40Cu);
    const auto spread = f.calls_of(L::choose_random_object_variant);
    ASSERT_EQ(spread.size(), 1u);
    EXPECT_EQ(spread[0].edi & 0xFFFF, k.spread);
    // Only the low word of edi takes the spread; the high word is still that of the queued
    // record's address.
    EXPECT_EQ(spread[0].edi >> 16, queued >> 16);
    EXPECT_EQ(spread[0].eax & 0xFFFF, 0x50u);
    // The bearing to the target is kept apart from the facing: the aim direction becomes 6 while
    // the object still faces 2.
    EXPECT_EQ(f.field(B::aim_direction), 6u);
    EXPECT_EQ(f.field(ObjectRecord::direction), 2u);
    // A running reload delay holds back only the shot. The target, the aim point and the spread
    // checked above are worked out all the same.
    if (k.delay != 0) {
      EXPECT_EQ(f.count(L::engage_enemy_object), 0u);
      EXPECT_TRUE(f.fired_values().empty());
      EXPECT_EQ(f.field(B::fire_delay), k.delay);
    } else {
      EXPECT_EQ(f.calls_of(L::engage_enemy_object)[0].esi, f.target);
      EXPECT_EQ(f.fired_values(), std::vector<u32>{33});
      EXPECT_EQ(f.field(B::fire_delay), 70u);
    }
  }
}

TYPED_TEST(Behaviour, TheOrderedActionIsPaced) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 link, link_mode, step;
    u8 countdown, countdown_after, step_after;
    bool acts;
  };
  // In link play, mode byte 1 holds both counters still and 2 lets the object act. Outside it, the
  // step counter must have reached 0. Acting takes one from the countdown at +20, so 5 becomes 4
  // and 1 becomes 0.
  const Case cases[] = {
      {"linked, not acting", 1, 1, 0, 5, 5, 0, false},
      {"linked, acting", 1, 2, 0, 5, 4, 0, true},
      {"counting", 0, 0, 3, 0, 0, 2, false},
      {"due", 0, 0, 0, 1, 0, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Behaviour<L> f;
    f.set_field(ObjectRecord::side_flags, 0x10 | 1 | 4);
    f.put(L::link_play_active, k.link);
    f.put(L::link_mode_byte, k.link_mode);
    f.set_field(B::step_counter, k.step);
    f.set_byte(queued + 20, k.countdown);
    f.acts = {true};
    f.behave();
    EXPECT_EQ(f.byte(queued + 20), k.countdown_after);
    EXPECT_EQ(f.field(B::step_counter), k.step_after);
    const auto act = f.calls_of(L::update_object_action);
    ASSERT_EQ(act.size(), k.acts ? 1u : 0u);
    if (k.acts) {
      EXPECT_EQ(act[0].eax & 0xFFFF, 0x100u);
      EXPECT_EQ(act[0].ebx & 0xFFFF, 0x200u);
      EXPECT_EQ(act[0].ecx & 0xFFFF, queued_x);
      EXPECT_EQ(act[0].edx & 0xFFFF, queued_y);
      EXPECT_EQ(act[0].edi, queued);
      EXPECT_EQ(f.get(L::attack_value_copy), 33u);
    }
    // The order takes the place of the facing search, even on calls where the object does not act.
    EXPECT_EQ(f.count(L::find_enemy_in_facing_sector), 0u);
  }
}

TYPED_TEST(Behaviour, TheOrderedActionTurnsThenFires) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u8 aim, direction, parity, delay;
    u8 direction_after, step_after;
    bool fires;
  };
  // Each turn is one step round the eight facings and sets the step counter to 2. A target exactly
  // four steps away is approached downwards, so 6 towards 2 gives 5 and 2 towards 6 gives 1. Only
  // an object already facing its target can fire.
  const Case cases[] = {
      {"turn down", 2, 6, 0xFF, 0, 5, 2, false},
      {"half turn", 6, 2, 0xFF, 0, 1, 2, false},
      {"turn up", 3, 2, 0xFF, 0, 3, 2, false},
      {"wrap", 0, 7, 0xFF, 0, 0, 2, false},
      {"no turn on a zero tick", 3, 2, 0, 0, 2, 0, false},
      {"facing, reloading", 2, 2, 0xFF, 4, 2, 0, false},
      {"facing", 2, 2, 0xFF, 0, 2, 0, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Behaviour<L> f;
    f.set_field(ObjectRecord::flags98, 0x08);
    f.set_field(ObjectRecord::direction, k.direction);
    f.set_field(B::fire_delay, k.delay);
    f.put(L::frame_parity, k.parity);
    f.aim = k.aim;
    f.behave();
    EXPECT_EQ(f.field(ObjectRecord::direction), k.direction_after);
    EXPECT_EQ(f.field(B::step_counter), k.step_after);
    // The aim point is saved whether or not the object fires; a later call that loses its target
    // while reloading turns towards it.
    EXPECT_EQ(f.get(L::saved_aim_x), 0x700u);
    EXPECT_EQ(f.get(L::saved_aim_y), 0x800u);
    // The turn aims from the object's point moved by (14, 12).
    const auto turn = f.calls_of(L::direction_from_delta)[0];
    EXPECT_EQ(turn.eax & 0xFFFF, 0x10Eu);
    EXPECT_EQ(turn.ebx & 0xFFFF, 0x20Cu);
    EXPECT_EQ(turn.ecx & 0xFFFF, 0x700u);
    // A shot asks the action service a second time.
    EXPECT_EQ(f.count(L::update_object_action), k.fires ? 2u : 1u);
    EXPECT_EQ(f.fired_values(), k.fires ? std::vector<u32>{33} : std::vector<u32>{});
    if (k.fires) {
      EXPECT_EQ(f.get(L::engaged_target), 0x1234u);
      const auto aims = f.calls_of(L::adjust_aim_point);
      ASSERT_EQ(aims.size(), 2u);
      EXPECT_EQ(aims[1].esi, 0x1234u);
      // The shot is aimed 8 past the saved y: 0x800 + 8 = 0x808.
      EXPECT_EQ(aims[1].edx & 0xFFFF, 0x808u);
      EXPECT_EQ(f.calls_of(L::choose_random_object_variant)[0].edi & 0xFFFF, 19u);
      EXPECT_EQ(f.field(B::fire_delay), 70u);
    }
  }
}

// A checked order fires without the accuracy bonus; a fire rate above 100
// wraps the reload.
TYPED_TEST(Behaviour, ACheckedOrderFiresWithoutTheBonus) {
  using L = TypeParam;
  Behaviour<L> f;
  f.set_field(ObjectRecord::flags103, 0x80);
  f.set_field(B::accuracy, 200);
  f.set_byte(queued + 32, 110);
  f.behave();
  ASSERT_EQ(f.fired_values(), std::vector<u32>{33});
  // Without the bonus nothing holds the result at 0: 128 - 200 = -72, which is 0xFFB8 as a word,
  // and a quarter of that is 16366.
  EXPECT_EQ(f.calls_of(L::choose_random_object_variant)[0].edi & 0xFFFF, 16366u);
  // The byte at +32 is the fire rate: 100 - 110 = -10, stored as 246 in a byte.
  EXPECT_EQ(f.field(B::fire_delay), 246u);  // the rescaling stands in as a stub
}

TYPED_TEST(Behaviour, ALostTargetPoint) {
  using L = TypeParam;
  // A checked order is abandoned.
  {
    Behaviour<L> f;
    // Each flag field also carries bits that must survive, to show that only the order's own bit
    // goes: 0x81 and 0x09 become 0x01, and 0x15 becomes 0x05.
    f.set_field(ObjectRecord::flags103, 0x81);
    f.set_field(ObjectRecord::flags98, 0x09);
    f.set_field(ObjectRecord::side_flags, 0x15);
    f.set_field(ObjectRecord::action_sequence, 3);
    f.lost = {true};
    f.behave();
    EXPECT_EQ(f.field(ObjectRecord::flags103), 0x01u);
    EXPECT_EQ(f.field(ObjectRecord::flags98), 0x01u);
    EXPECT_EQ(f.field(ObjectRecord::side_flags), 0x05u);
    EXPECT_EQ(f.field(ObjectRecord::action_sequence), 0u);
    EXPECT_EQ(f.count(L::start_new_action), 1u);
    EXPECT_EQ(f.count(L::adjust_aim_point), 0u);
    EXPECT_EQ(f.count(L::direction_from_delta), 0u);
  }
  // Otherwise the object turns towards the point it was given, or the saved
  // one while reloading.
  for (const u8 delay : {0, 6}) {
    Behaviour<L> f;
    f.set_field(ObjectRecord::flags98, 0x08);
    f.set_field(B::fire_delay, delay);
    f.put(L::saved_aim_x, u16{0x111});
    f.put(L::saved_aim_y, u16{0x222});
    f.lost = {true};
    f.behave();
    EXPECT_EQ(f.count(L::adjust_aim_point), delay == 0 ? 1u : 0u);
    EXPECT_EQ(f.calls_of(L::direction_from_delta)[0].ecx & 0xFFFF, delay != 0 ? 0x111u : 0x700u);
    // A lost point is not saved, so 0x111 stays in both rounds, even when the turn itself used
    // 0x700.
    EXPECT_EQ(f.get(L::saved_aim_x), 0x111u);
  }
}

TYPED_TEST(Behaviour, TheOtherEntries) {
  using L = TypeParam;
  // The branch not taken is never instantiated, so each entry needs to exist only in the release
  // type that has it.
  if constexpr (L::is_dos) {
    // Fires at the point of a handed record, reloading from its own.
    constexpr u32 handed = 0x02000100;
    for (const bool told : {false, true}) {
      Behaviour<L> f;
      f.set_field(ObjectRecord::flags103, told ? 0x20 : 0);
      f.set_field(B::search_delay, 9);
      f.set_word(handed + 14, 0x0A00);
      f.set_word(handed + 16, 0x0B00);
      // This entry takes the record with the point in edi and the firing object in ebp; the
      // point's x is read from +14.
      f.t.c.edi = handed;
      f.t.c.ebp = f.object;
      f.run(L::fire_at_handed_record);
      EXPECT_EQ(f.byte(handed + 19), told ? 8u : 0u);
      EXPECT_EQ(f.byte(handed + 20), told ? 8u : 0u);
      // The pause keeps its 9 here, whereas the same request through behave() sets it to 4.
      EXPECT_EQ(f.field(B::search_delay), 9u);
      EXPECT_EQ(f.fired_values().size(), told ? 1u : 0u);
      if (told) {
        EXPECT_EQ(f.calls_of(L::direction_from_delta)[0].ecx & 0xFFFF, 0x0A00u);
        EXPECT_EQ(f.field(B::fire_delay), 70u);
      }
    }
  } else {
    // The test of a lost target point on its own.
    Behaviour<L> f;
    f.set_field(ObjectRecord::flags103, 0x80);
    f.behave(L::test_ordered_action_lost);
    // Comparing the whole call list shows that abandoning the order calls nothing but
    // start_new_action.
    EXPECT_EQ(f.calls(), std::vector<u32>{L::start_new_action.address});
    Behaviour<L> g;
    g.aim = 4;
    auto& c = g.t.c;
    g.t.forget_calls();
    c.ebp = g.object;
    // Without bit 0x80 in flags103 the entry turns the object instead. The point to turn towards
    // comes in ecx and edx, and with the aim at 4 the facing moves one step, from 2 to 3.
    c.eax = 0x100;
    c.ebx = 0x200;
    c.ecx = 0x300;
    c.edx = 0x400;
    g.run(L::test_ordered_action_lost);
    EXPECT_EQ(g.calls_of(L::direction_from_delta)[0].ecx & 0xFFFF, 0x300u);
    EXPECT_EQ(g.field(ObjectRecord::direction), 3u);
  }
}

}  // namespace
}  // namespace kolv
