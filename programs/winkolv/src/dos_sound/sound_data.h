// The DOS release's sound data: the sound data area with its block table
// and the sound files read into it, the numbered sound requests with the
// sound lists that fill them, and the voice files played through request 0.
#pragma once

#include "layout/layout.h"

namespace kolv::dos_sound {

// The area's block table: entries of (address, length), those in use packed
// at the front in address order.
inline constexpr u32 sound_block_entries = 278;
inline constexpr u32 sound_block_bytes = 8;
inline constexpr u32 sound_file_category = 5;
inline constexpr u32 effect_channel_table_bytes = 192;
inline constexpr u32 music_slot_count = 8;
inline constexpr u32 music_slot_bytes = 12;

// One numbered sound request (48 bytes) of the 250.
namespace sound_request {
inline constexpr u32 count = 250;
inline constexpr u32 bytes = 48;
inline constexpr u32 name = 0;
inline constexpr u32 name_bytes = 12;
inline constexpr u32 data = 12;
inline constexpr u32 shared = 16;
inline constexpr u32 length = 20;
inline constexpr u32 priority = 24;
inline constexpr u32 stereo = 28;
inline constexpr u32 repeat_count = 32;
inline constexpr u32 rate = 36;
inline constexpr u32 volume = 40;
inline constexpr u32 release_mark = 44;
}  // namespace sound_request

inline u32 sound_request_address(u32 number) {
  return Dos::sound_request_table + sound_request::bytes * number;
}

// The sound data area and its blocks.
void init_sound_data_area_dos(CpuState& c);
void clear_sound_block_table_dos(CpuState& c);
void sound_data_free_bytes_dos(CpuState& c);
void allocate_sound_block_dos(CpuState& c);
void remove_sound_block_dos(CpuState& c);
void free_sound_block_dos(CpuState& c);
void open_sound_file_dos(CpuState& c);
void load_sound_file_dos(CpuState& c);
void clear_effect_channels_dos(CpuState& c);
void clear_music_slots_dos(CpuState& c);

// The sound requests and the sound lists.
void release_sound_request_dos(CpuState& c);
void release_all_sound_requests(CpuState& c);
void load_sound_request_dos(CpuState& c);
void load_sound_list_dos(CpuState& c);

// The voice files and the entries of their language switches.
void play_voice_file(CpuState& c);
void play_voice_cue(CpuState& c);
void voice_file_language_2(CpuState& c);
void voice_file_language_3(CpuState& c);
void voice_file_language_4(CpuState& c);
void voice_file_language_5(CpuState& c);
void voice_cue_language_2(CpuState& c);
void voice_cue_language_3(CpuState& c);
void voice_cue_language_4(CpuState& c);
void voice_cue_language_5(CpuState& c);

}  // namespace kolv::dos_sound
