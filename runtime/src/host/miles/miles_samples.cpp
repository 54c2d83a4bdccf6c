// The drivers, the master volumes and the digital samples.
#include <algorithm>
#include <cmath>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/audio/audio_output.h"
#include "host/machine_state.h"
#include "host/miles/miles.h"

namespace recomp {
namespace {

// The slot tells mixing where to take its data: single plays address and length, double plays the
// two buffers in turn. It is also the in-use mark, since a free record is treated as no record at
// all.
constexpr u32 slot_single = 0;
constexpr u32 slot_double = 1;
constexpr u32 slot_free = 2;
constexpr u32 no_buffer = 0xFFFFFFFFu;  // -1
// The end-of-buffer callbacks one sample may cause in one block.
constexpr int max_callbacks_per_block = 64;

SampleRecord fresh_sample() { return SampleRecord{}; }

// The record a sample handle names, or none for a bad or free handle.
SampleRecord* sample_for(MilesState& s, u32 handle) {
  // A handle below the base wraps round to a huge unsigned index, so the size check refuses
  // handles on either side.
  const u32 index = handle - miles_sample_base;
  if (index >= s.samples.size() || s.samples[index].slot == slot_free) return nullptr;
  return &s.samples[index];
}

// The sample named by the first argument; none for a bad or free handle.
SampleRecord* this_sample(CpuState& c) { return sample_for(miles_state(c), miles_argument(c, 1)); }

u32 capped(u32 value, u32 most) { return std::min(value, most); }

// Bit 0 means 16-bit and bit 1 means stereo, so formats 0 to 3 take 1, 2, 2 and 4 bytes.
u32 bytes_per_frame(u32 format) { return ((format & 1) ? 2 : 1) * ((format & 2) ? 2 : 1); }

// One frame of sample data: 16-bit signed little-endian or 8-bit unsigned, a
// mono frame giving the same value to both sides.
void read_frame(CpuState& c, u32 address, u32 format, float& left, float& right) {
  const bool wide = (format & 1) != 0;
  const auto sample = [&](u32 at) {
    return wide ? static_cast<float>(static_cast<i16>(rd16(c, at))) / 32768.0f
                : (static_cast<float>(rd8(c, at)) - 128.0f) / 128.0f;
  };
  left = sample(address);
  right = (format & 2) ? sample(address + (wide ? 2 : 1)) : left;
}

struct SampleGains {
  float left;
  float right;
};

SampleGains sample_gains(const MilesState& s, const SampleRecord& r) {
  const float z = static_cast<float>(s.digital_master) / 127.0f * static_cast<float>(r.volume) / 127.0f;
  const float pan = static_cast<float>(r.pan);
  // Each side keeps full gain until the pan passes the middle towards the other side, then falls
  // in a straight line. Pan 0 gives left 1 and right 0; pan 64 gives left 63 / 63.5, about 0.99,
  // and right 1.
  return {std::min((127.0f - pan) / 63.5f, 1.0f) * z, std::min(pan / 63.5f, 1.0f) * z};
}

// What mixing one sample stopped on.
enum class Stop { block_end, done, waiting, callback };

// Mixes frames of one sample from `first` on, until the block ends, the
// sample ends or waits for data, or a buffer is used up and the guest's
// callback is due (the record is then as the callback must see it).
Stop mix_sample_frames(CpuState& c, const MilesState& s, SampleRecord& r, std::span<float> mix, std::size_t& frame,
                       float& peak) {
  const u32 b = bytes_per_frame(r.format);
  const SampleGains gains = sample_gains(s, r);
  // The position counts bytes, not frames, so the step is scaled by the frame size. A sample at
  // half the output rate with 4-byte frames moves 2 bytes per output frame, so each source frame
  // is used twice.
  const double step = static_cast<double>(r.rate) / output_rate * b;
  const std::size_t frames = mix.size() / 2;
  while (frame < frames) {
    u32 address = 0, usable = 0;
    if (r.slot == slot_single) {
      address = r.address;
      usable = r.length / b * b;
      if (usable == 0) return Stop::done;
      // This must loop, because a short sample at a high rate can pass its end several times in
      // one step. Count 0 repeats without end; count 3 goes to 2, then 1, and the third end is the
      // last. Subtracting the length keeps the overshoot, so repeats stay in time.
      while (r.position >= usable) {
        if (r.loop_count == 1) return Stop::done;
        if (r.loop_count != 0) --r.loop_count;
        r.position -= usable;
      }
    } else {
      SampleBuffer& current = r.buffers[r.current_buffer & 1];
      if (current.length == 0) return Stop::waiting;
      address = current.address;
      usable = current.length / b * b;
      if (r.position >= usable) {
        current.length = 0;
        SampleBuffer& other = r.buffers[(r.current_buffer & 1) ^ 1];
        r.position = 0.0;
        if (other.length != 0) {
          r.current_buffer = (r.current_buffer & 1) ^ 1;
        } else {
          // With nothing left to play, the record goes back to the single slot, so the next load
          // chooses the buffer to start from. The status is set before the callback runs, because
          // the callback may load a buffer and so set it to playing again.
          r.status = miles_done;
          r.slot = slot_single;
        }
        if (r.callback != 0) return Stop::callback;
        if (r.status != miles_playing) return Stop::waiting;
        continue;  // this frame comes from the next buffer
      }
    }
    // Data outside the guest space plays as silence.
    float left = 0.0f, right = 0.0f;
    if (guest_range_ok(address, usable)) {
      // Rounding down to a frame start keeps the parts of a frame together: position 5.5 with
      // 4-byte frames reads from byte 4. The position is below a whole number of frames here, so
      // the read stays inside the usable data.
      const u32 offset = static_cast<u32>(std::floor(r.position)) / b * b;
      read_frame(c, address + offset, r.format, left, right);
    }
    const float l = left * gains.left;
    const float rr = right * gains.right;
    mix[2 * frame] += l;
    mix[2 * frame + 1] += rr;
    peak = std::max({peak, std::fabs(l), std::fabs(rr)});
    r.position += step;
    ++frame;
  }
  return Stop::block_end;
}

}  // namespace

MilesState& miles_state(CpuState& c) {
  MilesState& s = c.machine->miles;
  // The flag limits this to the first use; without it a master volume the guest had set, even 0,
  // would jump back to 127 on the next call.
  if (!s.masters_set) {
    s.masters_set = true;
    s.digital_master = 127;
    s.midi_master = 127;
  }
  return s;
}

u32 miles_argument(CpuState& c, unsigned number) { return rd32(c, c.esp + 4 * number); }

void miles_return(CpuState& c, u32 result) {
  c.eax = result;
  guest_return(c);
}

void call_miles_callback(CpuState& c, u32 callback, std::initializer_list<u32> arguments) {
  const SavedGuestState saved = save_guest_state(c);
  // The x86 calling conventions expect the direction flag to be clear on entry to a function.
  c.df = 0;
  call_guest_function(c, callback, arguments);
  restore_guest_state(c, saved);
}

// ---- Drivers and master volumes ----

void miles_install_driver_one(CpuState& c) {
  miles_state(c);
  wr32(c, miles_argument(c, 1), miles_driver_one);
  miles_return(c, 0);
}

void miles_install_driver_two(CpuState& c) {
  miles_state(c);
  wr32(c, miles_argument(c, 1), miles_driver_two);
  miles_return(c, 0);
}

void miles_report_three(CpuState& c) {
  miles_state(c);
  miles_return(c, 3);
}

void miles_set_digital_master_volume(CpuState& c) {
  miles_state(c).digital_master = capped(miles_argument(c, 2), 127);
  miles_return(c, 0);
}

void miles_set_midi_master_volume(CpuState& c) {
  miles_state(c).midi_master = capped(miles_argument(c, 2), 127);
  miles_return(c, 0);
}

// ---- Samples ----

void miles_allocate_sample(CpuState& c) {
  MilesState& s = miles_state(c);
  auto free = std::find_if(s.samples.begin(), s.samples.end(), [](const SampleRecord& r) { return r.slot == slot_free; });
  // Handles are indexes, so new records go at the end and released ones are reused in place;
  // erasing one would shift the handles after it. Growing the vector can move the records, which
  // ends the life of references held to them.
  if (free == s.samples.end()) free = s.samples.insert(s.samples.end(), SampleRecord{});
  *free = fresh_sample();
  miles_return(c, miles_sample_base + static_cast<u32>(free - s.samples.begin()));
}

void miles_release_sample(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) r->slot = slot_free;
  miles_return(c, 0);
}

void miles_init_sample(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) *r = fresh_sample();
  miles_return(c, 0);
}

void miles_set_sample_address(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) {
    r->address = miles_argument(c, 2);
    r->length = miles_argument(c, 3);
  }
  miles_return(c, 0);
}

void miles_set_sample_type(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) r->format = miles_argument(c, 2) & 3;
  miles_return(c, 0);
}

void miles_set_sample_playback_rate(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) {
    const u32 rate = miles_argument(c, 2);
    // A rate of 0 would make the step 0, and the sample would never reach its end.
    r->rate = rate == 0 ? 1 : capped(rate, 200000);
  }
  miles_return(c, 0);
}

void miles_set_sample_volume(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) r->volume = capped(miles_argument(c, 2), 127);
  miles_return(c, 0);
}

void miles_set_sample_pan(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) r->pan = capped(miles_argument(c, 2), 127);
  miles_return(c, 0);
}

void miles_set_sample_loop_count(CpuState& c) {
  // Mixing counts this down in place: a sample that has played 3 times is left with 1.
  if (SampleRecord* r = this_sample(c)) r->loop_count = miles_argument(c, 2);
  miles_return(c, 0);
}

void miles_start_sample(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) {
    r->position = 0.0;
    r->status = miles_playing;
  }
  miles_return(c, 0);
}

void miles_end_sample(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) r->status = miles_done;
  miles_return(c, 0);
}

void miles_sample_status(CpuState& c) {
  const SampleRecord* r = this_sample(c);
  miles_return(c, r ? r->status : miles_done);
}

void miles_sample_buffer_ready(CpuState& c) {
  const SampleRecord* r = this_sample(c);
  u32 ready = no_buffer;
  if (r && r->slot == slot_double) {
    const u32 other = static_cast<u32>((r->current_buffer & 1) ^ 1);
    // While two buffers are in play, only the one not being played can be offered, and only once
    // its length is back to 0.
    ready = r->buffers[other].length != 0 ? no_buffer : other;
  } else if (r) {
    ready = r->buffers[0].length == 0 ? 0 : r->buffers[1].length != 0 ? no_buffer : 1;
  }
  miles_return(c, ready);
}

void miles_load_sample_buffer(CpuState& c) {
  if (SampleRecord* r = this_sample(c)) {
    const u32 n = miles_argument(c, 2) & 1;
    const u32 length = miles_argument(c, 4);
    r->buffers[n] = {miles_argument(c, 3), length};
    if (length != 0) {
      // The first load with data switches to double buffering and starts at that buffer. Later
      // loads leave the position alone, so filling the other buffer doesn't disturb the one
      // playing.
      if (r->slot == slot_single) {
        r->slot = slot_double;
        r->current_buffer = n;
        r->position = 0.0;
      }
      r->status = miles_playing;
    }
  }
  miles_return(c, 0);
}

void miles_sample_position(CpuState& c) {
  const SampleRecord* r = this_sample(c);
  const double position = r ? std::clamp(r->position, 0.0, 4294967295.0) : 0.0;
  miles_return(c, static_cast<u32>(position));
}

void miles_register_sample_callback(CpuState& c) {
  SampleRecord* r = this_sample(c);
  u32 previous = 0;
  if (r) {
    previous = r->callback;
    r->callback = miles_argument(c, 2);
  }
  miles_return(c, previous);
}

// ---- Mixing ----

float mix_miles_samples(CpuState& c, std::span<float> mix) {
  MilesState& s = c.machine->miles;
  float peak = 0.0f;
  for (std::size_t index = 0; index < s.samples.size(); ++index) {
    // The frame outlives each round, so after a callback the mixing goes on at the very frame
    // where the buffer ran out.
    std::size_t frame = 0;
    for (int callbacks = 0;;) {
      // The record is looked up anew each round: a callback may have
      // changed, released or added records.
      if (index >= s.samples.size()) break;
      SampleRecord& r = s.samples[index];
      if (r.slot == slot_free || r.status != miles_playing) break;
      const Stop stop = mix_sample_frames(c, s, r, mix, frame, peak);
      if (stop == Stop::done) r.status = miles_done;
      if (stop != Stop::callback) break;
      const u32 callback = r.callback;
      call_miles_callback(c, callback, {miles_sample_base + static_cast<u32>(index)});
      // After the last callback allowed, the rest of the block stays silent.
      if (++callbacks == max_callbacks_per_block) break;
    }
  }
  return peak;
}

MilesPeaks render_miles_output(CpuState& c, std::span<float> mix) {
  MilesPeaks peaks;
  peaks.samples = mix_miles_samples(c, mix);
  peaks.sequences = render_miles_sequences(c, mix);
  return peaks;
}

}  // namespace recomp
