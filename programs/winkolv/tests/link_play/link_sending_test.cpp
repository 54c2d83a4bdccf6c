// Sending link messages: the one-message queue, the three message kinds and
// their lengths, the tick sync bytes, and the DOS release's serial transmit
// ring and transmitter waits.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"
#include "link_play/link_messages.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Follows a link message from the request to the bytes handed to the transport. A request fills a
// one-message queue, the pending step passes the queued kind to the packet sender, and that picks
// the buffer and length and calls the transport until it accepts. The typed fixture turns link
// play on and replaces the transport with a stub that records the bytes and answers busy or
// accepted from a list; the tick sync tests use the same stub. A second fixture, for the DOS
// release alone, works on the serial transmit ring in simulated memory with scripted port reads.
template <class L>
class LinkSending : public ReleaseHarness<L> {
 public:
  // Both transports take the address in esi and the length in cx, so one stub can stand in for
  // either.
  static constexpr recomp::Routine transport = L::is_dos ? L::poll_serial_link : L::link_send_message;
  // The transport's answers: true = busy (CF set); then it takes everything.
  std::deque<bool> busy;
  // The bytes each transport call was given.
  std::vector<std::vector<u8>> sent;

  LinkSending() {
    this->put(L::link_play_active, 1);
    this->stub(transport, {.body =
                               [this](CpuState& c) {
                                 // The call being answered is already the last one on the record,
                                 // with the registers it was given.
                                 const StubCall& call = this->t.calls().back();
                                 std::vector<u8> bytes;
                                 // The bytes are copied during the call, since a later message may
                                 // reuse the same buffer. A call answered busy is recorded too, so
                                 // a retry adds another entry to the list.
                                 for (u32 i = 0; i < (call.ecx & 0xFFFF); ++i)
                                   bytes.push_back(recomp::rd8(c, call.esi + i));
                                 sent.push_back(bytes);
                                 // Carry is cleared first, so an empty answer list means accepted
                                 // whatever the flag held before.
                                 c.cf = 0;
                                 if (!busy.empty()) {
                                   c.cf = busy.front() ? 1 : 0;
                                   busy.pop_front();
                                 }
                               },
                           .kept = kept_registers::none});
  }
  // sync(t) as the stand-in for the sync byte gives it: the tick with bit 6
  // set for odd ticks.
  void stub_sync_byte() {
    // The stub reads the tick from memory at the moment of the call, so the byte it returns shows
    // which tick was stored then. Tick 129, 0x81, gives 0xC1, while the even 130 stays 0x82. It
    // may change eax and ebx, and its caller has to allow for that.
    this->stub(L::make_link_sync_byte,
               {.body =
                    [](CpuState& c) {
                      const u8 t = recomp::get(c, L::link_tick);
                      recomp::set_al(c, static_cast<u8>(t | ((t & 1) << 6)));
                    },
                .kept = kept_registers::all & ~(kept_registers::eax | kept_registers::ebx)});
  }
  // The same formula as in the stub, used for the expected bytes; the two must be changed
  // together.
  static u8 sync(u8 t) { return static_cast<u8>(t | ((t & 1) << 6)); }
};
TYPED_TEST_SUITE(LinkSending, Releases);

TYPED_TEST(LinkSending, RequestingASendQueuesOneMessageAtATime) {
  using L = TypeParam;
  struct Case {
    u8 active, pending;
    bool carry;
    u8 pending_after;
    u32 callback_after;
  };
  // A pending value of 255 marks the queue as empty and is the one case that takes the message:
  // its kind comes from the low byte of eax, here 2, and its callback from esi. The values 254, 1
  // and 0 are refused with carry set, and nothing is overwritten. With link play off the call
  // returns carry clear, as on success, yet queues nothing.
  for (const Case k : {Case{0, 255, false, 255, 0x1111}, Case{0, 1, false, 1, 0x1111}, Case{1, 255, false, 2, 0x3456789},
                       Case{1, 254, true, 254, 0x1111}, Case{1, 0, true, 0, 0x1111}}) {
    this->put(L::link_play_active, k.active);
    this->put(L::link_order_pending, k.pending);
    this->put(L::link_out_param, 0x1111u);
    this->t.c.eax = 0xABCDEF02;
    this->t.c.esi = 0x3456789;
    // Carry starts as the opposite of the expected answer, so a routine that left the flag alone
    // would fail.
    this->t.c.cf = k.carry ? 0 : 1;
    this->run(L::request_link_send);
    EXPECT_EQ(this->t.c.cf, k.carry ? 1 : 0) << int{k.active} << " " << int{k.pending};
    EXPECT_EQ(this->get(L::link_order_pending), k.pending_after);
    EXPECT_EQ(this->get(L::link_out_param), k.callback_after);
  }
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(LinkSending, ThePendingMessageIsSentOnceAndWaitsForItsTick) {
  using L = TypeParam;
  constexpr u32 callback = 0x0350000;
  this->stub(L::send_link_packet, {.body = {}, .kept = kept_registers::none});
  this->t.stub(callback, {.body = {}, .kept = kept_registers::none});
  // Both 255, the empty queue, and 254, a message already sent, must lead to no send and stay as
  // they are.
  for (const u8 idle : {u8{255}, u8{254}}) {
    this->put(L::link_order_pending, idle);
    this->run(L::send_pending_link_message);
    EXPECT_TRUE(this->calls().empty());
    EXPECT_EQ(this->get(L::link_order_pending), idle);
  }
  // No callback: the end flag stays.
  this->put(L::link_order_pending, 2);
  this->put(L::link_out_param, 0xFFFFFFFFu);
  this->put(L::link_message_end_flag, 1);
  this->run(L::send_pending_link_message);
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::send_link_packet.address}));
  EXPECT_EQ(this->calls_of(L::send_link_packet)[0].eax & 0xFF, 2u);
  // The sent mark is 254 and not 255, so request_link_send goes on refusing new messages after
  // this step.
  EXPECT_EQ(this->get(L::link_order_pending), 254);
  EXPECT_EQ(this->get(L::link_message_end_flag), 1);
  // A callback runs after the send and clears the end flag.
  this->t.forget_calls();
  // Kind 0 is a real message, so the pending byte cannot be tested for zero to find an empty
  // queue.
  this->put(L::link_order_pending, 0);
  this->put(L::link_out_param, callback);
  this->run(L::send_pending_link_message);
  // The order matters: the callback must find the message already handed to the packet sender.
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::send_link_packet.address, callback}));
  EXPECT_EQ(this->calls_of(L::send_link_packet)[0].eax & 0xFF, 0u);
  EXPECT_EQ(this->get(L::link_order_pending), 254);
  EXPECT_EQ(this->get(L::link_message_end_flag), 0);
}

TYPED_TEST(LinkSending, EachKindGoesOutFromItsBufferWithItsLength) {
  using L = TypeParam;
  this->set_byte(L::chat_frame + 5, 12);
  this->put(L::order_frame_length, 16);
  struct Case {
    u8 kind;
    u32 source, length;
  };
  // Two of the lengths are worked out from memory: the 12 at offset 5 of the chat frame gives 12 +
  // 8 = 20, and the order frame length 16 gives 16 + 7 = 23. Kind 1 is a fixed run of 5 bytes that
  // starts 5 bytes into its table.
  for (const Case k : {Case{0, L::chat_frame, 20}, Case{1, L::LinkMarkerTable + 5, 5},
                       Case{2, L::command_message_buffer, 23}}) {
    this->t.forget_calls();
    this->put(L::link_hold, 3);
    for (u32 i = 0; i < 4; ++i) this->set_byte(L::link_pending_send_bytes + i, 7);
    // The high bytes are filled to show that the low byte alone selects the kind, and that eax
    // comes back holding just that kind.
    this->t.c.eax = 0x5A5A5A00u | k.kind;
    this->t.c.ebp = 0x12345678;
    this->t.c.cf = 1;
    this->run(L::send_link_packet);
    const auto sends = this->calls_of(TestFixture::transport);
    ASSERT_EQ(sends.size(), 1u) << int{k.kind};
    EXPECT_EQ(sends[0].esi, k.source);
    EXPECT_EQ(sends[0].ecx & 0xFFFF, k.length);
    EXPECT_EQ(this->t.c.eax, k.kind);
    EXPECT_EQ(this->t.c.esi, k.source);
    EXPECT_EQ(this->t.c.ecx, k.length);
    EXPECT_EQ(this->t.c.ebp, 0x12345678u);
    EXPECT_EQ(this->t.c.cf, 0);
    // A send sets the resend count back to 0 and clears the first and third pending bytes; the
    // second and fourth must keep their 7.
    EXPECT_EQ(this->get(L::link_hold), 0);
    EXPECT_EQ(this->byte(L::link_pending_send_bytes + 0), 0);
    EXPECT_EQ(this->byte(L::link_pending_send_bytes + 1), 7);
    EXPECT_EQ(this->byte(L::link_pending_send_bytes + 2), 0);
    EXPECT_EQ(this->byte(L::link_pending_send_bytes + 3), 7);
  }
}

TYPED_TEST(LinkSending, ABusyTransportIsAskedAgainWithTheSameBytes) {
  using L = TypeParam;
  // Two busy answers and then an empty list, which means accepted, make three calls. Address and
  // length must be the same in each, so the routine has to keep them across the transport call,
  // which keeps no registers.
  this->busy = {true, true};
  this->t.c.eax = 1;
  this->run(L::send_link_packet);
  const auto sends = this->calls_of(TestFixture::transport);
  ASSERT_EQ(sends.size(), 3u);
  for (const StubCall& s : sends) {
    EXPECT_EQ(s.esi, L::LinkMarkerTable + 5);
    EXPECT_EQ(s.ecx, 5u);
  }
}

TYPED_TEST(LinkSending, NothingIsSentWhileLinkPlayIsOff) {
  using L = TypeParam;
  this->put(L::link_play_active, 0);
  this->put(L::link_hold, 3);
  this->t.c.eax = 2;
  // No transport runs here to clear the flag, so the routine itself has to return carry clear. The
  // resend count also stays at 3, unlike after a real send.
  this->t.c.cf = 1;
  this->run(L::send_link_packet);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->get(L::link_hold), 3);
}

// The command message as the order code builds it: 23 bytes on the wire
// with 10 payload bytes, 51 with 34.
TYPED_TEST(LinkSending, ACommandMessageGoesOutThreeBytesPastItsEnd) {
  using L = TypeParam;
  constexpr u32 record = 0x0360000;
  // The builder and the sender both run for real here: the builder leaves the message and its
  // length in memory, and the sender finds them there as kind 2.
  for (const auto& [code, wire] : {std::pair{u8{0x85}, 23u}, std::pair{u8{254}, 51u}}) {
    this->sent.clear();
    this->set_byte(record, 150);
    this->set_byte(record + 1, code);
    this->t.c.edi = record;
    this->run(L::build_order_packet);
    this->t.c.eax = 2;
    this->run(L::send_link_packet);
    ASSERT_EQ(this->sent.size(), 1u);
    ASSERT_EQ(this->sent[0].size(), wire);
    // The 0xFF sits at index 19 of 23 or 47 of 51, with three more bytes after it. All bytes
    // before it stay below 0x80, so none of them can be mistaken for the end.
    EXPECT_EQ(this->sent[0][wire - 4], 0xFF);
    for (u32 i = 0; i + 4 < wire; ++i) EXPECT_LT(this->sent[0][i], 0x80) << i;
  }
}

TYPED_TEST(LinkSending, TheTickSyncSendsThisTicksByteAndThePreviousOnes) {
  using L = TypeParam;
  this->stub_sync_byte();
  // Tick 129 is preceded by 187, so the step back must wrap there instead of giving 128; elsewhere
  // it is a plain subtraction.
  for (const auto& [tick, before] : {std::pair{u8{129}, u8{187}}, std::pair{u8{130}, u8{129}}, std::pair{u8{187}, u8{186}}}) {
    for (const recomp::Routine r : {L::send_link_tick_sync, L::send_link_tick_sync_only}) {
      this->sent.clear();
      this->t.forget_calls();
      this->put(L::link_tick, tick);
      // A busy answer is dropped here, unlike in send_link_packet, which asks again until the
      // bytes are taken.
      this->busy = {true};  // never asked again
      this->run(r);
      // The sync byte is made from the tick in memory, so the routine must store the previous tick
      // for one of the two calls and put the current one back before it returns.
      EXPECT_EQ(this->get(L::link_tick), tick);
      ASSERT_EQ(this->sent.size(), 1u);
      EXPECT_EQ(this->sent[0], (std::vector<u8>{TestFixture::sync(tick), TestFixture::sync(before)})) << int{tick};
      EXPECT_EQ(this->calls_of(TestFixture::transport)[0].esi, L::sync_message_buffer);
      EXPECT_EQ(this->calls_of(L::make_link_sync_byte).size(), 2u);
    }
  }
}

TYPED_TEST(LinkSending, AResendCountAppendsTheCommandMessageToTheSyncBytes) {
  using L = TypeParam;
  this->stub_sync_byte();
  this->put(L::link_tick, 140);
  this->put(L::order_frame_length, 4);
  // The frame length 4 stands for 4 + 7 = 11 message bytes. Rising values show that they follow
  // the two sync bytes in order, 13 bytes in all.
  for (u32 i = 0; i < 11; ++i) this->set_byte(L::command_message_buffer + i, 0x10 + i);
  this->put(L::link_hold, 1);
  this->run(L::send_link_tick_sync);
  ASSERT_EQ(this->sent.size(), 1u);
  std::vector<u8> expected{TestFixture::sync(140), TestFixture::sync(139)};
  for (u32 i = 0; i < 11; ++i) expected.push_back(static_cast<u8>(0x10 + i));
  EXPECT_EQ(this->sent[0], expected);
  // The sync-only send and a count of 0 send the two bytes alone.
  for (const auto& [r, hold] : {std::pair{L::send_link_tick_sync_only, 1}, std::pair{L::send_link_tick_sync, 0}}) {
    this->sent.clear();
    this->put(L::link_hold, hold);
    this->run(r);
    ASSERT_EQ(this->sent.size(), 1u);
    EXPECT_EQ(this->sent[0].size(), 2u);
  }
}

class UartTransmit : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  // The ring, its indexes and the busy byte are all addressed from this offset. As it is not zero,
  // a routine that failed to add it would touch the wrong bytes.
  static constexpr u32 offset = 0x40;
  static constexpr u16 port = 0x2F9;
  static constexpr u32 source = 0x0370000;
  UartTransmit() {
    put(L::keyboard_block_offset, offset);
    put(L::uart_interrupt_enable_port, port);
    // Neighbouring bytes differ, so a copy shifted by one place would be noticed. The 2048 bytes
    // more than cover the longest request, 1024.
    for (u32 i = 0; i < 2048; ++i) set_byte(source + i, i * 7 + 1);
  }
  u32 ring(u32 i) const { return offset + L::serial_transmit_ring + i; }
  u16 write_index() { return word(offset + L::serial_transmit_ring_indexes); }
  // The write index comes first and the read index is the word after it.
  void set_indexes(u16 write, u16 read) {
    set_word(offset + L::serial_transmit_ring_indexes, write);
    set_word(offset + L::serial_transmit_ring_indexes + 2, read);
  }
  u8 busy() { return byte(offset + L::serial_interrupt_busy); }
  void queue(u32 count) {
    t.c.eax = source;
    t.c.edx = count;
    t.poison_registers();
    // The arguments are loaded after the poisoning and before the snapshot, so the check also
    // requires eax and edx to come back unchanged.
    t.c.eax = source;
    t.c.edx = count;
    const CpuState before = t.c;
    run(L::queue_uart_transmit);
    expect_registers_kept(before);
  }
};

TEST_F(UartTransmit, TheRingTakesAMessageWholeOrNotAtAll) {
  struct Case {
    u16 write, read;
    u32 count;
    bool fits;
  };
  // One of the 1024 places always stays free, because equal indexes mean an empty ring. The room
  // is (read - write - 1) & 0x3FF: 1023 for 0 and 0, 8 for 1020 and 5, and 9 for 10 and 20. Each
  // pair asks for exactly that much and then for one more.
  for (const Case k : {Case{0, 0, 1023, true}, Case{0, 0, 1024, false}, Case{1020, 5, 8, true},
                       Case{1020, 5, 9, false}, Case{10, 20, 9, true}, Case{10, 20, 10, false}}) {
    t.forget_ports();
    // An accepted case leaves the busy byte and the started flag at 1, so both are cleared before
    // the next one.
    set_byte(offset + L::serial_interrupt_busy, 0);
    put(L::uart_transmit_started, 0);
    for (u32 i = 0; i < 1024; ++i) set_byte(ring(i), 0);
    set_indexes(k.write, k.read);
    t.script_port(port, {0x01});
    queue(k.count);
    if (k.fits) {
      // The 8 bytes from 1020 run over the end of the ring, and the write index becomes 1028 &
      // 0x3FF = 4, one short of the read index 5.
      EXPECT_EQ(write_index(), (k.write + k.count) & 0x3FF) << k.count;
      for (u32 i = 0; i < k.count; ++i) ASSERT_EQ(byte(ring((k.write + i) & 0x3FF)), byte(source + i)) << i;
      EXPECT_EQ(busy(), 1);
      EXPECT_EQ(get(L::uart_transmit_started), 1);
      // The port is read before it is written: the 0x01 found there comes back as 0x07, with its
      // bit kept and two more set.
      EXPECT_EQ(t.ports(), (std::vector<recomp::testing::PortAccess>{{port, 1, false, 0x01}, {port, 1, true, 0x07}}));
    } else {
      // A refused message must leave no trace: no moved index, no started flag and no port access.
      EXPECT_EQ(write_index(), k.write) << k.count;
      EXPECT_EQ(busy(), 0);
      EXPECT_EQ(get(L::uart_transmit_started), 0);
      EXPECT_TRUE(t.ports().empty());
    }
  }
}

TEST_F(UartTransmit, ACountOfZeroDoesNothing) {
  // Equal indexes away from zero describe an empty ring, so there is nothing older to send either.
  set_indexes(7, 7);
  queue(0);
  EXPECT_EQ(write_index(), 7);
  EXPECT_EQ(busy(), 0);
  EXPECT_TRUE(t.ports().empty());
}

TEST_F(UartTransmit, TheIdleWaitCountsFramesOverTheNetworkAndPollsTheSerialLine) {
  stub(L::wait_display_frames, {.body = {}, .kept = kept_registers::none});
  // In mode 2 the wait is a fixed 6 frames, whatever the serial busy byte says.
  put(L::link_mode, 2);
  run(L::wait_link_transmit_idle);
  ASSERT_EQ(calls_of(L::wait_display_frames).size(), 1u);
  EXPECT_EQ(calls_of(L::wait_display_frames)[0].ecx & 0xFFFF, 6u);
  // The serial line: done at once when idle, and given up when it stays busy.
  for (const u8 still_busy : {u8{0}, u8{1}}) {
    t.forget_calls();
    put(L::link_mode, 1);
    set_byte(offset + L::serial_interrupt_busy, still_busy);
    run(L::wait_link_transmit_idle);
    EXPECT_TRUE(calls().empty());
  }
}

TEST_F(UartTransmit, ThePacketStepFlushesThenRunsTheSessionStep) {
  stub(L::flush_link_packet, {.body = {}, .kept = kept_registers::none});
  stub(L::link_quit_step, {.body = {}, .kept = kept_registers::none});
  run(L::send_link_packet_step);
  // The flush must come before the session step, so the order of the two calls is compared as well
  // as their presence.
  EXPECT_EQ(calls(), (std::vector<u32>{L::flush_link_packet.address, L::link_quit_step.address}));
  t.forget_calls();
  run(L::link_no_operation);
  EXPECT_TRUE(calls().empty());
}

}  // namespace
}  // namespace kolv
