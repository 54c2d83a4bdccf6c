// The link set-up screen's rows: the hover looks and their guards, the
// per-frame clearing, the player count arrows with their map walk, and the
// reply button with the fixed link texts.
#include "front_end_screens/link_rows.h"

#include "link_screen_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class LinkRowsTest : public ::testing::Test {};
TYPED_TEST_SUITE(LinkRowsTest, Releases);

template <class L>
recomp::Routine hover_routine(u32 row) {
  // Indexed by the row's place in the row states. The row must be 0 to 3, since nothing here
  // checks it.
  const recomp::Routine routines[] = {L::hover_link_row_0, L::hover_link_row_1, L::hover_link_row_2,
                                      L::hover_link_row_3};
  return routines[row];
}

TYPED_TEST(LinkRowsTest, HoverLightsOnlyItsRowAndTheMapRowAloneOnSideZeroWhileLinked) {
  using L = TypeParam;
  struct Case {
    u8 connected, side, entry;
    bool lights_map_row, lights_other_rows;
  };
  // The text entry flag is decisive: when non-zero, no row lights. After that, a link that is down
  // lights each row, and a link that is up leaves the map row alone, and that for side 0.
  const Case cases[] = {
      {0, 0, 0, true, true},   {0, 2, 0, true, true},    // link down: every row, any side
      {1, 0, 0, true, false},  {1, 3, 0, false, false},  // link up: the map row on side 0 only
      {0, 0, 1, false, false}, {1, 0, 4, false, false},  // a text field takes the keys: none
  };
  for (const Case& k : cases) {
    for (u32 row = 0; row < 4; ++row) {
      LinkScreen<L> h;
      h.put(L::link_connected_flag, k.connected);
      h.put(L::local_player_side, k.side);
      h.put(L::text_entry_flag, k.entry);
      h.put(L::hotspot_hit_flag, 0);
      // A start value of 7 tells the two outcomes apart: a hover that acts clears the other three
      // rows to 0, while one that is held back leaves the four sevens.
      h.set_looks(7);
      h.t.poison_registers();
      const CpuState before = h.t.c;
      h.run(hover_routine<L>(row));
      // Row 1 is the map row, the one row that still answers side 0 while linked.
      const bool lit = row == 1 ? k.lights_map_row : k.lights_other_rows;
      std::array<u8, 4> expected{7, 7, 7, 7};
      if (lit) {
        expected = {0, 0, 0, 0};
        expected[row] = 1;
      }
      EXPECT_EQ(h.looks(), expected) << "row " << row << " connected " << int(k.connected) << " side " << int(k.side);
      EXPECT_EQ(h.get(L::hotspot_hit_flag), lit ? 1 : 0);
      h.expect_registers_kept(before);
      EXPECT_TRUE(h.calls().empty());
    }
  }
}

TEST(LinkRowsDos, ClearingPutsTheLooksBackOnlyAfterAHoverAndAlwaysLowersTheFlag) {
  // The value 2 shows that any non-zero flag counts as a hover, not just the 1 that the hover
  // routines write.
  for (const u8 hit : {0, 1, 2}) {
    LinkScreen<Dos> h;
    h.set_looks(3);
    h.put(Dos::hotspot_hit_flag, hit);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(Dos::clear_link_row_states);
    // Without a hover the looks keep their 3, so a look set by other code lasts until a frame in
    // which a row was hit.
    const u8 look = hit != 0 ? 0 : 3;
    EXPECT_EQ(h.looks(), (std::array<u8, 4>{look, look, look, look}));
    EXPECT_EQ(h.get(Dos::hotspot_hit_flag), 0);
    h.expect_registers_kept(before);
  }
}

// The arrows with every map usable: the count's step, the look and the pair.
TYPED_TEST(LinkRowsTest, PlayerCountArrowsStepThroughTwoToFourAndWrap) {
  using L = TypeParam;
  struct Case {
    u8 count;
    bool forward;
    u8 result;
  };
  // Back takes one off and turns a result of 1 into 4; forward adds one and turns 5 into 2. The
  // wrap tests for equality, so 0 going back underflows the byte to 255, and 5 going forward
  // becomes 6.
  const Case cases[] = {
      {2, false, 4}, {4, true, 2}, {3, true, 4}, {3, false, 2}, {2, true, 3}, {4, false, 3},
      // Counts from the settings file outside 2..4 wrap only at 1 and 5.
      {0, false, 255}, {0, true, 1}, {5, false, 4}, {5, true, 6},
  };
  for (const Case& k : cases) {
    LinkScreen<L> h;
    h.put(L::network_player_count, k.count);
    h.put(L::link_map_choice, 3);
    // Each possible count, 255 included, gets a full list, so the first lookup finds a map and the
    // choice stays at 3.
    for (u32 n = 0; n < 256; ++n) h.map_lists[static_cast<u8>(n)] = {1, 2, 3, 4, 5, 6, 7, 8};
    if constexpr (!L::is_dos) h.set_byte(L::level_available_flags + 0x21, 1);
    h.t.poison_registers();
    if constexpr (!L::is_dos) h.t.c.eax = 0x21;  // the level the lookup leaves in AL
    const CpuState before = h.t.c;
    h.run(k.forward ? L::select_next_link_player_count : L::select_previous_link_player_count);
    EXPECT_EQ(h.get(L::network_player_count), k.result) << int(k.count) << (k.forward ? " forward" : " back");
    // Byte 2 is the player count row: 2 is the look of the forward arrow, 3 that of the back
    // arrow.
    EXPECT_EQ(h.byte(L::link_row_states + 2), k.forward ? 2 : 3);
    EXPECT_EQ(h.get(L::link_map_choice), 3);
    EXPECT_EQ(h.effects(), (std::vector<u32>{31, 32}));
    EXPECT_EQ(h.calls_of(LinkScreen<L>::map_lookup).size(), 1u);
    if constexpr (L::is_dos) {
      // The count replaces AL alone; the upper bytes still hold the list address that the lookup
      // left there, and EBX the choice it looked up.
      EXPECT_EQ(h.t.c.eax, LinkScreen<L>::list_address | k.result);
      EXPECT_EQ(h.t.c.ebx, 3u);
      EXPECT_EQ(h.t.c.edx, before.edx);
    } else {
      // Here the count fills the whole of EAX, and the other registers come back unchanged.
      EXPECT_EQ(h.t.c.eax, k.result);
      h.expect_registers_kept(before, kept_registers::eax);
    }
  }
}

TEST(LinkRowsDos, AMoveToAnotherCountWalksBackToTheFirstMapItsListHolds) {
  LinkScreen<Dos> h;
  h.put(Dos::network_player_count, 2);
  h.put(Dos::link_map_choice, 5);
  // 255 marks an empty entry. The walk starts at the present choice, 5, and steps down through 4
  // and 3 to entry 2.
  h.map_lists[3] = {9, 255, 12, 255, 255, 255, 255, 255};
  h.run(Dos::select_next_link_player_count);
  EXPECT_EQ(h.get(Dos::network_player_count), 3);
  EXPECT_EQ(h.get(Dos::link_map_choice), 2);
  EXPECT_EQ(h.calls_of(LinkScreen<Dos>::map_lookup).size(), 4u);  // entries 5, 4, 3 empty, 2 holds 12
  EXPECT_EQ(recomp::al(h.t.c), 3);
  EXPECT_EQ(h.t.c.eax & 0xFFFFFF00u, LinkScreen<Dos>::list_address);
  EXPECT_EQ(h.t.c.ebx, 2u);
}

// The DOS walk has no limit of its own: it goes on stepping back for as
// long as the lookup finds the entries empty (here a lookup that answers 255
// the first n times, as for a count whose list the settings file gave no
// map), past a whole round of the list.
TEST(LinkRowsDos, TheWalkGoesOnUntilAnEntryHoldsAMap) {
  struct Case {
    u8 count;
    bool forward;
    u8 choice;
    u32 empty_lookups;
    u8 chosen;
  };
  // The choice steps down modulo 8 once for each empty answer: 6 - 8 comes back to 6, 2 - 9 gives
  // 1, 0 - 12 gives 4 and 200 - 20 = 180 gives 4. A choice far outside the list is thus brought
  // into it by the first step.
  const Case cases[] = {{5, true, 6, 8, 6}, {0, false, 2, 9, 1}, {3, true, 0, 12, 4}, {4, false, 200, 20, 4}};
  for (const Case& k : cases) {
    LinkScreen<Dos> h;
    u32 lookups = 0;
    // Replaces the list-based lookup by one that answers by call count, so a walk can be made
    // longer than the eight entries of a list.
    h.stub(LinkScreen<Dos>::map_lookup,
           {.body =
                [&](CpuState& c) {
                  c.eax = LinkScreen<Dos>::list_address | (++lookups <= k.empty_lookups ? 0xFFu : 0x21u);
                  c.ebx = h.get(Dos::link_map_choice);
                },
            .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
    h.put(Dos::network_player_count, k.count);
    h.put(Dos::link_map_choice, k.choice);
    h.run(k.forward ? Dos::select_next_link_player_count : Dos::select_previous_link_player_count);
    // One lookup for each empty answer and one more for the answer that ends the walk.
    EXPECT_EQ(lookups, k.empty_lookups + 1) << int(k.count);
    EXPECT_EQ(h.get(Dos::link_map_choice), k.chosen) << int(k.count);
    EXPECT_EQ(recomp::al(h.t.c), h.get(Dos::network_player_count));
  }
}

TEST(LinkRowsWin, TheWindowsWalkTestsTheLevelItWasEnteredWithAndGivesUpAfterSixtyFourTries) {
  struct Case {
    u8 entry_al, available;
    unsigned lookups;
  };
  // The walk tests the AL it was entered with. Level 7 ends it at once when available and uses up
  // the tries when not; 255 counts as empty even with its flag set.
  for (const Case& k : {Case{7, 1, 1}, Case{7, 0, win_map_walk_tries}, Case{255, 1, win_map_walk_tries}}) {
    LinkScreen<Win> h;
    h.put(Win::network_player_count, 2);
    h.put(Win::link_map_choice, 40);
    h.set_byte(Win::level_available_flags + k.entry_al, k.available);
    h.t.c.eax = 0x12345600u | k.entry_al;
    h.run(Win::select_previous_link_player_count);
    EXPECT_EQ(h.calls_of(LinkScreen<Win>::map_lookup).size(), k.lookups);
    // The choice keeps its 40 even when the tries run out. The count still goes from 2 back to 4,
    // and EAX holds just that, without the 0x123456 it had above AL.
    EXPECT_EQ(h.get(Win::link_map_choice), 40);
    EXPECT_EQ(h.t.c.eax, 4u);
  }
}

TYPED_TEST(LinkRowsTest, ArrowsDoNothingAtAllWhileTheLinkIsUp) {
  using L = TypeParam;
  for (const bool forward : {false, true}) {
    LinkScreen<L> h;
    h.put(L::link_connected_flag, 1);
    h.put(L::network_player_count, 3);
    h.put(L::link_map_choice, 4);
    // The looks start at 0, so a look of 2 or 3 set by the arrow would be noticed.
    h.set_looks(0);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(forward ? L::select_next_link_player_count : L::select_previous_link_player_count);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.get(L::network_player_count), 3);
    EXPECT_EQ(h.get(L::link_map_choice), 4);
    EXPECT_EQ(h.looks(), (std::array<u8, 4>{0, 0, 0, 0}));
    h.expect_registers_kept(before);
  }
}

TEST(LinkRowsDos, WithATextFieldTakingTheKeysTheArrowsSoundAndStillLeaveAnEmptyEntry) {
  LinkScreen<Dos> h;
  // This flag holds back the count's step and the row's look, but neither the sounds nor the map
  // walk.
  h.put(Dos::text_entry_flag, 1);
  h.put(Dos::network_player_count, 3);
  h.put(Dos::link_map_choice, 1);
  // The count stays 3 and entry 1 of its list is empty, so the walk moves on to entry 0, which
  // holds 9.
  h.map_lists[3] = {9, 255, 12, 255, 255, 255, 255, 255};
  h.run(Dos::select_previous_link_player_count);
  EXPECT_EQ(h.effects(), (std::vector<u32>{31, 32}));
  EXPECT_EQ(h.get(Dos::network_player_count), 3);
  EXPECT_EQ(h.byte(Dos::link_row_states + 2), 0);
  EXPECT_EQ(h.get(Dos::link_map_choice), 0);
}

TYPED_TEST(LinkRowsTest, WithTheFrontEndSoundsOffTheArrowsStepSilently) {
  using L = TypeParam;
  LinkScreen<L> h;
  h.put(L::menu_sounds_on, 0);
  h.put(L::network_player_count, 4);
  h.map_lists[2] = {1, 2, 3, 4, 5, 6, 7, 8};
  // The comma puts both assignments under the condition; as two statements they would need braces,
  // or DOS would get the second one too. The flag and AL have to name the same level for the walk
  // to end at its first lookup.
  if constexpr (!L::is_dos) h.set_byte(L::level_available_flags + 1, 1), h.t.c.eax = 1;
  h.run(L::select_next_link_player_count);
  EXPECT_TRUE(h.effects().empty());
  EXPECT_TRUE(h.calls_of(LinkScreen<L>::stop_all).empty());
  EXPECT_EQ(h.get(L::network_player_count), 2);
  EXPECT_EQ(h.byte(L::link_row_states + 2), 2);
}

// The reply button; the DOS copy is served by the session code, so the test
// puts it at its entry itself.
template <class L>
struct ReplyButton : LinkScreen<L> {
  static constexpr u32 reply_text = 0x10fe000;
  ReplyButton() {
    if constexpr (L::is_dos) this->t.install(L::press_reply_button.address, &press_reply_button<L>);
    this->put(L::reply_text_pointer, reply_text);
    // The button needs the link up, so this is the default here; the table test below overrides it
    // case by case.
    this->put(L::link_connected_flag, 1);
  }
};

TYPED_TEST(LinkRowsTest, ReplyButtonAnswersOnlyWhileLinkedWithNoEntryAndNoPressCounting) {
  using L = TypeParam;
  struct Case {
    u8 entry, connected, state;
    bool acts;
  };
  // The state is compared as a signed byte: below 2 the button answers, which takes in 128 and 255
  // as -128 and -1. From 2 to 127 a press is still being counted and a new one is ignored.
  const Case cases[] = {
      {0, 1, 0, true},   {0, 1, 1, true},    {0, 1, 128, true},  {0, 1, 255, true},  // idle, or negative
      {0, 1, 2, false},  {0, 1, 127, false}, {0, 0, 0, false},   {3, 1, 0, false},   // counting, down, typing
  };
  for (const Case& k : cases) {
    ReplyButton<L> h;
    h.put(L::text_entry_flag, k.entry);
    h.put(L::link_connected_flag, k.connected);
    h.put(L::reply_button_state, k.state);
    // The other two buttons start with looks of their own, so a press that acts is seen to clear
    // both and a refused one to leave them.
    h.put(L::cancel_button_state, 4);
    h.put(L::link_settings_button_state, 3);
    h.put(L::link_request_flag, 0);
    h.put(L::hotspot_hit_flag, 0);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::press_reply_button);
    SCOPED_TRACE(::testing::Message() << "entry " << int(k.entry) << " linked " << int(k.connected) << " state "
                                      << int(k.state));
    EXPECT_EQ(h.get(L::reply_button_state), k.acts ? 2 : k.state);
    EXPECT_EQ(h.get(L::link_request_flag), k.acts ? 1 : 0);
    EXPECT_EQ(h.get(L::hotspot_hit_flag), k.acts ? 1 : 0);
    EXPECT_EQ(h.get(L::cancel_button_state), k.acts ? 0 : 4);
    EXPECT_EQ(h.get(L::link_settings_button_state), k.acts ? 0 : 3);
    if (!k.acts) {
      EXPECT_TRUE(h.calls().empty());
      h.expect_registers_kept(before);
      continue;
    }
    const auto shown = h.calls_of(L::show_message_line);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].esi, ReplyButton<L>::reply_text);
    EXPECT_EQ(h.effects(), (std::vector<u32>{27, 28}));
    EXPECT_EQ(h.calls().front(), L::show_message_line.address);  // the text before the sound
    if constexpr (L::is_dos) {
      // For DOS the test holds the button to keeping EAX and EDX; for Windows to every register
      // but ESI, which is left on the text.
      EXPECT_EQ(h.t.c.eax, before.eax);
      EXPECT_EQ(h.t.c.edx, before.edx);
    } else {
      h.expect_registers_kept(before, kept_registers::esi);
      EXPECT_EQ(h.t.c.esi, ReplyButton<L>::reply_text);
    }
  }
}

TYPED_TEST(LinkRowsTest, ReplyButtonWithTheSoundsOffStillPressesAndShowsTheText) {
  using L = TypeParam;
  ReplyButton<L> h;
  h.put(L::menu_sounds_on, 0);
  h.run(L::press_reply_button);
  EXPECT_EQ(h.get(L::reply_button_state), 2);
  EXPECT_EQ(h.get(L::link_request_flag), 1);
  EXPECT_EQ(h.calls_of(L::show_message_line).size(), 1u);
  // With the sounds off even the call that stops the running effects is skipped.
  EXPECT_TRUE(h.calls_of(LinkScreen<L>::stop_all).empty());
  EXPECT_EQ(h.t.c.esi, ReplyButton<L>::reply_text);
}

TEST(LinkRowsDos, TheFixedLinkTextsGoToTheMessageLine) {
  for (const auto& [routine, pointer] : {std::pair{Dos::show_link_text_1, Dos::link_text_1_pointer},
                                         std::pair{Dos::show_link_text_2, Dos::link_text_2_pointer}}) {
    LinkScreen<Dos> h;
    // Two different addresses, so a routine that followed the other one's pointer would fail the
    // check on ESI.
    h.put(Dos::link_text_1_pointer, 0x10fe100);
    h.put(Dos::link_text_2_pointer, 0x10fe200);
    h.put(Dos::text_entry_flag, 1);  // no guard
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(routine);
    const auto shown = h.calls_of(Dos::show_message_line);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].esi, h.get(pointer));
    EXPECT_EQ(h.t.c.esi, h.get(pointer));
    EXPECT_TRUE(h.effects().empty());
    h.expect_registers_kept(before, kept_registers::esi);
  }
}

}  // namespace
}  // namespace kolv::testing
