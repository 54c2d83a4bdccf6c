/*
 * Maps winmm function names to handlers that the guest calls as stdcall functions. A handler reads
 * its arguments by position, counted from 1, lets the MIDI stream or timer code do the work, and
 * ends with finish_import, which is given the number of arguments and the result. That number has
 * to match the function's real parameter list, because a stdcall function removes its own
 * arguments from the stack.
 */
#include "host/winmm/winmm_names.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "cpu/name_table.h"
#include "host/timers/timers.h"
#include "host/winmm/midi_stream.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// MIDIOUTCAPSA of the one output device, the software synthesiser.
constexpr u32 midi_out_caps_size = 52;

// The name is copied without its terminator; the zeroed array supplies it and fills the rest of
// the 32-byte field before offset 40.
std::array<u8, midi_out_caps_size> midi_out_caps() {
  std::array<u8, midi_out_caps_size> caps{};  // ids and driver version 0
  constexpr char name[] = "SoundFont Synthesizer";
  std::memcpy(caps.data() + 8, name, sizeof name - 1);
  const auto put16 = [&](u32 at, u16 v) { std::memcpy(caps.data() + at, &v, 2); };
  put16(40, 7);       // MOD_SWSYNTH
  put16(42, 64);      // voices
  put16(44, 64);      // notes
  put16(46, 0xFFFF);  // channel mask
  const u32 support = 11;  // MIDICAPS_VOLUME | MIDICAPS_LRVOLUME | MIDICAPS_STREAM
  std::memcpy(caps.data() + 48, &support, 4);
  return caps;
}

void midi_out_get_dev_caps(CpuState& c) {
  const u32 caps_address = stdcall_argument(c, 2);
  // A caller with a shorter record gets only its first bytes, and a larger size still copies just
  // 52.
  const u32 size = std::min(stdcall_argument(c, 3), midi_out_caps_size);
  const auto caps = midi_out_caps();
  // A record that would pass the end of the guest space is left unwritten.
  copy_to_guest(c, caps_address, caps.data(), size);
  finish_import(c, 3, mmsyserr_noerror);
}

void midi_out_get_volume(CpuState& c) {
  midi_out_volume(c, stdcall_argument(c, 2));
  finish_import(c, 2, mmsyserr_noerror);
}

// The low word is the left gain and the high word the right: 0x80004000 gives about 0.25 and 0.5.
// The volume is kept outside the stream state, so opening or closing a stream leaves it alone.
void midi_out_set_volume(CpuState& c) {
  set_midi_volume(c.machine->midi_volume, stdcall_argument(c, 2));
  finish_import(c, 2, mmsyserr_noerror);
}

// Only the prepared bit changes; the done and queued bits belong to the stream code.
void midi_out_prepare_header(CpuState& c) {
  const u32 flags = stdcall_argument(c, 2) + midihdr_flags;
  wr32(c, flags, rd32(c, flags) | mhdr_prepared);
  finish_import(c, 3, mmsyserr_noerror);
}

void midi_out_unprepare_header(CpuState& c) {
  const u32 flags = stdcall_argument(c, 2) + midihdr_flags;
  wr32(c, flags, rd32(c, flags) & ~mhdr_prepared);
  finish_import(c, 3, mmsyserr_noerror);
}

// Both call the stream's callback for each buffer before they return.
void midi_out_reset(CpuState& c) { finish_import(c, 1, stop_midi_stream(c, stdcall_argument(c, 1), true)); }
// Unlike the reset above, this leaves the synthesiser's controllers as they are. The callbacks
// have run and esp is restored before finish_import starts.
void midi_stream_stop(CpuState& c) { finish_import(c, 1, stop_midi_stream(c, stdcall_argument(c, 1), false)); }

void midi_stream_open(CpuState& c) {
  const u32 result = open_midi_stream(c, stdcall_argument(c, 1), stdcall_argument(c, 4), stdcall_argument(c, 5),
                                      stdcall_argument(c, 6));
  finish_import(c, 6, result);
}

void midi_stream_close(CpuState& c) { finish_import(c, 1, close_midi_stream(c, stdcall_argument(c, 1))); }

// The queue keeps only the header's guest address, so the guest must leave the header and its data
// in place until the buffer is marked done.
void midi_stream_out(CpuState& c) {
  finish_import(c, 3, queue_midi_header(c, stdcall_argument(c, 1), stdcall_argument(c, 2)));
}

// A newly opened stream is not playing, so queued buffers wait for this call. After a pause it
// resumes in the middle of a delay, since pausing keeps the queue, the offset and the remaining
// ticks.
void midi_stream_restart(CpuState& c) { finish_import(c, 1, restart_midi_stream(c, stdcall_argument(c, 1))); }
void midi_stream_pause(CpuState& c) { finish_import(c, 1, pause_midi_stream(c, stdcall_argument(c, 1))); }

void midi_stream_property(CpuState& c) {
  // Four arguments select the stream code's function of the same name, not this handler.
  const u32 result =
      midi_stream_property(c, stdcall_argument(c, 1), stdcall_argument(c, 2), stdcall_argument(c, 3));
  finish_import(c, 3, result);
}

void time_set_event(CpuState& c) { finish_import(c, 5, add_multimedia_timer(c)); }
void time_kill_event(CpuState& c) { finish_import(c, 1, remove_multimedia_timer(c)); }

// Both the lookup and the list of names are made from this table, so a new entry reaches both.
constexpr NameTableEntry table[] = {
    {"midiOutGetNumDevs", constant_stub<1, 0>},
    {"midiOutGetDevCapsA", midi_out_get_dev_caps},
    {"midiOutGetVolume", midi_out_get_volume},
    {"midiOutSetVolume", midi_out_set_volume},
    {"midiOutPrepareHeader", midi_out_prepare_header},
    {"midiOutUnprepareHeader", midi_out_unprepare_header},
    {"midiOutReset", midi_out_reset},
    {"midiStreamOpen", midi_stream_open},
    {"midiStreamClose", midi_stream_close},
    {"midiStreamOut", midi_stream_out},
    {"midiStreamRestart", midi_stream_restart},
    {"midiStreamPause", midi_stream_pause},
    {"midiStreamStop", midi_stream_stop},
    {"midiStreamProperty", midi_stream_property},
    {"timeSetEvent", time_set_event},
    {"timeKillEvent", time_kill_event},
};

constexpr auto names = names_of(table);

}  // namespace

HostFunction match_winmm_name(std::string_view name) { return find_named_handler(table, name); }

std::span<const std::string_view> winmm_function_names() { return names; }

}  // namespace recomp
