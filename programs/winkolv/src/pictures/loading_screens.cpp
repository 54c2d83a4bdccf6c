// The level loading screen. The screen fades to black and the music and
// effects stop; then, unless the picture screen stands in or nothing is to be
// shown, the display drops to the 320 x 200 picture mode and a picture of
// the level's world (in a linked game one of this machine's side, with the
// world's letter) is decoded with the loading banner, the level's title and
// number over it, and its palette fades in. The four names of a list are
// tried in turn from the one after the name tried last; after five failures,
// or at once when the data-file layer says a failure may not be retried, the
// game ends on its data-file error.
//
// The picture screen shows the picture named in its name buffer the same
// way; when the picture shows again, or goes over the display as it is, its
// palette is put on the display at once.
#include "pictures/loading_screens.h"

#include "pictures/result_pictures.h"
#include "pictures/screen_steps.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
using namespace screen_steps;

namespace {

constexpr char picture_extension[] = ".lbm";
constexpr u8 picture_list_id = 37;
constexpr u32 title_centre_x = 162;
constexpr u32 title_y = 100;
constexpr u32 linked_title_y = 64;
constexpr u32 heading_centre_x = 160;
constexpr u32 heading_y = 24;
constexpr u32 level_music_piece = 2;
// The Windows banners by the loading screen's banner choice.
constexpr u16 linked_host_banner_image = 1263;
constexpr u16 linked_client_banner_image = 1264;
constexpr u32 linked_host_banner_choice = 2;
// The level data dwords that a linked game's loading screen clears.
constexpr u32 cleared_level_data_words[] = {0, 1, 2, 3, 6};

template <class L>
u32 current_level_record(CpuState& c) {
  return L::level_records + u32{get(c, L::current_level_number)} * LEVEL_RECORD_SIZE;
}

// Tries the names of the four-name list at `list` from the one after the
// name tried last until one opens: EDX = the name that opened. The game ends
// on its data-file error after five failures, or at once when the failure
// may not be retried.
template <class L>
[[nodiscard]] bool open_listed_picture(CpuState& c, recomp::Routine self, u32 list, u32 site) {
  u32 tries = 0;
  for (;;) {
    const u32 index = (get(c, L::loading_picture_rotation) + 1) & 3;
    put(c, L::loading_picture_rotation, index);
    c.edx = rd32(c, list + 4 * index);
    ++tries;
    put(c, L::file_abort_flag, u8{0});
    GUEST_CALL_OR(c, L::try_open_data_file, return_point(self, site), false);
    if (!c.cf) return true;
    if (get(c, L::file_abort_flag) != 0 || tries == LOADING_PICTURE_TRIES) {
      recomp::enter_guest_function(c, L::fatal_file_error_exit.address);
      return false;
    }
    recomp::service_check(c);
  }
}

template <class L>
u16 loading_banner_image(CpuState& c) {
  if constexpr (L::is_dos) {
    return banner_image;
  } else {
    const u32 choice = get(c, L::loading_banner_choice);
    if (choice == 0) return banner_image;
    return choice == linked_host_banner_choice ? linked_host_banner_image : linked_client_banner_image;
  }
}

// The level's title over the picture, and its number written into the
// number text; outside linked games the heading with the number is drawn
// above it.
template <class L>
[[nodiscard]] bool draw_level_title(CpuState& c, recomp::Routine self, u32 site) {
  const bool linked = get(c, L::link_game_flag) != 0;
  const u8 level = get(c, L::current_level_number);
  put(c, L::level_record_pointer, current_level_record<L>(c));
  if constexpr (!L::is_dos) {
    if (linked) {
      for (u32 k : cleared_level_data_words) recomp::wr32(c, L::level_data_words + 4 * k, 0);
      put(c, L::level_data_sum, 0u);
      if (rd8(c, L::level_available_table + level) == 0) put(c, L::level_record_pointer, L::level_title_override);
    }
  }
  copy_level_title<L>(c, get(c, L::level_record_pointer));
  GUEST_GO_ON_OR(draw_centred_title<L>(c, self, get(c, L::level_record_pointer), title_centre_x,
                                       linked ? linked_title_y : title_y, site),
                 false);

  u8 value = level;
  if constexpr (!L::is_dos) {
    if (!linked) value = rd8(c, L::level_display_numbers + level);
  }
  // An 8-bit divide: AL the tens, AH the units.
  recomp::set_al(c, value / 10);
  recomp::set_ah(c, value % 10);
  const u32 digits = get(c, L::level_number_text);
  wr8(c, digits, static_cast<u8>('0' + value / 10));
  wr8(c, digits + 1, static_cast<u8>('0' + value % 10));
  if (!linked) {
    GUEST_GO_ON_OR(draw_centred_title<L>(c, self, get(c, L::level_heading_text), heading_centre_x, heading_y, site + 2),
                   false);
  }
  return true;
}

// The loading screen's own picture, from the four-name list of the level's
// world or, in a linked game, of this machine's side.
template <class L>
[[nodiscard]] bool show_loading_picture(CpuState& c, recomp::Routine self) {
  if (!settle_display<L>(c, self, 6)) return false;
  GUEST_CALL_OR(c, L::apply_default_list, return_point(self, 8), false);
  put(c, L::force_group_load, 1);
  c.eax = 0;
  GUEST_CALL_OR(c, L::apply_list_entry, return_point(self, 9), false);
  c.eax = picture_list_id;
  GUEST_CALL_OR(c, L::apply_list_entry, return_point(self, 10), false);
  put(c, L::force_group_load, 0);

  put(c, L::pointer_offset_x, 0);
  put(c, L::pointer_offset_y, 0);
  set_low_resolution_view<L>(c);
  GUEST_CALL_OR(c, L::save_palette_and_fade_out, return_point(self, 11), false);
  if (!switch_to_picture_mode<L>(c, self, 12)) return false;
  set_low_resolution_view<L>(c);
  put(c, L::pointer_visible_flag, 0);
  put(c, frame_ready_flag<L>, 0);
  GUEST_CALL_OR(c, L::set_black_palette, return_point(self, 13), false);

  if (get(c, L::link_game_flag) != 0) {
    GUEST_CALL_OR(c, L::pick_side_loading_picture, return_point(self, 14), false);
  } else {
    const u8 world = rd8(c, current_level_record<L>(c) + LEVEL_WORLD_TYPE_OFFSET);
    c.ebx = rd32(c, L::world_loading_picture_lists + 4 * u32{world});
    if (!open_listed_picture<L>(c, self, c.ebx, 15)) return false;
  }
  GUEST_CALL_OR(c, L::load_lbm_picture, return_point(self, 16), false);
  if (!draw_banner<L>(c, self, loading_banner_image<L>(c), 17)) return false;
  if (!draw_level_title<L>(c, self, 20)) return false;

  if (!settle_display<L>(c, self, 24)) return false;
  if (!show_page<L>(c, self, 26)) return false;
  if (!fade_in_picture<L>(c, self, 28)) return false;
  for (u32 k = 0; k < palette_bytes; k += 4)
    recomp::wr32(c, L::level_palette_copy + k, rd32(c, L::picture_palette + k));

  if constexpr (L::is_dos) {
    c.eax = level_music_piece;
    GUEST_CALL_OR(c, L::start_level_music, return_point(self, 29), false);
    GUEST_CALL_OR(c, L::play_prepared_music, return_point(self, 30), false);
  } else {
    GUEST_CALL_OR(c, L::set_banner_image_number, return_point(self, 29), false);
  }
  put(c, loading_banner_flag<L>, 1);
  return true;
}

}  // namespace

template <class L>
void show_level_loading_screen(CpuState& c) {
  constexpr recomp::Routine self = L::show_level_loading_screen;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) put(c, L::loading_banner_choice, c.eax);
  const u8 high_resolution = get(c, L::high_resolution_flag);

  GUEST_CALL(c, L::fill_small_table_with_16, return_point(self, 1));
  if (!fade_to_black<L>(c, self, 2)) return;
  if constexpr (L::is_dos) {
    if (!stop_music<L>(c, self, 3)) return;
    GUEST_CALL(c, L::stop_all_sound_effects_dos, return_point(self, 4));
  } else {
    recomp::push_all_registers(c);
    if (!stop_music<L>(c, self, 3)) return;
    GUEST_CALL(c, L::stop_all_sound_effects_win, return_point(self, 4));
    recomp::pop_all_registers(c);
  }

  if (get(c, L::loading_picture_mode) == 1) {
    GUEST_CALL(c, L::show_picture_screen, return_point(self, 5));
  } else if (get(c, L::loading_display_flag) != 0) {
    if (!show_loading_picture<L>(c, self)) return;
  }
  put(c, L::high_resolution_flag, high_resolution);
  recomp::guest_return(c);
}

template <class L>
void pick_side_loading_picture(CpuState& c) {
  constexpr recomp::Routine self = L::pick_side_loading_picture;
  recomp::function_entry(c, self);
  put(c, L::current_world_type, rd8(c, current_level_record<L>(c) + LEVEL_WORLD_TYPE_OFFSET));
  u32 tries = 0;
  for (;;) {
    const u32 index = (get(c, L::loading_picture_rotation) + 1) & 3;
    put(c, L::loading_picture_rotation, index);
    ++tries;
    const u32 name = rd32(c, L::side_loading_picture_lists + 16 * u32{get(c, L::local_player_side)} + 4 * index);
    u32 length = 0;
    while (length < LINKED_PICTURE_NAME_CHARACTERS) {
      const u8 ch = rd8(c, name + length);
      if (ch == 0) break;
      wr8(c, L::loading_picture_name + length, ch);
      ++length;
      recomp::service_check(c);
    }
    for (u32 k = 0; k < sizeof picture_extension; ++k)
      wr8(c, L::loading_picture_name + length + k, static_cast<u8>(picture_extension[k]));
    wr8(c, L::loading_picture_name, rd8(c, L::world_letters + get(c, L::current_world_type)));

    put(c, L::file_abort_flag, u8{0});
    c.edx = L::loading_picture_name;
    GUEST_CALL(c, L::try_open_data_file, return_point(self, 1));
    if (!c.cf) {
      c.edx = L::loading_picture_name;
      return recomp::guest_return(c);
    }
    if (get(c, L::file_abort_flag) != 0 || tries == LOADING_PICTURE_TRIES)
      return recomp::enter_guest_function(c, L::fatal_file_error_exit.address);
    recomp::service_check(c);
  }
}

template <class L>
void show_picture_screen(CpuState& c) {
  constexpr recomp::Routine self = L::show_picture_screen;
  recomp::function_entry(c, self);
  const u16 view_height = get(c, L::view_height);
  const u8 high_resolution = get(c, L::high_resolution_flag);
  if constexpr (L::is_dos) {
    put(c, L::display_reset_suppressed, 0);
  } else {
    put(c, L::in_game_flag, 0);
  }

  const bool no_fade = get(c, L::picture_screen_no_fade_flag) != 0;
  if (!no_fade) {
    if (!fade_to_black<L>(c, self, 1)) return;
    if (!settle_display<L>(c, self, 2)) return;
    GUEST_CALL(c, L::set_black_palette, return_point(self, 4));
    if (!switch_to_picture_mode<L>(c, self, 5)) return;
    if (!settle_display<L>(c, self, 6)) return;
    set_low_resolution_view<L>(c);
  }

  put(c, L::picture_screen_path_flag, 1);
  c.edx = L::picture_screen_name;
  GUEST_CALL(c, L::load_lbm_picture, return_point(self, 8));
  put(c, L::picture_screen_path_flag, 0);
  const bool redisplay = get(c, L::picture_screen_redisplay_flag) != 0;
  if (!redisplay && !draw_banner<L>(c, self, banner_image, 9)) return;

  put(c, L::picture_screen_shown_flag, 1);
  if (!show_page<L>(c, self, 12)) return;
  if (redisplay || get(c, L::picture_screen_no_fade_flag) != 0) {
    c.esi = L::picture_palette;
    c.edi = L::display_palette_buffer;
    for (u32 k = 0; k < palette_bytes; k += 4) recomp::wr32(c, c.edi + k, rd32(c, c.esi + k));
    c.esi += palette_bytes;
    c.edi += palette_bytes;
    c.ecx = 0;
    GUEST_CALL(c, L::upload_palette, return_point(self, 14));
  } else {
    if constexpr (!L::is_dos) GUEST_CALL(c, L::set_banner_image_number, return_point(self, 15));
    put(c, loading_banner_flag<L>, 1);
    if (!fade_in_picture<L>(c, self, 16)) return;
  }
  put(c, L::high_resolution_flag, high_resolution);
  put(c, L::view_height, view_height);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(show_level_loading_screen)
KOLV_FOR_BOTH_RELEASES(pick_side_loading_picture)
KOLV_FOR_BOTH_RELEASES(show_picture_screen)

}  // namespace kolv
