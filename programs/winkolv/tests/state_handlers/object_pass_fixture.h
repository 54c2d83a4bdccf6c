// A guest machine with one release's routines installed, for the tests of
// the object pass and the state dispatcher: the pass's services as plain
// stubs, and a state-handler table whose entries (state 0 to 74) point at
// code addresses of the test's own with a frame limit of 100 each.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

template <class L>
constexpr u32 object_at(u32 index) {
  return L::object_table + 184 * index;
}
// Where the table sends the handler of `state`; stubbed by the tests that
// let it run.
constexpr u32 handler_code(u32 state) { return 0x4a0000 + 16 * state; }

template <class L>
struct PassMachine {
  PassMachine() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    for (recomp::Routine r :
         {L::count_group_objects_per_cell, L::mark_map_item_cells, L::build_pool_cell_grid, L::reset_marker_records,
          L::count_units_per_side, L::count_structures_per_side, L::update_group_countdowns, L::clear_ai_group_marks,
          L::for_each_group_member_object, L::step_object_if_grouped, L::lookup_type_parameter_record,
          L::step_group_members_along_path, L::report_group_countdown_end, L::step_object_idle_actions,
          L::update_linked_object_slots, L::start_new_action})
      t.stub(r.address);
    for (u32 state = 0; state < 75; ++state) {
      recomp::wr32(t.c, L::state_handler_table + 4 * state, handler_code(state));
      recomp::wr8(t.c, L::state_frame_limits + state, 100);
    }
  }
  // An object in play in state `state`, in the group `group` (255: none).
  u32 object(u32 index, u8 state, u8 group = 255, u8 link = 0) {
    const u32 o = object_at<L>(index);
    recomp::wr8(t.c, o + 49, 4);
    recomp::wr8(t.c, o + 53, state);
    recomp::wr8(t.c, o + 93, group);
    recomp::wr8(t.c, o + 92, link);
    return o;
  }
  static constexpr u32 group(u32 index) { return L::group_records + 72 * index; }
  bool dispatch(u32 o) {
    t.c.ebp = o;
    t.c.ecx = 0x5EC5EC;
    return t.run(L::dispatch_object_state_handlers.address);
  }
  std::vector<u32> called() const { return t.called_addresses(); }
  std::size_t count(recomp::Routine r) const { return count(r.address); }
  std::size_t count(u32 address) const {
    std::size_t n = 0;
    for (const auto& call : t.calls()) n += call.address == address;
    return n;
  }
  recomp::testing::GuestHarness t;
};

}  // namespace kolv::testing
