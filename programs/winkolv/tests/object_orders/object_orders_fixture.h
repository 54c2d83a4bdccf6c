// A guest machine with one release's routines installed, for the tests of
// object orders and target checks: the order routines' callees as stubs
// whose results the test chooses.
#pragma once

#include <initializer_list>
#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;

// A test sets answers, calls stub_order_callees and runs a routine. The stubs hold this scene's
// address and read answers at the moment they are called, so answers may change between runs, but
// the scene must stay in place while its stubs can run. Orders that get as far as the submission
// are collected in submitted.
template <class L>
class OrdersScene : public ReleaseHarness<L> {
 public:
  // Also built directly by tests of one release.
  void TestBody() override {}

  // What the stubbed callees answer.
  struct Answers {
    bool object_found = false;     // the object pick
    // Counts down from OBJECT_COUNT, so index i is found with OBJECT_COUNT - i. Set it through
    // pointer_on: a find with the 0 given here would name index OBJECT_COUNT, one past the last.
    u8 object_scan_count = 0;      // CL of the object pick
    u32 member_sum = 1;            // sum_group_member_values
    bool structure_3d = false;     // find_structure_at_point_3d
    // Handed over in AX and BX, with the owner in CX, only when structure_3d is true.
    u16 structure_3d_x = 0, structure_3d_y = 0;
    u8 structure_owner = 0;
    u8 tile_class = 0;             // tile_class_for_object
    bool structure = false;        // find_structure_at_point
    u16 structure_x = 0, structure_y = 0;
    bool map_item = false;         // find_map_item_at_point
    bool stronger = false;         // compare_group_strengths
    u16 pointer_x = 0, pointer_y = 0;  // the pointer's map point
  } answers;

  // Values seen at the submission.
  struct Submitted {
    u8 code;
    u8 from_pointer;
    u16 tag, value, y;
    // The guest address of the object's record, not its id.
    u32 object;
  };
  // One entry per submission, in call order. Nothing in the scene empties it, so a second run adds
  // to the first.
  std::vector<Submitted> submitted;

  // Stubs at every callee of the pointer orders (the routine under test is
  // left in place).
  void stub_order_callees(std::initializer_list<u32> real = {}) {
    auto is_real = [&](recomp::Routine r) {
      for (const u32 a : real)
        if (a == r.address) return true;
      return false;
    };
    // A routine that the release lacks is skipped, so one list of stubs serves all releases. In
    // each stub, kept names the registers that the caller may still rely on after the call.
    auto stub_unless_real = [&](recomp::Routine r, recomp::testing::StubOptions o) {
      if (r.exists() && !is_real(r)) this->stub(r, std::move(o));
    };
    const u16 current = this->get(L::current_object_id);
    // ECX and EBP are left out of the kept registers because the pick returns its count in CL and
    // the record in EBP.
    stub_unless_real(L::find_object_at_point_in_view, {.body = [this](CpuState& c) { pick(c); }, .kept = kept::all & ~kept::ecx & ~kept::ebp});
    stub_unless_real(L::find_object_at_view_point_if_visible,
                     {.body = [this](CpuState& c) { pick(c); }, .kept = kept::all & ~kept::ecx & ~kept::ebp});
    stub_unless_real(L::load_pointer_pick_point, {.body = [this](CpuState& c) { pointer_point(c); },
                                                  .kept = kept::all & ~kept::eax & ~kept::ebx});
    stub_unless_real(L::pointer_world_position, {.body = [this](CpuState& c) { pointer_point(c); },
                                                 .kept = kept::all & ~kept::eax & ~kept::ebx});
    // Reads the current id at each call, so a test may select another object after stubbing. Ids
    // start at 1 and records at 0: id 2 gives record index 1. An id of 0 would wrap to index
    // 0xFFFFFFFF, so one must be selected first.
    stub_unless_real(L::current_object_record, {.body = [this](CpuState& c) {
                                                  c.ebp = c.eax = object_record<L>(this->get(L::current_object_id) - 1u);
                                                  c.ecx = 20;
                                                },
                                                .kept = kept::ebx | kept::edx | kept::esi | kept::edi});
    (void)current;
    stub_unless_real(L::sum_group_member_values,
                     {.body = [this](CpuState& c) { c.eax = answers.member_sum; },
                      .kept = kept::ebx | kept::ecx | kept::edx | kept::esi | kept::ebp});
    // Carry set means found here, the reverse of the object pick. Without a find the body returns
    // before it writes any coordinates.
    stub_unless_real(L::find_structure_at_point_3d, {.body = [this](CpuState& c) {
                                                       c.cf = answers.structure_3d;
                                                       if (!c.cf) return;
                                                       recomp::set_ax(c, answers.structure_3d_x);
                                                       recomp::set_bx(c, answers.structure_3d_y);
                                                       recomp::set_cx(c, answers.structure_owner);
                                                     },
                                                     .kept = kept::all & ~kept::ecx});
    stub_unless_real(L::tile_class_for_object, {.body = [this](CpuState& c) { recomp::set_al(c, answers.tile_class); },
                                                .kept = kept::ebp});
    stub_unless_real(L::find_structure_at_point, {.body = [this](CpuState& c) {
                                                    c.cf = answers.structure;
                                                    if (!c.cf) return;
                                                    recomp::set_ax(c, answers.structure_x);
                                                    recomp::set_bx(c, answers.structure_y);
                                                  },
                                                  .kept = kept::all & ~kept::esi & ~kept::edi});
    stub_unless_real(L::find_map_item_at_point, {.body = [this](CpuState& c) { c.cf = answers.map_item; }});
    stub_unless_real(L::snap_point_to_map_area, {});
    stub_unless_real(L::set_group_sprite, {.body = {}, .kept = kept::all & ~kept::eax});
    const recomp::Routine submit = L::is_dos ? L::submit_order : L::submit_pointer_order;
    // Copies the order variables at the moment of the call, so what the routine writes to them
    // afterwards can't change the entry.
    auto record_submit = [this](CpuState& c) {
      submitted.push_back({recomp::get(c, L::order_code), recomp::get(c, L::order_from_pointer),
                           recomp::get(c, L::order_target_tag), recomp::get(c, L::order_target_value),
                           recomp::get(c, L::order_target_y), recomp::get(c, L::order_object_record)});
    };
    stub_unless_real(submit, {.body = record_submit, .kept = kept::none});
    // When a Windows test runs submit_pointer_order itself, the recording moves down to
    // submit_order. This stub is placed without asking the real list, so naming submit_order there
    // doesn't keep it in that case.
    if (!L::is_dos && is_real(L::submit_pointer_order)) this->stub(L::submit_order, {.body = record_submit, .kept = kept::none});
    stub_unless_real(L::record_order_marker, {.body = {}, .kept = kept::eax | kept::ebx | kept::ebp | kept::esi});
    stub_unless_real(L::compare_group_strengths, {.body = [this](CpuState& c) { c.cf = answers.stronger; }});
    stub_unless_real(L::announce_order_acknowledged, {});
    stub_unless_real(L::announce_mode2_order, {});
    stub_unless_real(L::announce_table_event, {});
    stub_unless_real(L::deselect_current_object, {.body = {}, .kept = kept::none});
    stub_unless_real(L::order_finish_hook, {.body = {}, .kept = kept::none});
    stub_unless_real(L::check_tile_at_position, {.body = {}, .kept = kept::all});
    stub_unless_real(L::probe_around_current_object, {.body = {}, .kept = kept::all});
    // Carry is clear on every call; no field of answers changes it.
    stub_unless_real(L::is_working_point_in_range, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept::all});
    stub_unless_real(L::empty_service_hook, {});
  }

  // Leaves out routines that the release lacks and keeps the order of the rest, so one expected
  // list can be compared with calls() in every release.
  static std::vector<u32> addresses(std::initializer_list<recomp::Routine> routines) {
    std::vector<u32> out;
    for (const recomp::Routine r : routines)
      if (r.exists()) out.push_back(r.address);
    return out;
  }

  // Object `id` on the map: side, kind and mode.
  void make_object(u16 id, u8 side, u8 kind = 1, u8 mode = 1) {
    // The position is the same for every object; a test that needs distance between two objects
    // calls place_object again afterwards.
    this->place_object(id, side, 100, 200);
    this->set_byte(this->record(id) + ObjectRecord::kind, kind);
    this->set_byte(this->record(id) + ObjectRecord::mode, mode);
    // Takes the object out of any group, so join must come after make_object.
    this->set_byte(this->record(id) + ObjectRecord::group_index, no_group);
  }
  // Makes object `id` a member of group `group` in slot `slot` (255 = leader).
  void join(u16 id, u8 group, u8 slot) {
    // Writes the object's side of the membership only. The group's own slot list stays as it was,
    // and a test whose routine walks the slots must fill it too.
    this->set_byte(this->record(id) + ObjectRecord::group_link, slot);
    this->set_byte(this->record(id) + ObjectRecord::group_index, group);
  }
  // The pick finds object `id`.
  void pointer_on(u16 id) {
    answers.object_found = true;
    // The inverse of the sum in pick: id 6 gives OBJECT_COUNT - 5, from which pick gets index 5
    // back.
    answers.object_scan_count = static_cast<u8>(OBJECT_COUNT - (id - 1u));
  }

 private:
  void pick(CpuState& c) {
    // Carry clear means found. On a miss CL and EBP are not written, so no record is offered.
    c.cf = !answers.object_found;
    if (answers.object_found) {
      recomp::set_cl(c, answers.object_scan_count);
      c.ebp = object_record<L>(OBJECT_COUNT - answers.object_scan_count);
    }
  }
  void pointer_point(CpuState& c) {
    // The 16-bit coordinates fill the whole registers, with the upper halves zero.
    c.eax = answers.pointer_x;
    c.ebx = answers.pointer_y;
  }
};

}  // namespace kolv::testing

namespace kolv {
namespace kept = recomp::testing::kept_registers;
}  // namespace kolv
