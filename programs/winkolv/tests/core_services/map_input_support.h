// A battle map for the tests of the map pointer handler: every callee of
// another subsystem is a recording stub whose result the test chooses.
#pragma once

#include "core_services/map_input.h"
#include "object_geometry/structure_record.h"
#include "release_harness.h"

namespace kolv::testing {

// What the stubbed searches find; 0 = nothing.
struct MapHits {
  // Guest addresses, handed to the handler as they stand. The stub bodies read these fields at the
  // moment of the call, so a test can change one between two frames and the next frame sees the
  // new answer.
  u32 hotspot = 0;                // a structure record under a panel hot spot
  bool screen_message = false;
  bool region_marker = false;
  u32 object_under_pointer = 0;   // an object record
  u32 object_at_point = 0;
  u32 structure_for_object = 0;   // find_structure_at_point_for_object
  u32 structure = 0;              // find_structure_at_point
  u32 any_structure = 0;          // find_any_structure_at_point
  u32 structure_3d = 0;           // find_structure_at_point_3d
  u8 structure_3d_side = 0;
  u32 structure_3d_windows = 0;   // find_structure_3d_windows
  bool refused_ground = false;    // the DOS zone test, the Windows structure test
  u8 refusing_ally = 255;         // the Windows allied zone test refuses this side
  u32 flagged_area = 0;           // at the pointer
  u32 own_area = 0;               // at the object's own position
  bool type_zero_structure = false;
  u8 type_zero_side = 0;
  u32 map_item = 0;
  // The default 1 lets a point reach the order step. With 0 the handler skips that step unless the
  // pointer image is 4.
  u8 tile_class = 1;
  bool order_refused = false;     // order_current_object_at_pointer: nothing ordered
};

// A test sets hits and the game variables, calls frame() and then checks guest memory or the
// recorded calls. The constructor installs the stubs first and then writes the state that lets a
// frame get as far as the map: local side 1, no linked order pending, camera at (1000, 2000),
// mouse at (100, 50).
template <class L>
class MapInput : public ReleaseHarness<L> {
 public:
  static constexpr u32 structures = 0x700000;   // structure records, 80 bytes each
  static constexpr u32 regions = 0x710000;      // region records, 30 bytes each
  static constexpr u32 areas = 0x720000;        // map areas, 16 bytes each
  static constexpr u32 queued = 0x730000;       // a queued record
  static constexpr u32 actions = 0x740000;

  MapHits hits;

  // With kept = none a stub spoils the registers before its body runs, so the handler gets back
  // just what the body writes. A handler step that counted on a register surviving such a call
  // would go wrong here.
  MapInput() {
    using S = StubOptions;
    const unsigned none = kept_registers::none;
    this->stub(L::handle_panel_pointer_mode, S{.body = {}, .kept = none});
    // Carry set means found. EBP is written in that case alone, so after a miss it holds nothing
    // usable.
    this->stub(L::find_panel_hotspot_at_pointer, S{.body = [this](CpuState& c) {
                                                     c.cf = hits.hotspot != 0;
                                                     if (c.cf) c.ebp = hits.hotspot;
                                                   },
                                                   .kept = none});
    this->stub(L::handle_screen_message_click, S{.body = [this](CpuState& c) { c.cf = hits.screen_message; }, .kept = none});
    this->stub(L::find_region_marker_near_point, S{.body = [this](CpuState& c) { c.cf = hits.region_marker; }, .kept = none});
    // The two object searches answer with carry clear for a hit, the reverse of the structure
    // searches. found_object and found_structure keep the two conventions apart.
    this->stub(L::find_object_under_pointer, S{.body = [this](CpuState& c) { found_object(c, hits.object_under_pointer); },
                                               .kept = none});
    this->stub(L::find_object_at_point_in_view,
               S{.body = [this](CpuState& c) { found_object(c, hits.object_at_point); }, .kept = none});
    this->stub(L::find_structure_at_point_for_object,
               S{.body = [this](CpuState& c) { found_structure(c, hits.structure_for_object); }, .kept = none});
    this->stub(L::find_structure_at_point, S{.body = [this](CpuState& c) { found_structure(c, hits.structure); }, .kept = none});
    this->stub(L::find_any_structure_at_point,
               S{.body = [this](CpuState& c) { found_structure(c, hits.any_structure); }, .kept = none});
    this->stub(L::find_structure_at_point_3d, S{.body = [this](CpuState& c) {
                                                  found_structure(c, hits.structure_3d);
                                                  // CX gets the side even when nothing was found. The
                                                  // side is a separate field of hits, so it can differ
                                                  // from the owner in the structure's region record.
                                                  recomp::set_cx(c, hits.structure_3d_side);
                                                },
                                                .kept = none});
    // Works on the fixture's real group table: the object at EBP gives the group index, and the
    // group's first member byte plus 1 is the leader's id. A byte of 4 gives id 5, and 255 wraps
    // to 0. ECX is the one register the handler may not expect to survive.
    this->stub(L::group_leader_id, S{.body = [](CpuState& c) {
                                       const u32 group = L::group_table + recomp::rd8(c, c.ebp + ObjectRecord::group_index) *
                                                                              GROUP_RECORD_SIZE;
                                       recomp::set_cx(c, (recomp::rd8(c, group + GroupRecord::first_member) + 1) & 0xFF);
                                     },
                                     .kept = kept_registers::all & ~kept_registers::ecx});
    this->stub(L::select_object, S{.body = {}, .kept = none});
    this->stub(L::submit_order, S{.body = {}, .kept = none});
    this->stub(L::set_group_sprite);
    this->stub(L::start_scroll_to_position, S{.body = {}, .kept = none});
    this->stub(L::log_structure_selection, S{.body = {}, .kept = none});
    this->stub(L::select_info_panel_subject, S{.body = {}, .kept = none});
    this->stub(L::info_panel_click, S{.body = {}, .kept = none});
    // Carry set is the answer on which the frame ends without starting a selection box.
    this->stub(L::stop_following_structure, S{.body = [](CpuState& c) { c.cf = 1; }, .kept = none});
    this->stub(L::point_in_rectangle, S{.body = [](CpuState& c) { c.cf = 0; }});
    this->stub(L::tile_class_for_object, S{.body = [this](CpuState& c) { recomp::set_al(c, hits.tile_class); }, .kept = none});
    this->stub(L::find_flagged_area_at_point, S{.body = [this](CpuState& c) {
                                                  // The body runs after the clobbering: the
                                                  // point is the one the call was made with.
                                                  const u16 x = static_cast<u16>(this->t.calls().back().eax);
                                                  // The handler searches for areas at the pointer and
                                                  // at the object's own position, and x alone tells
                                                  // the two calls apart. The current object stands at
                                                  // x 300 and the pointer is at 1100. An object placed
                                                  // at x 1100 would get own_area for both.
                                                  const bool own = x == recomp::rd16(c, object_at_own_x());
                                                  const u32 area = own ? hits.own_area : hits.flagged_area;
                                                  c.cf = area != 0;
                                                  c.esi = area;
                                                },
                                                .kept = none});
    this->stub(L::order_current_object_at_pointer, S{.body = [this](CpuState& c) { c.cf = hits.order_refused; }, .kept = none});
    this->stub(L::order_current_object_mode12, S{.body = {}, .kept = none});
    // The move leaves EBP at the current object's record.
    this->stub(L::order_move_current_object, S{.body = [this](CpuState& c) {
                                                 c.eax = 0x0EEE0EEE;
                                                 // Read from guest memory at call time, so EBP
                                                 // follows whichever object is current when the move
                                                 // is ordered.
                                                 c.ebp = this->record(get(c, L::current_object_id));
                                               },
                                               .kept = none});
    this->stub(L::send_current_object_to_point, S{.body = {}, .kept = none});
    this->stub(L::is_type_zero_structure_at_point, S{.body = [this](CpuState& c) {
                                                       c.cf = hits.type_zero_structure;
                                                       recomp::set_cl(c, hits.type_zero_side);
                                                     }});
    this->stub(L::find_map_item_at_point_filtered, S{.body = {}, .kept = none});
    this->stub(L::find_map_item_of_kind_near_point, S{.body = [this](CpuState& c) {
                                                        c.cf = hits.map_item != 0;
                                                        // On a miss found_map_item keeps its old value, so
                                                        // carry has to be tested before it is read.
                                                        if (c.cf) put(c, L::found_map_item, hits.map_item);
                                                      },
                                                      .kept = none});
    this->stub(L::set_mouse_position);
    if constexpr (L::is_dos) {
      this->stub(L::test_point_in_zone_and_terrain, S{.body = [this](CpuState& c) { c.cf = hits.refused_ground; }, .kept = none});
    } else {
      // EAX = 0 stands for Shift not held. The call is still recorded, which matters to tests that
      // count calls.
      this->stub(L::is_shift_down, S{.body = [](CpuState& c) { c.eax = 0; }, .kept = kept_registers::all & ~kept_registers::eax});
      this->stub(L::info_panel_structure_step_windows, S{.body = {}, .kept = none});
      this->stub(L::find_structure_test_windows, S{.body = [this](CpuState& c) { c.cf = hits.refused_ground; }, .kept = none});
      // The side is taken from the recorded call because ECX has been spoiled by the time the body
      // runs. The default 255 matches none of the sides 0 to 3, so no ally refuses.
      this->stub(L::ally_zone_test_windows, S{.body = [this](CpuState& c) { c.cf = (this->t.calls().back().ecx & 0xFF) == hits.refusing_ally; },
                                              .kept = none});
      this->stub(L::find_structure_3d_windows,
                 S{.body = [this](CpuState& c) { found_structure(c, hits.structure_3d_windows); }, .kept = none});
    }
    this->put(L::local_player_side, 1);
    // 255 means that no linked order is pending; a side number here would stop a linked frame at
    // its gates.
    this->put(L::link_order_pending, 255);
    for (u32 side = 0; side < 4; ++side) this->set_byte(L::placement_type + side, 255);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::mouse_x, 100);
    this->put(L::mouse_y, 50);
    // Differs from the targets the tests expect, 340 and 404, so a missing write shows.
    this->put(L::scroll_target_x, 0xFFFF);
    // Four bytes for each of four sides, 255 meaning no ally. A test makes side 3 an ally of side
    // 1 by writing 3 at offset 4 * 1 + 3 = 7.
    if constexpr (!L::is_dos)
      for (u32 k = 0; k < 16; ++k) this->set_byte(L::alliance_table + k, 255);
  }

  // The map position of the mouse in the fixture: (1100, 2050).
  static constexpr u16 map_x = 1100, map_y = 2050;

  // Carry clear means found. CX counts down from 240 for the first record: object 5 lies four
  // records into the table, so it gives 241 - 5 = 236. With record 0, EBP and CX stay as the stub
  // spoiled them.
  void found_object(CpuState& c, u32 record) {
    c.cf = record == 0;
    if (record) {
      c.ebp = record;
      recomp::set_cx(c, 241 - ((record - L::object_table) / OBJECT_RECORD_SIZE + 1));
    }
  }
  // Carry set means found, the reverse of found_object. After a miss found_record still holds the
  // structure of an earlier search.
  void found_structure(CpuState& c, u32 structure) {
    c.cf = structure != 0;
    if (structure) put(c, L::found_record, structure);
  }
  // The address of the x of the object whose own area the area search is
  // asked about (the current object).
  u32 object_at_own_x() { return this->record(current_id) + ObjectRecord::x; }
  // Set by current(). The area stub uses it to find the object's own x, so a test that writes
  // L::current_object_id directly leaves the two out of step.
  u16 current_id = 0;

  // Runs the handler at the release's main entry.
  void frame() { this->run(L::handle_map_input); }

  // Structure n (0-based) of `side`, type `type`, at (x, y).
  u32 structure(u32 n, u8 side, u8 type, u16 x = 500, u16 y = 600) {
    // The owner is stored in the region record, which the structure points to, so the same n must
    // be used for both. A second call with the same n overwrites that structure's position, type
    // and owner but leaves its other fields alone. The 80-byte records fit below the regions up to
    // n = 818.
    const u32 s = structures + 80 * n;
    const u32 region = regions + 30 * n;
    this->set_word(s + StructureRecord::x, x);
    this->set_word(s + StructureRecord::y, y);
    this->set_byte(s + StructureRecord::type_index, type);
    this->set_dword(s + StructureRecord::region, region);
    this->set_byte(region + Region::owner, side);
    return s;
  }

  // The current object: id, kind, mode.
  u32 current(u16 id, u8 kind, u8 mode = 0) {
    current_id = id;
    this->put(L::current_object_id, id);
    const u32 r = this->record(id);
    // Well away from the pointer at (1100, 2050), so the object's own point and the clicked point
    // can't be confused.
    this->place_object(id, 1, 300, 400);
    this->set_byte(r + ObjectRecord::kind, kind);
    this->set_byte(r + ObjectRecord::mode, mode);
    // 8324 is the value the tests expect again once an object has released its target, so the
    // object starts without one.
    this->set_dword(r + ObjectRecord::structure_ptr, 8324);
    this->set_dword(r + ObjectRecord::action_pointer, actions);
    this->set_dword(r + ObjectRecord::queued_record, queued);
    // With image 0 the pointer image step refuses to move the object.
    this->put(L::pointer_image, 1);
    return r;
  }

  // Calls add up over the frames of a test, so true means that the routine ran in some frame so
  // far. To prove that one frame did not call it, check before the next frame or compare counts.
  bool called(recomp::Routine r) { return !this->calls_of(r).empty(); }
};

// A second, fresh machine inside a test, for tables of cases that each need
// their own (the newest harness receives the stubs' calls).
template <class Fixture>
struct Fresh : Fixture {
  // Google Test leaves TestBody pure virtual, so the fixture can't be created as a local object
  // without this empty one. SetUp and TearDown aren't run for such an object; the constructor has
  // to do the whole setup.
  void TestBody() override {}
};

}  // namespace kolv::testing
