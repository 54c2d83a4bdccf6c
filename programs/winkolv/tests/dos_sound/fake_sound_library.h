// A stand-in for every entry point of the sound library that the DOS sound
// layer calls: each call is logged with its stack arguments and answered
// from the test's table; the runtime's handlers come back when it goes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "dos_sound/sound_library.h"
#include "guest_harness.h"

namespace kolv::testing {

using dos_sound::SoundLibraryCalls;
using dos_sound::SoundLibraryEntry;

// One call of the library: the entry's name, its stack arguments and the
// address it returns to. The tests' stubs of other routines log into the
// same list (with no arguments), so that one list shows the order of both.
struct LibraryCall {
  std::string entry;
  std::vector<u32> arguments;
  u32 return_address = 0;
  bool operator==(const LibraryCall& other) const { return entry == other.entry && arguments == other.arguments; }
};

inline std::ostream& operator<<(std::ostream& out, const LibraryCall& call) {
  out << call.entry << "(";
  for (std::size_t k = 0; k < call.arguments.size(); ++k) out << (k ? ", " : "") << std::hex << "0x" << call.arguments[k];
  return out << ")";
}

struct FakeLibraryEntry {
  SoundLibraryEntry SoundLibraryCalls::*slot;
  const char* name;
  unsigned arguments;
};

inline constexpr FakeLibraryEntry fake_library_entries[] = {
    {&SoundLibraryCalls::install_driver_one, "install_driver_one", 1},
    {&SoundLibraryCalls::install_driver_two, "install_driver_two", 1},
    {&SoundLibraryCalls::report_three, "report_three", 1},
    {&SoundLibraryCalls::set_digital_master_volume, "set_digital_master_volume", 2},
    {&SoundLibraryCalls::set_midi_master_volume, "set_midi_master_volume", 2},
    {&SoundLibraryCalls::allocate_sample, "allocate_sample", 1},
    {&SoundLibraryCalls::release_sample, "release_sample", 1},
    {&SoundLibraryCalls::init_sample, "init_sample", 1},
    {&SoundLibraryCalls::set_sample_address, "set_sample_address", 3},
    {&SoundLibraryCalls::set_sample_type, "set_sample_type", 3},
    {&SoundLibraryCalls::set_sample_playback_rate, "set_sample_playback_rate", 2},
    {&SoundLibraryCalls::set_sample_volume, "set_sample_volume", 2},
    {&SoundLibraryCalls::set_sample_pan, "set_sample_pan", 2},
    {&SoundLibraryCalls::set_sample_loop_count, "set_sample_loop_count", 2},
    {&SoundLibraryCalls::start_sample, "start_sample", 1},
    {&SoundLibraryCalls::end_sample, "end_sample", 1},
    {&SoundLibraryCalls::sample_status, "sample_status", 1},
    {&SoundLibraryCalls::sample_buffer_ready, "sample_buffer_ready", 1},
    {&SoundLibraryCalls::load_sample_buffer, "load_sample_buffer", 4},
    {&SoundLibraryCalls::sample_position, "sample_position", 1},
    {&SoundLibraryCalls::register_sample_callback, "register_sample_callback", 2},
    {&SoundLibraryCalls::allocate_sequence, "allocate_sequence", 1},
    {&SoundLibraryCalls::release_sequence, "release_sequence", 1},
    {&SoundLibraryCalls::init_sequence, "init_sequence", 3},
    {&SoundLibraryCalls::start_sequence, "start_sequence", 1},
    {&SoundLibraryCalls::stop_sequence, "stop_sequence", 1},
    {&SoundLibraryCalls::end_sequence, "end_sequence", 1},
    {&SoundLibraryCalls::sequence_status, "sequence_status", 1},
    {&SoundLibraryCalls::set_sequence_volume, "set_sequence_volume", 3},
    {&SoundLibraryCalls::branch_sequence, "branch_sequence", 2},
    {&SoundLibraryCalls::register_sequence_callback, "register_sequence_callback", 2},
};

class FakeSoundLibrary {
 public:
  FakeSoundLibrary() : saved_(dos_sound::sound_library_calls()) {
    active() = this;
    install(std::make_index_sequence<std::size(fake_library_entries)>{});
  }
  ~FakeSoundLibrary() {
    dos_sound::sound_library_calls() = saved_;
    active() = nullptr;
  }
  FakeSoundLibrary(const FakeSoundLibrary&) = delete;
  FakeSoundLibrary& operator=(const FakeSoundLibrary&) = delete;

  std::vector<LibraryCall> calls;
  // The answer of an entry by name; without one an allocation answers a
  // fresh handle, a status `status_of` the handle (else playing), the buffer
  // query `buffers_ready` in turn (then 0), and the others 0.
  std::map<std::string, u32> answers;
  std::map<u32, u32> status_of;
  std::vector<u32> buffers_ready;
  u32 samples_allocated = 0, sequences_allocated = 0;

  // Logs a call of a routine that a test stands in for.
  void note(const std::string& name) { calls.push_back({name, {}, 0}); }
  void forget() { calls.clear(); }
  std::vector<std::string> entries() const {
    std::vector<std::string> out;
    for (const LibraryCall& call : calls) out.push_back(call.entry);
    return out;
  }
  std::vector<LibraryCall> calls_of(const std::string& name) const {
    std::vector<LibraryCall> out;
    for (const LibraryCall& call : calls)
      if (call.entry == name) out.push_back(call);
    return out;
  }

  static u32 sample(u32 k) { return 0x53000000u + k; }
  static u32 sequence(u32 k) { return 0x51000000u + k; }

 private:
  SoundLibraryCalls saved_;

  static FakeSoundLibrary*& active() {
    static FakeSoundLibrary* fake = nullptr;
    return fake;
  }

  template <std::size_t... k>
  void install(std::index_sequence<k...>) {
    ((dos_sound::sound_library_calls().*(fake_library_entries[k].slot) = &entry<k>), ...);
  }

  template <std::size_t k>
  static void entry(CpuState& c) {
    active()->answer(c, fake_library_entries[k]);
  }

  void answer(CpuState& c, const FakeLibraryEntry& e) {
    LibraryCall call{e.name, {}, recomp::rd32(c, c.esp)};
    for (unsigned n = 1; n <= e.arguments; ++n) call.arguments.push_back(recomp::rd32(c, c.esp + 4 * n));
    calls.push_back(call);
    const std::string name = e.name;
    u32 result = 0;
    if (const auto found = answers.find(name); found != answers.end()) {
      result = found->second;
    } else if (name == "allocate_sample") {
      result = sample(samples_allocated++);
    } else if (name == "allocate_sequence") {
      result = sequence(sequences_allocated++);
    } else if (name == "sample_status" || name == "sequence_status") {
      const auto status = status_of.find(call.arguments[0]);
      result = status != status_of.end() ? status->second : 4;
    } else if (name == "sample_buffer_ready") {
      if (!buffers_ready.empty()) {
        result = buffers_ready.front();
        buffers_ready.erase(buffers_ready.begin());
      }
    }
    c.eax = result;
    recomp::guest_return(c);
  }
};

}  // namespace kolv::testing
