// The DOS link set-up screen over a fake link and fake peers: its opening
// with and without a link, the frames' peer texts, the connect button's
// connection attempt and game start, the link settings sub-screens, the
// cancel and the Esc key.
#include <functional>
#include <map>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "panic_message.h"
#include "front_end_screens/link_setup_screen.h"

namespace kolv::testing {
namespace {

using L = Dos;

// Runs the whole DOS set-up screen loop against stubs that play the keyboard, the player's clicks,
// the link and the other machines. A LinkScreen holds a script: keys by frame, peer texts by
// arrival time, and an on_poll hook called when the screen polls its hotspots. run_screen_once
// then runs the loop to its end, and the tests check how it ended, the working bytes left behind
// and the logged calls. Two clocks drive the script: the frame counter, and the service count for
// the confirmation that comes before the first frame. The last test is separate and runs two short
// Windows routines from bytes placed in memory.
constexpr u32 slot_base = 0x00F00000;
// An address made up for the tests, at which run_screen is installed so that the harness can call
// the screen like a routine of the machine.
constexpr recomp::Routine screen_routine{0x10f0000};
constexpr u32 no_entry = 0xFFFFFFFF;

// run_screen is installed as a plain function and cannot capture anything, so the way the screen
// ended is handed over through this variable.
LinkSetupEnd last_end;
void run_screen(CpuState& c) {
  recomp::function_entry(c, screen_routine);
  last_end = run_link_setup_screen_steps(c);
  // The session's body goes on at the end's label; here the test's caller.
  if (last_end != LinkSetupEnd::escaped && last_end != LinkSetupEnd::unwound) recomp::guest_return(c);
}

class LinkScreen : public ReleaseHarness<Dos> {
 public:
  void TestBody() override {}
  LinkScreen() {
    for (u32 k : {u32{slot::show_screen}, u32{20}, u32{slot::wait_frame}}) {
      set_dword(L::render_driver_table + 4 * k, slot_base + k);
      t.stub(slot_base + k, {.body = {}, .kept = kept_registers::none});
    }
    // These routines do nothing but get logged, so the tests see that the screen called them and
    // not what they would do. hotspot_prepoll is stubbed again below with a body that counts, and
    // that later stub has to stay after this loop.
    for (recomp::Routine r :
         {L::fade_out_to_black, L::wait_display_frames, L::load_lbm_picture, L::clear_link_row_states,
          L::draw_link_setup_screen, L::copy_page_through_driver, L::fade_in_palette, L::show_message_line,
          L::run_link_session_step, L::set_hotspot_list, L::load_link_setup_fields, L::store_link_setup_fields,
          L::flush_link_packet, L::link_quit_step, L::link_leave_step, L::link_stop_step,
          L::set_local_side_from_link_slot, L::sync_link_map_choice, L::select_link_map, L::run_palette_fade_step,
          L::edit_text_field_key, L::update_link_mode, L::stop_all_sound_effects_dos, L::show_link_text_2,
          L::show_link_status_text, L::hotspot_prepoll, L::drain_link_receive_ring, L::send_link_setup_text,
          L::press_reply_button})
      stub(r, {.body = {}, .kept = kept_registers::none});
    stub(L::translate_key_dos, {.body = {}, .kept = kept_registers::all});
    stub(L::hotspot_prepoll, {.body = [this](CpuState&) { ++services; }, .kept = kept_registers::none});
    // The carry flag tells whether there is a key. The key is not taken out of the map, so another
    // read in the same frame gives it again.
    stub(L::read_key_dos, {.body =
                               [this](CpuState& c) {
                                 const auto it = keys.find(frame());
                                 c.cf = it != keys.end();
                                 c.eax = c.cf ? it->second : 0;
                               },
                           .kept = kept_registers::none});
    // This is where a test acts as the player: whatever it writes to a button byte here is seen by
    // the screen as the result of polling the hotspots.
    stub(L::poll_hotspots, {.body =
                                [this](CpuState& c) {
                                  if (on_poll) on_poll(c, frame());
                                },
                            .kept = kept_registers::none});
    // A text from a peer counts from its frame on (the confirmation's
    // texts by its service steps), until it is taken.
    stub(L::take_text_from_peers, {.body =
                                       [this](CpuState& c) {
                                         const u32 text = c.esi;
                                         const auto it = arrivals.find(text);
                                         // The frame counter is still 0 during the confirmation,
                                         // so a frame number could not time these two texts. The
                                         // services counted by hotspot_prepoll serve as their
                                         // clock instead.
                                         const bool early = text == L::hello_text || text == L::ready_text;
                                         const bool there = it != arrivals.end() && (early ? services : frame()) >= it->second;
                                         // A text is handed out once; a later request for the same
                                         // text finds nothing unless the test adds it again.
                                         if (there) arrivals.erase(it);
                                         put(L::peer_found_count, there ? 1 : 0);
                                       },
                                   .kept = kept_registers::all});
    // Carry set means that the attempt failed. The failure text is written either way, while the
    // connected flag is set only on success, and that is what later makes a cancel leave the link.
    stub(L::connect_link, {.body =
                               [this](CpuState& c) {
                                 put(L::link_failure_text, failure_text);
                                 if (!connect_fails) put(L::link_connected_flag, 1);
                                 c.cf = connect_fails;
                               },
                           .kept = kept_registers::none});
    // The quit flag tells the set-up screen what to do after a sub-screen: 1 ends it as cancelled,
    // 0 opens it again.
    for (recomp::Routine r : {L::run_serial_port_screen, L::run_modem_setup_screen, L::run_link_options_screen})
      stub(r, {.body = [this](CpuState&) { put(L::screen_quit_flag, sub_screen_quits ? 1 : 0); },
               .kept = kept_registers::none});
    put(L::keyboard_block_offset, 0);
    put(L::link_player_count_setting, 2);
    // The screen takes its table head from this second entry, so by default a test starts with an
    // empty table.
    set_dword(L::link_table_heads + 4, no_entry);
    // No stub for starting an effect is set up here, so a test that turns menu sounds on has to
    // add one.
    put(L::menu_sounds_on, 0);
  }
  u32 frame() { return get(L::link_frame_counter); }
  LinkSetupEnd run_screen_once() {
    t.install(screen_routine.address, &run_screen);
    run(screen_routine);
    return last_end;
  }
  std::vector<u32> esi_of(recomp::Routine r) const {
    std::vector<u32> out;
    for (const StubCall& call : calls_of(r)) out.push_back(call.esi);
    return out;
  }
  // Ends the screen through the cancel button in `at`.
  void cancel_in(u32 at) {
    // A byte of 8 counts as a finished press and acts in the same frame, so the screen ends with
    // the frame counter at `at`. This replaces the on_poll hook; a test with a hook of its own has
    // to write the cancel byte there.
    on_poll = [this, at](CpuState&, u32 f) {
      if (f == at) put(L::cancel_button_state, 8);
    };
  }

  u32 services = 0;
  std::map<u32, u8> keys;       // frame -> key
  std::map<u32, u32> arrivals;  // text -> frame it arrives in
  std::function<void(CpuState&, u32)> on_poll;
  bool connect_fails = false, sub_screen_quits = true;
  u32 failure_text = 0;
};

TEST(LinkSetupScreen, OpensWithoutALinkAndCancelsBackToTheFrontEnd) {
  LinkScreen h;
  h.put(L::no_link_text_pointer, 0x10a0000);
  h.put(L::saved_link_mode, 1);
  // The mode differs from the saved one so that the restoring on cancel can be seen: it must go
  // from 3 back to 1.
  h.put(L::link_mode, 3);
  h.put(L::timer_tick_count, 4321);
  // This flag and the next start at 1, so the zeros expected at the end prove that the screen
  // cleared them.
  h.put(L::screen_quit_flag, 1);
  h.put(L::load_saved_game_pending, 1);
  h.cancel_in(2);
  EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::cancelled);
  EXPECT_EQ(h.get(L::link_tick_base), 4321u);
  EXPECT_EQ(h.get(L::link_table_head), no_entry);
  EXPECT_EQ(h.get(L::screen_quit_flag), 0);
  EXPECT_EQ(h.get(L::pointer_image), 2776);
  EXPECT_EQ(h.esi_of(L::show_message_line), (std::vector<u32>{0x10a0000}));
  // The set-up screen's hotspots are put in place on opening and the start screen's on leaving, so
  // the front end gets its own list back.
  EXPECT_EQ(h.esi_of(L::set_hotspot_list),
            (std::vector<u32>{L::link_setup_hotspots, L::start_screen_hotspot_list}));
  EXPECT_EQ(h.calls_of(L::run_link_session_step).size(), 0u);
  EXPECT_EQ(h.calls_of(L::draw_link_setup_screen).size(), 3u);  // the opening and two frames
  EXPECT_EQ(h.frame(), 2u);
  // The kind of link chosen on the screen is dropped.
  EXPECT_EQ(h.get(L::link_mode), 1);
  EXPECT_EQ(h.get(L::cancel_guard_flag), 0);
  EXPECT_EQ(h.get(L::load_saved_game_pending), 0);
  EXPECT_EQ(h.get(L::keep_resolution_choice), 1);
  EXPECT_EQ(h.calls_of(L::fade_out_to_black).size(), 2u);
  EXPECT_EQ(h.calls_of(L::link_leave_step).size(), 0u);
  EXPECT_EQ(h.get(L::map_sync_state), 0xFF);
  EXPECT_EQ(h.get(L::link_exchange_countdown), 1);
}

TEST(LinkSetupScreen, CancelWhileConnectedLeavesTheLink) {
  LinkScreen h;
  h.put(L::link_connected_flag, 1);
  h.put(L::link_mode, 2);
  h.set_dword(L::link_table_heads + 4, 0x1234);
  h.cancel_in(1);
  EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::cancelled);
  // The head was copied from the second entry of the heads table, not merely reset to the empty
  // mark as in the test without a link.
  EXPECT_EQ(h.get(L::link_table_head), 0x1234u);
  EXPECT_EQ(h.calls_of(L::link_leave_step).size(), 1u);
  EXPECT_EQ(h.get(L::cancel_button_state), 0);
  // A network link has no confirmation: one session step, then the status line.
  EXPECT_EQ(h.calls_of(L::run_link_session_step).size(), 1u);
  EXPECT_EQ(h.esi_of(L::show_message_line), (std::vector<u32>{L::link_status_buffer}));
  EXPECT_EQ(h.calls_of(L::set_local_side_from_link_slot).size(), 1u);
  EXPECT_EQ(h.calls_of(L::sync_link_map_choice).size(), 1u);
}

TEST(LinkSetupScreen, TheLinkSettingsButtonOpensTheSubScreenOfTheKindOfLink) {
  struct Case {
    u8 mode;
    recomp::Routine screen;
  };
  // Modes 1 and 3 share the modem screen; 0 has the serial port screen and 2 the options screen.
  const Case cases[] = {{0, L::run_serial_port_screen},
                        {1, L::run_modem_setup_screen},
                        {2, L::run_link_options_screen},
                        {3, L::run_modem_setup_screen}};
  for (const Case& k : cases) {
    LinkScreen h;
    h.put(L::link_mode, k.mode);
    // Cancelling restores the saved mode, so both bytes are set alike and the mode check at the
    // end holds for each kind.
    h.put(L::saved_link_mode, k.mode);
    h.on_poll = [&h](CpuState&, u32 f) {
      if (f == 1) h.put(L::link_settings_button_state, 8);
    };
    EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::cancelled) << +k.mode;
    // All three sub-screens are counted, so a wrong one opened in addition to the right one fails
    // too.
    for (recomp::Routine r : {L::run_serial_port_screen, L::run_modem_setup_screen, L::run_link_options_screen})
      EXPECT_EQ(h.calls_of(r).size(), r.address == k.screen.address ? 1u : 0u) << +k.mode;
    EXPECT_EQ(h.get(L::link_settings_button_state), 0);
    EXPECT_EQ(h.get(L::link_mode), k.mode);
  }
}

TEST(LinkSetupScreen, ASubScreenThatDoesNotQuitOpensTheScreenAgain) {
  LinkScreen h;
  h.sub_screen_quits = false;
  h.put(L::link_mode, 0);
  // The frame counter runs on when the screen opens again. If it started over, frame 1 would come
  // twice and the serial port screen would be opened a second time.
  h.on_poll = [&h](CpuState&, u32 f) {
    if (f == 1) h.put(L::link_settings_button_state, 8);
    if (f == 3) h.put(L::cancel_button_state, 8);
  };
  EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::cancelled);
  EXPECT_EQ(h.calls_of(L::run_serial_port_screen).size(), 1u);
  // Opening again repeats the picture load and the fade in, which is why both are counted twice
  // though the screen was entered once.
  EXPECT_EQ(h.calls_of(L::load_lbm_picture).size(), 2u);
  EXPECT_EQ(h.calls_of(L::fade_in_palette).size(), 2u);
}

// The connect button pressed in frame 1 counts up to 6 in frame 5.
TEST(LinkSetupScreen, ConnectionAttemptTellsHowItWent) {
  struct Case {
    bool fails;
    u32 failure_text;
    u8 mode, status_byte;
    u32 message;  // 0: the link status text
    bool text_2;
  };
  constexpr u32 reason = 0x10a1000, options_default = 0x10a2000, other_default = 0x10a3000, note = 0x10a4000;
  // On failure a reason given by the attempt goes first; without one, mode 2 has its own default
  // text and the other modes share another. On success a status byte of 0 shows the status text
  // through its own routine, and 1 shows the note on the message line.
  const Case cases[] = {
      {true, reason, 0, 0, reason, false},        {true, 0, 2, 0, options_default, false},
      {true, 0, 1, 0, other_default, false},      {true, 0, 3, 0, other_default, false},
      {false, 0, 0, 0, 0, true},                  {false, 0, 0, 1, note, true},
  };
  for (const Case& k : cases) {
    LinkScreen h;
    h.connect_fails = k.fails;
    h.failure_text = k.failure_text;
    h.put(L::link_mode, k.mode);
    h.put(L::saved_link_mode, k.mode);
    h.put(L::link_status_byte, k.status_byte);
    h.put(L::options_link_failure_pointer, options_default);
    h.put(L::link_failure_pointer, other_default);
    h.put(L::link_status_note_pointer, note);
    h.put(L::link_failure_text, 0x77);
    h.put(L::reply_button_state, 3);
    // The byte goes 2, 3, 4, 5, 6 over frames 1 to 5, one step a frame. When frame 5 polls the
    // hotspots the attempt must already have been made, and the cancel follows in frame 6.
    h.on_poll = [&h](CpuState&, u32 f) {
      if (f == 1) h.put(L::connect_button_state, 2);
      if (f == 5) {
        EXPECT_EQ(h.calls_of(L::connect_link).size(), 1u);
      }
      if (f == 6) h.put(L::cancel_button_state, 8);
    };
    h.put(L::no_link_text_pointer, 0x10a5000);
    EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::cancelled);
    EXPECT_EQ(h.calls_of(L::connect_link).size(), 1u);
    EXPECT_EQ(h.calls_of(L::store_link_setup_fields).size(), 1u);
    EXPECT_EQ(h.calls_of(L::load_link_setup_fields).size(), 2u);
    // The connecting list is active only during the attempt; the set-up list returns after it,
    // whether it failed or not, so the cancel in frame 6 can still be pressed.
    EXPECT_EQ(h.esi_of(L::set_hotspot_list),
              (std::vector<u32>{L::link_setup_hotspots, L::link_connecting_hotspots, L::link_setup_hotspots,
                                L::start_screen_hotspot_list}));
    EXPECT_EQ(h.get(L::connect_button_state), 0);
    EXPECT_EQ(h.calls_of(L::stop_all_sound_effects_dos).size(), 1u);
    // The screen opens unconnected, so the text for no link comes first in the list; the attempt's
    // message, if it uses the message line, is second.
    std::vector<u32> messages{0x10a5000};
    if (k.message != 0) messages.push_back(k.message);
    EXPECT_EQ(h.esi_of(L::show_message_line), messages) << k.fails << +k.mode;
    EXPECT_EQ(h.calls_of(L::show_link_text_2).size(), k.text_2 ? 1u : 0u);
    EXPECT_EQ(h.calls_of(L::show_link_status_text).size(), !k.fails && k.status_byte == 0 ? 1u : 0u);
    // The first indicator stands for a failure, the second for a success with status byte 1. Their
    // countdown happens in the drawing routine, which is a stub here, so the full 100 is still
    // there after further frames.
    EXPECT_EQ(h.word(L::indicator_countdowns), k.fails ? 100 : 0);
    EXPECT_EQ(h.word(L::indicator_countdowns + 2), !k.fails && k.status_byte == 1 ? 100 : 0);
    // Connected by the attempt, the cancel leaves the link.
    EXPECT_EQ(h.calls_of(L::link_leave_step).size(), k.fails ? 0u : 1u);
  }
}

TEST(LinkSetupScreen, ConfirmationTimesOutToTheLinkExit) {
  LinkScreen h;
  h.put(L::link_connected_flag, 1);
  h.put(L::link_mode, 0);
  // Nothing is in arrivals, so the confirmation waits in vain. It gives up after 700 service steps
  // with exit code 34, before hotspots are set and before the first frame, so the frame counter
  // stays 0.
  EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::link_exit);
  EXPECT_EQ(h.get(L::link_exit_code), 34u);
  EXPECT_EQ(h.t.c.eax, 1u);
  EXPECT_EQ(h.services, 700u);
  EXPECT_EQ(h.calls_of(L::set_hotspot_list).size(), 0u);
  EXPECT_EQ(h.frame(), 0u);
}

TEST(LinkSetupScreen, ConfirmedPeersThenAStartTextStartTheGame) {
  LinkScreen h;
  h.put(L::link_connected_flag, 1);
  h.put(L::link_mode, 1);
  // The first two numbers are service steps and the last is a frame: the peers are confirmed by
  // step 4, then the screen opens and runs until the start text turns up in frame 3.
  h.arrivals = {{L::hello_text, 2}, {L::ready_text, 4}, {L::peer_start_text, 3}};
  EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::peer_start);
  EXPECT_EQ(h.frame(), 3u);
  EXPECT_EQ(h.calls_of(L::drain_link_receive_ring).size(), 1u);
  // Only the set-up list is put in place: a game start, unlike a cancel, does not bring back the
  // start screen's hotspots.
  EXPECT_EQ(h.calls_of(L::set_hotspot_list).size(), 1u);
  // Frames 1 and 2 found no start text.
  EXPECT_EQ(h.calls_of(L::set_local_side_from_link_slot).size(), 2u);
}

TEST(LinkSetupScreen, PeerTextsAndTheReplyButtonLeaveToTheLinkExit) {
  struct Case {
    u32 text;  // 0: the reply button at 6
    u32 code;
    recomp::Routine step;
  };
  // The three ways out differ in exit code and in the step that ends the link. The tests use mode
  // 2 because a network link has no confirmation, so frames start at once.
  const Case cases[] = {{L::peer_left_text, 27, L::link_leave_step},
                        {L::peer_stop_text, 28, L::link_stop_step},
                        {0, 40, L::link_quit_step}};
  for (const Case& k : cases) {
    LinkScreen h;
    h.put(L::link_connected_flag, 1);
    h.put(L::link_mode, 2);
    h.put(L::message_line_active, 1);
    if (k.text != 0) h.arrivals = {{k.text, 2}};
    else h.on_poll = [&h](CpuState&, u32 f) {
      if (f == 1) h.put(L::reply_button_state, 6);
    };
    // With the press counters stopped, the 6 written while frame 1 polls is still 6 in frame 2,
    // where the screen acts on it; running counters would have moved it on.
    if (k.text == 0) h.stub(L::advance_press_counters, {.body = {}, .kept = kept_registers::none});
    EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::link_exit) << k.code;
    EXPECT_EQ(h.get(L::link_exit_code), k.code);
    EXPECT_EQ(h.calls_of(k.step).size(), 1u) << k.code;
    EXPECT_EQ(h.frame(), 2u);
    if (k.text != 0) {
      EXPECT_EQ(h.get(L::message_line_active), 0);
    } else {
      EXPECT_EQ(h.get(L::link_quit_flag), 1);
      EXPECT_EQ(h.calls_of(L::flush_link_packet).size(), 1u);
      EXPECT_EQ(h.get(L::keep_resolution_choice), 1);
    }
  }
}

TEST(LinkSetupScreen, EscJumpsToTheEscapeStepWhoseReturnLeavesTheScreen) {
  LinkScreen h;
  h.keys = {{2, 27}};
  EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::escaped);  // run() checks the stack came back balanced
  const auto escapes = h.calls_of(L::link_setup_escape);
  ASSERT_EQ(escapes.size(), 1u);
  // The escape step is jumped to, not called, so the address on top of the stack is the one the
  // screen's own caller pushed. The step's return therefore goes straight to that caller.
  EXPECT_EQ(escapes[0].return_address, recomp::testing::sentinel_return_address);
  EXPECT_EQ(h.get(L::raw_key_char), 27);
  // The frame goes no further.
  EXPECT_EQ(h.calls_of(L::edit_text_field_key).size(), 1u);
  EXPECT_EQ(h.calls_of(L::poll_hotspots).size(), 1u);
}

TEST(LinkSetupScreen, EscWhileATextFieldTakesKeysGoesToItsEditor) {
  LinkScreen h;
  h.keys = {{1, 27}};
  // A text field takes the keys from the first frame on.
  h.stub(L::select_link_map, {.body = [&h](CpuState&) { h.put(L::text_entry_flag, 1); }});
  std::vector<u8> keys_seen;
  h.stub(L::edit_text_field_key, {.body = [&](CpuState&) { keys_seen.push_back(h.get(L::screen_key_char)); }});
  h.cancel_in(2);
  EXPECT_EQ(h.run_screen_once(), LinkSetupEnd::cancelled);
  EXPECT_EQ(h.calls_of(L::link_setup_escape).size(), 0u);
  // The editor gets the Esc of frame 1 as 27. In frame 2 there is no key, which reaches it as 255.
  EXPECT_EQ(keys_seen, (std::vector<u8>{27, 255}));
}

// While connected only the machine of side 0 may press the connect button;
// its press starts the game after the start pair and 60 frames' wait.
TEST(LinkSetupScreen, OnlySideZeroStartsAConnectedGame) {
  for (u8 side : {0, 1}) {
    LinkScreen h;
    h.put(L::link_connected_flag, 1);
    h.put(L::link_mode, 2);
    h.put(L::local_player_side, side);
    h.on_poll = [&h](CpuState& c, u32 f) {
      if (f == 1) {
        // Runs the real button routine from inside the poll, as a click on its hotspot would. The
        // last argument is a made-up return address, and the result tells whether the routine came
        // back to it.
        const bool back = recomp::call_guest(c, L::press_connect_button, 0x10f0100);
        EXPECT_TRUE(back);
      }
      // Side 1's press is ignored, so that run needs this cancel to end. Side 0 has already left
      // in frame 5 and does not get this far.
      if (f == 8) h.put(L::cancel_button_state, 8);
    };
    const LinkSetupEnd end = h.run_screen_once();
    // The link is already up, so for neither side may the press lead to a new connection attempt.
    EXPECT_EQ(h.calls_of(L::connect_link).size(), 0u);
    if (side == 0) {
      EXPECT_EQ(end, LinkSetupEnd::connect_start);
      EXPECT_EQ(h.frame(), 5u);
      EXPECT_EQ(h.calls_of(recomp::Routine{slot_base + slot::wait_frame}).size(), 60u);
    } else {
      EXPECT_EQ(end, LinkSetupEnd::cancelled);
      EXPECT_EQ(h.frame(), 8u);
      EXPECT_EQ(h.calls_of(recomp::Routine{slot_base + slot::wait_frame}).size(), 0u);
    }
  }
}

// The Windows release's copies of the modem screens' drawing: only their
// tails are present as routines, each entered inside an instruction; the
// tail's bytes run from there, the decoded instructions first, to its
// return.
TEST(LinkSetupScreenWin, ModemDrawingTailsRunTheirBytesFromTheEntry) {
  struct Case {
    recomp::Routine entry;
    std::vector<u8> bytes;  // the first decoded instructions, then RET
    u32 eax, ebx;
    u32 changed;  // the byte the instructions add to
    u8 before, after;
    u32 eax_after;
  };
  constexpr u32 data = 0x00700000;
  // The second routine adds this address to EAX as a constant, so it is split into its four bytes
  // below, lowest first.
  const u32 digits = Win::port_digits_text + 1;
  // In the first case EBX is 0x00700200, so BH is 2 and the byte at EBX + 0x40 goes from 0x10 to
  // 0x12. In the second EBX is 0x500, so BH is 5 and 0x10 becomes 0x15, at an address that uses
  // the EAX just changed.
  const Case cases[] = {
      // ADD [EAX], AL; ADD [EBX + 0x40], BH.
      {Win::modem_strings_fields_inside_load, {0x00, 0x00, 0x00, 0xBB, 0x40, 0x00, 0x00, 0x00, 0xC3}, data + 0x21,
       data + 0x0200, data + 0x0240, 0x10, 0x12, data + 0x21},
      // ADD EAX, port digits + 1; ADD [EAX + 0xCA], BH.
      {Win::modem_setup_line_text_inside_store,
       {0x05, u8(digits), u8(digits >> 8), u8(digits >> 16), u8(digits >> 24), 0x00, 0xB8, 0xCA, 0x00, 0x00, 0x00,
        0xC3},
       0x100, 0x0500, digits + 0x100 + 0xCA, 0x10, 0x15, digits + 0x100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.entry.address);
    // A separate harness for the Windows release, as LinkScreen is tied to the DOS addresses.
    struct WinTable : ReleaseHarness<Win> {
      void TestBody() override {}
    } h;
    // The routines take their instructions from memory, so the bytes have to be in place at the
    // entry before the run; the final 0xC3 is the return that ends it.
    for (u32 i = 0; i < k.bytes.size(); ++i) h.set_byte(k.entry.address + i, k.bytes[i]);
    // The first case also adds AL to the byte EAX points at, which is this one, so it gets a known
    // value; the result there is not checked.
    h.set_byte(data + 0x21, 0x10);
    h.set_byte(k.changed, k.before);
    // Poisoning comes first, because it would overwrite the two inputs set after it.
    h.t.poison_registers();
    h.t.c.eax = k.eax;
    h.t.c.ebx = k.ebx;
    h.run(k.entry);
    EXPECT_EQ(h.byte(k.changed), k.after);
    EXPECT_EQ(h.t.c.eax, k.eax_after);
  }
}

}  // namespace
}  // namespace kolv::testing
