// The splitter of the players' raw rings and the channel update over both
// releases, and the DOS release's link pump: the UART driver's ring drained
// into area 0 or handed to the reliable serial link, and the bytes of good
// frames appended.
#include <gtest/gtest.h>

#include "link_areas.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Runs the splitter for one player, whose number goes in EBP. Each split also expects interrupts
// to be enabled again on return, whatever path the routine took.
template <class L>
class StreamSplitter : public LinkAreas<L> {
 public:
  void split(u32 k) {
    this->t.c.ebp = k;
    this->run(L::split_link_receive_streams);
    EXPECT_EQ(this->t.c.interrupts_disabled, 0);
  }
};
TYPED_TEST_SUITE(StreamSplitter, Releases);

// Bytes below 0x80 go to the message ring and those from 0x80 to 0xFC to the sync ring. 0xFF, 0xFE
// and 0xFD are filed in neither, and the end flag is raised. Here 05, 7F and 00 take the message
// index from 3 to 6, and 81, FC and 80 take the sync index from 5 to 8.
TYPED_TEST(StreamSplitter, FilesEachByteByItsValue) {
  using L = TypeParam;
  // The index tables hold four bytes per area, so +8 is area 2. Starting at 3 and 5 shows that
  // filing goes on from the stored index.
  this->set_dword(L::link_message_ring_write_indexes + 8, 3);
  this->set_dword(L::link_sync_ring_write_indexes + 8, 5);
  this->put(L::link_message_end_flag, 0);
  this->arrive(2, {0x05, 0x81, 0xFF, 0xFE, 0xFD, 0x7F, 0xFC, 0x00, 0x80});
  this->arrive(1, {0x11, 0x92});
  this->split(2);
  EXPECT_EQ(this->bytes_at(this->message(2) + 3, 4), (std::vector<u8>{0x05, 0x7F, 0x00, 0x00}));
  EXPECT_EQ(this->message_index(2), 6u);
  EXPECT_EQ(this->bytes_at(this->sync(2) + 5, 4), (std::vector<u8>{0x81, 0xFC, 0x80, 0x00}));
  EXPECT_EQ(this->sync_index(2), 8u);
  EXPECT_EQ(this->get(L::link_message_end_flag), 1);
  // Bytes that were filed nowhere are consumed as well: the read pointer catches up with the write
  // pointer.
  EXPECT_EQ(this->raw_read(2), this->raw_write(2));
  // Another player's area waits for its own split.
  EXPECT_EQ(this->raw_read(1), this->raw(1));
  EXPECT_EQ(this->message_index(1), 0u);
  EXPECT_EQ(this->byte(this->message(1)), 0);
}

// 0xC3 is an ordinary sync byte, so nothing here touches the flag. The splitter raises it on an
// end byte and otherwise leaves it alone.
TYPED_TEST(StreamSplitter, WithoutAnEndByteTheFlagStays) {
  using L = TypeParam;
  this->put(L::link_message_end_flag, 0);
  this->arrive(0, {0x41, 0x42, 0xC3});
  this->split(0);
  EXPECT_EQ(this->get(L::link_message_end_flag), 0);
  EXPECT_EQ(this->message_index(0), 2u);
  EXPECT_EQ(this->sync_index(0), 1u);
}

// The rings hold 1024 raw, 256 message and 128 sync bytes. Six raw bytes from 1022 end at 4, four
// message bytes from 254 end at index 2, and two sync bytes from 127 end at index 1.
TYPED_TEST(StreamSplitter, AllThreeRingsWrap) {
  using L = TypeParam;
  const u32 at = this->raw(3) + 1022;
  this->set_dword(L::link_raw_ring_write_pointers + 12, at);
  this->set_dword(L::link_raw_ring_read_pointers + 12, at);
  this->set_dword(L::link_message_ring_write_indexes + 12, 254);
  this->set_dword(L::link_sync_ring_write_indexes + 12, 127);
  this->arrive(3, {0x01, 0x02, 0xA1, 0x03, 0xA2, 0x04});
  EXPECT_EQ(this->raw_write(3), this->raw(3) + 4);
  this->split(3);
  EXPECT_EQ(this->byte(this->message(3) + 254), 0x01);
  EXPECT_EQ(this->byte(this->message(3) + 255), 0x02);
  EXPECT_EQ(this->bytes_at(this->message(3), 2), (std::vector<u8>{0x03, 0x04}));
  EXPECT_EQ(this->message_index(3), 2u);
  EXPECT_EQ(this->byte(this->sync(3) + 127), 0xA1);
  EXPECT_EQ(this->byte(this->sync(3)), 0xA2);
  EXPECT_EQ(this->sync_index(3), 1u);
  EXPECT_EQ(this->raw_read(3), this->raw(3) + 4);
}

// The count of new bytes is taken modulo the ring: 1024 new bytes look like
// none, 1030 like the six newest.
TYPED_TEST(StreamSplitter, ARingThatFilledUpCountsModuloItsSize) {
  using L = TypeParam;
  // 1024 bytes bring the write pointer round to where it began. It then equals the read pointer,
  // which is also how an empty ring looks, so the splitter files nothing.
  std::vector<u8> burst(1024, 0x22);
  this->arrive(1, burst);
  this->split(1);
  EXPECT_EQ(this->message_index(1), 0u);
  EXPECT_EQ(this->raw_read(1), this->raw(1));

  std::vector<u8> more(6);
  for (u32 i = 0; i < 6; ++i) more[i] = static_cast<u8>(0x30 + i);
  // Both pointers stand at the start of the ring again, so the distance is now 6 and just these
  // bytes are filed.
  this->arrive(1, more);
  this->split(1);
  EXPECT_EQ(this->message_index(1), 6u);
  EXPECT_EQ(this->bytes_at(this->message(1), 6), more);
  EXPECT_EQ(this->get(L::link_message_end_flag), 0);
}

// Watches the order in which the channel update calls its parts. The pump is a different routine
// in each release. The split stub files nothing, so a nonzero index recorded by it means that area
// 0 was filed by another path before that call.
template <class L>
class LinkChannels : public LinkAreas<L> {
 public:
  static constexpr recomp::Routine pump = L::is_dos ? L::service_link : L::link_poll_messages;
  // The message write index of area 0 as each split saw it.
  std::vector<u32> area_0_index_at_split;
  void stub_split() {
    this->stub(L::split_link_receive_streams, {.body = [this](CpuState& c) {
                 area_0_index_at_split.push_back(recomp::rd32(c, L::link_message_ring_write_indexes));
               }});
  }
};
TYPED_TEST_SUITE(LinkChannels, Releases);

// The pump has to run before the splits, so that bytes it takes in are filed in the same update.
// The splits then follow for areas 0 to 3, with the area in EBP.
TYPED_TEST(LinkChannels, PumpThenEveryArea) {
  using L = TypeParam;
  // Link mode 2 keeps DOS off the serial path, which would split area 0 early.
  if constexpr (L::is_dos) this->put(L::link_mode, 2);
  this->stub(TestFixture::pump);
  this->stub_split();
  this->arrive(0, {0x10, 0x11, 0x12});
  this->run(L::update_link_channels);
  ASSERT_EQ(this->calls().size(), 5u);
  EXPECT_EQ(this->calls()[0], TestFixture::pump.address);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(this->t.calls()[1 + k].address, L::split_link_receive_streams.address);
    EXPECT_EQ(this->t.calls()[1 + k].ebp, k);
  }
  EXPECT_EQ(this->area_0_index_at_split, (std::vector<u32>(4, 0)));
}

// Over the DOS serial line area 0 is split at once, before the four splits.
TEST(LinkChannelsDos, SerialLineSplitsArea0First) {
  // Modes 0 and 1 are the serial modes. Each gets a machine of its own, so the index starts at 0
  // again.
  for (const u8 mode : {0, 1}) {
    LinkScene<LinkChannels<Dos>> h;
    h.put(Dos::link_mode, mode);
    h.stub(Dos::service_link);
    h.stub_split();
    h.arrive(0, {0x10, 0x11, 0x12});
    h.run(Dos::update_link_channels);
    // The three bytes are all below 0x80, so the message index is already 3 at the first of the
    // four split calls and stays there.
    EXPECT_EQ(h.area_0_index_at_split, (std::vector<u32>(4, 3))) << static_cast<int>(mode);
  }
}

// A peer's sync bytes taken in by the pump reach the lock-step through the
// splitter: the DOS serial line's in area 0, the Windows network's in the
// sender's area.
TYPED_TEST(LinkChannels, PeerSyncBytesReachTheTurnCount) {
  using L = TypeParam;
  constexpr u32 area = L::is_dos ? 0 : 1;
  constexpr u8 tick = 0x90;
  if constexpr (L::is_dos) {
    this->put(L::link_mode, 0);
    this->put(L::local_player_side, 0);
  }
  this->put(L::link_tick, tick);
  for (u32 k = 0; k < 4; ++k) this->set_byte(L::link_player_present + k, k < 2 ? 1 : 0);
  // The tick is 0x90, so the peer sends 0x05, 0xD0 and 0x8F. The first is a message byte; the
  // other two have the high bit set and go to the sync ring, where the turn count reads them.
  std::vector<u8> peer{0x05, static_cast<u8>(tick | 0x40), static_cast<u8>(tick - 1)};
  u32 peer_area = area;
  // The bytes arrive while the pump runs, not before the update, so the update has to split after
  // pumping to find them.
  this->stub(TestFixture::pump, {.body = [this, peer, peer_area](CpuState&) { this->arrive(peer_area, peer); }});
  this->run(L::update_link_channels);
  EXPECT_EQ(this->byte(this->message(area)), 0x05);
  this->run(L::count_turn_markers);
  // Two players are marked present and the count in BL is 2. The slot of the peer's area keeps
  // 0xD0, the tick with bit 0x40 set.
  EXPECT_EQ(recomp::bl(this->t.c), 2);
  EXPECT_EQ(this->byte(L::turn_marker_slots + area), static_cast<u8>(tick | 0x40));
}

// Plays the part of the UART's interrupt routine: it fills the driver's receive ring and indexes,
// from which the drain reads. The ring and its indexes lie at a channel offset that the code under
// test has to add.
class LinkPump : public LinkAreas<Dos> {
 public:
  using L = Dos;
  static constexpr u32 channel = 0x40;
  static constexpr u32 uart_ring = channel + L::serial_receive_ring;
  static constexpr u32 uart_write = channel + L::serial_receive_ring_indexes;
  // The indexes are two 16-bit words, the write index first and the read index after it.
  static constexpr u32 uart_read = uart_write + 2;
  LinkPump() { put(L::uart_channel_offset, channel); }
  // Bytes that the UART's interrupt routine received from ring position `at`.
  void uart_received(u32 at, const std::vector<u8>& bytes) {
    // The write index ends just past the last byte, modulo 1024. With no bytes it equals the read
    // index, which means an empty ring.
    set_word(uart_read, at);
    for (u32 i = 0; i < bytes.size(); ++i) set_byte(uart_ring + ((at + i) & 0x3FF), bytes[i]);
    set_word(uart_write, (at + bytes.size()) & 0x3FF);
  }
};

// Modes 0 and 1 drain the UART ring, mode 3 reads network packets and mode 2 does nothing here. In
// the mode 1 case the silence check follows the drain, so bytes that have just come in are taken
// before the link is judged silent.
TEST(LinkPumpModes, ServiceLinkByLinkMode) {
  using L = Dos;
  struct Case {
    u8 mode, reliable, active;
    std::vector<u32> calls;
  };
  const Case cases[] = {
      {0, 0, 1, {L::drain_link_receive_ring.address}},
      {1, 1, 0, {L::drain_link_receive_ring.address, L::check_link_silence.address}},
      {2, 1, 0, {}},
      {3, 0, 1, {L::receive_network_packets.address}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.mode));
    LinkScene<LinkPump> h;
    h.put(L::link_mode, k.mode);
    h.put(L::reliable_mode, k.reliable);
    h.put(L::link_play_active, k.active);
    // These stubs keep no register, so the final register check shows that the service routine
    // saves and restores them itself.
    for (const recomp::Routine r : {L::drain_link_receive_ring, L::check_link_silence})
      h.stub(r, {.body = {}, .kept = kept_registers::none});
    h.stub(L::receive_network_packets);
    h.t.poison_registers();
    const CpuState before = h.t.c;
    h.run(L::service_link);
    EXPECT_EQ(h.calls(), k.calls);
    h.expect_registers_kept(before);
  }
}

// Whatever the local player's number, the serial line's bytes go to area 0.
TEST_F(LinkPump, DrainMovesTheUartBytesIntoArea0) {
  put(L::local_player_side, 0);
  // Both rings wrap, at different bytes. The UART read index goes from 1021 over six bytes to 3,
  // and the raw ring takes two bytes at its end and four at its start.
  set_dword(L::link_raw_ring_write_pointers, raw(0) + 1022);
  uart_received(1021, {0x01, 0x82, 0x03, 0xFF, 0x05, 0x06});
  t.poison_registers();
  const CpuState before = t.c;
  run(L::drain_link_receive_ring);
  expect_registers_kept(before);
  EXPECT_EQ(word(uart_read), 3);
  EXPECT_EQ(bytes_at(raw(0) + 1022, 2), (std::vector<u8>{0x01, 0x82}));
  EXPECT_EQ(bytes_at(raw(0), 4), (std::vector<u8>{0x03, 0xFF, 0x05, 0x06}));
  EXPECT_EQ(raw_write(0), raw(0) + 4);
  EXPECT_EQ(raw_write(1), raw(1));
  // The raw ring keeps them all; the splitter files them later.
  EXPECT_EQ(message_index(0), 0u);
}

// In reliable mode each byte goes in AL to the link's receive routine, in order and with none
// filtered out, and area 0 stays untouched. The stub keeps no register, so the drain cannot rely
// on one surviving the call. The read index still wraps, from 1023 over three bytes to 2.
TEST_F(LinkPump, DrainHandsTheBytesToTheReliableLink) {
  put(L::reliable_mode, 1);
  stub(L::receive_link_byte, {.body = {}, .kept = kept_registers::none});
  uart_received(1023, {0xFE, 0x10, 0xFC});
  run(L::drain_link_receive_ring);
  const std::vector<StubCall> calls = calls_of(L::receive_link_byte);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].eax & 0xFF, 0xFEu);
  EXPECT_EQ(calls[1].eax & 0xFF, 0x10u);
  EXPECT_EQ(calls[2].eax & 0xFF, 0xFCu);
  EXPECT_EQ(word(uart_read), 2);
  EXPECT_EQ(raw_write(0), raw(0));
  EXPECT_EQ(byte(raw(0)), 0);
}

// Equal indexes end the drain before it takes a byte, even though old bytes may lie in the ring.
TEST_F(LinkPump, DrainOfAnEmptyUartRingChangesNothing) {
  uart_received(500, {});
  stub(L::receive_link_byte);
  run(L::drain_link_receive_ring);
  EXPECT_EQ(word(uart_read), 500);
  EXPECT_EQ(raw_write(0), raw(0));
}

// EAX is the source and EDX the count, of which only the value modulo 1024 is copied: 1027 bytes
// asked for at position 10 give 3 copied and the pointer at 13. Five bytes from 1021 wrap and end
// at 2.
TEST(LinkPumpAppend, AppendCopiesTheCountModuloTheRing) {
  using L = Dos;
  using A = LinkAreas<Dos>;
  constexpr u32 source = 0x61000000;
  struct Case {
    u32 count, from, copied;
  };
  for (const Case k : {Case{0, 1021, 0}, Case{5, 1021, 5}, Case{1027, 10, 3}, Case{1, 1023, 1}}) {
    SCOPED_TRACE(k.count);
    LinkScene<LinkPump> h;
    // The source bytes run from 0x40 to 0x5F and are never 0, so the zero expected after the last
    // copied byte shows that the copy stopped there.
    for (u32 i = 0; i < 1100; ++i) h.set_byte(source + i, 0x40 + (i & 0x1F));
    h.set_dword(L::link_raw_ring_write_pointers, A::raw(0) + k.from);
    h.t.poison_registers();
    h.t.c.eax = source;
    h.t.c.edx = k.count;
    const CpuState before = h.t.c;
    h.run(L::append_to_link_receive_ring);
    h.expect_registers_kept(before);
    EXPECT_EQ(h.raw_write(0), A::raw(0) + ((k.from + k.copied) & 0x3FF));
    for (u32 i = 0; i < k.copied; ++i) EXPECT_EQ(h.byte(A::raw(0) + ((k.from + i) & 0x3FF)), 0x40 + (i & 0x1F)) << i;
    EXPECT_EQ(h.byte(A::raw(0) + ((k.from + k.copied) & 0x3FF)), 0);
  }
}

}  // namespace
}  // namespace kolv
