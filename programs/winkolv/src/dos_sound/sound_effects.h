// The DOS release's sound effects on their prioritised channels, the movie
// sound stream and the music slots, over the sound library's entry points.
#pragma once

#include "dos_sound/sound_data.h"
#include "layout/layout.h"

namespace kolv::dos_sound {

// One entry of the effect channel table.
namespace effect_channel {
constexpr u32 handle = 0, priority = 4;
constexpr u32 size = 12;
constexpr u32 count = 16;
}  // namespace effect_channel

// One music slot.
namespace music_slot {
constexpr u32 data = 0, length = 4, sequence = 8;
constexpr u32 size = 12;
constexpr u32 count = 8;
}  // namespace music_slot

// The stream's chunk: what one buffer of the library takes at a time.
constexpr u32 sound_stream_chunk = 0x4000;

// Effects.
void sound_noop_dos(CpuState& c);
void find_effect_channel_dos(CpuState& c);
void play_sound_effect_dos(CpuState& c);
void stop_sound_effect_dos(CpuState& c);
void stop_all_sound_effects_dos(CpuState& c);
void effect_channels_busy_dos(CpuState& c);
void set_effect_channel_count_dos(CpuState& c);
void get_effect_channel_count_dos(CpuState& c);
void effect_channel_free_dos(CpuState& c);
void set_effect_channel_volume_dos(CpuState& c);
void set_sound_effect_pan_dos(CpuState& c);
void set_sound_effects_volume_dos(CpuState& c);

// The movie sound stream.
void refill_stream_buffer_dos(CpuState& c);
void prepare_sample_stream_dos(CpuState& c);
void start_sample_stream_dos(CpuState& c);
void stop_sample_stream_dos(CpuState& c);
void poll_stream_buffer_dos(CpuState& c);

// Music.
void release_music_sequence_dos(CpuState& c);
void release_all_music_sequences_dos(CpuState& c);
void start_music_sequence_dos(CpuState& c);
void music_sequence_callback_dos(CpuState& c);
void select_music_section_dos(CpuState& c);
void play_music_sequence_dos(CpuState& c);
void stop_music_sequence_dos(CpuState& c);
void stop_all_music_sequences_dos(CpuState& c);
void music_sequence_done_dos(CpuState& c);
void set_music_volume_dos(CpuState& c);
void fade_music_sequence_dos(CpuState& c);

}  // namespace kolv::dos_sound
