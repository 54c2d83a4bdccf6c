/*
 * Presses the buttons of the message panel on the emulated CPU and checks what they change. The
 * value of message_line_mode picks the path: with the line closed a button does its own work, with
 * it open a button can flip a recipient marker, and in the Windows alliance mode it can select a
 * slot. Locks and the local side's enable bytes are tested as gates on these paths. The Windows
 * tests also cover wrappers that set command_variant and panel_command_active around a button and
 * settle both once it returns.
 */
#include <array>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

constexpr u8 local_side = 1;
// Marker tables have rows of three bytes, one row per side, so side 1's row covers bytes 3 to 5 of
// its table.
constexpr u32 local_row = 3 * local_side;

// A linked game of four players seen from side 1; every button enabled for
// it, the collect commands stubbed.
template <class L>
class MessagePanelButtons : public ReleaseHarness<L> {
 public:
  MessagePanelButtons() {
    this->put(L::local_player_side, local_side);
    this->put(L::game_mode_byte, 1);
    this->put(L::session_player_count, 4);
    for (const u32 table : {L::side_button_enable_a, L::side_button_enable_b, L::side_button_enable_d,
                            L::side_button_enable_action})
      this->set_byte(table + local_side, 1);
    for (const recomp::Routine r : {L::run_collect_command_a, L::run_collect_command_b, L::run_collect_command_d})
      this->stub(r);
    // Side 1's rows: side 0 marked, side 2 unmarked, no third recipient.
    set_row(0, {0x80, 0x04, 0x08});
    // The three-player table starts at 12 because the four-player one has four rows of three
    // bytes. In an entry bit 7 is the mark and the low bits are twice the side: 0x04 is side 2,
    // 0x84 the same side marked, and 0x08 would be side 4, which doesn't exist.
    set_row(12, {0x80, 0x04, 0x08});
    set_row(21, {0x80, 0x08, 0x08});
  }
  void set_row(u32 table_offset, std::array<u8, 3> row) {
    for (u32 n = 0; n < 3; ++n) this->set_byte(L::recipient_marker_tables + table_offset + local_row + n, row[n]);
  }
  // All 27 bytes are copied, so a test also notices a write to another side's row or another
  // table.
  std::array<u8, 27> markers() {
    std::array<u8, 27> m{};
    for (u32 n = 0; n < 27; ++n) m[n] = this->byte(L::recipient_marker_tables + n);
    return m;
  }
  u8 press(u32 n) { return this->byte(L::panel_press_bytes + n); }
  // The six press bytes belong to the message button, the toggle, the action button and collect
  // buttons a, d and b, in that order.
  std::array<u8, 6> presses() {
    std::array<u8, 6> p{};
    for (u32 n = 0; n < 6; ++n) p[n] = press(n);
    return p;
  }
  void set_mode(u8 mode) { this->put(L::message_line_mode, mode); }
  void lock(int which) {
    this->put(L::panel_lock_a, which == 0 ? 1 : 0);
    this->put(L::panel_lock_b, which == 1 ? 1 : 0);
    this->put(L::panel_lock_c, which == 2 ? 1 : 0);
  }
};

TYPED_TEST_SUITE(MessagePanelButtons, Releases);

TYPED_TEST(MessagePanelButtons, MessageButtonOpensAfterADelayOrAsksToSend) {
  using L = TypeParam;
  struct Case {
    u8 mode, game_mode;
    int lock;  // -1 none, 0 a, 1 b, 2 c
    bool opens, sends;
  };
  // In mode 0 the button opens the line, except on DOS in a linked game; in modes 1 and 255 it
  // asks to send. Here lock c counts too, though it doesn't stop the toggle or the action button.
  const Case cases[] = {
      {0, 0, -1, true, false},         {0, 1, -1, !L::is_dos, false}, {0, 0, 0, false, false},
      {0, 0, 1, false, false},         {0, 0, 2, false, false},       {1, 1, -1, false, true},
      {1, 0, -1, false, true},         {255, 1, -1, false, true},     {1, 1, 0, false, false},
      {1, 1, 1, false, false},         {1, 1, 2, false, false},
  };
  for (const Case& k : cases) {
    this->set_mode(k.mode);
    this->put(L::game_mode_byte, k.game_mode);
    this->lock(k.lock);
    this->set_byte(L::panel_press_bytes, 0);
    this->put(L::message_open_delay, 0);
    this->put(L::message_send_step, 0);
    this->run(L::press_message_button);
    const int mode = k.mode, lock = k.lock;
    EXPECT_EQ(this->press(0), k.opens ? 1 : 0) << mode << " " << lock;
    // The press leaves the mode as it was: opening only starts a delay of 3, and sending only sets
    // message_send_step to 1.
    EXPECT_EQ(this->get(L::message_open_delay), k.opens ? 3 : 0) << mode << " " << lock;
    EXPECT_EQ(this->get(L::message_send_step), k.sends ? 1 : 0) << mode << " " << lock;
    EXPECT_EQ(this->get(L::message_line_mode), k.mode);
  }
}

TYPED_TEST(MessagePanelButtons, ToggleOpensAndClosesTheLine) {
  using L = TypeParam;
  // DOS flips bit 0; Windows opens from closed or alliance mode, else closes.
  const std::array<std::array<u8, 3>, 5> cases = {{
      {0, 1, 1},
      {1, 0, 0},
      {255, 254, 1},
      {0x80, 0x81, 1},
      {2, 3, 0},
  }};
  // Mode 2 tells the releases apart: DOS gives 2 ^ 1 = 3, while Windows closes to 0. From 255 DOS
  // goes to 254 and Windows to 1.
  for (const auto& [before, dos, win] : cases) {
    this->set_mode(before);
    this->set_byte(L::panel_press_bytes + 1, 0);
    this->run(L::toggle_message_line);
    EXPECT_EQ(this->get(L::message_line_mode), L::is_dos ? dos : win) << int{before};
    EXPECT_EQ(this->press(1), 1) << int{before};
  }
  EXPECT_EQ(this->press(0), 0);
}

TYPED_TEST(MessagePanelButtons, ToggleNeedsALinkedGameAndNoLockAOrB) {
  using L = TypeParam;
  // A pass has one obstacle at a time: lock a, lock b, then an unlinked game with no lock set.
  for (int stop = 0; stop < 3; ++stop) {
    this->set_mode(0);
    this->put(L::game_mode_byte, stop == 2 ? 0 : 1);
    this->lock(stop == 2 ? -1 : stop);
    this->run(L::toggle_message_line);
    EXPECT_EQ(this->get(L::message_line_mode), 0) << stop;
    EXPECT_EQ(this->press(1), 0) << stop;
  }
  // Lock c doesn't stop it.
  this->put(L::game_mode_byte, 1);
  this->lock(2);
  this->run(L::toggle_message_line);
  EXPECT_EQ(this->get(L::message_line_mode), 1);
}

TYPED_TEST(MessagePanelButtons, ClosedLineButtonsDoTheirOwnWork) {
  using L = TypeParam;
  this->run(L::press_action_button);
  EXPECT_EQ(this->get(L::pending_panel_action), 1);
  EXPECT_EQ(this->presses(), (std::array<u8, 6>{0, 0, 1, 0, 0, 0}));
  EXPECT_TRUE(this->calls().empty());

  // Each collect button runs its command before its press starts.
  struct Case {
    recomp::Routine button, command;
    u32 press;
  };
  const Case cases[] = {{L::press_collect_button_a, L::run_collect_command_a, 3},
                        {L::press_collect_button_d, L::run_collect_command_d, 4},
                        {L::press_collect_button_b, L::run_collect_command_b, 5}};
  for (const Case& k : cases) {
    this->set_byte(L::panel_press_bytes + k.press, 0);
    // The 9 is neither 0 nor 1, so a command that didn't run can't pass for one that saw a press
    // byte of 0.
    u8 press_during_command = 9;
    const u32 press_byte = L::panel_press_bytes + k.press;
    // This stub replaces the constructor's and samples the press byte while the command runs.
    // Reading 0 there and 1 after the return proves the order.
    this->stub(k.command, keeping(kept::all, [&](CpuState& c) { press_during_command = recomp::rd8(c, press_byte); }));
    const size_t before = this->calls().size();
    this->run(k.button);
    ASSERT_EQ(this->calls().size(), before + 1) << k.press;
    EXPECT_EQ(this->calls().back(), k.command.address) << k.press;
    EXPECT_EQ(press_during_command, 0) << k.press;
    EXPECT_EQ(this->press(k.press), 1) << k.press;
  }
  EXPECT_EQ(this->presses(), (std::array<u8, 6>{0, 0, 1, 1, 1, 1}));
  EXPECT_EQ(this->markers()[local_row], 0x80);
}

TYPED_TEST(MessagePanelButtons, ClosedLineButtonsObeyTheirSideTableAndTheLocks) {
  using L = TypeParam;
  const std::pair<recomp::Routine, u32> buttons[] = {{L::press_action_button, L::side_button_enable_action},
                                                     {L::press_collect_button_a, L::side_button_enable_a},
                                                     {L::press_collect_button_d, L::side_button_enable_d},
                                                     {L::press_collect_button_b, L::side_button_enable_b}};
  for (const auto& [button, table] : buttons) {
    // Disabled for the local side (side 5 reads entry 5 AND 3 = 1).
    this->set_byte(table + local_side, 0);
    // Entry 0 is on while entry 1 is off, so a button that looked at the wrong side's entry would
    // fire.
    this->set_byte(table + 0, 1);
    this->run(button);
    this->put(L::local_player_side, 5);
    // Now the entry that side 5 reads is on and entry 0 is off, which leaves the lock to stop the
    // press.
    this->set_byte(table + 1, 1);
    this->set_byte(table + 0, 0);
    for (int which = 0; which < 2; ++which) {
      this->lock(which);
      this->run(button);
    }
    this->lock(-1);
    this->put(L::local_player_side, local_side);
  }
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->presses(), (std::array<u8, 6>{}));
  EXPECT_EQ(this->get(L::pending_panel_action), 0);
  // Lock c stops none of them.
  this->lock(2);
  // The loop left entry 1 of the action table on, so this press needs no further setup.
  this->run(L::press_action_button);
  EXPECT_EQ(this->get(L::pending_panel_action), 1);
}

TYPED_TEST(MessagePanelButtons, OpenLineButtonsFlipTheirRecipientAndKeepOneMarked) {
  using L = TypeParam;
  this->set_mode(1);
  // The enable table isn't consulted on this path.
  this->set_byte(L::side_button_enable_b + local_side, 0);
  const std::array<u8, 27> start = this->markers();
  struct Step {
    recomp::Routine button;
    std::array<u8, 3> row;
  };
  // Buttons a, b and action own bytes 0, 1 and 2 of the row. A press flips bit 7, 0x04 to 0x84 and
  // back, unless that would clear the last mark: in the third step only 0x84 is marked, so
  // pressing b changes nothing. The steps build on each other, so their order matters.
  const Step steps[] = {
      {L::press_collect_button_b, {0x80, 0x84, 0x08}},  // marks side 2 too
      {L::press_collect_button_a, {0x00, 0x84, 0x08}},  // unmarks side 0
      {L::press_collect_button_b, {0x00, 0x84, 0x08}},  // the only marked one stays
      {L::press_action_button, {0x00, 0x84, 0x08}},     // no third recipient
      {L::press_collect_button_d, {0x00, 0x84, 0x08}},  // no slot of its own
      {L::press_collect_button_a, {0x80, 0x84, 0x08}},
  };
  for (const Step& s : steps) {
    this->run(s.button);
    // The expected bytes are rebuilt from the starting copy, so the 24 bytes outside side 1's
    // four-player row must not change in any step.
    std::array<u8, 27> expected = start;
    for (u32 n = 0; n < 3; ++n) expected[local_row + n] = s.row[n];
    EXPECT_EQ(this->markers(), expected) << std::hex << s.button.address;
  }
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->presses(), (std::array<u8, 6>{}));
  EXPECT_EQ(this->get(L::pending_panel_action), 0);
}

TYPED_TEST(MessagePanelButtons, TheMarkerTableFollowsThePlayerCount) {
  using L = TypeParam;
  this->set_mode(1);
  const std::array<u8, 27> start = this->markers();
  // Three players use the table at offset 12, so button b flips byte 12 + 3 + 1 = 16. With counts
  // of 2, 0 and 5 no marker changes.
  for (const u16 players : {u16{3}, u16{2}, u16{0}, u16{5}}) {
    this->put(L::session_player_count, players);
    this->run(L::press_collect_button_b);
    std::array<u8, 27> expected = start;
    if (players == 3) expected[12 + local_row + 1] = 0x84;
    EXPECT_EQ(this->markers(), expected) << players;
    // Locks stop the open line's path too.
    for (int which = 0; which < 2; ++which) {
      // With a count of 4 an unlocked press would flip byte 4, so unchanged markers mean the lock
      // stopped it.
      this->put(L::session_player_count, 4);
      this->lock(which);
      this->run(L::press_collect_button_b);
      EXPECT_EQ(this->markers(), expected) << which;
    }
    this->lock(-1);
    // Undoes the flip of the three-player pass, as later passes compare with the starting copy.
    this->set_row(12, {0x80, 0x04, 0x08});
  }
}

// Windows: the second action entry, alliance mode and the collect wrappers.
class MessagePanelWindows : public MessagePanelButtons<Win> {};

TEST_F(MessagePanelWindows, ActionCodeFollowsTheAssignmentWordOfItsEntry) {
  using L = Win;
  struct Case {
    recomp::Routine entry;
    bool alternative;
    u32 main_word, alternate_word;
    u8 code;
  };
  const Case cases[] = {
      {L::press_action_button, false, 0, 0, 1},           {L::press_action_button, true, 0, 1, 2},
      {L::press_action_button, true, 1, 0, 1},            {L::press_action_button_alternate, true, 1, 0, 2},
      {L::press_action_button_alternate, true, 0, 1, 1},  {L::press_action_button_alternate, false, 1, 0, 1},
  };
  for (const Case& k : cases) {
    // Only bit 0x40 of option_flags counts here: the off case sets all the other bits.
    put(L::option_flags, k.alternative ? 0x40u : 0xFFFFFFBFu);
    // The main entry reads the word at 0x10, the alternate one the word at 0x14. Code 2 needs the
    // option bit set and the entry's own word zero; otherwise the code is 1.
    set_dword(L::button_assignment_words + 0x10, k.main_word);
    set_dword(L::button_assignment_words + 0x14, k.alternate_word);
    put(L::pending_panel_action, 0);
    run(k.entry);
    EXPECT_EQ(get(L::pending_panel_action), k.code) << std::hex << k.entry.address << k.alternative;
    EXPECT_EQ(press(2), 1);
  }
}

TEST_F(MessagePanelWindows, AllianceModeSelectsASlotInsteadOfARecipient) {
  using L = Win;
  stub(L::select_alliance_slot);
  const std::array<u8, 27> start = markers();
  const std::pair<recomp::Routine, u32> buttons[] = {
      {L::press_collect_button_a, 0}, {L::press_collect_button_b, 1}, {L::press_action_button, 2}};
  // Both modes have bit 7 set and take the alliance path. The slot number reaches
  // select_alliance_slot in DL.
  for (const u8 mode : {u8{255}, u8{0x80}}) {
    set_mode(mode);
    for (const auto& [button, slot] : buttons) {
      run(button);
      ASSERT_FALSE(calls().empty());
      EXPECT_EQ(calls().back(), L::select_alliance_slot.address);
      EXPECT_EQ(t.calls().back().edx & 0xFF, slot);
    }
  }
  EXPECT_EQ(calls().size(), 6u);
  lock(1);
  run(L::press_collect_button_a);
  run(L::press_collect_button_d);
  EXPECT_EQ(calls().size(), 6u);
  EXPECT_EQ(markers(), start);
  EXPECT_EQ(presses(), (std::array<u8, 6>{}));
}

TEST_F(MessagePanelWindows, WrappersRunTheirButtonWithTheVariantAndRestoreIt) {
  using L = Win;
  struct Case {
    recomp::Routine wrapper, button;
    bool alternative;
    u32 word_offset;  // 0xFF: none
    u32 word;
    u8 variant;
  };
  // Button a's wrappers look at words 0x04 and 0x00, button b's at 0x0c and 0x08. In these rows a
  // word of 1 gives variant 0 and a word of 0 gives 1, except that collect_button_a_variant_0
  // stays at 0 while the option bit is off. Button d's rows have no word and give 0.
  const Case cases[] = {
      {L::collect_button_a_variant_0, L::press_collect_button_a, false, 0x04, 0, 0},
      {L::collect_button_a_variant_0, L::press_collect_button_a, true, 0x04, 0, 1},
      {L::collect_button_a_variant_0, L::press_collect_button_a, true, 0x04, 1, 0},
      {L::collect_button_a_variant_1, L::press_collect_button_a, false, 0x00, 0, 1},
      {L::collect_button_a_variant_1, L::press_collect_button_a, true, 0x00, 1, 0},
      {L::collect_button_b_variant_0, L::press_collect_button_b, true, 0x0c, 0, 1},
      {L::collect_button_b_variant_0, L::press_collect_button_b, false, 0x0c, 1, 0},
      {L::collect_button_b_variant_1, L::press_collect_button_b, false, 0x08, 0, 1},
      {L::collect_button_b_variant_1, L::press_collect_button_b, true, 0x08, 1, 0},
      {L::collect_button_d_variant_0, L::press_collect_button_d, true, 0xFF, 0, 0},
      {L::collect_button_d_variant_0, L::press_collect_button_d, false, 0xFF, 0, 0},
      {L::collect_button_d_checked, L::press_collect_button_d, true, 0xFF, 0, 0},
  };
  for (const Case& k : cases) {
    // The other words get the opposite value, so where the word decides, reading the wrong one
    // gives the wrong variant.
    for (u32 w = 0; w < 6; ++w) set_dword(L::button_assignment_words + 4 * w, 1 - k.word);
    if (k.word_offset != 0xFF) set_dword(L::button_assignment_words + k.word_offset, k.word);
    put(L::option_flags, k.alternative ? 0x40u : 0u);
    // The button stub overwrites both globals, with 2 and 5. The wrapper must still bring
    // command_variant back to the 6 it found, while panel_command_active ends at 0 whatever the
    // button left.
    put(L::command_variant, 6);
    u8 seen_variant = 9, seen_active = 9;
    stub(k.button, keeping(kept::all, [&](CpuState& c) {
           seen_variant = recomp::get(c, L::command_variant);
           seen_active = recomp::get(c, L::panel_command_active);
           recomp::put(c, L::command_variant, 2);
           recomp::put(c, L::panel_command_active, 5);
         }));
    const size_t before = calls().size();
    run(k.wrapper);
    ASSERT_EQ(calls().size(), before + 1);
    EXPECT_EQ(calls().back(), k.button.address);
    EXPECT_EQ(seen_variant, k.variant) << std::hex << k.wrapper.address << " " << k.alternative;
    EXPECT_EQ(seen_active, 1);
    EXPECT_EQ(get(L::command_variant), 6);
    EXPECT_EQ(get(L::panel_command_active), 0);
  }
}

TEST_F(MessagePanelWindows, WrappersRunTheRealButtons) {
  using L = Win;
  u8 seen_variant = 9;
  stub(L::run_collect_command_b,
       keeping(kept::all, [&](CpuState& c) { seen_variant = recomp::get(c, L::command_variant); }));
  // The button itself isn't stubbed here, so the wrapper's variant has to last through it to the
  // command it runs.
  run(L::collect_button_b_variant_1);
  EXPECT_EQ(seen_variant, 1);
  EXPECT_EQ(presses(), (std::array<u8, 6>{0, 0, 0, 0, 0, 1}));
  // With the line open the wrapper flips the recipient and runs nothing.
  set_mode(1);
  run(L::collect_button_b_variant_0);
  EXPECT_EQ(markers()[local_row + 1], 0x84);
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(MessagePanelWindows, CheckedButtonDRunsPlainWithoutTheAlternativeAssignment) {
  using L = Win;
  put(L::option_flags, 0xFFFFFFBFu);
  put(L::command_variant, 6);
  // With bit 0x40 clear this entry runs the button without touching the two globals, so 6 and 3
  // must pass through. With the bit set the button sees 0 and 1 instead, and panel_command_active
  // is cleared afterwards.
  put(L::panel_command_active, 3);
  u8 seen_variant = 9, seen_active = 9;
  stub(L::press_collect_button_d, keeping(kept::all, [&](CpuState& c) {
         seen_variant = recomp::get(c, L::command_variant);
         seen_active = recomp::get(c, L::panel_command_active);
       }));
  run(L::collect_button_d_checked);
  EXPECT_EQ(calls(), std::vector<u32>{L::press_collect_button_d.address});
  EXPECT_EQ(seen_variant, 6);
  EXPECT_EQ(seen_active, 3);
  EXPECT_EQ(get(L::panel_command_active), 3);
}

TEST_F(MessagePanelWindows, TailEntryRestoresTheVariantItsCallerPushed) {
  using L = Win;
  put(L::command_variant, 2);
  put(L::panel_command_active, 1);
  stub(L::run_collect_command_a);
  // This entry starts after the variant has been saved on the stack, so the test pushes that dword
  // itself. Its low byte alone is restored: 0xABCD07 gives 7, not the 2 stored before the run.
  recomp::push32(t.c, 0xABCD07);
  run(L::collect_button_a_variant_1_tail);
  EXPECT_EQ(calls(), std::vector<u32>{L::run_collect_command_a.address});
  EXPECT_EQ(get(L::command_variant), 7);
  EXPECT_EQ(get(L::panel_command_active), 0);
  EXPECT_EQ(press(3), 1);
}

}  // namespace
}  // namespace kolv
