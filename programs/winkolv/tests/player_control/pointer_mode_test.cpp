// The DOS release's pointer mode choice: a scene of stand-ins for what lies
// under the pointer, and the choice each scene leads to.
#include <gtest/gtest.h>

#include <functional>

#include "../core_services/release_harness.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using L = Dos;

struct ChoiceWords {
  char name;
  u16 kind, image;
  i16 offset_x, offset_y;
  bool preview;
};
// Kind and image together identify a row: A and B share kind 0 but have images 0 and 3, D and E
// share kind 2 with images 6 and 45. Keep each pair unique, because choose() returns the first row
// that matches.
constexpr ChoiceWords choices[] = {
    {'A', 0, 0, 0, 0, false},       {'B', 0, 3, -8, -8, true},      {'C', 1, 4, -8, -8, true},
    {'D', 2, 6, -7, -11, true},     {'E', 2, 45, -9, -7, true},     {'F', 3, 43, -8, -6, true},
    {'G', 4, 44, -5, -11, true},    {'H', 5, 10, -7, -1, true},     {'I', 6, 2788, -6, -6, false},
    {'J', 7, 2792, 0, 0, false},    {'K', 8, 2796, -8, -8, false},
};

class PointerMode : public ReleaseHarness<Dos> {
 protected:
  static constexpr u16 current_id = 4;
  static constexpr u32 current = record(current_id);
  static constexpr u32 other = record(9);
  // Address that the current object's queued_record field holds; the reach tests write its byte 5,
  // from which the reach is worked out.
  static constexpr u32 queued = 0x1300000;

  // What the stand-ins answer.
  i16 view_x = 100, view_y = 60;
  u32 world_x = 700, world_y = 900;
  // A function instead of a flag, because the routine also takes registers from this search. Tests
  // write the item, its descriptor or the map point there and return true for a find, which
  // becomes the carry flag.
  std::function<bool(CpuState&)> filtered_item = [](CpuState&) { return false; };
  u32 object_found = 0;
  bool busy = false, spots_blocked = false, marker = false, probe_hit = false, near_item = false;
  bool tile_blocked = false, out_of_range = false, in_live_start_area = false, zone_refused = false;
  // The structure, item and area values serve both as the answer and as the address handed back,
  // with 0 for nothing there.
  u32 group_sum = 0, any_structure = 0, structure = 0, map_item = 0, area = 0;
  std::function<u32(CpuState&)> flagged_area = [](CpuState&) { return 0u; };
  bool structure_3d = false, type_zero = false;
  // The class starts at 1 because a class of 0 sends the routine to the target tests before the
  // base box.
  u8 structure_3d_side = 0, type_zero_side = 0, tile_class = 1;

  PointerMode() {
    // With the camera at 1000, 2000 and the default view position 100, 60, the probed map point is
    // 1100, 2060. The world position is answered separately as 700, 900, so a test can tell which
    // of the two the routine used.
    put(L::view_width, 272);
    put(L::view_height, 184);
    put(L::camera_x, 1000);
    put(L::camera_y, 2000);
    set_dword(current + ObjectRecord::queued_record, queued);
    put(L::local_player_side, 0);
    stub(L::pointer_view_position, {.body = [this](CpuState& c) {
      recomp::set_ax(c, static_cast<u16>(view_x));
      recomp::set_bx(c, static_cast<u16>(view_y));
    }});
    stub(L::pointer_world_position, {.body = [this](CpuState& c) {
      c.eax = world_x;
      c.ebx = world_y;
    }});
    stub(L::find_map_item_at_point_filtered, {.body = [this](CpuState& c) { c.cf = filtered_item(c); }});
    stub(L::find_object_at_point_in_view, {.body = [this](CpuState& c) {
      // Carry means nothing found here, the reverse of the structure and area searches below. EBP
      // is left alone on a miss.
      c.cf = object_found == 0;
      if (object_found != 0) c.ebp = object_found;
    }});
    stub(L::is_object_busy, {.body = [this](CpuState& c) { c.cf = busy; }});
    stub(L::current_object_record, {.body = [](CpuState& c) {
      c.eax = c.ebp = current;
      // ECX carries an allowance that the reach test adds to the squared distance: 20, 36, 52 or
      // 68 for the low two bits of flags98.
      c.ecx = 20 + 16 * (recomp::rd8(c, current + ObjectRecord::flags98) & 3);
    }});
    stub(L::test_free_neighbour_direction, {.body = [this](CpuState& c) { c.cf = spots_blocked; }});
    stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = group_sum; }});
    stub(L::find_region_marker_under_pointer, {.body = [this](CpuState& c) { c.cf = marker; }});
    stub(L::find_any_structure_at_point, {.body = [this](CpuState& c) {
      c.cf = any_structure != 0;
      recomp::put(c, L::found_record, any_structure);
    }});
    stub(L::find_flagged_area_at_point, {.body = [this](CpuState& c) {
      const u32 a = flagged_area(c);
      c.cf = a != 0;
      // A miss leaves a value in ESI that is no area address, so the register means something only
      // when carry is set.
      c.esi = a != 0 ? a : 0x1234;
    }});
    stub(L::find_structure_at_point_3d, {.body = [this](CpuState& c) {
      c.cf = structure_3d;
      recomp::set_cl(c, structure_3d_side);
    }});
    stub(L::probe_around_current_object, {.body = [this](CpuState& c) { c.cf = probe_hit; }});
    stub(L::find_structure_at_point, {.body = [this](CpuState& c) {
      c.cf = structure != 0;
      recomp::put(c, L::found_record, structure);
    }});
    stub(L::find_map_item_of_kind_near_point, {.body = [this](CpuState& c) { c.cf = near_item; }});
    stub(L::find_map_item_at_point, {.body = [this](CpuState& c) {
      c.cf = map_item != 0;
      recomp::put(c, L::found_map_item_at_point, map_item);
    }});
    stub(L::check_tile_at_position, {.body = [this](CpuState& c) { c.cf = tile_blocked; }});
    stub(L::tile_class_for_object, {.body = [this](CpuState& c) { c.eax = tile_class; }});
    stub(L::find_area_at_point, {.body = [this](CpuState& c) {
      c.cf = area != 0;
      c.esi = area;
    }});
    stub(L::is_working_point_in_range, {.body = [this](CpuState& c) { c.cf = out_of_range; }});
    stub(L::point_in_rectangle, {.body = [this](CpuState& c) {
      // The corners are read from the recorded call, which relies on the harness logging a call
      // before running its body. EAX and EBX give the low corner, ECX and EDX the high one; the
      // comparison is on 16 bits, unsigned, and counts all four edges as inside.
      const StubCall& k = t.calls().back();
      const u16 x = k.esi, y = k.edi;
      c.cf = x >= (k.eax & 0xFFFF) && x <= (k.ecx & 0xFFFF) && y >= (k.ebx & 0xFFFF) && y <= (k.edx & 0xFFFF);
    }});
    stub(L::point_in_live_start_area, {.body = [this](CpuState& c) { c.cf = in_live_start_area; }});
    stub(L::test_point_in_zone_and_terrain, {.body = [this](CpuState& c) { c.cf = zone_refused; }});
    stub(L::is_type_zero_structure_at_point, {.body = [this](CpuState& c) {
      c.cf = type_zero;
      recomp::set_cl(c, type_zero_side);
    }});
    stub(L::preview_route_to_pointer);
  }

  // The side defaults to 0, the same as the local player's side set in the constructor. Side bits
  // are combined with present_on_map, so a test that rewrites side_flags by hand has to include
  // that bit again.
  void make_current(u8 kind, u8 mode, u8 side = 0) {
    put(L::current_object_id, current_id);
    set_byte(current + ObjectRecord::kind, kind);
    set_byte(current + ObjectRecord::mode, mode);
    set_byte(current + ObjectRecord::side_flags, present_on_map | side);
  }
  // Counts over the whole log, which choose() doesn't clear; to count the calls of one run, take
  // the difference from before it.
  size_t calls_to(recomp::Routine r) const {
    size_t n = 0;
    for (const StubCall& k : t.calls()) n += k.address == r.address;
    return n;
  }
  // Searches from the newest call backwards. The reference points into the log, so read it before
  // another run adds calls. Throwing on a miss makes the test fail instead of reading a call that
  // isn't there.
  const StubCall& last_call_to(recomp::Routine r) const {
    for (auto k = t.calls().rbegin(); k != t.calls().rend(); ++k)
      if (k->address == r.address) return *k;
    throw std::runtime_error("not called");
  }
  // Runs the routine and gives the letter of the choice it stored, after
  // checking the stored words against the choice's table row.
  char choose() {
    // Both words start with values the routine must replace: the flag has to end as 1, and 0xEEEE
    // is the kind of no row, so a run that stores no mode ends in the failure below.
    put(L::display_live_flag, 0);
    put(L::pointer_mode, 0xEEEE);
    const size_t previews = calls_to(L::preview_route_to_pointer);
    // Junk in the registers shows up a routine that depends on what its caller left there.
    t.poison_registers();
    run(L::choose_pointer_mode);
    EXPECT_EQ(get(L::display_live_flag), 1u);
    for (const ChoiceWords& w : choices) {
      if (get(L::pointer_mode) == w.kind && get(L::pointer_image) == w.image) {
        EXPECT_EQ(static_cast<i16>(get(L::screen_word_4d67d6)), w.offset_x) << w.name;
        EXPECT_EQ(static_cast<i16>(get(L::screen_word_4d67d8)), w.offset_y) << w.name;
        EXPECT_EQ(calls_to(L::preview_route_to_pointer) - previews, w.preview ? 1u : 0u) << w.name;
        return w.name;
      }
    }
    ADD_FAILURE() << "no choice stored";
    return '?';
  }
};

TEST_F(PointerMode, SwitchedOffItOnlyMarksTheFlag) {
  put(L::pointer_input_disabled, 1);
  put(L::pointer_mode, 7);
  set_dword(L::route_preview_points, 0x55);
  // Run directly, since choose() would demand a stored choice and a raised display_live_flag. The
  // mode, the preview points and the empty call log show that the routine left before its first
  // search.
  run(L::choose_pointer_mode);
  EXPECT_EQ(get(L::mouse_handler_blocked), 1u);
  EXPECT_EQ(get(L::pointer_mode), 7u);
  EXPECT_EQ(dword(L::route_preview_points), 0x55u);
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(PointerMode, TheBandAndTheViewEdgesGiveTheStandardPointer) {
  put(L::event_jump_timer, 1);
  struct Case {
    bool high;
    i16 x, y;
    bool past;  // the tests go on to the objects
  };
  // Both outcomes give A here, so the count of object searches tells them apart. The band includes
  // its edges: x from 64 to 232, or 224 to 392 in high resolution, and y from 8 to 17. Hence 232,
  // 17 stops early while 233, 17 goes on.
  const Case cases[] = {
      {false, 64, 8, false},  {false, 232, 17, false}, {false, 63, 8, true},   {false, 233, 17, true},
      {false, 100, 18, true}, {true, 224, 8, false},   {true, 392, 17, false}, {true, 223, 10, true},
      {true, 393, 10, true},
  };
  // Wide enough to keep x = 393 inside the view, so that the band alone decides these cases.
  put(L::view_width, 592);
  for (const Case& k : cases) {
    put(L::high_resolution_flag, k.high ? 1 : 0);
    view_x = k.x;
    view_y = k.y;
    const size_t before = calls_to(L::find_object_at_point_in_view);
    EXPECT_EQ(choose(), 'A');
    EXPECT_EQ(calls_to(L::find_object_at_point_in_view) - before, k.past ? 1u : 0u) << k.x << "," << k.y;
    // The band is stored as four words in the order left, right, top, bottom.
    EXPECT_EQ(word(L::message_bar_rect), k.high ? 224u : 64u);
    EXPECT_EQ(word(L::message_bar_rect + 2), k.high ? 392u : 232u);
    EXPECT_EQ(word(L::message_bar_rect + 4), 8u);
    EXPECT_EQ(word(L::message_bar_rect + 6), 17u);
    EXPECT_EQ(dword(L::route_preview_points), 0xFFFFFFFFu);
    EXPECT_EQ(dword(L::route_preview_points + 4), 0xFFFFFFFFu);
    EXPECT_EQ(get(L::distance_reference_x), world_x);
    EXPECT_EQ(get(L::pointer_view_copy_x), static_cast<u16>(k.x));
  }
  put(L::event_jump_timer, 0);
  put(L::view_width, 272);
  view_x = 272;  // at the width: outside
  view_y = 60;
  size_t before = calls_to(L::find_object_at_point_in_view);
  EXPECT_EQ(choose(), 'A');
  EXPECT_EQ(calls_to(L::find_object_at_point_in_view), before);
  // The width test is signed: as an unsigned word, -5 would be 65531 and fall outside. The probe
  // point then becomes 1000 - 5 = 995.
  view_x = -5;  // a negative position passes
  EXPECT_EQ(choose(), 'A');
  EXPECT_EQ(calls_to(L::find_object_at_point_in_view), before + 1);
  EXPECT_EQ(get(L::pointer_probe_x), 995u);
  EXPECT_EQ(get(L::pointer_probe_y), 2060u);
}

TEST_F(PointerMode, TheMapItemUnderThePointerIsRecordedUnlessItsDescriptorIsSkipped) {
  const u32 item = 0x11a188c, descriptor = 0x10c5a55;
  filtered_item = [&](CpuState& c) {
    c.esi = item;
    c.edi = descriptor;
    return true;
  };
  set_word(descriptor, 77);
  EXPECT_EQ(choose(), 'A');
  EXPECT_EQ(get(L::hovered_thing_record), item);
  EXPECT_EQ(get(L::hovered_thing_timer), 50u);
  const StubCall& k = last_call_to(L::find_map_item_at_point_filtered);
  EXPECT_EQ(k.eax & 0xFFFF, 1100u);
  EXPECT_EQ(k.ebx & 0xFFFF, 2060u);
  // The timer is set to 3 to show that a skipped descriptor clears the record but doesn't restart
  // the countdown at 50.
  put(L::hovered_thing_timer, 3);
  set_word(descriptor, 5215);
  EXPECT_EQ(choose(), 'A');
  EXPECT_EQ(get(L::hovered_thing_record), 0u);
  EXPECT_EQ(get(L::hovered_thing_timer), 3u);
}

TEST_F(PointerMode, AnOwnObjectUnderThePointer) {
  object_found = other;
  set_byte(other + ObjectRecord::side_flags, present_on_map | 0);
  EXPECT_EQ(choose(), 'A');  // no current object
  EXPECT_EQ(get(L::hovered_object_record), other);
  make_current(1, 0);
  EXPECT_EQ(choose(), 'J');  // not the current object
  // An enemy passes on to the current object's tests; one that fails the
  // pick tests is only recorded as found.
  set_byte(other + ObjectRecord::side_flags, present_on_map | 1);
  // The second expectation below needs the earlier steps: hovered_object_record held this object
  // after them, so 0 proves that the run cleared it.
  set_byte(other + ObjectRecord::not_selectable, 1);
  choose();
  EXPECT_EQ(get(L::hovered_object_found), other);
  EXPECT_EQ(get(L::hovered_object_record), 0u);
}

TEST_F(PointerMode, TheCurrentObjectItselfUnderThePointer) {
  object_found = current;
  const u32 cell = L::tile_map + 0x2000;
  set_dword(current + ObjectRecord::action_pointer, cell);
  struct Case {
    u8 kind, mode;
    bool spots, on_item;
    u8 cell_here, cell_below;
    char choice;
  };
  // In mode 0 the neighbour test and the map item decide. In mode 2 the two map cells do: 16 with
  // 16 and 15 with 17 give H, while a zero in either cell gives J. The last row has good cells but
  // mode 1, and gets J.
  const Case cases[] = {
      {32, 0, true, false, 0, 0, 'J'},   {32, 0, false, true, 0, 0, 'I'},  {32, 2, false, false, 16, 16, 'H'},
      {5, 2, false, false, 0, 0x90, 'J'}, {5, 2, false, false, 16, 0, 'J'}, {5, 2, false, false, 15, 17, 'H'},
      {5, 1, false, false, 16, 16, 'J'},
  };
  for (const Case& k : cases) {
    make_current(k.kind, k.mode);
    spots_blocked = k.spots;
    filtered_item = [&k](CpuState& c) {
      c.edi = L::image_entry_table;
      return k.on_item;
    };
    set_byte(cell, k.cell_here);
    // Rows are 128 cells long, as the kind 38 test computes them, so 129 bytes on is one row down
    // and one cell to the right.
    set_byte(cell + 129, k.cell_below);
    EXPECT_EQ(choose(), k.choice) << int(k.kind) << " " << int(k.mode);
  }
}

TEST_F(PointerMode, ThePlainOrderAndTheZoneTests) {
  // Kind 22 in mode 0: the target tests find nothing, no map item, no
  // marker, the probe misses: the zone tests decide.
  make_current(22, 0);
  EXPECT_EQ(choose(), 'B');
  const StubCall& zone = last_call_to(L::test_point_in_zone_and_terrain);
  EXPECT_EQ(zone.esi, world_x);
  EXPECT_EQ(zone.edi, world_y);
  zone_refused = true;
  EXPECT_EQ(choose(), 'I');
  zone_refused = false;
  type_zero = true;
  type_zero_side = 0;  // the local side's own structure doesn't refuse
  EXPECT_EQ(choose(), 'B');
  type_zero_side = 2;
  EXPECT_EQ(choose(), 'I');
  type_zero = false;
  probe_hit = true;
  EXPECT_EQ(choose(), 'I');
  probe_hit = false;
  marker = true;
  EXPECT_EQ(choose(), 'E');
}

TEST_F(PointerMode, AMapItemsClassUnderThePointer) {
  make_current(22, 0);
  // Descriptors are 25 bytes apart and the class bytes are indexed by the same number, so the
  // routine has to turn this address back into 7 to find the class set in the loop.
  const u32 descriptor = L::image_entry_table + 25 * 7;
  set_word(L::home_point_x.address, 1500);
  set_word(L::home_point_y.address, 2500);
  struct Case {
    u8 item_class;
    u32 x, y;
    char choice;
  };
  // Class 1 is measured against a box from the home point, 144 wide and 80 high with the far edges
  // included: 1500 + 144 = 1644 and 2500 + 80 = 2580 give I, one more on either axis gives D.
  // Classes 2 and 127 give E, but 128 is handled like 0.
  const Case cases[] = {
      {1, 1500, 2500, 'I'}, {1, 1644, 2580, 'I'}, {1, 1645, 2580, 'D'}, {1, 1600, 2581, 'D'},
      {2, 1, 1, 'E'},       {127, 1, 1, 'E'},     {0, 1, 1, 'B'},       {128, 1, 1, 'B'},
  };
  for (const Case& k : cases) {
    set_byte(L::map_item_take_up_flags + 7, k.item_class);
    world_x = k.x;
    world_y = k.y;
    // The search leaves the map point that the box test takes.
    filtered_item = [&](CpuState& c) {
      c.eax = k.x;
      c.ebx = k.y;
      c.esi = 0x11a188c;
      c.edi = descriptor;
      return true;
    };
    EXPECT_EQ(choose(), k.choice) << int(k.item_class) << " " << k.x << "," << k.y;
    EXPECT_EQ(get(L::map_item_size_flag), 0u);  // cleared once an item was found
  }
}

TEST_F(PointerMode, TheReachOfAMovingObject) {
  // Kind 22 in mode 2 goes to the target tests at once; an enemy in mode 2
  // is measured against the reach: inside gives C, outside goes on to the
  // object's own tests (bit 4 of its side byte clear: I).
  make_current(22, 2);
  set_word(current + ObjectRecord::x, 400);
  set_word(current + ObjectRecord::y, 400);
  set_byte(queued + 5, 5);  // reach 40: 1600
  object_found = other;
  set_byte(other + ObjectRecord::side_flags, present_on_map | 1);
  set_byte(other + ObjectRecord::mode, 2);
  struct Case {
    u8 flags98;  // the allowance is 20 + 16 x (flags98 & 3)
    i16 dx, dy;
    char choice;
  };
  // The sums are dx squared plus dy squared plus the allowance, against 1600. The fourth case is
  // in reach by distance alone, 1296 + 256 = 1552, and only the allowance of 68 takes it to 1620
  // and out.
  const Case cases[] = {
      {0, -38, 24, 'I'},  // 2020 + 20
      {0, 28, -26, 'C'},  // 1460 + 20
      {3, 36, -12, 'C'},  // 1440 + 68
      {3, 36, -16, 'I'},  // 1552 + 68
      {0, 0, 39, 'C'},    // 1521 + 20
  };
  for (const Case& k : cases) {
    set_byte(current + ObjectRecord::flags98, k.flags98);
    set_word(other + ObjectRecord::x, static_cast<u16>(400 + k.dx));
    set_word(other + ObjectRecord::y, static_cast<u16>(400 + k.dy));
    EXPECT_EQ(choose(), k.choice) << k.dx << "," << k.dy;
    EXPECT_EQ(get(L::working_point_x), 400u);
    EXPECT_EQ(get(L::working_point_y), 400u);
    EXPECT_EQ(byte(L::working_point_z.address), 5u);
  }
  // An enemy not in mode 2 isn't measured.
  set_byte(other + ObjectRecord::mode, 0);
  // 200 away is 40000 squared, far beyond 1600, so C here can't come from a measurement.
  set_word(other + ObjectRecord::y, 400 + 200);
  EXPECT_EQ(choose(), 'C');
  // Out of reach with bit 4 of the side byte set: the order point is tried.
  set_byte(other + ObjectRecord::mode, 2);
  set_byte(current + ObjectRecord::side_flags, present_on_map | 0x10);
  EXPECT_EQ(choose(), 'K');
  EXPECT_EQ(get(L::working_point_x), world_x);
  out_of_range = true;
  EXPECT_EQ(choose(), 'I');
}

TEST_F(PointerMode, TheBoundaryOfTheReachCountsAsInReach) {
  make_current(22, 2);
  set_byte(current + ObjectRecord::flags98, 0);  // allowance 20
  set_word(current + ObjectRecord::x, 400);
  set_word(current + ObjectRecord::y, 400);
  set_byte(queued + 5, 5);  // (8 x 5)^2 = 1600
  object_found = other;
  set_byte(other + ObjectRecord::side_flags, present_on_map | 1);
  set_byte(other + ObjectRecord::mode, 2);
  // The allowance the record routine leaves in ECX: 1521 + 79 = 1600.
  stub(L::current_object_record, {.body = [](CpuState& c) {
    c.eax = c.ebp = current;
    c.ecx = 79;
  }});
  set_word(other + ObjectRecord::x, 400);
  set_word(other + ObjectRecord::y, 400 - 39);  // 1521 + 79 = 1600: in reach
  EXPECT_EQ(choose(), 'C');
  set_word(other + ObjectRecord::y, 400 + 40);  // 1600 + 79: out of reach
  EXPECT_EQ(choose(), 'I');
}

TEST_F(PointerMode, TheBaseBoxOfTheLocalSide) {
  // Kind 5 in mode 5 with a class and no flagged area reaches the base box.
  make_current(5, 5);
  put(L::link_play_active, 0);
  put(L::local_player_side, 2);  // outside linked play side 0's entry: the second
  set_byte(L::side_state + 1, 255);
  // Each entry is two words, x then y, so offset 4 is the second entry. The box reaches 160 beyond
  // that point: 900 + 160 = 1060 and 1900 + 160 = 2060.
  set_word(L::special_tile_points + 4, 900);
  set_word(L::special_tile_points + 6, 1900);
  view_x = 60;  // probe point 1060, 2060: inside the box to 1060, 2060
  view_y = 60;
  EXPECT_EQ(choose(), 'B');  // the target tests, then the plain order
  EXPECT_EQ(last_call_to(L::point_in_rectangle).ecx, 1060u);
  view_x = 61;
  EXPECT_EQ(choose(), 'C');  // outside: the act tests, an order to the point
  in_live_start_area = true;
  EXPECT_EQ(choose(), 'B');
  in_live_start_area = false;
  set_byte(L::side_state + 1, 0);  // the base is not in use: act at once
  const size_t before = calls_to(L::point_in_rectangle);
  EXPECT_EQ(choose(), 'C');
  EXPECT_EQ(calls_to(L::point_in_rectangle), before);
  // Linked play: side 2 takes its own entry.
  put(L::link_play_active, 1);
  set_byte(L::side_state + 2, 255);
  // The probe point is still 1061, 2060, which is outside the second entry's box but inside the
  // one from 1050, 2050. B therefore shows that side 2's own entry was used.
  set_word(L::special_tile_points + 8, 1050);
  set_word(L::special_tile_points + 10, 2050);
  EXPECT_EQ(choose(), 'B');
  // A class of 0 or a flagged area goes to the target tests first.
  tile_class = 0;
  // An unused base would give C at once, as above, so B shows that a class of 0 took the other
  // path.
  set_byte(L::side_state + 2, 0);
  EXPECT_EQ(choose(), 'B');
}

TEST_F(PointerMode, AKind36ObjectInsideAndOutsideItsArea) {
  make_current(36, 5);
  const u32 area_here = 0x1190000, area_there = 0x1190040;
  u32 own_area = area_here;
  flagged_area = [&](CpuState& c) {
    // Tells the two searches apart by x: the pointer's position gets area_here, any other gets
    // own_area. The current object's x must therefore not be 700. own_area is captured by
    // reference, so changing it below changes later answers.
    return (c.eax & 0xFFFF) == (world_x & 0xFFFF) ? area_here : own_area;
  };
  EXPECT_EQ(choose(), 'I');  // the same area
  own_area = area_there;
  EXPECT_EQ(choose(), 'F');
  EXPECT_EQ(get(L::area_probe), area_here);
  marker = true;
  EXPECT_EQ(choose(), 'E');
}

TEST_F(PointerMode, AKind38ObjectInMode2TestsATileInsideTheMap) {
  make_current(38, 2);
  tile_blocked = true;
  EXPECT_EQ(choose(), 'B');
  const StubCall& k = last_call_to(L::check_tile_at_position);
  // Works out the map cell from the position passed in: 16 units to a cell and 128 cells to a row.
  // A position of 700, 900 would give 56 x 128 + 43 = 7211. The limit 0x4000 is 128 x 128, so a
  // junk position in the registers would be likely to show.
  const u32 cell = ((k.ebx & 0xFFF0) * 8) + ((k.eax >> 4) & 0xFFF);
  EXPECT_LT(cell, 0x4000u);
  EXPECT_EQ(get(L::special_tile_no_delay), 0u);
}

}  // namespace
}  // namespace kolv
