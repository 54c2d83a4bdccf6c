// Audio mixing and output. All sound of both releases leaves through one SDL
// audio stream of interleaved 32-bit float stereo frames at 44,100 a second.
// There is no audio thread: each call of `pump_audio` on the game thread
// renders the frames that correspond to the wall-clock time since the last
// call that produced frames (at most a quarter of a second), adds every
// source into one buffer, clips it and appends it to the stream, whose
// device thread plays it.
//
// The sources, in the order they are added: the DirectSound buffers, the
// CD-audio track, the winmm MIDI stream, and the Miles samples and sequences.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cpu/types.h"
#include "host/audio/sdl_audio.h"
#include "host/timers/timers.h"

namespace recomp {

struct CpuState;
struct MachineState;

inline constexpr u32 output_rate = 44100;
// The most one pump renders: a quarter of a second.
inline constexpr u64 max_pump_frames = output_rate / 4;

struct AudioOutput {
  bool opened = false;  // set at the first attempt, whatever came of it
  std::optional<SdlAudioStream> stream;  // none: nothing is pushed
};

// A recording of the output the automation script asked for.
struct SoundDump {
  std::string path;
  u64 frames_to_record = 0;
  std::vector<float> samples;  // interleaved left, right, as pushed
};

struct AudioState {
  AudioOutput output;
  MonotonicClock::time_point last_pump_time = MonotonicClock::now();
  std::optional<SoundDump> dump;
};

// Opens the output once per run: nothing in a headless run (RECOMP_HEADLESS
// present, whatever its value), without SDL3, or when SDL's audio or its
// default device can't start. Every failure is silent and final.
void open_audio_output(MachineState& m);
// The same with the SDL3 library given (none: no output).
void open_audio_output_with(MachineState& m, std::optional<Sdl3Library> library);

// Renders, mixes and pushes the frames due since the last pump that produced
// frames, then delivers the MIDI stream's callbacks.
void pump_audio(CpuState& c);
// The same at a given instant.
void pump_audio_at(CpuState& c, MonotonicClock::time_point now);

// How many frames a pump at `now` renders after one at `last`: the elapsed
// time, at most a quarter of a second, in whole frames.
u64 frames_between(MonotonicClock::time_point last, MonotonicClock::time_point now);

// One pump of exactly `frames` frames (at least 1): every source into a
// zeroed mix, the peaks, clipping, the sound dump, the push and the MIDI
// callbacks.
void mix_audio(CpuState& c, std::size_t frames);

// Starts recording the next `seconds` of output (44,100 frames a second) for
// a 16-bit stereo WAV file at `path`; a recording under way is dropped
// unwritten.
void start_sound_dump(CpuState& c, const std::string& path, double seconds);

// The samples as 16-bit little-endian PCM: each limited to -1..1, times
// 32767, truncated toward zero.
std::vector<u8> dump_samples_to_pcm16(std::span<const float> samples);

// The whole WAV file of 16-bit stereo samples at 44,100 frames a second.
std::vector<u8> wav_file_bytes(std::span<const float> samples);

}  // namespace recomp
