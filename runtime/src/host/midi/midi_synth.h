// The software General MIDI synthesiser that plays the music of the winmm
// MIDI stream and of every Miles sequence: 44,100 frames a second, rendered
// in blocks of 64 frames, at most 64 voices, reverb and chorus on, all on one
// SoundFont bank embedded in the program and read once per process.
//
// The players drive an instance only through the operations below, so a
// recorder can stand behind them in tests.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "cpu/types.h"

namespace recomp {

inline constexpr u32 midi_sample_rate = 44100;
// The synthesiser takes in events only between blocks of this many frames.
inline constexpr std::size_t synth_block_frames = 64;

struct MidiSynthesiser {
  // One short message: channel 0-15, status with the channel bits cleared,
  // data bytes 0-127.
  std::function<void(u8 channel, u8 status, u8 data1, u8 data2)> play_short_message;
  // Ends every sounding note: at once, or through its release phase.
  std::function<void(bool with_release)> end_all_notes;
  // Every channel's controllers as after Reset All Controllers.
  std::function<void()> reset_controllers;
  // Voices, channels and effects back to their initial state.
  std::function<void()> reset;
  // Renders `frames` frames into the two arrays (left, right).
  std::function<void(float* left, float* right, std::size_t frames)> render;
};

// A SoundFont bank read and made ready for synthesisers, shared by all of
// them for as long as any lives.
struct PreparedSoundBank;

// Reads a bank from its bytes (which must outlive it), or tells why it can't.
std::variant<std::shared_ptr<const PreparedSoundBank>, std::string> prepare_sound_bank(std::span<const u8> file);

// The General MIDI bank embedded in the program.
std::span<const u8> embedded_sound_bank();

// The embedded bank, read the first time it is asked for; none after a
// failure, which prints "the MIDI sound bank can't be read: <reason>" once.
std::shared_ptr<const PreparedSoundBank> load_sound_bank();

// A new synthesiser on the embedded bank; none without a bank, or when it
// can't start, which prints "the MIDI synthesizer can't start: <reason>".
std::optional<MidiSynthesiser> start_synthesizer();
// The same on a given bank.
std::optional<MidiSynthesiser> start_synthesizer_on(std::shared_ptr<const PreparedSoundBank> bank);

}  // namespace recomp
