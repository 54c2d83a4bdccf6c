// The DOS network link between machines simulated side by side: each has its
// own guest space with the release's routines, and a wire that carries the
// packets its transport sends into the other machine's receive queue (or
// loses them). The sent-message history's two helpers are stand-ins that do
// what the history's own routines do.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "link_play/network_link.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using D = Dos;

constexpr u16 game_number = 5;
constexpr u16 game_players = 2;
// Guest addresses of two scratch areas. A delivered packet's bytes go to the first and a message
// about to be sent goes to the second. Each machine has its own guest space, so both machines can
// use the same numbers.
constexpr u32 packet_data_area = 0x2000000;
constexpr u32 message_area = 0x2100000;

// Slot 1 is node 11, so a routine that passed a slot where the peer table's node belongs would be
// caught by the node checks.
u32 node_of(u32 slot) { return 10 + slot; }
u32 ring_of(u32 player) { return D::link_message_buffers + D::link_message_area_size * player; }

// The defaults describe a data packet of this game, so a test names just the fields that matter to
// it. The node is filled in on sending to show the destination; delivery does not write it into
// the receiver's header.
struct Packet {
  u32 node = 0;
  u16 type = network_data_packet;
  u16 players = game_players;
  u16 game = game_number;
  u16 slot = 0;
  u32 first = 0, last = 0;
  std::vector<u8> data;
};

std::vector<u8> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// One simulated computer. Test code puts input into guest memory and registers, runs a release
// routine, and reads the results from guest memory, from `sent` or from the two call counters.
// Packets reach another machine only when a test moves them from `sent` to an `inbox`.
class Machine {
 public:
  GuestHarness t;
  u32 slot;
  std::deque<Packet> inbox;
  std::vector<Packet> sent;
  u32 services = 0, closes = 0;

  Machine(u32 own_slot, std::vector<u32> peer_slots) : slot(own_slot) {
    for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
    recomp::put(t.c, D::network_game_number, game_number);
    recomp::put(t.c, D::player_count, game_players);
    // The slot is the low half of this dword. The filled high half makes a comparison of the whole
    // dword fail to recognise a packet from this machine's own slot.
    recomp::put(t.c, D::own_network_slot, 0xABCD0000u | own_slot);
    for (u32 p = 0; p < 4; ++p) {
      // All four slots start without a peer; the loop over `peer_slots` then fills in the real
      // ones, so it has to come after this one.
      recomp::wr8(t.c, D::peer_nodes + p, network_no_peer);
      recomp::wr8(t.c, D::slot_players + p, p);
      recomp::wr32(t.c, D::raw_ring_write_pointers + 4 * p, ring_of(p));
    }
    for (const u32 p : peer_slots) recomp::wr8(t.c, D::peer_nodes + p, node_of(p));
    // These three header fields stay the same for the whole game and are set once here. A machine
    // with a wrong value here would have its packets dropped by the other side's pump.
    recomp::wr16(t.c, D::network_send_header + network_header::player_count, game_players);
    recomp::wr16(t.c, D::network_send_header + network_header::game_number, game_number);
    recomp::wr16(t.c, D::network_send_header + network_header::slot, own_slot);

    // The harness's stubs all answer to the harness made last; the two
    // machines' stand-ins go to the machine that runs.
    t.install(D::transport_send.address, &stand_in<&Machine::capture>);
    t.install(D::transport_receive.address, &stand_in<&Machine::deliver>);
    t.install(D::transport_service.address, &stand_in<&Machine::count_service>);
    t.install(D::transport_close.address, &stand_in<&Machine::count_close>);
    t.install(D::find_sent_message.address, &stand_in<&Machine::find_sent>);
    t.install(D::advance_sent_slot.address, &stand_in<&Machine::advance_sent>);
  }

  void run(recomp::Routine r) {
    running = this;
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }
  // The game sends a link message through the serial driver's send entry.
  void send(const std::string& message) {
    for (u32 i = 0; i < message.size(); ++i) recomp::wr8(t.c, message_area + i, static_cast<u8>(message[i]));
    t.c.esi = message_area;
    t.c.ecx = static_cast<u32>(message.size());
    // The entry takes the message address in esi and its length in ecx. The routine numbers the
    // message, stores it in the history and sends it to the peers.
    run(D::network_link_step);
  }
  void pump() { run(D::receive_network_packets); }
  // Timer ticks: every slot's silence counter grows.
  void tick(u32 n) {
    for (u32 p = 0; p < 4; ++p) recomp::wr16(t.c, silence(p), recomp::rd16(t.c, silence(p)) + n);
  }
  // These counters are words, two bytes per slot, while the sequence arrays read below hold
  // dwords, four bytes per slot.
  static u32 silence(u32 p) { return D::network_silence_counters + 2 * p; }
  u16 counter(u32 p) { return recomp::rd16(t.c, silence(p)); }
  u32 last_sequence(u32 p) { return recomp::rd32(t.c, D::peer_last_sequence + 4 * p); }
  // Zero means that no request is outstanding. Sequence numbers start at 1, so zero cannot be
  // mistaken for a real message. The same holds for `resend_from`.
  u32 requested(u32 p) { return recomp::rd32(t.c, D::peer_requested_from + 4 * p); }
  u32 resend_from(u32 p) { return recomp::rd32(t.c, D::peer_resend_from + 4 * p); }
  // The bytes filed in a player's raw ring, from its base to the write
  // pointer (the tests stay below a wrap).
  std::string ring(u32 player) {
    std::string s;
    for (u32 a = ring_of(player); a < recomp::rd32(t.c, D::raw_ring_write_pointers + 4 * player); ++a)
      s.push_back(static_cast<char>(recomp::rd8(t.c, a)));
    return s;
  }
  // A message stored in the history as the sender would have stored it.
  void store(u32 sequence, u32 length) {
    const u16 index = recomp::get(t.c, D::link_index_slot);
    const u16 offset = recomp::get(t.c, D::link_store_write_offset);
    // Each byte of the message is its own sequence number, so the first and last byte of a resend
    // packet show which messages it was built from.
    for (u32 i = 0; i < length; ++i) recomp::wr8(t.c, D::SentMessagePool + offset + i, static_cast<u8>(sequence));
    // A history entry is 8 bytes: the sequence number as a dword, then the pool offset and the
    // length as words.
    const u32 entry = D::SentMessageTable + 8 * index;
    recomp::wr32(t.c, entry, sequence);
    recomp::wr16(t.c, entry + 4, offset);
    recomp::wr16(t.c, entry + 6, length);
    recomp::put(t.c, D::link_index_slot, static_cast<u16>((index + 1) % 512));
    // The offset is not wrapped at the pool's end here, so the stored messages have to stay short
    // in total.
    recomp::put(t.c, D::link_store_write_offset, static_cast<u16>(offset + length));
    // The newest number used so far; the next message sent gets this plus one. After storing 1 and
    // 2, a send is number 3.
    recomp::put(t.c, D::network_send_sequence, sequence);
  }

 private:
  static inline Machine* running = nullptr;
  // A stand-in: the machine's handler, then the return; every register but
  // the handler's results is clobbered.
  template <void (Machine::*handler)(CpuState&, const u32* arguments)>
  static void stand_in(CpuState& c) {
    u32 arguments[5];
    // At entry esp points to the return address, so the first stack argument lies at esp + 4. Five
    // dwords are read whatever the handler needs.
    for (u32 i = 0; i < 5; ++i) arguments[i] = recomp::rd32(c, c.esp + 4 + 4 * i);
    const u32 eax = c.eax;
    // The clobbering comes before the handler, so that a result the handler puts in eax survives
    // it.
    c.eax = 0xC1C1C100u;
    c.ecx = c.edx = c.ebx = c.esi = c.edi = c.ebp = 0xC1C1C1C1u;
    // The two history helpers take their argument in eax, which has just been overwritten, so the
    // caller's value is kept for them.
    running->input_eax = eax;
    (running->*handler)(c, arguments);
    recomp::guest_return(c);
  }
  u32 input_eax = 0;
  void count_service(CpuState&, const u32*) { ++services; }
  void count_close(CpuState&, const u32*) { ++closes; }
  void advance_sent(CpuState& c, const u32*) {
    // eax holds the guest address of a 16-bit index, not the index itself. The index runs from 0
    // to 511, so 511 is followed by 0.
    const u32 next = recomp::rd16(c, input_eax) + 1u;
    recomp::wr16(c, input_eax, next == 512 ? 0 : next);
  }
  // The stack arguments are the header address, the header size, the data address, the data length
  // and the destination node. The packet is copied out at once, because the send header is used
  // again for the next packet.
  void capture(CpuState& c, const u32* arguments) {
    const u32 header = arguments[0];
    EXPECT_EQ(header, D::network_send_header);
    EXPECT_EQ(arguments[1], network_header::size);
    Packet p;
    p.node = arguments[4];
    p.type = recomp::rd16(c, header + network_header::type);
    p.players = recomp::rd16(c, header + network_header::player_count);
    p.game = recomp::rd16(c, header + network_header::game_number);
    p.slot = recomp::rd16(c, header + network_header::slot);
    p.first = recomp::rd32(c, header + network_header::first_sequence);
    p.last = recomp::rd32(c, header + network_header::last_sequence);
    // The length stands both in the header and among the arguments; the receiver relies on the
    // header's, so the two must agree.
    EXPECT_EQ(recomp::rd16(c, header + network_header::length), arguments[3]);
    for (u32 i = 0; i < arguments[3]; ++i) p.data.push_back(recomp::rd8(c, arguments[2] + i));
    sent.push_back(p);
  }
  void deliver(CpuState& c, const u32* arguments) {
    EXPECT_EQ(arguments[0], D::network_receive_header);
    EXPECT_EQ(arguments[1], network_header::size);
    EXPECT_EQ(arguments[2], D::network_data_pointer.address);
    if (inbox.empty()) {
      // The answer is in the low byte alone: 0 for an empty queue, 1 for a packet. The other bytes
      // are filled so that a test of the whole register would take an empty queue for a packet.
      c.eax = 0x5A5A5A00u;
      return;
    }
    const Packet p = inbox.front();
    inbox.pop_front();
    const u32 h = arguments[0];
    recomp::wr32(c, h, 0x12345678);
    recomp::wr16(c, h + network_header::type, p.type);
    recomp::wr16(c, h + network_header::length, static_cast<u32>(p.data.size()));
    recomp::wr16(c, h + network_header::player_count, p.players);
    recomp::wr16(c, h + network_header::game_number, p.game);
    recomp::wr16(c, h + network_header::slot, p.slot);
    recomp::wr32(c, h + network_header::first_sequence, p.first);
    recomp::wr32(c, h + network_header::last_sequence, p.last);
    // All deliveries share this one buffer, so the pump has to use a packet's bytes before it asks
    // for the next.
    for (u32 i = 0; i < p.data.size(); ++i) recomp::wr8(c, packet_data_area + i, p.data[i]);
    recomp::wr32(c, arguments[2], packet_data_area);
    c.eax = 0x5A5A5A01u;
  }
  // The history's lookup: the newest entry holding the number, or -1.
  void find_sent(CpuState& c, const u32*) {
    const u32 wanted = input_eax;
    // The index slot names the entry to be written next, so the search steps back before its first
    // look. Adding 511 modulo 512 is one step back: from 0 it goes to 511.
    u32 index = recomp::get(c, D::link_index_slot);
    for (u32 n = 0; n < 512; ++n) {
      index = (index + 511) % 512;
      if (recomp::rd32(c, D::SentMessageTable + 8 * index) == wanted) {
        c.eax = 0x5A5A0000u | index;
        return;
      }
    }
    // The -1 is the low word, 0xFFFF; the high half is filler in both answers, so the caller may
    // look at the low word only.
    c.eax = 0x5A5AFFFFu;
  }
};

// What `from` has sent to `to`'s node goes into `to`'s queue unless `lose`
// says the wire drops it (by its place among the packets carried so far).
void carry(Machine& from, Machine& to, const std::function<bool(const Packet&)>& lose = {}) {
  // `lose` is asked only about packets addressed to `to`, so a counter inside it does not count
  // packets for other nodes.
  for (const Packet& p : from.sent)
    if (p.node == node_of(to.slot) && !(lose && lose(p))) to.inbox.push_back(p);
  // Everything is cleared, dropped packets too. A lost message can therefore reach the other side
  // only through a resend.
  from.sent.clear();
}

// Two machines that know each other: a in slot 0 and b in slot 1. What a sends is filed in b's
// ring 0, and what b sends in a's ring 1.
class NetworkDelivery : public ::testing::Test {
 public:
  Machine a{0, {1}};
  Machine b{1, {0}};
};

TEST_F(NetworkDelivery, FirstMessageAfterResetIsNumberOneAndIsTakenIntoTheSendersRing) {
  a.send("HELLO");
  ASSERT_EQ(a.sent.size(), 1u);
  // This refers into `a.sent`, which `carry` empties, so it may be read only before the packets
  // are carried.
  const Packet& p = a.sent[0];
  EXPECT_EQ(p.node, node_of(1));
  EXPECT_EQ(p.type, network_data_packet);
  EXPECT_EQ(p.first, 1u);
  EXPECT_EQ(p.last, 1u);
  EXPECT_EQ(p.slot, 0u);
  EXPECT_EQ(p.data, bytes_of("HELLO"));
  // The stored copy.
  EXPECT_EQ(recomp::rd32(a.t.c, D::SentMessageTable), 1u);
  EXPECT_EQ(recomp::rd16(a.t.c, D::SentMessageTable + 6), 5u);
  EXPECT_EQ(recomp::get(a.t.c, D::link_index_slot), 1u);
  EXPECT_EQ(recomp::get(a.t.c, D::link_store_write_offset), 5u);

  carry(a, b);
  // Seven ticks make the counter's return to zero visible while staying under the limit at which b
  // would ask for a resend.
  b.tick(7);
  b.pump();
  EXPECT_EQ(b.ring(0), "HELLO");
  EXPECT_EQ(b.last_sequence(0), 1u);
  EXPECT_EQ(b.counter(0), 0u);
  EXPECT_TRUE(b.inbox.empty());
}

TEST_F(NetworkDelivery, StreamArrivesWholeAndInOrderOverALossyWire) {
  // Every third packet from a is lost, every fourth from b; the machines
  // talk and their timers run until both streams are through.
  std::string expected_a, expected_b;
  u32 carried_a = 0, carried_b = 0;
  // The last 30 rounds carry no new messages. At 3 ticks a round a silent peer is asked again in
  // the fourth round, at 12 ticks, which gives losses near the end time to be repaired.
  for (u32 round = 0; round < 60; ++round) {
    if (round < 30) {
      std::string m = "a";
      m += std::to_string(round);
      m += ';';
      expected_a += m;
      a.send(m);
      if (round % 2 == 0) {
        std::string n = "b";
        n += std::to_string(round);
        n += ';';
        expected_b += n;
        b.send(n);
      }
    }
    // Resends and requests are counted and lost like first sendings, so the repair itself has to
    // survive losses.
    carry(a, b, [&](const Packet&) { return ++carried_a % 3 == 0; });
    carry(b, a, [&](const Packet&) { return ++carried_b % 4 == 0; });
    a.tick(3);
    b.tick(3);
    a.pump();
    b.pump();
  }
  EXPECT_EQ(b.ring(0), expected_a);
  EXPECT_EQ(a.ring(1), expected_b);
  // Machine a speaks in all 30 rounds and b in the 15 even ones. Each last number equals the count
  // of messages, so resends took no new numbers.
  EXPECT_EQ(b.last_sequence(0), 30u);
  EXPECT_EQ(a.last_sequence(1), 15u);
}

TEST_F(NetworkDelivery, GapAsksForTheFirstMissingNumberAndDropsUntilItComes) {
  a.send("one.");
  a.send("two.");
  a.send("three.");
  ASSERT_EQ(a.sent.size(), 3u);
  // The first is lost: the second shows the gap.
  carry(a, b, [](const Packet& p) { return p.first == 1; });
  b.pump();
  // Message 2 arrived with nothing taken before it, so b wants 1. Neither 2 nor 3 is kept for
  // later; both have to come again.
  EXPECT_EQ(b.ring(0), "");
  ASSERT_EQ(b.sent.size(), 1u) << "one request for the gap, none for the packet after it";
  EXPECT_EQ(b.sent[0].type, network_resend_request);
  EXPECT_EQ(b.sent[0].first, 1u);
  EXPECT_EQ(b.sent[0].last, 1u);
  EXPECT_EQ(b.sent[0].data.size(), network_resend_body_bytes);
  EXPECT_EQ(b.requested(0), 1u);

  // a answers with all three in one packet.
  carry(b, a);
  a.pump();
  ASSERT_EQ(a.sent.size(), 1u);
  EXPECT_EQ(a.sent[0].first, 1u);
  EXPECT_EQ(a.sent[0].last, 3u);
  EXPECT_EQ(a.sent[0].data, bytes_of("one.two.three."));
  // The answer went out at once, so no resend is left pending for the next send to pick up.
  EXPECT_EQ(a.resend_from(1), 0u);
  carry(a, b);
  b.pump();
  EXPECT_EQ(b.ring(0), "one.two.three.");
  EXPECT_EQ(b.requested(0), 0u);
  EXPECT_EQ(b.last_sequence(0), 3u);
}

TEST_F(NetworkDelivery, PacketOrderCheck) {
  struct Case {
    const char* what;
    // The state before the check is the last number taken and the number asked for, 0 if none;
    // `first` and `last` are the packet's range. The row below holds the expected answer and
    // state.
    u32 last_taken, outstanding, first, last;
    u32 taken, last_after, outstanding_after, requests;
  };
  const Case cases[] = {
      {"next in sequence", 4, 0, 5, 5, 1, 5, 0, 0},
      {"a resend of five", 4, 0, 5, 9, 1, 9, 0, 0},
      {"received before", 4, 0, 3, 4, 0, 4, 0, 0},
      {"beyond: ask for the next", 4, 0, 7, 7, 0, 4, 5, 1},
      {"outstanding, another start: silent drop", 4, 5, 6, 6, 0, 4, 5, 0},
      {"outstanding, the asked start", 4, 5, 5, 6, 1, 6, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new machine for each case keeps the sequence state and sent packets of one case out of the
    // next.
    Machine m{1, {0}};
    recomp::wr32(m.t.c, D::peer_last_sequence, k.last_taken);
    recomp::wr32(m.t.c, D::peer_requested_from, k.outstanding);
    recomp::wr16(m.t.c, Machine::silence(0), 9);
    const u32 h = D::network_receive_header;
    recomp::wr16(m.t.c, h + network_header::slot, 0);
    recomp::wr32(m.t.c, h + network_header::first_sequence, k.first);
    recomp::wr32(m.t.c, h + network_header::last_sequence, k.last);
    m.t.c.eax = h;
    m.run(D::check_network_packet_order);
    EXPECT_EQ(m.t.c.eax, k.taken);
    EXPECT_EQ(m.last_sequence(0), k.last_after);
    EXPECT_EQ(m.requested(0), k.outstanding_after);
    EXPECT_EQ(m.sent.size(), k.requests);
    // The counter starts again when a packet is taken or a request goes out. A duplicate or a
    // silent drop leaves it at 9, so a request whose answer is lost is repeated once the silence
    // is long enough.
    EXPECT_EQ(m.counter(0), k.taken || k.requests ? 0u : 9u);
  }
}

TEST_F(NetworkDelivery, SilenceOfMoreThanTenTicksAsksAgainAndAnIdlePeerAnswersNothing) {
  a.send("x");
  carry(a, b);
  b.pump();
  b.tick(10);
  b.pump();
  EXPECT_TRUE(b.sent.empty()) << "10 ticks are not yet silence";
  b.tick(1);
  b.pump();
  ASSERT_EQ(b.sent.size(), 1u);
  EXPECT_EQ(b.sent[0].type, network_resend_request);
  // Message 1 was taken, so the request names 2, although b cannot know whether a has sent it.
  EXPECT_EQ(b.sent[0].first, 2u);
  EXPECT_EQ(b.counter(0), 0u);
  // Slots without a peer are never asked, however long they are silent.
  EXPECT_EQ(b.counter(2), 11u);

  // a has nothing after 1: the request is answered with nothing, and the
  // asking slot's counter starts again on a's side too.
  a.tick(6);
  carry(b, a);
  a.pump();
  EXPECT_TRUE(a.sent.empty());
  EXPECT_EQ(a.counter(1), 0u);
  EXPECT_EQ(a.resend_from(1), 0u);
}

TEST_F(NetworkDelivery, ResendPacksStoredMessagesBelowOneHundredBytes) {
  struct Case {
    const char* what;
    std::vector<u32> lengths;  // messages 1, 2, ...
    u32 wanted;
    u32 packet_bytes, last;    // 0 bytes: nothing sent
  };
  // A packet takes whole messages while their sum stays under 100 bytes. In the first case 30 + 40
  // is 70, and the next 40 would make 110, so it ends at message 2.
  const Case cases[] = {
      {"30, 40, 40: the first two", {30, 40, 40}, 1, 70, 2},
      {"up to the newest", {10, 20, 30}, 2, 50, 3},
      {"99 bytes alone", {5, 99}, 2, 99, 2},
      {"100 bytes alone never go", {5, 100}, 2, 0, 0},
      {"beyond the newest", {5, 6}, 3, 0, 0},
      {"no longer kept", {5, 6}, 0x7000, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Machine m{0, {1}};
    for (u32 i = 0; i < k.lengths.size(); ++i) m.store(i + 1, k.lengths[i]);
    // With 0x7001 as the newest number, 0x7000 is not beyond the newest; the request fails only
    // because the history lookup finds no entry for it.
    if (k.wanted == 0x7000) recomp::put(m.t.c, D::network_send_sequence, 0x7001u);
    m.t.c.eax = 0xFFFF0001u;  // slot 1, high half ignored
    m.t.c.edx = k.wanted;
    m.run(D::resend_network_messages);
    if (k.packet_bytes == 0) {
      EXPECT_TRUE(m.sent.empty());
      continue;
    }
    ASSERT_EQ(m.sent.size(), 1u);
    EXPECT_EQ(m.sent[0].node, node_of(1));
    EXPECT_EQ(m.sent[0].first, k.wanted);
    EXPECT_EQ(m.sent[0].last, k.last);
    EXPECT_EQ(m.sent[0].data.size(), k.packet_bytes);
    // Each message's bytes carry its number.
    EXPECT_EQ(m.sent[0].data.front(), k.wanted);
    EXPECT_EQ(m.sent[0].data.back(), k.last);
  }
}

TEST_F(NetworkDelivery, PendingRequestTurnsTheNewMessageIntoOneResend) {
  Machine m{0, {1, 2}};
  m.store(1, 4);
  m.store(2, 4);
  // Slot 1 is waiting for everything from message 2 on; slot 2 has no request pending.
  recomp::wr32(m.t.c, D::peer_resend_from + 4 * 1, 2);
  m.send("new!");
  ASSERT_EQ(m.sent.size(), 2u);
  EXPECT_EQ(m.sent[0].node, node_of(1));
  EXPECT_EQ(m.sent[0].first, 2u);
  EXPECT_EQ(m.sent[0].last, 3u);
  // Four bytes of message 2 and four of the new message 3. The new message has to be in the
  // history before the peers are served, or this resend would end at 2.
  EXPECT_EQ(m.sent[0].data.size(), 8u);
  EXPECT_EQ(m.resend_from(1), 0u);
  EXPECT_EQ(m.sent[1].node, node_of(2));
  EXPECT_EQ(m.sent[1].first, 3u);
  EXPECT_EQ(m.sent[1].data, bytes_of("new!"));
}

TEST_F(NetworkDelivery, PoolWrapsWhenAMessageWouldReachItsEnd) {
  // From offset 16380 a message of 4 bytes would end at 16384 and goes to offset 0 instead. One of
  // 3 bytes ends at 16383 and stays where it is.
  for (const auto& [length, offset] : {std::pair<u32, u32>{4, 0}, {3, 16380}}) {
    SCOPED_TRACE(length);
    Machine m{0, {1}};
    recomp::put(m.t.c, D::link_store_write_offset, static_cast<u16>(16380));
    m.send(std::string(length, 'q'));
    EXPECT_EQ(recomp::rd16(m.t.c, D::SentMessageTable + 4), offset);
    EXPECT_EQ(recomp::rd8(m.t.c, D::SentMessagePool + offset + length - 1), 'q');
    EXPECT_EQ(recomp::get(m.t.c, D::link_store_write_offset), offset + length);
  }
}

TEST_F(NetworkDelivery, PumpTakesEveryWaitingPacketAndHandsEachBack) {
  Machine m{0, {1, 2}};
  m.store(1, 3);
  m.inbox.push_back({.slot = 1, .first = 1, .last = 1, .data = bytes_of("abc")});
  m.inbox.push_back({.type = network_resend_request, .slot = 2, .first = 1, .last = 1, .data = {0, 0, 0, 0, 0, 0}});
  m.inbox.push_back({.slot = 1, .first = 2, .last = 2, .data = bytes_of("de")});
  recomp::wr16(m.t.c, Machine::silence(2), 5);
  const CpuState before = m.t.c;
  m.pump();
  // Three packets and the last look, which finds the queue empty, make four calls.
  EXPECT_EQ(m.services, 4u);
  // The resend to slot 2 falls between the two data packets and must not disturb slot 1's order or
  // its ring pointer.
  EXPECT_EQ(m.ring(1), "abcde");
  ASSERT_EQ(m.sent.size(), 1u) << "the resend to slot 2";
  EXPECT_EQ(m.sent[0].node, node_of(2));
  EXPECT_EQ(m.counter(2), 0u);
  for (const auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                       &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(m.t.c.*r, before.*r);
}

TEST_F(NetworkDelivery, PumpDropsWhatIsNotThisGamesInOrderData) {
  struct Case {
    const char* what;
    Packet packet;
    u32 slot_player;    // of slot 1
    u32 last_after;     // slot 1's last sequence number
    u32 counter_after;  // slot 1's silence counter, 4 before
  };
  const Case cases[] = {
      {"another game number", {.game = 6, .slot = 1, .first = 1, .last = 1, .data = {1}}, 1, 0, 4},
      {"another player count", {.players = 3, .slot = 1, .first = 1, .last = 1, .data = {1}}, 1, 0, 4},
      {"this machine's own slot", {.slot = 0, .first = 1, .last = 1, .data = {1}}, 1, 0, 4},
      {"a slot above 3", {.slot = 4, .first = 1, .last = 1, .data = {1}}, 1, 0, 4},
      {"another type", {.type = 2, .slot = 1, .first = 1, .last = 1, .data = {1}}, 1, 0, 4},
      {"a slot without a player: counted, filed nowhere", {.slot = 1, .first = 1, .last = 1, .data = {1}}, 7, 1, 0},
      {"out of order: dropped, and the gap asked for", {.slot = 1, .first = 2, .last = 2, .data = {1}}, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Machine m{0, {1}};
    // Player 7 has no ring. The packet still advances the slot's sequence and resets its counter,
    // otherwise the sender would be asked for the same message again and again.
    recomp::wr8(m.t.c, D::slot_players + 1, k.slot_player);
    recomp::wr16(m.t.c, Machine::silence(1), 4);
    m.inbox.push_back(k.packet);
    m.pump();
    // One call for the packet and one for the empty queue: a dropped packet does not stop the
    // pump.
    EXPECT_EQ(m.services, 2u);
    for (u32 p = 0; p < 4; ++p) EXPECT_EQ(m.ring(p), "") << p;
    EXPECT_EQ(m.last_sequence(1), k.last_after);
    EXPECT_EQ(m.counter(1), k.counter_after);
  }
  // A resend request of another game leaves the silence counter alone.
  Machine m{0, {1}};
  // Message 1 is in the history, so a request for it could be answered; the silence that follows
  // is due to the game number alone.
  m.store(1, 3);
  recomp::wr16(m.t.c, Machine::silence(1), 4);
  m.inbox.push_back({.type = network_resend_request, .game = 9, .slot = 1, .first = 1, .last = 1, .data = {}});
  m.pump();
  EXPECT_EQ(m.counter(1), 4u);
  EXPECT_TRUE(m.sent.empty());
}

TEST_F(NetworkDelivery, CloseClosesTheTransportOnce) {
  recomp::put(a.t.c, D::network_open, 0xFF);
  recomp::put(a.t.c, D::network_transport_mark, 77);
  a.run(D::close_network_link);
  // The first call cleared the open flag, so the second finds the link closed and leaves the
  // transport alone.
  a.run(D::close_network_link);
  EXPECT_EQ(a.closes, 1u);
  EXPECT_EQ(recomp::get(a.t.c, D::network_open), 0u);
  EXPECT_EQ(recomp::get(a.t.c, D::network_transport_mark), 0u);
}

TEST_F(NetworkDelivery, SendStepKeepsTheRegistersAndClearsCarry) {
  a.t.c.esi = message_area;
  // The length is the low half, 3, and the high half must not lengthen the message. The whole
  // register still has to come back unchanged.
  a.t.c.ecx = 0x77770003u;
  a.t.c.ebx = 0x11111111u;
  a.t.c.edx = 0x22222222u;
  // Carry is set beforehand so that the cleared flag is seen to come from the routine.
  a.t.c.cf = 1;
  const CpuState before = a.t.c;
  a.run(D::network_link_step);
  EXPECT_EQ(a.t.c.cf, 0);
  ASSERT_EQ(a.sent.size(), 1u);
  EXPECT_EQ(a.sent[0].data.size(), 3u);
  for (const auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                       &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(a.t.c.*r, before.*r);
}

// The copy into a raw ring, in both releases.
template <class L>
class RawRingCopy : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(RawRingCopy, Releases);

TYPED_TEST(RawRingCopy, CopiesTheLowTenBitsOfTheCountAndWrapsAtTheRingsEnd) {
  using L = TypeParam;
  struct Case {
    u32 count, start;
    u32 copied, end;
  };
  // Ten bytes from 1020 end at 1030, which wraps to 6. A count of 1030 keeps its low ten bits, 6,
  // while 1024 and 0x10000 keep 0 and copy nothing. One byte at 1023 leaves the pointer at 0, not
  // at 1024.
  const Case cases[] = {{10, 1020, 10, 6}, {1030, 0, 6, 6}, {1024, 5, 0, 5}, {0x10000, 5, 0, 5}, {1, 1023, 1, 0}};
  const u32 ring = L::link_message_buffers + L::link_message_area_size;
  const u32 source = 0x2200000;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count);
    // The filler differs from the source bytes, 0x40 to 0x4F, so counting what is left of it at
    // the end shows any byte written beyond those copied. It is laid down anew for each case.
    for (u32 i = 0; i < 1024; ++i) this->set_byte(ring + i, 0xEE);
    for (u32 i = 0; i < 16; ++i) this->set_byte(source + i, 0x40 + i);
    this->t.c.esi = source;
    this->t.c.ecx = k.count;
    // ebx holds the ring's base, to which the write position in edi returns on a wrap; it must
    // come back unchanged, while esi and edi are left just past the last byte copied.
    this->t.c.ebx = ring;
    this->t.c.edi = ring + k.start;
    this->run(L::copy_to_raw_receive_ring);
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.esi, source + k.copied);
    EXPECT_EQ(this->t.c.edi, ring + k.end);
    EXPECT_EQ(this->t.c.ebx, ring);
    for (u32 i = 0; i < k.copied; ++i) EXPECT_EQ(this->byte(ring + (k.start + i) % 1024), 0x40 + i);
    u32 untouched = 0;
    for (u32 i = 0; i < 1024; ++i) untouched += this->byte(ring + i) == 0xEE;
    EXPECT_EQ(untouched, 1024 - k.copied);
  }
}

}  // namespace
}  // namespace kolv
