// Key reading: the BIOS keys through a stand-in of int 16h, the key word,
// the waits, the layout's translation and the Ctrl hot keys.
#include <deque>

#include "devices_fixture.h"

namespace kolv::testing {
namespace {

class DosKeyReadingTest : public ::testing::Test, public DosDeviceMachine {
 protected:
  // The front is the next key to be read, with the scan code in the high byte and the character in
  // the low: 1E61h is the A key with 'a'.
  std::deque<u16> bios_keys;
  std::vector<u8> bios_functions;

  DosKeyReadingTest() {
    t.interrupt(0x16, {.body = [this](CpuState& c) {
      const u8 function = recomp::ah(c);
      bios_functions.push_back(function);
      // The check functions leave the key in the queue and set the zero flag when there is none.
      // AX is then not written, so AH still holds the function number.
      if (function == 0x01 || function == 0x11) {
        c.zf = bios_keys.empty();
        if (!bios_keys.empty()) recomp::set_ax(c, bios_keys.front());
      } else if (function == 0x00 || function == 0x10) {
        recomp::set_ax(c, bios_keys.empty() ? 0 : bios_keys.front());
        if (!bios_keys.empty()) bios_keys.pop_front();
      }
    }});
  }
  void set_key_word(u16 key) { recomp::wr16(t.c, block(Dos::key_word), key); }
  // The session code's key poll: the key word taken, carry when there was one.
  void stub_poll() {
    stub(Dos::poll_key_word_dos, {.body = [this](CpuState& c) {
                                    c.eax = recomp::rd16(c, block(Dos::key_word));
                                    recomp::wr16(c, block(Dos::key_word), 0);
                                    c.cf = c.eax != 0;
                                  },
                                  .kept = dos_device_kept::all & ~dos_device_kept::eax});
  }
};

TEST_F(DosKeyReadingTest, ABiosKeyGoesToTheKeyWord) {
  t.c.eax = 0x12345678;
  run(Dos::read_bios_key_dos);
  EXPECT_EQ(t.c.cf, 0);
  // Only AH differs from the start value: 56h became 11h, the number of the check function.
  EXPECT_EQ(t.c.eax, 0x12341178u) << "AH as the check left it";
  bios_keys = {0x1E61};
  t.c.edi = 0x11223344;
  run(Dos::read_bios_key_dos);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x1E61u);
  EXPECT_EQ(block16(Dos::key_word), 0x1E61);
  EXPECT_EQ(t.c.edi, 0x11223344u);
  // The first run only checks; the second checks and then reads.
  EXPECT_EQ(bios_functions, (std::vector<u8>{0x11, 0x11, 0x10}));
}

TEST_F(DosKeyReadingTest, TakingTheKeyWordClearsIt) {
  set_key_word(0x0100);
  // All ones, so that the result shows the key word extended with zeros to 32 bits.
  t.c.eax = 0xFFFFFFFF;
  run(Dos::take_key_word_dos);
  EXPECT_EQ(t.c.eax, 0x0100u);
  EXPECT_EQ(t.c.zf, 0);
  EXPECT_EQ(block16(Dos::key_word), 0);
  run(Dos::take_key_word_dos);
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_EQ(t.c.zf, 1);
  EXPECT_EQ(t.c.cf, 0);
}

TEST_F(DosKeyReadingTest, TheKeyWaitTakesTheKeyWordBeforeTheBios) {
  stub_poll();
  set_key_word(0x2064);
  // Both places hold a key, so the result tells which one is asked first.
  bios_keys = {0x1E61};
  run(Dos::wait_for_key_dos);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x2064u);
  EXPECT_EQ(bios_keys.size(), 1u) << "the BIOS key still waits";
  EXPECT_TRUE(bios_functions.empty());
}

TEST_F(DosKeyReadingTest, TheKeyWaitAsksBothPlacesOnEveryPass) {
  u32 polls = 0;
  stub(Dos::poll_key_word_dos, {.body = [&](CpuState& c) {
                                  c.cf = 0;
                                  // The BIOS key arrives during the third poll and the check of
                                  // that same pass finds it, which gives three checks and one read
                                  // in the log.
                                  if (++polls == 3) bios_keys.push_back(0x3920);
                                }});
  run(Dos::wait_for_key_dos);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x3920u);
  EXPECT_EQ(polls, 3u);
  EXPECT_EQ(bios_functions, (std::vector<u8>{0x11, 0x11, 0x11, 0x10}));
}

TEST_F(DosKeyReadingTest, AButtonHeldAtTheStartMustBeLetGoFirst) {
  stub_poll();
  // Button bits at each mouse update: held, held, let go, none, pressed.
  std::deque<u8> buttons = {1, 4, 0, 0, 2};
  stub(Dos::update_mouse_state, {.body = [&](CpuState& c) {
                                   recomp::put(c, Dos::mouse_buttons, buttons.empty() ? 0 : buttons.front());
                                   if (!buttons.empty()) buttons.pop_front();
                                 }});
  run(Dos::wait_for_input_dos);
  // 1 and 4 keep the first loop going and the first 0 ends it. The second 0 is a pass of the
  // second loop without a button, which asks for keys; the 2 ends the wait before they are asked
  // again.
  EXPECT_TRUE(buttons.empty());
  EXPECT_EQ(calls_of(Dos::update_mouse_state).size(), 5u);
  EXPECT_EQ(calls_of(Dos::poll_key_word_dos).size(), 1u) << "one pass of the second loop asked for keys";
  // A clear carry tells a button from a key.
  EXPECT_EQ(t.c.cf, 0);
}

TEST_F(DosKeyReadingTest, AKeyEndsTheInputWait) {
  stub_poll();
  // All bits but the lowest three are set. If they counted as buttons, the first loop would never
  // see a release.
  stub(Dos::update_mouse_state, {.body = [](CpuState& c) { recomp::put(c, Dos::mouse_buttons, 0xF8); }});
  bios_keys = {0x011B};
  run(Dos::wait_for_input_dos);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x011Bu);
  EXPECT_EQ(calls_of(Dos::update_mouse_state).size(), 2u) << "bits above the three buttons don't count";
}

TEST_F(DosKeyReadingTest, TheFlushEmptiesTheBiosBufferAndKeepsBxCxDx) {
  bios_keys = {0x1E61, 0x3920, 0x011B};
  t.c.ebx = 0x11112222, t.c.ecx = 0x33334444, t.c.edx = 0x55556666;
  run(Dos::flush_bios_keyboard_dos);
  EXPECT_TRUE(bios_keys.empty());
  // A check and a read for each of the three keys, then the check that finds the buffer empty.
  EXPECT_EQ(bios_functions, (std::vector<u8>{1, 0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(t.c.ebx, 0x11112222u);
  EXPECT_EQ(t.c.ecx, 0x33334444u);
  EXPECT_EQ(t.c.edx, 0x55556666u);
}

TEST_F(DosKeyReadingTest, TheLayoutTranslatesPlainShiftAltAndKeypadKeys) {
  constexpr u32 table = 0x40000;
  put(Dos::keyboard_layout_number, 2);
  // Layout 2 takes the third four-byte address in the list, hence the offset of 8.
  recomp::wr32(t.c, Dos::keyboard_layout_tables + 8, table);
  // Each entry holds its index plus one, so the translated character shows which entry was taken.
  for (u32 i = 0; i < 256; ++i) recomp::wr8(t.c, table + i, static_cast<u8>(i + 1));
  recomp::wr8(t.c, table + 0x10, 0xFF);  // no translation
  // Twelve indexes for scan codes 47h to 52h: 47h takes the first, 20h, and 52h the last, 2Bh.
  for (u32 i = 0; i < 12; ++i) recomp::wr8(t.c, Dos::keypad_translation_indexes + i, static_cast<u8>(0x20 + i));
  enum Held { none, shift_left, shift_right, alt, shift_and_alt };
  // Shift adds 3Ah to the index and Alt 74h: 1Eh with Shift gives 58h, 02h with Alt 76h. Alt
  // reaches up to 0Bh (7Fh), and 0Ch stays unchanged. With both held, Shift wins. A keypad key is
  // first replaced by its index and then shifted: 48h gives 21h + 3Ah.
  const struct {
    u16 key;
    Held held;
    int index;  // the table entry taken, -1 = unchanged
  } cases[] = {
      {0x1E61, none, 0x1E},
      {0x1E61, shift_left, 0x1E + 0x3A},
      {0x1E61, shift_right, 0x1E + 0x3A},
      {0x0231, alt, 0x02 + 0x74},
      {0x0B30, alt, 0x7F},
      {0x0C2D, alt, -1},  // past the Alt part
      {0x1E61, shift_and_alt, 0x1E + 0x3A},
      {0x1C0D, shift_left, -1},
      {0x0E08, none, -1},
      {0x0F09, none, -1},
      {0x1D00, none, -1},
      {0x2A00, none, -1},
      {0x3600, none, -1},
      {0x3B00, none, -1},  // F1
      {0x4600, none, -1},
      {0x5300, none, -1},
      {0x4700, none, 0x20},
      {0x4800, shift_left, 0x21 + 0x3A},
      {0x5200, none, 0x2B},
      {0x1071, none, -1},  // the table's FFh
      {0x8561, none, 0x85},
      {0x8561, shift_left, (0x85 + 0x3A) & 0xFF},
  };
  for (const auto& k : cases) {
    recomp::wr8(t.c, block(Dos::keyboard_left_shift), k.held == shift_left || k.held == shift_and_alt);
    recomp::wr8(t.c, block(Dos::keyboard_right_shift), k.held == shift_right);
    recomp::wr8(t.c, block(Dos::keyboard_alt_key), k.held == alt || k.held == shift_and_alt);
    t.poison_registers();
    t.c.eax = 0x99990000u | k.key;
    const CpuState before = t.c;
    run(Dos::translate_key_dos);
    const u32 al = k.index < 0 ? (k.key & 0xFF) : static_cast<u32>(k.index + 1);
    // Only AL may change; the scan code in AH and the upper half of EAX must come back as they
    // were.
    EXPECT_EQ(t.c.eax, (before.eax & 0xFFFFFF00u) | al) << std::hex << k.key << " " << k.held;
    expect_registers_kept(before, dos_device_kept::eax);
  }
}

TEST_F(DosKeyReadingTest, TheCtrlHotKeys) {
  // The inputs come first, the expected results after them. Ctrl+H is ignored while the link is
  // active. Ctrl+Q is ignored only when link and suppressed are both set. Ctrl+W acts but reports
  // no carry. In the blocked rows an expected flag of 1 is the value put there before the call,
  // not one the routine set.
  const struct {
    char character;
    u8 ctrl, blocked_h, blocked_q, taken, link, suppressed;
    u8 carry, h_flag, q_flag, w_flag;
  } cases[] = {
      {'h', 1, 0, 0, 0, 0, 0, 1, 1, 0, 0},
      {'h', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0},
      {'h', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {'q', 1, 0, 0, 0, 0, 0, 1, 0, 1, 0},
      {'q', 1, 0, 0, 0, 1, 0, 1, 0, 1, 0},
      {'q', 1, 0, 0, 0, 0, 1, 1, 0, 1, 0},
      {'q', 1, 0, 0, 0, 1, 1, 0, 0, 0, 0},
      {'w', 1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {'x', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {'H', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // A hot key already taken, or the screen taken, blocks them all.
      {'q', 1, 1, 0, 0, 0, 0, 0, 1, 0, 0},
      {'h', 1, 0, 1, 0, 0, 0, 0, 0, 1, 0},
      {'w', 1, 0, 0, 1, 0, 0, 0, 0, 0, 0},
  };
  for (const auto& k : cases) {
    put(Dos::link_quit_flag, k.blocked_h);
    put(Dos::ctrl_q_request, k.blocked_q);
    put(Dos::screen_taken_flag, k.taken);
    put(Dos::link_play_active, k.link);
    put(Dos::display_reset_suppressed, k.suppressed);
    put(Dos::ctrl_w_request, 0);
    // Ctrl+W inverts all bits of these three bytes: 0Fh becomes F0h, 0 becomes FFh and FFh becomes
    // 0. Without it they must keep their start values.
    put(Dos::view_width_test_byte, 0x0F);
    put(Dos::ctrl_w_toggle_b, 0);
    put(Dos::ctrl_w_toggle_c, 0xFF);
    recomp::wr8(t.c, block(Dos::keyboard_ctrl_key), k.ctrl);
    set_key_word(static_cast<u16>(0x2300 | static_cast<u8>(k.character)));
    t.poison_registers();
    const CpuState before = t.c;
    run(Dos::check_control_hotkeys_dos);
    const auto where = ::testing::Message() << k.character << " case link " << int(k.link);
    EXPECT_EQ(t.c.cf, k.carry) << where;
    EXPECT_EQ(get(Dos::link_quit_flag), k.h_flag) << where;
    EXPECT_EQ(get(Dos::ctrl_q_request), k.q_flag) << where;
    EXPECT_EQ(get(Dos::ctrl_w_request), k.w_flag) << where;
    EXPECT_EQ(get(Dos::view_width_test_byte), k.w_flag ? 0xF0 : 0x0F) << where;
    EXPECT_EQ(get(Dos::ctrl_w_toggle_b), k.w_flag ? 0xFF : 0) << where;
    EXPECT_EQ(get(Dos::ctrl_w_toggle_c), k.w_flag ? 0 : 0xFF) << where;
    EXPECT_EQ(block16(Dos::key_word), 0x2300 | static_cast<u8>(k.character)) << "the key stays for the reader";
    expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv::testing
