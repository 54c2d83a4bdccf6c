// The translated routines of the Windows release's sound, music and
// settings.
#include "function_tables.h"
#include "sound_win/music_device.h"
#include "sound_win/palette_uploads.h"
#include "text/entry_traps.h"

namespace kolv {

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
