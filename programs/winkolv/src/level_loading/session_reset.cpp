// The start values of a game session: the event log switched off and the
// first 2048 bytes of its entries cleared, and counters, flags and
// selection words of several modules back to 0, 0xFFFF, 26 or 50. The
// globals belong to their modules; this list is the whole of the routine.
#include "level_loading/level_data.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u32 cleared_entry_dwords = 512;
constexpr u32 ambient_record_y = 4;  // the second dword of an ambient sprite record
constexpr u16 no_scroll_target = 0xFFFF;
constexpr u16 prompt_line_start = 26;
constexpr u16 no_prompt_word = 0xFFFF;
constexpr u32 recording_word_off = 0xFFFFFFFF;
constexpr i32 rating_start = 50;

// One store of the list: its width in bytes, its address and its value.
struct Store {
  u32 width, address, value;
};

// The width comes from the global's own type, so a change of that type in the layout changes the
// store with it.
template <class T>
constexpr Store store(recomp::Global<T> g, u32 value) {
  return {sizeof(T), g.address, value};
}

// For globals that each release declares under its own name. Both must have the same type T, since
// one width serves whichever is chosen.
template <class T>
constexpr Store store_in(recomp::Global<T> dos, recomp::Global<T> win, bool is_dos, u32 value) {
  return store(is_dos ? dos : win, value);
}

template <class L>
void write(CpuState& c, const Store& s) {
  recomp::write_guest_memory(c, s.address, s.width, s.value);
}

}  // namespace

// Runs the stores strictly in order: pointer and event log, the Windows group, the first list, the
// DOS hook, then the last list. Address and width come from the layout, so one body serves both
// releases.
template <class L>
void reset_session_state(CpuState& c) {
  constexpr recomp::Routine self = L::reset_session_state;
  recomp::function_entry(c, self);
  constexpr bool dos = L::is_dos;
  write<L>(c, store(L::pointer_image, 0));
  write<L>(c, store(L::event_log_state, 0));
  // The registers are set as for a string fill of 512 dwords, and afterwards left as it leaves
  // them: EDI 2048 bytes further on and ECX at 0.
  c.edi = L::event_log_entries;
  c.eax = 0;
  c.ecx = cleared_entry_dwords;
  recomp::fill_guest(c, c.edi, 0, 4 * cleared_entry_dwords);
  c.edi += 4 * cleared_entry_dwords;
  c.ecx = 0;

  // These stores exist in the Windows instantiation alone; the condition is settled at compile
  // time, so the DOS one does not compile them.
  if constexpr (!dos) {
    constexpr Store windows_stores[] = {
        store(L::map_input_pair_dword, 0), store(L::pause_block_58c4e5, 0),  store(L::third_question_answer, 0),
        store(L::second_question_answer, 0), store(L::level_end_request, 0), store(L::elimination_end_flag, 0),
        store(L::drag_active, 0),          store(L::drag_press_pending, 0), store(L::view_drag_aux_flag, 0),
        store(L::view_drag_flag, 0),       store(L::button_release_events, 0), store(L::previous_mouse_buttons, 0),
        store(L::polled_pointer_position, 0),
    };
    for (const Store& s : windows_stores) write<L>(c, s);
  }

  // The ambient sprite entries give their width by hand because their addresses are plain numbers
  // without a type. For both records the first two dwords are cleared and the rest is left alone.
  constexpr Store first_stores[] = {
      {4, L::ambient_sprite_a, 0},
      {4, L::ambient_sprite_a + ambient_record_y, 0},
      {4, L::ambient_sprite_b, 0},
      {4, L::ambient_sprite_b + ambient_record_y, 0},
      store(L::event_log_recording_word, recording_word_off),
      store(L::ambient_spawn_pause, 0),
      store(L::display_live_flag, 0),
      store(L::structure_draw_byte_4e15b7, 0),
      store_in(L::pointer_extra_image, L::pointer_extra_image_win, dos, 0),
      store(L::pointer_in_view, 0),
      store(L::selected_group_state, 0),
      store(L::mouse_buttons, 0),
      store(L::session_start_byte, 0),
  };
  for (const Store& s : first_stores) write<L>(c, s);
  // The hook's place between the lists matters: it runs with the pointer and button state already
  // cleared, but before the scroll target, message and gate values below are reset.
  if constexpr (dos) GUEST_CALL(c, L::view_move_hook, return_point(self, 1));

  // Most of these go to 0. The exceptions are the scroll target and two prompt words at 0xFFFF,
  // the word that starts at 26 and the rating at 50.
  constexpr Store last_stores[] = {
      store(L::scroll_target_x, no_scroll_target),
      store_in(L::small_global_b, L::small_global_b_win, dos, 0),
      store(L::order_marker_countdown, 0),
      store_in(L::small_global_d, L::small_global_d_win, dos, prompt_line_start),
      store_in(L::small_global_c, L::small_global_c_win, dos, 0),
      store_in(L::small_global_e, L::small_global_e_win, dos, no_prompt_word),
      store_in(L::small_global_f, L::small_global_f_win, dos, no_prompt_word),
      store(L::map_input_lock, 0),
      store(L::eliminated_side, 0),
      store(L::current_message_index, 0),
      store(L::message_display_timer, 0),
      store(L::pending_side_end_order, 0),
      store(L::pending_leave_notice, 0),
      store(L::link_byte_581b76, 0),
      store(L::gate_step, 0),
      store(L::gate_word_d, 0),
      store(L::gate_frame, 0),
      store(L::gate_word_c, 0),
      store(L::rating_accumulator, static_cast<u32>(rating_start)),
  };
  for (const Store& s : last_stores) write<L>(c, s);
  // The routine ends with EAX at 0, the zero flag set and carry clear, whatever the DOS hook left
  // in them.
  c.eax = 0;
  c.zf = 1;
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reset_session_state)

}  // namespace kolv
