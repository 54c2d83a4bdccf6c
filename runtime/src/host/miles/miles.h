// The programming interface of the DOS release's sound library, carried out
// in the host: two drivers that always install, the digital and MIDI master
// volumes, digital samples (one-shot, looped and double-buffered) and XMIDI
// sequences, all mixed into the host's audio output.
//
// The DOS release's translated code calls the entry points directly. Their
// arguments are dwords on the guest stack from ESP+4 on, which the caller
// removes; the result is in EAX (0 for those that answer nothing); each
// returns by popping the return address into the return-check word.
//
// Handles: driver 4D440001h and 4D440002h, sample 53000000h + index, sequence
// 51000000h + index. A handle past the list or naming a free record is
// ignored and answered as the table of each entry point says.
#pragma once

#include <initializer_list>
#include <optional>
#include <span>
#include <vector>

#include "cpu/types.h"
#include "host/midi/midi_synth.h"

namespace recomp {

struct CpuState;

inline constexpr u32 miles_driver_one = 0x4D440001u;
inline constexpr u32 miles_driver_two = 0x4D440002u;
inline constexpr u32 miles_sample_base = 0x53000000u;
inline constexpr u32 miles_sequence_base = 0x51000000u;

// Sample and sequence status.
inline constexpr u32 miles_done = 2;
inline constexpr u32 miles_playing = 4;
inline constexpr u32 miles_stopped = 8;

// A buffer of double-buffered data; a length of 0 marks it empty or used up.
struct SampleBuffer {
  u32 address = 0;
  u32 length = 0;
};

struct SampleRecord {
  u32 slot = 0;  // 0 in use, single buffer; 1 in use, double-buffered; 2 free
  u64 current_buffer = 0;
  double position = 0.0;  // bytes into the data being played
  SampleBuffer buffers[2];
  u32 status = miles_done;
  u32 address = 0;  // the single buffer's data
  u32 length = 0;
  u32 format = 0;  // bit 0 16-bit, bit 1 stereo
  u32 rate = 11025;
  u32 volume = 127;
  u32 pan = 64;
  u32 loop_count = 1;  // 0 plays for ever
  u32 callback = 0;    // end-of-buffer callback
};

// One event of an XMIDI sequence.
struct XmidiEvent {
  u8 kind = 0;    // 0 note with a duration, 1 other channel message, 2 end of sequence
  u8 status = 0;  // the channel for a note, else the status byte
  u8 data1 = 0;
  u8 data2 = 0;
  u32 duration = 0;  // ticks, notes only
  u32 delay = 0;     // ticks after the previous event
  u32 offset = 0;    // of the status byte in the event data (the data's length for an added end)
};

struct XmidiBranch {
  u8 id = 0;
  u32 offset = 0;
};

struct XmidiLoop {
  u64 event_index = 0;
  u32 count = 0;  // passes left; 0 loops for ever
};

struct PendingNote {
  double remaining = 0.0;  // ticks until its note off
  u8 channel = 0;
  u8 key = 0;
};

struct SequenceRecord {
  std::optional<std::vector<XmidiEvent>> events;  // none: the record is free
  std::vector<XmidiBranch> branches;
  std::vector<XmidiLoop> loop_stack;  // innermost last
  std::vector<PendingNote> pending_notes;
  std::optional<MidiSynthesiser> synth;
  u64 next_event = 0;
  double ticks_to_next = 0.0;
  bool fade_on = false;
  float fade_target = 0.0f;
  float fade_step = 0.0f;  // a frame
  u32 status = miles_done;
  float volume = 1.0f;
  u32 callback = 0;  // trigger callback
};

struct MilesState {
  std::vector<SampleRecord> samples;
  std::vector<SequenceRecord> sequences;
  u32 digital_master = 127;
  u32 midi_master = 127;
  bool masters_set = false;
  // The sequences' synthesisers render into these, block after block.
  std::vector<float> left, right;
};

// The largest contribution of the samples and of the sequences to a block.
struct MilesPeaks {
  float samples = 0.0f;
  float sequences = 0.0f;
};

// Adds the playing samples, then the sequences, to `mix.size() / 2`
// interleaved stereo frames.
MilesPeaks render_miles_output(CpuState& c, std::span<float> mix);

// The samples' share, and the sequences' share.
float mix_miles_samples(CpuState& c, std::span<float> mix);
float render_miles_sequences(CpuState& c, std::span<float> mix);

// Drivers and master volumes.
void miles_install_driver_one(CpuState& c);
void miles_install_driver_two(CpuState& c);
void miles_report_three(CpuState& c);
void miles_set_digital_master_volume(CpuState& c);
void miles_set_midi_master_volume(CpuState& c);

// Samples.
void miles_allocate_sample(CpuState& c);
void miles_release_sample(CpuState& c);
void miles_init_sample(CpuState& c);
void miles_set_sample_address(CpuState& c);
void miles_set_sample_type(CpuState& c);
void miles_set_sample_playback_rate(CpuState& c);
void miles_set_sample_volume(CpuState& c);
void miles_set_sample_pan(CpuState& c);
void miles_set_sample_loop_count(CpuState& c);
void miles_start_sample(CpuState& c);
void miles_end_sample(CpuState& c);
void miles_sample_status(CpuState& c);
void miles_sample_buffer_ready(CpuState& c);
void miles_load_sample_buffer(CpuState& c);
void miles_sample_position(CpuState& c);
void miles_register_sample_callback(CpuState& c);

// Sequences.
void miles_allocate_sequence(CpuState& c);
void miles_release_sequence(CpuState& c);
void miles_init_sequence(CpuState& c);
void miles_start_sequence(CpuState& c);
void miles_stop_sequence(CpuState& c);
void miles_end_sequence(CpuState& c);
void miles_sequence_status(CpuState& c);
void miles_set_sequence_volume(CpuState& c);
void miles_branch_sequence(CpuState& c);
void miles_register_sequence_callback(CpuState& c);

// Shared by both halves: the masters' first-call rule, the argument at
// ESP + 4 n, and the return.
MilesState& miles_state(CpuState& c);
u32 miles_argument(CpuState& c, unsigned number);
void miles_return(CpuState& c, u32 result);

// Calls a game's callback from the middle of the mixing, which may run at
// the device tick between two of the game's instructions: the registers,
// flags (DF cleared for the call) and x87 state are as they were afterwards,
// whatever the callback did with them or with the stack.
void call_miles_callback(CpuState& c, u32 callback, std::initializer_list<u32> arguments);

}  // namespace recomp
