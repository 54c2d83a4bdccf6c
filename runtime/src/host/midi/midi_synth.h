// The software General MIDI synthesiser that plays the music of the winmm
// MIDI stream: 44,100 frames a second, rendered in blocks of 64 frames, at
// most 64 voices, reverb and chorus on.
//
// The stream drives it only through the operations below, so any engine (or a
// recorder in tests) can stand behind them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "cpu/types.h"

namespace recomp {

inline constexpr u32 midi_sample_rate = 44100;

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

// A new synthesiser on the embedded sound bank; on failure prints
// "the MIDI synthesizer can't start: <reason>" and gives none.
std::optional<MidiSynthesiser> create_midi_synthesiser();

}  // namespace recomp
