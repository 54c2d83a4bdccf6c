// Choosing network play on the DOS release, over its own network transport
// (a machine alone on its network): the connection step opens the
// transport, the join waits on its screen for machines that never answer,
// and the player's Esc, the screen's cancel or the join's own time-out ends
// it as a failed connection with the transport closed again. Everything
// from the connection step down is the release's own code; only the screen
// (the render driver, the message line, the reply panel, the hot spots) and
// the key poll are the test's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "dos_library/network_transport.h"
#include "panic_message.h"
#include "session_dos/network_join.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using D = Dos;

constexpr u32 slot_base = 0x3000000;
constexpr u32 show_screen_slot = 23;
constexpr u32 failure_text = 0x2100000;
constexpr u8 escape_key = 27;

class NetworkJoinAlone : public ReleaseHarness<Dos> {
 public:
  u32 escape_at_poll = 0;     // 0: never
  u32 hot_spot_at_pass = 0;   // 0: never
  u32 key_polls = 0, hot_spot_polls = 0;

  NetworkJoinAlone() {
    for (u32 k = 0; k < 32; ++k) {
      set_dword(D::render_driver_table + 4 * k, slot_base + 0x10 * k);
      t.stub(slot_base + 0x10 * k, {.body = {}, .kept = kept_registers::none});
    }
    put(D::link_mode, static_cast<u8>(2));
    put(D::player_count, static_cast<u16>(2));
    put(D::network_game_number, static_cast<u16>(7));
    for (u32 i = 0; const char ch : std::string("PLAYER")) set_byte(D::link_text_edit + i++, ch);
    put(D::join_failed_text, failure_text);
    // The link set-up screen is up, with its cancel hot spot.
    put(D::link_setup_screen_active, static_cast<u8>(1));

    for (const recomp::Routine r : {D::show_message_line, D::present_reply_panel})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(D::poll_hotspots, {.body =
                                [this](CpuState& c) {
                                  if (++hot_spot_polls == hot_spot_at_pass)
                                    recomp::put(c, D::link_cancel_clicked, static_cast<u8>(1));
                                },
                            .kept = kept_registers::none});
    stub(D::read_waiting_key, {.body =
                                   [this](CpuState& c) {
                                     // Some other key now and then, which the join ignores.
                                     const bool escape = ++key_polls == escape_at_poll;
                                     c.cf = escape || key_polls % 7 == 0;
                                     recomp::set_al(c, escape ? escape_key : 'x');
                                   },
                               .kept = kept_registers::none});
  }

  // Runs the connection step that the set-up screen's connect button calls;
  // the stop message, "" when it came back.
  std::string connect() {
    t.poison_registers();
    return recomp::testing::panic_message([&] { run(D::connect_link); });
  }
  u32 shows_with_al(u32 al) {
    u32 n = 0;
    for (const StubCall& call : t.calls())
      n += call.address == slot_base + 0x10 * show_screen_slot && (call.eax & 0xFF) == al;
    return n;
  }
  std::vector<u8> bytes(u32 at, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(byte(at + i));
    return out;
  }
  void expect_waited_alone_and_cancelled() {
    EXPECT_EQ(t.c.cf, 1) << "the connection failed";
    // The join announced this machine with the transport's own address,
    // knew no machine but itself, and sent its cancel last.
    EXPECT_EQ(bytes(D::session_body_out + join_packet::address, 16),
              std::vector<u8>(dos_library::lone_network_address.begin(), dos_library::lone_network_address.end()));
    EXPECT_EQ(get(D::network_node_count), 1u);
    EXPECT_EQ(get(D::network_node_index), 0u);
    EXPECT_EQ(get(D::session_all_nodes_known), 0);
    EXPECT_EQ(word(D::session_header_out + join_packet::kind), join_packet::cancel);
    // It told the player, and the transport it opened is closed again.
    bool told = false;
    for (const StubCall& call : calls_of(D::show_message_line)) told |= call.esi == failure_text;
    EXPECT_TRUE(told);
    EXPECT_EQ(get(D::network_open), 0);
    EXPECT_EQ(get(D::link_play_active), 0);
  }
};

TEST_F(NetworkJoinAlone, WaitsOnTheJoinScreenUntilTheEscKey) {
  escape_at_poll = 40;
  EXPECT_EQ(connect(), "");
  expect_waited_alone_and_cancelled();
  EXPECT_EQ(key_polls, 40u);
  // One pass per key poll, each with its screen (after the one shown as the
  // transport starts); the pass of the Esc key doesn't count down.
  EXPECT_EQ(shows_with_al(0), 1 + 40u);
  EXPECT_EQ(get(D::join_pass_counter), join_pass_limit - 39);
}

TEST_F(NetworkJoinAlone, TheScreensCancelEndsItTwoPassesLater) {
  hot_spot_at_pass = 25;
  EXPECT_EQ(connect(), "");
  expect_waited_alone_and_cancelled();
  EXPECT_EQ(hot_spot_polls, 25u);
  EXPECT_EQ(key_polls, 25u);
  EXPECT_EQ(shows_with_al(0), 1 + 27u);
  EXPECT_EQ(shows_with_al(32), 1u) << "the cancel shown";
  EXPECT_EQ(get(D::join_cancel_countdown), 0u);
}

TEST_F(NetworkJoinAlone, WithNoKeyTheJoinRunsOutOfPasses) {
  EXPECT_EQ(connect(), "");
  expect_waited_alone_and_cancelled();
  EXPECT_EQ(key_polls, join_pass_limit);
  EXPECT_EQ(get(D::join_pass_counter), 0u);
}

}  // namespace
}  // namespace kolv
