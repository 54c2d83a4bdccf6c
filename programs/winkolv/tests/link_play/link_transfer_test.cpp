// The side negotiation of the DOS serial link against a simulated peer
// record in the first player's ring, and the Windows receipt of a data
// block from a ring that a simulated sender fills.
#include <gtest/gtest.h>

#include <functional>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Runs negotiate_link_sides against a peer that exists only as bytes in the ring. The record has
// 23 bytes: the pick at +4, the draw at +8, five name bytes at +12, a zero at +17, and an end
// marker from +19. The routine sends its own record, polls for the end marker, then asks where the
// record begins; find() answers both questions.
class SideNegotiation : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  static constexpr u32 local = L::local_side_record;
  static constexpr u32 remote = L::remote_side_record;
  static constexpr u32 ring = L::link_message_buffers;
  static constexpr u32 slot_23_routine = 0x10ff100;
  // Ticks since the link's base: entry 5 of the assignments.
  static constexpr u32 elapsed = 37 + (0x1234u << 5);
  // Where the peer's record lies in the ring; how many end-marker polls
  // find nothing before it is there (or never).
  u32 peer_at = ring + 100;
  // The peer's marker is found at poll silent_polls + 1, so 3 silent polls give end_polls of 4.
  u32 silent_polls = 0;
  bool peer_silent = false;
  u32 end_polls = 0;

  SideNegotiation() {
    // Only the difference from the base counts, and its low five bits are 5 because 37 is 32 + 5.
    put(L::timer_tick_count, 1000 + elapsed);
    put(L::link_tick_base, 1000);
    // The entries all differ, so picking a wrong one would show up in the local record.
    for (u32 i = 0; i < 32; ++i) set_dword(L::link_side_assignments + 4 * i, 0x80800000u + i);
    set_dword(L::link_side_assignments + 4 * 5, 0xFFEE8102u);  // pick: sides 2, 1
    // The draw takes only the low bytes of the pointer position, 0xC3 and 0x99; the high bytes are
    // there to show that they are left out.
    put(L::mouse_x, 0x01C3);
    put(L::mouse_y, 0x0299);
    write_text(L::player_name_setting, "Ada");
    // Lies just behind the name's closing zero, to reveal a name written too far.
    set_byte(local + 18, 0x66);
    set_dword(L::render_driver_table + 4 * 23, slot_23_routine);
    for (const recomp::Routine r : {L::poll_serial_link, L::service_link}) stub(r, {.body = {}, .kept = kept_registers::none});
    t.stub(slot_23_routine, {.body = {}, .kept = kept_registers::none});
    stub(L::poll_link_messages, {.body = [this](CpuState& c) { find(c); }, .kept = kept_registers::none});
    // The game's previous results, to see what a failure leaves.
    put(L::link_index, 7);
    put(L::link_side_pair, 0x11111111);
    set_dword(L::link_name_ptrs, 0x22222222);
    put(L::link_side_number, 9);
  }
  void write_text(u32 at, const std::string& s) {
    for (u32 i = 0; i <= s.size(); ++i) set_byte(at + i, i < s.size() ? s[i] : 0);
  }
  // The peer's record in the ring at `peer_at`, wrapping at its end.
  void peer_record(u32 pick, u32 draw, const std::string& name) {
    // The bytes outside pick, draw and name stay zero, as the stubbed search does not look at the
    // ring. Pick and draw are stored lowest byte first, and the mask 0x3FF folds offsets back into
    // the 1024-byte ring.
    u8 bytes[23] = {};
    for (int i = 0; i < 4; ++i) {
      bytes[4 + i] = static_cast<u8>(pick >> (8 * i));
      bytes[8 + i] = static_cast<u8>(draw >> (8 * i));
    }
    for (size_t i = 0; i < name.size() && i < 5; ++i) bytes[12 + i] = static_cast<u8>(name[i]);
    for (u32 i = 0; i < 23; ++i) set_byte(ring + ((peer_at - ring + i) & 0x3FF), bytes[i]);
  }
  void find(CpuState& c) {
    // The routine passes the text it searches for in esi. The end marker at local + 19 obeys the
    // scripted silence, the record's start is found at once, and any other text gives a count of
    // 0.
    const u32 text = calls().empty() ? 0 : t.calls().back().esi;
    u8 found = 0;
    if (text == local + 19) {
      ++end_polls;
      found = !peer_silent && end_polls > silent_polls ? 1 : 0;
    } else if (text == local) {
      found = 1;
      recomp::wr32(c, L::link_found_ptrs, peer_at);
    }
    recomp::put(c, L::link_found_count, found);
  }
  // This machine's draw with the fixture's timer and pointer.
  static constexpr u32 local_draw = ((elapsed << 16) | (0xC3u << 8) | 0x99u) & 0x7F7F7F7Fu;
  std::string text_at(u32 at) {
    std::string s;
    // Stops at a zero or after eight characters. The limit matters for local_name_copy, which has
    // no zero of its own, so the tests cut its text to the expected length.
    for (u8 b; (b = byte(at + s.size())) != 0 && s.size() < 8;) s.push_back(static_cast<char>(b));
    return s;
  }
};

TEST_F(SideNegotiation, TheLocalRecordCarriesPickDrawAndName) {
  // A silent peer is enough here, since the local record is complete and sent before the waiting
  // begins.
  peer_silent = true;
  run(L::negotiate_link_sides);
  // Entry 5, 0xFFEE8102, with the top bit of each byte cleared: 0xFF becomes 0x7F, 0xEE becomes
  // 0x6E and 0x81 becomes 0x01.
  EXPECT_EQ(dword(local + 4), 0x7F6E0102u);
  // elapsed is 0x246A5, of which the shift keeps 0x46A5. With the pointer bytes that makes
  // 0x46A5C399, and clearing the top bits gives 0x46254319.
  EXPECT_EQ(dword(local + 8), local_draw);
  EXPECT_EQ(text_at(local + 12), "Ada");
  EXPECT_EQ(byte(local + 18), 0x66);
  const auto sent = calls_of(L::poll_serial_link);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].esi, local);
  EXPECT_EQ(sent[0].ecx, 23u);

  // Names of five or more characters fill five bytes and end at +17; the
  // local copy takes five bytes whatever they hold.
  write_text(L::player_name_setting, "Barbara");
  // A nonzero byte here first, so that the 0 below must have been written by the routine.
  set_byte(local + 17, 0x44);
  run(L::negotiate_link_sides);
  EXPECT_EQ(text_at(local + 12), "Barba");
  EXPECT_EQ(byte(local + 17), 0);
  EXPECT_EQ(text_at(L::local_name_copy).substr(0, 5), "Barba");
}

TEST_F(SideNegotiation, ASilentPeerFailsAfterAHundredWaitSteps) {
  peer_silent = true;
  run(L::negotiate_link_sides);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(end_polls, 100u);
  EXPECT_EQ(calls_of(L::service_link).size(), 100u);
  const auto waits = t.calls();
  u32 slot_calls = 0;
  for (const StubCall& call : waits) {
    if (call.address != slot_23_routine) continue;
    ++slot_calls;
    // Each wait step pauses one unit through slot 23.
    EXPECT_EQ(call.eax & 0xFFFF, 1u);
  }
  EXPECT_EQ(slot_calls, 100u);
  EXPECT_EQ(get(L::link_side_number), 9);
}

TEST_F(SideNegotiation, TheLargerDrawIsPlayerZeroAndBothTakeTheSmallerDrawsPick) {
  struct Case {
    u32 remote_draw;
    u32 index;
    u32 pair;
    u8 side_number;
    bool local_name_first;
  };
  // Our pick gives player 0 side 2 and player 1 side 1; the peer's gives
  // player 0 side 0 and player 1 side 3.
  for (const Case k : {Case{local_draw - 1, 0, 0xFFFF0300u, 1, true}, Case{local_draw + 1, 1, 0xFFFF0102u, 2, false}}) {
    silent_polls = 3;
    // The count goes on across runs, so without this the second case would find the peer at its
    // first poll.
    end_polls = 0;
    peer_record(0x00000300u, k.remote_draw, "Zed");
    run(L::negotiate_link_sides);
    EXPECT_EQ(t.c.cf, 0);
    EXPECT_EQ(end_polls, 4u);
    EXPECT_EQ(get(L::link_index), k.index);
    EXPECT_EQ(get(L::link_side_pair), k.pair);
    EXPECT_EQ(get(L::link_side_number), k.side_number);
    EXPECT_EQ(text_at(L::remote_name_copy), "Zed");
    EXPECT_EQ(dword(L::link_name_ptrs), k.local_name_first ? L::local_name_copy : L::remote_name_copy);
    EXPECT_EQ(dword(L::link_name_ptrs + 4), k.local_name_first ? L::remote_name_copy : L::local_name_copy);
  }
}

// A tie leaves no player 0. The record and both names have been copied by then, but the index,
// pair, name pointers and side number keep their earlier values.
TEST_F(SideNegotiation, EqualDrawsFailAfterTheCopies) {
  peer_record(0x00000300u, local_draw, "Eve");
  run(L::negotiate_link_sides);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(dword(remote + 8), local_draw);
  EXPECT_EQ(text_at(L::remote_name_copy), "Eve");
  EXPECT_EQ(text_at(L::local_name_copy).substr(0, 3), "Ada");
  EXPECT_EQ(get(L::link_index), 7u);
  EXPECT_EQ(get(L::link_side_pair), 0x11111111u);
  EXPECT_EQ(dword(L::link_name_ptrs), 0x22222222u);
  EXPECT_EQ(get(L::link_side_number), 9);
}

TEST_F(SideNegotiation, ARecordAcrossTheRingsEndIsCopiedInOrder) {
  // Four bytes fit before the end, so the pick starts again at ring + 0. The draw of 1 is smaller
  // than ours, which makes the peer's pick the one used.
  peer_at = ring + 1020;
  peer_record(0x00000201u, 1, "Wrap");
  run(L::negotiate_link_sides);
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(dword(remote + 4), 0x00000201u);
  EXPECT_EQ(dword(remote + 8), 1u);
  EXPECT_EQ(text_at(remote + 12), "Wrap");
  EXPECT_EQ(get(L::link_side_pair), 0xFFFF0201u);
}

TEST_F(SideNegotiation, APeerPickThatNamesNoSideFails) {
  // The first value gives player 0 side 4, the others give player 1 sides 7 and 0x7F. The peer's
  // draw of 1 loses, so its pick is the one that gets checked.
  for (const u32 pick : {0x00000004u, 0x00000700u, 0x00007F00u}) {
    put(L::link_side_number, 9);
    peer_record(pick, 1, "Bad");
    run(L::negotiate_link_sides);
    EXPECT_EQ(t.c.cf, 1) << std::hex << pick;
    EXPECT_EQ(get(L::link_side_number), 9);
    EXPECT_EQ(get(L::link_side_pair), 0x11111111u);
  }
}

// Runs receive_link_block_bytes on a ring that fills while it waits. A test queues ring bytes in
// to_send and their timing in arrivals; each poll takes one arrival count and moves that many
// bytes into the ring. Acknowledgements, done messages and progress values are collected by the
// stubs for comparison afterwards.
class LinkBlockReceive : public ReleaseHarness<Win> {
 public:
  using L = Win;
  static constexpr u32 ring = 0x3400000;
  static constexpr u32 destination = 0x3500000;
  // The ring bytes the sender still has to put on the link, and how many of
  // them reach the ring at each poll.
  std::deque<u8> to_send;
  // One entry per poll. When the list has run out, further polls bring nothing.
  std::deque<u32> arrivals;
  // What the progress bar showed; the acknowledgement sequence bytes sent.
  std::vector<u32> progress;
  std::vector<u8> acks;
  u32 done_messages = 0;
  u32 wait_steps = 0;

  LinkBlockReceive() {
    put(L::receive_ring_base, ring);
    // Read and write positions start out equal, which means an empty ring.
    set_dword(L::link_ring_write_pointers, ring);
    put(L::receive_new_read_position, ring);
    put(L::link_mode, 1);
    stub(L::link_poll_messages, {.body = [this](CpuState& c) { deliver(c); }, .kept = kept_registers::none});
    stub(L::check_quit_and_link, {.body = [this](CpuState&) { ++wait_steps; }, .kept = kept_registers::none});
    stub(L::draw_progress_bar, {.body =
                                    [this](CpuState&) {
                                      // Both registers must carry the same value, so recording one
                                      // is enough.
                                      EXPECT_EQ(t.calls().back().eax, t.calls().back().ebx);
                                      progress.push_back(t.calls().back().eax);
                                    },
                                .kept = kept_registers::none});
    stub(L::link_send_message, {.body =
                                    [this](CpuState& c) {
                                      const StubCall& call = t.calls().back();
                                      EXPECT_EQ(call.ecx, 9u);
                                      // The sequence byte is read at the moment of sending because
                                      // it moves on afterwards: a block acknowledged with 2 and 3
                                      // ends with 4 in memory.
                                      if (call.esi == L::block_ack_message)
                                        acks.push_back(recomp::get(c, L::block_ack_sequence));
                                      else if (call.esi == L::block_done_message)
                                        ++done_messages;
                                      else
                                        ADD_FAILURE() << std::hex << call.esi;
                                    },
                                .kept = kept_registers::none});
  }
  // Moves both positions together, so the ring stays empty wherever it starts.
  void start_at(u32 offset) {
    put(L::receive_new_read_position, ring + offset);
    set_dword(L::link_ring_write_pointers, ring + offset);
  }
  void deliver(CpuState& c) {
    u32 n = 0;
    if (!arrivals.empty()) {
      n = arrivals.front();
      arrivals.pop_front();
    }
    u32 write = recomp::rd32(c, L::link_ring_write_pointers);
    // The write position wraps after 1024 bytes and is not compared with the read position.
    // Arrivals must therefore be chosen so that unread bytes are not overwritten.
    for (; n != 0 && !to_send.empty(); --n) {
      recomp::wr8(c, write, to_send.front());
      to_send.pop_front();
      write = ring + ((write - ring + 1) & 0x3FF);
    }
    recomp::wr32(c, L::link_ring_write_pointers, write);
  }
  // Eight data bytes in the two-player link's ten ring bytes.
  void send_group(const std::vector<u8>& data) {
    // Each data byte travels with its top bit removed, and the eight top bits follow as two
    // four-bit halves, high half first. The first byte's bit is 0x80 in top and the last byte's is
    // 0x01, so a group with only its last top bit set ends in 0, 1.
    u8 top = 0;
    for (int i = 0; i < 8; ++i) {
      to_send.push_back(data[i] & 0x7F);
      if (data[i] & 0x80) top |= static_cast<u8>(0x80 >> i);
    }
    to_send.push_back(top >> 4);
    to_send.push_back(top & 0x0F);
  }
  void receive(u32 length, u8 progress_flag) {
    t.c.edi = destination;
    t.c.ecx = length;
    t.c.eax = progress_flag;
    run(L::receive_link_block_bytes);
  }
};

// 24 bytes are three groups, 30 bytes in the ring. That is less than one portion of 72, so no
// acknowledgement is sent and the sequence stays at 1. The progress list stays empty too, although
// the flag is set.
TEST_F(LinkBlockReceive, AShortBlockOnTheTwoPlayerLinkIsThreeGroupsAndOneDoneMessage) {
  std::vector<u8> data(24);
  for (u32 i = 0; i < 24; ++i) data[i] = static_cast<u8>(i * 37 + 0x81);
  for (u32 g = 0; g < 3; ++g) send_group({data.begin() + 8 * g, data.begin() + 8 * g + 8});
  arrivals = {30};
  receive(24, 1);
  for (u32 i = 0; i < 24; ++i) EXPECT_EQ(byte(destination + i), data[i]) << i;
  EXPECT_EQ(t.c.edi, destination + 24);
  EXPECT_TRUE(acks.empty());
  EXPECT_EQ(done_messages, 1u);
  EXPECT_EQ(get(L::block_ack_sequence), 1);
  EXPECT_TRUE(progress.empty());
  EXPECT_EQ(get(L::receive_new_read_position), ring + 30);
  EXPECT_EQ(wait_steps, 1u);
}

TEST_F(LinkBlockReceive, TheTopBitsOnlyEverSetBitSeven) {
  // h = 0x81: bit 7 of the first and the last byte only.
  for (const u8 b : {0x01, 0x7F, 0x00, 0x55, 0x2A, 0x10, 0x7E, 0x03}) to_send.push_back(b);
  // The high half comes first: 8 and 1 join to 0x81.
  to_send.push_back(0x8);
  to_send.push_back(0x1);
  arrivals = {10};
  receive(8, 0);
  const std::vector<u8> expected = {0x81, 0x7F, 0x00, 0x55, 0x2A, 0x10, 0x7E, 0x83};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(byte(destination + i), expected[i]) << i;
}

TEST_F(LinkBlockReceive, AGroupWaitsUntilAllTenRingBytesAreThere) {
  send_group({1, 2, 3, 4, 5, 6, 7, 8});
  send_group({9, 10, 11, 12, 13, 14, 15, 0x90});
  // The ring has received 0, 9, 9, 15 and 20 bytes after the five polls. The first group can be
  // read only after the fourth, and the second only after the fifth.
  arrivals = {0, 9, 0, 6, 5};
  receive(16, 0);
  EXPECT_EQ(byte(destination + 15), 0x90);
  EXPECT_EQ(wait_steps, 5u);
  EXPECT_EQ(calls_of(L::link_poll_messages).size(), 5u);
  EXPECT_EQ(done_messages, 1u);
}

TEST_F(LinkBlockReceive, ALengthThatIsNoMultipleOfEightTakesWholeGroups) {
  send_group({1, 2, 3, 4, 5, 6, 7, 8});
  send_group({9, 10, 11, 12, 13, 14, 15, 16});
  send_group({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE});
  arrivals = {30};
  // 11 is rounded up to 16, so the destination needs room for the whole last group. The third
  // group is already in the ring and must stay unread.
  receive(11, 0);
  EXPECT_EQ(t.c.edi, destination + 16);
  EXPECT_EQ(byte(destination + 15), 16);
  EXPECT_EQ(get(L::block_bytes_left), 0u);
  EXPECT_EQ(get(L::receive_new_read_position), ring + 20);
  EXPECT_EQ(done_messages, 1u);
}

TEST_F(LinkBlockReceive, ANetworkBodyIsAcknowledgedEveryFourHundredBytes) {
  put(L::link_mode, 2);
  // 50 bytes more than the block needs. They reach the ring, and the read position below shows
  // that they are left there.
  for (u32 i = 0; i < 850; ++i) to_send.push_back(static_cast<u8>(i * 7));
  // CX / 400 = 2: the first acknowledgement carries 2.
  arrivals = {400, 500};
  receive(800, 1);
  for (u32 i = 0; i < 800; i += 61) EXPECT_EQ(byte(destination + i), static_cast<u8>(i * 7)) << i;
  EXPECT_EQ(acks, (std::vector<u8>{2, 3}));
  // Percentages: 400 of 800 bytes, then all of them.
  EXPECT_EQ(progress, (std::vector<u32>{50, 100}));
  EXPECT_EQ(done_messages, 1u);
  EXPECT_EQ(get(L::block_ack_sequence), 4);
  // Only the bytes of the block are taken from the ring.
  EXPECT_EQ(get(L::receive_new_read_position), ring + 800);
  EXPECT_EQ(to_send.size(), 0u);
  EXPECT_EQ(t.c.edi, destination + 800);
}

TEST_F(LinkBlockReceive, DataAcrossTheRingsEndIsReadInOrder) {
  // The same ten ring bytes serve both kinds. On link 1 the last two are empty top-bit halves
  // behind eight data bytes; on link 2 they are plain data. Either way eight bytes lie before the
  // ring's end and two after it, which leaves the read position at ring + 2.
  for (const u8 link_kind : {1, 2}) {
    start_at(1016);
    to_send.clear();
    for (u8 b = 1; b <= 8; ++b) to_send.push_back(b);
    to_send.push_back(0);
    to_send.push_back(0);
    arrivals = {10};
    put(L::link_mode, link_kind);
    receive(link_kind == 1 ? 8 : 10, 0);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(byte(destination + i), i + 1) << int{link_kind} << " " << i;
    EXPECT_EQ(get(L::receive_new_read_position), ring + 2);
  }
}

TEST_F(LinkBlockReceive, TheFirstSequenceByteIsTheLengthInPortionsAndNeverZero) {
  struct Case {
    u8 kind;
    u32 length;
    u8 sequence;
  };
  // CX of 0x10008 is 8: quotient 0, so 1. 0x8000 / 72 = 0x1C7: low byte
  // AND 0x7F = 0x47. 51200 / 400 = 128: AND 0x7F = 0, so 1.
  for (const Case k : {Case{1, 0x10008, 1}, Case{1, 0x8000, 0x47}, Case{2, 51200, 1}}) {
    put(L::link_mode, k.kind);
    start_at(0);
    to_send.clear();
    acks.clear();
    if (k.kind == 1) {
      for (u32 g = 0; g < k.length / 8; ++g) send_group(std::vector<u8>(8, static_cast<u8>(g)));
    } else {
      to_send.assign(k.length, 0x11);
    }
    // At most 1000 bytes per poll, which leaves space in the 1024-byte ring for the start of a
    // group still waiting. The extra entry covers the remainder of the division.
    arrivals.assign(to_send.size() / 1000 + 1, 1000);
    receive(k.length, 0);
    ASSERT_FALSE(acks.empty());
    EXPECT_EQ(acks[0], k.sequence) << k.length;
    // One acknowledgement for each full portion and none for a shorter rest: 0x8000 / 72 gives
    // 455.
    EXPECT_EQ(acks.size(), k.length / (k.kind == 1 ? 72 : 400)) << k.length;
    EXPECT_EQ(t.c.edi, destination + k.length);
  }
  // Zero bytes: nothing at all.
  t.forget_calls();
  // The earlier calls were forgotten just before, so the empty list speaks for this run alone: not
  // even a done message is sent.
  receive(0, 1);
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(t.c.edi, destination);
}

}  // namespace
}  // namespace kolv
