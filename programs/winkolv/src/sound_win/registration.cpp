// The translated routines of the Windows release's sound, music and
// settings.
#include "function_tables.h"
#include "sound_win/midi_events.h"

namespace kolv {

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
