// The Windows release's pointer intent: a scene of stand-ins for what lies
// under the pointer, and the outcome each scene leads to.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "../core_services/release_harness.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Win;

// What the routine must store for one outcome, under a letter that only the tests use. The preview
// flag tells whether the outcome also calls the route preview builder.
struct OutcomeRow {
  char name;
  u16 code, image;
  i16 dx, dy;
  bool preview;
};
// Rows D and E share code 2 and differ by image, so intent() has to match on both the code and the
// image.
constexpr OutcomeRow outcome_rows[] = {
    {'A', 0, 0, 0, 0, false},      {'B', 0, 3, -8, -8, true},    {'C', 1, 4, -8, -8, true},
    {'D', 2, 6, -7, -11, true},    {'E', 2, 45, -9, -7, true},   {'F', 3, 43, -8, -6, true},
    {'G', 4, 44, -5, -11, true},   {'H', 5, 10, -7, -1, true},   {'X', 6, 2799, -6, -6, false},
    {'S', 7, 2803, 0, 0, false},   {'K', 8, 2807, -8, -8, false},
};

// The stubs capture the fixture and read its members when they are called, so a test changes the
// scene between runs just by assigning a member. Guest memory also lasts from run to run within a
// test, so a case has to reset whatever an earlier one wrote. With nothing found, a current object
// of kind 22 in mode 0 ends in B, which makes B the sign that a test was passed over.
class PointerIntent : public ReleaseHarness<Win> {
 protected:
  static constexpr u16 current_id = 4;
  static constexpr u32 current = record(current_id);
  static constexpr u32 other = record(9);
  // Free addresses for the records the routine follows by pointer. An owner is reached in two
  // steps, from the structure to its region and then to the region's owner byte.
  static constexpr u32 queued = 0x300000;
  static constexpr u32 structure = 0x310000;
  static constexpr u32 region = 0x310100;
  static constexpr u32 item = 0x310200;

  // What the stand-ins answer.
  i16 view_x = 100, view_y = 60;
  // View position plus camera gives (1100, 2060), not this point. Because the two differ, a test
  // can tell which of them a search was given.
  u32 world_x = 700, world_y = 900;
  bool minimap_miss = false;
  u32 minimap_x = 1234, minimap_y = 2345;
  bool hotspot = false, overlay = false, shift = false;
  // The result becomes the carry flag. A rule that returns true also has to set EDI to a
  // descriptor address, and ESI to the item where the test looks at it.
  std::function<bool(CpuState&)> filtered_item = [](CpuState&) { return false; };
  // Address of the object the search finds, or 0 for none.
  u32 object_found = 0;
  // Copied while the object search runs, because the filter is back at 0 when the routine returns.
  u8 pointing_filter_seen = 0;
  bool unpointable = false, self_target = false, marker = false, probe_hit = false, near_item = false;
  bool tile_blocked = false, target_refused = false, near_bases = false, in_zone = false;
  u32 group_sum = 0;
  // The structure searches: each answers with `structure` when its flag is set.
  bool under_point = false, any_structure = false, at_point = false;
  // Tests replace this rule when the answer has to depend on the state filter in force at the time
  // of the search.
  std::function<bool(CpuState&)> at_point_rule = [this](CpuState&) { return at_point; };
  bool structure_3d = false, type_zero = false;
  u8 structure_3d_side = 0, type_zero_side = 0, tile_class = 1;
  u32 map_item = 0, area = 0;
  // Gives the address of a flagged area, or 0 for none; the registers let a rule answer
  // differently for different points.
  std::function<u32(CpuState&)> flagged_area = [](CpuState&) { return 0u; };
  std::function<bool(CpuState&)> ally_box = [](CpuState&) { return false; };

  PointerIntent() {
    put(L::view_width, 272);
    put(L::view_height, 184);
    put(L::camera_x, 1000);
    put(L::camera_y, 2000);
    put(L::local_player_side, 0);
    set_dword(current + ObjectRecord::queued_record, queued);
    set_dword(structure + StructureRecord::region, region);
    set_byte(structure + StructureRecord::type_index, 5);
    set_byte(region + Region::owner, 0);
    // Four rows of four bytes, one row for each side; 255 marks a side that is not friendly.
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_pair_table + i, 255);
    stub(L::pointer_view_position, {.body = [this](CpuState& c) {
      recomp::set_ax(c, static_cast<u16>(view_x));
      recomp::set_bx(c, static_cast<u16>(view_y));
    }});
    stub(L::pointer_world_position, {.body = [this](CpuState& c) {
      c.eax = world_x;
      c.ebx = world_y;
    }});
    stub(L::minimap_pointer_position, {.body = [this](CpuState& c) {
      c.cf = minimap_miss;
      c.eax = minimap_x;
      c.ebx = minimap_y;
    }});
    stub(L::find_panel_hotspot_at_pointer, {.body = [this](CpuState& c) { c.cf = hotspot; }});
    // This routine answers through a word in memory, so the stub writes 0 as well as 1; otherwise
    // an earlier overlay would stay in force.
    stub(L::check_pointer_overlay, {.body = [this](CpuState& c) { put(L::pointer_overlay_active, overlay ? 1 : 0); },
                                    .kept = kept_registers::all});
    stub(L::is_shift_down, {.body = [this](CpuState& c) { c.eax = shift ? 1 : 0; }});
    stub(L::find_structure_under_point, {.body = [this](CpuState& c) {
      c.cf = under_point;
      // Written only on a hit, so after a miss the word still holds the structure of an earlier
      // search.
      if (under_point) put(L::found_structure, structure);
    }});
    stub(L::find_any_structure_at_point, {.body = [this](CpuState& c) {
      c.cf = any_structure;
      if (any_structure) put(L::found_structure, structure);
    }});
    stub(L::find_structure_at_point, {.body = [this](CpuState& c) {
      c.cf = at_point_rule(c);
      if (c.cf) put(L::found_structure, structure);
    }});
    stub(L::find_structure_at_point_3d, {.body = [this](CpuState& c) {
      c.cf = structure_3d;
      // The side comes back in CL beside the carry, so these two searches need no structure record
      // to tell own from foreign.
      recomp::set_cl(c, structure_3d_side);
    }});
    stub(L::is_type_zero_structure_at_point, {.body = [this](CpuState& c) {
      c.cf = type_zero;
      recomp::set_cl(c, type_zero_side);
    }});
    stub(L::find_map_item_at_point_filtered, {.body = [this](CpuState& c) { c.cf = filtered_item(c); }});
    // The object search answers carry clear when it finds one.
    stub(L::find_object_at_view_point_if_visible, {.body = [this](CpuState& c) {
      pointing_filter_seen = get(L::object_pointing_filter);
      c.cf = object_found == 0;
      if (object_found != 0) c.ebp = object_found;
    }});
    stub(L::test_object_unpointable, {.body = [this](CpuState& c) { c.cf = unpointable; }});
    stub(L::current_object_record, {.body = [](CpuState& c) {
      c.eax = c.ebp = current;
      // ECX is 20 to 68 depending on the low two bits of the flags, so its upper three bytes are
      // 0. The reach test relies on that, because those bytes enter the distance.
      c.ecx = 20 + 16 * (recomp::rd8(c, current + ObjectRecord::flags98) & 3);
    }, .kept = kept_registers::ebx | kept_registers::esi | kept_registers::edi});
    stub(L::check_self_target, {.body = [this](CpuState& c) { c.cf = self_target; }});
    stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = group_sum; }});
    stub(L::region_marker_under_pointer, {.body = [this](CpuState& c) { c.cf = marker; },
                                          .kept = kept_registers::all});
    stub(L::find_flagged_area_at_point, {.body = [this](CpuState& c) {
      const u32 a = flagged_area(c);
      c.cf = a != 0;
      // On a miss ESI gets a value that is no area's address, so the carry has to be tested before
      // ESI is used.
      c.esi = a != 0 ? a : 0x1234;
    }});
    stub(L::probe_around_current_object, {.body = [this](CpuState& c) { c.cf = c.zf = probe_hit; }});
    stub(L::find_map_item_of_kind_near_point, {.body = [this](CpuState& c) { c.cf = near_item; }});
    stub(L::find_map_item_at_point, {.body = [this](CpuState& c) {
      c.cf = map_item != 0;
      if (map_item != 0) put(L::found_map_item_at_point, map_item);
    }, .kept = kept_registers::all});
    stub(L::check_tile_at_position, {.body = [this](CpuState& c) { c.cf = tile_blocked; }});
    stub(L::tile_class_for_object, {.body = [this](CpuState& c) { c.eax = tile_class; }});
    stub(L::find_area_at_point, {.body = [this](CpuState& c) {
      c.cf = area != 0;
      c.esi = area;
    }});
    stub(L::point_from_area, {.body = [](CpuState& c) {
      c.eax = 555;
      c.ebx = 666;
    }});
    stub(L::set_object_target_point, {.body = [this](CpuState& c) { c.cf = target_refused; }});
    stub(L::point_in_rectangle, {.body = [this](CpuState& c) {
      // The point is in ESI and EDI, the rectangle in EAX to ECX and EBX to EDX. Comparisons are
      // signed and include all four edges, which the base box test depends on at its corner.
      const StubCall& k = t.calls().back();
      const i32 x = static_cast<i32>(k.esi), y = static_cast<i32>(k.edi);
      c.cf = x >= static_cast<i32>(k.eax) && x <= static_cast<i32>(k.ecx) && y >= static_cast<i32>(k.ebx) &&
             y <= static_cast<i32>(k.edx);
    }, .kept = kept_registers::all});
    stub(L::point_near_side_bases, {.body = [this](CpuState& c) { c.cf = near_bases; }});
    stub(L::point_in_side_base_zone, {.body = [this](CpuState& c) { c.cf = in_zone; }});
    stub(L::point_in_base_box_of_side, {.body = [this](CpuState& c) { c.cf = ally_box(c); },
                                        .kept = kept_registers::all});
    // Needs no body: intent() only counts the calls.
    stub(L::build_pointer_route_preview);
  }

  // With side_flags left at 0 the object belongs to side 0, the local side unless a test changes
  // it. Higher bits, such as 0x10 in the reach test, can be passed the same way.
  void make_current(u8 kind, u8 mode, u8 side_flags = 0) {
    put(L::current_object_id, current_id);
    set_byte(current + ObjectRecord::kind, kind);
    set_byte(current + ObjectRecord::mode, mode);
    set_byte(current + ObjectRecord::side_flags, present_on_map | side_flags);
  }
  // Also makes the object the answer of the object search, and it stays so until object_found is
  // set again.
  void make_object(u32 object, u8 side, u8 mode = 0) {
    object_found = object;
    set_byte(object + ObjectRecord::side_flags, present_on_map | side);
    set_byte(object + ObjectRecord::mode, mode);
  }
  // Side `friendly` is friendly to the local side in a linked game.
  void pair_with(u8 friendly) {
    // Turns the linked game on and writes into the row of the current local side, so
    // local_player_side has to be set beforehand. The pairing lasts until the mode byte or the
    // table is reset. For local side 0 and friendly side 2, byte 2 of the table becomes 2.
    put(L::game_mode_byte, 1);
    set_byte(L::side_pair_table + 4 * get(L::local_player_side) + friendly, friendly);
  }
  size_t calls_to(recomp::Routine r) const { return calls_of(r).size(); }
  StubCall last_call_to(recomp::Routine r) const {
    const std::vector<StubCall> k = calls_of(r);
    // Throwing ends the test at once, where an empty record would let comparisons run on
    // meaningless registers.
    if (k.empty()) throw std::runtime_error("not called");
    return k.back();
  }
  // Runs the routine and gives the letter of the outcome it stored, after
  // checking the stored words against the outcome's table row.
  char intent() {
    put(L::pointer_image_changed, 0);
    // No row has this code, so a run that stores no outcome cannot match on what the run before it
    // left.
    put(L::pointer_intent_code, 0xEEEE);
    // The call log grows through the whole test, so the preview is judged by the difference across
    // this run.
    const size_t previews = calls_to(L::build_pointer_route_preview);
    t.poison_registers();
    run(L::update_pointer_intent);
    EXPECT_EQ(get(L::pointer_image_changed), 1u);
    for (const OutcomeRow& w : outcome_rows) {
      if (get(L::pointer_intent_code) == w.code && get(L::pointer_image) == w.image) {
        EXPECT_EQ(static_cast<i16>(get(L::pointer_hotspot_dx)), w.dx) << w.name;
        EXPECT_EQ(static_cast<i16>(get(L::pointer_hotspot_dy)), w.dy) << w.name;
        EXPECT_EQ(calls_to(L::build_pointer_route_preview) - previews, w.preview ? 1u : 0u) << w.name;
        if (!w.preview) {
          // An outcome without a preview has to leave the end mark in the first dword, so that no
          // earlier route stays on show.
          EXPECT_EQ(dword(L::route_preview), 0xFFFFFFFFu) << w.name;
        }
        return w.name;
      }
    }
    ADD_FAILURE() << "no outcome stored";
    return '?';
  }
};

// Calls run() directly, since intent() would overwrite the code and demand a changed image. A held
// pointer sets the seen flag and clears the mini-map flag; the old code and route stay, and no
// stubbed routine is called.
TEST_F(PointerIntent, AHeldPointerOnlyMarksTheFlag) {
  put(L::pointer_handling_held, 1);
  put(L::pointer_over_minimap, 1);
  put(L::pointer_intent_code, 7);
  set_dword(L::route_preview, 0x55);
  run(L::update_pointer_intent);
  EXPECT_EQ(get(L::pointer_held_seen), 1u);
  EXPECT_EQ(get(L::pointer_over_minimap), 0u);
  EXPECT_EQ(get(L::pointer_intent_code), 7u);
  EXPECT_EQ(dword(L::route_preview), 0x55u);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(PointerIntent, ScreenPlacesThatGiveNoIntent) {
  // A current object that would otherwise get the plain order to the point.
  make_current(22, 0);
  struct Case {
    const char* what;
    i16 x, y;
    u32 flags;
    bool minimap_miss, minimap_blocked, hotspot, overlay, strip, high, panel_block;
    char outcome;
  };
  // In the flags, 2 enables the mini-map and 4 the panel, without which neither hot spot nor panel
  // block counts. Places beyond the view count only through the mini-map: x 271 is inside a width
  // of 272, while 272 already needs it.
  const Case cases[] = {
      {"inside", 271, 183, 0, false, false, false, false, false, false, false, 'B'},
      {"at the width, no mini-map", 272, 60, 0, false, false, false, false, false, false, false, 'A'},
      {"at the height, no mini-map", 100, 184, 0, false, false, false, false, false, false, false, 'A'},
      {"mini-map misses", 300, 60, 2, true, false, false, false, false, false, false, 'A'},
      {"mini-map blocked", 300, 60, 2, false, true, false, false, false, false, false, 'A'},
      {"mini-map", 300, 60, 2, false, false, false, false, false, false, false, 'B'},
      {"mini-map, panel block", 300, 60, 6, false, false, false, false, false, false, true, 'A'},
      {"mini-map, block without panel", 300, 60, 2, false, false, false, false, false, false, true, 'B'},
      {"hot spot", 100, 60, 4, false, false, true, false, false, false, false, 'A'},
      {"hot spot without panel", 100, 60, 0, false, false, true, false, false, false, false, 'B'},
      {"panel block", 100, 60, 4, false, false, false, false, false, false, true, 'A'},
      {"overlay", 100, 60, 0, false, false, false, true, false, false, false, 'A'},
      {"strip, left top", 64, 8, 0, false, false, false, false, true, false, false, 'A'},
      {"strip, right bottom", 232, 17, 0, false, false, false, false, true, false, false, 'A'},
      {"left of the strip", 63, 8, 0, false, false, false, false, true, false, false, 'B'},
      {"right of the strip", 233, 17, 0, false, false, false, false, true, false, false, 'B'},
      {"below the strip", 100, 18, 0, false, false, false, false, true, false, false, 'B'},
      {"high strip, left", 224, 8, 0, false, false, false, false, true, true, false, 'A'},
      {"high strip, right", 392, 17, 0, false, false, false, false, true, true, false, 'A'},
      {"left of the high strip", 223, 10, 0, false, false, false, false, true, true, false, 'B'},
      {"strip not tested on the mini-map", 600, 10, 2, false, false, false, false, true, true, false, 'B'},
  };
  for (const Case& k : cases) {
    view_x = k.x;
    view_y = k.y;
    // High resolution widens the view to 592, so x 392 is still inside it and is turned down by
    // the strip, not by the view's edge.
    put(L::view_width, k.high ? 592 : 272);
    put(L::pointer_mode_flags, k.flags);
    minimap_miss = k.minimap_miss;
    put(L::minimap_pointing_blocked, k.minimap_blocked ? 1 : 0);
    hotspot = k.hotspot;
    overlay = k.overlay;
    put(L::info_strip_shown, k.strip ? 1 : 0);
    put(L::high_resolution_flag, k.high ? 1 : 0);
    put(L::panel_pointer_block, k.panel_block ? 1 : 0);
    // Cleared so that the checks below can tell whether this run wrote the rectangle.
    set_word(L::info_strip_rect, 0);
    set_dword(L::route_preview, 0);
    set_dword(L::route_preview + 4, 0);
    // Looks at x alone, which is enough because the row that passes the height has the mini-map
    // flag clear.
    const bool on_minimap = (k.flags & 2) != 0 && k.x >= (k.high ? 592 : 272);
    const size_t searches = calls_to(L::find_object_at_view_point_if_visible);
    EXPECT_EQ(intent(), k.outcome) << k.what;
    // The second dword gets the end mark for either outcome. The preview stub writes nothing, so
    // the routine itself has stored it even where a preview is called for.
    EXPECT_EQ(dword(L::route_preview + 4), 0xFFFFFFFFu) << k.what;
    EXPECT_EQ(get(L::handled_pointer_x), static_cast<u16>(k.x)) << k.what;
    const bool minimap_used = on_minimap && !k.minimap_miss && !k.minimap_blocked;
    EXPECT_EQ(get(L::pointer_over_minimap), minimap_used ? 1u : 0u) << k.what;
    // A mini-map that misses or is blocked leaves the ordinary world point in place.
    EXPECT_EQ(get(L::pointer_world_x), minimap_used ? minimap_x : world_x) << k.what;
    // The rows that end in A are turned away before the object search, so it runs only for those
    // that end in B.
    EXPECT_EQ(calls_to(L::find_object_at_view_point_if_visible) - searches, k.outcome == 'B' ? 1u : 0u) << k.what;
    // The rectangle is written only when the strip test is reached, which comes after the
    // mini-map, hot spot and overlay have all been ruled out. Both forms span 168 pixels, 64 to
    // 232 or 224 to 392, and their edges belong to the strip.
    if (k.strip && !on_minimap && !k.hotspot && !k.overlay) {
      EXPECT_EQ(word(L::info_strip_rect), k.high ? 224u : 64u) << k.what;
      EXPECT_EQ(word(L::info_strip_rect + 2), k.high ? 392u : 232u) << k.what;
      EXPECT_EQ(word(L::info_strip_rect + 4), 8u) << k.what;
      EXPECT_EQ(word(L::info_strip_rect + 6), 17u) << k.what;
    } else {
      EXPECT_EQ(word(L::info_strip_rect), 0u) << k.what;
    }
  }
}

TEST_F(PointerIntent, TheMiniMapPointIsThePointOfEveryTest) {
  make_current(22, 0);
  put(L::pointer_mode_flags, 2);
  // Beyond the view width of 272, so the pointer counts as being on the mini-map.
  view_x = 400;
  EXPECT_EQ(intent(), 'B');
  for (recomp::Routine r : {L::find_object_at_view_point_if_visible, L::is_type_zero_structure_at_point}) {
    EXPECT_EQ(last_call_to(r).eax, minimap_x);
    EXPECT_EQ(last_call_to(r).ebx, minimap_y);
  }
  // The map-item test takes the working registers plus the camera.
  EXPECT_EQ(get(L::pointer_probe_x), static_cast<u16>(minimap_x + 1000));
  EXPECT_EQ(get(L::pointer_probe_y), static_cast<u16>(minimap_y + 2000));
}

TEST_F(PointerIntent, AStructureUnderAStructureFirstPointer) {
  make_current(22, 0);  // passing on ends in the plain order
  struct Case {
    const char* what;
    u32 flags;
    bool shift, found;
    u8 type, owner, friendly;
    bool object_on_it;
    char outcome;
  };
  // X and A end the search here, while B means the structure was passed over. Type 0 is passed
  // over even when own, and type 2 counts only with an object on it. An owner above 3 is no side
  // and is treated like a hostile one.
  const Case cases[] = {
      {"bit 0 clear", 0, false, true, 8, 0, 255, false, 'B'},
      {"Shift held", 1, true, true, 8, 0, 255, false, 'B'},
      {"nothing", 1, false, false, 8, 0, 255, false, 'B'},
      {"own, type 8", 1, false, true, 8, 0, 255, false, 'X'},
      {"own, type 5", 1, false, true, 5, 0, 255, false, 'A'},
      {"type 0", 1, false, true, 0, 0, 255, false, 'B'},
      {"type 2, nothing on it", 1, false, true, 2, 0, 255, false, 'B'},
      {"type 2 with an object, own", 1, false, true, 2, 0, 255, true, 'A'},
      {"friendly", 1, false, true, 5, 2, 2, false, 'X'},
      {"hostile", 1, false, true, 5, 1, 2, false, 'B'},
      {"owner above 3", 1, false, true, 5, 4, 255, false, 'B'},
  };
  for (const Case& k : cases) {
    put(L::pointer_mode_flags, k.flags);
    shift = k.shift;
    under_point = k.found;
    set_byte(structure + StructureRecord::type_index, k.type);
    set_byte(region + Region::owner, k.owner);
    // The mode byte and the table are reset first, so a friendly row does not carry its pairing
    // into the next.
    put(L::game_mode_byte, 0);
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_pair_table + i, 255);
    if (k.friendly != 255) pair_with(k.friendly);
    // An object on the structure, hostile, so that the object test passes on.
    if (k.object_on_it) make_object(other, 3);
    else object_found = 0;
    // Starts at 1 so that a 0 afterwards shows the structure-first test ran and cleared it; rows
    // that skip the test are not checked for it.
    put(L::structure_state_filter, 1);
    pointing_filter_seen = 0;
    EXPECT_EQ(intent(), k.outcome) << k.what;
    if (k.object_on_it) {
      EXPECT_EQ(pointing_filter_seen, 1u) << k.what;
      EXPECT_EQ(get(L::object_pointing_filter), 0u) << k.what;
    }
    if (k.flags == 1 && !k.shift) {
      EXPECT_EQ(get(L::structure_state_filter), 0u) << k.what;
      EXPECT_EQ(last_call_to(L::find_structure_under_point).eax, world_x) << k.what;
      EXPECT_EQ(last_call_to(L::find_structure_under_point).ebx, world_y) << k.what;
    }
  }
}

TEST_F(PointerIntent, WithoutALinkedGameNoSideIsFriendly) {
  make_current(22, 0);
  put(L::pointer_mode_flags, 1);
  under_point = true;
  set_byte(region + Region::owner, 2);
  // Friendliness needs both this table entry and a linked game. The entry is in the row of side 0,
  // so it stops counting once the local side is 1, whose row is still all 255.
  set_byte(L::side_pair_table + 2, 2);
  put(L::game_mode_byte, 0);
  EXPECT_EQ(intent(), 'B');
  put(L::game_mode_byte, 1);
  EXPECT_EQ(intent(), 'X');
  // The local side's own row decides.
  put(L::local_player_side, 1);
  set_byte(region + Region::owner, 2);
  EXPECT_EQ(intent(), 'B');
}

TEST_F(PointerIntent, TheMapItemUnderThePointerIsRecordedUnlessItsDescriptorIsSkipped) {
  // Descriptors are 25 bytes apart, so this is entry 3. The first word of the entry, not its place
  // in the table, decides whether the item is skipped.
  const u32 descriptor = L::map_item_descriptors + 25 * 3;
  filtered_item = [&](CpuState& c) {
    c.esi = item;
    c.edi = descriptor;
    return true;
  };
  set_word(descriptor, 77);
  // There is no current object here, so the outcome is A whether or not the item is recorded.
  EXPECT_EQ(intent(), 'A');
  EXPECT_EQ(get(L::map_item_under_pointer), item);
  EXPECT_EQ(get(L::map_item_pointer_timer), 50u);
  // The first search of a run is the one for the item under the pointer, at view position plus
  // camera: 100 + 1000 and 60 + 2000.
  const StubCall k = calls_of(L::find_map_item_at_point_filtered).front();
  EXPECT_EQ(k.eax & 0xFFFF, 1100u);
  EXPECT_EQ(k.ebx & 0xFFFF, 2060u);
  EXPECT_EQ(get(L::pointer_probe_x), 1100u);
  EXPECT_EQ(get(L::pointer_probe_y), 2060u);
  put(L::map_item_pointer_timer, 3);
  set_word(descriptor, 5234);
  EXPECT_EQ(intent(), 'A');
  // A skipped item clears the recorded one but leaves the timer at 3, so only a recorded item
  // restarts it at 50.
  EXPECT_EQ(get(L::map_item_under_pointer), 0u);
  EXPECT_EQ(get(L::map_item_pointer_timer), 3u);
}

TEST_F(PointerIntent, TheObjectUnderThePointer) {
  struct Case {
    const char* what;
    u8 side;
    u8 not_selectable, flags103;
    bool unpointable, current_object;
    u32 recorded, own;
    char outcome;
  };
  // The object found is recorded in every row, while an own object that is barred from selection
  // gives 0 as the own one and falls through to the plain order. Memory carries over between rows,
  // and the hostile row expects the value with which the row before it ends.
  const Case cases[] = {
      {"own, no current object", 0, 0, 0, false, false, other, other, 'A'},
      {"own, not the current one", 0, 0, 0, false, true, other, other, 'S'},
      {"hostile", 1, 0, 0, false, true, other, other, 'C'},
      {"own, byte 165 set", 0, 1, 0, false, true, other, 0, 'B'},
      {"own, flag 0x40", 0, 0, 0x40, false, true, other, 0, 'B'},
      {"own, unpointable", 0, 0, 0, true, true, other, 0, 'B'},
  };
  for (const Case& k : cases) {
    if (k.current_object) make_current(22, 0);
    else put(L::current_object_id, 0);
    make_object(other, k.side);
    set_byte(other + ObjectRecord::not_selectable, k.not_selectable);
    set_byte(other + ObjectRecord::flags103, k.flags103);
    unpointable = k.unpointable;
    EXPECT_EQ(intent(), k.outcome) << k.what;
    EXPECT_EQ(get(L::object_under_pointer), k.recorded) << k.what;
    EXPECT_EQ(get(L::own_object_under_pointer), k.own) << k.what;
    const StubCall search = last_call_to(L::find_object_at_view_point_if_visible);
    EXPECT_EQ(search.eax, world_x) << k.what;
    EXPECT_EQ(search.ebx, world_y) << k.what;
    // The filter has to be 1 during the search and 0 again afterwards.
    EXPECT_EQ(pointing_filter_seen, 1u) << k.what;
    EXPECT_EQ(get(L::object_pointing_filter), 0u) << k.what;
  }
}

TEST_F(PointerIntent, TheCurrentObjectItselfUnderThePointer) {
  make_object(current, 0);
  const u32 action = 0x320000;
  // The routine reads the byte at this address and the one 129 further on, so both are set for
  // each case.
  set_dword(current + ObjectRecord::action_pointer, action);
  struct Case {
    u8 kind, mode;
    bool self_target, on_item;
    u8 action_here, action_below;
    char outcome;
  };
  // Kind 32 gives S when the self-target check succeeds, X when an item lies at its own position,
  // and H otherwise in mode 2, even with 16 in both bytes. Kind 5 in mode 2 gives S when either
  // byte is 0x90, and H for 15 and 17.
  const Case cases[] = {
      {32, 0, true, false, 0, 0, 'S'},    {32, 0, false, true, 0, 0, 'X'},   {32, 2, false, false, 16, 16, 'H'},
      {5, 0, false, false, 0, 0, 'S'},    {5, 2, false, false, 0, 0x90, 'S'}, {5, 2, false, false, 0x90, 0, 'S'},
      {5, 2, false, false, 15, 17, 'H'},
  };
  for (const Case& k : cases) {
    make_current(k.kind, k.mode);
    set_word(current + ObjectRecord::x, 321);
    set_word(current + ObjectRecord::y, 654);
    self_target = k.self_target;
    int searches = 0;
    filtered_item = [&](CpuState& c) {
      // The first search is the map item under the pointer; the second is
      // at the object's own position.
      if (searches++ == 0) return false;
      // EDI has to point at a descriptor, as the caller may read it after a hit.
      c.edi = L::map_item_descriptors;
      return k.on_item;
    };
    set_byte(action, k.action_here);
    set_byte(action + 129, k.action_below);
    EXPECT_EQ(intent(), k.outcome) << int(k.kind) << " " << int(k.mode);
    // Skipped for a self target, which settles the outcome without needing the item search at the
    // object's position.
    if (k.kind == 32 && !k.self_target) {
      const StubCall at_object = last_call_to(L::find_map_item_at_point_filtered);
      EXPECT_EQ(at_object.eax & 0xFFFF, 321u);
      EXPECT_EQ(at_object.ebx & 0xFFFF, 654u);
      EXPECT_EQ(last_call_to(L::check_self_target).ebp, current);
    }
  }
}

TEST_F(PointerIntent, AKind36Object) {
  make_current(36, 5);
  const u32 area_here = 0x330000, area_there = 0x330040;
  u32 own_area = area_here;
  // Told apart by EAX: the pointer's x is 700, and a query with another x is taken as the object's
  // own position.
  flagged_area = [&](CpuState& c) { return c.eax == world_x ? area_here : own_area; };
  EXPECT_EQ(intent(), 'X');  // the same flagged area at the point and the object
  own_area = area_there;
  EXPECT_EQ(intent(), 'F');
  // The memo keeps the area under the pointer, not the one the object stands in.
  EXPECT_EQ(get(L::area_memo), area_here);
  flagged_area = [](CpuState&) { return 0u; };
  // The structure with its height: own with differing queued words F, equal X,
  // foreign X.
  structure_3d = true;
  set_word(queued + 8, 1);
  set_word(queued + 10, 2);
  EXPECT_EQ(intent(), 'F');
  set_word(queued + 10, 1);
  EXPECT_EQ(intent(), 'X');
  structure_3d_side = 3;
  EXPECT_EQ(intent(), 'X');
  structure_3d = false;
  // The probe at the working point: a hit is X, a miss the zone tests.
  put(L::working_point_x, 77);
  put(L::working_point_y, 88);
  probe_hit = true;
  EXPECT_EQ(intent(), 'X');
  EXPECT_EQ(last_call_to(L::probe_around_current_object).eax & 0xFFFF, 77u);
  EXPECT_EQ(last_call_to(L::probe_around_current_object).ebx & 0xFFFF, 88u);
  probe_hit = false;
  EXPECT_EQ(intent(), 'B');
  // Any structure: own F, foreign X.
  any_structure = true;
  EXPECT_EQ(intent(), 'F');
  set_byte(region + Region::owner, 1);
  EXPECT_EQ(intent(), 'X');
  // The foreign structure is still there and gave X just before, so the marker takes precedence
  // over it.
  marker = true;
  EXPECT_EQ(intent(), 'E');
  // In mode 0 without group members kind 36 goes to the attack tests.
  marker = false;
  make_current(36, 0);
  // The count shows which way the routine went: without members the structure search is not made
  // at all, and with a sum of 2 it is made once.
  const size_t before = calls_to(L::find_any_structure_at_point);
  EXPECT_EQ(intent(), 'B');
  EXPECT_EQ(calls_to(L::find_any_structure_at_point), before);
  group_sum = 2;
  EXPECT_EQ(intent(), 'X');
  EXPECT_EQ(calls_to(L::find_any_structure_at_point), before + 1);
}

TEST_F(PointerIntent, AKind36ObjectsDefaultQueuedRecord) {
  make_current(36, 5);
  structure_3d = true;
  // The default record has differing words and the object's own record equal ones, so F or X shows
  // which of the two was read. Both 0 and 0xFFFFFFFF in the pointer stand for no record of its
  // own.
  set_word(L::default_queued_record + 8, 4);
  set_word(L::default_queued_record + 10, 5);
  set_word(queued + 8, 1);
  set_word(queued + 10, 1);
  for (u32 none : {0u, 0xFFFFFFFFu}) {
    set_dword(current + ObjectRecord::queued_record, none);
    EXPECT_EQ(intent(), 'F') << none;
  }
  set_dword(current + ObjectRecord::queued_record, queued);
  EXPECT_EQ(intent(), 'X');
}

TEST_F(PointerIntent, AKind38Object) {
  make_current(38, 0);
  at_point = true;
  set_word(structure + StructureRecord::full_condition, 100);
  // An own structure below its full condition gives G, here 60 of 100; at the full 100 it gives X.
  set_word(structure + StructureRecord::active, 60);
  EXPECT_EQ(intent(), 'G');
  set_word(structure + StructureRecord::active, 100);
  EXPECT_EQ(intent(), 'X');
  set_byte(region + Region::owner, 2);  // foreign: the items near the point
  EXPECT_EQ(intent(), 'B');
  near_item = true;
  put(L::map_item_near_result, 0x4444);
  EXPECT_EQ(intent(), 'G');
  // The kind filter serves only the search near the point and has to be 0 again afterwards.
  EXPECT_EQ(get(L::map_item_kind_filter), 0u);
  near_item = false;
  probe_hit = true;
  EXPECT_EQ(intent(), 'X');
  // Mode 2: the tile test at the point; refused goes to the zone tests.
  probe_hit = false;
  // The probe is switched off first, so that B comes from the refused tile. In this mode the
  // search for a map item at the point is not made.
  make_current(38, 2);
  tile_blocked = true;
  EXPECT_EQ(intent(), 'B');
  EXPECT_EQ(last_call_to(L::check_tile_at_position).eax, world_x);
  EXPECT_EQ(get(L::tile_test_flag), 0u);
  EXPECT_EQ(calls_to(L::find_map_item_at_point), 0u);
}

TEST_F(PointerIntent, BonusItemsAtThePointByMode) {
  // Kind 5 with no group members: the map item at the point sends to the
  // order tests (C) or the tile test (then the tile class 0 gives B).
  tile_class = 0;
  map_item = item;
  struct Case {
    u32 descriptor;
    u8 mode;
    u32 group;
    char outcome;
  };
  const u32 plain = L::map_item_descriptors + 25 * 4;
  // Without members a plain item opens the order tests in mode 5 only, while the two bonus items
  // open them in modes 3 and 5. Mode 15 goes to the tile test whatever the item, but a group with
  // members reaches the order tests even there.
  const Case cases[] = {
      {plain, 3, 0, 'B'},   {plain, 15, 0, 'B'},  {plain, 5, 0, 'C'},
      {L::bonus_item_descriptor_small, 3, 0, 'C'},  {L::bonus_item_descriptor_large, 5, 0, 'C'},
      {L::bonus_item_descriptor_small, 15, 0, 'B'}, {L::bonus_item_descriptor_large, 15, 1, 'C'},
  };
  for (const Case& k : cases) {
    make_current(5, k.mode);
    group_sum = k.group;
    // The dword at offset 4 of an item is its descriptor's address, which is what the routine
    // compares with the two bonus descriptors.
    set_dword(item + 4, k.descriptor);
    EXPECT_EQ(intent(), k.outcome) << std::hex << k.descriptor << " mode " << int(k.mode);
  }
  EXPECT_EQ(L::bonus_item_descriptor_small, L::map_item_descriptors + 25 * 9);
  EXPECT_EQ(L::bonus_item_descriptor_large, L::map_item_descriptors + 25 * 10);
}

TEST_F(PointerIntent, AStructureWithHeightForAnOwnObjectInMode1) {
  structure_3d = true;
  set_word(queued + 8, 1);
  set_word(queued + 10, 1);
  struct Case {
    u8 kind, announced;
    u32 flags;
    bool shift;
    char outcome;
  };
  // Equal queued words: kind 34 attacks (B here), kind 32 by its byte 139,
  // others by Shift and the structure-first bit.
  const Case cases[] = {
      {34, 0, 0, false, 'B'}, {32, 3, 0, false, 'C'}, {32, 15, 0, true, 'C'}, {32, 7, 0, false, 'B'},
      {5, 0, 0, false, 'C'},  {5, 0, 1, false, 'B'},  {5, 0, 1, true, 'C'},
  };
  for (const Case& k : cases) {
    make_current(k.kind, 1);
    set_byte(current + ObjectRecord::announced_mode, k.announced);
    put(L::pointer_mode_flags, k.flags);
    shift = k.shift;
    group_sum = 1;  // kind 34 with members goes to the structure test at once
    EXPECT_EQ(intent(), k.outcome) << int(k.kind) << " " << int(k.announced);
  }
  make_current(5, 1);
  // Differing queued words give F before any of the rules above are applied.
  set_word(queued + 10, 2);
  EXPECT_EQ(intent(), 'F');
}

TEST_F(PointerIntent, AnAreaTargetInMode2) {
  make_current(5, 2);
  group_sum = 1;
  // Bit 7 is set along with terrain code 43 and does not prevent the area branch.
  put(L::tile_code_under_point, 0x80 | 43);
  area = 0x340000;
  EXPECT_EQ(intent(), 'C');
  // The pointer's point is replaced by the one derived from the area before the target is set for
  // the current object.
  EXPECT_EQ(get(L::working_point_x), 555u);
  EXPECT_EQ(get(L::working_point_y), 666u);
  EXPECT_EQ(last_call_to(L::point_from_area).esi, area);
  EXPECT_EQ(last_call_to(L::set_object_target_point).ebp, current);
  target_refused = true;
  EXPECT_EQ(intent(), 'X');
  // Another terrain code: the base box and then the order tests.
  put(L::tile_code_under_point, 42);
  EXPECT_EQ(intent(), 'X');
  // Still the two calls of the first two runs, so code 42 never asked for the area's point. X came
  // from the order tests, where the refused target has the same effect.
  EXPECT_EQ(calls_to(L::point_from_area), 2u);
  target_refused = false;
  EXPECT_EQ(intent(), 'C');
}

TEST_F(PointerIntent, TheBaseBoxOfTheOpposingEntry) {
  make_current(5, 5);
  group_sum = 1;
  // Probe point = view + camera = (1100, 2060).
  struct Case {
    u8 game_mode, side;
    u32 entry;
  };
  // Outside a linked game the entry is 1, here even for side 2. In a linked game sides 0 and 1
  // face each other, while 2 and 3 use their own entries.
  const Case cases[] = {{0, 2, 1}, {1, 0, 1}, {1, 1, 0}, {1, 2, 2}, {1, 3, 3}};
  for (const Case& k : cases) {
    put(L::game_mode_byte, k.game_mode);
    put(L::local_player_side, k.side);
    set_byte(region + Region::owner, k.side);
    // Only the expected entry is in use, so picking another one would skip the box and give C
    // instead of B.
    for (u32 i = 0; i < 4; ++i) set_byte(L::side_state + i, i == k.entry ? 255 : 0);
    set_word(L::side_base_point + 4 * k.entry, 940);
    set_word(L::side_base_point + 4 * k.entry + 2, 1900);
    // The box runs 160 from the base point both ways, here from (940, 1900) to (1100, 2060), so
    // the probe point is exactly its far corner and one pixel more is outside.
    view_x = 100;  // 1100 = 940 + 160: inside
    EXPECT_EQ(intent(), 'B') << int(k.side);
    const StubCall box = last_call_to(L::point_in_rectangle);
    EXPECT_EQ(box.eax, 940u);
    EXPECT_EQ(box.ecx, 1100u);
    EXPECT_EQ(box.edx, 2060u);
    EXPECT_EQ(box.esi, 1100u);
    view_x = 101;  // outside: the side bases, then the order tests
    EXPECT_EQ(intent(), 'C') << int(k.side);
    near_bases = true;
    EXPECT_EQ(intent(), 'B') << int(k.side);
    near_bases = false;
    // The entry not in use: the order tests at once.
    set_byte(L::side_state + k.entry, 0);
    // The unchanged count shows that an entry not in use causes no box test, not merely a failed
    // one.
    const size_t before = calls_to(L::point_in_rectangle);
    EXPECT_EQ(intent(), 'C') << int(k.side);
    EXPECT_EQ(calls_to(L::point_in_rectangle), before);
  }
}

TEST_F(PointerIntent, StructuresAnObjectCanBeOrderedOnto) {
  // Kind 5, mode 5, with members: reaches the order-structure test.
  group_sum = 1;
  // With this bit set Shift decides over own structures. The structure-first search itself finds
  // nothing, since under_point stays false.
  put(L::pointer_mode_flags, 1);
  struct Case {
    u8 kind, mode, announced, owner;
    bool shift, friendly;
    u32 area;
    bool structure_found;
    char outcome;
  };
  const Case cases[] = {
      {5, 5, 0, 0, false, false, 0, true, 'B'},   // own, Shift up: the attack tests
      {5, 5, 0, 0, true, false, 0, true, 'C'},    // own, Shift down: the order
      {5, 5, 0, 1, false, true, 0, true, 'B'},    // friendly
      {5, 5, 0, 1, false, false, 0, true, 'C'},   // hostile
      {5, 5, 0, 0, false, false, 0, false, 'C'},  // none
      {5, 1, 0, 0, true, false, 0, false, 'C'},   // mode 1, kind 5: by kind, then the order
      {34, 1, 0, 0, true, false, 0, false, 'B'},  // mode 1, kind 34: the attack tests
      {32, 1, 3, 0, true, false, 0, false, 'C'},
      {32, 1, 7, 0, true, false, 0, false, 'B'},
      {32, 1, 15, 0, true, false, 0x340000, false, 'C'},
  };
  for (const Case& k : cases) {
    make_current(k.kind, k.mode);
    set_byte(current + ObjectRecord::announced_mode, k.announced);
    set_byte(region + Region::owner, k.owner);
    shift = k.shift;
    put(L::game_mode_byte, 0);
    for (u32 i = 0; i < 16; ++i) set_byte(L::side_pair_table + i, 255);
    if (k.friendly) pair_with(k.owner);
    area = k.area;
    // Only the order-structure searches find the structure.
    at_point_rule = [&](CpuState&) { return k.structure_found && get(L::structure_state_filter) == 1; };
    EXPECT_EQ(intent(), k.outcome) << int(k.kind) << " " << int(k.mode) << " " << int(k.owner);
    // The order-structure searches run with the filter at 1 and have to restore 0, or later
    // searches would match other states.
    EXPECT_EQ(get(L::structure_state_filter), 0u);
  }
  // Kind 32 with byte 139 at 15: no area, the structure search with state-2
  // structures decides.
  make_current(32, 1);
  set_byte(current + ObjectRecord::announced_mode, 15);
  area = 0;
  put(L::pointer_mode_flags, 0);
  // The rule looks at the filter alone, so the search succeeds only while the filter is 1. Without
  // an area, that hit is the difference between C and B.
  at_point_rule = [&](CpuState&) { return get(L::structure_state_filter) == 1; };
  EXPECT_EQ(intent(), 'C');
  at_point_rule = [](CpuState&) { return false; };
  EXPECT_EQ(intent(), 'B');
}

TEST_F(PointerIntent, TheReachOfAMovingObject) {
  make_current(22, 2);
  set_word(current + ObjectRecord::x, 400);
  set_word(current + ObjectRecord::y, 400);
  // The byte counts in steps of 8, so 5 gives 40, and squares are compared: 40 * 40 = 1600.
  set_byte(queued + 5, 5);  // reach 40: 1600
  make_object(other, 1, 2);
  // The side of the target is left in CL: the term added to the distance.
  struct Case {
    u8 side;
    i16 dx, dy;
    char outcome;
  };
  // The term can tip the balance: a distance of exactly 40 gives 1601 and is out of reach, while
  // 28 and 26 give 784 + 676 + 3 = 1463 and are within it.
  const Case cases[] = {
      {1, 0, 40, 'X'},     // 1600 + 1
      {1, 0, -39, 'C'},    // 1521 + 1
      {3, 28, -26, 'C'},   // 1460 + 3
      {3, -38, 24, 'X'},   // 2020 + 3
  };
  for (const Case& k : cases) {
    set_byte(other + ObjectRecord::side_flags, present_on_map | k.side);
    set_word(other + ObjectRecord::x, static_cast<u16>(400 + k.dx));
    set_word(other + ObjectRecord::y, static_cast<u16>(400 + k.dy));
    EXPECT_EQ(intent(), k.outcome) << k.dx << "," << k.dy;
    // In the mode 2 test the working point is the current object's own position, with the byte at
    // offset 5 of its queued record as z.
    EXPECT_EQ(get(L::working_point_x), 400u);
    EXPECT_EQ(get(L::working_point_y), 400u);
    EXPECT_EQ(byte(L::working_point_z.address), 5u);
  }
  // The upper bytes of ECX from the record routine count as well.
  stub(L::current_object_record, {.body = [](CpuState& c) {
    c.eax = c.ebp = current;
    // The target's side replaces only CL, so side 1 makes the whole term 0x101 = 257 and side 3
    // makes it 0x103 = 259.
    c.ecx = 0x100;
  }});
  set_byte(other + ObjectRecord::side_flags, present_on_map | 1);
  set_word(other + ObjectRecord::x, 400);
  set_word(other + ObjectRecord::y, 400 - 36);  // 1296 + 0x101 = 1553
  EXPECT_EQ(intent(), 'C');
  set_word(other + ObjectRecord::y, 400 - 37);  // 1369 + 257 = 1626
  EXPECT_EQ(intent(), 'X');
  // Exactly at the reach counts as in reach.
  set_byte(other + ObjectRecord::side_flags, present_on_map | 3);
  set_word(other + ObjectRecord::x, 400 + 30);
  set_word(other + ObjectRecord::y, 400 + 21);  // 900 + 441 + 0x103 = 1600
  EXPECT_EQ(intent(), 'C');
  set_word(other + ObjectRecord::y, 400 + 22);  // 900 + 484 + 259 = 1643
  EXPECT_EQ(intent(), 'X');
  set_byte(other + ObjectRecord::side_flags, present_on_map | 1);
  // A target not in mode 2 isn't measured; a friendly one is passed over.
  set_byte(other + ObjectRecord::mode, 0);
  // A distance of 300 is far out of reach, so C shows that the distance was not looked at.
  set_word(other + ObjectRecord::y, 400 + 300);
  EXPECT_EQ(intent(), 'C');
  pair_with(1);
  EXPECT_EQ(intent(), 'X');
  // Out of reach with bit 4 of the side byte set: the target setter decides.
  put(L::game_mode_byte, 0);
  set_byte(other + ObjectRecord::mode, 2);
  // The target is still 300 away. Bit 4 turns what would be X into K, with the pointer's point as
  // the working point, provided that point is accepted as a target.
  set_byte(current + ObjectRecord::side_flags, present_on_map | 0x10);
  EXPECT_EQ(intent(), 'K');
  EXPECT_EQ(get(L::working_point_x), world_x);
  target_refused = true;
  EXPECT_EQ(intent(), 'X');
}

TEST_F(PointerIntent, AnAttackOutsideMode2) {
  make_current(22, 0);
  make_object(other, 1);
  EXPECT_EQ(intent(), 'C');
  // Each bar is set alone and lifted before the next, so every B has a single cause.
  set_byte(other + ObjectRecord::not_selectable, 1);
  EXPECT_EQ(intent(), 'B');
  set_byte(other + ObjectRecord::not_selectable, 0);
  set_byte(other + ObjectRecord::flags103, 0x40);
  EXPECT_EQ(intent(), 'B');
  set_byte(other + ObjectRecord::flags103, 0);
  pair_with(1);
  EXPECT_EQ(intent(), 'B');
  marker = true;
  EXPECT_EQ(intent(), 'E');
  // Kind 38 skips the attack tests.
  marker = false;
  // Ending the linked game makes the object hostile again. It would give C to another kind, so B
  // here comes from kind 38 passing over the attack tests.
  put(L::game_mode_byte, 0);
  make_current(38, 2);
  tile_blocked = true;
  EXPECT_EQ(intent(), 'B');
}

TEST_F(PointerIntent, AMapItemsClassAndTheItemBox) {
  make_current(22, 0);
  const u32 descriptor = L::map_item_descriptors + 25 * 7;
  // Entry 1 of the base points is the corner of the item box, which is 144 wide and 80 high with
  // its edges included: 1500 + 144 = 1644 and 2500 + 80 = 2580 are the last points inside.
  set_word(L::side_base_point + 4, 1500);
  set_word(L::side_base_point + 6, 2500);
  struct Case {
    u8 item_class;
    u32 x, y;
    char outcome;
  };
  // Class 1 depends on the box, X inside and D outside. Classes 2 and 127 give E, while 0 and 128
  // have no effect, as for a signed byte that has to be positive.
  const Case cases[] = {
      {1, 1500, 2500, 'X'}, {1, 1644, 2580, 'X'}, {1, 1645, 2580, 'D'}, {1, 1600, 2581, 'D'},
      {2, 1, 1, 'E'},       {127, 1, 1, 'E'},     {0, 1, 1, 'B'},       {128, 1, 1, 'B'},
  };
  for (const Case& k : cases) {
    // The class is looked up by descriptor number, so entry 7 here belongs to the descriptor 25 *
    // 7 bytes into the table.
    set_byte(L::map_item_class_table + 7, k.item_class);
    world_x = k.x;
    world_y = k.y;
    int searches = 0;
    filtered_item = [&](CpuState& c) {
      if (searches++ == 0) return false;  // nothing under the view point
      c.esi = item;
      c.edi = descriptor;
      return true;
    };
    EXPECT_EQ(intent(), k.outcome) << int(k.item_class) << " " << k.x << "," << k.y;
    // A found item has to put the test filter back to 0.
    EXPECT_EQ(get(L::map_item_test_filter), 0u);
    EXPECT_EQ(last_call_to(L::find_map_item_at_point_filtered).eax, k.x);
  }
  // No item: the filter stays set for the marker search.
  filtered_item = [](CpuState&) { return false; };
  EXPECT_EQ(intent(), 'B');
  EXPECT_EQ(get(L::map_item_test_filter), 1u);
}

TEST_F(PointerIntent, TheZonesOfTheSidesBases) {
  make_current(22, 0);
  in_zone = true;
  EXPECT_EQ(intent(), 'X');
  const StubCall zone = last_call_to(L::point_in_side_base_zone);
  EXPECT_EQ(zone.esi, world_x);
  EXPECT_EQ(zone.edi, world_y);
  // CL carries the side whose zone is tested, here the local side 0.
  EXPECT_EQ(zone.ecx & 0xFF, 0u);
  put(L::pointer_mode_flags, 1);
  shift = true;  // no structure-first test
  EXPECT_EQ(intent(), 'X');
  under_point = true;
  // A structure under the pointer inside the zone changes X to A, and Shift does not prevent it,
  // unlike in the structure-first test.
  EXPECT_EQ(intent(), 'A');
  EXPECT_EQ(get(L::structure_state_filter), 0u);
  in_zone = false;
  under_point = false;
  put(L::pointer_mode_flags, 0);
  // The boxes of the friendly sides, skipping the 255 entries.
  put(L::local_player_side, 1);
  put(L::game_mode_byte, 1);
  // Row 1 gets its own side and side 3. Sides 0 and 2 keep 255, so the boxes tested have to be 1
  // and 3, in that order.
  set_byte(L::side_pair_table + 4 + 1, 1);
  set_byte(L::side_pair_table + 4 + 3, 3);
  std::vector<u8> tested;
  ally_box = [&](CpuState& c) {
    tested.push_back(static_cast<u8>(t.calls().back().ecx));
    return false;
  };
  EXPECT_EQ(intent(), 'B');
  EXPECT_EQ(tested, (std::vector<u8>{1, 3}));
  // Refuses side 1 and accepts side 3, which shows that the loop goes on after a miss.
  ally_box = [&](CpuState&) { return (t.calls().back().ecx & 0xFF) == 3; };
  EXPECT_EQ(intent(), 'X');
  put(L::game_mode_byte, 0);
  const size_t before = calls_to(L::point_in_base_box_of_side);
  EXPECT_EQ(intent(), 'B');
  // Outside a linked game the pairs written above are ignored and no box is tested.
  EXPECT_EQ(calls_to(L::point_in_base_box_of_side), before);
  // A structure of type 0 blocks the order unless it is the local side's.
  type_zero = true;
  // The local side is 1 by now, so side 1 is the own one and side 2 is foreign.
  type_zero_side = 1;
  EXPECT_EQ(intent(), 'B');
  type_zero_side = 2;
  EXPECT_EQ(intent(), 'X');
}

}  // namespace
}  // namespace kolv
