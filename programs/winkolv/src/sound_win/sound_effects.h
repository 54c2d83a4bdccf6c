// The Windows release's sound effects: 256 slots of ready DirectSound
// buffers made from the current sound set's samples, the entries the game
// modules call to start, stop and re-level them, the sound device, and the
// streaming buffer the movie player fills itself.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Method offsets of IDirectSound and IDirectSoundBuffer.
namespace direct_sound_method {
inline constexpr u32 release = 0x08;
inline constexpr u32 create_sound_buffer = 0x0c;
inline constexpr u32 set_cooperative_level = 0x18;
}  // namespace direct_sound_method

namespace sound_buffer_method {
inline constexpr u32 release = 0x08;
inline constexpr u32 lock = 0x2c;
inline constexpr u32 play = 0x30;
inline constexpr u32 set_current_position = 0x34;
inline constexpr u32 set_volume = 0x3c;
inline constexpr u32 stop = 0x48;
inline constexpr u32 unlock = 0x4c;
inline constexpr u32 restore = 0x50;
}  // namespace sound_buffer_method

// The 33-byte packed sample record of a sound set.
namespace sound_sample_record {
inline constexpr u32 size = 33;
inline constexpr u32 slot = 0x00;       // -1 ends a set
inline constexpr u32 file_name = 0x04;  // 17 bytes
inline constexpr u32 loop_mark = 0x15;  // -1 = play in a loop
inline constexpr u32 rate = 0x19;
inline constexpr u32 volume = 0x1d;     // 256 passes the effect level unchanged
}  // namespace sound_sample_record

// WAVEFORMATEX and DSBUFFERDESC as the sound routines build them.
namespace sound_wave_format {
inline constexpr u32 size = 18;
inline constexpr u32 format_tag = 0;
inline constexpr u32 channels = 2;
inline constexpr u32 samples_per_second = 4;
inline constexpr u32 bytes_per_second = 8;
inline constexpr u32 block_align = 12;
inline constexpr u32 bits_per_sample = 14;
inline constexpr u32 extra_size = 16;
}  // namespace sound_wave_format

namespace sound_buffer_description {
inline constexpr u32 size = 20;
inline constexpr u32 flags = 4;
inline constexpr u32 buffer_bytes = 8;
inline constexpr u32 reserved = 12;
inline constexpr u32 format = 16;
}  // namespace sound_buffer_description

inline constexpr u32 sound_slot_count = 256;
inline constexpr u32 sound_effects_on_bit = 0x100;
inline constexpr u32 sound_play_looping = 1;             // DSBPLAY_LOOPING
inline constexpr u32 sound_buffer_lost = 0x88780096;     // DSERR_BUFFERLOST
inline constexpr u32 sample_buffer_flags = 0x100e2;      // static, frequency, pan, volume, position 2
inline constexpr u32 stream_buffer_flags = 0x100e0;      // the same, not static
inline constexpr u32 primary_buffer_flags = 1;           // DSBCAPS_PRIMARYBUFFER
inline constexpr u32 sound_cooperation_normal = 1;       // DSSCL_NORMAL
inline constexpr u32 sample_file_category = 5;
inline constexpr u32 stream_buffer_rate = 22050;
inline constexpr u32 stream_sample_volume = 127;
// At most one record per slot in a set: a set without its end mark stops here.
inline constexpr u32 sound_set_record_limit = 256;

// The SetVolume value, in hundredths of a decibel, for the effect level in
// the low byte of the effects setting and a sample volume: 0 at full level,
// -1984 at level 0; nothing is clamped.
u32 sound_effect_volume(u32 effects_setting, u32 sample_volume);

// Builds at `at` the DSBUFFERDESC of an 8-bit mono buffer of `bytes` bytes
// at `rate`, with its WAVEFORMATEX right behind it
// (`sound_buffer_description::size` + `sound_wave_format::size` bytes).
void build_sound_buffer_description(CpuState& c, u32 at, u32 rate, u32 flags, u32 bytes);

// The entries the game modules call.
void set_sound_effect_level_win(CpuState& c);
void stop_all_sound_effects_win(CpuState& c);
void stop_sound_effect_win(CpuState& c);
void load_sound_set_win(CpuState& c);
void play_bank1_sound_win(CpuState& c);
void play_sound_effect_win(CpuState& c);
void release_sound_effects_win(CpuState& c);
void set_sound_effects_volume_win(CpuState& c);
void play_bank0_sound_win(CpuState& c);

// The slots.
void start_sound_buffer(CpuState& c);
void stop_sound_buffer(CpuState& c);
void apply_sound_buffer_volume(CpuState& c);
void apply_all_sound_buffer_volumes(CpuState& c);
void stop_all_sound_buffers(CpuState& c);
void clear_sound_buffer_table(CpuState& c);
void release_all_sound_buffers(CpuState& c);
void play_bank_sound(CpuState& c);
void apply_front_end_sound_options(CpuState& c);

// Sound sets and their samples.
void load_sound_set(CpuState& c);
void reload_sound_set(CpuState& c);
void create_sample_buffer(CpuState& c);
void load_sample_file(CpuState& c);
void fill_sound_buffer(CpuState& c);

// The sound device.
void start_up_sound_win(CpuState& c);
void create_direct_sound(CpuState& c);
void release_direct_sound(CpuState& c);

// The movie's streaming buffer.
void create_stream_buffer(CpuState& c);
void get_sound_buffer_memory(CpuState& c);
void start_stream_buffer(CpuState& c);
void release_sound_buffer(CpuState& c);

}  // namespace kolv
