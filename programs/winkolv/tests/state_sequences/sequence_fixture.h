// The fixture of the second family's tests: one release's routines
// installed, objects named by their 0-based table index, and stand-ins for
// the guard, the state reset, the path step and the random generator.
#pragma once

#include <deque>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "state_sequences/object_fields.h"

namespace kolv::testing {

namespace F = ObjectField;

template <class L>
class Sequences : public ReleaseHarness<L> {
 public:
  using H = ReleaseHarness<L>;
  using H::byte;
  using H::set_byte;
  using H::set_word;
  using H::word;

  static constexpr u32 object(u32 index) { return L::object_table + F::record_size * index; }

  // The guard answers `refuse`; the reset marks the object idle (state 1)
  // the way the real one does; the path step notes the end-path flag it saw.
  void stand_in_for_state_services() {
    this->stub(L::check_object_state_step_allowed, {.body = [this](CpuState& c) { c.cf = refuse; }});
    this->stub(L::reset_object_state, {.body = [](CpuState& c) { recomp::wr8(c, c.ebp + F::state, 1); }});
    this->stub(L::follow_path_step,
               {.body = [this](CpuState& c) { end_path_flag_seen.push_back(recomp::get(c, L::state_end_path_flag)); }});
    this->stub(L::random_next, {.body =
                                    [this](CpuState& c) {
                                      const u16 v = draws.empty() ? 0x1234 : draws.front();
                                      if (!draws.empty()) draws.pop_front();
                                      recomp::set_ax(c, v);
                                    },
                                .kept = kept_registers::all & ~kept_registers::eax});
  }

  // Runs a routine with EBP = `o`.
  void run_on(recomp::Routine r, u32 o) {
    this->t.c.ebp = o;
    this->run(r);
    EXPECT_EQ(this->t.c.ebp, o);
  }

  size_t count_of(recomp::Routine r) const { return this->calls_of(r).size(); }

  bool refuse = false;
  std::deque<u16> draws;
  std::vector<u8> end_path_flag_seen;
};

}  // namespace kolv::testing

namespace kolv {
namespace F = ObjectField;
namespace kept_registers = recomp::testing::kept_registers;
}  // namespace kolv
