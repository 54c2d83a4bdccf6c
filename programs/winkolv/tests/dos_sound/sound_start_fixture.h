// A guest machine with the sound layer's start-up routines installed, a
// stand-in record of the sound library that logs its calls and answers what
// the test chooses (the old record is put back afterwards), and one log of
// those calls together with the stubs' calls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dos_sound/sound_library.h"
#include "function_tables.h"
#include "guest_harness.h"
#include "host/timers/timers.h"
#include "layout/layout.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
using recomp::testing::StubOptions;
namespace sound_start_kept = recomp::testing::kept_registers;

// One call the test saw: a stub's or a library entry's, with its first
// three stack arguments.
struct SoundStartEvent {
  u32 address;  // the stub's address, or 0 for a library entry
  std::string entry;
  u32 arguments[3];
  bool operator==(const SoundStartEvent&) const = default;
};

// What a library stand-in answers: EAX from the arguments.
using SoundLibraryAnswer = std::function<u32(CpuState&, const u32* arguments)>;

class DosSoundStartMachine {
 public:
  GuestHarness t;
  std::vector<SoundStartEvent> events;

  DosSoundStartMachine() : saved_(dos_sound::sound_library_calls()) {
    for (const auto& part : dos_sound_start_table.dos)
      for (const recomp::FunctionEntry& e : part) t.install(static_cast<u32>(e.address), e.function);
    machine_ = this;
  }
  ~DosSoundStartMachine() {
    dos_sound::sound_library_calls() = saved_;
    machine_ = nullptr;
    recomp::TimerList none;
    recomp::update_timer_deadline(none, false);
    recomp::service_due.store(0);
  }
  DosSoundStartMachine(const DosSoundStartMachine&) = delete;
  DosSoundStartMachine& operator=(const DosSoundStartMachine&) = delete;

  template <class G>
  auto get(G g) {
    return recomp::get(t.c, g);
  }
  template <class G, class V>
  void put(G g, V v) {
    recomp::put(t.c, g, static_cast<decltype(recomp::get(t.c, g))>(v));
  }

  // A stub that logs itself in `events` under `name` before its body.
  void stub(recomp::Routine r, std::string name, std::function<void(CpuState&)> body = {},
            unsigned kept = sound_start_kept::callee_saved) {
    t.stub(r.address, {.body =
                           [this, r, name, body](CpuState& c) {
                             const StubCall& call = t.calls().back();
                             events.push_back({r.address, name, {call.arguments[0], call.arguments[1], call.arguments[2]}});
                             if (body) body(c);
                           },
                       .kept = kept});
  }

  // Puts a logging stand-in in one slot of the library record.
  template <std::size_t Slot>
  void stand_in(dos_sound::SoundLibraryEntry dos_sound::SoundLibraryCalls::*slot, std::string name,
                SoundLibraryAnswer answer) {
    answers_[Slot] = {std::move(name), std::move(answer)};
    dos_sound::sound_library_calls().*slot = &logged_entry<Slot>;
  }

  std::vector<std::string> entry_names() const {
    std::vector<std::string> out;
    for (const SoundStartEvent& e : events) out.push_back(e.entry);
    return out;
  }

  // A near call; expects the routine back with the stack balanced.
  void run(recomp::Routine r) {
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }

 private:
  struct Answer {
    std::string name;
    SoundLibraryAnswer answer;
  };
  template <std::size_t Slot>
  static void logged_entry(CpuState& c) {
    const u32 arguments[3] = {recomp::rd32(c, c.esp + 4), recomp::rd32(c, c.esp + 8), recomp::rd32(c, c.esp + 12)};
    const Answer& a = machine_->answers_[Slot];
    machine_->events.push_back({0, a.name, {arguments[0], arguments[1], arguments[2]}});
    c.eax = a.answer ? a.answer(c, arguments) : 0;
    recomp::guest_return(c);
  }

  dos_sound::SoundLibraryCalls saved_;
  Answer answers_[8];
  static inline DosSoundStartMachine* machine_ = nullptr;
};

}  // namespace kolv::testing
