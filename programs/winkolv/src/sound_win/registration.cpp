// The translated routines of the Windows release's sound, music and
// settings.
#include "function_tables.h"
#include "sound_win/midi_events.h"
#include "sound_win/midi_fill.h"
#include "sound_win/midi_song.h"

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

}  // namespace kolv
