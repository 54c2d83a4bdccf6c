// The DOS release's join of a network game, over a scripted network driver:
// the packets each pass receives, the machines the driver knows after each
// pass and the keys read are the test's; the sending routine is the
// release's own, so the packets sent are read from its header.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "session_dos/network_join.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using D = Dos;

constexpr u16 join_test_game = 7;
// Guest memory for the bodies of received packets. `receive` gives each packet its own 64 bytes
// from here on, so a later packet can't overwrite a body that the join still points to.
constexpr u32 join_test_bodies = 0x2000000;
// The address of a stub rather than of a release routine. The constructor puts it in entry 23 of
// the render driver table, so a call through that entry is logged under this number.
constexpr u32 join_test_screen = 0x3000000;
constexpr u32 join_test_failure_text = 0x2100000;

// A packet arriving from another machine (or this one's own, looped back).
struct Incoming {
  // The defaults make a valid hello from the peer, so a test names just the fields that matter to
  // it.
  u16 kind = join_packet::hello;
  u16 node = 1;
  u16 game = join_test_game;
  u16 players = 2;
  // One byte per node, lowest byte first: node 0 has side 1, node 1 has side 0, and 0xFF marks a
  // node that is not in the game.
  u32 permutation = 0xFFFF0001;
  std::string name = "PEER";
  u8 address = 0xB0;  // the 16 address bytes are address, address + 1, ...
};

// Fixture that plays the network driver, the keyboard and the screen. A test fills the scripted
// fields, `join` runs the release's routine against the stubs, and the checks then read guest
// memory and the call log. The stubs capture `this`, so fields changed between two joins take
// effect at once.
class DosNetworkJoinTest : public ReleaseHarness<Dos> {
 public:
  std::deque<std::optional<Incoming>> inbox;  // nullopt ends a pass's packets
  // Indexed by the number of the call, so {1, 2} answers 1, then 2, then 2 for good. It must hold
  // at least one value, as the lookup uses size() - 1.
  std::vector<u32> node_counts{1};            // after pass n (the last repeats)
  // Poll numbers start at 0 and run on over several joins in one test, so a test either sets
  // `key_polls` back to 0 or counts from its current value.
  std::map<u32, u8> keys;                     // key poll number -> key
  // What the driver answers when a machine is added: after 0 the join announces the machine, after
  // 1 (already known) or 2 (refused) it does not.
  u32 add_node_result = 0;
  u32 own_node = 0;
  std::vector<u16> sent_kinds;
  u32 node_count_calls = 0, key_polls = 0, bodies = 0;
  bool hotspot_cancels = false;

  DosNetworkJoinTest() {
    put(D::player_count, static_cast<u16>(2));
    put(D::network_game_number, join_test_game);
    write_text(D::link_text_edit, "PLAYER");
    // Count 2: nodes 2 and 3 are not in the game.
    set_dword(D::session_slot_masks + 4 * 2, 0xFFFF0000);
    // The mask for three players: just the highest byte, node 3, is marked beforehand.
    set_dword(D::session_slot_masks + 4 * 3, 0xFF000000);
    // 32 candidates for two players, told apart by their lowest byte, so the permutation found
    // after a join shows which one was picked.
    for (u32 i = 0; i < 32; ++i) set_dword(D::side_permutation_table + 4 * i, 0xFFFF0100 + i);
    put(D::timer_tick_count, 1000u + 35);
    put(D::setup_start_tick, 1000u);
    put(D::join_failed_text, join_test_failure_text);
    set_dword(D::render_driver_table + 4 * 23, join_test_screen);
    put(D::link_setup_screen_active, static_cast<u8>(0));

    // The driver writes this machine's 16 address bytes, 0xA0 to 0xAF. A hello whose address
    // starts with 0xA0 is therefore the machine's own, looped back.
    stub(D::net_get_local_address, {.body = [this](CpuState& c) {
           const u32 to = t.calls().back().arguments[0];
           for (u32 i = 0; i < 16; ++i) recomp::wr8(c, to + i, 0xA0 + i);
         }});
    // The kind is noted at the moment of sending, because the next packet is built in the same
    // header.
    stub(D::net_send_packet, {.body = [this](CpuState& c) {
           sent_kinds.push_back(static_cast<u16>(recomp::rd16(c, D::session_header_out + join_packet::kind)));
         }});
    stub(D::net_receive_packet, {.body = [this](CpuState& c) { receive(c); }});
    // The arguments are source, destination and length, in that order.
    stub(D::net_copy_packet_body, {.body = [this](CpuState& c) {
           const StubCall& call = t.calls().back();
           for (u32 i = 0; i < call.arguments[2]; ++i)
             recomp::wr8(c, call.arguments[1] + i, recomp::rd8(c, call.arguments[0] + i));
         }});
    stub(D::net_add_node, {.body = [this](CpuState& c) { c.eax = add_node_result; }});
    stub(D::net_local_node, {.body = [this](CpuState& c) { c.eax = own_node; }});
    // The counter moves on with each call while the index stops at the last entry, so a long join
    // can't read past the vector.
    stub(D::net_node_count, {.body = [this](CpuState& c) {
           c.eax = node_counts[std::min<size_t>(node_count_calls++, node_counts.size() - 1)];
         }});
    // Carry set means that a key is waiting in AL. With no key AL is left alone, and the poll is
    // counted either way.
    stub(D::read_waiting_key, {.body = [this](CpuState& c) {
           const auto key = keys.find(key_polls++);
           c.cf = key != keys.end();
           if (c.cf) recomp::set_al(c, key->second);
         }});
    for (const recomp::Routine r : {D::net_service, D::net_sort_nodes, D::compose_joined_message, D::show_message_line,
                                    D::wait_for_peer_reply, D::wait_timer_ticks,
                                    D::compose_side_message, D::reset_network_messages, D::session_link_exit})
      stub(r, {.body = {}, .kept = kept_registers::none});
    t.stub(join_test_screen, {.body = {}, .kept = kept_registers::none});
    stub(D::poll_hotspots, {.body = [this](CpuState& c) {
           if (hotspot_cancels) recomp::put(c, D::link_cancel_clicked, static_cast<u8>(1));
         }, .kept = kept_registers::none});
  }

  // The loop runs one step past the last character to write the closing 0.
  void write_text(u32 at, const std::string& s) {
    for (u32 i = 0; i <= s.size(); ++i) set_byte(at + i, i < s.size() ? static_cast<u8>(s[i]) : 0);
  }
  void receive(CpuState& c) {
    // AL = 0 means no packet. It is set first so that both early returns, for an empty inbox and
    // for the end of a pass, give that answer.
    recomp::set_al(c, 0);
    if (inbox.empty()) return;
    // A copy, since pop_front destroys the element before its fields are used.
    const std::optional<Incoming> next = inbox.front();
    inbox.pop_front();
    if (!next) return;
    // The first argument says where the header goes, the third where to store the pointer to the
    // body.
    const StubCall& call = t.calls().back();
    const u32 header = call.arguments[0];
    recomp::wr16(c, header + join_packet::kind, next->kind);
    recomp::wr16(c, header + join_packet::player_count, next->players);
    recomp::wr16(c, header + join_packet::game_number, next->game);
    recomp::wr16(c, header + join_packet::node, next->node);
    recomp::wr32(c, header + join_packet::side_permutation, next->permutation);
    const u32 body = join_test_bodies + 64 * bodies++;
    // The body is six name bytes followed by 16 address bytes, 22 in all. A short name is filled
    // up with zeros; one of six or more characters has no closing 0.
    for (u32 i = 0; i < 6; ++i) recomp::wr8(c, body + i, i < next->name.size() ? static_cast<u8>(next->name[i]) : 0);
    for (u32 i = 0; i < 16; ++i) recomp::wr8(c, body + 6 + i, next->address + i);
    recomp::wr32(c, call.arguments[2], body);
    recomp::set_al(c, 1);
  }
  // Packets for the coming passes, one list per pass.
  void script(std::vector<std::vector<Incoming>> passes) {
    // Each list is closed with a nullopt, so an empty list stands for a pass in which nothing
    // arrives.
    for (const std::vector<Incoming>& pass : passes) {
      for (const Incoming& p : pass) inbox.push_back(p);
      inbox.push_back(std::nullopt);
    }
  }
  // This machine's present packet, looped back by the driver, and the peer's.
  static Incoming present(u16 node, u32 permutation = 0xFFFF0001) {
    // The name stays "PEER" for every node, so only the address and the node number tell two
    // present packets apart.
    return {.kind = join_packet::present, .node = node, .permutation = permutation, .address = static_cast<u8>(0xB0 + node)};
  }
  void join(bool expect_carry) {
    // Odd values in the registers make a register that the join fails to restore show up in the
    // comparison with `before`.
    t.poison_registers();
    const CpuState before = t.c;
    run(D::join_network_session_dos);
    expect_registers_kept(before);
    // Carry is the join's answer: clear when the game starts, set when the join was cancelled or
    // ran out of passes.
    EXPECT_EQ(t.c.cf, expect_carry);
  }
  size_t count(recomp::Routine r) const { return calls_of(r).size(); }
  std::string record_name(u32 node) {
    std::string s;
    // A free record starts with 0xFF, not with 0, so this gives text only for a node whose present
    // packet was taken.
    for (u32 i = 0; i < 6 && recomp::rd8(t.c, D::session_player_records + 6 * node + i) != 0; ++i)
      s.push_back(static_cast<char>(recomp::rd8(t.c, D::session_player_records + 6 * node + i)));
    return s;
  }
};

TEST_F(DosNetworkJoinTest, TwoMachinesFindEachOtherAndFixTheSides) {
  node_counts = {2};
  // The first hello is this machine's own, looped back: it carries its address.
  script({{Incoming{.address = 0xA0}, Incoming{}}, {present(0), present(1)}});
  join(false);

  EXPECT_EQ(sent_kinds, (std::vector<u16>{join_packet::hello, join_packet::present}));
  // Set-up: the header, the name cut after the 0, the address, the choice
  // of sides by the time on the set-up screen (35 & 31 = 3).
  EXPECT_EQ(recomp::rd16(t.c, D::session_header_out + join_packet::game_number), join_test_game);
  // Six name bytes and 16 address bytes.
  EXPECT_EQ(recomp::rd16(t.c, D::session_header_out + join_packet::body_length), 22u);
  EXPECT_EQ(recomp::rd16(t.c, D::session_header_out + join_packet::player_count), 2u);
  EXPECT_EQ(recomp::rd8(t.c, D::session_body_out + 6), 0xA0u);
  EXPECT_EQ(recomp::rd8(t.c, D::session_body_out + 21), 0xAFu);
  // The own hello shows nothing; the peer's is added and announced.
  ASSERT_EQ(count(D::net_add_node), 1u);
  EXPECT_EQ(calls_of(D::net_add_node)[0].arguments[0], D::session_body_in + 6);
  EXPECT_EQ(recomp::rd8(t.c, D::session_body_in + 6), 0xB0u);
  ASSERT_EQ(count(D::compose_joined_message), 1u);
  EXPECT_EQ(calls_of(D::compose_joined_message)[0].esi, D::session_body_in);
  // Node 0's present packet (this machine's own) sets the sides.
  EXPECT_EQ(recomp::rd32(t.c, D::session_side_permutation), 0xFFFF0001u);
  EXPECT_EQ(record_name(0), "PEER");
  EXPECT_EQ(record_name(1), "PEER");
  // Record 2 lies 12 bytes in and still has its free mark, as node 2 is not in the game.
  EXPECT_EQ(recomp::rd8(t.c, D::session_player_records + 12), 0xFFu);

  // The start step.
  EXPECT_EQ(recomp::rd16(t.c, D::session_start_header + join_packet::kind), join_packet::start);
  EXPECT_EQ(recomp::rd16(t.c, D::session_start_header + join_packet::game_number), join_test_game);
  // The own node is 0, byte 0 of the permutation is 1, and the side number counts from 1, which
  // gives 2.
  EXPECT_EQ(get(D::network_side_number), 2u);
  EXPECT_EQ(get(D::link_session_players), 2u);
  // The table goes from side to player record: side 0 belongs to node 1, whose record is 6 bytes
  // in, and side 1 to node 0.
  EXPECT_EQ(recomp::rd32(t.c, D::side_player_record + 0), D::session_player_records + 6);
  EXPECT_EQ(recomp::rd32(t.c, D::side_player_record + 4), D::session_player_records + 0);
  // After the start the peer's byte is clear again, while the own byte and those of the two absent
  // nodes stay marked.
  EXPECT_EQ(recomp::rd32(t.c, D::session_slot_mask), 0xFFFF00FFu);
  ASSERT_EQ(count(D::wait_timer_ticks), 1u);
  EXPECT_EQ(calls_of(D::wait_timer_ticks)[0].eax, 17u);
  const std::vector<StubCall> lines = calls_of(D::show_message_line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].esi, D::station_status_buffer);
  EXPECT_EQ(lines[1].esi, D::player_status_buffer);
  EXPECT_EQ(count(D::reset_network_messages), 1u);
  // The counter drops once for each finished pass. Two passes were finished, and the third found
  // the mask full and started the game.
  EXPECT_EQ(get(D::join_pass_counter), join_pass_limit - 2);
}

// Ticks are taken modulo 32: 35 gives candidate 3, 32 gives 0 and 31 gives 31 (0x1F). Seven
// letters are cut to five so that the closing 0 fits in the six name bytes.
TEST_F(DosNetworkJoinTest, SetUpCutsTheNameAndPicksTheSidesByTheTimeOnTheScreen) {
  const struct {
    std::string name;
    u16 players;
    u32 ticks;
    std::string sent;
    u32 permutation;
  } cases[] = {
      {"ABCDEFG", 2, 35, "ABCDE", 0xFFFF0103},
      {"AB", 2, 32, "AB", 0xFFFF0100},
      {"", 3, 31, "", 0xFFFF011F + 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    write_text(D::link_text_edit, k.name);
    // The filler shows how far the join writes: behind a short name's closing 0 it must still be
    // there.
    for (u32 i = 0; i < 6; ++i) set_byte(D::session_body_out + i, 0x55);
    put(D::player_count, k.players);
    put(D::timer_tick_count, 1000u + k.ticks);
    // Count 3 has its own block of candidates.
    for (u32 i = 0; i < 32; ++i) set_dword(D::side_permutation_table + 128 + 4 * i, 0xFFFF0100 + i);
    // `key_polls` is not reset in this loop, so its value is the number of the next poll and Esc
    // ends each join in its first pass.
    keys = {{key_polls, 27}};
    join(true);
    for (u32 i = 0; i < k.sent.size(); ++i) EXPECT_EQ(recomp::rd8(t.c, D::session_body_out + i), static_cast<u8>(k.sent[i]));
    EXPECT_EQ(recomp::rd8(t.c, D::session_body_out + k.sent.size()), 0u);
    if (k.sent.size() < 5) {
      EXPECT_EQ(recomp::rd8(t.c, D::session_body_out + 5), 0x55u);
    }
    EXPECT_EQ(recomp::rd32(t.c, D::session_side_permutation), k.permutation);
    for (u32 n = 0; n < 4; ++n) EXPECT_EQ(recomp::rd8(t.c, D::session_player_records + 6 * n), 0xFFu);
  }
}

TEST_F(DosNetworkJoinTest, AFullInitialMaskStartsOnTheFirstPassThatKnowsEveryMachine) {
  set_dword(D::session_slot_masks + 4 * 2, 0xFFFFFFFF);
  // With one machine known in pass 1, the full mask alone must not start the game.
  node_counts = {1, 2};
  join(false);
  // Pass 1 sends the hello; pass 2 finds the mask full before sending.
  EXPECT_EQ(sent_kinds, (std::vector<u16>{join_packet::hello}));
  EXPECT_EQ(count(D::net_local_node), 2u);
  EXPECT_EQ(get(D::network_side_number), 4u);  // byte 0 of candidate 3
}

TEST_F(DosNetworkJoinTest, OnlyNodeZerosPresentPacketSetsTheSides) {
  node_counts = {2};
  set_dword(D::session_slot_masks + 4 * 2, 0xFFFF0000);
  // Node 1's packet comes last on purpose: a join that took the latest choice would end with
  // 0xFFFF0100 and side number 1.
  script({{}, {present(0, 0xFFFF0001)}, {present(1, 0xFFFF0100)}});
  join(false);
  // Node 1's choice was not taken; node 0's was.
  EXPECT_EQ(recomp::rd32(t.c, D::session_side_permutation), 0xFFFF0001u);
  EXPECT_EQ(get(D::network_side_number), 2u);
}

TEST_F(DosNetworkJoinTest, PacketsThatDoNotCountAreIgnored) {
  const struct {
    const char* what;
    Incoming packet;
    u32 add_node;
  } cases[] = {
      {"another game", Incoming{.game = join_test_game + 1}, 0},
      {"another player count", Incoming{.players = 3}, 0},
      {"a machine already known", Incoming{}, 1},
      {"a machine refused", Incoming{}, 2},
      {"another kind", Incoming{.kind = 5}, 0},
      {"a present packet before all are known", present(1), 0},
      {"a cancel of another game", Incoming{.kind = join_packet::cancel, .game = 1}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    // The join before may have ended with a pass marker or packets unread, which would shift this
    // case's script.
    inbox.clear();
    sent_kinds.clear();
    node_counts = {1};
    node_count_calls = 0;
    add_node_result = k.add_node;
    script({{k.packet}});
    // Esc comes at the second poll, so the pass that receives the packet runs to its end before
    // the join is cancelled.
    keys = {{key_polls + 1, 27}};
    join(true);
    EXPECT_EQ(count(D::compose_joined_message), 0u);
    EXPECT_EQ(count(D::net_sort_nodes), 0u);
    EXPECT_EQ(recomp::rd8(t.c, D::session_player_records + 6), 0xFFu);
    EXPECT_EQ(recomp::rd32(t.c, D::session_slot_mask), 0xFFFF0000u);
    // Every packet is followed by a service, and the idle one after each pass.
    EXPECT_EQ(count(D::net_service), 3u);
    EXPECT_EQ(sent_kinds.back(), join_packet::cancel);
  }
}

// The node of a packet matters only to a present packet, whose node marks
// the slot mask and names a player record: a hello or a cancel from a node
// past the four is taken like any other.
TEST_F(DosNetworkJoinTest, ANodePastTheRecordsStillCountsForHellosAndCancels) {
  struct Case {
    const char* what;
    std::vector<std::vector<Incoming>> passes;
    std::vector<u32> node_counts;
    std::vector<u16> sent;
    size_t joined_messages;
  };
  const Case cases[] = {
      {"a hello", {{Incoming{.node = 4}}}, {1}, {join_packet::hello, join_packet::cancel}, 1},
      {"a cancel", {{Incoming{.kind = join_packet::cancel, .node = 4}}}, {1}, {join_packet::hello}, 0},
      {"a present packet marks nothing", {{}, {present(4)}}, {2},
       {join_packet::hello, join_packet::present, join_packet::cancel}, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    t.forget_calls();
    inbox.clear();
    sent_kinds.clear();
    key_polls = node_count_calls = 0;
    node_counts = k.node_counts;
    // A mark for node 4 would land in the first byte after the four of the mask; this pattern
    // would show it.
    set_dword(D::session_slot_mask + 4, 0x5A5A5A5A);
    script(k.passes);
    keys = {{1, 27}};
    join(true);
    EXPECT_EQ(sent_kinds, k.sent);
    EXPECT_EQ(count(D::compose_joined_message), k.joined_messages);
    EXPECT_EQ(recomp::rd32(t.c, D::session_slot_mask), 0xFFFF0000u);
    EXPECT_EQ(recomp::rd32(t.c, D::session_slot_mask + 4), 0x5A5A5A5Au);
    for (u32 node = 0; node < 4; ++node) EXPECT_EQ(recomp::rd8(t.c, D::session_player_records + 6 * node), 0xFFu);
  }
}

// A present packet counts whatever side numbers it names; at the start only
// the sides that lie in the table get a player record.
TEST_F(DosNetworkJoinTest, PresentPacketsCountWhateverSidesTheyName) {
  node_counts = {2};
  // Entry 4 of the table, one past the last side. Byte 3 of node 0's permutation names side 4, and
  // a store without a range test would land here.
  set_dword(D::side_player_record + 16, 0x5A5A5A5A);
  script({{}, {present(1, 0xFFFF0004), present(0, 0x04FF0001)}});
  // A way out if the packets were not counted: Esc in the third pass would set carry and fail the
  // test without running to the pass limit.
  keys = {{2, 27}};
  join(false);
  EXPECT_EQ(recomp::rd32(t.c, D::session_side_permutation), 0x04FF0001u);
  EXPECT_EQ(record_name(1), "PEER");
  EXPECT_EQ(get(D::network_side_number), 2u);
  EXPECT_EQ(recomp::rd32(t.c, D::side_player_record + 0), D::session_player_records + 6);
  EXPECT_EQ(recomp::rd32(t.c, D::side_player_record + 4), D::session_player_records + 0);
  EXPECT_EQ(recomp::rd32(t.c, D::side_player_record + 16), 0x5A5A5A5Au);
}

TEST_F(DosNetworkJoinTest, EveryCancelSendsACancelButAReceivedCancel) {
  struct Case {
    const char* what;
    std::function<void(DosNetworkJoinTest&)> arrange;
    std::vector<u16> sent;
    // The pass in which the join ends, counted from 1. That pass is not taken off the counter,
    // hence the `passes - 1` in the check.
    u32 passes;
  };
  const Case cases[] = {
      {"Esc", [](DosNetworkJoinTest& f) { f.keys = {{1, 27}}; }, {1, 2}, 2},
      {"other keys are ignored",
       [](DosNetworkJoinTest& f) { f.keys = {{0, 'x'}, {1, 13}, {2, 27}}; }, {1, 2}, 3},
      {"a cancel from another machine",
       [](DosNetworkJoinTest& f) { f.script({{}, {Incoming{.kind = join_packet::cancel}, Incoming{}}}); }, {1}, 2},
      {"the own node past the players",
       [](DosNetworkJoinTest& f) {
         // Mask and node count are both complete, so only the own node number can stop the start:
         // two players are nodes 0 and 1, and this machine says 2.
         f.set_dword(D::session_slot_masks + 4 * 2, 0xFFFFFFFF);
         f.node_counts = {2};
         f.own_node = 2;
       },
       {1, 2}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    DosNetworkJoinTest& f = *this;
    t.forget_calls();
    inbox.clear();
    sent_kinds.clear();
    keys.clear();
    key_polls = node_count_calls = 0;
    own_node = 0;
    node_counts = {1};
    set_dword(D::session_slot_masks + 4 * 2, 0xFFFF0000);
    k.arrange(f);
    join(true);
    EXPECT_EQ(sent_kinds, k.sent);
    EXPECT_EQ(get(D::join_pass_counter), join_pass_limit - (k.passes - 1)) << "passes";
    ASSERT_FALSE(calls_of(D::show_message_line).empty());
    EXPECT_EQ(calls_of(D::show_message_line).back().esi, join_test_failure_text);
    EXPECT_EQ(count(D::reset_network_messages), 0u);
    EXPECT_EQ(count(D::net_add_node), 0u) << "a packet after the cancel was taken";
  }
}

TEST_F(DosNetworkJoinTest, TheCancelHotSpotLeavesTwoMorePassesWithoutKeys) {
  put(D::link_setup_screen_active, static_cast<u8>(1));
  hotspot_cancels = true;
  script({{}, {Incoming{}}, {Incoming{.address = 0xC0}}});
  join(true);
  EXPECT_EQ(get(D::reply_button_state), 2u);
  EXPECT_EQ(key_polls, 1u);
  EXPECT_EQ(count(D::poll_hotspots), 1u);
  EXPECT_EQ(count(D::wait_for_peer_reply), 2u);
  // Both hellos of the countdown's passes are taken.
  EXPECT_EQ(count(D::net_add_node), 2u);
  // One call finds pass 1 empty; passes 2 and 3 each take a hello and one more call that finds
  // nothing: 1 + 2 + 2.
  EXPECT_EQ(count(D::net_receive_packet), 5u);
  EXPECT_EQ(get(D::join_pass_counter), join_pass_limit - 2);
  EXPECT_EQ(sent_kinds, (std::vector<u16>{join_packet::hello, join_packet::cancel}));
  // The screen: AL = 0 each pass, then 1 and 32 around the hot spot's cancel.
  std::vector<u32> screens;
  for (const StubCall& call : t.calls())
    if (call.address == join_test_screen) screens.push_back(call.eax);
  // Three passes draw once each, and the hot spot's cancel adds two calls in the first pass.
  ASSERT_EQ(screens.size(), 5u);
  EXPECT_EQ(screens[0] & 0xFF, 0u);
  EXPECT_EQ(screens[1], 1u);
  EXPECT_EQ(screens[2], 32u);
}

TEST_F(DosNetworkJoinTest, TimesOutAfterTenThousandPasses) {
  join(true);
  EXPECT_EQ(key_polls, join_pass_limit);
  EXPECT_EQ(get(D::join_pass_counter), 0u);
  // One packet in every four passes, then the closing cancel: 2501 for ten thousand passes.
  EXPECT_EQ(sent_kinds.size(), join_pass_limit / 4 + 1);
  EXPECT_EQ(sent_kinds.back(), join_packet::cancel);
}

TEST_F(DosNetworkJoinTest, TheLeaveKeyGoesToTheRestartPoint) {
  keys = {{1, '0'}};
  t.poison_registers();
  // The routine is run directly, not through `join`, because this key leaves without a normal
  // return: `run` answers false and there is no carry to check.
  EXPECT_FALSE(t.run(D::join_network_session_dos.address));
  EXPECT_EQ(get(D::link_quit_flag), 1u);
  EXPECT_EQ(count(D::session_link_exit), 1u);
  EXPECT_EQ(count(D::show_message_line), 0u);
  EXPECT_EQ(sent_kinds, (std::vector<u16>{join_packet::hello}));
}

}  // namespace
}  // namespace kolv
