// The Windows release's row movers, settings block copy, saved-game slot
// summary, link receive and Control-key hotkeys.
#include <gtest/gtest.h>

#include <deque>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

using W = Win;
namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// Runs single routines of the Windows release with arguments on the stack. Tests call
// poison_registers, then call_with or run, then expect_registers_kept, which compares against the
// poison values and therefore needs the poisoning just before the call.
class PlatformRows : public testing::ReleaseHarness<Win> {
 protected:
  static constexpr u32 source = 0x00700000;
  static constexpr u32 destination = 0x00710000;

  // A cdecl call of a routine with stack arguments, removed afterwards.
  void call_with(recomp::Routine r, std::initializer_list<u32> arguments) {
    recomp::push_arguments(t.c, arguments);
    // ESP is noted with the arguments already pushed. The routine must return to exactly this
    // value, so it may not remove its arguments; the helper does that below. If the run fails, the
    // assertion leaves only this helper and the arguments stay on the stack.
    const u32 esp = t.c.esp;
    ASSERT_TRUE(t.run(r.address));
    EXPECT_EQ(t.c.esp, esp);
    t.c.esp += 4 * static_cast<u32>(arguments.size());
  }
  void expect_registers_kept() {
    // EAX is among the kept registers, so these routines hand back their results in memory or in
    // the carry flag. ESP is left to call_with.
    EXPECT_EQ(t.c.eax, 0x11110000u);
    EXPECT_EQ(t.c.ecx, 0x11110001u);
    EXPECT_EQ(t.c.edx, 0x11110002u);
    EXPECT_EQ(t.c.ebx, 0x11110003u);
    EXPECT_EQ(t.c.ebp, 0x11110005u);
    EXPECT_EQ(t.c.esi, 0x11110006u);
    EXPECT_EQ(t.c.edi, 0x11110007u);
  }
  void fill_source() {
    // The byte at i is i + 1 modulo 256, so the values start at 1 and pass through 0 at i = 255.
    for (u32 i = 0; i < 320; ++i) set_byte(source + i, i + 1);
  }
};

TEST_F(PlatformRows, RowsAreWidenedAndCopied) {
  fill_source();
  // The marks cover 1,288 bytes, beyond the first widened row, so the byte at 640 shows whether
  // the routine stops in time.
  for (u32 i = 0; i < 2 * 640 + 8; ++i) set_byte(destination + i, 0xEE);
  t.poison_registers();
  call_with(W::double_row_horizontally, {destination, source});
  expect_registers_kept();
  // Source byte i / 2 holds i / 2 + 1, so output bytes 0 and 1 are both 1, and 638 and 639 are
  // both 320 modulo 256 = 0x40.
  for (u32 i = 0; i < 640; ++i) ASSERT_EQ(byte(destination + i), static_cast<u8>(i / 2 + 1)) << i;
  EXPECT_EQ(byte(destination + 640), 0xEE);

  t.poison_registers();
  // The third argument is 640, and the two equal output rows land that far apart, at rows 2 and 3
  // of the destination.
  call_with(W::double_row_both_ways, {destination + 2 * 640, source, 640});
  expect_registers_kept();
  for (u32 i = 0; i < 640; ++i) {
    ASSERT_EQ(byte(destination + 2 * 640 + i), static_cast<u8>(i / 2 + 1)) << i;
    ASSERT_EQ(byte(destination + 3 * 640 + i), static_cast<u8>(i / 2 + 1)) << i;
  }

  t.poison_registers();
  call_with(W::copy_row_320, {destination + 8 * 640, source});
  expect_registers_kept();
  for (u32 i = 0; i < 320; ++i) ASSERT_EQ(byte(destination + 8 * 640 + i), static_cast<u8>(i + 1)) << i;
  // The 0xEE marks do not reach this far, so the byte after the copied row still reads 0.
  EXPECT_EQ(byte(destination + 8 * 640 + 320), 0);
}

TEST_F(PlatformRows, ThePairedBlockCopiesThirteenDwords) {
  // Fourteen dwords are prepared but only thirteen, 52 bytes, may arrive; the last one would show
  // up at destination + 52.
  for (u32 i = 0; i < 14; ++i) set_dword(source + 4 * i, 0x1000 + i);
  // An entry of the table is eight bytes, the source address and then the destination address, so
  // index 2 begins at byte 16.
  set_dword(W::block_pair_table + 8 * 2, source);
  set_dword(W::block_pair_table + 8 * 2 + 4, destination);
  t.poison_registers();
  call_with(W::copy_paired_block, {2});
  expect_registers_kept();
  for (u32 i = 0; i < 13; ++i) EXPECT_EQ(dword(destination + 4 * i), 0x1000 + i);
  EXPECT_EQ(dword(destination + 52), 0u);
}

TEST_F(PlatformRows, TheSlotSummaryOfASavedGame) {
  struct Case {
    bool reads;
    u8 level;
    u8 language;
    u32 used;
    u8 byte3;
  };
  // A slot counts as used only if the header was read and its level is not 0xFF. For an unused
  // slot byte 3 of the buffer changes from 'd' to 0xED, but only when the language is 4.
  const Case cases[] = {
      {true, 7, 4, 1, 'd'},     {true, 0xFF, 4, 0, 0xED}, {true, 0xFF, 1, 0, 'd'},
      {false, 7, 4, 0, 0xED},   {false, 7, 0, 0, 'd'},
  };
  const u32 buffer = 0x00720000;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.reads << " " << int{k.level} << " " << int{k.language});
    for (u32 i = 0; i < 40; ++i) set_byte(buffer + i, 'a' + i);
    put(W::language_number, k.language);
    // The starting 9 is neither of the expected results, so the routine has to store 0 or 1
    // itself.
    put(W::save_slot_used, 9);
    // The stub fills in format and level even when it reports failure through the carry flag, so a
    // routine that looked at the level 7 without testing the carry would wrongly call the slot
    // used. The 0x12 above the level shows that only its low byte counts.
    stub(W::read_save_slot_header, keeping(kept::none, [k](CpuState& c) {
           recomp::put(c, W::save_header_format, 0x42);
           recomp::put(c, W::save_header_level, 0x1200 | k.level);
           c.cf = !k.reads;
         }));
    t.forget_calls();
    t.poison_registers();
    // Only the low byte of the slot argument may be used: 0x12345603 must reach the header reader
    // as AL = 3, with the rest of EAX still poisoned.
    call_with(W::read_save_slot_level, {0x12345603, buffer});
    expect_registers_kept();
    const auto call = calls_of(W::read_save_slot_header).at(0);
    EXPECT_EQ(call.eax, 0x11110003u);  // AL = the slot number
    EXPECT_EQ(call.esi, buffer);
    EXPECT_EQ(get(W::save_slot_used), k.used);
    if (k.used) {
      EXPECT_EQ(get(W::save_slot_first_byte), 0x42u);
      EXPECT_EQ(get(W::save_slot_level), k.level);
    }
    EXPECT_EQ(byte(buffer + 3), k.byte3);
    EXPECT_EQ(byte(buffer + 2), 'c');
  }
}

// The link receive over a queue of messages that the network stub hands out.
class LinkReceive : public PlatformRows {
 protected:
  // The fields stand in the order of the header's three words, at offsets 0, 2 and 4; `count` is
  // the number of data bytes.
  struct Message {
    u16 kind, count, sender;
  };
  static constexpr u32 data = 0x00730000;
  std::deque<Message> queue;

  LinkReceive() {
    stub(W::empty_hook, keeping(kept::all));
    // AL = 1 delivers the front message and AL = 0 reports that none is left, which ends the
    // receive routine's loop. The data itself is passed as an address.
    stub(W::receive_network_message, keeping(kept::callee_saved, [this](CpuState& c) {
           if (queue.empty()) return recomp::set_al(c, 0);
           const Message m = queue.front();
           queue.pop_front();
           recomp::wr16(c, W::received_link_header, m.kind);
           recomp::wr16(c, W::received_link_header + 2, m.count);
           recomp::wr16(c, W::received_link_header + 4, m.sender);
           recomp::put(c, W::received_link_data, data);
           recomp::set_al(c, 1);
         }));
    // Reports a successful reset of the sender's counters; a test of the failure replaces this
    // stub.
    stub(W::link_clear_peer_entries, keeping(kept::callee_saved, [](CpuState& c) { c.eax = 1; }));
    stub(W::copy_to_link_ring, keeping(kept::none, [](CpuState& c) {
           c.edi = 0xC0C0C0C0;  // the advanced write address
         }));
    // The upper half is filled to show that only the low word, 5, is compared with a message's
    // sender.
    put(W::local_player_id, 0xABCD0005);
    // Gives each sender a slot number outside the four rings, so a test has to name the senders
    // that own a ring.
    for (u32 id = 0; id < 0x200; ++id) set_byte(W::sender_slot_table + id, 0xFF);
    // The rings lie 0x580 bytes apart, and each write pointer starts 10 * slot bytes into its
    // ring. Start and write address therefore differ for slots 1 to 3: slot 2 starts at 0xB00 and
    // writes at 0xB00 + 20.
    for (u32 slot = 0; slot < 4; ++slot)
      set_dword(W::link_ring_write_pointers + 4 * slot, W::link_message_buffers + 0x580 * slot + 10 * slot);
  }
  void receive() {
    t.poison_registers();
    run(W::receive_link_messages);
    expect_registers_kept();
    // Dropped messages must be taken from the queue as well; one bad message may not end the loop.
    EXPECT_TRUE(queue.empty());
  }
};

TEST_F(LinkReceive, LinkDataGoesToTheSendersRing) {
  set_byte(W::sender_slot_table + 7, 2);
  set_byte(W::sender_slot_table + 8, 0);
  queue = {{3, 1100, 7}, {3, 20, 8}};
  receive();
  const auto copies = calls_of(W::copy_to_link_ring);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].ecx, 1100u);  // the ring copy moves 1,100 & 0x3FF = 76 bytes
  EXPECT_EQ(copies[0].esi, data);
  EXPECT_EQ(copies[0].ebx, 0x5915f8u);
  EXPECT_EQ(copies[0].edi, 0x5915f8u + 20);
  EXPECT_EQ(copies[1].ebx, 0x590af8u);
  EXPECT_EQ(copies[1].ecx, 20u);
  // The address that the copy leaves in EDI becomes the sender's new write pointer. Slot 1
  // received nothing and keeps its old one.
  EXPECT_EQ(dword(W::link_ring_write_pointers + 8), 0xC0C0C0C0u);
  EXPECT_EQ(dword(W::link_ring_write_pointers), 0xC0C0C0C0u);
  EXPECT_EQ(dword(W::link_ring_write_pointers + 4), 0x591078u + 10);
  const auto clears = calls_of(W::link_clear_peer_entries);
  ASSERT_EQ(clears.size(), 2u);
  // At a stub's entry the return address is at ESP, so the first argument is at ESP + 4.
  EXPECT_EQ(dword(clears[0].esp + 4), static_cast<u32>(W::received_link_header));
  const auto receives = calls_of(W::receive_network_message);
  // Two calls fetch the messages and the third finds the queue empty.
  ASSERT_EQ(receives.size(), 3u);
  EXPECT_EQ(dword(receives[0].esp + 4), static_cast<u32>(W::received_link_header));
  EXPECT_EQ(dword(receives[0].esp + 8), 6u);
  EXPECT_EQ(dword(receives[0].esp + 12), W::received_link_data.address);
  EXPECT_EQ(calls().front(), W::empty_hook.address);
}

TEST_F(LinkReceive, MessagesThatAreNotForARingAreDropped) {
  // The local player has a valid slot here, so message 3 can only be dropped for its sender's id.
  set_byte(W::sender_slot_table + 5, 1);
  set_byte(W::sender_slot_table + 0x102, 1);  // AH keeps the id's high byte: AX = 0x0101
  // Slot 4 is the first number past the four rings.
  set_byte(W::sender_slot_table + 9, 4);
  // Sender 6 owns a proper ring, so its messages fail on the kind, 2 or 5 instead of 3, or on the
  // count: 1024 & 0x3FF is 0, the same as a count of 0.
  set_byte(W::sender_slot_table + 6, 3);
  queue = {{2, 10, 6}, {5, 10, 6}, {3, 10, 5}, {3, 10, 0x102}, {3, 10, 9}, {3, 1024, 6}, {3, 0, 6}};
  receive();
  EXPECT_TRUE(calls_of(W::copy_to_link_ring).empty());
  // The local player's own message is dropped before the counters are reset;
  // the two whose count moves nothing reset them and are not copied.
  EXPECT_EQ(calls_of(W::link_clear_peer_entries).size(), 4u);
  EXPECT_EQ(dword(W::link_ring_write_pointers + 12), W::link_message_buffers + 0x580 * 3 + 30);
}

TEST_F(LinkReceive, ASenderWhoseCountersDoNotResetIsDropped) {
  set_byte(W::sender_slot_table + 6, 3);
  // EAX as a whole is not zero but its low word is, and the message must still be dropped: a test
  // of the full register would take this for success.
  stub(W::link_clear_peer_entries, keeping(kept::callee_saved, [](CpuState& c) { c.eax = 0x10000; }));
  queue = {{3, 10, 6}};
  receive();
  EXPECT_TRUE(calls_of(W::copy_to_link_ring).empty());
}

TEST_F(PlatformRows, ControlHotkeys) {
  struct Case {
    const char* name;
    u8 key;
    bool ctrl;
    u8 blocked;  // 1: link request, 2: quit request, 3: hotkey block flag
    u8 link_play, in_game;
    bool carry;
    u8 w_request, link_request, quit_request;
  };
  // Ctrl+W never sets the carry flag, while an accepted Ctrl+H or Ctrl+Q does. Ctrl+H needs link
  // play. Ctrl+Q is refused only when link play and the in-game flag are both set, and either one
  // alone lets it through.
  const Case cases[] = {
      {"ctrl+w", 'w', true, 0, 0, 0, false, 1, 0, 0},
      {"ctrl+W", 'W', true, 0, 1, 1, false, 1, 0, 0},
      {"w alone", 'w', false, 0, 0, 0, false, 0, 0, 0},
      {"ctrl+h", 'h', true, 0, 1, 0, true, 0, 1, 0},
      {"ctrl+H", 'H', true, 0, 1, 1, true, 0, 1, 0},
      {"ctrl+h without link play", 'h', true, 0, 0, 0, false, 0, 0, 0},
      {"ctrl+q", 'q', true, 0, 0, 0, true, 0, 0, 1},
      {"ctrl+Q with the lock alone", 'Q', true, 0, 0, 1, true, 0, 0, 1},
      {"ctrl+q locked", 'q', true, 0, 1, 1, false, 0, 0, 0},
      {"ctrl+q in link play", 'q', true, 0, 1, 0, true, 0, 0, 1},
      {"q alone", 'q', false, 0, 0, 0, false, 0, 0, 0},
      {"ctrl+x", 'x', true, 0, 1, 0, false, 0, 0, 0},
      {"ctrl+q after ctrl+h", 'q', true, 1, 0, 0, false, 0, 1, 0},
      {"ctrl+w after ctrl+q", 'w', true, 2, 0, 0, false, 0, 0, 1},
      {"ctrl+h blocked", 'h', true, 3, 1, 0, false, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    put(W::ctrl_w_request, 0);
    put(W::link_quit_request, k.blocked == 1);
    put(W::local_quit_request, k.blocked == 2);
    put(W::screen_taken_flag, k.blocked == 3);
    put(W::link_play_active, k.link_play);
    put(W::in_game_flag, k.in_game);
    put(W::fast_display_toggle, 0x0F);
    put(W::ctrl_w_toggle_2, 0x01);
    put(W::ctrl_w_toggle_3, 0xFF);
    // The bytes above the character are filled to show that only the low byte is compared.
    put(W::last_key_character, 0x12345600u | k.key);
    stub(W::is_ctrl_down, keeping(kept::none, [k](CpuState& c) { c.eax = k.ctrl ? 1 : 0; }));
    t.forget_calls();
    t.poison_registers();
    // The carry starts as the opposite of the expected result, so the routine must set or clear it
    // on every path.
    t.c.cf = !k.carry;
    run(W::check_menu_keys);
    expect_registers_kept();
    EXPECT_EQ(t.c.cf, k.carry ? 1 : 0);
    EXPECT_EQ(get(W::ctrl_w_request), k.w_request);
    EXPECT_EQ(get(W::link_quit_request), k.link_request);
    EXPECT_EQ(get(W::local_quit_request), k.quit_request);
    // An accepted Ctrl+W inverts all bits of the three toggles, so 0x01 becomes 0xFE, not 0x00.
    const bool toggled = k.w_request != 0;
    EXPECT_EQ(get(W::fast_display_toggle), toggled ? 0xF0 : 0x0F);
    EXPECT_EQ(get(W::ctrl_w_toggle_2), toggled ? 0xFE : 0x01);
    EXPECT_EQ(get(W::ctrl_w_toggle_3), toggled ? 0x00 : 0xFF);
    // With any of the three blocking flags set the routine returns before asking for the Control
    // key; otherwise it asks exactly once, whatever the character.
    EXPECT_EQ(calls_of(W::is_ctrl_down).size(), k.blocked != 0 ? 0u : 1u);
  }
}

TEST_F(PlatformRows, ControlWTwiceTogglesBack) {
  put(W::last_key_character, 'W');
  put(W::fast_display_toggle, 0x5A);
  stub(W::is_ctrl_down, keeping(kept::none, [](CpuState& c) { c.eax = 1; }));
  for (int i = 0; i < 2; ++i) {
    run(W::check_menu_keys);
    EXPECT_EQ(t.c.cf, 0);
  }
  // The toggle goes 0x5A, 0xA5, 0x5A. The request is set rather than inverted, so it remains 1,
  // and a pending request does not block the second key press.
  EXPECT_EQ(get(W::fast_display_toggle), 0x5A);
  EXPECT_EQ(get(W::ctrl_w_request), 1);
}

}  // namespace
}  // namespace kolv
