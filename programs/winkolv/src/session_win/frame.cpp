// The in-game frame: one fixed sequence of the game modules' per-frame
// steps, with the link polled between groups of them, shown and paced by the
// display driver's show-screen slot.
#include "session_win/session_body.h"

namespace kolv::session {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

// The numbers given to STEP are return-point numbers of this one routine, not a running count of
// the steps, so a step that is moved keeps its number: 154 stands between 132 and 134 below.
constexpr recomp::Routine frame_routine{L::frame_sequence_label};

// The return address of frame step n.
constexpr u32 step_return(u32 n) { return recomp::return_point(frame_routine, n); }

// A slot is a 4-byte routine address, so slot 10 is read at table offset 40. The table is read
// anew at each call, so a changed entry counts from the next call on.
u32 render_slot(CpuState& c, u32 slot) { return rd32(c, L::render_driver_table + 4 * slot); }

// Both macros hide a return: when the call does not come back to its own return point, the
// enclosing function ends at once with body_leave. They therefore fit only a function that returns
// u32, and check_link_display, which returns bool, spells its calls out with false.
#define STEP(n, routine) GUEST_CALL_OR(c, L::routine, step_return(n), recomp::body_leave)
#define SLOT_STEP(n, slot) \
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, render_slot(c, slot), step_return(n)), recomp::body_leave)

// The link game's check of the display, every 128 frames (and on frame 20):
// repairs a lost display, and on the multiples of 128 with bit 8 set shows a
// screen over the game first. Returns false when a call came back elsewhere.
bool check_link_display(CpuState& c) {
  const u32 frame = get(c, L::frame_counter);
  // Runs the repair with the redraw byte forced to 1. The old value waits on the guest stack and
  // is popped only when the call came back to its place, because otherwise the stack top need not
  // be the pushed value.
  const auto repair = [&](u32 call_site) {
    const u8 kept = get(c, L::cd_redraw_byte);
    recomp::push32(c, kept);
    put(c, L::cd_redraw_byte, 1);
    const bool back = recomp::call_guest(c, L::ensure_cd_drive_known, step_return(call_site));
    if (back) put(c, L::cd_redraw_byte, recomp::pop32(c));
    return back;
  };
  // Frame 20 skips the repair and the screen and goes straight to the last test, which only
  // records a display that is already lost.
  if (frame != 20) {
    // Frame 0 needs its own test, since 0 passes under whatever mask is stored.
    if (frame == 0 || (frame & get(c, L::link_display_check_mask)) != 0) return true;
    if (get(c, L::display_lost_flag) == 0) {
      GUEST_GO_ON_OR(repair(200), false);
      // The flag is read a second time because the repair may have changed it; if it is set now,
      // the screen is skipped and the loss is recorded below.
      if (get(c, L::display_lost_flag) == 0) {
        // Frame 128 (0x80) and frame 512 (0x200) have bit 8 clear and end here; frames 256 (0x100)
        // and 384 (0x180) have it set and go on to the screen.
        if ((frame & 0x100) == 0) return true;
        put(c, L::menu_active_flag, 1);
        put(c, L::screen_taken_flag, 0);
        put(c, L::menu_flag_b, 1);
        GUEST_GO_ON_OR(recomp::call_guest(c, L::clear_screen_and_centre_pointer, step_return(201)), false);
        GUEST_GO_ON_OR(recomp::call_guest(c, L::frontend_step_436c32, step_return(202)), false);
        put(c, L::menu_flag_b, 0);
        GUEST_GO_ON_OR(repair(203), false);
      }
    }
  }
  if (get(c, L::display_lost_flag) != 0) put(c, L::display_lost_dword_59f452, 1);
  return true;
}

}  // namespace

// Runs one frame and returns the label at which control goes on. A step that comes back elsewhere,
// or the fatal exit after step 125, ends it before the frame counter is advanced.
u32 frame_sequence(CpuState& c) {
  STEP(1, core_step_47ad58);
  put(c, L::frame_buffer_pointer_5d616e, L::frame_buffer_5d617a);
  put(c, L::frame_dword_581b3e, 0);
  put(c, L::frame_byte_4eab2a, 0);
  put(c, L::frame_byte_4eab2b, 0);
  // The draw of step 3 is taken from EAX right after the call and sets the next such frame 0 to
  // 127 ahead: with low bits 0x4D at frame 1000, it is 1077.
  if (get(c, L::random_tick_frame) == get(c, L::frame_counter)) {
    STEP(3, random_second_stream);
    put(c, L::random_tick_frame, (c.eax & 0x7F) + get(c, L::frame_counter));
    put(c, L::random_tick_flag, 1);
  }
  put(c, L::frame_dword_5d3a10, get(c, L::frame_dword_524b70));
  if (get(c, L::frame_byte_56d526) != 0) STEP(5, empty_routine_42f488);
  STEP(6, control_step_42f580);
  STEP(7, control_step_42e1c9);
  put(c, L::frame_byte_58c63a, 0);
  STEP(9, core_step_419f25);
  STEP(10, control_step_42bccc);
  STEP(11, control_step_42bcfc);
  STEP(12, core_step_41a1b1);
  STEP(13, panel_step_44d6d2);
  STEP(14, control_step_42ee29);
  STEP(15, core_step_417fca);
  STEP(16, core_step_4188be);
  put(c, L::frame_byte_4e1555, 0);
  put(c, L::frame_byte_4e1556, 0);
  // Moving each end pointer back to the start of its list empties both lists, which has to come
  // before the steps that fill them and before step 72 draws.
  put(c, L::sprite_draw_list_end, L::sprite_draw_list);
  put(c, L::sprite_clip_list_end, L::sprite_clip_list);
  // Clears all four marks before setting one, so that just the local side is marked: side 2 gives
  // 0, 0, 1, 0. The side must lie in 0 to 3 to stay inside the marks.
  for (u32 side = 0; side < 4; ++side) wr8(c, L::local_side_marks + side, 0);
  wr8(c, L::local_side_marks + get(c, L::local_player_side), 1);
  STEP(18, link_poll_messages);
  SLOT_STEP(19, 10);
  STEP(20, link_poll_messages);
  STEP(21, map_step_4721ba);
  STEP(22, link_poll_messages);
  STEP(23, objdraw_step_442d56);
  STEP(24, effects_step_47e832);
  STEP(25, control_step_42ee94);
  STEP(26, map_step_46dcb9);
  STEP(27, link_poll_messages);
  STEP(28, side_step_45719c);
  STEP(29, level_step_44f405);
  STEP(30, objdraw_step_442e36);
  STEP(31, mapitem_step_448273);
  STEP(32, link_poll_messages);
  STEP(33, level_step_44eecb);
  STEP(34, geometry_step_4717e0);
  STEP(35, core_step_417f85);
  STEP(36, control_step_42d195);

  // The keyboard-idle marker.
  put(c, L::pointer_byte_58c440, get(c, L::pointer_byte_58c441));
  if (get(c, L::pointer_byte_4e1fcb) == 0 && get(c, L::pointer_byte_5b3855) == 0) {
    // Step 37 answers in EAX, so the answer is copied out before the pop gives the registers their
    // old values back.
    recomp::push_all_registers(c);
    STEP(37, is_shift_down);
    const bool shift = c.eax != 0;
    recomp::pop_all_registers(c);
    if (!shift) {
      // In a link game the marker needs at least two sides in play, compared as a signed word;
      // otherwise it needs side_event_value to be 0.
      const bool idle = get(c, L::link_game_active) != 0 ? static_cast<int16_t>(get(c, L::sides_in_play)) >= 2
                                                         : get(c, L::side_event_value) == 0;
      if (idle) put(c, L::drag_command, 4);
    }
  }
  put(c, L::hotspot_poll_byte_575536, 1);
  STEP(38, poll_hotspots);
  if (get(c, L::pointer_byte_4e1fcb) != 0) STEP(39, core_step_419f0d);
  STEP(40, control_step_42cb95);
  STEP(41, empty_check_41b66a);
  STEP(42, control_step_4302d4);
  STEP(43, data_step_4158f6);
  STEP(44, data_step_415954);
  STEP(45, data_step_4159ea);
  STEP(46, data_step_446b3d);
  STEP(47, data_step_415ade);
  STEP(48, data_step_415b96);
  STEP(49, aitask_step_449614);
  STEP(50, action_step_47f5d5);
  STEP(51, run_object_pass);
  STEP(52, ai_step_4776d0);
  STEP(53, screen_step_47e338);
  STEP(54, map_step_4724be);
  STEP(55, control_step_42e5a6);
  STEP(56, route_step_4764a0);
  STEP(57, handler_step_4595aa);
  STEP(58, mapitem_step_4487ee);
  STEP(59, map_step_468ec5);
  STEP(60, effects_step_47f3af);
  STEP(61, impact_step_48187f);
  STEP(62, mover_step_485e85);
  STEP(63, screen_step_473324);
  STEP(64, update_movers);
  STEP(65, run_roamer_pass);
  STEP(66, update_base_damage_marks);
  STEP(67, spawn_level_movers);
  STEP(68, side_step_45702f);
  STEP(69, data_step_44679d);
  put(c, L::frame_byte_56c6fe, 0);
  STEP(71, link_poll_messages);
  STEP(72, draw_sprite_draw_list);
  STEP(73, update_effects);
  STEP(74, shot_step_4819ff);
  STEP(75, control_step_42ee1a);
  STEP(76, shot_step_480d8a);
  STEP(77, update_all_shots);
  STEP(78, level_step_4409ba);
  STEP(79, core_step_4187ed);
  STEP(80, control_step_42cb32);
  STEP(81, side_step_45796a);
  STEP(82, run_side_event_sequences);
  STEP(83, run_structure_sequences);
  STEP(84, handler_step_42013c);
  STEP(85, core_step_41a0e9);
  STEP(86, control_step_42e55d);
  STEP(87, orders_step_441cb4);
  STEP(88, core_step_47b1a7);
  STEP(89, control_step_42d195);
  // The same copy follows step 36: control_step_42d195 runs twice a frame, and each run is
  // followed by it.
  put(c, L::pointer_byte_58c440, get(c, L::pointer_byte_58c441));
  STEP(91, control_step_42cdbd);
  put(c, L::frame_byte_58c464, 1);
  STEP(93, control_step_42ce0a);
  STEP(94, control_step_42d106);
  STEP(95, control_step_430330);
  STEP(96, control_step_430449);
  STEP(97, level_step_44f567);
  SLOT_STEP(98, 28);
  SLOT_STEP(99, 31);
  STEP(100, control_step_42e1f2);
  STEP(101, control_step_42e4eb);
  STEP(102, data_step_447d51);
  STEP(103, data_step_447f22);
  STEP(104, driver_step_416d49);
  STEP(105, control_step_4303a1);
  // This call has a return label of its own instead of a numbered return point, so STEP cannot be
  // used.
  GUEST_CALL_OR(c, L::draw_hidden_message_step, L::hidden_message_return, recomp::body_leave);
  STEP(107, control_step_42c926);
  STEP(108, level_step_44f339);
  STEP(109, control_step_42f45e);
  STEP(110, control_step_42f2e0);
  STEP(111, map_step_472a2e);
  STEP(112, ai_step_4780a6);
  STEP(113, panel_step_44e503);
  STEP(114, control_step_42f621);
  STEP(115, panel_step_44c8fc);
  STEP(116, panel_step_44e390);
  STEP(117, level_step_44fd6c);
  STEP(118, side_step_415f7c);
  STEP(119, map_step_472420);
  STEP(120, step_expiry_countdown);
  STEP(121, control_step_430133);
  STEP(122, level_step_4407fd);
  SLOT_STEP(123, 32);
  STEP(124, call_player_type_handler);
  STEP(125, render_step_46682f);
  // Carry is the failure answer of step 125 and must be tested before another call can change it.
  // The fatal entry does not return, so nothing below runs.
  if (c.cf) return recomp::body_jump_out(c, L::fatal_error_exit_14.address);
  STEP(126, data_step_447276);
  STEP(127, frontend_step_4353ed);
  STEP(128, frontend_step_434d0b);
  STEP(129, frontend_step_434717);
  STEP(130, frontend_step_434243);
  STEP(131, data_step_446e88);
  STEP(132, empty_routine_41b0f5);
  GUEST_CALL_OR(c, L::empty_routine_41b65f, step_return(154), recomp::body_leave);
  if (get(c, L::frame_byte_4e15be) != 0) put(c, L::frame_byte_4e15be, 0);
  STEP(134, data_step_447bc3);
  STEP(135, call_player_type_handler);
  STEP(136, side_step_4135b8);
  STEP(137, link_step_4147bd);
  STEP(138, link_step_4145c1);
  STEP(139, empty_routine_47b394);
  GUEST_CALL_OR(c, L::empty_routine_4406ac, step_return(155), recomp::body_leave);
  STEP(140, side_step_413310);
  STEP(141, run_palette_fade_step);
  if (get(c, L::link_game_active) != 0 && !check_link_display(c)) return body_leave;
  STEP(143, control_step_42bda7);
  STEP(144, control_step_42b632);
  // AL carries the tick count into the next call. When no message is drawn, that is driver slot
  // 23, as the two writes in between leave the registers alone.
  recomp::set_al(c, get(c, L::frame_ticks));
  if (get(c, L::link_game_active) != 0 && get(c, L::two_line_message_state) != 0) STEP(145, draw_two_line_message);
  put(c, L::frame_byte_58c42f, 1);
  put(c, L::frame_byte_58c430, 0);
  SLOT_STEP(147, 23);
  STEP(148, control_step_42bd2d);
  STEP(149, control_step_42edb0);
  // The steps above work with the old frame number, steps 151 to 153 with the new one. Moving this
  // line would shift the frames on which the random tick and the link display check fall.
  put(c, L::frame_counter, get(c, L::frame_counter) + 1);
  STEP(151, link_step_415496);
  STEP(152, control_step_42f48b);
  STEP(153, handle_pointer_scrolling);
  return L::end_of_frame_label;
}

}  // namespace kolv::session
