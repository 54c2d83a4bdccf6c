// The DOS link set-up screen.
#include "front_end_screens/link_setup_screen.h"

#include "display_driver/driver.h"
#include "front_end_screens/link_handshake.h"
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"

namespace kolv {

using L = Dos;
using recomp::return_point;

namespace {

// Runs one visit to the link set-up screen on the emulated CPU state, from fade-in to the reason
// it was left. An opening phase prepares the display, the status line and the button states; then
// a frame loop takes peer messages, draws, counts button presses and reads keys until a frame
// names an exit, a sub-screen or the cancel. State lives in guest memory and registers, so the
// phases share flags there instead of passing them along. A guest call that does not come back to
// its own return point ends the whole chain at once as `unwound`, without further clean-up.
constexpr recomp::Routine self = L::run_link_setup_screen;
// Fade lengths count 256 to a step: 0x300 is 3 * 256, three steps, and the fade-in's 256 is one.
constexpr u32 fade_three_steps = 0x300;
constexpr u32 fade_in_one_step = 256;
constexpr u16 pointer_off_frames = 3;
constexpr u32 dos_page_control_slot = 20;
constexpr u32 first_show_mode = 0, frame_show_mode = 3, connecting_show_mode = 2;
constexpr u16 screen_pointer_image = 2776;
constexpr u32 no_link_table = 0xFFFFFFFF;
constexpr u8 options_link = 2;
constexpr u8 press_state_chosen = 8;
constexpr u16 indicator_frames = 100;
constexpr u8 no_key_char = 255;
constexpr u8 map_sync_send_now = 0xFF, map_sync_first_countdown = 1;
constexpr u32 start_left_effect = 43, start_right_effect = 44;
constexpr u32 connected_left_effect = 29, connected_right_effect = 30;

// The screen's call sites.
namespace site {
// Each value numbers a return point of this routine. A stereo pair takes five in a row, which is
// why the next name is set by hand: `start_pair` is 30 and covers 30 to 34, so `start_wait` is 35.
// A name inserted in the middle renumbers those after it, up to the next fixed value.
enum : u32 {
  fade_out = 1,
  wait_frames,
  page_control,
  load_picture,
  clear_rows_first,
  first_draw,
  first_show,
  copy_page,
  fade_in,
  no_link_message,
  session_step,
  status_message,
  status_note,
  hotspots,
  load_fields,
  // Each frame.
  reply_flush,
  reply_quit,
  find_left,
  leave_step,
  find_stop,
  stop_step,
  find_start,
  local_side,
  map_sync,
  select_map,
  draw,
  fade_step,
  show,
  clear_rows,
  start_pair,                   // and the four calls after it
  start_wait = start_pair + 5,
  read_key,
  translate_key,
  escape,
  edit_key,
  press_counters,
  blink_counter,
  poll,
  link_mode_step,
  // The connection attempt.
  store_fields,
  reload_fields,
  connecting_show,
  connecting_hotspots,
  connect,
  stop_sounds,
  restore_hotspots,
  failure_message,
  connected_pair,               // and the four calls after it
  link_text = connected_pair + 5,
  connected_note,
  status_text,
  // The cancel.
  cancel_leave_step,
  cancel_hotspots,
  cancel_fade_out,
  // The confirmation and the settings sub-screen (their sites follow).
  confirmation = 96,
  settings = 128,
};
}  // namespace site

// False means the guest did not come back to this return point; the caller must then leave without
// touching registers or stack again.
[[nodiscard]] bool call(CpuState& c, recomp::Routine callee, u32 at) {
  return recomp::call_guest(c, callee, return_point(self, at));
}
[[nodiscard]] bool show(CpuState& c, u32 mode, u32 at) {
  c.eax = mode;
  return call_slot<L>(c, slot::show_screen, return_point(self, at));
}
[[nodiscard]] bool message(CpuState& c, u32 text, u32 at) {
  c.esi = text;
  return call(c, L::show_message_line, at);
}
[[nodiscard]] bool hotspots(CpuState& c, u32 list, u32 at) {
  c.esi = list;
  return call(c, L::set_hotspot_list, at);
}
// Read afresh at each use, because a connection attempt in the middle of a frame can change the
// answer.
bool connected(CpuState& c) { return get(c, L::link_connected_flag) != 0; }

// The screen's opening: the picture on the display, then (with the link
// up) the confirmation of a serial or modem link, the status line, the
// hot spots and the working copy of the fields. Whether the frames follow;
// when not, `end` says how the screen ended.
bool open_screen(CpuState& c, LinkSetupEnd& end) {
  constexpr bool unwound = false;
  // Preset so that an early return through the macros already carries the right reason. Of the
  // paths below, just the confirmation's time-out replaces it.
  end = LinkSetupEnd::unwound;
  put(c, L::link_tick_base, get(c, L::timer_tick_count));
  // Marks the table as absent; the connected branch below puts a real head in its place.
  put(c, L::link_table_head, no_link_table);
  c.eax = fade_three_steps;
  GUEST_GO_ON_OR(call(c, L::fade_out_to_black, site::fade_out), unwound);
  // The pointer comes off the display while the picture is replaced.
  put(c, L::pointer_enable_flag, 0);
  // A 16-bit push of CX done by hand, since CX has to carry the frame count into the wait. The
  // matching read and `esp += 2` below must stay paired with it, or the guest stack is left two
  // bytes off.
  c.esp -= 2;
  recomp::wr16(c, c.esp, recomp::cx(c));
  recomp::set_cx(c, pointer_off_frames);
  GUEST_GO_ON_OR(call(c, L::wait_display_frames, site::wait_frames), unwound);
  recomp::set_cx(c, recomp::rd16(c, c.esp));
  c.esp += 2;
  GUEST_GO_ON_OR(call_slot<L>(c, dos_page_control_slot, return_point(self, site::page_control)), unwound);
  put(c, L::pointer_drawn_flag, 0);
  put(c, L::keep_resolution_choice, 1);
  c.edx = L::link_setup_picture_name;
  GUEST_GO_ON_OR(call(c, L::load_lbm_picture, site::load_picture), unwound);
  put(c, L::hotspot_hit_flag, 1);
  GUEST_GO_ON_OR(call(c, L::clear_link_row_states, site::clear_rows_first), unwound);
  GUEST_GO_ON_OR(call(c, L::draw_link_setup_screen, site::first_draw), unwound);
  recomp::set_al(c, first_show_mode);
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(self, site::first_show)), unwound);
  GUEST_GO_ON_OR(call(c, L::copy_page_through_driver, site::copy_page), unwound);
  put(c, L::pointer_enable_flag, 1);
  put(c, L::pointer_image, screen_pointer_image);
  c.esi = L::base_palette;
  recomp::set_ax(c, fade_in_one_step);
  GUEST_GO_ON_OR(call(c, L::fade_in_palette, site::fade_in), unwound);
  put(c, L::screen_quit_flag, 0);

  if (!connected(c)) {
    GUEST_GO_ON_OR(message(c, get(c, L::no_link_text_pointer), site::no_link_message), unwound);
  } else {
    // The heads are 4-byte entries for player counts from 1 up: a count of 2 reads the entry at
    // offset 4. The count must not be 0, as the unsigned subtraction would then land on the word
    // before the table.
    const u32 count = get(c, L::link_player_count_setting);
    put(c, L::link_table_head, recomp::rd32(c, L::link_table_heads + 4 * (count - 1)));
    // The compare is signed, so modes 0 and 1, and also bytes from 128 up, take the confirmation;
    // modes 2 to 127 run one session step instead.
    if (static_cast<i8>(get(c, L::link_mode)) < static_cast<i8>(options_link)) {
      switch (confirm_link_peers(c, self, site::confirmation)) {
        case LinkConfirmation::confirmed:
          break;
        case LinkConfirmation::timed_out:
          // The time-out leaves before hot spots, fields and button states are set up, so no frame
          // may run after it.
          end = LinkSetupEnd::link_exit;
          return false;
        case LinkConfirmation::unwound:
          return unwound;
      }
    } else {
      GUEST_GO_ON_OR(call(c, L::run_link_session_step, site::session_step), unwound);
    }
    GUEST_GO_ON_OR(message(c, L::link_status_buffer, site::status_message), unwound);
    if (get(c, L::link_status_byte) == 1)
      GUEST_GO_ON_OR(message(c, get(c, L::link_status_note_pointer), site::status_note), unwound);
  }

  GUEST_GO_ON_OR(hotspots(c, L::link_setup_hotspots, site::hotspots), unwound);
  GUEST_GO_ON_OR(call(c, L::load_link_setup_fields, site::load_fields), unwound);
  // Everything a frame tests is reset here, so a press left from an earlier visit, or from before
  // a reopening, cannot act in the first frame.
  put(c, L::text_entry_flag, 0);
  put(c, L::hotkeys_disabled_flag, 0);
  put(c, L::cancel_button_state, 0);
  put(c, L::link_settings_button_state, 0);
  put(c, L::connect_button_state, 0);
  put(c, L::reply_button_state, 0);
  put(c, L::link_request_flag, 0);
  put(c, L::map_sync_state, map_sync_send_now);
  put(c, L::link_exchange_countdown, map_sync_first_countdown);
  return true;
}

// Whether a peer's copy of `text` came (and was taken from the rings).
[[nodiscard]] bool peer_sent(CpuState& c, u32 text, u32 at, bool& found) {
  // The text goes in by ESI. The routine called wipes the copy found in each player's ring, so the
  // same message is not met again next frame; two peers sending it together count as one piece of
  // news. `found` keeps its old value when the call unwinds.
  c.esi = text;
  GUEST_GO_ON_OR(call(c, L::take_text_from_peers, at), false);
  found = get(c, L::peer_found_count) != 0;
  return true;
}

// What the other machines tell a connected screen at the start of a frame.
enum class PeerNews : u8 { none, exit, start, unwound };

// The first match wins: the player's own leaving, then a peer that left, a peer that stopped, and
// last a start. If a leave and a start text arrive together, the exit is taken and the start text
// is never looked for.
PeerNews take_peer_news(CpuState& c) {
  constexpr PeerNews unwound = PeerNews::unwound;
  if (get(c, L::reply_button_state) == press_state_acts) {
    put(c, L::link_quit_flag, 1);
    GUEST_GO_ON_OR(call(c, L::flush_link_packet, site::reply_flush), unwound);
    GUEST_GO_ON_OR(call(c, L::link_quit_step, site::reply_quit), unwound);
    put(c, L::link_exit_code, link_exit_player_left);
    put(c, L::keep_resolution_choice, 1);
    return PeerNews::exit;
  }
  // One row ties a peer's text to the step that answers it and the exit code that results. Search
  // and step have separate sites because each call needs its own return point.
  struct Ending {
    u32 text, find_site;
    recomp::Routine step;
    u32 step_site, code;
  };
  static constexpr Ending endings[] = {
      {L::peer_left_text, site::find_left, L::link_leave_step, site::leave_step, link_exit_peer_left},
      {L::peer_stop_text, site::find_stop, L::link_stop_step, site::stop_step, link_exit_peer_stopped},
  };
  bool found = false;
  // Row order is priority: a peer that left gives code 27 even if a stop text, code 28, is waiting
  // too.
  for (const Ending& e : endings) {
    GUEST_GO_ON_OR(peer_sent(c, e.text, e.find_site, found), unwound);
    if (!found) continue;
    GUEST_GO_ON_OR(call(c, e.step, e.step_site), unwound);
    put(c, L::message_line_active, 0);
    put(c, L::link_exit_code, e.code);
    return PeerNews::exit;
  }
  GUEST_GO_ON_OR(peer_sent(c, L::peer_start_text, site::find_start, found), unwound);
  if (found) return PeerNews::start;
  // Reached just in frames without news, so the side and the map choice are not brought up to date
  // on a screen that is about to end.
  GUEST_GO_ON_OR(call(c, L::set_local_side_from_link_slot, site::local_side), unwound);
  GUEST_GO_ON_OR(call(c, L::sync_link_map_choice, site::map_sync), unwound);
  return PeerNews::none;
}

// The connect button at 6 without a link: the fields stored, the attempt
// with the reduced hot spots, and the player told how it went.
[[nodiscard]] bool attempt_connection(CpuState& c) {
  // Stored and loaded back before the attempt, so the working copy is refreshed from what was
  // stored.
  GUEST_GO_ON_OR(call(c, L::store_link_setup_fields, site::store_fields), false);
  GUEST_GO_ON_OR(call(c, L::load_link_setup_fields, site::reload_fields), false);
  GUEST_GO_ON_OR(show(c, connecting_show_mode, site::connecting_show), false);
  GUEST_GO_ON_OR(hotspots(c, L::link_connecting_hotspots, site::connecting_hotspots), false);
  // Cleared first, so a nonzero value after the attempt is a reason set during it.
  put(c, L::link_failure_text, 0);
  GUEST_GO_ON_OR(call(c, L::connect_link, site::connect), false);
  // Carry is the attempt's result and is copied at once, because the calls that follow are free to
  // change the flags.
  const bool failed = c.cf != 0;
  put(c, L::reply_button_state, 0);
  // Keeps the registers as the attempt left them across the two clean-up calls, which run for
  // success and failure alike.
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(call(c, L::stop_all_sound_effects_dos, site::stop_sounds), false);
  GUEST_GO_ON_OR(hotspots(c, L::link_setup_hotspots, site::restore_hotspots), false);
  recomp::pop_all_registers(c);
  if (failed) {
    recomp::wr16(c, L::indicator_countdowns, indicator_frames);
    // A reason given by the attempt comes first; zero falls back to a general text, with one of
    // its own for mode 2.
    u32 reason = get(c, L::link_failure_text);
    if (reason == 0)
      reason = get(c, get(c, L::link_mode) == options_link ? L::options_link_failure_pointer : L::link_failure_pointer);
    // A failed connection still returns true here: false is kept for an unwound call, so the
    // player stays on the screen and can try again.
    return message(c, reason, site::failure_message);
  }
  GUEST_GO_ON_OR(play_stereo_pair<L>(c, self, site::connected_pair, connected_left_effect, connected_right_effect),
                 false);
  GUEST_GO_ON_OR(call(c, L::show_link_text_2, site::link_text), false);
  // Status 1 shows the note and starts the second 16-bit countdown, two bytes after the one used
  // for failure. Other values get the status text and no countdown.
  if (get(c, L::link_status_byte) == 1) {
    GUEST_GO_ON_OR(message(c, get(c, L::link_status_note_pointer), site::connected_note), false);
    recomp::wr16(c, L::indicator_countdowns + 2, indicator_frames);
    return true;
  }
  return call(c, L::show_link_status_text, site::status_text);
}

// The connect button at 6 with the link up: the start pair and a second's
// wait before the game starts.
[[nodiscard]] bool start_connected_game(CpuState& c) {
  // The pair's calls work in EAX and EDX; the pops below run in reverse order to give each its own
  // value back.
  recomp::push32(c, c.eax);
  recomp::push32(c, c.edx);
  GUEST_GO_ON_OR(play_stereo_pair<L>(c, self, site::start_pair, start_left_effect, start_right_effect), false);
  c.edx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  // All 60 waits share one return point, and the registers are saved around each, so the loop
  // leaves them as they were.
  for (u32 frame = 0; frame < connect_start_wait_frames; ++frame) {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(call_slot<L>(c, slot::wait_frame, return_point(self, site::start_wait)), false);
    recomp::pop_all_registers(c);
    recomp::service_check(c);
  }
  return true;
}

// How a frame ended: the next frame, an end of the screen, or one of the
// two ways on to a sub-screen or the cancel.
enum class FrameEnd : u8 { next, end, settings, cancel };

FrameEnd run_frame(CpuState& c, LinkSetupEnd& end) {
  // Lets the macros below return `FrameEnd::end` alone for an unwound call; real endings overwrite
  // it first.
  end = LinkSetupEnd::unwound;
  put(c, L::link_frame_counter, get(c, L::link_frame_counter) + 1);
  // Peer news comes before any drawing, so a frame that ends the screen shows nothing more.
  if (connected(c)) {
    switch (take_peer_news(c)) {
      case PeerNews::none:
        break;
      case PeerNews::exit:
        end = LinkSetupEnd::link_exit;
        return FrameEnd::end;
      case PeerNews::start:
        end = LinkSetupEnd::peer_start;
        return FrameEnd::end;
      case PeerNews::unwound:
        return FrameEnd::end;
    }
  }
  // Looked up before the draw, so the picture follows the map choice as it now stands.
  GUEST_GO_ON_OR(call(c, L::select_link_map, site::select_map), FrameEnd::end);
  put(c, L::cancel_guard_flag, 1);
  GUEST_GO_ON_OR(call(c, L::draw_link_setup_screen, site::draw), FrameEnd::end);
  GUEST_GO_ON_OR(call(c, L::run_palette_fade_step, site::fade_step), FrameEnd::end);
  GUEST_GO_ON_OR(show(c, frame_show_mode, site::show), FrameEnd::end);
  // Cleared after the picture is shown. The arrow routines write 2 or 3 into these states, and a
  // mark made later in the frame therefore lasts through the next draw.
  GUEST_GO_ON_OR(call(c, L::clear_link_row_states, site::clear_rows), FrameEnd::end);

  const u8 connect = get(c, L::connect_button_state);
  // Below the pressed state, bytes from 128 up included because the compare is signed, the count
  // falls back to 0. From there on it rises by one here, and the button acts on the frame that
  // makes it exactly 6.
  if (static_cast<i8>(connect) < static_cast<i8>(press_state_pressed)) {
    put(c, L::connect_button_state, 0);
  } else {
    put(c, L::connect_button_state, static_cast<u8>(connect + 1));
    if (get(c, L::connect_button_state) == press_state_acts) {
      if (connected(c)) {
        GUEST_GO_ON_OR(start_connected_game(c), FrameEnd::end);
        end = LinkSetupEnd::connect_start;
        return FrameEnd::end;
      }
      GUEST_GO_ON_OR(attempt_connection(c), FrameEnd::end);
      // Left at 6, the count would run on to 7 and 8 in later frames, and 8 opens the settings at
      // the frame's end.
      put(c, L::connect_button_state, 0);
    }
  }

  // Stands for "no key" and is replaced below if one was read, so the field editor, which runs in
  // every frame that gets this far, does not see last frame's character again.
  put(c, L::screen_key_char, no_key_char);
  GUEST_GO_ON_OR(call(c, L::read_key_dos, site::read_key), FrameEnd::end);
  // Carry set means AL holds a key. The raw code is kept before the translation replaces AL.
  if (c.cf != 0) {
    put(c, L::raw_key_char, recomp::al(c));
    GUEST_GO_ON_OR(call(c, L::translate_key_dos, site::translate_key), FrameEnd::end);
    // While a text field is being edited, Esc does not leave the screen but goes on to the field
    // editor like other keys.
    if (get(c, L::text_entry_flag) == 0 && recomp::al(c) == key_escape) {
      // A jump: the escape step's return is the screen's.
      recomp::enter_guest_function(c, L::link_setup_escape.address);
      end = LinkSetupEnd::escaped;
      return FrameEnd::end;
    }
    put(c, L::screen_key_char, recomp::al(c));
  }
  GUEST_GO_ON_OR(call(c, L::edit_text_field_key, site::edit_key), FrameEnd::end);
  GUEST_GO_ON_OR(call(c, L::advance_press_counters, site::press_counters), FrameEnd::end);
  GUEST_GO_ON_OR(call(c, L::advance_blink_counter, site::blink_counter), FrameEnd::end);
  GUEST_GO_ON_OR(call(c, L::poll_hotspots, site::poll), FrameEnd::end);
  // Comes after the polling, so a link type changed in this frame is already folded into the mode
  // for the next: type 2 with sub-choice 1 gives mode 3, while types 0 and 1 stand for themselves
  // and set two players.
  GUEST_GO_ON_OR(call(c, L::update_link_mode, site::link_mode_step), FrameEnd::end);

  // Tested before the settings, so cancel wins if both buttons have reached 8.
  if (get(c, L::cancel_button_state) == press_state_chosen) return FrameEnd::cancel;
  if (get(c, L::link_settings_button_state) == press_state_chosen ||
      get(c, L::connect_button_state) == press_state_chosen)
    return FrameEnd::settings;
  return FrameEnd::next;
}

// Back to the previous screen: the kind of link chosen here is dropped.
LinkSetupEnd cancel_screen(CpuState& c) {
  constexpr LinkSetupEnd unwound = LinkSetupEnd::unwound;
  put(c, L::message_line_active, 0);
  // A live link is left first, with the same step that answers a peer's leaving, before the saved
  // mode is put back.
  if (connected(c)) {
    GUEST_GO_ON_OR(call(c, L::link_leave_step, site::cancel_leave_step), unwound);
    put(c, L::cancel_button_state, 0);
  }
  put(c, L::link_mode, get(c, L::saved_link_mode));
  put(c, L::cancel_guard_flag, 0);
  GUEST_GO_ON_OR(hotspots(c, L::start_screen_hotspot_list, site::cancel_hotspots), unwound);
  put(c, L::start_game_on_restart, 0);
  c.eax = fade_three_steps;
  GUEST_GO_ON_OR(call(c, L::fade_out_to_black, site::cancel_fade_out), unwound);
  put(c, L::keep_resolution_choice, 1);
  return LinkSetupEnd::cancelled;
}

}  // namespace

LinkSetupEnd run_link_setup_screen_steps(CpuState& c) {
  // A pass is one full opening with its frames; a sub-screen that asks for a reopening starts over
  // from the fade-out, since the picture, hot spots and button states must be set up again.
  for (;;) {
    LinkSetupEnd end = LinkSetupEnd::unwound;
    if (!open_screen(c, end)) return end;
    FrameEnd frame = FrameEnd::next;
    while ((frame = run_frame(c, end)) == FrameEnd::next) recomp::service_check(c);
    // `end` already holds the reason, `unwound` included, so it is passed on untouched.
    if (frame == FrameEnd::end) return end;
    if (frame == FrameEnd::settings) {
      const LinkSettingsEnd settings = open_link_settings_screen(c, self, site::settings);
      if (settings == LinkSettingsEnd::unwound) return LinkSetupEnd::unwound;
      if (settings == LinkSettingsEnd::reopen) {
        recomp::service_check(c);
        continue;
      }
    }
    // Two ways lead here: the cancel button, and a settings sub-screen that ended neither unwound
    // nor with a reopening.
    return cancel_screen(c);
  }
}

}  // namespace kolv
