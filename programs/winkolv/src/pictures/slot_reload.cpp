// The reload of a temporary slot. In: AL = slot, EBX = seconds of game time
// the event log plays back. The temporary set is scanned afresh; a slot
// without a game (level byte 0 or 255) reloads nothing. After the load the
// camera, the information panel and the selection are cleaned up whatever
// the load did; then the event log is armed for playback, the level's
// renderer tables, palette, sound and music are rebuilt, and CF = 0 says
// the level runs again. CF = 1: nothing in the slot, the load failed, or
// the event log could not be armed (the Windows release's log reset only
// returns, so there the playback is always armed). EBX comes back as it
// went in.
#include "pictures/slot_reload.h"

#include "cpu/instructions.h"

namespace kolv {

using recomp::return_point;

namespace {

constexpr u8 no_level = 0;
constexpr u8 empty_slot = 255;
constexpr u32 slot_bits = 0x0F;
constexpr u32 temporary_set = 0x100;
constexpr u32 one_fade_step = 0x100;

enum Site : u32 {
  scan = 1,
  load,
  camera,
  panel,
  deselect,
  untrack,
  reset_log,
  level_string,
  movers,
  graphics,
  spans,
  rows,
  overview,
  render,
  fade,
  shades,
  shade_table,
  stop_music,
  stop_effects,
  stop_music_again,
  release_sounds,
  level_sound,
  level_music,
  prepared_music,
  music_section,
};

template <class L>
constexpr u32 at(Site site) {
  return return_point(L::reload_temporary_slot, site);
}

// The level's per-level tables, palette and shades, rebuilt for the loaded
// game.
template <class L>
[[nodiscard]] bool set_up_level(CpuState& c) {
  GUEST_CALL_OR(c, L::select_level_string, at<L>(level_string), false);
  GUEST_CALL_OR(c, L::reset_mover_pool, at<L>(movers), false);
  GUEST_CALL_OR(c, L::load_level_graphics, at<L>(graphics), false);
  GUEST_CALL_OR(c, L::clear_span_table, at<L>(spans), false);
  GUEST_CALL_OR(c, L::init_view_row_tables, at<L>(rows), false);
  GUEST_CALL_OR(c, L::build_map_overview_image, at<L>(overview), false);
  GUEST_CALL_OR(c, L::reset_render_state, at<L>(render), false);
  c.esi = L::game_screen_palette;
  c.eax = one_fade_step;
  GUEST_CALL_OR(c, L::fade_in_palette, at<L>(fade), false);
  c.esi = L::working_palette;
  GUEST_CALL_OR(c, L::build_palette_shade_tables, at<L>(shades), false);
  GUEST_CALL_OR(c, L::build_shade_table, at<L>(shade_table), false);
  return true;
}

// Everything that sounds is stopped and released, then the level's sample
// and music start afresh.
template <class L>
[[nodiscard]] bool restart_sound(CpuState& c) {
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::stop_all_music_sequences_dos, at<L>(stop_music), false);
    GUEST_CALL_OR(c, L::stop_all_sound_effects_dos, at<L>(stop_effects), false);
    GUEST_CALL_OR(c, L::release_all_music_sequences_dos, at<L>(stop_music_again), false);
    GUEST_CALL_OR(c, L::release_all_sound_requests, at<L>(release_sounds), false);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::stop_midi_playback, at<L>(stop_music), false);
    GUEST_CALL_OR(c, L::stop_all_sound_effects_win, at<L>(stop_effects), false);
    GUEST_CALL_OR(c, L::stop_midi_playback, at<L>(stop_music_again), false);
    GUEST_CALL_OR(c, L::release_all_sound_buffers, at<L>(release_sounds), false);
    recomp::pop_all_registers(c);
  }
  GUEST_CALL_OR(c, L::play_level_sound, at<L>(level_sound), false);
  c.eax = 0;
  GUEST_CALL_OR(c, L::start_level_music, at<L>(level_music), false);
  if (get(c, L::music_on_flag) == 0) return true;
  GUEST_CALL_OR(c, L::play_prepared_music, at<L>(prepared_music), false);
  const u32 section = get(c, L::level_music_section);
  if (section == 0) return true;
  c.eax = 0;
  c.ebx = 1;
  c.edx = section;
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::select_music_section_dos, at<L>(music_section), false);
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_music_section_win, {c.eax, c.edx, c.ebx},
                                            at<L>(music_section)),
                   false);
    recomp::pop_all_registers(c);
  }
  return true;
}

}  // namespace

template <class L>
void reload_temporary_slot(CpuState& c) {
  constexpr recomp::Routine self = L::reload_temporary_slot;
  recomp::function_entry(c, self);
  const u32 time_span = c.ebx;
  const auto finish = [&c, time_span](bool carry) {
    c.ebx = time_span;
    c.cf = carry;
    recomp::guest_return(c);
  };

  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  GUEST_CALL(c, L::scan_temp_save_slots, at<L>(scan));
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if constexpr (!L::is_dos) put(c, L::chooser_selected, recomp::al(c));

  const u8 level = recomp::rd8(c, L::slot_level_bytes + c.eax);
  if (level == no_level || level == empty_slot) return finish(true);

  recomp::push32(c, c.ebx);
  const u32 slot = c.eax & slot_bits;
  c.esi = recomp::rd32(c, L::temp_slot_description_ptrs + 4 * slot);
  c.eax = slot + temporary_set;
  GUEST_CALL(c, L::load_game, at<L>(load));

  // The clean-up runs whether or not the load succeeded; the loader's
  // flags decide afterwards.
  recomp::push32(c, recomp::pack_eflags(c));
  GUEST_CALL(c, L::adjust_camera_for_display_mode, at<L>(camera));
  GUEST_CALL(c, L::close_info_panel, at<L>(panel));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::deselect_current_object, at<L>(deselect));
  GUEST_CALL(c, L::clear_tracked_object, at<L>(untrack));
  recomp::pop_all_registers(c);
  recomp::unpack_eflags(c, recomp::pop32(c));
  c.ebx = recomp::pop32(c);
  if (c.cf) return finish(true);

  put(c, L::playback_end_time, get(c, L::play_time_seconds) + c.ebx);
  put(c, L::event_log_state, L::event_log_playback);
  recomp::set_al(c, get(c, L::chooser_selected));
  GUEST_CALL(c, L::reset_event_log, at<L>(reset_log));
  if (get(c, L::event_log_state) == 0) return finish(true);

  if (!set_up_level<L>(c)) return;
  if (!restart_sound<L>(c)) return;
  finish(false);
}

KOLV_FOR_BOTH_RELEASES(reload_temporary_slot)

}  // namespace kolv
