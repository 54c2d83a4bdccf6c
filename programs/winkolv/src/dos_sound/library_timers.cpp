// The sound library's start-up, settings and shut-down, and its timer
// services. Samples and sequences are the host's, so the start-up, the
// settings and the shut-down have nothing to do. A registered timer is one
// of the machine's periodic timers: once it has a rate and is started, the
// service point calls its routine `rate` times a second.
//
// The library's state lives in the machine's timer list: a registered timer
// is an entry whose user word holds the tag, the slot (the handle minus 1),
// the started bit and the rate; an entry not started, or without a rate, is
// never due.
#include <algorithm>
#include <chrono>

#include "dos_sound/sound_start.h"
#include "host/machine_state.h"
#include "host/timers/timers.h"

namespace kolv::dos_sound {

using recomp::MonotonicClock;
using recomp::TimerEntry;

namespace {

inline constexpr u32 library_timer_tag = 0xA0000000u;
inline constexpr u32 library_timer_tag_mask = 0xE0000000u;
inline constexpr u32 library_timer_started = 0x10000000u;
inline constexpr u32 library_timer_slot_shift = 24;
inline constexpr u32 library_timer_rate_mask = 0x001FFFFFu;  // up to the clock, 1193182
// The divisor of the timer chip's full count, when no timer runs.
inline constexpr u32 library_full_count = 0x10000;

bool is_library_timer(const TimerEntry& e) { return (e.user_data & library_timer_tag_mask) == library_timer_tag; }
u32 slot_of(const TimerEntry& e) { return (e.user_data >> library_timer_slot_shift) & 0xF; }
u32 rate_of(const TimerEntry& e) { return e.user_data & library_timer_rate_mask; }
bool started(const TimerEntry& e) { return (e.user_data & library_timer_started) != 0; }

// The timer a handle names, or none for a handle that names no registered
// timer.
TimerEntry* library_timer(CpuState& c, u32 handle) {
  const u32 slot = handle - 1;
  if (slot >= library_timer_count) return nullptr;
  for (TimerEntry& e : c.machine->timers.entries)
    if (is_library_timer(e) && slot_of(e) == slot) return &e;
  return nullptr;
}

// Gives a timer its next deadline from its state and tells the ticker.
void arm(CpuState& c, TimerEntry& e) {
  const u32 rate = rate_of(e);
  if (started(e) && rate != 0) {
    e.period = std::chrono::nanoseconds(1'000'000'000 / rate);
    e.next_deadline = MonotonicClock::now() + e.period;
  } else {
    e.next_deadline = MonotonicClock::time_point::max();
  }
  recomp::update_timer_deadline(c.machine->timers, c.machine->dos_release_running);
}

}  // namespace

void start_sound_library(CpuState& c) {
  recomp::function_entry(c, Dos::start_sound_library);
  recomp::guest_return(c);
}

// (setting number, value).
void set_sound_library_setting(CpuState& c) {
  recomp::function_entry(c, Dos::set_sound_library_setting);
  recomp::guest_return(c);
}

void shut_down_sound_library(CpuState& c) {
  recomp::function_entry(c, Dos::shut_down_sound_library);
  recomp::guest_return(c);
}

// (routine): EAX = the handle, the lowest free slot plus 1, or -1 when all
// are taken.
void register_library_timer(CpuState& c) {
  recomp::function_entry(c, Dos::register_library_timer);
  const u32 routine = recomp::stack_argument(c, 1);
  bool taken[library_timer_count] = {};
  for (const TimerEntry& e : c.machine->timers.entries)
    if (is_library_timer(e)) taken[slot_of(e)] = true;
  const u32 slot = static_cast<u32>(std::find(std::begin(taken), std::end(taken), false) - std::begin(taken));
  if (slot == library_timer_count) {
    c.eax = no_library_timer;
    recomp::guest_return(c);
    return;
  }
  TimerEntry e;
  e.id = ++c.machine->timers.last_id;
  e.callback = routine;
  e.user_data = library_timer_tag | (slot << library_timer_slot_shift);
  e.periodic = true;
  c.machine->timers.entries.push_back(e);
  arm(c, c.machine->timers.entries.back());
  c.eax = slot + 1;
  recomp::guest_return(c);
}

// (handle, rate in Hz): a rate of 0 stops the calls until another is set;
// rates above the chip's clock are taken as the clock.
void set_library_timer_rate(CpuState& c) {
  recomp::function_entry(c, Dos::set_library_timer_rate);
  if (TimerEntry* e = library_timer(c, recomp::stack_argument(c, 1))) {
    const u32 rate = std::min(recomp::stack_argument(c, 2), library_timer_clock);
    e->user_data = (e->user_data & ~library_timer_rate_mask) | rate;
    arm(c, *e);
  }
  recomp::guest_return(c);
}

// (handle).
void start_library_timer(CpuState& c) {
  recomp::function_entry(c, Dos::start_library_timer);
  if (TimerEntry* e = library_timer(c, recomp::stack_argument(c, 1))) {
    e->user_data |= library_timer_started;
    arm(c, *e);
  }
  recomp::guest_return(c);
}

// EAX = the chip's divisor for the fastest running timer, or the full count
// while none runs.
void library_timer_divisor(CpuState& c) {
  recomp::function_entry(c, Dos::library_timer_divisor);
  u32 fastest = 0;
  for (const TimerEntry& e : c.machine->timers.entries)
    if (is_library_timer(e) && started(e)) fastest = std::max(fastest, rate_of(e));
  c.eax = fastest == 0 ? library_full_count : library_timer_clock / fastest;
  recomp::guest_return(c);
}

// (handle).
void release_library_timer(CpuState& c) {
  recomp::function_entry(c, Dos::release_library_timer);
  if (const TimerEntry* e = library_timer(c, recomp::stack_argument(c, 1))) {
    const u32 id = e->id;
    std::erase_if(c.machine->timers.entries, [id](const TimerEntry& t) { return t.id == id; });
    recomp::update_timer_deadline(c.machine->timers, c.machine->dos_release_running);
  }
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
