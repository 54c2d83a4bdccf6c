#include "host/winmm/midi_stream.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/user32/windows/message_queue.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// MIDIEVENT: delta time, stream id, event word, then a long event's bytes.
constexpr u32 midi_event_size = 12;
constexpr u32 mevt_shortmsg = 0;
constexpr u32 mevt_tempo = 1;
constexpr u32 mevt_f_callback = 1u << 30;
constexpr u32 mevt_f_long = 1u << 31;

bool valid_handle(const MidiStreamState& s, u32 handle) { return s.open && handle == s.handle; }

void add_notification(MidiStreamState& s, u32 message, u32 parameter) {
  s.notifications.push_back({s.callback_kind, s.callback, s.handle, message, parameter});
}

// A buffer leaves the queue: done, no longer queued, MOM_DONE.
void hand_back_buffer(CpuState& c, MidiStreamState& s, u32 header) {
  wr32(c, header + midihdr_flags, (rd32(c, header + midihdr_flags) & ~mhdr_inqueue) | mhdr_done);
  add_notification(s, mom_done, header);
}

// The guest address of the next event of the front buffer, or none when the
// buffer holds no whole event past the event offset. Events that would run
// past the end of the guest space count as missing.
std::optional<u32> next_event(CpuState& c, const MidiStreamState& s, u32 header) {
  const u64 end = u64{s.event_offset} + midi_event_size;
  if (end > rd32(c, header + midihdr_bytes_recorded)) return std::nullopt;
  const u32 data = rd32(c, header + midihdr_data);
  if (!guest_range_ok(data, end)) return std::nullopt;
  return data + s.event_offset;
}

// Carries out a due event and moves the offset past it.
void play_event(CpuState& c, MidiStreamState& s, u32 header, u32 event) {
  const u32 word = rd32(c, event + 8);
  const u32 parameter = word & 0xFFFFFF;
  const u32 type = (word >> 24) & 0x3F;
  const bool long_event = (word & mevt_f_long) != 0;
  if (!long_event && type == mevt_shortmsg) {
    if (s.synthesiser)
      s.synthesiser->play_short_message(static_cast<u8>(word & 0xF), static_cast<u8>(word & 0xF0),
                                        static_cast<u8>((word >> 8) & 0x7F), static_cast<u8>((word >> 16) & 0x7F));
  } else if (!long_event && type == mevt_tempo) {
    s.tempo = std::max(parameter, 1u);
  }
  if (word & mevt_f_callback) {
    wr32(c, header + midihdr_offset, s.event_offset);
    add_notification(s, mom_positioncb, header);
  }
  u64 next = u64{s.event_offset} + midi_event_size;
  if (long_event) next += (u64{parameter} + 3) & ~u64{3};
  // Past 4 GiB no recorded byte count can hold another event.
  s.event_offset = static_cast<u32>(std::min<u64>(next, 0xFFFFFFFFu));
}

u32 saturate_to_u32(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= 4294967296.0f) return 0xFFFFFFFFu;
  return static_cast<u32>(value);
}

}  // namespace

u32 open_midi_stream(CpuState& c, u32 handle_address, u32 callback, u32 instance, u32 open_flags) {
  MidiStreamState& s = c.machine->midi_stream;
  if (s.open) return mmsyserr_allocated;
  // Without a synthesiser the stream still keeps time and hands its buffers
  // back; the music is silent.
  if (!s.synthesiser) s.synthesiser = start_synthesizer();
  const u32 handle = new_guest_handle(c.machine->kernel32);
  wr32(c, handle_address, handle);
  s.open = true;
  s.buffers.clear();
  s.handle = handle;
  s.callback = callback;
  s.instance = instance;
  s.callback_kind = open_flags & callback_kind_mask;
  s.time_division = 96;
  s.tempo = 500000;
  s.event_offset = 0;
  s.playing = false;
  s.pending_ticks = 0.0;
  s.waiting = false;
  return mmsyserr_noerror;
}

u32 close_midi_stream(CpuState& c, u32 handle) {
  MidiStreamState& s = c.machine->midi_stream;
  if (!valid_handle(s, handle)) return mmsyserr_invalhandle;
  if (!s.buffers.empty()) return midierr_stillplaying;
  s.open = false;
  s.playing = false;
  if (s.synthesiser) s.synthesiser->reset();
  return mmsyserr_noerror;
}

u32 queue_midi_header(CpuState& c, u32 handle, u32 header) {
  MidiStreamState& s = c.machine->midi_stream;
  const u32 flags = rd32(c, header + midihdr_flags);
  wr32(c, header + midihdr_flags, (flags & ~(mhdr_done | mhdr_inqueue | mhdr_isstrm)) | mhdr_inqueue | mhdr_isstrm);
  if (!valid_handle(s, handle)) return mmsyserr_invalhandle;
  s.buffers.push_back(header);
  return mmsyserr_noerror;
}

u32 midi_stream_property(CpuState& c, u32 handle, u32 property_data, u32 property) {
  MidiStreamState& s = c.machine->midi_stream;
  const u32 value = rd32(c, property_data + 4);
  if (!valid_handle(s, handle)) return mmsyserr_invalhandle;
  u32* field = (property & midiprop_timediv) ? &s.time_division : (property & midiprop_tempo) ? &s.tempo : nullptr;
  if (!field) return mmsyserr_noerror;
  if (property & midiprop_set)
    *field = std::max(value, 1u);
  else
    wr32(c, property_data + 4, *field);
  return mmsyserr_noerror;
}

u32 restart_midi_stream(CpuState& c, u32 handle) {
  MidiStreamState& s = c.machine->midi_stream;
  if (!valid_handle(s, handle)) return mmsyserr_invalhandle;
  s.playing = true;
  return mmsyserr_noerror;
}

u32 pause_midi_stream(CpuState& c, u32 handle) {
  MidiStreamState& s = c.machine->midi_stream;
  if (!valid_handle(s, handle)) return mmsyserr_invalhandle;
  s.playing = false;
  if (s.synthesiser) s.synthesiser->end_all_notes(true);
  return mmsyserr_noerror;
}

u32 stop_midi_stream(CpuState& c, u32 handle, bool reset_controllers) {
  MidiStreamState& s = c.machine->midi_stream;
  if (!valid_handle(s, handle)) return mmsyserr_invalhandle;
  for (const u32 header : s.buffers) hand_back_buffer(c, s, header);
  s.buffers.clear();
  s.event_offset = 0;
  s.playing = false;
  s.waiting = false;
  if (s.synthesiser) {
    s.synthesiser->end_all_notes(false);
    if (reset_controllers) s.synthesiser->reset_controllers();
  }
  deliver_midi_callbacks(c);
  return mmsyserr_noerror;
}

void set_midi_volume(MidiOutVolume& volume, u32 dword) {
  volume.set = true;
  volume.left = static_cast<float>(dword & 0xFFFF) / 65535.0f;
  volume.right = static_cast<float>(dword >> 16) / 65535.0f;
}

u32 midi_volume_dword(const MidiOutVolume& volume) {
  if (!volume.set) return 0xFFFFFFFFu;
  // In single precision, as stored: every 16-bit volume comes back unchanged.
  return saturate_to_u32(volume.left * 65535.0f) | saturate_to_u32(volume.right * 65535.0f) << 16;
}

void midi_out_volume(CpuState& c, u32 address) { wr32(c, address, midi_volume_dword(c.machine->midi_volume)); }

float render_midi_stream(CpuState& c, std::span<float> mix) {
  MidiStreamState& s = c.machine->midi_stream;
  if (!s.open) return 0.0f;
  const std::size_t frames = mix.size() / 2;
  MidiSynthesiser* const synthesiser = s.synthesiser ? &*s.synthesiser : nullptr;
  if (synthesiser) {
    s.left.resize(frames);
    s.right.resize(frames);
  }

  std::size_t done = 0;
  while (done < frames) {
    std::size_t step = frames - done;
    if (s.playing && !s.buffers.empty()) {
      const u32 header = s.buffers.front();
      const std::optional<u32> event = next_event(c, s, header);
      if (!event) {
        hand_back_buffer(c, s, header);
        s.buffers.pop_front();
        s.event_offset = 0;
        s.waiting = false;
        continue;
      }
      const double frames_per_tick =
          static_cast<double>(s.tempo) / 1'000'000.0 / std::max(s.time_division, 1u) * midi_sample_rate;
      if (!s.waiting) {
        s.pending_ticks = rd32(c, *event);
        s.waiting = true;
      }
      // Due within half a frame: played before the next frame is rendered.
      if (s.pending_ticks * frames_per_tick < 0.5) {
        play_event(c, s, header, *event);
        s.waiting = false;
        continue;
      }
      // Up to the frame the event falls on. The countdown carries rounding
      // errors from pump to pump; without the small allowance an event on a
      // whole frame could land one frame late.
      const double frames_to_event = std::ceil(s.pending_ticks * frames_per_tick - 1e-6);
      step = std::min(static_cast<std::size_t>(frames_to_event), frames - done);
      s.pending_ticks = std::max(s.pending_ticks - static_cast<double>(step) / frames_per_tick, 0.0);
    }
    if (synthesiser) synthesiser->render(s.left.data() + done, s.right.data() + done, step);
    done += step;
  }

  if (!synthesiser) return 0.0f;
  const MidiOutVolume& volume = c.machine->midi_volume;
  const float gain_left = volume.set ? volume.left : 1.0f;
  const float gain_right = volume.set ? volume.right : 1.0f;
  float peak = 0.0f;
  for (std::size_t i = 0; i < frames; ++i) {
    const float l = s.left[i] * 1.5f * gain_left;
    const float r = s.right[i] * 1.5f * gain_right;
    mix[2 * i] += l;
    mix[2 * i + 1] += r;
    peak = std::max({peak, std::fabs(l), std::fabs(r)});
  }
  return peak;
}

void deliver_midi_callbacks(CpuState& c) {
  MidiStreamState& s = c.machine->midi_stream;
  // The list is taken first: a callback may queue buffers or stop the
  // stream, and a stop delivers its own notifications at once.
  const std::vector<MidiNotification> waiting = std::exchange(s.notifications, {});
  for (const MidiNotification& n : waiting) {
    if (n.callback == 0) continue;
    if (n.callback_kind == callback_function) {
      // The guest stack as it was, whatever convention the callback keeps.
      const u32 esp = c.esp;
      call_guest_function(c, n.callback, {n.handle, n.message, s.open ? s.instance : 0, n.parameter, 0});
      c.esp = esp;
    } else if (n.callback_kind == callback_window) {
      post_message(*c.machine, n.message, n.handle, n.parameter);
    }
  }
}

}  // namespace recomp
