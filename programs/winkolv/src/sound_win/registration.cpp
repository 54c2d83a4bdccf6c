// The translated routines of the Windows release's sound, music and
// settings.
#include "function_tables.h"
#include "sound_win/midi_events.h"
#include "sound_win/midi_fill.h"
#include "sound_win/midi_song.h"
#include "sound_win/music_device.h"
#include "sound_win/palette_uploads.h"
#include "text/entry_traps.h"

namespace kolv {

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

const SubsystemFunctions sound_win_music_table{
    "sound_win music",
    {},
    {sound_win_music_functions},
};

}  // namespace kolv
