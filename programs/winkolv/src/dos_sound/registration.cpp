// The translated routines of the DOS release's sound layer.
#include "dos_sound/sound_data.h"
#include "dos_sound/sound_effects.h"
#include "dos_sound/sound_start.h"
#include "function_tables.h"
#include "host/miles/miles.h"
#include "text/entry_traps.h"

namespace kolv {

// The sound system's start-up and shut-down, the library's own routines
// they call (start-up, settings, shut-down, timers), the stream queries, the
// music driver's letter, the fatal sound error and the sound-on query.
static constexpr recomp::FunctionEntry dos_sound_start_functions[] = {
    {Dos::start_up_sound_dos.address, &dos_sound::start_up_sound_dos},
    {Dos::shut_down_sound_dos.address, &dos_sound::shut_down_sound_dos},
    {Dos::start_sound_library.address, &dos_sound::start_sound_library},
    {Dos::set_sound_library_setting.address, &dos_sound::set_sound_library_setting},
    {Dos::shut_down_sound_library.address, &dos_sound::shut_down_sound_library},
    {Dos::register_library_timer.address, &dos_sound::register_library_timer},
    {Dos::set_library_timer_rate.address, &dos_sound::set_library_timer_rate},
    {Dos::start_library_timer.address, &dos_sound::start_library_timer},
    {Dos::library_timer_divisor.address, &dos_sound::library_timer_divisor},
    {Dos::release_library_timer.address, &dos_sound::release_library_timer},
    {Dos::stream_sample_done_dos.address, &dos_sound::stream_sample_done_dos},
    {Dos::stream_sample_position_dos.address, &dos_sound::stream_sample_position_dos},
    {Dos::miles_report_three.address, &recomp::miles_report_three},
    {Dos::music_driver_variant_letter.address, &dos_sound::music_driver_variant_letter},
    {Dos::classify_midi_driver_file.address, &dos_sound::classify_midi_driver_file},
    {Dos::miles_fill_driver_record.address, &dos_sound::miles_fill_driver_record},
    {Dos::report_fatal_sound_error.address, &dos_sound::report_fatal_sound_error},
    {Dos::fatal_sound_error_minus_1.address, &dos_sound::report_fatal_sound_error_at<Dos::fatal_sound_error_minus_1>},
    {Dos::fatal_sound_error_minus_2.address, &dos_sound::report_fatal_sound_error_at<Dos::fatal_sound_error_minus_2>},
    {Dos::fatal_sound_error_minus_3.address, &dos_sound::report_fatal_sound_error_at<Dos::fatal_sound_error_minus_3>},
    {Dos::fatal_sound_error_minus_4.address, &dos_sound::report_fatal_sound_error_at<Dos::fatal_sound_error_minus_4>},
    {Dos::fatal_sound_error_minus_5.address, &dos_sound::report_fatal_sound_error_at<Dos::fatal_sound_error_minus_5>},
    {Dos::fatal_sound_error_minus_6.address, &dos_sound::report_fatal_sound_error_at<Dos::fatal_sound_error_minus_6>},
    {Dos::fatal_sound_error_minus_7.address, &dos_sound::report_fatal_sound_error_at<Dos::fatal_sound_error_minus_7>},
    {Dos::fatal_sound_error_blocks, &code_table_entered<Dos::fatal_sound_error_blocks>},
    {Dos::is_sound_on_dos.address, &dos_sound::is_sound_on_dos},
};

// Each row ties a guest address to the C++ function for that routine. Nothing in a row checks that
// both halves name the same routine, so a swapped pair still compiles. The fatal error's blocks
// need rows of their own because its switch names them by address. For code -3 the index is -3 + 7
// = 4, the fifth block in the body's list, which is the block for minus 3. A row's function takes
// just the CPU state, so the block travels as a template argument that must match the address
// beside it. The address of the blocks' table holds data, not a routine, hence its different
// handler.
const SubsystemFunctions dos_sound_start_table{
    "DOS sound start-up",
    {dos_sound_start_functions},
    {},
};

// The sound data: the area and its blocks, sound files, the sound requests
// and lists, and the voice files with the blocks of their language switches.
static constexpr recomp::FunctionEntry dos_sound_data_routines[] = {
    {Dos::init_sound_data_area_dos.address, &dos_sound::init_sound_data_area_dos},
    {Dos::clear_sound_block_table_dos.address, &dos_sound::clear_sound_block_table_dos},
    {Dos::sound_data_free_bytes_dos.address, &dos_sound::sound_data_free_bytes_dos},
    {Dos::allocate_sound_block_dos.address, &dos_sound::allocate_sound_block_dos},
    {Dos::remove_sound_block_dos.address, &dos_sound::remove_sound_block_dos},
    {Dos::open_sound_file_dos.address, &dos_sound::open_sound_file_dos},
    {Dos::load_sound_file_dos.address, &dos_sound::load_sound_file_dos},
    {Dos::free_sound_block_dos.address, &dos_sound::free_sound_block_dos},
    {Dos::clear_effect_channels_dos.address, &dos_sound::clear_effect_channels_dos},
    {Dos::clear_music_slots_dos.address, &dos_sound::clear_music_slots_dos},
    {Dos::release_sound_request_dos.address, &dos_sound::release_sound_request_dos},
    {Dos::release_all_sound_requests.address, &dos_sound::release_all_sound_requests},
    {Dos::load_sound_request_dos.address, &dos_sound::load_sound_request_dos},
    {Dos::load_sound_list_dos.address, &dos_sound::load_sound_list_dos},
    {Dos::play_voice_file.address, &dos_sound::play_voice_file},
    {Dos::voice_file_language_table, &code_table_entered<Dos::voice_file_language_table>},
    {Dos::voice_file_language_2.address, &dos_sound::voice_file_language_2},
    {Dos::voice_file_language_3.address, &dos_sound::voice_file_language_3},
    {Dos::voice_file_language_4.address, &dos_sound::voice_file_language_4},
    {Dos::voice_file_language_5.address, &dos_sound::voice_file_language_5},
    {Dos::play_voice_cue.address, &dos_sound::play_voice_cue},
    {Dos::voice_cue_language_table, &code_table_entered<Dos::voice_cue_language_table>},
    {Dos::voice_cue_language_2.address, &dos_sound::voice_cue_language_2},
    {Dos::voice_cue_language_3.address, &dos_sound::voice_cue_language_3},
    {Dos::voice_cue_language_4.address, &dos_sound::voice_cue_language_4},
    {Dos::voice_cue_language_5.address, &dos_sound::voice_cue_language_5},
};

// The voice file and the voice cue each have a row for the address of their switch table and one
// for each of the blocks 2 to 5, so a further language block would need its own row beside them.
// The music code depends on two routines here as a pair: load_sound_file_dos returns the address
// that start_music_sequence_dos keeps in the slot's data word, with 0 taken as a failed load and
// reported as -2, and release_music_sequence_dos later hands that same word to
// free_sound_block_dos before clearing it. A change to what either one takes or returns must
// therefore reach the music slots too.
const SubsystemFunctions dos_sound_data_table{
    "DOS sound data",
    {dos_sound_data_routines},
    {},
};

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

// The callback's row matters although no routine of the music code calls it by name:
// play_music_sequence_dos gives the library its guest address as a plain number, and this row
// joins that number to the C++ function. Rows here also work together through guest calls.
// Starting music in a slot that holds a file runs the stop routine, then the release, since the
// release frees the file's data and zeroes the slot's data word, after which a stop would find the
// slot empty and do nothing. Stopping one slot can also silence the effects through
// stop_all_sound_effects_dos, when the flag stop_effects_with_music is set.
const SubsystemFunctions dos_sound_effects_table{
    "DOS sound effects, stream and music",
    {dos_sound_effects_functions},
    {},
};

}  // namespace kolv
