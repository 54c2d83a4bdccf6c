// Loading a level's interface graphics and laying out the panels.
#include "level_graphics/level_graphics.h"

#include <algorithm>

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u32 panel_value_count = 23;
// The loop that copies these uses sizeof as the element count, which holds only while the elements
// are single bytes.
constexpr u8 initial_refresh_counters[] = {3, 3, 1, 3, 3, 3, 3, 3, 3};

// The offsets of the panel items, low and high resolution.
constexpr u32 panel_layout_low[26] = {1425, 1499, 1425, 1462, 1499, 1536, 1425, 1476, 1527,
                                      205,  217,  229,  4540, 4477, 5472, 3456, 2928, 1436,
                                      1510, 1436, 1487, 1538, 1436, 1473, 1510, 1547};
// Same slot order as the low table, but not a fixed multiple of it: slot 9 doubles from 205 to
// 410, while slot 14 goes fourfold from 5472 to 21888. A changed slot has to be worked out for
// each table separately.
constexpr u32 panel_layout_high[26] = {5570, 5718, 5570, 5644, 5718, 5792, 5570, 5672,  5774,
                                       410,  434,  458,  18104, 17882, 21888, 13824, 11712, 5592,
                                       5740, 5592, 5694, 5796, 5592, 5666,  5740, 5814};

// Pictures of the graphics file.
constexpr u32 side_panel_number = 0;
constexpr u32 team_bottom_bar_number = 68;
constexpr u32 four_player_bottom_bar_number = 112;
constexpr u32 bottom_bar_number = 113;
constexpr u32 alternate_bottom_bar_number = 129;
constexpr u32 linked_badge_number = 66;
constexpr u32 badge_number = 67;
constexpr u32 first_texture_number = 114;
constexpr u32 second_texture_number = 115;

constexpr u32 level_record_size = 240;
constexpr u32 level_record_world_type = 110;
constexpr u32 reset_set_size = 27;

// Texture script steps.
constexpr u8 step_nothing = 0;
constexpr u8 step_second_texture = 254;
constexpr u8 step_end = 255;
// Bounds the walk through a script that has no end step; at 4 bytes a step, at most 1024 bytes are
// read.
constexpr u32 most_texture_steps = 256;

// The return point numbers in load_picture_bank_set are built on this count: 1 to 10 for the
// loads, 11 to 15 for the dimension calls, then 16 to 18 for the extra file. Another count would
// make them overlap or leave gaps.
constexpr u32 bank_files = 5;

template <class L>
bool high_resolution(CpuState& c) {
  return get(c, L::high_resolution_flag) != 0;
}

template <class L>
void store_panel_layout(CpuState& c, const u32 (&offsets)[26]) {
  for (u32 i = 0; i < 26; ++i) wr32(c, L::panel_layout_offsets + 4 * i, offsets[i]);
}

}  // namespace

// Opens the entry twice: first with destination 0, to get its size in EAX and hold it against
// `room`, then with the real destination. It uses two return points, `site` and `site + 1`, so
// callers must leave both free. Registers come back only on `loaded`; after `failed` or `unwound`
// the saved set is still on the guest stack, so the caller must leave at once and not carry on.
template <class L>
EntryLoad load_graphics_entry(CpuState& c, recomp::Routine self, u32 site, u32 archive, u32 entry, u32 destination,
                              u32 room) {
  recomp::push_all_registers(c);
  // All four argument registers are loaded afresh for each open, since the first call leaves its
  // result in EAX.
  auto open = [&](u32 to, u32 call_site) {
    c.eax = archive;
    c.ebx = entry;
    c.ecx = to;
    c.edx = L::graphics_archive_location;
    return recomp::call_guest(c, L::archive_open, recomp::return_point(self, call_site));
  };
  if (!open(0, site)) return EntryLoad::unwound;
  // A negative result is an error; an entry of exactly `room` bytes still fits.
  if (static_cast<i32>(c.eax) < 0 || c.eax > room) return EntryLoad::failed;
  if (!open(destination, site + 1)) return EntryLoad::unwound;
  if (static_cast<i32>(c.eax) < 0) return EntryLoad::failed;
  recomp::pop_all_registers(c);
  return EntryLoad::loaded;
}

// Resets the cached panel state, picks the layout for the resolution, loads the graphics file and
// then prepares what depends on it: picture addresses, bottom bar, textures and overview. The
// picture banks come last. A failed load of the graphics file goes to session_data_error_exit
// without restoring the registers saved here.
template <class L>
void load_level_graphics(CpuState& c) {
  constexpr recomp::Routine self = L::load_level_graphics;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  for (u32 i = 0; i < panel_value_count; ++i) wr32(c, L::panel_value_cache + 4 * i, 0xFFFFFFFFu);
  for (u32 i = 0; i < sizeof initial_refresh_counters; ++i)
    wr8(c, L::panel_refresh_counters + i, initial_refresh_counters[i]);
  put(c, L::monitor_composed_key, -1);

  // The low-resolution values are always stored first and high resolution overwrites them. The two
  // fit values stay at 52 and 43 in both modes, and the overview box position is written in high
  // resolution only.
  store_panel_layout<L>(c, panel_layout_low);
  put(c, L::overview_fit_height, 52);
  put(c, L::overview_fit_width, 43);
  put(c, L::overview_offset, 6915);
  put(c, L::overview_width, 43);
  put(c, L::overview_height, 52);
  const bool high = high_resolution<L>(c);
  if (high) {
    put(c, L::overview_offset, 27654);
    put(c, L::overview_width, 86);
    put(c, L::overview_height, 104);
    put(c, L::overview_box_top, 288);
    put(c, L::overview_box_left, 6);
    store_panel_layout<L>(c, panel_layout_high);
  }
  wr8(c, L::shown_subject_key, 0xFF);
  wr8(c, L::shown_subject_key + 1, 0xFF);
  put(c, L::bottom_bar_row, get(c, L::screen_height) - 32);

  GUEST_CALL(c, L::store_largest_record_byte, recomp::return_point(self, 1));
  GUEST_CALL(c, L::store_largest_scaled_record_byte, recomp::return_point(self, 2));
  const u32 level = get(c, L::current_level_number);
  // The byte lies at level * 240 + 110 in the records, so level 3 reads offset 830.
  put(c, L::level_graphics_world_type,
      rd8(c, L::level_records + level * level_record_size + level_record_world_type));
  // Stays -1 while the graphics file is loaded and prepared; it turns 1 only after the overview is
  // set up, just before the picture banks are loaded.
  put(c, L::level_graphics_state, -1);

  const u32 file = get(c, L::level_graphics_file);
  // Site 3 takes return points 3 and 4, which is why the next call uses 5.
  switch (load_graphics_entry<L>(c, self, 3,
                                 high ? L::level_graphics_archive_name_high : L::level_graphics_archive_name_low,
                                 high ? L::level_graphics_entry_name_high : L::level_graphics_entry_name_low, file,
                                 high ? level_graphics_room_high : level_graphics_room_low)) {
    case EntryLoad::loaded: break;
    case EntryLoad::failed: return recomp::enter_guest_function(c, L::session_data_error_exit.address);
    case EntryLoad::unwound: return;
  }
  c.esi = file;
  GUEST_CALL(c, L::read_picture_dimensions, recomp::return_point(self, 5));
  GUEST_CALL(c, L::build_recoloured_pictures, recomp::return_point(self, 6));

  put(c, L::alternate_bottom_bar_picture, picture_address(c, file, alternate_bottom_bar_number));
  put(c, L::side_panel_picture, picture_address(c, file, side_panel_number));
  // Outside link play, and in link play with any other mode value, the standard bar stays.
  u32 bar = bottom_bar_number;
  if (get(c, L::link_play_active) != 0) {
    // The session's mode word: 4 and 3 have bars of their own.
    if (get(c, L::player_count) == 4) bar = four_player_bottom_bar_number;
    else if (get(c, L::player_count) == 3) bar = team_bottom_bar_number;
  }
  put(c, L::bottom_bar_picture, picture_address(c, file, bar));

  c.eax = get(c, L::link_play_active) != 0 ? linked_badge_number : badge_number;
  c.edi = high ? 4240 : 1032;
  GUEST_CALL(c, L::copy_picture_to_bottom_bar, recomp::return_point(self, 7));

  put(c, L::panel_picture_address, get(c, L::side_panel_picture));
  put(c, L::panel_stride, high ? 96 : 48);
  put(c, L::panel_rows, high ? 400 : 200);

  // The state bytes around the overview's display options, which stay.
  for (u32 i : {0u, 2u, 1u}) wr8(c, L::panel_state_bytes + i, 0);
  for (u32 i = 0; i < 6; ++i) wr8(c, L::panel_state_bytes_after_options + i, 0);
  wr8(c, L::panel_state_bytes + 3, 0);
  put(c, L::link_message_flag, 0);
  wr8(c, L::link_message_flag.address + 1, 0);

  // Both names of each pair exist in both layouts, with 0 where a release has none, so this
  // compiles for either one and is_dos picks the pair in use.
  const u32 from = L::is_dos ? L::serial_reset_template : L::network_reset_template;
  const u32 to = L::is_dos ? L::serial_reset_set : L::network_reset_set;
  for (u32 i = 0; i < reset_set_size; ++i) wr8(c, to + i, rd8(c, from + i));

  GUEST_CALL(c, L::apply_panel_textures, recomp::return_point(self, 8));
  GUEST_CALL(c, L::fill_blend_table, recomp::return_point(self, 9));
  GUEST_CALL(c, L::set_up_overview, recomp::return_point(self, 10));
  put(c, L::level_graphics_state, 1);
  GUEST_CALL(c, L::load_picture_bank_sets, recomp::return_point(self, 11));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Each set record starts with its buffer address, followed by five slots for the addresses of its
// files. The main set is loaded at the current resolution; the low-resolution set then either
// shares it or is loaded on its own.
template <class L>
void load_picture_bank_sets(CpuState& c) {
  constexpr recomp::Routine self = L::load_picture_bank_sets;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 main_slots = L::main_picture_banks.address + 4;
  const u32 low_slots = L::low_resolution_picture_banks.address + 4;
  c.ecx = get(c, L::main_picture_banks);
  c.edi = main_slots;
  GUEST_CALL(c, L::load_picture_bank_set, recomp::return_point(self, 1));
  if (!high_resolution<L>(c)) {
    // The main set is already low resolution, so only the addresses are copied and both sets point
    // to the same pictures.
    for (u32 i = 0; i < bank_files; ++i) wr32(c, low_slots + 4 * i, rd32(c, main_slots + 4 * i));
    put(c, L::low_resolution_extra_picture_file, get(c, L::extra_picture_file));
  } else {
    put(c, L::low_resolution_extra_picture_file, get(c, L::low_resolution_extra_buffer));
    const u8 flag = get(c, L::high_resolution_flag);
    const u32 extra = get(c, L::extra_picture_file);
    put(c, L::extra_picture_file, get(c, L::low_resolution_extra_picture_file));
    // load_picture_bank_set takes its resolution and its extra file's destination from globals, so
    // both are switched for the second load and put back afterwards. Without the switch it would
    // load the high-resolution files again, over the main extra file.
    put(c, L::high_resolution_flag, 0);
    c.ecx = get(c, L::low_resolution_picture_banks);
    c.edi = low_slots;
    GUEST_CALL(c, L::load_picture_bank_set, recomp::return_point(self, 2));
    put(c, L::extra_picture_file, extra);
    put(c, L::high_resolution_flag, flag);
    put(c, L::low_resolution_banks_loaded, 1);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Takes the set's buffer in ECX and its slot array in EDI. It saves no registers itself and
// changes ECX and ESI; load_picture_bank_sets keeps them for its own caller.
template <class L>
void load_picture_bank_set(CpuState& c) {
  constexpr recomp::Routine self = L::load_picture_bank_set;
  recomp::function_entry(c, self);
  const bool high = high_resolution<L>(c);
  const u32 archive = high ? L::level_graphics_archive_name_high : L::level_graphics_archive_name_low;
  const u32 sizes = high ? L::picture_bank_sizes_high : L::picture_bank_sizes_low;
  const u32 names = high ? L::picture_bank_entry_names_high : L::picture_bank_entry_names_low;
  // The five files share the set's buffer: each gets its share by the size
  // table, the last what is left of the buffer.
  const u32 set_room = high ? 4 * L::view_buffer_1_size : L::view_buffer_1_size;
  const u32 set_end = c.ecx + set_room;
  const u32 slots = c.edi;
  u32 next = c.ecx;
  for (u32 i = 0; i < bank_files; ++i) {
    wr32(c, slots + 4 * i, next);
    // The unsigned difference also catches an address below the buffer, which wraps to a large
    // value. With a buffer at 5000 and 1000 bytes of room, next = 5700 leaves 300, while 6200
    // gives 1200 and so leaves 0.
    const u32 left = next - (set_end - set_room) < set_room ? set_end - next : 0;
    const u32 room = i + 1 < bank_files ? std::min(rd32(c, sizes + 4 * i), left) : left;
    switch (load_graphics_entry<L>(c, self, 1 + 2 * i, archive, rd32(c, names + 4 * i), next, room)) {
      case EntryLoad::loaded: break;
      case EntryLoad::failed: return recomp::enter_guest_function(c, L::session_data_error_exit.address);
      case EntryLoad::unwound: return;
    }
    c.esi = next;
    GUEST_CALL(c, L::read_picture_dimensions, recomp::return_point(self, 11 + i));
    // Advances by the size table, not by the loaded size or the clamped room, so a file smaller
    // than its share leaves a gap and `next` may pass the buffer's end; the check above then gives
    // no room.
    next = rd32(c, slots + 4 * i) + rd32(c, sizes + 4 * i);
    c.ecx = next;
    recomp::service_check(c);
  }
  const u32 extra = get(c, L::extra_picture_file);
  switch (load_graphics_entry<L>(c, self, 16, archive,
                                 high ? L::extra_picture_entry_name_high : L::extra_picture_entry_name_low, extra,
                                 high ? extra_picture_room_high : extra_picture_room_low)) {
    case EntryLoad::loaded: break;
    case EntryLoad::failed: return recomp::enter_guest_function(c, L::session_data_error_exit.address);
    case EntryLoad::unwound: return;
  }
  c.esi = extra;
  GUEST_CALL(c, L::read_picture_dimensions, recomp::return_point(self, 18));
  put(c, L::extra_picture_file_loaded, 1);
  recomp::guest_return(c);
}

// Runs a script of 4-byte steps: kind, target picture, then two indexes into a word table, for the
// offset into the texture and for the byte count. Only zero bytes of the target are replaced, so
// drawn pixels stay. The graphics file must be loaded first, as both targets and textures lie in
// it. ECX, ESI, EDI and EBP are changed.
template <class L>
void apply_panel_textures(CpuState& c) {
  constexpr recomp::Routine self = L::apply_panel_textures;
  recomp::function_entry(c, self);
  const bool high = high_resolution<L>(c);
  const u32 script = high ? L::panel_texture_script_high : L::panel_texture_script_low;
  const u32 words = high ? L::panel_texture_words_high : L::panel_texture_words_low;
  const u32 file = get(c, L::level_graphics_file);
  // A fill stays inside the file's buffer whatever picture or range the
  // script names: bytes outside it are passed over.
  const u32 room = high ? level_graphics_room_high : level_graphics_room_low;
  u32 texture = first_texture_number;
  for (u32 n = 0; n < most_texture_steps; ++n) {
    const u32 step = script + 4 * n;
    const u8 kind = rd8(c, step);
    // Counts the steps read, the end step included.
    c.ebp = n + 1;
    if (kind == step_end) break;
    // The switch lasts for the rest of the script; no step goes back to the first texture.
    if (kind == step_second_texture) texture = second_texture_number;
    if (kind != step_nothing && kind != step_second_texture) {
      c.edi = picture_address(c, file, rd8(c, step + 1));
      c.esi = picture_address(c, file, texture) + rd16(c, words + 2 * rd8(c, step + 2));
      const u32 count = rd16(c, words + 2 * rd8(c, step + 3));
      // A count of 0 would run through the whole guest space: an empty step.
      for (c.ecx = 0; c.ecx < count; ++c.ecx) {
        const u32 at = c.edi + c.ecx;
        // The unsigned difference rejects addresses before the file as well as past its room.
        if (at - file < room && rd8(c, at) == 0) wr8(c, at, rd8(c, c.esi + c.ecx));
        recomp::service_check(c);
      }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Written out because KOLV_FOR_BOTH_RELEASES fits only routines that return void and take just the
// CpuState.
template EntryLoad load_graphics_entry<Dos>(CpuState&, recomp::Routine, u32, u32, u32, u32, u32);
template EntryLoad load_graphics_entry<Win>(CpuState&, recomp::Routine, u32, u32, u32, u32, u32);
KOLV_FOR_BOTH_RELEASES(load_level_graphics)
KOLV_FOR_BOTH_RELEASES(load_picture_bank_sets)
KOLV_FOR_BOTH_RELEASES(load_picture_bank_set)
KOLV_FOR_BOTH_RELEASES(apply_panel_textures)

}  // namespace kolv
