// The main menu's text buttons and the options screens' choice rows: a click
// starts the clicked button's press and clears the rest of its group, unless
// the button's condition fails; nothing else changes, not even a register.
#include "../core_services/release_harness.h"

namespace kolv::testing {
namespace {

constexpr u8 outside = 0x6B;  // the bytes just before and after a group

struct Click {
  recomp::Routine handler;
  u32 group, members, chosen;
};

template <class L>
class MenuButtonHandlers : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  // Fills the group with a running press elsewhere and marks its borders.
  void prime(const Click& k) {
    this->set_byte(k.group - 1, outside);
    this->set_byte(k.group + k.members, outside);
    for (u32 i = 0; i < k.members; ++i) this->set_byte(k.group + i, i == k.chosen ? 0 : 3 + i);
  }
  std::vector<u8> group(const Click& k) {
    std::vector<u8> bytes;
    for (u32 i = 0; i < k.members; ++i) bytes.push_back(this->byte(k.group + i));
    return bytes;
  }
  static std::vector<u8> chosen(const Click& k) {
    std::vector<u8> bytes(k.members, 0);
    bytes[k.chosen] = 5;
    return bytes;
  }
  // Runs the handler and expects only the group's bytes changed.
  void click(const Click& k, bool byte_before_marked = true) {
    this->t.poison_registers();
    const CpuState before = this->t.c;
    this->run(k.handler);
    this->expect_registers_kept(before);
    if (byte_before_marked) {
      EXPECT_EQ(this->byte(k.group - 1), outside);
    }
    EXPECT_EQ(this->byte(k.group + k.members), outside);
  }
};
TYPED_TEST_SUITE(MenuButtonHandlers, Releases);

template <class L>
std::vector<Click> both_release_clicks() {
  return {{L::main_menu_button_0_handler, L::main_menu_button_states, 5, 0},
          {L::main_menu_button_1_handler, L::main_menu_button_states, 5, 1},
          {L::main_menu_button_2_handler, L::main_menu_button_states, 5, 2},
          {L::main_menu_button_3_handler, L::main_menu_button_states, 5, 3},
          {L::main_menu_button_4_handler, L::main_menu_button_states, 5, 4},
          {L::scroll_speed_0_handler, L::scroll_speed_buttons, 3, 0},
          {L::scroll_speed_1_handler, L::scroll_speed_buttons, 3, 1},
          {L::scroll_speed_2_handler, L::scroll_speed_buttons, 3, 2},
          {L::presentation_on_handler, L::presentation_option_buttons, 2, 0},
          {L::presentation_off_handler, L::presentation_option_buttons, 2, 1}};
}

TYPED_TEST(MenuButtonHandlers, AClickReplacesTheGroupsRunningPress) {
  using L = TypeParam;
  if constexpr (L::is_dos) this->put(Dos::digital_sound_available, 1);
  for (const Click& k : both_release_clicks<L>()) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address);
    this->prime(k);
    this->click(k);
    EXPECT_EQ(this->group(k), this->chosen(k));
    // A second click on the chosen button restarts its press.
    this->set_byte(k.group + k.chosen, 1);
    this->click(k);
    EXPECT_EQ(this->group(k), this->chosen(k));
  }
}

TYPED_TEST(MenuButtonHandlers, LoadAndSaveTakeNoClicksInALinkGame) {
  using L = TypeParam;
  this->put(L::game_mode, 1);
  for (const Click& k : both_release_clicks<L>()) {
    if (k.group != L::main_menu_button_states || k.chosen > 1) continue;
    this->prime(k);
    const std::vector<u8> running = this->group(k);
    this->click(k);
    EXPECT_EQ(this->group(k), running) << k.chosen;
  }
  // The quit button is open in a link game.
  const Click quit{L::main_menu_button_2_handler, L::main_menu_button_states, 5, 2};
  this->prime(quit);
  this->click(quit);
  EXPECT_EQ(this->group(quit), this->chosen(quit));
}

TEST(MenuButtonHandlersWin, TheMenusBlockWordShutsLoadAndSave) {
  MenuButtonHandlers<Win> h;
  h.put(Win::main_menu_block_word, 0x100);
  for (u32 b = 0; b < 2; ++b) {
    const Click k{b ? Win::main_menu_button_1_handler : Win::main_menu_button_0_handler, Win::main_menu_button_states,
                  5, b};
    h.prime(k);
    const std::vector<u8> running = h.group(k);
    h.click(k);
    EXPECT_EQ(h.group(k), running);
  }
  // Without a sound driver test, the sound button always opens.
  const Click sound{Win::main_menu_button_4_handler, Win::main_menu_button_states, 5, 4};
  h.prime(sound);
  h.click(sound);
  EXPECT_EQ(h.group(sound), h.chosen(sound));
}

TEST(MenuButtonHandlersDos, TheSoundButtonNeedsADriver) {
  const Click k{Dos::main_menu_button_4_handler, Dos::main_menu_button_states, 5, 4};
  struct Case {
    u8 digital, midi;
    bool opens;
  } cases[] = {{0, 0, false}, {1, 0, true}, {0, 1, true}, {1, 1, true}};
  for (const Case& s : cases) {
    MenuButtonHandlers<Dos> h;
    h.put(Dos::digital_sound_available, s.digital);
    h.put(Dos::midi_music_available, s.midi);
    h.prime(k);
    const std::vector<u8> running = h.group(k);
    h.click(k);
    EXPECT_EQ(h.group(k), s.opens ? h.chosen(k) : running) << int(s.digital) << int(s.midi);
  }
}

TEST(MenuButtonHandlersWin, TheFurtherOptionRows) {
  MenuButtonHandlers<Win> h;
  h.set_byte(Win::pointer_option_buttons + 1, 1);
  const Click clicks[] = {
      {Win::extra_option_on_handler, Win::extra_option_buttons, 2, 0},
      {Win::extra_option_off_handler, Win::extra_option_buttons, 2, 1},
      {Win::mode_option_0_handler, Win::mode_option_buttons, 3, 0},
      {Win::mode_option_1_handler, Win::mode_option_buttons, 3, 1},
      {Win::mode_option_2_handler, Win::mode_option_buttons, 3, 2},
      {Win::computer_player_option_0_handler, Win::computer_player_option_buttons, 3, 0},
      {Win::computer_player_option_1_handler, Win::computer_player_option_buttons, 3, 1},
      {Win::computer_player_option_2_handler, Win::computer_player_option_buttons, 3, 2},
      {Win::pointer_sub_option_first_handler, Win::pointer_sub_option_buttons, 2, 0},
      {Win::pointer_sub_option_second_handler, Win::pointer_sub_option_buttons, 2, 1},
      {Win::next_page_handler, Win::next_page_countdown.address, 1, 0},
  };
  for (const Click& k : clicks) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address);
    h.prime(k);
    h.click(k);
    EXPECT_EQ(h.group(k), h.chosen(k));
  }
  // The pointer option's own row: the border checks would trip on the
  // sub-option row's condition byte, so it is checked here by hand.
  for (u32 b = 0; b < 2; ++b) {
    h.set_byte(Win::pointer_option_buttons, 3);
    h.set_byte(Win::pointer_option_buttons + 1, 4);
    h.run(b ? Win::pointer_option_second_handler : Win::pointer_option_first_handler);
    EXPECT_EQ(h.byte(Win::pointer_option_buttons), b ? 0 : 5);
    EXPECT_EQ(h.byte(Win::pointer_option_buttons + 1), b ? 5 : 0);
  }
}

TEST(MenuButtonHandlersWin, ClosedRowsChangeNothing) {
  MenuButtonHandlers<Win> h;
  h.put(Win::game_mode, 2);
  h.set_byte(Win::pointer_option_buttons + 1, 0);
  const Click closed[] = {
      {Win::computer_player_option_0_handler, Win::computer_player_option_buttons, 3, 0},
      {Win::computer_player_option_1_handler, Win::computer_player_option_buttons, 3, 1},
      {Win::computer_player_option_2_handler, Win::computer_player_option_buttons, 3, 2},
      {Win::pointer_sub_option_first_handler, Win::pointer_sub_option_buttons, 2, 0},
      {Win::pointer_sub_option_second_handler, Win::pointer_sub_option_buttons, 2, 1},
  };
  for (const Click& k : closed) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.handler.address);
    h.prime(k);
    // The sub-option row's condition is the byte just before it.
    const bool sub_row = k.group == Win::pointer_sub_option_buttons;
    if (sub_row) h.set_byte(Win::pointer_option_buttons + 1, 0);
    const std::vector<u8> running = h.group(k);
    h.click(k, !sub_row);
    EXPECT_EQ(h.group(k), running);
  }
  // A press still counting down on the pointer option's second button opens
  // the sub-option row.
  const Click sub{Win::pointer_sub_option_first_handler, Win::pointer_sub_option_buttons, 2, 0};
  h.prime(sub);
  h.set_byte(Win::pointer_option_buttons + 1, 3);
  h.run(sub.handler);
  EXPECT_EQ(h.group(sub), h.chosen(sub));
}

}  // namespace
}  // namespace kolv::testing
