// The translated routines of the DOS release's sound layer.
#include "dos_sound/sound_effects.h"
#include "function_tables.h"

namespace kolv {

// Sound effects on their channels, the movie sound stream and the music
// slots.
static constexpr recomp::FunctionEntry dos_sound_effects_functions[] = {
    {Dos::sound_noop_dos.address, &dos_sound::sound_noop_dos},
    {Dos::find_effect_channel_dos.address, &dos_sound::find_effect_channel_dos},
    {Dos::play_sound_effect_dos.address, &dos_sound::play_sound_effect_dos},
    {Dos::stop_sound_effect_dos.address, &dos_sound::stop_sound_effect_dos},
    {Dos::stop_all_sound_effects_dos.address, &dos_sound::stop_all_sound_effects_dos},
    {Dos::effect_channels_busy_dos.address, &dos_sound::effect_channels_busy_dos},
    {Dos::set_effect_channel_count_dos.address, &dos_sound::set_effect_channel_count_dos},
    {Dos::get_effect_channel_count_dos.address, &dos_sound::get_effect_channel_count_dos},
    {Dos::effect_channel_free_dos.address, &dos_sound::effect_channel_free_dos},
    {Dos::set_effect_channel_volume_dos.address, &dos_sound::set_effect_channel_volume_dos},
    {Dos::set_sound_effect_pan_dos.address, &dos_sound::set_sound_effect_pan_dos},
    {Dos::set_sound_effects_volume_dos.address, &dos_sound::set_sound_effects_volume_dos},
    {Dos::refill_stream_buffer_dos.address, &dos_sound::refill_stream_buffer_dos},
    {Dos::prepare_sample_stream_dos.address, &dos_sound::prepare_sample_stream_dos},
    {Dos::start_sample_stream_dos.address, &dos_sound::start_sample_stream_dos},
    {Dos::stop_sample_stream_dos.address, &dos_sound::stop_sample_stream_dos},
    {Dos::poll_stream_buffer_dos.address, &dos_sound::poll_stream_buffer_dos},
    {Dos::release_music_sequence_dos.address, &dos_sound::release_music_sequence_dos},
    {Dos::release_all_music_sequences_dos.address, &dos_sound::release_all_music_sequences_dos},
    {Dos::start_music_sequence_dos.address, &dos_sound::start_music_sequence_dos},
    {Dos::music_sequence_callback_dos.address, &dos_sound::music_sequence_callback_dos},
    {Dos::select_music_section_dos.address, &dos_sound::select_music_section_dos},
    {Dos::play_music_sequence_dos.address, &dos_sound::play_music_sequence_dos},
    {Dos::stop_music_sequence_dos.address, &dos_sound::stop_music_sequence_dos},
    {Dos::stop_all_music_sequences_dos.address, &dos_sound::stop_all_music_sequences_dos},
    {Dos::music_sequence_done_dos.address, &dos_sound::music_sequence_done_dos},
    {Dos::set_music_volume_dos.address, &dos_sound::set_music_volume_dos},
    {Dos::fade_music_sequence_dos.address, &dos_sound::fade_music_sequence_dos},
};

const SubsystemFunctions dos_sound_effects_table{
    "DOS sound effects, stream and music",
    {dos_sound_effects_functions},
    {},
};

}  // namespace kolv
