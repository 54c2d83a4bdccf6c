// Routines of the session's neighbourhood: cut-scene movies, the camera
// shift for the display mode, leaving the game with a message, releasing an
// object from its structure, the text-line entry, the player-type handler
// and the session record block.
#include "data_files/session_support.h"

#include "data_files/common.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace field = object_field;

// Carries out session routines on an emulated set of registers and guest memory, choosing DOS or
// Windows behaviour at compile time through L. The largest group plays a cut-scene movie: four
// steps build the file path, the sound is restarted at a higher rate, the movie runs, and the
// sound is restarted at the lower rate with the volume applied again. The path steps share the
// cursor movie_path_end and must run in order, since each writes where the one before stopped. The
// other routines are independent of one another. Arguments and results travel in registers, flags
// and guest variables, so a changed register is visible to the caller.
constexpr u32 movie_stem_limit = 8;
// Longest folder name copied, in bytes. With the backslash, 2 prefix bytes, 8 name bytes and 4
// extension bytes a DOS path takes at most 47 bytes; a Windows path has no folder and takes at
// most 14.
constexpr u32 movie_folder_limit = 32;
// Written over an object's structure pointer once it has been released. It is not zero, so a test
// for a null pointer does not recognise a released object.
constexpr u32 structure_released_mark = 8324;

// Restarts the sound at `rate` samples a second (DOS: shut down, memory,
// start-up with the game timer at 70 Hz; Windows: the same values to empty
// stubs with the registers saved).
template <class L>
[[nodiscard]] bool restart_sound(CpuState& c, u32 rate, u32 first_call_site) {
  // The three calls use consecutive call-site numbers, so the restart before the movie takes 7 to
  // 9 and the one after it 13 to 15. The numbers 10 to 12 and 16 belong to play_cut_scene_movie
  // itself.
  auto at = [&](u32 k) { return recomp::return_point(L::play_cut_scene_movie, first_call_site + k); };
  const u32 area = get(c, L::sample_memory_address), length = get(c, L::sample_memory_length);
  if constexpr (L::is_dos) {
    GUEST_GO_ON_OR(recomp::call_guest(c, L::shut_down_sound_dos, at(0)), false);
    c.eax = area, c.edx = length;
    GUEST_GO_ON_OR(recomp::call_guest(c, L::init_sound_manager_dos, at(1)), false);
    c.eax = rate, c.edx = 70, c.ebx = sound_timer_tick_address<L>();
    recomp::set_cx(c, c.selectors[recomp::seg_cs]);
    return recomp::call_guest(c, L::start_up_sound_dos, at(2));
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::empty_hook, {}, at(0)), false);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::empty_hook, {area, length}, at(1)), false);
    recomp::set_cx(c, 0x2B);
    GUEST_GO_ON_OR(
        recomp::call_guest_cdecl(c, L::return_zero_stub, {rate, 70, sound_timer_tick_address<L>(), c.ecx}, at(2)), false);
    recomp::pop_all_registers(c);
    return true;
  }
}

}  // namespace

// EAX, EBX and ECX select the movie and are read only in append_movie_name, so they must come
// through the earlier calls unchanged; that is why the first calls are wrapped in a register save.
// With movies disabled the routine returns before touching anything.
template <class L>
void play_cut_scene_movie(CpuState& c) {
  recomp::function_entry(c, L::play_cut_scene_movie);
  auto at = [](u32 call_site) { return recomp::return_point(L::play_cut_scene_movie, call_site); };
  if (get(c, L::movies_enabled) == 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::release_time_slice, at(1));
    GUEST_CALL(c, L::scaled_screen_entry, at(2));
  } else {
    GUEST_CALL(c, L::empty_hook, at(1));
  }
  recomp::pop_all_registers(c);
  put(c, L::presentation_base, c.eax);
  GUEST_CALL(c, L::begin_movie_path, at(3));
  GUEST_CALL(c, L::append_language_prefix, at(4));
  GUEST_CALL(c, L::append_movie_name, at(5));
  GUEST_CALL(c, L::append_movie_extension, at(6));
  // A false result means a guest call inside did not go on, so this routine also stops at once,
  // without the normal guest return.
  if (!restart_sound<L>(c, 22050, 7)) return;

  // On Windows these are still the caller's values, because the restart saved all registers. On
  // DOS they are whatever the sound start-up left.
  const u32 eax = c.eax, ebx = c.ebx;
  c.eax = L::movie_path;
  c.ebx = 18000;
  // The sum is cut to a byte, so an adjustment byte can act as a negative number: setting 100 with
  // 0xF6 gives 90. Setting 5 with 0xF6 gives 251, which has bit 7 set, and 1 is passed instead.
  // The adjustment was stored by append_movie_name, which therefore has to run first.
  const u8 volume = static_cast<u8>(get(c, L::sound_effects_volume_setting) + get(c, L::movie_volume_adjust));
  c.ecx = (volume & 0x80) ? 1 : volume;
  c.edx = get(c, L::movie_playback_option);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::play_movie_dos, at(10));
  } else {
    GUEST_CALL(c, L::play_movie_win, at(10));
  }
  c.eax = eax, c.ebx = ebx;

  GUEST_CALL(c, L::set_black_palette, at(11));
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::stop_all_sound_effects_dos, at(12));
  } else {
    GUEST_CALL(c, L::stop_all_sound_effects_win, at(12));
  }
  if (!restart_sound<L>(c, 11025, 13)) return;
  // Follows the second restart so that the volume settings reach the newly started sound.
  GUEST_CALL(c, L::apply_volume_settings, at(16));
  // Only Windows gives EAX and EBX back here; on DOS they stay as the last calls left them.
  if constexpr (!L::is_dos) c.eax = eax, c.ebx = ebx;
  recomp::guest_return(c);
}

// Starts the path at the beginning of the buffer and sets the cursor for the steps that follow.
// DOS copies the folder up to its zero byte or 32 bytes and adds a backslash, even after an empty
// name; Windows writes nothing. No terminator is stored, as the next step writes at the cursor.
template <class L>
void begin_movie_path(CpuState& c) {
  recomp::function_entry(c, L::begin_movie_path);
  u32 end = L::movie_path;
  if constexpr (L::is_dos) {
    for (u32 i = 0; i < movie_folder_limit; ++i) {
      const u8 byte = rd8(c, L::movie_folder_name + i);
      if (byte == 0) break;
      wr8(c, end++, byte);
      recomp::service_check(c);
    }
    wr8(c, end++, '\\');
  }
  put(c, L::movie_path_end, end);
  recomp::guest_return(c);
}

// Languages count from 1, hence the minus 1: language 3 takes the letter at offset 2. A value of 0
// would read the byte before the table.
template <class L>
void append_language_prefix(CpuState& c) {
  recomp::function_entry(c, L::append_language_prefix);
  const u32 end = get(c, L::movie_path_end);
  wr8(c, end, rd8(c, L::language_letters + get(c, L::game_language) - 1));
  wr8(c, end + 1, '_');
  put(c, L::movie_path_end, end + 2);
  recomp::guest_return(c);
}

// Follows three levels of pointers, indexed by EBX, then ECX, then EAX, to the movie's record. A
// slot holding -1 is empty, and the search moves to the next of four slots, wrapping round, until
// three have been examined: starting at 2 it reads 2, 3 and 0.
template <class L>
void append_movie_name(CpuState& c) {
  recomp::function_entry(c, L::append_movie_name);
  put(c, L::movie_lookup_tries, 3);
  u32 third = c.eax;
  u32 record = 0;
  for (;;) {
    record = rd32(c, rd32(c, rd32(c, L::movie_table + 4 * c.ebx) + 4 * c.ecx) + 4 * third);
    if (record != 0xFFFFFFFFu) break;
    third = (third + 1) & 3;
    put(c, L::movie_lookup_tries, get(c, L::movie_lookup_tries) - 1);
    if (get(c, L::movie_lookup_tries) == 0) break;  // goes on with the record -1
    recomp::service_check(c);
  }
  // The volume adjustment of the language and the name after the bytes.
  const recomp::i8 language = static_cast<recomp::i8>(get(c, L::game_language));
  // The record opens with adjustment bytes, two on DOS and four on Windows, and the name follows
  // them. Language 6 uses byte 1 on DOS but byte 2 on Windows; languages below 4 use byte 0 on
  // both.
  u32 adjust = 0, name = 2;
  if constexpr (L::is_dos) {
    adjust = language >= 4 ? 1 : 0;
  } else {
    adjust = language == 7 ? 3 : language == 6 ? 2 : language >= 4 ? 1 : 0;
    name = 4;
  }
  put(c, L::movie_volume_adjust, rd8(c, record + adjust));
  u32 end = get(c, L::movie_path_end);
  for (u32 i = 0; i < movie_stem_limit; ++i) {
    const u8 byte = rd8(c, record + name + i);
    if (byte == 0) break;
    wr8(c, end++, byte);
    recomp::service_check(c);
  }
  put(c, L::movie_path_end, end);
  recomp::guest_return(c);
}

// Copies the extension as one four-byte unit, so it has to be exactly four bytes long, including
// any dot.
template <class L>
void append_movie_extension(CpuState& c) {
  recomp::function_entry(c, L::append_movie_extension);
  const u32 end = get(c, L::movie_path_end);
  wr32(c, end, rd32(c, L::movie_extension));
  put(c, L::movie_path_end, end + 4);
  recomp::guest_return(c);
}

// Moves the camera when the current display mode differs from the one in the save. Going to a
// nonzero mode turns camera 1000, 500 into 840, 400 before clamping; going to mode 0 adds the same
// amounts. The saved mode is not updated here, so a repeated call would shift again. AL holds the
// mode even on the early return.
template <class L>
void adjust_camera_for_display_mode(CpuState& c) {
  recomp::function_entry(c, L::adjust_camera_for_display_mode);
  const u8 mode = get(c, L::high_resolution_flag);
  recomp::set_al(c, mode);
  if (mode == get(c, L::display_mode_in_save)) return recomp::guest_return(c);
  const int step = mode != 0 ? -1 : 1;
  recomp::set_ax(c, get(c, L::camera_x) + step * 160);
  recomp::set_bx(c, get(c, L::camera_y) + step * 100);
  // The clamp takes the position in AX and BX and hands it back there, so the camera variables
  // receive only the limited position.
  GUEST_CALL(c, L::clamp_camera_position, recomp::return_point(L::adjust_camera_for_display_mode, 1));
  put(c, L::camera_x, recomp::ax(c));
  put(c, L::camera_y, recomp::bx(c));
  recomp::guest_return(c);
}

// The video mode is restored first so that the message appears on the normal screen. On DOS,
// function 9 of interrupt 21h prints the text at EDX up to a dollar sign.
template <class L>
void exit_with_message(CpuState& c) {
  recomp::function_entry(c, L::exit_with_message);
  auto at = [](u32 call_site) { return recomp::return_point(L::exit_with_message, call_site); };
  GUEST_CALL(c, L::restore_video_mode, at(1));
  c.edx = get(c, L::exit_message);
  if constexpr (L::is_dos) {
    recomp::set_ah(c, 0x09);
    recomp::raise_software_interrupt(c, 0x21);
    GUEST_CALL(c, L::flush_keyboard_dos, at(2));
    c.interrupts_disabled = 1;
    // Dropping back to the saved stack level abandons the frames of the callers in between, so
    // nothing pushed since then may be used afterwards. On DOS interrupts are held off during the
    // switch.
    c.esp = get(c, L::session_stack_top);
    c.interrupts_disabled = 0;
  } else {
    GUEST_CALL(c, L::show_dollar_terminated_message, at(2));
    GUEST_CALL(c, L::forward_to_shared_routine, at(3));
    c.esp = get(c, L::session_stack_top);
  }
  GUEST_CALL(c, L::session_exit_entry, at(4));
  recomp::guest_return(c);
}

// Takes the object in EBP and reports in the carry flag: set when it was released, clear when it
// stays. EDI is the caller's again on both paths.
template <class L>
void release_object_from_structure(CpuState& c) {
  recomp::function_entry(c, L::release_object_from_structure);
  auto at = [](u32 call_site) { return recomp::return_point(L::release_object_from_structure, call_site); };
  const u32 edi = c.edi;
  const u32 object = c.ebp;
  c.edi = rd32(c, object + field::structure_ptr);
  const u32 structure = c.edi;
  // Case A: out beside the object by its facing; case B: 40 pixels below.
  enum { no_release, beside, below } release = no_release;
  if (rd8(c, object + field::flags135) & 0x40) {
    const u8 flags = rd8(c, structure + 15);
    // Bit 0x02 holds the object inside unless bit 0x08 is also set: flags 0x00 and 0x0A release
    // it, 0x02 does not.
    if (!(flags & 0x02) || (flags & 0x08)) release = beside;
  } else {
    if (rd16(c, structure + 28) != 0)
      release = beside;
    else if (rd8(c, structure + 6) & 0x08)
      release = below;
  }
  if (release == no_release) {
    c.edi = edi;
    c.cf = 0;
    return recomp::guest_return(c);
  }

  // The outer save brings back EBP and the structure in EDI for the placing step below; the inner
  // one shields them from the state reset, as the calls after it still work on the object.
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::release_object_paths, at(1));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::reset_object_state, at(2));
  recomp::pop_all_registers(c);
  c.eax = L::group_table + rd8(c, object + field::group_index) * group_record_size;
  GUEST_CALL(c, L::halt_object_in_place, at(3));
  if (rd8(c, object + field::flags111) & 0x10) {
    GUEST_CALL(c, L::get_ai_unit_record, at(4));
    // Without a record (carry set, EAX = -1) nothing is marked.
    if (!c.cf) wr8(c, c.eax + 17, 0xFF);
  }
  recomp::pop_all_registers(c);

  if (release == beside) {
    GUEST_CALL(c, L::point_beside_object, at(5));
  } else {
    recomp::set_ax(c, rd16(c, object + field::x));
    recomp::set_bx(c, rd16(c, object + field::y) + 40);
  }
  put(c, L::order_args_x, recomp::ax(c));
  put(c, L::order_args_y, recomp::bx(c));
  put(c, L::order_args_z, 0);
  put(c, L::order_object, c.ebp);
  put(c, L::code_order_flag, 1);
  // The order arguments are guest variables, so all of them must be filled in before this call.
  // The structure pointer and link bytes are overwritten only after it.
  GUEST_CALL(c, L::submit_order, at(6));
  wr32(c, object + field::structure_ptr, structure_released_mark);
  wr8(c, object + field::link_byte, 0);
  wr8(c, object + field::link_byte_150, 0);
  c.edi = edi;
  c.cf = 1;
  recomp::guest_return(c);
}

// The driver routine is entry 32 of the table, read at call time. The text pointer is then fetched
// from the saved registers, where ESI lies 4 bytes above the stack top, because the driver may
// have changed the live one.
template <class L>
void draw_text_line_at(CpuState& c) {
  recomp::function_entry(c, L::draw_text_line_at);
  recomp::push_all_registers(c);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  // Direct drawing is prepared; the line itself is drawn nowhere (the
  // game's own code computes a start address and walks the line without
  // writing a pixel, and discards both).
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * 32), recomp::return_point(L::draw_text_line_at, 1));
  // The walk over the line (the caller's ESI, kept in the saved registers)
  // is a loop of its own: a service point per byte stepped over, up to the
  // 0, 255 or 13 that ends it.
  for (u32 p = rd32(c, c.esp + 4);; ++p) {
    const u8 b = rd8(c, p);
    if (b == 0 || b == 255 || b == 13) break;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Calls the table entry for the local player's type, 4 bytes per entry, with the type in EBX and
// AL. The four registers are popped in reverse order of the pushes, so the handler must leave the
// stack level; what it returns in EAX is lost.
template <class L>
void call_player_type_handler(CpuState& c) {
  recomp::function_entry(c, L::call_player_type_handler);
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, edi = c.edi;
  recomp::push32(c, eax);
  recomp::push32(c, ebx);
  recomp::push32(c, ecx);
  recomp::push32(c, edi);
  const u8 type = get(c, L::local_player_type);
  c.ebx = type;
  recomp::set_al(c, type);
  GUEST_CALL_INDIRECT(c, rd32(c, L::player_routine_table + 4 * c.ebx),
                      recomp::return_point(L::call_player_type_handler, 1));
  c.edi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// Zeroes the block through its guest pointer. The byte count differs by release and must match
// that release's block size. AL, ECX and EDI are not restored, and the zero flag is set explicitly
// for the caller.
template <class L>
void clear_session_record_block(CpuState& c) {
  recomp::function_entry(c, L::clear_session_record_block);
  c.edi = get(c, L::session_record_block);
  c.ecx = L::is_dos ? 13056 : 54825;
  recomp::set_al(c, 0);
  recomp::store_string(c, 1, 1);
  c.zf = 1;
  recomp::guest_return(c);
}

// The template bodies are visible only in this source file, so each routine is instantiated here
// for both releases; the function tables that take their addresses would not link otherwise. A new
// routine needs its own pair of lines.
template void play_cut_scene_movie<Dos>(CpuState&);
template void play_cut_scene_movie<Win>(CpuState&);
template void begin_movie_path<Dos>(CpuState&);
template void begin_movie_path<Win>(CpuState&);
template void append_language_prefix<Dos>(CpuState&);
template void append_language_prefix<Win>(CpuState&);
template void append_movie_name<Dos>(CpuState&);
template void append_movie_name<Win>(CpuState&);
template void append_movie_extension<Dos>(CpuState&);
template void append_movie_extension<Win>(CpuState&);
template void adjust_camera_for_display_mode<Dos>(CpuState&);
template void adjust_camera_for_display_mode<Win>(CpuState&);
template void exit_with_message<Dos>(CpuState&);
template void exit_with_message<Win>(CpuState&);
template void release_object_from_structure<Dos>(CpuState&);
template void release_object_from_structure<Win>(CpuState&);
template void draw_text_line_at<Dos>(CpuState&);
template void draw_text_line_at<Win>(CpuState&);
template void call_player_type_handler<Dos>(CpuState&);
template void call_player_type_handler<Win>(CpuState&);
template void clear_session_record_block<Dos>(CpuState&);
template void clear_session_record_block<Win>(CpuState&);

}  // namespace kolv
