// The keyboard interrupt routine over scripted bytes of port 60h: the
// modifier and held bytes, the key word, the marker, the Ctrl+Esc hot key
// and the controller's acknowledgement in the port log.
#include "devices_fixture.h"

namespace kolv::testing {
namespace {

// Feeds single scan code bytes to the interrupt routine through port 60h and then looks at guest
// memory and the port log. The scan code table has two bytes per key, the layout's character and
// then the held byte, so held() reads the odd one. A byte with bit 7 set is the release of the key
// in its low seven bits. Nothing is reset between presses of one test, so each step builds on the
// keys still held from the steps before.
class DosKeyboardInterruptTest : public ::testing::Test, public DosDeviceMachine {
 protected:
  DosKeyboardInterruptTest() {
    // The layout's characters of a few scan codes.
    recomp::wr8(t.c, block(Dos::keyboard_scan_code_table + 2 * 0x01), 0x1B);
    // With this character a press of 1Eh must give the key word 1E61h.
    recomp::wr8(t.c, block(Dos::keyboard_scan_code_table + 2 * 0x1E), 'a');
    recomp::wr8(t.c, block(Dos::keyboard_scan_code_table + 2 * 0x1D), 0);
    recomp::wr8(t.c, block(Dos::keyboard_scan_code_table + 2 * 0x58), 0x86);
    recomp::wr8(t.c, block(Dos::keyboard_scan_code_table + 2 * 0x59), 0x77);  // past the table
  }
  void press(u8 byte) {
    // One byte for each interrupt, as the keyboard controller delivers them.
    t.script_port(0x60, {byte});
    run_interrupt(Dos::keyboard_irq_handler);
  }
  u8 held(u8 scan) { return block8(Dos::keyboard_scan_code_table + 2 * scan + 1); }
  u8 marker() { return block8(Dos::keyboard_event_marker); }
  void clear_marker() { recomp::wr8(t.c, block(Dos::keyboard_event_marker), 0); }
};

// The first value is a placeholder that each test replaces with the byte it sent. Port 61h is
// read, written with bit 7 set (20h becomes A0h) and written back, then 20h to port 20h ends the
// interrupt.
const std::vector<PortAccess> one_acknowledgement = {
    {0x60, 1, false, 0}, {0x61, 1, false, 0x20}, {0x61, 1, true, 0xA0}, {0x61, 1, true, 0x20}, {0x20, 1, true, 0x20}};

TEST_F(DosKeyboardInterruptTest, APressIsRecordedAndItsReleaseSetsTheMarker) {
  t.poison_registers();
  // An interrupt can come while the direction flag is set, so the handler can't count on finding
  // it clear.
  t.c.df = 1;
  const CpuState before = t.c;
  t.script_port(0x61, {0x20});
  press(0x1E);
  expect_registers_kept(before);
  EXPECT_EQ(t.c.selectors[recomp::seg_ds], before.selectors[recomp::seg_ds]);
  EXPECT_EQ(block16(Dos::key_word), 0x1E00 + 'a');
  EXPECT_EQ(held(0x1E), 0xFF);
  EXPECT_EQ(marker(), 0);
  std::vector<PortAccess> expected = one_acknowledgement;
  expected[0].value = 0x1E;
  EXPECT_EQ(port_log(), expected);

  // Cleared first, because the press left its key here and a release that recorded one would go
  // unnoticed.
  recomp::wr16(t.c, block(Dos::key_word), 0);
  press(0x9E);
  EXPECT_EQ(held(0x1E), 0);
  EXPECT_EQ(marker(), 0xFF);
  EXPECT_EQ(block16(Dos::key_word), 0) << "a release records no key";
}

TEST_F(DosKeyboardInterruptTest, ModifiersAndTheirCombinedShift) {
  // The rows follow each other as one sequence. After AAh the combined Shift stays 1 because the
  // right key is still held; only B6h clears it.
  const struct {
    u8 byte;
    u8 alt, ctrl, left, right, shift;
  } steps[] = {
      {0x2A, 0, 0, 1, 0, 1}, {0x36, 0, 0, 1, 1, 1}, {0xAA, 0, 0, 0, 1, 1}, {0xB6, 0, 0, 0, 0, 0},
      {0x1D, 0, 1, 0, 0, 0}, {0x38, 1, 1, 0, 0, 0}, {0x9D, 1, 0, 0, 0, 0}, {0xB8, 0, 0, 0, 0, 0},
      // The extended keys' fake Shift after E0h counts as a real one.
      {0xE0, 0, 0, 0, 0, 0}, {0x2A, 0, 0, 1, 0, 1}, {0xE0, 0, 0, 1, 0, 1}, {0xAA, 0, 0, 0, 0, 0},
  };
  for (const auto& s : steps) {
    press(s.byte);
    EXPECT_EQ(block8(Dos::keyboard_alt_key), s.alt) << std::hex << int(s.byte);
    EXPECT_EQ(block8(Dos::keyboard_ctrl_key), s.ctrl) << std::hex << int(s.byte);
    EXPECT_EQ(block8(Dos::keyboard_left_shift), s.left) << std::hex << int(s.byte);
    EXPECT_EQ(block8(Dos::keyboard_right_shift), s.right) << std::hex << int(s.byte);
    EXPECT_EQ(block8(Dos::keyboard_shift_key), s.shift) << std::hex << int(s.byte);
  }
  EXPECT_EQ(block16(Dos::key_word), 0x2A00) << "the Shift press was recorded like any key";
}

TEST_F(DosKeyboardInterruptTest, ThePrefixChangesNothingButIsAcknowledged) {
  recomp::wr16(t.c, block(Dos::key_word), 0x1234);
  // Not a value the handler forms from the two Shift bytes, so a rewrite would show.
  recomp::wr8(t.c, block(Dos::keyboard_shift_key), 0x55);
  t.script_port(0x61, {0x20});
  press(0xE0);
  EXPECT_EQ(block16(Dos::key_word), 0x1234);
  EXPECT_EQ(block8(Dos::keyboard_shift_key), 0x55) << "not even the Shift byte is rewritten";
  EXPECT_EQ(marker(), 0);
  std::vector<PortAccess> expected = one_acknowledgement;
  expected[0].value = 0xE0;
  EXPECT_EQ(port_log(), expected);
}

TEST_F(DosKeyboardInterruptTest, TheTableEndsAtScanCode58h) {
  press(0x58);
  EXPECT_EQ(block16(Dos::key_word), 0x5886);
  EXPECT_EQ(held(0x58), 0xFF);
  EXPECT_EQ(marker(), 0);
  recomp::wr16(t.c, block(Dos::key_word), 0);
  // 59h and 7Fh lie past the table, D9h is the release of 59h, and 00h is no key. They only set
  // the marker.
  for (const u8 byte : {u8{0x59}, u8{0x7F}, u8{0xD9}, u8{0x00}}) {
    // Reset for each byte, or the FFh of the one before would hide a byte that sets nothing.
    clear_marker();
    press(byte);
    EXPECT_EQ(marker(), 0xFF) << std::hex << int(byte);
    EXPECT_EQ(block16(Dos::key_word), 0) << std::hex << int(byte);
  }
  EXPECT_EQ(block8(Dos::keyboard_scan_code_table + 2 * 0x59 + 1), 0) << "nothing written past the table";
  EXPECT_EQ(block8(Dos::keyboard_scan_code_table + 2 * 0x59), 0x77);
}

TEST_F(DosKeyboardInterruptTest, AReleaseNeverPressedOnlyClearsAndMarks) {
  press(0xB0);
  EXPECT_EQ(held(0x30), 0);
  EXPECT_EQ(marker(), 0xFF);
}

TEST_F(DosKeyboardInterruptTest, CtrlEscClearsTheStatusLineAndTheCharacter) {
  put(Dos::message_line_active, 1);
  press(0x1D);
  // Drops the Ctrl press from the log so that only the accesses of the Esc interrupt are compared.
  t.forget_ports();
  t.script_port(0x61, {0x20, 0x20});
  press(0x01);
  // The Esc is recorded as 011Bh and then loses its character, which leaves the scan code alone.
  EXPECT_EQ(block16(Dos::key_word), 0x0100);
  EXPECT_EQ(get(Dos::message_line_active), 0);
  std::vector<PortAccess> expected = one_acknowledgement;
  expected[0].value = 0x01;
  // The second acknowledgement is added without its first entry, since port 60h is read only once.
  expected.insert(expected.end(), one_acknowledgement.begin() + 1, one_acknowledgement.end());
  EXPECT_EQ(port_log(), expected) << "acknowledged twice";
}

TEST_F(DosKeyboardInterruptTest, CtrlEscLooksAtTheKeyWordNotAtTheByte) {
  // An Esc not yet read and Ctrl pressed after it: the Ctrl release acts.
  press(0x01);
  put(Dos::message_line_active, 1);
  // Set in memory rather than by a press, which would put the Ctrl key into the key word in place
  // of the Esc.
  recomp::wr8(t.c, block(Dos::keyboard_ctrl_key), 1);
  // AAh is the release of the left Shift. A release records no key, so the Esc is still in the key
  // word when the hot key is tested.
  press(0xAA);
  EXPECT_EQ(get(Dos::message_line_active), 0);
  EXPECT_EQ(block16(Dos::key_word), 0x0100);

  // Switched off, or Ctrl not exactly 1: the Esc stays.
  for (const auto& [disabled, ctrl] : {std::pair{1, 1}, std::pair{0, 2}}) {
    put(Dos::message_line_active, 1);
    put(Dos::ctrl_escape_disabled, disabled);
    recomp::wr8(t.c, block(Dos::keyboard_ctrl_key), static_cast<u8>(ctrl));
    press(0x01);
    press(0x81);
    EXPECT_EQ(block16(Dos::key_word), 0x011B) << disabled << ctrl;
    EXPECT_EQ(get(Dos::message_line_active), 1) << disabled << ctrl;
  }
}

TEST_F(DosKeyboardInterruptTest, TheAcknowledgementsPulseBitSevenAndEndTheInterrupt) {
  for (const recomp::Routine r : {Dos::acknowledge_keyboard_irq, Dos::acknowledge_keyboard_irq_copy}) {
    t.forget_ports();
    t.script_port(0x61, {0x4C});
    t.poison_registers();
    const CpuState before = t.c;
    run(r);
    EXPECT_EQ(port_log(), (std::vector<PortAccess>{
                              {0x61, 1, false, 0x4C}, {0x61, 1, true, 0xCC}, {0x61, 1, true, 0x4C}, {0x20, 1, true, 0x20}}));
    // AL ends as the last byte written, the 20h that ends the interrupt.
    EXPECT_EQ(t.c.eax, (before.eax & 0xFFFFFF00u) | 0x20);
    expect_registers_kept(before, dos_device_kept::eax);
  }
}

}  // namespace
}  // namespace kolv::testing
