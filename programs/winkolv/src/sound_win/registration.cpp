// The translated routines of the Windows release's sound, music and
// settings (Windows release only).
#include "function_tables.h"
#include "sound_win/sound_effects.h"

namespace kolv {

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

const SubsystemFunctions sound_win_effects_table{
    "Windows sound effects",
    {},
    {sound_win_effects_functions},
};

}  // namespace kolv
