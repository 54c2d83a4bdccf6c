/*
 * Runs the Windows copy's link-game routines in a guest harness against scripted other players,
 * and checks the messages sent, the network steps taken, the exit codes and the routine called
 * last. A LinkWorld clears the global `fake`, installs the function table, then stubs the network,
 * display, key and level-data routines. Stubs read their script from `fake` and record into it, so
 * a test must fill it in after building its world and before the run. Tests that loop over cases
 * build a new world for each one, which also clears whatever was scripted for the fixture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;
using L = Win;

// A link whose other players answer by the script: which messages have
// arrived, and what the network steps report.
struct FakeLink {
  std::vector<std::pair<u32, u32>> sent;  // message, length
  std::map<u32, u32> arrived;             // message -> players who sent it
  // The message is found on the poll after this many: 0 means the first poll, 3 means three empty
  // polls and a hit on the fourth. From then on one sender is reported, whatever `arrived` holds.
  std::map<u32, u32> arrive_after_polls;  // message -> polls before it arrives
  std::map<u32, u32> polls;
  std::vector<u32> waits;
  std::vector<u32> steps;  // messages of the network steps
  // Every step succeeds unless a test replaces this.
  std::function<bool(u32)> step_fails = [](u32) { return false; };
};
// Global because `count_arrivals` and the stub bodies capture nothing and receive only the
// CpuState. There is one instance for all worlds, so building a second LinkWorld wipes the script
// and records of the first.
FakeLink fake;

// Stands in for three routines that look for a message: its address comes in esi and the number of
// matches goes out in `link_match_count`. Calls to all three advance the same per-message poll
// counter.
void count_arrivals(CpuState& c) {
  const u32 message = c.esi;
  const u32 n = ++fake.polls[message];
  u32 count = fake.arrived[message];
  // The lookup with `count` has to come first: `operator[]` would insert a threshold of 0 and make
  // an unscripted message arrive at once.
  if (fake.arrive_after_polls.count(message) && n > fake.arrive_after_polls[message]) count = 1;
  put(c, L::link_match_count, count);
}

struct LinkWorld {
  LinkWorld() {
    fake = FakeLink{};
    // The real routines go in first, so that the stubs below replace just the ones a test must
    // control or observe.
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    t.stub(L::link_send_message.address, {.body = [](CpuState& c) { fake.sent.push_back({c.esi, c.ecx}); }});
    t.stub(L::poll_link_messages.address, {.body = &count_arrivals});
    t.stub(L::reset_link_message_buffers.address, {.body = &count_arrivals});
    t.stub(L::poll_and_count_link_message.address, {.body = &count_arrivals});
    t.stub(L::wait_display_frames.address, {.body = [](CpuState& c) { fake.waits.push_back(recomp::cx(c)); }});
    // The carry flag is the step's result: set means failure. The message is recorded either way,
    // so `steps` counts failed tries too.
    t.stub(L::run_network_session_step.address, {.body = [](CpuState& c) {
             fake.steps.push_back(c.esi);
             c.cf = fake.step_fails(c.esi);
           }});
    // Carry clear means that no key was pressed; the quit-key test replaces this stub with one
    // that sets it.
    t.stub(L::check_menu_keys.address, {.body = [](CpuState& c) { c.cf = 0; }});
    t.stub(L::read_game_key.address, {.body = [](CpuState& c) { c.cf = 0; }});
    // These do nothing, but their calls are still recorded, which is what `count` and `last_call`
    // rely on.
    for (recomp::Routine r :
         {L::empty_check_41b66a, L::set_mouse_flag, L::clear_mouse_flag, L::present_frame_twice,
          L::run_link_session_step, L::link_session_tick, L::take_link_message_if_linked,
          L::clear_screen_and_centre_pointer, L::draw_waiting_box, L::read_key_and_char, L::return_to_front_end,
          L::return_to_front_end_second, L::log_debug_text, L::reload_level_data_host, L::reload_level_data_client,
          L::write_hex_digits, L::read_level_data_block, L::crc16_block})
      t.stub(r.address);
    t.stub(0x4f0170);
    t.stub(0x4f0150);
    t.stub(0x4f0164);
    // The driver table holds code addresses, four bytes per slot. Pointing slots 23, 21 and 25 at
    // stubs makes the calls through them countable by address, as the start-up tests do.
    wr32(t.c, L::render_driver_table + 4 * 23, 0x4f0170);
    wr32(t.c, L::render_driver_table + 4 * 21, 0x4f0150);
    wr32(t.c, L::render_driver_table + 4 * 25, 0x4f0164);
    // Linked is the default; tests of a player alone clear this after construction.
    put(t.c, L::link_game_active, 1);
  }
  bool run(recomp::Routine r) { return t.run(r.address); }
  std::size_t count(recomp::Routine r) const {
    std::size_t n = 0;
    for (const auto& call : t.calls()) n += call.address == r.address;
    return n;
  }
  // Needs at least one recorded call. Tests use it to see which way a routine left for the front
  // end.
  u32 last_call() const { return t.calls().back().address; }
  std::size_t sent(u32 message) const {
    std::size_t n = 0;
    for (const auto& s : fake.sent) n += s.first == message;
    return n;
  }
  GuestHarness t;
};

class LinkGames : public ::testing::Test, public LinkWorld {};

TEST_F(LinkGames, ALeaveIsAnnouncedAtMostNineTimes) {
  // The reply is found after 0, 3 or 100 empty polls. With one announcement per poll that gives 1,
  // 4 and, at the limit, 9 sends.
  for (u32 answer_after : {0u, 3u, 100u}) {
    LinkWorld w;
    fake.arrive_after_polls[L::leave_reply] = answer_after;
    w.run(L::leave_linked_game);
    EXPECT_EQ(w.sent(L::leave_message), std::min(answer_after + 1, 9u)) << answer_after;
    EXPECT_EQ(get(w.t.c, L::link_quit_request), 1u);
    EXPECT_EQ(get(w.t.c, L::exit_path_code), 24u);
    EXPECT_EQ(w.last_call(), L::return_to_front_end_second.address);
    EXPECT_EQ(w.count(L::link_session_tick), 1u);
    EXPECT_EQ(fake.waits.back(), 120u);
  }
}

TEST_F(LinkGames, AQuitIsAnnouncedAtMost119Times) {
  // Far beyond the limit, so the reply never comes and the routine must give up by itself.
  fake.arrive_after_polls[L::quit_reply] = 1000;
  run(L::quit_linked_game);
  EXPECT_EQ(sent(L::quit_message), 119u);
  EXPECT_EQ(get(t.c, L::local_quit_request), 0u);
  EXPECT_EQ(get(t.c, L::exit_path_code), 25u);
  EXPECT_EQ(count(L::link_session_tick), 0u) << "quitting leaves the link session open";
  EXPECT_EQ(last_call(), L::return_to_front_end_second.address);
}

TEST_F(LinkGames, AloneTheHandshakesReturnAtOnce) {
  put(t.c, L::link_game_active, 0);
  for (recomp::Routine r : {L::leave_linked_game, L::quit_linked_game, L::send_leave_reply, L::send_quit_reply,
                            L::sync_linked_game_start, L::check_link_leave_or_quit}) {
    EXPECT_TRUE(run(r));
  }
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(LinkGames, TheAnswersEndTheLevelWithTheirCodes) {
  struct Case {
    recomp::Routine routine;
    u32 exit_code;
    u32 message;
    bool session_closed;
  };
  const Case cases[] = {{L::send_leave_reply, 22, L::leave_reply, true},
                        {L::send_leave_reply_and_end, 22, L::leave_reply, true},
                        {L::send_quit_reply, 23, L::quit_reply, false}};
  for (const Case& k : cases) {
    LinkWorld w;
    w.run(k.routine);
    EXPECT_EQ(get(w.t.c, L::exit_path_code), k.exit_code);
    EXPECT_EQ(w.sent(k.message), 1u);
    EXPECT_EQ(w.count(L::link_session_tick), k.session_closed ? 1u : 0u);
    EXPECT_EQ(w.last_call(), L::return_to_front_end_second.address);
  }
}

// With both messages present only the leave is answered, with code 20; the quit gets its answer,
// with code 19, when there is no leave.
TEST_F(LinkGames, TheCheckAnswersALeaveBeforeAQuit) {
  struct Case {
    u32 leave, quit;
    recomp::Routine answer;
  };
  const Case cases[] = {{1, 1, L::send_leave_reply}, {0, 1, L::send_quit_reply}};
  for (const Case& k : cases) {
    LinkWorld w;
    fake.arrived[L::leave_message] = k.leave;
    fake.arrived[L::quit_message] = k.quit;
    // Because the stub returns, the check runs on past the answer, and its own code and its own
    // way out can be seen.
    w.t.stub(k.answer.address);  // an answer that comes back
    w.run(L::check_quit_and_link);
    EXPECT_EQ(w.count(k.answer), 1u);
    EXPECT_EQ(get(w.t.c, L::exit_path_code), k.leave ? 20u : 19u);
    EXPECT_EQ(w.last_call(), L::return_to_front_end.address);
  }
}

TEST_F(LinkGames, AQuitKeyInAnyWaitLeavesWithCode21) {
  put(t.c, L::link_game_active, 0);
  t.stub(L::check_menu_keys.address, {.body = [](CpuState& c) { c.cf = 1; }});
  run(L::check_quit_and_link);
  EXPECT_EQ(get(t.c, L::exit_path_code), 21u);
  EXPECT_EQ(last_call(), L::return_to_front_end.address);
  // Here no key is pressed, yet the code is 21 as well. The code alone therefore doesn't prove an
  // exit; the last call above does.
  LinkWorld quiet;
  put(quiet.t.c, L::link_game_active, 0);
  EXPECT_TRUE(quiet.run(L::check_quit_and_link));
  EXPECT_EQ(get(quiet.t.c, L::exit_path_code), 21u) << "written on every call";
}

TEST_F(LinkGames, TheStartBarrierSeedsTheRandomNumbers) {
  // The seed, trace index and start area begin with values other than the expected ones, so the
  // test fails if the barrier leaves any of them untouched.
  put(t.c, L::random_seed, 777);
  put(t.c, L::random_trace_index, 64);
  wr32(t.c, L::link_start_area + 60, 0x1234);
  EXPECT_TRUE(run(L::sync_linked_game_start));
  EXPECT_EQ(get(t.c, L::random_seed), 12345u);
  EXPECT_EQ(get(t.c, L::random_trace_index), 0u);
  EXPECT_EQ(get(t.c, L::link_start_byte_4e1565), 129u);
  EXPECT_EQ(rd32(t.c, L::link_start_area + 60), 0u);
  EXPECT_EQ(fake.steps, (std::vector<u32>{L::start_message}));
  EXPECT_EQ(get(t.c, L::exit_path_code), 34u);
  LinkWorld failing;
  fake.step_fails = [](u32) { return true; };
  failing.run(L::sync_linked_game_start);
  EXPECT_EQ(failing.last_call(), L::return_to_front_end.address);
}

// The wait for a player who paused.
TEST_F(LinkGames, TheWaitEndsAfterTheResumeBarrier) {
  // The first two polls find nothing and the third finds the message.
  fake.arrive_after_polls[L::resume_message] = 2;
  u32 failures = 3;
  static u32* left;
  left = &failures;
  // The counter is tested before it is lowered: 3, 2 and 1 fail, 0 succeeds, which makes four
  // steps. The static pointer lets the lambda reach the local counter without a capture.
  fake.step_fails = [](u32) { return (*left)-- > 0; };
  put(t.c, L::menu_active_flag, 0);
  EXPECT_TRUE(run(L::wait_for_other_side));
  EXPECT_EQ(fake.steps.size(), 4u);
  EXPECT_EQ(get(t.c, L::menu_active_flag), 0u);
  EXPECT_EQ(count(L::read_key_and_char), 1u);
  // Three passes of the box: the set-up drew frame 0 first.
  std::vector<u32> frames;
  for (const auto& call : t.calls())
    if (call.address == L::draw_waiting_box.address) frames.push_back(call.ecx);
  EXPECT_EQ(frames, (std::vector<u32>{0, 0, 0, 0}));
}

TEST_F(LinkGames, AFailedBarrierKeepsWaitingUnlessLeaving) {
  fake.arrive_after_polls[L::resume_message] = 0;
  fake.step_fails = [](u32) { return true; };
  // With the request set, one round of ten failed tries ends the wait. Without it the routine goes
  // back to waiting, and since every step fails here the run would not end.
  put(t.c, L::link_quit_request, 1);
  EXPECT_TRUE(run(L::wait_for_other_side));
  EXPECT_EQ(fake.steps.size(), 10u);
}

// With `waiting_for_menu` at 1 the closing message ends the wait at once, with no barrier step and
// the flag left at 1. With 0 it is ignored: the wait lasts until the sixth poll finds the resume
// message, takes one step and clears the flag.
TEST_F(LinkGames, TheMenuMessagesEndTheWaitOnlyForTheLinkMenu) {
  for (u8 menu : {1, 0}) {
    LinkWorld w;
    fake.arrived[L::menu_closed_message_b] = 1;
    fake.arrive_after_polls[L::resume_message] = 5;
    put(w.t.c, L::waiting_for_menu, menu);
    put(w.t.c, L::menu_active_flag, 0);
    EXPECT_TRUE(w.run(L::wait_for_other_side));
    EXPECT_EQ(get(w.t.c, L::menu_active_flag), menu ? 1u : 0u) << "the menu's end leaves the flag";
    EXPECT_EQ(fake.steps.size(), menu ? 0u : 1u);
  }
}

// The wait has exit codes of its own, 16 and 17, and leaves through `return_to_front_end_second`,
// unlike the check above with its 20 and 19.
TEST_F(LinkGames, ALeaveOrQuitWhileWaitingIsAnswered) {
  struct Case {
    u32 message;
    recomp::Routine answer;
    u32 exit_code;
  };
  const Case cases[] = {{L::leave_message, L::send_leave_reply, 16}, {L::quit_message, L::send_quit_reply, 17}};
  for (const Case& k : cases) {
    LinkWorld w;
    fake.arrived[k.message] = 1;
    w.t.stub(k.answer.address);
    w.run(L::wait_for_other_side);
    EXPECT_EQ(get(w.t.c, L::exit_path_code), k.exit_code);
    EXPECT_EQ(w.last_call(), L::return_to_front_end_second.address);
  }
}

// The start-up of a linked level.
TEST_F(LinkGames, TheEffectLevelIsTheLowestAnnounced) {
  // The choice of 255 is replaced by the low default, 3, which this player then announces five
  // times. Another player announces 1, so the level agreed is 1 while the choice stays 3.
  put(t.c, L::effect_level_choice, 255);
  put(t.c, L::default_effect_level_low, 3);
  put(t.c, L::effect_level_override, 0);
  // The table holds one pointer per level, and the message texts lie 6 bytes apart, so level k is
  // announced by the text at 6 * k.
  for (u32 k = 0; k < 4; ++k) wr32(t.c, L::effect_level_messages + 4 * k, L::effect_level_message_texts + 6 * k);
  fake.arrived[L::effect_level_message_texts + 6 * 1] = 1;
  EXPECT_TRUE(run(L::wait_frames_and_sync_link_start));
  EXPECT_EQ(get(t.c, L::effect_level), 1u);
  EXPECT_EQ(get(t.c, L::effect_level_choice), 3u);
  EXPECT_EQ(sent(L::effect_level_message_texts + 6 * 3), 5u);
  EXPECT_EQ(count(recomp::Routine{0x4f0164}), 121u);
  EXPECT_EQ(fake.steps,
            (std::vector<u32>{L::effect_exchange_message, L::effect_ready_message, L::effect_agreed_message}));
}

TEST_F(LinkGames, AloneTheStartUpOnlyWaitsItsFrames) {
  put(t.c, L::link_game_active, 0);
  EXPECT_TRUE(run(L::wait_frames_and_sync_link_start));
  EXPECT_EQ(count(recomp::Routine{0x4f0164}), 121u);
  EXPECT_EQ(count(recomp::Routine{0x4f0150}), 121u);
  EXPECT_TRUE(fake.steps.empty());
}

TEST_F(LinkGames, TheHostJudgesTheLevelDataSums) {
  for (bool same : {true, false}) {
    LinkWorld w;
    put(w.t.c, L::local_player_side, 0);
    // Three players means two others to hear from. Their requests and sent notices are complete in
    // both cases; only the number of matching sums differs, 2 for agreement and 1 for a mismatch,
    // which sets carry and reloads the data.
    put(w.t.c, L::player_count, 3);
    fake.arrived[L::level_data_request] = 2;
    fake.arrived[L::sums_sent_message] = 2;
    fake.arrived[L::sum_message] = same ? 2 : 1;
    EXPECT_TRUE(w.run(L::agree_link_level_data));
    EXPECT_EQ(w.t.c.cf, same ? 0 : 1);
    EXPECT_EQ(w.sent(same ? L::sums_agree_message : L::sums_differ_message), 1u);
    EXPECT_EQ(w.count(L::reload_level_data_host), same ? 0u : 1u);
  }
}

TEST_F(LinkGames, AnotherMachineSendsItsSumAndFollowsTheHost) {
  for (bool same : {true, false}) {
    LinkWorld w;
    put(w.t.c, L::local_player_side, 1);
    fake.arrived[same ? L::sums_agree_message : L::sums_differ_message] = 1;
    put(w.t.c, L::receive_ring_base, 0x590000);
    // The read pointer starts 0x3FA bytes into the ring, so stepping over the received message
    // crosses the ring's end. The new position must wrap to 3 bytes past the base.
    put(w.t.c, L::receive_read_pointer, 0x5903FA);
    EXPECT_TRUE(w.run(L::agree_link_level_data));
    EXPECT_EQ(w.t.c.cf, same ? 0 : 1);
    // Index 1, because another message goes out before the sum.
    EXPECT_EQ(fake.sent[1], (std::pair<u32, u32>{L::sum_message, 11}));
    if (!same) {
      EXPECT_EQ(get(w.t.c, L::receive_new_read_position), 0x590003u);
    }
    EXPECT_EQ(w.count(L::reload_level_data_client), same ? 0u : 1u);
  }
}

TEST_F(LinkGames, AloneTheLevelDataAgrees) {
  put(t.c, L::link_game_active, 0);
  // Set beforehand, so that a clear carry afterwards can only come from the routine.
  t.c.cf = 1;
  EXPECT_TRUE(run(L::agree_link_level_data));
  EXPECT_EQ(t.c.cf, 0);
}

// A checked block: read in whole 8-byte units, its CRC over the true length.
TEST_F(LinkGames, ACheckedBlockIsReadAndItsCRCTested) {
  struct Case {
    u32 destination, length, crc;
    bool read_body, accepted;
  };
  // A length of 2217 is read as (2217 + 7) & ~7 = 2224 bytes, while 240 is already a multiple of 8
  // and stays 240. A wrong CRC is noticed after the body was read; a length of 2218, one byte
  // more, is refused after the header alone.
  const Case cases[] = {{L::level_extra_area, 2217, 0x77, true, true},
                        {L::level_extra_area, 2217, 0x78, true, false},
                        {L::level_extra_area, 2218, 0x77, false, false},
                        {L::level_records, 240, 0x77, true, true}};
  for (const Case& k : cases) {
    LinkWorld w;
    static u32 header_length;
    header_length = k.length;
    static std::vector<u32> reads;
    reads.clear();
    // The read with eax 0 is taken as the header, and only its length, at offset 4, is filled in.
    // The expected CRC in front of it is written to `block_header` before the run.
    w.t.stub(L::read_level_data_block.address, {.body = [](CpuState& c) {
               reads.push_back(c.ecx);
               if (c.eax == 0) wr32(c, c.edi + 4, header_length);
             }});
    wr32(w.t.c, L::block_header, k.crc);
    // Gives the matching value only for the true lengths. A CRC taken over the padded 2224 bytes
    // would come out as 0 and the block would be refused.
    w.t.stub(L::crc16_block.address, {.body = [](CpuState& c) { c.edx = c.ecx == 2217 || c.ecx == 240 ? 0x77 : 0; }});
    w.t.c.edi = k.destination;
    const bool back = w.run(L::read_checked_block);
    EXPECT_EQ(reads.size(), k.read_body ? 2u : 1u);
    if (k.read_body) {
      EXPECT_EQ(reads[1], (k.length + 7) & ~7u);
    }
    EXPECT_EQ(back && w.last_call() != L::return_to_front_end.address, k.accepted);
    if (!k.accepted) {
      EXPECT_EQ(get(w.t.c, L::exit_path_code), 88u);
    }
  }
}

// The padding of the last group fills the read but not the level data behind
// the block.
TEST_F(LinkGames, ACheckedBlockLeavesTheBytesBehindItsPlace) {
  LinkWorld w;
  w.t.stub(L::read_level_data_block.address, {.body = [](CpuState& c) {
             if (c.eax == 0) {
               // 1500 bytes are read as 1504, so the last group carries four bytes of padding,
               // which the stub fills with 0xEE like the rest.
               wr32(c, c.edi + 4, 1500);
             } else {
               for (u32 i = 0; i < c.ecx; ++i) wr8(c, c.edi + i, 0xEE);
             }
           }});
  w.t.stub(L::crc16_block.address, {.body = [](CpuState& c) { c.edx = 0x77; }});
  wr32(w.t.c, L::block_header, 0x77);
  // Marks the eight bytes behind the block with 1 to 8. Reading straight into place without
  // restoring them would turn the first four into 0xEE.
  for (u32 i = 0; i < 8; ++i) wr8(w.t.c, L::level_item_list + 1500 + i, static_cast<u8>(i + 1));
  w.t.c.edi = L::level_item_list;
  EXPECT_TRUE(w.run(L::read_checked_block));
  // The block's last byte must still arrive, so protecting the bytes behind it may not cut the
  // block short.
  EXPECT_EQ(rd8(w.t.c, L::level_item_list + 1499), 0xEE);
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rd8(w.t.c, L::level_item_list + 1500 + i), i + 1) << i;
}

}  // namespace
}  // namespace kolv
