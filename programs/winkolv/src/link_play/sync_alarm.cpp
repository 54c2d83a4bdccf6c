// The out-of-sync alarm of a linked game and two small services of the
// session core. On the lead side's machine a positive count of failed
// marker checks gives the screen's background a random colour and starts
// the out-of-sync message, which ends the linked session; the DOS game also
// ends the link itself a few frames after the message has run out.
#include "cpu/instructions.h"
#include "link_play/lockstep.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 alarm_game_phase = 2;
constexpr u8 alarm_end_calls = 6;
constexpr u8 out_of_sync_message_start = 255;
constexpr u8 out_of_sync_flag_after_alarm = 2;
constexpr u8 colour_component_mask = 0x3F;
constexpr u32 alarm_frames_waited = 3;
constexpr u32 alarm_page_slot = 20;
constexpr u32 core_work_block_bytes = 8024;
constexpr u8 no_core_screen_choice = 255;

// The loop over the colour components adds its index to colour_1, so the three colour sites must
// stay consecutive: 2, 3 and 4.
enum Site : u32 { end_link = 1, colour_1, colour_2, colour_3, background, frames, page, mouse, present };

}  // namespace

// Each call passes through the guards in order, and a new alarm can start only when both
// countdowns are zero. While out_of_sync_countdown runs, the end countdown stands still.
template <class L>
void raise_out_of_sync_alarm(CpuState& c) {
  constexpr recomp::Routine self = L::raise_out_of_sync_alarm;
  recomp::function_entry(c, self);
  if (get(c, L::link_play_active) == 0 || get(c, L::out_of_sync_countdown) != 0) return recomp::guest_return(c);
  // The alarm stores 6 here. Once the message countdown is back at zero, six calls take it from 6
  // to 0, and the sixth, which finds 1, makes the DOS link call. The decrement is stored before
  // that call.
  if (const u8 left = get(c, L::alarm_end_countdown); left != 0) {
    put(c, L::alarm_end_countdown, static_cast<u8>(left - 1));
    if constexpr (L::is_dos) {
      if (left == 1) GUEST_CALL(c, L::send_link_packet_step, return_point(self, end_link));
    }
    return recomp::guest_return(c);
  }
  if (get(c, L::link_phase) != alarm_game_phase) return recomp::guest_return(c);
  if (get(c, L::local_player_side) != get(c, L::lead_side)) return recomp::guest_return(c);
  // The count is read as a signed byte: 1 to 127 raise the alarm, while 200 reads as -56 and does
  // not.
  if (static_cast<i8>(get(c, L::link_desync_count)) <= 0) return recomp::guest_return(c);

  for (u32 i = 0; i < 3; ++i) {
    GUEST_CALL(c, L::random_second_stream, return_point(self, colour_1 + i));
    // The mask keeps each component within 0 to 63, so a drawn 0xFF becomes 63.
    wr8(c, L::alarm_colour + i, recomp::al(c) & colour_component_mask);
  }
  // The colour goes out in BH, BL and CL with AL zero; the push and pop put back the registers as
  // the last draw left them.
  recomp::push_all_registers(c);
  recomp::set_al(c, 0);
  recomp::set_bh(c, recomp::rd8(c, L::alarm_colour));
  recomp::set_bl(c, recomp::rd8(c, L::alarm_colour + 1));
  recomp::set_cl(c, recomp::rd8(c, L::alarm_colour + 2));
  GUEST_CALL(c, L::set_background_colour, return_point(self, background));
  recomp::pop_all_registers(c);

  // With the count zeroed, the alarm cannot repeat after both countdowns end until the count is
  // positive again.
  put(c, L::link_desync_count, 0);
  put(c, L::alarm_end_countdown, alarm_end_calls);
  put(c, L::out_of_sync_countdown, out_of_sync_message_start);
  put(c, L::out_of_sync_flag, out_of_sync_flag_after_alarm);
  put(c, L::pointer_image_changed, 0);

  if constexpr (L::is_dos) {
    // CX carries the number of frames to wait, so ECX is kept on the stack around the call.
    push32(c, c.ecx);
    recomp::set_cx(c, alarm_frames_waited);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, frames));
    c.ecx = pop32(c);
    GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + 4 * alarm_page_slot), return_point(self, page));
    put(c, L::pointer_background_saved, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::clear_mouse_flag, return_point(self, mouse));
    GUEST_CALL(c, L::present_frame_twice, return_point(self, present));
    recomp::pop_all_registers(c);
  }
  put(c, L::pointer_held_seen, 1);
  recomp::guest_return(c);
}

template <class L>
void clear_core_work_block(CpuState& c) {
  recomp::function_entry(c, L::clear_core_work_block);
  c.edi = L::core_work_block;
  // EDI ends one past the block, and ECX and AL end at zero, the state a REP STOSB fill leaves.
  for (u32 i = 0; i < core_work_block_bytes; ++i) wr8(c, c.edi++, 0);
  c.ecx = 0;
  recomp::set_al(c, 0);
  recomp::guest_return(c);
}

namespace {

// The three entries set the screen flag (and one the choice) and show the
// session core's screen.
template <class L>
void open_core_screen(CpuState& c, recomp::Routine self, u8 flag, bool reset_choice) {
  // The entry's own routine serves for both the function entry and the return point. Flag and
  // choice are written before the screen call; without reset_choice the earlier choice stays.
  recomp::function_entry(c, self);
  put(c, L::core_screen_flag, flag);
  if (reset_choice) put(c, L::core_screen_choice, no_core_screen_choice);
  GUEST_CALL(c, L::show_core_screen, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void open_core_screen_1(CpuState& c) {
  open_core_screen<L>(c, L::open_core_screen_1, 1, false);
}
// Differs from open_core_screen_0 only in setting the choice to 255.
template <class L>
void open_core_screen_reset(CpuState& c) {
  open_core_screen<L>(c, L::open_core_screen_reset, 0, true);
}
template <class L>
void open_core_screen_0(CpuState& c) {
  open_core_screen<L>(c, L::open_core_screen_0, 0, false);
}

KOLV_FOR_BOTH_RELEASES(raise_out_of_sync_alarm)
KOLV_FOR_BOTH_RELEASES(clear_core_work_block)
KOLV_FOR_BOTH_RELEASES(open_core_screen_1)
KOLV_FOR_BOTH_RELEASES(open_core_screen_reset)
KOLV_FOR_BOTH_RELEASES(open_core_screen_0)

}  // namespace kolv
