// The translated routines of the DOS release's sound layer.
#include "dos_sound/sound_data.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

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

const SubsystemFunctions dos_sound_data_table{
    "DOS sound data",
    {dos_sound_data_routines},
    {},
};

}  // namespace kolv
