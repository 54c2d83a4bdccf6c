// The Windows settings dialog's pages around their drawing: the hot-spot
// lists, loading the buttons from the settings, applying the choices (with
// the orders they send) and the pointer button table.
#include <array>

#include "settings_dialog_fixture.h"

namespace kolv {
namespace {

using L = Win;
namespace kept = recomp::testing::kept_registers;

// An order as `submit_order` found it.
struct SentOrder {
  u8 code;
  u32 data;  // the dword of the two order words
  // Taken at the moment of the call, since the flag is back at 0 by the time the page's routine
  // returns.
  u8 from_dialog;
  bool operator==(const SentOrder&) const = default;
};

// Replaces the routines that the pages call with recording stubs, so a test sees which orders,
// mode switches and list changes were asked for without any of them taking place. The button rows
// are runs of consecutive bytes, one per button.
class SettingsState : public testing::SettingsDialogTest {
 protected:
  SettingsState() {
    // The order lives in shared variables rather than in registers, so it is copied out during the
    // call; a later order would overwrite it.
    stub(L::submit_order, keeping(kept::none, [this](CpuState&) {
           orders.push_back({get(L::order_code), dword(L::order_args_x.address), get(L::order_from_dialog_flag)});
         }));
    stub(L::submit_value_order, keeping(kept::all));
    stub(L::switch_to_high_resolution, keeping(kept::none));
    stub(L::switch_to_low_resolution, keeping(kept::none));
    stub(L::reset_pointer_state, keeping(kept::none));
    stub(L::set_hotspot_list, keeping(kept::none));
    // The pop reports that nothing was found, which lets the swap test check that the push happens
    // regardless.
    stub(L::pop_hotspot_list, keeping(kept::none, [](CpuState& c) { c.eax = 0xFFFFFFFF; }));
    stub(L::push_hotspot_list, keeping(kept::none));
  }

  std::array<u8, 3> row(u32 buttons) { return {byte(buttons), byte(buttons + 1), byte(buttons + 2)}; }
  std::array<u8, 2> pair(u32 buttons) { return {byte(buttons), byte(buttons + 1)}; }
  void set_row(u32 buttons, std::array<u8, 3> v) {
    for (u32 i = 0; i < 3; ++i) set_byte(buttons + i, v[i]);
  }
  std::array<u32, 10> pointer_table() {
    std::array<u32, 10> out{};
    for (u32 i = 0; i < 10; ++i) out[i] = dword(L::pointer_button_table + 4 * i);
    return out;
  }

  // Grows with each order and is not emptied by forget_calls, so a test that loops has to clear it
  // itself.
  std::vector<SentOrder> orders;
};

TEST_F(SettingsState, PagesInstallOrSwapInTheirHotspotLists) {
  const std::pair<recomp::Routine, u32> installs[] = {{L::set_display_page_hotspots, 0x5a0458},
                                                      {L::set_play_page_hotspots, 0x5a0590},
                                                      {L::set_pointer_page_hotspots, 0x5a06e4}};
  for (const auto& [routine, list] : installs) {
    t.forget_calls();
    run(routine);
    // The exact call list also rules out a pop or a push, and the assertion protects the indexing
    // in the next line.
    ASSERT_EQ(calls(), (std::vector<u32>{L::set_hotspot_list.address}));
    EXPECT_EQ(t.calls()[0].esi, list);
  }
  // The swap pushes the page's list even when the pop found nothing.
  const std::pair<recomp::Routine, u32> swaps[] = {{L::replace_with_display_page_hotspots, 0x5a0458},
                                                   {L::replace_with_play_page_hotspots, 0x5a0590},
                                                   {L::replace_with_pointer_page_hotspots, 0x5a06e4}};
  for (const auto& [routine, list] : swaps) {
    t.forget_calls();
    run(routine);
    ASSERT_EQ(calls(), (std::vector<u32>{L::pop_hotspot_list.address, L::push_hotspot_list.address}));
    // The push takes its list in EBP, whereas the plain install above takes it in ESI.
    EXPECT_EQ(t.calls()[1].ebp, list);
  }
}

TEST_F(SettingsState, DisplayPageLoadsItsEditValuesAndTheResolutionInForce) {
  // Both halves are filled to tell the widths apart: the edit value takes only the low word, 3,
  // while the copy kept from before the edit has all 32 bits.
  put(L::brightness_setting, 0x00050003);
  put(L::display_toggle_setting, 0);
  put(L::effects_level_setting, 2);
  // A value that no case expects, so the 2 checked below must have been written by the load.
  put(L::edited_effects_level, 0xFFFF);
  struct Case {
    u8 ready, high;
    std::array<u8, 2> buttons;
  };
  // The first button, high resolution, is on only if the display is ready and the high flag is
  // set. The last case has the flag without readiness and shows the low button.
  for (const Case& k : {Case{1, 1, {1, 0}}, Case{1, 0, {0, 1}}, Case{0, 1, {0, 1}}}) {
    put(L::display_ready, k.ready);
    put(L::high_resolution_flag, k.high);
    run(L::load_display_page_state);
    EXPECT_EQ(pair(L::resolution_buttons), k.buttons) << int(k.ready) << int(k.high);
  }
  EXPECT_EQ(get(L::edited_brightness), 3);
  EXPECT_EQ(get(L::brightness_before_edit), 0x00050003u);
  EXPECT_EQ(get(L::edited_effects_level), 2);
  EXPECT_EQ(pair(L::presentation_option_buttons), (std::array<u8, 2>{0, 1}));
  // Any value but zero turns the first button on; 7 gives the same pair as 1 would.
  put(L::display_toggle_setting, 7);
  run(L::load_display_page_state);
  EXPECT_EQ(pair(L::presentation_option_buttons), (std::array<u8, 2>{1, 0}));
}

TEST_F(SettingsState, PlayPageLoadsEachRowFromItsSetting) {
  // 0 and 1 pick the first two buttons and the larger values tried all fall to the third. 255
  // lands there too, so the byte is not taken as a negative number.
  const std::pair<u8, std::array<u8, 3>> cases[] = {
      {0, {1, 0, 0}}, {1, {0, 1, 0}}, {2, {0, 0, 1}}, {3, {0, 0, 1}}, {255, {0, 0, 1}}};
  for (const auto& [value, buttons] : cases) {
    put(L::scroll_rate_setting, value);
    put(L::computer_player_setting, value);
    put(L::rate_setting_single, value);
    // The linked setting is made to name a different button from the single one, so reading the
    // wrong setting would light the wrong button.
    put(L::rate_setting_linked, value == 0 ? 1 : 0);
    // The 9s show that the load writes all three bytes, the off ones included.
    set_row(L::mode_option_buttons, {9, 9, 9});
    run(L::load_play_page_state);
    EXPECT_EQ(row(L::scroll_speed_buttons), buttons) << int(value);
    EXPECT_EQ(row(L::computer_player_option_buttons), buttons) << int(value);
    EXPECT_EQ(row(L::mode_option_buttons), buttons) << "outside a linked game " << int(value);
  }
  // In a linked game the rate row shows the linked game's setting.
  put(L::game_mode, 1);
  put(L::rate_setting_single, 0);
  put(L::rate_setting_linked, 2);
  run(L::load_play_page_state);
  EXPECT_EQ(row(L::mode_option_buttons), (std::array<u8, 3>{0, 0, 1}));
}

TEST_F(SettingsState, PlayPageAppliesTheFirstChosenButtonOfEachRow) {
  struct Case {
    std::array<u8, 3> buttons;
    u8 speed, rate, computer;
    u16 parameters[2];
  };
  // The first nonzero byte of a row wins, so {1, 0, 1} gives 0. With nothing chosen the rows
  // differ: the scroll speed falls to 0, while the rate and the computer player fall to 2, with
  // the parameters of the third button.
  const Case cases[] = {
      {{0, 0, 0}, 0, 2, 2, {40, 80}},  // nothing chosen
      {{5, 0, 0}, 0, 0, 0, {60, 30}},  // just clicked counts as on
      {{0, 1, 0}, 1, 1, 1, {10, 10}},
      {{0, 0, 1}, 2, 2, 2, {40, 80}},
      {{1, 0, 1}, 0, 0, 0, {60, 30}},
  };
  for (const Case& k : cases) {
    t.forget_calls();
    // 9 is outside the results expected, so even a speed of 0 has to be stored to pass.
    put(L::scroll_rate_setting, 9);
    set_row(L::scroll_speed_buttons, k.buttons);
    set_row(L::mode_option_buttons, k.buttons);
    set_row(L::computer_player_option_buttons, k.buttons);
    // Junk in EAX proves that the whole low word is loaded: setting only the low byte to 2 would
    // leave 0xEF02, which the comparison below rejects.
    t.c.eax = 0xABCDEF77;
    run(L::apply_play_page);
    SCOPED_TRACE(int(k.buttons[0] * 100 + k.buttons[1] * 10 + k.buttons[2]));
    EXPECT_EQ(get(L::scroll_rate_setting), k.speed);
    const auto sent = calls_of(L::submit_value_order);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].eax & 0xFFFF, k.rate) << "the rate setting's order word is the value";
    // Unlike the rate, which goes out as an order, this setting is stored directly, along with its
    // copy and the two parameter words.
    EXPECT_EQ(get(L::computer_player_setting), k.computer);
    EXPECT_EQ(get(L::computer_player_setting_copy), k.computer);
    EXPECT_EQ(word(L::computer_player_parameters), k.parameters[0]);
    EXPECT_EQ(word(L::computer_player_parameters + 2), k.parameters[1]);
  }
}

TEST_F(SettingsState, DisplayPageSendsAModeChangeAsAnOrderAndSetsTheModeInForceAgain) {
  put(L::local_player_side, 3);
  put(L::effects_level_setting, 1);
  // Equal levels keep the effects order away, so whatever is recorded below comes from the
  // resolution.
  put(L::edited_effects_level, 1);
  struct Case {
    u8 ready, high_button, low_active;
    std::vector<u32> calls;
    std::vector<SentOrder> orders;
  };
  const u32 order = L::submit_order.address;
  // An order goes out only if the chosen mode is not the one in force; otherwise the switch
  // routine for that mode is called directly. The side, 3, replaces the low byte of 0xAABBCCDD and
  // the mode its upper word, giving 0x0001CC03 for high; the CC is left over.
  const Case cases[] = {
      {1, 1, 1, {order}, {{236, 0x0001CC03, 1}}},
      {1, 1, 0, {L::switch_to_high_resolution.address}, {}},
      {1, 0, 1, {L::switch_to_low_resolution.address}, {}},
      {1, 0, 0, {order}, {{236, 0x0000CC03, 1}}},
      {0, 1, 1, {}, {}},
      {0, 0, 0, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.ready * 100 + k.high_button * 10 + k.low_active));
    t.forget_calls();
    // The recorded orders outlive forget_calls, so without this a case would also see those of the
    // cases before it.
    orders.clear();
    set_dword(L::order_args_x.address, 0xAABBCCDD);
    put(L::display_ready, k.ready);
    set_byte(L::resolution_buttons, k.high_button);
    set_byte(L::resolution_buttons + 1, k.high_button ? 0 : 1);
    put(L::low_resolution_active, k.low_active);
    run(L::apply_display_page);
    EXPECT_EQ(calls(), k.calls);
    EXPECT_EQ(orders, k.orders);
    EXPECT_EQ(get(L::order_from_dialog_flag), 0);
  }
}

TEST_F(SettingsState, DisplayPageSendsTheEffectsLevelOnlyWhenItChanged) {
  put(L::local_player_side, 3);
  put(L::display_ready, 0);
  put(L::effects_level_setting, 1);
  // Its low byte, 1, equals the setting, so no order is sent although the full word is different.
  put(L::edited_effects_level, 0x0101);  // only the low byte is compared
  set_dword(L::order_args_x.address, 0xAABBCCDD);
  run(L::apply_display_page);
  EXPECT_TRUE(orders.empty());

  put(L::edited_effects_level, 2);
  // The first word becomes 0x0002, which also clears the old CC. The side, 3, replaces BB, and AA
  // stays: 0xAA030002.
  run(L::apply_display_page);
  // The level in the first word, the side in the byte above it.
  EXPECT_EQ(orders, (std::vector<SentOrder>{{237, 0xAA030002, 1}}));
  EXPECT_EQ(get(L::order_from_dialog_flag), 0);
  EXPECT_EQ(get(L::effects_level_setting), 1) << "the order carries the change out";
}

TEST_F(SettingsState, DisplayPageAppliesItsOnOffPairButNotTheBrightness) {
  put(L::display_ready, 0);
  put(L::brightness_setting, 4);
  put(L::edited_brightness, 1);
  // 5 is on with a press still counting; the setting must become a plain 1.
  set_byte(L::presentation_option_buttons, 5);
  run(L::apply_display_page);
  EXPECT_EQ(get(L::display_toggle_setting), 1);
  EXPECT_EQ(get(L::brightness_setting), 4u);
  set_byte(L::presentation_option_buttons, 0);
  run(L::apply_display_page);
  EXPECT_EQ(get(L::display_toggle_setting), 0);
}

TEST_F(SettingsState, PointerPageLoadsItsPairs) {
  for (const bool bit : {false, true}) {
    // The two values are bit 9 alone and everything but bit 9, so no other bit can be what decides
    // the pair.
    put(L::pointer_mode_flags, bit ? 0x0200 : 0xFDFF);
    // The set bit lies in the second byte. A load that read the whole dword would wrongly show the
    // option as on.
    set_dword(L::pointer_option_flag.address, 0x00000100);  // the byte is 0
    // The sub-option has its state read back from the first entry of the button table, which is 1
    // when the option is on.
    set_dword(L::pointer_button_table, bit ? 1 : 0);
    run(L::load_pointer_page_state);
    EXPECT_EQ(pair(L::pointer_option_buttons), (std::array<u8, 2>{u8(bit ? 0 : 1), u8(bit ? 1 : 0)}));
    EXPECT_EQ(pair(L::extra_option_buttons), (std::array<u8, 2>{0, 1}));
    EXPECT_EQ(pair(L::pointer_sub_option_buttons), (std::array<u8, 2>{u8(bit ? 1 : 0), u8(bit ? 0 : 1)}));
  }
}

TEST_F(SettingsState, PointerPageFlipsThePointerModeWhenTheChoiceDiffers) {
  struct Case {
    bool bit;
    std::array<u8, 2> buttons;
    bool resets;
  };
  // The mode is left alone only if the button that stands for it is on: the second when the bit is
  // set, the first when it is clear. With neither on, the reset happens in both modes.
  const Case cases[] = {
      {true, {0, 1}, false}, {true, {1, 0}, true}, {false, {1, 0}, false},
      {false, {0, 5}, true}, {true, {0, 0}, true}, {false, {0, 0}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.bit << int(k.buttons[0]) << int(k.buttons[1]));
    t.forget_calls();
    put(L::pointer_mode_flags, k.bit ? 0x0200 : 0);
    set_byte(L::pointer_option_buttons, k.buttons[0]);
    set_byte(L::pointer_option_buttons + 1, k.buttons[1]);
    run(L::apply_pointer_page);
    EXPECT_EQ(calls_of(L::reset_pointer_state).size(), k.resets ? 1u : 0u);
  }
}

TEST_F(SettingsState, PointerPageStoresItsOptionByteAndRebuildsTheButtonTable) {
  set_dword(L::pointer_option_flag.address, 0xAABBCC00);
  set_byte(L::extra_option_buttons, 5);
  set_byte(L::pointer_sub_option_buttons, 1);
  put(L::pointer_mode_flags, 0);
  // The first button matches the clear mode bit, so the mode is not flipped and the table below is
  // the one for a clear bit and the sub-option on.
  set_byte(L::pointer_option_buttons, 1);
  for (u32 i = 0; i < 10; ++i) set_dword(L::pointer_button_table + 4 * i, 7);
  run(L::apply_pointer_page);
  // A single byte is stored, as 1 rather than the button's 5, and the three bytes above it keep
  // their values.
  EXPECT_EQ(dword(L::pointer_option_flag.address), 0xAABBCC01u);
  EXPECT_EQ(pointer_table(), (std::array<u32, 10>{1, 0, 1, 1, 1, 0, 1, 0, 1, 0}));
  set_byte(L::extra_option_buttons, 0);
  run(L::apply_pointer_page);
  EXPECT_EQ(dword(L::pointer_option_flag.address), 0xAABBCC00u);
}

TEST_F(SettingsState, PointerButtonTableFollowsTheSubOptionAndThePointerMode) {
  struct Case {
    bool bit;
    u8 sub_option;
    std::array<u32, 10> table;
  };
  // The first two entries are 1, 0 with the sub-option on and 0, 1 with it off; the next two are 1
  // in all cases. The last six repeat 0, 1 if the mode bit and the sub-option agree, and 1, 0 if
  // they differ.
  const Case cases[] = {
      {true, 1, {1, 0, 1, 1, 0, 1, 0, 1, 0, 1}},
      {false, 1, {1, 0, 1, 1, 1, 0, 1, 0, 1, 0}},
      {false, 0, {0, 1, 1, 1, 0, 1, 0, 1, 0, 1}},
      {true, 0, {0, 1, 1, 1, 1, 0, 1, 0, 1, 0}},
  };
  for (const Case& k : cases) {
    // The filler shows that all ten entries are written, the zeros too.
    for (u32 i = 0; i < 10; ++i) set_dword(L::pointer_button_table + 4 * i, 0x55);
    put(L::pointer_mode_flags, k.bit ? 0xFFFF : 0xFDFF);
    set_byte(L::pointer_sub_option_buttons, k.sub_option);
    run(L::set_pointer_button_table);
    EXPECT_EQ(pointer_table(), k.table) << k.bit << int(k.sub_option);
  }
}

// The dialog's life: a page loaded and applied again unchanged gives the
// settings back as they were, and sends no order.
TEST_F(SettingsState, LoadingAndApplyingUnchangedPagesKeepsEverySetting) {
  put(L::scroll_rate_setting, 2);
  put(L::computer_player_setting, 1);
  put(L::display_toggle_setting, 1);
  put(L::effects_level_setting, 3);
  put(L::display_ready, 1);
  put(L::high_resolution_flag, 1);
  // High resolution is in force and will be loaded as the choice, which leads to a direct switch
  // instead of an order.
  put(L::low_resolution_active, 0);
  put(L::pointer_mode_flags, 0x0200);
  set_dword(L::pointer_option_flag.address, 1);
  set_dword(L::pointer_button_table, 0);
  // All loads come before the applies, because the applies read the button bytes and edit values
  // that the loads fill in.
  for (const recomp::Routine r : {L::load_display_page_state, L::load_play_page_state, L::load_pointer_page_state,
                                  L::apply_pointer_page, L::apply_play_page, L::apply_display_page})
    run(r);
  EXPECT_EQ(get(L::scroll_rate_setting), 2);
  EXPECT_EQ(get(L::computer_player_setting), 1);
  EXPECT_EQ(get(L::display_toggle_setting), 1);
  EXPECT_EQ(byte(L::pointer_option_flag.address), 1);
  EXPECT_TRUE(orders.empty());
  EXPECT_TRUE(calls_of(L::reset_pointer_state).empty());
  EXPECT_EQ(calls_of(L::switch_to_high_resolution).size(), 1u) << "the mode in force is set up again";
  // The play page sends its rate even if nothing was changed. It goes through the other order
  // routine, which is why the list of orders above can still be empty.
  const auto rate = calls_of(L::submit_value_order);
  ASSERT_EQ(rate.size(), 1u);
  EXPECT_EQ(rate[0].eax & 0xFF, 0u) << "the single-play rate setting of 0";
}

}  // namespace
}  // namespace kolv
