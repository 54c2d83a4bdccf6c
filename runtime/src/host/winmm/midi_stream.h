// The one winmm MIDI stream the game can open, played by the software
// synthesiser each time the game thread pushes audio. The stream keeps the
// guest-visible records (MIDIHDR flags, the stream properties) as winmm
// defines them and hands finished buffers back through the stream's callback.
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "cpu/types.h"
#include "host/midi/midi_synth.h"

namespace recomp {

struct CpuState;

// winmm results.
inline constexpr u32 mmsyserr_noerror = 0;
inline constexpr u32 mmsyserr_allocated = 4;
inline constexpr u32 mmsyserr_invalhandle = 5;
inline constexpr u32 midierr_stillplaying = 65;

// MIDIHDR fields and flags.
inline constexpr u32 midihdr_data = 0;
inline constexpr u32 midihdr_bytes_recorded = 8;
inline constexpr u32 midihdr_flags = 16;
inline constexpr u32 midihdr_offset = 28;
inline constexpr u32 mhdr_done = 1;
inline constexpr u32 mhdr_prepared = 2;
inline constexpr u32 mhdr_inqueue = 4;
inline constexpr u32 mhdr_isstrm = 8;

// Callback kinds (the open flags AND 0x70000) and notification messages.
inline constexpr u32 callback_kind_mask = 0x70000;
inline constexpr u32 callback_window = 0x10000;
inline constexpr u32 callback_function = 0x30000;
inline constexpr u32 mom_done = 0x3C9;
inline constexpr u32 mom_positioncb = 0x3CA;

// midiStreamProperty flags.
inline constexpr u32 midiprop_timediv = 1;
inline constexpr u32 midiprop_tempo = 2;
inline constexpr u32 midiprop_set = 0x80000000u;

// A callback notice waiting to be delivered.
struct MidiNotification {
  u32 callback_kind = 0;
  u32 callback = 0;
  u32 handle = 0;
  u32 message = 0;
  u32 parameter = 0;
};

struct MidiStreamState {
  bool open = false;
  std::deque<u32> buffers;  // guest MIDIHDR addresses, oldest first
  u32 handle = 0;
  u32 callback = 0;
  u32 instance = 0;
  u32 callback_kind = 0;
  u32 time_division = 96;  // ticks per quarter note
  u32 tempo = 500000;      // microseconds per quarter note
  u32 event_offset = 0;    // of the next event in the front buffer
  bool playing = false;
  double pending_ticks = 0.0;  // still to wait before the next event
  // Set once the next event has been reached and its delay loaded into
  // `pending_ticks`, so that a delay spread over several pushes is read once.
  bool waiting = false;
  std::vector<MidiNotification> notifications;
  // Created at the first open and kept for the rest of the run.
  std::optional<MidiSynthesiser> synthesiser;
  // Render scratch, kept to avoid an allocation per push.
  std::vector<float> left, right;
};

// midiOutSetVolume's gains, fractions of 1.
struct MidiOutVolume {
  bool set = false;
  float left = 1.0f;
  float right = 1.0f;
};

// midiStreamOpen: 0, or 4 while a stream is open.
u32 open_midi_stream(CpuState& c, u32 handle_address, u32 callback, u32 instance, u32 open_flags);
// midiStreamClose: 0, 5, or 65 while buffers are queued.
u32 close_midi_stream(CpuState& c, u32 handle);
// midiStreamOut: 0 or 5; the header is marked queued either way.
u32 queue_midi_header(CpuState& c, u32 handle, u32 header);
// midiStreamProperty: 0 or 5.
u32 midi_stream_property(CpuState& c, u32 handle, u32 property_data, u32 property);
// midiStreamRestart and midiStreamPause: 0 or 5.
u32 restart_midi_stream(CpuState& c, u32 handle);
u32 pause_midi_stream(CpuState& c, u32 handle);
// midiStreamStop, and midiOutReset with `reset_controllers`: hands every
// queued buffer back and delivers the notifications at once. 0 or 5.
u32 stop_midi_stream(CpuState& c, u32 handle, bool reset_controllers);

// midiOutSetVolume and midiOutGetVolume's dword.
void set_midi_volume(MidiOutVolume& volume, u32 dword);
u32 midi_volume_dword(const MidiOutVolume& volume);
// midiOutGetVolume: writes the dword to `address`.
void midi_out_volume(CpuState& c, u32 address);

// Plays `mix.size() / 2` frames of the stream into the interleaved stereo mix
// and returns the music's peak: queued events are played at the frame they
// fall on, finished buffers marked done and the notifications collected.
float render_midi_stream(CpuState& c, std::span<float> mix);

// Delivers the collected notifications in order: a guest function call for a
// function callback, a message posted to the game's queue for a window.
void deliver_midi_callbacks(CpuState& c);

}  // namespace recomp
