// Receiving command messages: the rings each release reads, text and
// signal messages to their handlers, a command message unpacked, checked
// and stored in the sender's slot for its tick, and peer messages with bad
// lengths, ticks or positions thrown away without a write outside the ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "../core_services/release_harness.h"
#include "link_areas.h"
#include "link_play/link_messages.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Guest addresses picked for the tests. Each player gets a block of 0x1000 bytes from
// record_blocks; the 59 records of 34 bytes compared further down take 2006 of them, so players
// cannot overlap.
constexpr u32 record_blocks = 0x0380000;
constexpr u32 text_handler = 0x0390000;
constexpr u32 signal_handler = 0x0390100;
// The row order counts: rows 0 and 1 pair with the two handler addresses stored in the
// constructor, and command_message takes row 2.
constexpr u8 markers[3][3] = {{'T', 'X', 'T'}, {'S', 'I', 'G'}, {'C', 'M', 'D'}};

// Works low byte first from a start value of 0, so it agrees with the game only if both use the
// same table. An empty vector gives 0.
u16 crc16(const std::vector<u8>& bytes, const std::array<u16, 256>& table) {
  u16 crc = 0;
  for (const u8 b : bytes) crc = static_cast<u16>(table[(b ^ crc) & 0xFF] ^ (crc >> 8));
  return crc;
}

// Builds the guest memory the receiver reads: marker table, CRC table, slot tables and handler
// addresses. The helpers then make messages, lay them in a ring, run the routine on it and look at
// the ring and the records afterwards.
template <class L>
class CommandReceiving : public ReleaseHarness<L> {
 public:
  // The test's own copy of the table written to guest memory, used to sign messages in
  // command_message.
  std::array<u16, 256> crc_table{};
  // received_frame_ptr as each handler saw it.
  std::vector<std::pair<u32, u32>> handled;

  CommandReceiving() {
    this->put(L::link_play_active, 1);
    for (u32 i = 0; i < 256; ++i) {
      // Each entry is its index pushed through eight right shifts, with 0xA001 mixed in whenever a
      // 1 falls out. Index 1 meets that on its first shift, index 0 stays 0.
      u16 v = static_cast<u16>(i);
      for (int b = 0; b < 8; ++b) v = (v & 1) ? static_cast<u16>((v >> 1) ^ 0xA001) : static_cast<u16>(v >> 1);
      crc_table[i] = v;
      this->set_word(L::crc16_table + 2 * i, v);
    }
    // Marker entries lie 5 bytes apart and just the 3 letters of each are written here.
    for (u32 k = 0; k < 3; ++k)
      for (u32 i = 0; i < 3; ++i) this->set_byte(L::LinkMarkerTable + 5 * k + i, markers[k][i]);
    // Each player's slot table holds one pointer per tick, starting at tick 129, so tick 131 is
    // found in entry 2, at byte 8 of the table.
    for (u32 k = 0; k < 4; ++k)
      for (u32 i = 0; i < link_tick_count; ++i)
        this->set_dword(L::order_schedule_tables + k * link_command_slot_table_bytes + 4 * i, record(k, 129 + i));
    this->set_dword(L::link_message_handlers, text_handler);
    this->set_dword(L::link_message_handlers + 4, signal_handler);
    // The handlers are replaced by recorders that note which one ran and where received_frame_ptr
    // stood. They promise to keep no registers, so the receiver has to survive having them all
    // changed.
    for (const u32 h : {text_handler, signal_handler})
      this->t.stub(h, {.body =
                           [this, h](CpuState& c) { handled.emplace_back(h, recomp::get(c, L::received_frame_ptr)); },
                       .kept = kept_registers::none});
    stub_plain_marker_search<L>(*this);
  }
  // Where the record of a tick is expected, matching the pointers the constructor stored. Ticks
  // below 129 would wrap, so callers pass 129 or more.
  static constexpr u32 record(u32 player, u32 tick) {
    return record_blocks + player * 0x1000 + (tick - 129) * LinkCommandRecord::size;
  }
  // The 256-byte ring is the last part of its 0x580-byte area: 0x480 + 0x100 = 0x580. The byte
  // after it therefore belongs to the next area, which is why the overrun tests watch the bytes
  // from ring + 256.
  static constexpr u32 ring(u32 area) { return L::link_message_buffers + area * 0x580 + 0x480; }

  // A command message as the order code packs it, up to its last high-bit
  // byte (the 0xFF after it never reaches the message ring).
  std::vector<u8> command_message(const std::vector<u8>& payload, int crc_change = 0) {
    // Length, CRC low byte, CRC high byte and payload are packed together, so the length and CRC
    // lose their top bits too. The CRC covers the payload alone, and a nonzero crc_change makes it
    // disagree.
    std::vector<u8> packed{static_cast<u8>(payload.size())};
    const u16 crc = static_cast<u16>(crc16(payload, crc_table) + crc_change);
    packed.push_back(static_cast<u8>(crc));
    packed.push_back(static_cast<u8>(crc >> 8));
    packed.insert(packed.end(), payload.begin(), payload.end());
    std::vector<u8> out(markers[2], markers[2] + 3);
    out.push_back(0);
    // All low seven bits go first. A byte 0xF7 is sent as 0x77 and its top bit follows in a later
    // byte, so everything in the message stays below 0x80.
    for (const u8 b : packed) out.push_back(b & 0x7F);
    // One byte of top bits follows for every seven packed bytes or part of seven, the first byte
    // of a group in bit 0. A payload of 10 makes 13 packed bytes and 2 top-bit bytes, 19 in all
    // with the header; a payload of 34 makes 37 and 6, 47 in all.
    for (size_t g = 0; g < packed.size(); g += 7) {
      u8 high = 0;
      for (size_t j = 0; j < 7 && g + j < packed.size(); ++j) high |= static_cast<u8>((packed[g + j] >> 7) << j);
      out.push_back(high);
    }
    return out;
  }
  // The length byte sits at offset 5 and counts two fewer than the bytes after it, so the whole
  // message is length + 8 bytes.
  std::vector<u8> text_message(u8 length) {
    std::vector<u8> out(markers[0], markers[0] + 3);
    out.push_back(0);
    out.push_back(1);
    out.push_back(length);
    for (u32 i = 0; i < length + 2u; ++i) out.push_back(0x41);
    return out;
  }
  // The tick is the first byte, which lets a test tell an unwritten record by a 0 there. The
  // filler all has its top bit set (0x8C at index 4, 0xE3 at index 33), so a payload rebuilt
  // without the top bits cannot match.
  static std::vector<u8> payload(u8 tick, u32 n = 10) {
    std::vector<u8> p{tick, 0xF7, 0x34, 0x92};
    while (p.size() < n) p.push_back(static_cast<u8>(0x80 + 3 * p.size()));
    return p;
  }
  void put_bytes(u32 at, const std::vector<u8>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) this->set_byte(at + static_cast<u32>(i), bytes[i]);
  }
  bool record_holds(u32 at, const std::vector<u8>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i)
      if (this->byte(at + static_cast<u32>(i)) != bytes[i]) return false;
    return true;
  }
  bool ring_empty(u32 area) {
    for (u32 i = 0; i < 256; ++i)
      if (this->byte(ring(area) + i) != 0) return false;
    return true;
  }
  // Area and player are separate inputs: the area picks the ring and its write index, the player
  // picks the slot table. The 77 and the 0x55 are planted so that zeros found afterwards must have
  // been written by the routine.
  void process(u32 area, u32 player) {
    this->set_dword(L::message_ring_write_indexes + 4 * area, 77);
    this->set_byte(L::command_check_buffer, 0x55);
    recomp::set_al(this->t.c, area);
    this->t.c.esi = ring(area);
    this->t.c.edi = L::order_schedule_tables + player * link_command_slot_table_bytes;
    this->run(L::process_link_command_ring);
  }
  // Being emptied means three things together: 256 zero bytes, a write index of 0 and a cleared
  // first byte of the check buffer. If the index stayed behind, new bytes would not start at the
  // front of the ring.
  void expect_emptied(u32 area) {
    EXPECT_TRUE(ring_empty(area));
    EXPECT_EQ(this->dword(L::message_ring_write_indexes + 4 * area), 0u);
    EXPECT_EQ(this->byte(L::command_check_buffer), 0);
  }
};
TYPED_TEST_SUITE(CommandReceiving, Releases);

TYPED_TEST(CommandReceiving, EachReleaseReadsTheRingsOfItsLink) {
  using L = TypeParam;
  // The ring routine is stubbed, so this test sees just which rings are asked for and with what
  // registers.
  this->stub(L::process_link_command_ring, {.body = {}, .kept = kept_registers::none});
  this->run(L::receive_link_commands);
  auto calls = this->calls_of(L::process_link_command_ring);
  bool serial = false;
  // With link_mode 0 or 1 a single ring is read. Local side 0 stores for player 1, and sides 1 and
  // 3 store for player 0.
  if constexpr (L::is_dos) {
    // The serial line: area 0 only, stored for the player at the other end.
    for (const auto& [local, sender] : {std::pair{0, 1u}, std::pair{1, 0u}, std::pair{3, 0u}}) {
      this->t.forget_calls();
      this->put(L::link_mode, local == 3 ? 1 : 0);
      this->put(L::local_player_side, local);
      this->run(L::receive_link_commands);
      calls = this->calls_of(L::process_link_command_ring);
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].eax & 0xFF, 0u);
      EXPECT_EQ(calls[0].esi, TestFixture::ring(0));
      EXPECT_EQ(calls[0].edi, L::order_schedule_tables + sender * link_command_slot_table_bytes) << local;
    }
    serial = true;
    this->t.forget_calls();
    // Mode 2 makes the DOS release read all four rings, so the checks below serve both releases.
    this->put(L::link_mode, 2);
    this->run(L::receive_link_commands);
    calls = this->calls_of(L::process_link_command_ring);
  }
  EXPECT_TRUE(serial == L::is_dos);
  ASSERT_EQ(calls.size(), 4u);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(calls[k].eax & 0xFF, k);
    EXPECT_EQ(calls[k].esi, TestFixture::ring(k));
    EXPECT_EQ(calls[k].edi, L::order_schedule_tables + k * link_command_slot_table_bytes);
  }
  // The channels' update first when asked for; nothing while link play is off.
  constexpr recomp::Routine update = L::is_dos ? L::collect_link_input : L::update_link_channels;
  this->stub(update, {.body = {}, .kept = kept_registers::none});
  this->t.forget_calls();
  this->put(L::link_channel_update_request, 1);
  this->run(L::receive_link_commands);
  // One update and four rings. The update has to come first, or the rings would be read before
  // this round's bytes are in them.
  ASSERT_EQ(this->calls().size(), 5u);
  EXPECT_EQ(this->calls()[0], update.address);
  this->t.forget_calls();
  this->put(L::link_play_active, 0);
  this->run(L::receive_link_commands);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(CommandReceiving, ACommandIsStoredInTheSendersSlotForItsTick) {
  using L = TypeParam;
  // The two payload lengths the receiver is shown to accept.
  for (const u32 n : {10u, 34u}) {
    const std::vector<u8> p = TestFixture::payload(131, n);
    // Starting at offset 5 shows that the marker is searched for and need not be at the front of
    // the ring.
    this->put_bytes(TestFixture::ring(1) + 5, this->command_message(p));
    this->process(1, 1);
    EXPECT_TRUE(this->record_holds(TestFixture::record(1, 131), p)) << n;
    this->expect_emptied(1);
    // The area and ring stay behind in the working globals, where the discard routine picks them
    // up.
    EXPECT_EQ(this->get(L::current_command_area), 1);
    EXPECT_EQ(this->get(L::current_command_ring), TestFixture::ring(1));
  }
}

// The order code's own message, as the other copy sends it and the splitter
// files its bytes: message bytes into the ring, the 0xFF dropped.
TYPED_TEST(CommandReceiving, AnOrderSentByAPeerArrivesInItsSlot) {
  using L = TypeParam;
  constexpr u32 sender_record = 0x03D0000;
  for (const u8 code : {u8{0x85}, u8{254}}) {
    // Code 254 is given a long record of 34 bytes and the other code a short one of 10, which the
    // list below already fills.
    const u32 n = code == 254 ? 34 : 10;
    std::vector<u8> given{160, code, 0x21, 0x83, 0xF0, 0x0F, 0x99, 0x80, 0x7F, 0xFE};
    while (given.size() < n) given.push_back(static_cast<u8>(0xC0 + given.size()));
    this->put_bytes(sender_record, given);
    this->t.c.edi = sender_record;
    this->run(L::build_order_packet);
    this->put(L::link_play_active, 1);
    const u32 length = this->get(L::order_frame_length) + 7u;
    u32 at = TestFixture::ring(1);
    for (u32 i = 0; i < length; ++i) {
      const u8 b = this->byte(L::command_message_buffer + i);
      // The message bytes are all below 0x80, so this test removes the end byte without touching
      // the order. The 0x83, 0xF0 and 0xFE in the record still arrive, because their top bits
      // travel separately.
      if (b < 0x80) this->set_byte(at++, b);
    }
    this->process(1, 1);
    EXPECT_TRUE(this->record_holds(TestFixture::record(1, 160), given)) << int{code};
    this->expect_emptied(1);
  }
}

TYPED_TEST(CommandReceiving, ATextMessageIsHandledFirstThenTheCommandStored) {
  const std::vector<u8> text = this->text_message(6);
  this->put_bytes(TestFixture::ring(2), text);
  // Tick 187 is the highest one accepted; 188 is among the bad messages below.
  const std::vector<u8> p = TestFixture::payload(187);
  this->put_bytes(TestFixture::ring(2) + static_cast<u32>(text.size()), this->command_message(p));
  this->process(2, 2);
  ASSERT_EQ(this->handled.size(), 1u);
  // The handler finds the pointer just past the three marker letters.
  EXPECT_EQ(this->handled[0], std::make_pair(text_handler, TestFixture::ring(2) + 3));
  EXPECT_TRUE(this->record_holds(TestFixture::record(2, 187), p));
  this->expect_emptied(2);
  // The handler was called before the command's unpacking.
  const std::vector<u32> order = this->calls();
  EXPECT_EQ(std::find(order.begin(), order.end(), text_handler) - order.begin(), 1);
}

TYPED_TEST(CommandReceiving, OnlyTheFirstOfTwoCommandsIsStored) {
  const std::vector<u8> first = this->command_message(TestFixture::payload(140));
  std::vector<u8> second_payload = TestFixture::payload(141);
  this->put_bytes(TestFixture::ring(0), first);
  this->put_bytes(TestFixture::ring(0) + static_cast<u32>(first.size()), this->command_message(second_payload));
  // Area 0 is stored for player 3 here, so a routine that took the player from the area would
  // fail.
  this->process(0, 3);
  EXPECT_TRUE(this->record_holds(TestFixture::record(3, 140), TestFixture::payload(140)));
  EXPECT_EQ(this->byte(TestFixture::record(3, 141)), 0);
  // Storing the first command clears the whole ring, and the second one, from offset 19, goes with
  // it.
  this->expect_emptied(0);
}

TYPED_TEST(CommandReceiving, AMessageStillArrivingIsStoredOnceComplete) {
  using L = TypeParam;
  const std::vector<u8> p = TestFixture::payload(150);
  const std::vector<u8> whole = this->command_message(p);
  // The high-bit bytes have not come yet.
  const std::vector<u8> part(whole.begin(), whole.end() - 2);
  this->put_bytes(TestFixture::ring(3), part);
  this->process(3, 0);
  EXPECT_EQ(this->byte(TestFixture::record(0, 150)), 0);
  EXPECT_FALSE(this->ring_empty(3));
  EXPECT_EQ(this->dword(L::message_ring_write_indexes + 12), 77u);
  this->put_bytes(TestFixture::ring(3), whole);
  this->process(3, 0);
  EXPECT_TRUE(this->record_holds(TestFixture::record(0, 150), p));
  this->expect_emptied(3);
  // A message whose CRC never agrees stays in the ring.
  this->put_bytes(TestFixture::ring(3), this->command_message(p, 1));
  // The complete message above filled this record, so its tick byte is cleared first; otherwise a
  // refused message would look stored.
  this->set_byte(TestFixture::record(0, 150), 0);
  this->process(3, 0);
  EXPECT_EQ(this->byte(TestFixture::record(0, 150)), 0);
  EXPECT_FALSE(this->ring_empty(3));
}

TYPED_TEST(CommandReceiving, BadPeerMessagesEmptyTheRingWithoutAWrite) {
  using L = TypeParam;
  struct Case {
    const char* what;
    std::vector<u8> payload;
    u32 at;
  };
  // Ticks 128 and 188 lie one step outside the accepted 129 to 187, and a length of 12 is neither
  // 10 nor 34. All three carry a correct CRC, so it is the value itself that gets them refused.
  std::vector<u8> tick_low = TestFixture::payload(128), tick_high = TestFixture::payload(188);
  std::vector<u8> length_12 = TestFixture::payload(140, 12);
  for (const Case& k : {Case{"tick 128", tick_low, 0}, Case{"tick 188", tick_high, 0},
                        Case{"length 12", length_12, 0},
                        // Its high-bit bytes would lie past the ring's end.
                        Case{"at the end", TestFixture::payload(140), 256 - 16}}) {
    // Clears area 1 whole, then marks the 64 bytes after its ring, so each case starts alike.
    for (u32 i = 0; i < 0x580; ++i) this->set_byte(L::link_message_buffers + 0x580 + i, 0);
    for (u32 i = 0; i < 64; ++i) this->set_byte(TestFixture::ring(1) + 256 + i, 0xA5);
    this->put_bytes(TestFixture::ring(1) + k.at, this->command_message(k.payload));
    // Taken after the message is laid down, since the last case runs over the mark itself: 240 +
    // 19 = 259, three bytes past the end.
    std::vector<u8> past;
    for (u32 i = 0; i < 64; ++i) past.push_back(this->byte(TestFixture::ring(1) + 256 + i));
    std::vector<u8> before;
    for (u32 i = 0; i < 59 * 34; ++i) before.push_back(this->byte(TestFixture::record(1, 129) + i));
    this->process(1, 1);
    for (u32 i = 0; i < 59 * 34; ++i) ASSERT_EQ(this->byte(TestFixture::record(1, 129) + i), before[i]) << k.what;
    for (u32 i = 0; i < 64; ++i) ASSERT_EQ(this->byte(TestFixture::ring(1) + 256 + i), past[i]) << k.what;
    this->expect_emptied(1);
  }
}

TYPED_TEST(CommandReceiving, ATextMessageIsErasedNoFurtherThanTheRingsEnd) {
  for (u32 i = 0; i < 64; ++i) this->set_byte(TestFixture::ring(0) + 256 + i, 0xA5);
  const std::vector<u8> text = this->text_message(4);
  this->put_bytes(TestFixture::ring(0) + 240, text);
  // The message really ends at 252, but with a length of 60 it claims 68 bytes and would be erased
  // up to 308. That is 52 bytes past the ring, within the 64 marked ones.
  this->set_byte(TestFixture::ring(0) + 245, 60);  // a length reaching past the end
  this->process(0, 1);
  EXPECT_EQ(this->handled.size(), 1u);
  for (u32 i = 0; i < 64; ++i) ASSERT_EQ(this->byte(TestFixture::ring(0) + 256 + i), 0xA5) << i;
  this->expect_emptied(0);
}

TYPED_TEST(CommandReceiving, SignalMessagesGoToTheirHandlerOneAfterAnother) {
  const std::vector<u8> signal{'S', 'I', 'G', 0, 0, 0};
  // The zeros between the two messages show that the search goes on across a gap after a handler
  // returns.
  this->put_bytes(TestFixture::ring(2) + 10, signal);
  this->put_bytes(TestFixture::ring(2) + 30, signal);
  this->process(2, 2);
  ASSERT_EQ(this->handled.size(), 2u);
  EXPECT_EQ(this->handled[0], std::make_pair(signal_handler, TestFixture::ring(2) + 13));
  EXPECT_EQ(this->handled[1], std::make_pair(signal_handler, TestFixture::ring(2) + 33));
  this->expect_emptied(2);
}

class CommandRingEntriesDos : public CommandReceiving<Dos> {};
class CommandRingEntriesWin : public CommandReceiving<Win> {};

TEST_F(CommandRingEntriesDos, TheDiscardEmptiesTheRingKeptInTheWorkingGlobals) {
  using L = Dos;
  // Two rings are filled so that clearing the wrong one, or more than one, shows up. No registers
  // are set, as the ring and area come from the globals.
  put_bytes(ring(2) + 9, {1, 2, 3});
  put_bytes(ring(1) + 9, {1, 2, 3});
  put(L::current_command_ring, ring(2));
  put(L::current_command_area, 2);
  set_dword(L::message_ring_write_indexes + 8, 9);
  set_dword(L::message_ring_write_indexes + 4, 9);
  run(L::discard_link_command_ring);
  expect_emptied(2);
  EXPECT_FALSE(ring_empty(1));
  EXPECT_EQ(dword(L::message_ring_write_indexes + 4), 9u);
}

TEST_F(CommandRingEntriesWin, TheEntryIntoTheRingsLastPartChangesNothing) {
  using L = Win;
  put_bytes(ring(2) + 9, {1, 2, 3});
  put(L::current_command_ring, ring(2));
  put(L::current_command_area, 2);
  set_dword(L::message_ring_write_indexes + 8, 9);
  // Known register values make a change visible; ring, write index and call list are checked as
  // well.
  t.poison_registers();
  const CpuState before = t.c;
  run(L::process_link_command_ring_status_tail);
  expect_registers_kept(before);
  EXPECT_FALSE(ring_empty(2));
  EXPECT_EQ(dword(L::message_ring_write_indexes + 8), 9u);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace kolv
