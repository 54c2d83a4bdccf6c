// XMIDI sequences: loading, the entry points, and the player that renders
// each sequence's synthesiser into the mix, with notes, loops, branches,
// triggers and volume fades placed to the output frame.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/run_log.h"
#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/machine_state.h"
#include "host/miles/miles.h"
#include "host/miles/xmidi.h"

namespace recomp {
namespace {

// One tick is 1/120 s.
constexpr double frames_per_tick = 44100.0 / 120.0;
// Trigger callbacks one sequence may make in one block.
constexpr int max_triggers_per_block = 64;
// Events in a row that take no time before the sequence is judged to loop
// without end.
constexpr int max_events_without_time = 65536;

constexpr u8 controller_loop_start = 116;
constexpr u8 controller_loop_end = 117;
constexpr u8 controller_trigger = 119;

// An allocated record holds an event list even before a file is loaded, so it is the presence of
// the list, not its length, that marks the record as taken.
bool in_use(const SequenceRecord& r) { return r.events.has_value(); }

SequenceRecord* sequence_for(MilesState& s, u32 handle) {
  const u32 index = handle - miles_sequence_base;
  if (index >= s.sequences.size() || !in_use(s.sequences[index])) return nullptr;
  return &s.sequences[index];
}

SequenceRecord* this_sequence(CpuState& c) { return sequence_for(miles_state(c), miles_argument(c, 1)); }

// The note-offs come from the pending list alone, so clearing it without telling the synthesiser
// would leave those notes sounding.
void release_notes(SequenceRecord& r) {
  r.pending_notes.clear();
  if (r.synth) r.synth->end_all_notes(true);
}

double first_delay(const SequenceRecord& r) { return r.events->empty() ? 0.0 : (*r.events)[0].delay; }

// An index past the last event gives 0, so the player reaches its end-of-list check without
// waiting.
double delay_of(const SequenceRecord& r, u64 index) {
  return index < r.events->size() ? (*r.events)[index].delay : 0.0;
}

void log_sequence(u32 handle, const std::string& what) {
  char text[96];
  std::snprintf(text, sizeof text, "XMIDI sequence 0x%x: ", handle);
  write_run_log_line(text + what);
}

// The file at `address`, as much of it as its headers give, the copy limit
// and the guest space allow.
std::vector<u8> copy_file(CpuState& c, u32 address) {
  const u64 size = std::min<u64>({xmidi_file_size(c, address), xmidi_most_bytes, guest_room(address)});
  std::vector<u8> bytes(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = rd8(c, address + static_cast<u32>(i));
  return bytes;
}

// ---- The player ----

// What the event loop stopped on within a block.
struct Trigger {
  u8 channel;
  u8 value;
};

// Without a synthesiser the buffers keep the zeros they were given, while time, notes and triggers
// run on as usual.
void render_frames(MilesState& s, SequenceRecord& r, std::size_t from, std::size_t count) {
  if (r.synth && count > 0) r.synth->render(s.left.data() + from, s.right.data() + from, count);
}

void pass_time(SequenceRecord& r, double ticks) {
  for (PendingNote& n : r.pending_notes) n.remaining -= ticks;
  r.ticks_to_next -= ticks;
}

// One event taken from the list; a trigger is handed back.
std::optional<Trigger> play_event(SequenceRecord& r) {
  const XmidiEvent e = (*r.events)[r.next_event];
  ++r.next_event;
  // The next event and its delay are in place before this one acts, so a loop start can store the
  // index after itself and a loop end can overwrite both.
  r.ticks_to_next = delay_of(r, r.next_event);
  switch (e.kind) {
    case 0:
      if (r.synth) r.synth->play_short_message(e.status & 0x0F, 0x90, e.data1, e.data2);
      // The file holds no note-offs for these notes; run_sequence counts the duration down and
      // sends one when it is spent.
      r.pending_notes.push_back({static_cast<double>(e.duration), static_cast<u8>(e.status & 0x0F), e.data1});
      return std::nullopt;
    case 2:
      r.status = miles_done;
      release_notes(r);
      return std::nullopt;
    default: break;
  }
  // Controllers 110 to 120 are handled or dropped here and don't reach the synthesiser.
  if ((e.status & 0xF0) == 0xB0 && e.data1 >= 110 && e.data1 <= 120) {
    if (e.data1 == controller_loop_start) {
      r.loop_stack.push_back({r.next_event, e.data2});
    } else if (e.data1 == controller_loop_end && e.data2 >= 64 && !r.loop_stack.empty()) {
      XmidiLoop& loop = r.loop_stack.back();
      // The count is the number of times the body plays: 3 becomes 2, then 1, and the third end
      // drops the loop and goes on. A count of 0 is left as it is and repeats without end. The
      // innermost loop is the one on top of the stack.
      if (loop.count == 1) {
        r.loop_stack.pop_back();
      } else {
        if (loop.count != 0) --loop.count;
        r.next_event = loop.event_index;
        r.ticks_to_next = delay_of(r, r.next_event);
      }
    } else if (e.data1 == controller_trigger) {
      return Trigger{static_cast<u8>(e.status & 0x0F), e.data2};
    }
    return std::nullopt;
  }
  if (r.synth) r.synth->play_short_message(e.status & 0x0F, e.status & 0xF0, e.data1, e.data2);
  return std::nullopt;
}

// Runs the sequence's events and renders its synthesiser from `frame` on,
// until the block ends or a trigger comes.
// `timeless` counts the events handled since time last passed.
std::optional<Trigger> run_sequence(MilesState& s, SequenceRecord& r, u32 handle, std::size_t& frame, std::size_t frames,
                                    int& timeless) {
  while (frame < frames) {
    if (r.status != miles_playing) {
      // A sequence that has stopped or ended still renders the rest of the block, so whatever the
      // synthesiser is still sounding is heard.
      render_frames(s, r, frame, frames - frame);
      frame = frames;
      break;
    }
    double v = std::numeric_limits<double>::infinity();
    for (const PendingNote& n : r.pending_notes) v = std::min(v, n.remaining);
    const double w = r.ticks_to_next;
    const double soonest = std::min(v, w);
    // Anything less than half a frame away counts as due now. Otherwise the wait is rounded up to
    // whole frames and cut at the end of the block: 1 tick is 367.5 frames, so 368 are rendered,
    // and a longer wait goes on in the next block.
    if (soonest * frames_per_tick >= 0.5) {
      const double wanted = std::ceil(soonest * frames_per_tick);
      const std::size_t chunk = static_cast<std::size_t>(std::clamp(wanted, 1.0, static_cast<double>(frames - frame)));
      render_frames(s, r, frame, chunk);
      frame += chunk;
      pass_time(r, static_cast<double>(chunk) / frames_per_tick);
      timeless = 0;
      continue;
    }
    // The count goes back to 0 only when frames are rendered, so a loop whose events all have zero
    // delay is stopped here and can't hang the block.
    if (++timeless > max_events_without_time) {
      log_sequence(handle, "its events loop without taking time; the sequence stops");
      r.status = miles_done;
      release_notes(r);
      continue;
    }
    // On a tie the note-offs go first. If a key is struck again at the moment its earlier note
    // ends, the other order would silence the new note.
    if (v <= w) {
      for (std::size_t i = 0; i < r.pending_notes.size();) {
        const PendingNote n = r.pending_notes[i];
        // The small margin lets notes that end together go in one pass despite rounding. After an
        // erase the index stays put, as the next note has moved into its place.
        if (n.remaining <= v + 0.000000001) {
          r.pending_notes.erase(r.pending_notes.begin() + static_cast<std::ptrdiff_t>(i));
          if (r.synth) r.synth->play_short_message(n.channel, 0x80, n.key, 0);
        } else {
          ++i;
        }
      }
      pass_time(r, std::max(v, 0.0));
      continue;
    }
    // Only the notes are moved on here, because play_event replaces the time to the next event
    // with a new delay.
    for (PendingNote& n : r.pending_notes) n.remaining -= std::max(w, 0.0);
    if (r.next_event >= r.events->size()) {
      r.status = miles_done;
      continue;
    }
    if (const auto trigger = play_event(r)) return trigger;
  }
  return std::nullopt;
}

// The rendered frames [from, to) into the mix at the sequence's volume,
// stepping its fade frame by frame.
float mix_rendered(const MilesState& s, SequenceRecord& r, std::span<float> mix, std::size_t from, std::size_t to) {
  float peak = 0.0f;
  const float master = static_cast<float>(s.midi_master) / 127.0f;
  for (std::size_t i = from; i < to; ++i) {
    if (r.fade_on) {
      r.volume += r.fade_step;
      // The test follows the direction of the fade, and the volume is then set to the target
      // itself, so rounding in the added steps can't leave it slightly off.
      if ((r.fade_step >= 0.0f && r.volume >= r.fade_target) || (r.fade_step < 0.0f && r.volume <= r.fade_target)) {
        r.volume = r.fade_target;
        r.fade_on = false;
      }
    }
    const float level = master * r.volume;
    // The level is squared, so half volume gives a quarter of the gain: with the master at full,
    // volume 1 gives 1.5 and volume 0.5 gives 0.375.
    const float gain = level * level * 1.5f;
    const float l = s.left[i] * gain;
    const float rr = s.right[i] * gain;
    mix[2 * i] += l;
    mix[2 * i + 1] += rr;
    peak = std::max({peak, std::fabs(l), std::fabs(rr)});
  }
  return peak;
}

bool wants_rendering(const SequenceRecord& r) {
  // Having a synthesiser is enough to be rendered, whatever the status, so notes released by a
  // stop can still sound in later blocks.
  return in_use(r) && (r.status == miles_playing || !r.pending_notes.empty() || r.synth.has_value());
}

}  // namespace

float render_miles_sequences(CpuState& c, std::span<float> mix) {
  MilesState& s = c.machine->miles;
  const std::size_t frames = mix.size() / 2;
  float peak = 0.0f;
  for (std::size_t index = 0; index < s.sequences.size(); ++index) {
    if (!wants_rendering(s.sequences[index])) continue;
    const u32 handle = miles_sequence_base + static_cast<u32>(index);
    // All sequences share these two buffers, so they must be cleared for each one, or the sound of
    // the one before would be mixed in again.
    s.left.assign(frames, 0.0f);
    s.right.assign(frames, 0.0f);
    std::size_t frame = 0, mixed = 0;
    // This is kept outside the loop below so that it carries over from trigger to trigger; a
    // timeless loop of triggers with no callback set then still reaches its limit.
    int timeless = 0;
    for (int triggers = 0;;) {
      SequenceRecord& r = s.sequences[index];
      const auto trigger = run_sequence(s, r, handle, frame, frames, timeless);
      // The frames up to the trigger are mixed before the callback runs, so a volume it sets
      // applies from the trigger's frame on and not to sound already rendered.
      peak = std::max(peak, mix_rendered(s, r, mix, mixed, frame));
      mixed = frame;
      if (!trigger) break;
      if (r.callback == 0) continue;
      call_miles_callback(c, r.callback, {handle, trigger->channel, trigger->value});
      // The callback may have changed, released or added records.
      if (index >= s.sequences.size() || !wants_rendering(s.sequences[index])) break;
      if (++triggers == max_triggers_per_block) break;  // the rest of the block stays silent
    }
  }
  return peak;
}

void miles_allocate_sequence(CpuState& c) {
  MilesState& s = miles_state(c);
  auto free = std::find_if(s.sequences.begin(), s.sequences.end(), [](const SequenceRecord& r) { return !in_use(r); });
  if (free == s.sequences.end()) free = s.sequences.insert(s.sequences.end(), SequenceRecord{});
  *free = SequenceRecord{};
  // The empty list marks the record as taken; without it the next allocation would hand out the
  // same handle.
  free->events.emplace();
  miles_return(c, miles_sequence_base + static_cast<u32>(free - s.sequences.begin()));
}

void miles_release_sequence(CpuState& c) {
  if (SequenceRecord* r = this_sequence(c)) *r = SequenceRecord{};
  miles_return(c, 0);
}

void miles_init_sequence(CpuState& c) {
  MilesState& s = miles_state(c);
  const u32 handle = miles_argument(c, 1);
  const u32 address = miles_argument(c, 2);
  const u32 number = miles_argument(c, 3);
  const std::vector<u8> file = copy_file(c, address);
  auto read = read_xmidi_sequence(file, number);
  XmidiSequence* sequence = std::get_if<XmidiSequence>(&read);
  if (std::getenv("RECOMP_TRACE") != nullptr) {
    char events[32] = "no";
    if (sequence) std::snprintf(events, sizeof events, "%zu", sequence->events.size());
    std::printf("  miles: init_sequence 0x%x: %zu bytes, %s events\n", handle, file.size(), events);
    std::fflush(stdout);
  }
  SequenceRecord* r = sequence_for(s, handle);
  if (const auto* error = std::get_if<XmidiError>(&read)) {
    // A damaged file stops the sequence; the game goes on.
    if (error->damaged) {
      log_sequence(handle, "the XMIDI file at 0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", address);
        return std::string(hex);
      }() + " is damaged: " + error->text + "; the sequence stops");
      if (r) {
        r->status = miles_done;
        release_notes(*r);
      }
    }
    // When the file is sound but can't give this sequence, the record is left untouched, and
    // whatever it was playing goes on.
    return miles_return(c, 0);
  }
  if (sequence->events_cut) log_sequence(handle, "its events run past the end of their chunk; it ends there");
  if (!r) return miles_return(c, 0);
  // The position and the loop stack hold indexes into the old list, so they must be reset together
  // with it. The registered callback is kept, and playing waits for miles_start_sequence.
  r->events = std::move(sequence->events);
  r->branches = std::move(sequence->branches);
  r->next_event = 0;
  r->ticks_to_next = first_delay(*r);
  r->pending_notes.clear();
  r->loop_stack.clear();
  r->fade_on = false;
  r->status = miles_stopped;
  r->volume = 1.0f;
  if (!r->synth) r->synth = start_synthesizer();
  if (r->synth) r->synth->reset();
  miles_return(c, 1);
}

void miles_start_sequence(CpuState& c) {
  if (SequenceRecord* r = this_sequence(c)) {
    release_notes(*r);
    r->next_event = 0;
    r->ticks_to_next = first_delay(*r);
    r->loop_stack.clear();
    r->status = miles_playing;
    if (r->synth) r->synth->reset();
  }
  miles_return(c, 0);
}

void miles_stop_sequence(CpuState& c) {
  SequenceRecord* r = this_sequence(c);
  // A sequence that is already done stays done. Nothing resumes from a stop: the next start begins
  // again at the first event.
  if (r && r->status == miles_playing) {
    r->status = miles_stopped;
    release_notes(*r);
  }
  miles_return(c, 0);
}

void miles_end_sequence(CpuState& c) {
  if (SequenceRecord* r = this_sequence(c)) {
    r->status = miles_done;
    release_notes(*r);
  }
  miles_return(c, 0);
}

void miles_sequence_status(CpuState& c) {
  const SequenceRecord* r = this_sequence(c);
  miles_return(c, r ? r->status : miles_done);
}

void miles_set_sequence_volume(CpuState& c) {
  if (SequenceRecord* r = this_sequence(c)) {
    const float target = static_cast<float>(std::min(miles_argument(c, 2), 127u)) / 127.0f;
    // The third argument is in milliseconds. 1000 gives 44100 frames, so a fade from 1 to 0 takes
    // 1/44100 off per frame; 0 sets the volume at once. A new fade starts from wherever an earlier
    // one had got to.
    const float frames = static_cast<float>(miles_argument(c, 3)) / 1000.0f * 44100.0f;
    if (frames < 1.0f) {
      r->volume = target;
      r->fade_on = false;
    } else {
      r->fade_on = true;
      r->fade_target = target;
      r->fade_step = (target - r->volume) / frames;
    }
  }
  miles_return(c, 0);
}

void miles_branch_sequence(CpuState& c) {
  if (SequenceRecord* r = this_sequence(c)) {
    const u8 id = static_cast<u8>(miles_argument(c, 2));
    const auto branch = std::find_if(r->branches.begin(), r->branches.end(), [&](const XmidiBranch& b) { return b.id == id; });
    if (branch != r->branches.end()) {
      const auto& events = *r->events;
      // The branch names a byte offset in the event data, and the first event at or after it is
      // taken: offset 10 with events at 8 and 12 goes to the one at 12.
      const auto target = std::find_if(events.begin(), events.end(), [&](const XmidiEvent& e) { return e.offset >= branch->offset; });
      if (target != events.end()) {
        r->next_event = static_cast<u64>(target - events.begin());
        // The target plays at once, its own delay skipped. Notes and open loops belong to the
        // place being left, so both are dropped.
        r->ticks_to_next = 0.0;
        release_notes(*r);
        r->loop_stack.clear();
      }
    }
  }
  miles_return(c, 0);
}

void miles_register_sequence_callback(CpuState& c) {
  SequenceRecord* r = this_sequence(c);
  u32 previous = 0;
  if (r) {
    previous = r->callback;
    r->callback = miles_argument(c, 2);
  }
  miles_return(c, previous);
}

}  // namespace recomp
