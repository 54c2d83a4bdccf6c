// The save menu. The player picks one of the ten save slots, may type a
// description for the game, and saves with Enter or the right button; a used
// slot is overwritten only after a Yes. A slot whose description still is
// the untouched empty-slot text gets the default description. After a failed
// write the DOS release deletes the file the writer used, both show a
// message box and set the slot files up again. CF = 1: the player backed
// out; CF = 0: saved (also after a failed write), quit confirmed or an exit
// requested.
#include "display_driver/driver.h"
#include "front_end_menus/load_save_menus.h"
#include "front_end_menus/load_save_steps.h"

namespace kolv {

using namespace load_save;
using recomp::guest_return;
using recomp::pop_all_registers;
using recomp::push_all_registers;

namespace {

// The first eight bytes of the game's empty-slot text, "Empt" and "y Sl".
constexpr u32 empty_text_first = 0x74706d45, empty_text_second = 0x6c532079;
// Function number for AH at INT 21h. DOS takes the path from the address in EDX, which is why
// after_failed_write loads that register first.
constexpr u8 dos_delete_file = 0x41;
// Given as the section in the first of the two selections in restart_music; as a signed number it
// is -1.
constexpr u32 no_section = 0xFFFFFFFF;

// Numbers of the call sites inside save_game_menu, from layout = 1 to resume_section = 30. at()
// turns them into guest return addresses, so a name inserted in the middle shifts all later
// numbers and with them the addresses of those calls. Both releases share the numbering, even
// where only one makes the call, as with failed_write.
enum Site : u32 {
  layout = 1,
  headers,
  install,
  fetch,
  key,
  frame,
  fade_step,
  list,
  field,
  typing,
  cursor,
  ctrl_key,
  quit_box,
  install_again,
  cursor_up,
  cursor_down,
  poll,
  show,
  leave_list,
  overwrite,
  stop_music,
  deselect,
  tracked,
  save,
  failed_write,
  message_box,
  slot_files,
  play_music,
  first_section,
  resume_section,
};

template <class L>
constexpr u32 at(Site s) {
  // The helpers below are parts of one guest routine, so their calls also use return points of
  // save_game_menu and not of their own.
  return recomp::return_point(L::save_game_menu, s);
}

// How the frame loop ended. unwound means that a guest call did not come back normally: each
// caller then returns at once and leaves the registers and the guest stack alone.
enum class Exit { unwound, cancel, quit, saved };

// After a failed write: the file deleted (DOS), the message box, the slot
// files set up again.
template <class L>
[[nodiscard]] bool after_failed_write(CpuState& c) {
  c.edx = get(c, L::save_file_name_ptr);
  if constexpr (L::is_dos) {
    recomp::set_ah(c, dos_delete_file);
    recomp::raise_software_interrupt(c, 0x21);
  } else {
    GUEST_CALL_OR(c, L::empty_shim_42122d, at<L>(failed_write), false);
  }
  GUEST_CALL_OR(c, L::menu_input_loop_ok, at<L>(message_box), false);
  GUEST_CALL_OR(c, L::prepare_save_slots, at<L>(slot_files), false);
  return true;
}

// Starts the music, selects no_section, then the stored section if there is one. DOS passes the
// arguments in EAX, EDX and EBX, Windows in the same order on the stack. With a stored section of
// 5 the selections are (0, 0xFFFFFFFF, 0) and (0, 5, 1); with 0 the second is left out.
template <class L>
[[nodiscard]] bool restart_music(CpuState& c) {
  if constexpr (L::is_dos) {
    c.eax = 0;
    GUEST_CALL_OR(c, L::play_music_sequence_dos, at<L>(play_music), false);
    c.eax = 0;
    c.edx = no_section;
    c.ebx = 0;
    GUEST_CALL_OR(c, L::select_music_section_dos, at<L>(first_section), false);
    c.eax = 0;
    c.ebx = 1;
    c.edx = get(c, L::music_resume_section);
    if (c.edx != 0) GUEST_CALL_OR(c, L::select_music_section_dos, at<L>(resume_section), false);
  } else {
    push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_selected_music_win, {0}, at<L>(play_music)), false);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_music_section_win, {0, no_section, 0}, at<L>(first_section)),
                   false);
    const u32 section = get(c, L::music_resume_section);
    if (section != 0)
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_music_section_win, {0, section, 1}, at<L>(resume_section)),
                     false);
    pop_all_registers(c);
  }
  return true;
}

// Enter or the right button: the overwrite question for a used slot, then
// the save. `again` when the player kept the slot and the screen goes on.
template <class L>
Exit save_into_slot(CpuState& c, bool& again) {
  again = false;
  recomp::set_al(c, get(c, L::selected_slot));
  if (!recomp::call_guest(c, L::confirm_overwrite_slot, at<L>(overwrite))) return Exit::unwound;
  // CF = 1 means the player keeps the old save. It is copied at once because later steps share the
  // flag.
  const bool keep = c.cf;
  forget_last_key<L>(c);
  if (keep) {
    // Without this, a right click that raised the question could count again in the next frame.
    // The value returned here carries no meaning, since the caller looks at `again` first.
    put(c, L::right_button_countdown, 0);
    again = true;
    return Exit::saved;
  }
  put(c, L::description_entry_active, 0);
  recomp::set_al(c, get(c, L::selected_slot));
  c.esi = L::description_buffer;
  // Both the edited flag and the first eight bytes decide. Text the player has edited is kept even
  // if it still begins with "Empty Sl"; unedited text from a used slot is kept because its bytes
  // differ.
  if (get(c, L::description_edited) == 0 && recomp::rd32(c, c.esi) == empty_text_first &&
      recomp::rd32(c, c.esi + 4) == empty_text_second)
    c.esi = get(c, L::default_description_ptr);
  put(c, L::save_description_ptr, c.esi);
  if (get(c, L::music_on_flag) != 0) {
    if constexpr (L::is_dos) {
      // AL already holds the slot number for save_game, so EAX has to survive the music call.
      recomp::push32(c, c.eax);
      c.eax = 0;
      if (!recomp::call_guest(c, L::stop_music_sequence_dos, at<L>(stop_music))) return Exit::unwound;
      c.eax = recomp::pop32(c);
    } else {
      push_all_registers(c);
      c.eax = 0;
      if (!recomp::call_guest_cdecl(c, L::stop_and_unload_music, {0}, at<L>(stop_music))) return Exit::unwound;
      pop_all_registers(c);
    }
  }
  push_all_registers(c);
  if (!recomp::call_guest(c, L::deselect_current_object, at<L>(deselect))) return Exit::unwound;
  if (!recomp::call_guest(c, L::clear_tracked_object, at<L>(tracked))) return Exit::unwound;
  pop_all_registers(c);
  // AL still holds the slot and AH is cleared, so slot 3 arrives as AX = 0x0003.
  recomp::set_ah(c, 0);
  if (!recomp::call_guest(c, L::save_game, at<L>(save))) return Exit::unwound;
  // CF from save_game reports a failed write. Afterwards the flow is the same as after a good one:
  // the music restarts and the menu closes as saved.
  if (c.cf && !after_failed_write<L>(c)) return Exit::unwound;
  if (get(c, L::music_on_flag) != 0 && !restart_music<L>(c)) return Exit::unwound;
  return Exit::saved;
}

template <class L>
Exit run_frames(CpuState& c) {
  // One pass is one frame: read a key, draw, let the description field take the key, then act on
  // it.
  for (;;) {
    if (!recomp::call_guest(c, L::read_menu_key, at<L>(key))) return Exit::unwound;
    // The calls below reuse EAX, so character and scan code are kept in guest memory and read back
    // after the drawing.
    put(c, L::menu_key_char, recomp::al(c));
    put(c, L::menu_key_scan, recomp::ah(c));
    put(c, L::hotspot_handled_flag, 0);
    c.eax = frame_x;
    c.ebx = frame_y;
    c.ecx = L::save_title_image;
    if (!recomp::call_guest(c, L::draw_menu_highlight, at<L>(frame))) return Exit::unwound;
    if (!recomp::call_guest(c, L::run_palette_fade_step, at<L>(fade_step))) return Exit::unwound;
    if (!recomp::call_guest(c, L::draw_save_slot_list, at<L>(list))) return Exit::unwound;
    if (!recomp::call_guest(c, L::draw_menu_item_text, at<L>(field))) return Exit::unwound;
    if (!recomp::call_guest(c, L::edit_slot_description_key, at<L>(typing))) return Exit::unwound;
    if (!recomp::call_guest(c, L::draw_text_cursor, at<L>(cursor))) return Exit::unwound;
    const u8 key = get(c, L::menu_key_char);
    recomp::set_al(c, key);
    const u8 delay = get(c, L::menu_input_delay);
    // While the delay runs, the frame is drawn and typing handled, but Escape, Enter, the hot
    // spots and the buttons are skipped. A delay of 3 skips three passes and the fourth acts.
    if (delay != 0) {
      put(c, L::menu_input_delay, static_cast<u8>(delay - 1));
      recomp::service_check(c);
      continue;
    }
    if (key == key_escape) return Exit::cancel;
    bool choose = key == key_enter;
    if (!choose && key == key_quit) {
      bool ctrl = false;
      if (!quit_key_counts<L>(c, at<L>(ctrl_key), ctrl)) return Exit::unwound;
      if (ctrl) {
        // The flag is cleared before the question and set only on a Yes (CF = 1). After a No the
        // pass goes on as for an ordinary key.
        put(c, L::quit_confirmed_flag, 0);
        if (!recomp::call_guest(c, L::menu_input_loop, at<L>(quit_box))) return Exit::unwound;
        if (c.cf) {
          put(c, L::quit_confirmed_flag, 1);
          return Exit::quit;
        }
      }
    }
    if (!choose) {
      recomp::push32(c, c.eax);
      c.esi = L::save_menu_hotspots;
      // Installed again before each poll, so that poll_hotspots works on this menu's list whatever
      // a box has left behind.
      if (!recomp::call_guest(c, L::set_hotspot_list, at<L>(install_again))) return Exit::unwound;
      c.eax = recomp::pop32(c);
      const u8 scan = get(c, L::menu_key_scan);
      if (scan == scan_up) {
        if (!recomp::call_guest(c, L::slot_cursor_up_one, at<L>(cursor_up))) return Exit::unwound;
      } else if (scan == scan_down) {
        if (!recomp::call_guest(c, L::slot_cursor_down_one, at<L>(cursor_down))) return Exit::unwound;
      }
      if (!recomp::call_guest(c, L::poll_hotspots, at<L>(poll))) return Exit::unwound;
      c.eax = 0;
      if (!call_slot<L>(c, slot::show_screen, at<L>(show))) return Exit::unwound;
      if (get(c, L::menu_exit_request) != 0) return Exit::cancel;
      // The left button is tested first, so if both buttons act in one frame the menu closes
      // without saving.
      if (button_acts(get(c, L::left_button_countdown))) return Exit::cancel;
      choose = button_acts(get(c, L::right_button_countdown));
    }
    if (choose) {
      bool again = false;
      const Exit e = save_into_slot<L>(c, again);
      if (!again) return e;
    }
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void save_game_menu(CpuState& c) {
  recomp::function_entry(c, L::save_game_menu);
  push_all_registers(c);
  GUEST_CALL(c, L::load_menu_hotspot_layout, at<L>(layout));
  put(c, L::pointer_image, 0);
  put(c, L::menu_input_delay, first_frames_ignored);
  put(c, L::hide_slot_codes, 0);
  put(c, L::menu_exit_request, 0);
  put(c, L::level_list_mode, 0);
  GUEST_CALL(c, L::read_slot_headers, at<L>(headers));
  c.esi = L::save_menu_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, at<L>(install));
  put(c, L::hide_slot_cursor, 0);
  put(c, L::selected_slot, 0);
  put(c, L::first_shown_slot, 0);
  recomp::set_al(c, get(c, L::selected_slot));
  GUEST_CALL(c, L::fetch_list_entry_text, at<L>(fetch));
  // Cleared last before the loop, so that presses from before the menu or during its setup do not
  // count.
  put(c, L::left_button_countdown, 0);
  put(c, L::right_button_countdown, 0);
  const Exit e = run_frames<L>(c);
  switch (e) {
    case Exit::unwound:
      return;
    case Exit::cancel:
    case Exit::quit:
      c.esi = main_menu_list<L>();
      GUEST_CALL(c, L::set_hotspot_list, at<L>(leave_list));
      pop_all_registers(c);
      // Exit::cancel also covers an exit request, so the request flag is read again. Escape with
      // the flag at 0 gives CF = 1; a request or a confirmed quit gives CF = 0.
      c.cf = e == Exit::cancel && get(c, L::menu_exit_request) == 0;
      return guest_return(c);
    case Exit::saved:
      pop_all_registers(c);
      c.cf = false;
      return guest_return(c);
  }
}

// The template's body is in this source file, so the Dos and Win instantiations that
// registration.cpp takes the address of have to be produced here.
KOLV_FOR_BOTH_RELEASES(save_game_menu)

}  // namespace kolv
