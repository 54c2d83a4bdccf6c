// Calling winmm and the other small DLLs' handlers the way the game's code
// does, a synthesiser that records what the MIDI stream asks of it, and a
// guard that leaves the timer ticker idle after a test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "guest_harness.h"
#include "host/midi/midi_synth.h"
#include "host/timers/timers.h"
#include "host/winmm/winmm_names.h"

namespace recomp::testing {

inline constexpr u32 import_return_address = 0x7E57B000u;

// Calls a handler with its stdcall arguments (the first nearest the return
// address), checks the import-handler rule (the return address into
// `return_check`, the return address and all the arguments removed) and gives
// EAX.
inline u32 call_handler(GuestHarness& t, HostFunction handler, const std::vector<u32>& arguments,
                        std::string_view name = "") {
  if (!handler) {
    ADD_FAILURE() << "no handler for " << name;
    return 0;
  }
  for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(t.c, *word);
  push32(t.c, import_return_address);
  const u32 esp = t.c.esp;
  handler(t.c);
  EXPECT_EQ(t.c.return_check, import_return_address) << name;
  EXPECT_EQ(t.c.esp, esp + 4 + 4 * arguments.size()) << name;
  return t.c.eax;
}

inline u32 call_winmm(GuestHarness& t, std::string_view name, const std::vector<u32>& arguments) {
  return call_handler(t, match_winmm_name(name), arguments, name);
}

// What a recording synthesiser was asked, with the output frame it had reached.
struct SynthCall {
  std::string what;  // "short", "end now", "end with release", "reset controllers", "reset"
  u64 frame = 0;
  u8 channel = 0, status = 0, data1 = 0, data2 = 0;
  bool operator==(const SynthCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SynthCall& call) {
  out << call.what << " @" << call.frame;
  if (call.what == "short")
    out << " channel " << +call.channel << " status 0x" << std::hex << +call.status << std::dec << " " << +call.data1
        << " " << +call.data2;
  return out;
}

struct SynthLog {
  std::vector<SynthCall> calls;
  u64 frames_rendered = 0;
  std::vector<std::size_t> render_sizes;

  std::vector<SynthCall> short_messages() const {
    std::vector<SynthCall> out;
    for (const SynthCall& call : calls)
      if (call.what == "short") out.push_back(call);
    return out;
  }
  std::vector<std::string> others() const {
    std::vector<std::string> out;
    for (const SynthCall& call : calls)
      if (call.what != "short") out.push_back(call.what);
    return out;
  }
};

// Renders a constant level on each side.
inline MidiSynthesiser recording_synthesiser(std::shared_ptr<SynthLog> log, float left = 0.25f,
                                             float right = -0.5f) {
  MidiSynthesiser s;
  s.play_short_message = [log](u8 channel, u8 status, u8 data1, u8 data2) {
    log->calls.push_back({"short", log->frames_rendered, channel, status, data1, data2});
  };
  s.end_all_notes = [log](bool with_release) {
    log->calls.push_back({with_release ? "end with release" : "end now", log->frames_rendered});
  };
  s.reset_controllers = [log] { log->calls.push_back({"reset controllers", log->frames_rendered}); };
  s.reset = [log] { log->calls.push_back({"reset", log->frames_rendered}); };
  s.render = [log, left, right](float* l, float* r, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
      l[i] = left;
      r[i] = right;
    }
    log->frames_rendered += frames;
    log->render_sizes.push_back(frames);
  };
  return s;
}

// The ticker thread runs for the rest of the process; a test that published
// a deadline leaves none behind, so later tests see `service_due` only when
// they ask for it.
struct IdleTickerAfterTest {
  ~IdleTickerAfterTest() {
    TimerList none;
    update_timer_deadline(none, false);
    service_due.store(0);
  }
};

}  // namespace recomp::testing
