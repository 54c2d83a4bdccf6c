// The Windows release's one-time game initialisation, run once by the
// window start-up after the display is set up: global defaults, the random
// seed from the clock, the language's archives and texts, the level
// defaults, the brightness table, the game screen, the two data files that
// must exist, the data tables and the ten save slots.
#include "link_play/game_module.h"

namespace kolv {

using recomp::pop_all_registers;
using recomp::push_all_registers;
using recomp::return_point;
using recomp::wr8;

namespace {

using W = Win;

constexpr u32 required_file_category = 3;
constexpr u32 start_screen_height = 480;
constexpr u32 levi_tag = 'l' | 'e' << 8 | 'v' << 16 | 'i' << 24;
constexpr u32 lfnm_tag = 'l' | 'f' << 8 | 'n' << 16 | 'm' << 24;

enum Site : u32 {
  render_option = 1,
  offset_tables,
  clock,
  archives,
  texts,
  video_mode,
  level_defaults,
  brightness,
  game_screen,
  language_tables,
  start_up_area,
  language_file,
  first_file,
  language_named_file,
  start_up_data,
  level_texts,
  tagged_data,
  fixed_tables,
  start_words,
  image_groups,
  screen_data,
  save_slots,
};

// The language's file that must exist, by the language byte.
u32 language_file_name(u8 language) {
  switch (language) {
    case 1: return W::language_archive_names_1;
    case 2: return W::language_archive_names_2;
    case 3: return W::language_archive_names_3;
    case 4: return W::language_archive_names_4;
    default: return W::language_archive_names_5;
  }
}

// The steps up to the required files; whether init_game goes on (false
// when a call came back elsewhere on the guest stack).
[[nodiscard]] bool set_up_defaults(CpuState& c) {
  constexpr recomp::Routine self = W::init_game;
  put(c, W::side_pick_run_2, 0);
  put(c, W::side_pick_run_1, 0);
  put(c, W::data_base_pointer, W::game_data_area_start);
  GUEST_CALL_OR(c, W::get_psp_selector, return_point(self, render_option), false);
  put(c, W::render_option_value, c.eax);
  put(c, W::start_up_byte_575d11, 0);
  put(c, W::overview_terrain_off, 1);
  put(c, W::overview_territory_on, 1);
  put(c, W::overview_labels_on, 1);
  wr8(c, W::panel_state_bytes + 0, 0);
  wr8(c, W::panel_state_bytes + 2, 0);
  wr8(c, W::panel_state_bytes + 1, 0);
  GUEST_CALL_OR(c, W::fill_offset_tables, return_point(self, offset_tables), false);
  put(c, W::start_up_byte_5824aa, 0);
  put(c, W::requested_level, 255);
  put(c, W::memory_block_address, 0xFFFFFFFFu);
  put(c, W::memory_block_handle_low, 0xFFFF);
  put(c, W::start_up_dword_54a7c8, W::start_up_record_4d749a);
  GUEST_CALL_OR(c, W::read_elapsed_ms, return_point(self, clock), false);
  const u16 seed = recomp::ax(c);
  put(c, W::random_seed, seed != 0 ? seed : 1);
  GUEST_CALL_OR(c, W::load_two_button_panel_files, return_point(self, archives), false);
  GUEST_CALL_OR(c, W::set_up_language, return_point(self, texts), false);
  GUEST_CALL_OR(c, W::save_video_mode, return_point(self, video_mode), false);
  GUEST_CALL_OR(c, W::set_up_level_defaults, return_point(self, level_defaults), false);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, W::build_brightness_table, {get(c, W::brightness_level)},
                                          return_point(self, brightness)),
                 false);
  put(c, W::screen_height, start_screen_height);
  GUEST_CALL_OR(c, W::start_game_platform, return_point(self, game_screen), false);
  put(c, W::processor_family, 5);
  put(c, W::start_up_word_5d31b6, 90);
  GUEST_CALL_OR(c, W::select_language_block, return_point(self, language_tables), false);
  GUEST_CALL_OR(c, W::clear_session_record_block, return_point(self, start_up_area), false);
  GUEST_CALL_OR(c, W::open_language_file, return_point(self, language_file), false);
  return true;
}

}  // namespace

// EAX = 1 when everything was found, 0 when a required data file is missing
// or the tagged data failed to load (the defaults set up to then stay);
// every other register kept. An archive or language file that can't be
// opened leaves through the session's error exit instead.
void init_game(CpuState& c) {
  constexpr recomp::Routine self = W::init_game;
  recomp::function_entry(c, self);
  push_all_registers(c);
  const auto finish = [&](u32 result) {
    pop_all_registers(c);
    c.eax = result;
    recomp::guest_return(c);
  };
  if (!set_up_defaults(c)) return;

  GUEST_CALL_CDECL(c, W::data_file_exists_win, return_point(self, first_file), W::main_archive_name,
                   required_file_category);
  if (c.eax == 0) return finish(0);
  GUEST_CALL_CDECL(c, W::data_file_exists_win, return_point(self, language_named_file),
                   language_file_name(get(c, W::language_number)), required_file_category);
  if (c.eax == 0) return finish(0);

  put(c, W::quit_reason, 0);
  GUEST_CALL(c, W::load_level_data, return_point(self, start_up_data));
  put(c, W::data_load_tag, levi_tag);
  c.eax = W::data_load_tag.address;
  GUEST_CALL(c, W::copy_level_texts, return_point(self, level_texts));
  put(c, W::data_load_tag, lfnm_tag);
  c.eax = W::data_load_tag.address;
  GUEST_CALL(c, W::start_up_game_sound, return_point(self, tagged_data));
  if (c.cf) return finish(0);
  GUEST_CALL(c, W::load_fixed_table_file, return_point(self, fixed_tables));
  GUEST_CALL(c, W::load_start_word_table, return_point(self, start_words));
  GUEST_CALL(c, W::read_image_group_list, return_point(self, image_groups));
  GUEST_CALL(c, W::load_level_records, return_point(self, screen_data));
  GUEST_CALL(c, W::prepare_save_slots, return_point(self, save_slots));
  finish(1);
}

}  // namespace kolv
