// A release's machine for the tests of the straight runs and the terrain
// tests of a one-cell object, as the object update sees them.
#pragma once

#include "../object_movement/movement_fixture.h"

namespace kolv::testing {

// Where the step check the runs call lies: a stub of the test's own.
template <class L>
inline constexpr u32 step_check = L::is_dos ? 0x1071000 : 0x491000;

// A straight run of the object in group 4: the callees that end the move,
// turn and respond as stubs that let it go on, and the callees of the path
// steps as stubs that keep the registers of `path_kept`.
template <class L>
class StraightRunFixture : public Movement<L> {
 public:
  static constexpr u32 group = ReleaseHarness<L>::group(4);
  explicit StraightRunFixture(unsigned path_kept = recomp::testing::kept_registers::all) {
    this->stub(L::update_object_waypoint_counter);
    this->stub(L::end_object_move);
    this->stub(L::check_object_sequence_turn, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::select_object_response_by_class, {.body = [](CpuState& c) { c.cf = false; }});
    for (const recomp::Routine r : {L::set_object_counter_from_table, L::release_object_paths,
                                    L::release_object_alternate_path, L::follow_path_step})
      this->stub(r, {.body = {}, .kept = path_kept});
    put(this->t.c, L::step_test_routine, step_check<L>);
    put(this->t.c, L::current_group_record, group);
  }
};

inline constexpr u32 blocking_table = 0x28000000;

template <class L>
class CellTests : public Movement<L> {
 public:
  // Cell (2, 3) and the three to its right, over a row of the same: terrain
  // code 5 blocks a cell moved into (0x80), code 6 only one straddled
  // (0x01), code 7 nothing.
  static constexpr u32 cell = L::tile_map + tile_layer_2 + 3 * 128 + 2;
  CellTests() {
    this->set_byte(blocking_table + 5, 0x80);
    this->set_byte(blocking_table + 6, 0x01);
    for (u32 column = 0; column < 4; ++column) {
      this->set_byte(cell + column, 7);
      this->set_byte(cell + 128 + column, 7);
    }
  }

  struct Case {
    const char* name;
    recomp::Routine test;
    u16 px, py;        // the tested point
    u32 at;            // the cell given a code
    u8 code;
    i8 dl, dh;
    u16 own_x, own_y;  // the object's recorded position
    bool blocked;
    u16 x_after, y_after;
  };
  // Runs the terrain test of `k` on this machine: the carry, the kept
  // registers, the axis in CL, the snapped position and the blocking cell.
  void expect_case(const Case& k) {
    using namespace recomp::testing::kept_registers;
    const bool x_axis = k.test.address == L::test_step_x_plus.address || k.test.address == L::test_step_x_minus.address;
    this->set_byte(k.at, k.code);
    this->place(k.own_x, k.own_y);
    this->put(L::step_point_x, k.px);
    this->put(L::step_point_y, k.py);
    this->put(L::first_blocking_cell, 0);
    this->put(L::second_blocking_cell, 0);
    this->t.poison_registers();
    this->t.c.ebp = this->object();
    // EDI is the cell of the tested point's column in row 3.
    this->t.c.edi = cell + (k.px >> 4) - 2;
    this->t.c.ebx = blocking_table;
    this->t.c.ecx = 0xC0C0C000;
    this->t.c.edx = static_cast<u32>(static_cast<u8>(k.dh)) << 8 | static_cast<u8>(k.dl);
    const CpuState before = this->t.c;
    this->run(k.test);
    EXPECT_EQ(this->t.c.cf, k.blocked);
    this->expect_registers_kept(before, eax | ecx | edi);
    EXPECT_EQ(this->t.c.ecx, 0xC0C0C000u | (k.blocked ? (x_axis ? 1u : 2u) : 0u));
    EXPECT_EQ(this->word(this->object() + ObjectRecord::x), k.x_after);
    EXPECT_EQ(this->word(this->object() + ObjectRecord::y), k.y_after);
    EXPECT_EQ(this->get(L::first_blocking_cell), k.blocked && x_axis ? k.at : 0u);
    EXPECT_EQ(this->get(L::second_blocking_cell), k.blocked && !x_axis ? k.at : 0u);
  }
};

}  // namespace kolv::testing
