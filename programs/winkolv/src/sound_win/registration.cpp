// The translated routines of the Windows release's sound, music and
// settings.
#include "function_tables.h"
#include "sound_win/midi_events.h"
#include "sound_win/midi_fill.h"
#include "sound_win/midi_song.h"
#include "sound_win/music_device.h"
#include "sound_win/palette_uploads.h"
#include "sound_win/path_zones.h"
#include "sound_win/registry_settings.h"
#include "sound_win/sound_effects.h"
#include "text/entry_traps.h"

namespace kolv {

// settings, by topic.

// The song's file in memory, its track records and the filling of the
// music stream's buffers.
static constexpr recomp::FunctionEntry sound_win_midi_files_win_only[] = {
    {Win::midi_file_seek.address, &midi_file_seek},
    {Win::midi_file_read.address, &midi_file_read},
    {Win::midi_file_open.address, &midi_file_open},
    {Win::load_midi_song.address, &load_midi_song},
    {Win::midi_file_read_exact.address, &midi_file_read_exact},
    {Win::free_midi_song.address, &free_midi_song},
    {Win::rewind_midi_tracks.address, &rewind_midi_tracks},
    {Win::chase_music_section.address, &chase_music_section},
    {Win::fill_midi_stream_buffer.address, &fill_midi_stream_buffer},
};

// Each row pairs a routine's address in the Windows release with its C++ function. The rows go in
// the third member and the second stays empty, as in the other tables here; initialisers go by
// position, so an array put in the other braces would reach another member. A const object at
// namespace scope has internal linkage unless an earlier declaration says extern, so other source
// files can use this table only while an included header declares it.
const SubsystemFunctions sound_win_midi_files_table{
    "sound_win_midi_files",
    {},
    {sound_win_midi_files_win_only},

};

// The music's track events: the track reader and the stream-event writers.
static constexpr recomp::FunctionEntry sound_win_midi_events_functions[] = {
    {Win::read_midi_varlen.address, &read_midi_varlen},
    {Win::read_midi_track_event.address, &read_midi_track_event},
    {Win::read_midi_track_byte.address, &read_midi_track_byte},
    {Win::refill_midi_track_buffer.address, &refill_midi_track_buffer},
    {Win::write_midi_stream_event.address, &write_midi_stream_event},
    {Win::write_midi_chase_event.address, &write_midi_chase_event},
};

// The functions share one signature, so the compiler accepts a row whose address and function
// belong to different routines. Both halves have to carry the same name, which is easy to miss
// among near-alike ones such as write_midi_stream_event and write_midi_chase_event. The text in
// the first member follows no common rule: this one has spaces, the one above underscores, so it
// can't be derived from the variable's name.
const SubsystemFunctions sound_win_midi_events_table{
    "sound_win midi events",
    {},
    {sound_win_midi_events_functions},

};

// Palettes, the music entry points and the MIDI stream device.
static constexpr recomp::FunctionEntry sound_win_music_functions[] = {
    {Win::upload_vga_palette.address, &upload_vga_palette},
    {Win::upload_faded_palette.address, &upload_faded_palette},
    {Win::set_palette_entry_win.address, &set_palette_entry_win},
    {Win::stop_music_win.address, &stop_music_win},
    {Win::play_selected_music_win.address, &play_selected_music_win},
    {Win::select_music_file_win.address, &select_music_file_win},
    {Win::select_music_section_win.address, &select_music_section_win},
    {Win::stop_and_unload_music.address, &stop_and_unload_music},
    {Win::set_music_volume_win.address, &set_music_volume_win},
    {Win::take_pending_music_section.address, &take_pending_music_section},
    {Win::open_midi_device.address, &open_midi_device},
    {Win::close_midi_device.address, &close_midi_device},
    {Win::play_midi_file.address, &play_midi_file},
    {Win::load_and_prime_midi_stream.address, &load_and_prime_midi_stream},
    {Win::stop_midi_playback.address, &stop_midi_playback},
    {Win::unload_midi_file.address, &unload_midi_file},
    {Win::pause_music.address, &pause_music},
    {Win::resume_music.address, &resume_music},
    {Win::set_midi_volume.address, &set_midi_volume},
    {Win::alloc_stream_buffers.address, &alloc_stream_buffers},
    {Win::free_stream_buffers.address, &free_stream_buffers},
    {Win::reset_stream_buffers.address, &reset_stream_buffers},
    {Win::midi_stream_callback.address, &midi_stream_callback},
    {Win::midi_stream_callback_inside_1.address, &entry_inside_code<Win::midi_stream_callback_inside_1>},
    {Win::midi_stream_callback_inside_2.address, &entry_inside_code<Win::midi_stream_callback_inside_2>},
};

// Two of the 25 rows point to instances of entry_inside_code instead of a function of their own.
// The routine is its template argument, so each such row needs its own instance and names the same
// Win constant twice, once for the address and once for the instance. A copied row in which only
// one of the two was changed still compiles, but ties the address to the wrong instance.
const SubsystemFunctions sound_win_music_table{
    "sound_win music",
    {},
    {sound_win_music_functions},
};

// settings (Windows release only).

// The sound effects: the game modules' entries, the effect slots, the sound
// sets, the sound device and the movie's streaming buffer.
static constexpr recomp::FunctionEntry sound_win_effects_functions[] = {
    {Win::set_sound_effect_level_win.address, &set_sound_effect_level_win},
    {Win::stop_all_sound_effects_win.address, &stop_all_sound_effects_win},
    {Win::stop_sound_effect_win.address, &stop_sound_effect_win},
    {Win::load_sound_set_win.address, &load_sound_set_win},
    {Win::play_bank1_sound_win.address, &play_bank1_sound_win},
    {Win::play_sound_effect_win.address, &play_sound_effect_win},
    {Win::release_sound_effects_win.address, &release_sound_effects_win},
    {Win::set_sound_effects_volume_win.address, &set_sound_effects_volume_win},
    {Win::play_bank0_sound_win.address, &play_bank0_sound_win},
    {Win::start_sound_buffer.address, &start_sound_buffer},
    {Win::stop_sound_buffer.address, &stop_sound_buffer},
    {Win::apply_sound_buffer_volume.address, &apply_sound_buffer_volume},
    {Win::apply_all_sound_buffer_volumes.address, &apply_all_sound_buffer_volumes},
    {Win::stop_all_sound_buffers.address, &stop_all_sound_buffers},
    {Win::clear_sound_buffer_table.address, &clear_sound_buffer_table},
    {Win::release_all_sound_buffers.address, &release_all_sound_buffers},
    {Win::play_bank_sound.address, &play_bank_sound},
    {Win::apply_front_end_sound_options.address, &apply_front_end_sound_options},
    {Win::load_sound_set.address, &load_sound_set},
    {Win::reload_sound_set.address, &reload_sound_set},
    {Win::create_sample_buffer.address, &create_sample_buffer},
    {Win::load_sample_file.address, &load_sample_file},
    {Win::fill_sound_buffer.address, &fill_sound_buffer},
    {Win::start_up_sound_win.address, &start_up_sound_win},
    {Win::create_direct_sound.address, &create_direct_sound},
    {Win::release_direct_sound.address, &release_direct_sound},
    {Win::create_stream_buffer.address, &create_stream_buffer},
    {Win::get_sound_buffer_memory.address, &get_sound_buffer_memory},
    {Win::start_stream_buffer.address, &start_stream_buffer},
    {Win::release_sound_buffer.address, &release_sound_buffer},
};

// Some names differ only by a suffix or a digit: load_sound_set_win and load_sound_set, or
// play_bank0_sound_win, play_bank1_sound_win and play_bank_sound. They are separate routines with
// a Win constant each, so every one needs its own row and none can replace another. The table
// takes the array as a whole, so a new routine needs only a new row there and no change here.
const SubsystemFunctions sound_win_effects_table{
    "Windows sound effects",
    {},
    {sound_win_effects_functions},
};

// The settings in the registry and the rebuild of the level's path zones.
static constexpr recomp::FunctionEntry sound_win_settings_zones_functions[] = {
    {Win::load_settings.address, &load_settings},
    {Win::write_setting.address, &write_setting},
    {Win::write_setting_value.address, &write_setting_value},
    {Win::write_setting_value_tail.address, &write_setting_value_tail},
    {Win::write_setting_value_cases_inside_1.address, &entry_inside_code<Win::write_setting_value_cases_inside_1>},
    {Win::write_setting_value_cases_inside_2.address, &entry_inside_code<Win::write_setting_value_cases_inside_2>},
    {Win::rebuild_path_zones.address, &rebuild_path_zones},
    {Win::clear_path_zones.address, &clear_path_zones},
    {Win::terrain_cell_address.address, &terrain_cell_address},
    {Win::find_next_unzoned_cell.address, &find_next_unzoned_cell},
    {Win::tile_in_any_zone.address, &tile_in_any_zone},
    {Win::zone_starts_at_tile.address, &zone_starts_at_tile},
    {Win::measure_terrain_cross.address, &measure_terrain_cross},
    {Win::add_code23_zone.address, &add_code23_zone},
    {Win::add_code7_51_zone.address, &add_code7_51_zone},
    {Win::add_code7_51_zone_inside_1.address, &entry_inside_code<Win::add_code7_51_zone_inside_1>},
    {Win::try_zone_patterns.address, &try_zone_patterns},
    {Win::try_zone_patterns_inside_1.address, &entry_inside_code<Win::try_zone_patterns_inside_1>},
    {Win::add_pattern_zone.address, &add_pattern_zone},
    {Win::match_zone_pattern.address, &match_zone_pattern},
    {Win::match_pattern_tile.address, &match_pattern_tile},
    {Win::set_zone_centre_tile.address, &set_zone_centre_tile},
    {Win::add_zone_junctions.address, &add_zone_junctions},
    {Win::add_zone_junctions_inside_1.address, &entry_inside_code<Win::add_zone_junctions_inside_1>},
};

// All fifteen routines that path_zones.h declares have a row. They call each other by their Win
// routine, not by their C++ name, so a row must keep the same constant that the callers pass.
// write_setting_value_tail has a row as an entry of its own: it expects the scratch dword still on
// the stack and drops it before it returns. Five rows, for the settings writer's cases and three
// of the zone routines, use entry_inside_code.
const SubsystemFunctions sound_win_settings_zones_table{
    "sound_win_settings_zones",
    {},
    {sound_win_settings_zones_functions},
};

}  // namespace kolv
