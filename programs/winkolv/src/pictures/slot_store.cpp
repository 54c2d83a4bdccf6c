// The slot store screen lists the temporary slot set with the front end's
// menu drawing. The chosen temporary file becomes the slot's final file with
// the description of the entry text (an entry that still reads like the
// empty-slot label gets the replacement text), the slot's event log is
// written, and the level's sound and music start again.
//
// The move reads the whole temporary file into the work buffer and writes
// the buffer's full length back under the final name. The file's length is
// asked for first: a file longer than the buffer is noted in the run log and
// only the buffer's length of it is read.
#include "pictures/slot_store.h"

#include <string>

#include "base/run_log.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::guest_return;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 key_escape = 27, key_enter = 13;
constexpr u8 scan_up = 72, scan_down = 80;
constexpr u8 running_press_bits = 0x0E;
constexpr u16 settle_frames = 3;
constexpr u32 page_control_slot = 20;
constexpr u32 description_bytes_replaced = 38;
constexpr u32 longest_file_name = 260;
// The first eight characters of the empty-slot label, "Empty Sl", as two
// little-endian dwords.
constexpr u32 empty_label_first = 0x74706D45, empty_label_second = 0x6C532079;

enum Site : u32 {
  wait_frames = 1,
  page_control,
  first_entry_text,
  copy_page,
  svga_copy,
  scan_slots,
  install_hotspots,
  entry_text,
  key_press,
  highlight,
  fade_step,
  menu_page_a,
  item_text,
  menu_page_b,
  menu_page_c,
  select_previous,
  select_next,
  hotspots,
  show_frame,
  check_choice,
  stop_music,
  stop_effects,
  release_music,
  release_sounds,
  move_file,
  event_log,
  level_sound,
  level_music,
  prepared_music,
  music_section,
  second_music_section,
  game_hotspots,
};

enum MoveSite : u32 {
  load_file = 1,
  write_file,
};

std::string guest_name(CpuState& c, u32 address) {
  std::string out;
  for (u32 i = 0; i < longest_file_name; ++i) {
    const u8 byte = rd8(c, address + i);
    if (byte == 0) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

// One int 21h function with AX and the registers set by the caller.
void dos_call(CpuState& c, u16 ax) {
  recomp::set_ax(c, ax);
  recomp::raise_software_interrupt(c, 0x21);
}

// The temporary file into the work buffer. A file that opens and fits, or
// one that doesn't open (the whole-file load ends the game on it), goes
// through the whole-file load as the game reads it; a longer one is read up
// to the buffer's end.
[[nodiscard]] bool read_temporary_file(CpuState& c, u32 buffer) {
  using L = Dos;
  constexpr recomp::Routine self = L::move_game_file_into_slot;
  constexpr u32 size = L::slot_file_block_size;
  c.edx = L::temp_slot_file_name;
  dos_call(c, 0x3D00);
  if (c.cf == 0) {
    const u16 handle = recomp::ax(c);
    c.ebx = handle, c.ecx = 0, c.edx = 0;
    dos_call(c, 0x4202);  // DX:AX = the length
    const bool known = c.cf == 0;
    const u32 length = u32{recomp::dx(c)} << 16 | recomp::ax(c);
    if (!known || length > size) {
      const std::string name = guest_name(c, L::temp_slot_file_name);
      recomp::write_run_log_line(known ? "the saved game " + name + " holds " + std::to_string(length) +
                                             " bytes, more than the " + std::to_string(size) +
                                             " of the work buffer: only the first " + std::to_string(size) +
                                             " are moved"
                                       : "the length of the saved game " + name + " can't be told: at most " +
                                             std::to_string(size) + " bytes are moved");
      c.ebx = handle, c.ecx = 0, c.edx = 0;
      dos_call(c, 0x4200);
      c.ebx = handle, c.ecx = size, c.edx = buffer;
      recomp::set_ah(c, 0x3F);
      recomp::raise_software_interrupt(c, 0x21);
      c.ebx = handle;
      recomp::set_ah(c, 0x3E);
      recomp::raise_software_interrupt(c, 0x21);
      return true;
    }
    c.ebx = handle;
    recomp::set_ah(c, 0x3E);
    recomp::raise_software_interrupt(c, 0x21);
  }
  c.eax = 0;
  c.edx = L::temp_slot_file_name;
  c.ebx = buffer;
  c.ecx = size;
  GUEST_CALL_OR(c, L::load_whole_data_file_dos, return_point(self, load_file), false);
  return true;
}

}  // namespace

// AL = slot (its low four bits), ESI = the description: the slot's
// temporary file gets the description's first 38 bytes after its format
// byte, is written whole under the final name and removed. AL comes back as
// the slot digit. A slot past 9 gives a digit among ':' to '?', which DOS
// takes in no file name: the file functions refuse it, and the load of the
// temporary file ends the game on its own error path.
void move_game_file_into_slot(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::move_game_file_into_slot;
  recomp::function_entry(c, self);
  recomp::set_al(c, static_cast<u8>((recomp::al(c) & 0x0F) | 0x30));
  put(c, L::temp_slot_file_digit, recomp::al(c));
  const u32 description = c.esi;
  recomp::push_all_registers(c);
  const u32 buffer = get(c, L::slot_file_work_buffer);
  if (!read_temporary_file(c, buffer)) return;
  for (u32 i = 0; i < description_bytes_replaced; ++i) wr8(c, buffer + 1 + i, rd8(c, description + i));
  c.eax = L::final_slot_file_name;
  c.ebx = buffer;
  c.ecx = L::slot_file_block_size;
  GUEST_CALL(c, L::write_whole_file_dos, return_point(self, write_file));
  c.edx = L::temp_slot_file_name;
  dos_call(c, 0x4100);  // its result isn't looked at
  recomp::pop_all_registers(c);
  guest_return(c);
}

namespace {

// The screen's frames until Enter or a finished OK press takes the choice
// (true in `accepted`), or Esc or the Cancel button ends it.
[[nodiscard]] bool run_frames(CpuState& c, bool& accepted) {
  using L = Dos;
  constexpr recomp::Routine self = L::run_slot_store_screen;
  for (;;) {
    GUEST_CALL_OR(c, L::take_key_press, return_point(self, key_press), false);
    put(c, L::chooser_key_char, recomp::al(c));
    put(c, L::chooser_key_scan, recomp::ah(c));
    put(c, L::menu_pass_flag, 0);
    c.eax = 72, c.ebx = 41, c.ecx = 6353;
    GUEST_CALL_OR(c, L::draw_menu_highlight, return_point(self, highlight), false);
    GUEST_CALL_OR(c, L::run_palette_fade_step, return_point(self, fade_step), false);
    GUEST_CALL_OR(c, L::draw_menu_page_107e46c, return_point(self, menu_page_a), false);
    GUEST_CALL_OR(c, L::draw_menu_item_text, return_point(self, item_text), false);
    GUEST_CALL_OR(c, L::draw_menu_page_107ea19, return_point(self, menu_page_b), false);
    GUEST_CALL_OR(c, L::draw_menu_page_107eb06, return_point(self, menu_page_c), false);

    bool take = false;
    const u8 key = get(c, L::chooser_key_char);
    if (key == key_escape) return true;
    if (key == key_enter) {
      take = true;
    } else {
      if (get(c, L::chooser_key_scan) == scan_up)
        GUEST_CALL_OR(c, L::menu_select_previous, return_point(self, select_previous), false);
      else if (get(c, L::chooser_key_scan) == scan_down)
        GUEST_CALL_OR(c, L::menu_select_next, return_point(self, select_next), false);
      GUEST_CALL_OR(c, L::poll_hotspots, return_point(self, hotspots), false);
      c.eax = 0;
      GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_point(self, show_frame)), false);
      const u8 cancel = get(c, L::chooser_cancel_state);
      if (cancel != 0 && (cancel & running_press_bits) == 0) return true;
      const u8 ok = get(c, L::chooser_ok_state);
      take = ok != 0 && (ok & running_press_bits) == 0;
    }
    if (take) {
      recomp::set_al(c, get(c, L::chooser_selected));
      GUEST_CALL_OR(c, L::check_slot_choice, return_point(self, check_choice), false);
      recomp::wr16(c, L::last_key_state_word + get(c, L::keyboard_block_offset), 0);
      if (c.cf == 0) {
        accepted = true;
        return true;
      }
      put(c, L::chooser_ok_state, 0);
    }
    recomp::service_check(c);
  }
}

// The choice taken: the music stopped where it plays, the file moved, the
// slot's event log written, the level's sound and music started again.
[[nodiscard]] bool store_chosen_slot(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::run_slot_store_screen;
  c.esi = L::chooser_entry_text;
  if (get(c, L::empty_label_kept) == 0 && rd32(c, L::chooser_entry_text) == empty_label_first &&
      rd32(c, L::chooser_entry_text + 4) == empty_label_second)
    c.esi = get(c, L::empty_label_replacement);
  const bool music = get(c, L::music_on_flag) != 0;
  if (music) {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::stop_all_music_sequences_dos, return_point(self, stop_music), false);
    GUEST_CALL_OR(c, L::stop_all_sound_effects_dos, return_point(self, stop_effects), false);
    GUEST_CALL_OR(c, L::release_all_music_sequences_dos, return_point(self, release_music), false);
    GUEST_CALL_OR(c, L::release_all_sound_requests, return_point(self, release_sounds), false);
    recomp::pop_all_registers(c);
  }
  recomp::set_ax(c, get(c, L::chooser_selected));
  GUEST_CALL_OR(c, L::move_game_file_into_slot, return_point(self, move_file), false);
  recomp::set_al(c, get(c, L::chooser_selected));
  GUEST_CALL_OR(c, L::write_event_log_file, return_point(self, event_log), false);
  GUEST_CALL_OR(c, L::play_level_sound, return_point(self, level_sound), false);
  c.eax = 0;
  GUEST_CALL_OR(c, L::start_level_music, return_point(self, level_music), false);
  if (get(c, L::music_on_flag) != 0) {
    // The prepared music, played from its start.
    GUEST_CALL_OR(c, L::start_selected_music, return_point(self, prepared_music), false);
    c.eax = 0, c.edx = 0xFFFFFFFF;
    GUEST_CALL_OR(c, L::select_music_section_dos, return_point(self, music_section), false);
    const u32 section = get(c, L::level_music_section);
    if (section != 0) {
      c.eax = 0, c.ebx = 1, c.edx = section;
      GUEST_CALL_OR(c, L::select_music_section_dos, return_point(self, second_music_section), false);
    }
  }
  return true;
}

}  // namespace

// CF=0 after a move, CF=1 when cancelled; every register kept.
void run_slot_store_screen(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::run_slot_store_screen;
  recomp::function_entry(c, self);
  put(c, L::slot_store_screen_active, 1);
  recomp::push_all_registers(c);
  put(c, L::pointer_image, 0);
  put(c, L::display_live_flag, 0);
  c.esp -= 2;
  recomp::wr16(c, c.esp, recomp::cx(c));
  recomp::set_cx(c, settle_frames);
  GUEST_CALL(c, L::wait_display_frames, return_point(self, wait_frames));
  recomp::set_cx(c, recomp::rd16(c, c.esp));
  c.esp += 2;
  CALL_SLOT(L, c, page_control_slot, return_point(self, page_control));
  put(c, L::pointer_background_saved, 0);

  put(c, L::chooser_selected, 0);
  put(c, L::chooser_top_row, 0);
  recomp::set_al(c, 0);
  GUEST_CALL(c, L::load_chooser_entry_text, return_point(self, first_entry_text));
  if (get(c, L::high_resolution_flag) == 0) {
    GUEST_CALL(c, L::copy_page_through_driver, return_point(self, copy_page));
  } else {
    c.eax = L::slot_store_base_picture;
    GUEST_CALL(c, L::blit_to_banked_svga, return_point(self, svga_copy));
  }
  put(c, L::display_live_flag, 1);
  put(c, L::use_temp_slot_set, 1);
  put(c, L::chooser_no_level_letter, 0);
  GUEST_CALL(c, L::scan_temp_save_slots, return_point(self, scan_slots));
  c.esi = L::slot_store_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, return_point(self, install_hotspots));
  put(c, L::chooser_highlight_all, 0);
  recomp::set_al(c, get(c, L::chooser_selected));
  GUEST_CALL(c, L::load_chooser_entry_text, return_point(self, entry_text));
  put(c, L::chooser_cancel_state, 0);
  put(c, L::chooser_ok_state, 0);

  bool accepted = false;
  if (!run_frames(c, accepted)) return;
  if (accepted && !store_chosen_slot(c)) return;

  recomp::pop_all_registers(c);
  put(c, L::use_temp_slot_set, 0);
  GUEST_CALL(c, L::set_game_screen_hotspots, return_point(self, game_hotspots));
  put(c, L::slot_store_screen_active, 0);
  c.cf = accepted ? 0 : 1;
  guest_return(c);
}

// The front end's request byte, set when no key was taken this frame.
template <class L>
void set_menu_request_if_clear(CpuState& c) {
  recomp::function_entry(c, L::set_menu_request_if_clear);
  if (get(c, L::menu_pass_flag) == 0) put(c, L::menu_request_flag, 1);
  guest_return(c);
}

// Clears the pointer's press latch and marks the key as taken; the Windows
// copy only while neither of its two blocking dwords is set.
template <class L>
void arm_menu_key_flag(CpuState& c) {
  recomp::function_entry(c, L::arm_menu_key_flag);
  if constexpr (!L::is_dos) {
    if (get(c, L::map_input_pair_dword) != 0 || get(c, L::pause_block_58c4e5) != 0) return guest_return(c);
  }
  put(c, L::pointer_press_latch, 0);
  put(c, L::menu_pass_flag, 1);
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_menu_request_if_clear)
KOLV_FOR_BOTH_RELEASES(arm_menu_key_flag)

}  // namespace kolv
