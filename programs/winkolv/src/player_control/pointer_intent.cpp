// The pointer intent of the Windows release, worked out once a frame: where
// the pointer is (the map view, the mini-map, a panel, an overlay, the
// information strip), what lies under it (structures, map items, objects)
// and what the current object is and can do there lead to one of eleven
// outcomes: the intent code that a click acts on, the pointer's image and
// its hot-spot offsets. Most outcomes then have the route preview built from
// the current object to the pointer. The routine gives no orders; it records
// the object and the map item under the pointer for the click handler.
#include "player_control/pointer_intent.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using L = Win;

namespace {

// The outcomes, in the order of their table.
enum class Outcome { a, b, c, d, e, f, g, h, x, s, k };

// The hot-spot offsets are signed here and cast to words when stored. A code does not identify a
// row: d and e both carry code 2 and differ in image and hot-spot.
struct OutcomeWords {
  u16 code, image;
  i16 hotspot_dx, hotspot_dy;
  bool route_preview;
};

// Rows are picked by a step's distance from outcome_a, so they must stay in the order of the
// outcome steps. The rows b to h ask for the route preview; a, x, s and k do not.
constexpr OutcomeWords outcome_words[] = {
    {0, 0, 0, 0, false},     {0, 3, -8, -8, true},    {1, 4, -8, -8, true},  {2, 6, -7, -11, true},
    {2, 45, -9, -7, true},   {3, 43, -8, -6, true},   {4, 44, -5, -11, true}, {5, 10, -7, -1, true},
    {6, 2799, -6, -6, false}, {7, 2803, 0, 0, false}, {8, 2807, -8, -8, false},
};

// The junctions of the decision tree; a step returns the one that follows.
enum class Step {
  // The outcome steps must stay together, in table order and ahead of unwound, because is_outcome
  // tests a range and the table index is a difference.
  targets, map_item, object, own_object, current, after_group_test, kind36, kind38, kind38_item, other_kinds,
  item_group, tile, structure_3d, structure_3d_own, shift_choice, tile_class, base_box, base_sides, order_structure,
  mode1, kind32_mode1, structure_kind, order_point, attack, attack_target, object_order, item_box, marker, probe,
  mode2_order, zone, type_zero,
  outcome_a, outcome_b, outcome_c, outcome_d, outcome_e, outcome_f, outcome_g, outcome_h, outcome_x, outcome_s,
  outcome_k, unwound
};

// The call sites, in source order.
enum Site : u32 {
  // The number goes to return_point to tell the calls of the routine apart, so a site added in the
  // middle renumbers those after it.
  view_position = 1, world_position, minimap_position, panel_hotspot, pointer_overlay, first_shift, first_structure,
  first_object, strip_item, pointer_object, unpointable, own_current, self_target, self_item, current_record,
  group_sum, kind36_marker, kind36_structure, kind36_area, kind36_own_area, kind36_structure_3d, kind36_probe,
  kind38_structure, kind38_near_item, kind38_probe, record_again, map_item_at_point, item_group_sum, tile_check,
  structure_3d_call, shift_call, class_of_tile, class_area, mode2_area, area_point, mode2_target, base_rectangle,
  side_bases, order_structure_call, order_shift, kind32_area, kind32_structure, order_target, attack_marker,
  object_record, box_item, box_rectangle, marker_call, probe_record, probe_call, mode2_object_target, side_zone,
  zone_structure, ally_box, type_zero_call, preview
};

constexpr u32 at(Site s) { return recomp::return_point(L::update_pointer_intent, s); }

// Bits of pointer_mode_flags, read through mode_flag.
constexpr u32 structure_first_bit = 0x01, minimap_bit = 0x02, panel_bit = 0x04;
constexpr u16 unrecorded_item_descriptor = 5234;
constexpr u8 item_timer_start = 50;
constexpr u8 kind_self_target = 32, kind_special = 38, kind_direct = 22, kind_structure = 34, kind_marker = 36;
constexpr u8 mode_stand = 0, mode_structure = 1, mode_moving = 2, mode_3 = 3, mode_group = 15, mode_16 = 16;
constexpr u8 flags103_unpointable = 0x40, side_flags_target_point = 0x10;
constexpr u8 marked_action = 16, area_terrain = 43;
constexpr u8 structure_type_object = 2, structure_type_block = 8, structure_type_open = 0;
constexpr u8 base_box_open = 255, no_pair = 255;
constexpr u32 base_box_size = 160, item_box_width = 144, item_box_height = 80;
constexpr u32 descriptor_size = 25;
constexpr u32 reach_unit = 8;

// The order is left, right, top, bottom, and pointer_place writes info_strip_rect in the same
// order. All four edges count as inside.
struct Strip {
  i16 left, right, top, bottom;
};
// Both strips cover 169 by 10 pixels; the high-resolution one lies 160 pixels further right.
constexpr Strip low_resolution_strip{64, 232, 8, 17};
constexpr Strip high_resolution_strip{224, 392, 8, 17};

u8 kind_of(CpuState& c, u32 object) { return rd8(c, object + ObjectRecord::kind); }
u8 mode_of(CpuState& c, u32 object) { return rd8(c, object + ObjectRecord::mode); }
u8 local_side(CpuState& c) { return get(c, L::local_player_side); }
bool mode_flag(CpuState& c, u32 bit) { return (get(c, L::pointer_mode_flags) & bit) != 0; }

// A side friendly to the local side: only in a linked game, a side not above
// 3 (signed byte) whose entry in the local side's row of the side-pair table
// names itself. The tested side is left in CL.
bool friendly_side(CpuState& c, u8 side) {
  // CL is set before the first return, so it holds the side whichever way the test goes.
  recomp::set_cl(c, side);
  if (get(c, L::game_mode_byte) == 0 || static_cast<i8>(side) > 3) return false;
  // A row has four bytes. With local side 1 and tested side 2 the byte at offset 4 + 2 = 6 is
  // read, and the sides are friendly only if it holds 2.
  const u32 entry = L::side_pair_table + 4u * local_side(c) + static_cast<u32>(static_cast<i32>(static_cast<i8>(side)));
  return rd8(c, entry) == side;
}

// The point P of the frame, in EAX, EBX.
void load_pointer_point(CpuState& c) {
  // The lookups work in these registers and may change them, so the steps load the point again
  // before a lookup instead of relying on what an earlier one left.
  c.eax = get(c, L::pointer_world_x);
  c.ebx = get(c, L::pointer_world_y);
}

// The current object's queued record, or the default one for 0 or -1.
u32 queued_record(CpuState& c, u32 object) {
  // Both 0 and -1 stand for no queued record. Falling back to the default record lets callers read
  // its fields without a test of their own.
  const u32 queued = rd32(c, object + ObjectRecord::queued_record);
  return queued == 0 || queued == 0xFFFFFFFFu ? L::default_queued_record : queued;
}
bool queued_words_differ(CpuState& c, u32 object) {
  // At a structure of the local side, kind36 and structure_3d give outcome f when these two words
  // differ.
  const u32 queued = queued_record(c, object);
  return rd16(c, queued + 8) != rd16(c, queued + 10);
}

// What the steps hand on: the current object's record as last taken.
struct Frame {
  // The object stays 0 until TAKE_CURRENT fills it. The steps after current_object can read it
  // because every road to them passes through that step.
  CpuState& c;
  u32 object = 0;
};

// Needs the frame under the name f. If the call does not come back normally the step ends with
// unwound, and update_pointer_intent then leaves without storing an outcome.
#define CALL(site, callee) GUEST_CALL_OR(f.c, L::callee, at(site), Step::unwound)

// Takes the current object into EBP and the frame.
#define TAKE_CURRENT(site)                 \
  do {                                     \
    CALL(site, current_object_record);     \
    f.object = f.c.ebp;                    \
  } while (false)

// Whether Shift is down, with all registers saved around the test.
#define SHIFT_DOWN(site, down)             \
  bool down;                               \
  do {                                     \
    recomp::push_all_registers(f.c);       \
    CALL(site, is_shift_down);             \
    down = f.c.eax != 0;                   \
    recomp::pop_all_registers(f.c);        \
  } while (false)

// A structure blocks a structure-first click: own ones by their type, those
// of a friendly side always; others pass on to the map item.
Step structure_first(Frame& f) {
  CpuState& c = f.c;
  // Without the structure-first bit, or with Shift held, structures are passed over here and the
  // search begins with the map item.
  if (!mode_flag(c, structure_first_bit)) return Step::map_item;
  SHIFT_DOWN(first_shift, shift);
  if (shift) return Step::map_item;
  put(c, L::structure_state_filter, u8{0});
  // The registers are restored after each lookup because map_item still needs the view position
  // that pointer_place left in AX and BX.
  recomp::push_all_registers(c);
  load_pointer_point(c);
  CALL(first_structure, find_structure_under_point);
  const bool found = c.cf;
  recomp::pop_all_registers(c);
  put(c, L::structure_state_filter, u8{0});
  if (!found) return Step::map_item;
  const u32 structure = get(c, L::found_structure);
  const u8 type = rd8(c, structure + StructureRecord::type_index);
  // A structure of type 2 counts only if an object also lies under the pointer; without one the
  // search moves on to the map item.
  if (type == structure_type_object) {
    put(c, L::object_under_pointer, 0u);
    put(c, L::own_object_under_pointer, 0u);
    recomp::push_all_registers(c);
    put(c, L::object_pointing_filter, u8{1});
    load_pointer_point(c);
    CALL(first_object, find_object_at_view_point_if_visible);
    put(c, L::object_pointing_filter, u8{0});
    // This lookup reports a hit with the carry clear, the reverse of the structure lookups.
    const bool object = !c.cf;
    recomp::pop_all_registers(c);
    if (!object) return Step::map_item;
  }
  if (type == structure_type_open) return Step::map_item;
  const u8 owner = structure_owner(c, structure);
  // For an own structure type 8 gives x and the remaining types give a. Type 0 has already gone on
  // to the map item above.
  if (owner == local_side(c)) return type == structure_type_block ? Step::outcome_x : Step::outcome_a;
  return friendly_side(c, owner) ? Step::outcome_x : Step::map_item;
}

// The map item under the pointer, tested at the working registers plus the
// camera position; it only records the item.
Step map_item(Frame& f) {
  CpuState& c = f.c;
  // Cleared first, so that an item from an earlier frame is not left for the click handler when
  // nothing is found now.
  put(c, L::map_item_under_pointer, 0u);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  // Turns the view position into a map position: AX 100 with the camera at 640 gives 740. The
  // pushed values bring the view position back after the lookup.
  recomp::set_ax(c, static_cast<u16>(recomp::ax(c) + get(c, L::camera_x)));
  recomp::set_bx(c, static_cast<u16>(recomp::bx(c) + get(c, L::camera_y)));
  // base_box tests this same probe point later, so it has to be stored before the lookup and on
  // every pass.
  put(c, L::pointer_probe_x, static_cast<u16>(c.eax));
  put(c, L::pointer_probe_y, static_cast<u16>(c.ebx));
  CALL(strip_item, find_map_item_at_point_filtered);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  // EDI holds the item's descriptor and ESI the item. One whose descriptor starts with 5234 goes
  // unrecorded, but the next step is the same either way.
  if (c.cf && rd16(c, c.edi) != unrecorded_item_descriptor) {
    put(c, L::map_item_under_pointer, c.esi);
    put(c, L::map_item_pointer_timer, item_timer_start);
  }
  return Step::object;
}

// The object under the pointer; an own, pointable one settles the intent.
Step object_under(Frame& f) {
  CpuState& c = f.c;
  put(c, L::object_under_pointer, 0u);
  put(c, L::own_object_under_pointer, 0u);
  // The filter is a global switch that is meant for this one lookup, so it is set just before the
  // call and cleared right after it.
  put(c, L::object_pointing_filter, u8{1});
  load_pointer_point(c);
  CALL(pointer_object, find_object_at_view_point_if_visible);
  put(c, L::object_pointing_filter, u8{0});
  // Carry set means that no object was found here.
  if (c.cf) return Step::current;
  const u32 target = c.ebp;
  // Stored before the tests below, so an object that fails them is still known to attack, which
  // does its own checks.
  put(c, L::object_under_pointer, target);
  if (rd8(c, target + ObjectRecord::not_selectable) != 0 ||
      (rd8(c, target + ObjectRecord::flags103) & flags103_unpointable) != 0)
    return Step::current;
  c.ebp = target;
  CALL(unpointable, test_object_unpointable);
  if (c.cf) return Step::current;
  put(c, L::object_under_pointer, target);
  // This is set before the sides are compared, so it can also hold another side's object. The
  // group label code reads this field and tests the side for itself.
  put(c, L::own_object_under_pointer, target);
  if (object_side(c, target) != local_side(c)) return Step::current;

  // An own object: select it, or what pointing at the current object means.
  if (get(c, L::current_object_id) == 0) return Step::outcome_a;
  TAKE_CURRENT(own_current);
  // Pointing at an own object other than the current one gives s; the rest of this step deals with
  // the current object itself.
  if (target != f.object) return Step::outcome_s;
  // For kind 32 the carry of check_self_target gives s. Otherwise the object's own position is
  // searched for a map item, with x if one lies there and h if not.
  if (kind_of(c, f.object) == kind_self_target) {
    c.ebp = f.object;
    CALL(self_target, check_self_target);
    if (c.cf) return Step::outcome_s;
    recomp::push_all_registers(c);
    recomp::set_ax(c, rd16(c, f.object + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, f.object + ObjectRecord::y));
    CALL(self_item, find_map_item_at_point_filtered);
    const bool on_item = c.cf;
    recomp::pop_all_registers(c);
    return on_item ? Step::outcome_x : Step::outcome_h;
  }
  if (mode_of(c, f.object) != mode_moving) return Step::outcome_s;
  const u32 action = rd32(c, f.object + ObjectRecord::action_pointer);
  // The top bit of both action bytes is ignored, so 16 and 144 both match and give s.
  if ((rd8(c, action + 129) & 0x7F) == marked_action || (rd8(c, action) & 0x7F) == marked_action)
    return Step::outcome_s;
  return Step::outcome_h;
}

// The current object's kind, group and mode choose the road.
Step current_object(Frame& f) {
  CpuState& c = f.c;
  // With nothing selected there is no object to judge by, and the outcome is a.
  if (get(c, L::current_object_id) == 0) return Step::outcome_a;
  TAKE_CURRENT(current_record);
  const u8 kind = kind_of(c, f.object);
  // Kinds 38 and 22 are sent on before the group sum is taken, so that sum has no say for them.
  if (kind == kind_special) return Step::kind38;
  if (kind == kind_direct) return Step::attack;
  c.ebp = f.object;
  CALL(group_sum, sum_group_member_values);
  // A sum other than zero skips both the kind 34 road and the shortcut to attack for modes 0 and
  // 16.
  if (c.eax != 0) return Step::after_group_test;
  if (kind == kind_structure) return Step::structure_3d;
  const u8 mode = mode_of(c, f.object);
  if (mode == mode_stand || mode == mode_16) return Step::attack;
  return Step::after_group_test;
}

Step after_group_test(Frame& f) {
  // The point is loaded here because kind36 and other_kinds save EAX and EBX before they load it
  // themselves. Kinds other than 36 all go through kind38, which passes on those that do not
  // belong there.
  load_pointer_point(f.c);
  return kind_of(f.c, f.object) == kind_marker ? Step::kind36 : Step::kind38;
}

// Kind 36: region markers, structures, flagged areas and the probe around it.
Step kind36(Frame& f) {
  CpuState& c = f.c;
  // The order of the tests is their priority: a marker wins over a structure, a structure over a
  // flagged area, and that over the lookup with height. The probe comes last.
  CALL(kind36_marker, region_marker_under_pointer);
  if (c.cf) return Step::outcome_e;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  load_pointer_point(c);
  CALL(kind36_structure, find_any_structure_at_point);
  const bool structure = c.cf;
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (structure)
    return structure_owner(c, get(c, L::found_structure)) == local_side(c) ? Step::outcome_f : Step::outcome_x;
  load_pointer_point(c);
  CALL(kind36_area, find_flagged_area_at_point);
  if (c.cf) {
    // The area under the pointer is remembered and the lookup repeated at the object's own
    // position. If both give the same area the outcome is x, otherwise f.
    put(c, L::area_memo, c.esi);
    recomp::push_all_registers(c);
    recomp::set_ax(c, rd16(c, f.object + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, f.object + ObjectRecord::y));
    CALL(kind36_own_area, find_flagged_area_at_point);
    const bool same = c.esi == get(c, L::area_memo);
    recomp::pop_all_registers(c);
    return same ? Step::outcome_x : Step::outcome_f;
  }
  load_pointer_point(c);
  CALL(kind36_structure_3d, find_structure_at_point_3d);
  if (c.cf) {
    // The lookup with height leaves the owner's side in the low byte of ECX, so structure_owner is
    // not needed.
    if (static_cast<u8>(c.ecx) != local_side(c)) return Step::outcome_x;
    return queued_words_differ(c, f.object) ? Step::outcome_f : Step::outcome_x;
  }
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  CALL(kind36_probe, probe_around_current_object);
  // The zero flag decides here and in kind38_item, whereas the probe step reads the carry of the
  // same routine.
  return c.zf ? Step::outcome_x : Step::zone;
}

// Kind 38 outside mode 2: own structures and the map items near the point.
Step kind38(Frame& f) {
  CpuState& c = f.c;
  // Kind 38 in mode 2 leaves here together with the other kinds, and other_kinds sends it straight
  // to the tile test.
  if (mode_of(c, f.object) == mode_moving || kind_of(c, f.object) != kind_special) return Step::other_kinds;
  load_pointer_point(c);
  CALL(kind38_structure, find_structure_at_point);
  if (c.cf) {
    const u32 structure = get(c, L::found_structure);
    // For an own structure g needs the full_condition and active words to differ; equal words give
    // x. A structure of another side is passed over and the item search follows.
    if (structure_owner(c, structure) == local_side(c))
      return rd16(c, structure + StructureRecord::full_condition) != rd16(c, structure + StructureRecord::active)
                 ? Step::outcome_g
                 : Step::outcome_x;
  }
  return Step::kind38_item;
}

Step kind38_item(Frame& f) {
  CpuState& c = f.c;
  // The lookup is limited to filter value 4, and the filter goes back to 0 before the carry is
  // acted on, so no exit leaves it set.
  put(c, L::map_item_kind_filter, u8{4});
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  CALL(kind38_near_item, find_map_item_of_kind_near_point);
  c.edi = get(c, L::map_item_near_result);
  put(c, L::map_item_kind_filter, u8{0});
  if (c.cf) return Step::outcome_g;
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  CALL(kind38_probe, probe_around_current_object);
  return c.zf ? Step::outcome_x : Step::zone;
}

// The map item at the point for the other kinds (and kind 38 in mode 2).
Step other_kinds(Frame& f) {
  CpuState& c = f.c;
  // Taking the current record may change EAX and EBX, so they are kept on the stack across it.
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  TAKE_CURRENT(record_again);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (kind_of(c, f.object) == kind_special) return Step::tile;
  load_pointer_point(c);
  CALL(map_item_at_point, find_map_item_at_point);
  if (!c.cf) return Step::tile;
  const u32 descriptor = rd32(c, get(c, L::found_map_item_at_point) + 4);
  const u8 mode = mode_of(c, f.object);
  // The two bonus items are recognised by the address of their descriptor, not by its contents.
  if (descriptor == L::bonus_item_descriptor_small || descriptor == L::bonus_item_descriptor_large)
    return Step::item_group;
  // At an ordinary item the modes 0, 3, 15 and 16 go through the tile tests; the others go
  // straight to order_structure and skip the tile, terrain and base tests.
  return mode == mode_3 || mode == mode_group || mode == mode_16 || mode == mode_stand ? Step::tile
                                                                                      : Step::order_structure;
}

Step item_group(Frame& f) {
  CpuState& c = f.c;
  const u8 mode = mode_of(c, f.object);
  // At a bonus item mode 3 is treated differently from an ordinary item and goes to
  // order_structure. Modes 0, 15 and 16 do so only when the group sum is not zero.
  if (mode != mode_group && mode != mode_16 && mode != mode_stand) return Step::order_structure;
  c.ebp = f.object;
  CALL(item_group_sum, sum_group_member_values);
  return c.eax == 0 ? Step::tile : Step::order_structure;
}

Step tile(Frame& f) {
  CpuState& c = f.c;
  put(c, L::tile_test_flag, u8{1});
  load_pointer_point(c);
  CALL(tile_check, check_tile_at_position);
  put(c, L::tile_test_flag, u8{0});
  // A set carry skips the structure and terrain tests and goes to the base zones.
  return c.cf ? Step::zone : Step::structure_3d;
}

// A structure at the point with its height: own ones by the queued record.
Step structure_3d(Frame& f) {
  CpuState& c = f.c;
  load_pointer_point(c);
  CALL(structure_3d_call, find_structure_at_point_3d);
  if (!c.cf) return Step::tile_class;
  // Another side's structure stops the road only for kind 34. For other kinds the ground beneath
  // decides, as if no structure had been found.
  if (static_cast<u8>(c.ecx) != local_side(c))
    return kind_of(c, f.object) == kind_structure ? Step::attack : Step::tile_class;
  // An own structure counts only while the object is in mode 1; in other modes the terrain
  // decides.
  if (mode_of(c, f.object) != mode_structure) return Step::tile_class;
  return queued_words_differ(c, f.object) ? Step::outcome_f : Step::structure_3d_own;
}

Step structure_3d_own(Frame& f) {
  CpuState& c = f.c;
  const u8 kind = kind_of(c, f.object);
  if (kind == kind_structure) return Step::attack;
  if (kind == kind_self_target) {
    const u8 announced = rd8(c, f.object + ObjectRecord::announced_mode);
    // Kind 32 gets to the Shift choice only with an announced mode of 3 or 15.
    if (announced != 3 && announced != 15) return Step::attack;
  }
  return Step::shift_choice;
}

Step shift_choice(Frame& f) {
  SHIFT_DOWN(shift_call, shift);
  // Shift gives c at once. Without it the structure-first bit decides between attack and c.
  if (shift) return Step::outcome_c;
  return mode_flag(f.c, structure_first_bit) ? Step::attack : Step::outcome_c;
}

// The terrain class, flagged areas and mode 2's area target.
Step tile_class(Frame& f) {
  CpuState& c = f.c;
  recomp::push_all_registers(c);
  c.ebp = f.object;
  load_pointer_point(c);
  CALL(class_of_tile, tile_class_for_object);
  // The class is read from EAX before the registers are restored, since the pop overwrites it.
  // Class 0 means the object cannot use this tile, which leaves attack.
  const bool unusable = static_cast<u8>(c.eax) == 0;
  recomp::pop_all_registers(c);
  if (unusable) return Step::attack;
  recomp::push_all_registers(c);
  load_pointer_point(c);
  CALL(class_area, find_flagged_area_at_point);
  const bool flagged = c.cf;
  recomp::pop_all_registers(c);
  if (flagged) return Step::attack;
  // From here on only mode 2 has something to test, namely whether the point belongs to an area it
  // can be sent to.
  if (mode_of(c, f.object) != mode_moving) return Step::base_box;
  // This save has two exits, the return inside the area branch and the end of the function, and
  // each has to pop it exactly once.
  recomp::push_all_registers(c);
  // The top bit of the tile code is masked off, so 43 and 171 both count as area terrain.
  if ((get(c, L::tile_code_under_point) & 0x7F) == area_terrain) {
    load_pointer_point(c);
    CALL(mode2_area, find_area_at_point);
    if (c.cf) {
      // The target is the point that the area yields and not the pointer's own position. A carry
      // from the target setter means refusal and gives x.
      CALL(area_point, point_from_area);
      put(c, L::working_point_x, static_cast<u16>(c.eax));
      put(c, L::working_point_y, static_cast<u16>(c.ebx));
      c.ebp = f.object;
      CALL(mode2_target, set_object_target_point);
      const bool refused = c.cf;
      recomp::pop_all_registers(c);
      return refused ? Step::outcome_x : Step::outcome_c;
    }
  }
  recomp::pop_all_registers(c);
  return Step::base_box;
}

// The base box of the side this machine plays against (sides 0 and 1 take
// each other's entries; outside a linked game side 0's).
Step base_box(Frame& f) {
  CpuState& c = f.c;
  recomp::push_all_registers(c);
  const u8 side = get(c, L::game_mode_byte) != 0 ? local_side(c) : 0;
  // Local side 0 looks at entry 1, side 1 at entry 0, and side 2 at its own entry 2. Outside a
  // linked game the side is taken as 0, so entry 1 is used.
  const u32 entry = side == 0 ? 1 : side == 1 ? 0 : side;
  // Any state other than 255 skips the box and also base_sides, which is reached only from the end
  // of this step.
  if (rd8(c, L::side_state + entry) != base_box_open) {
    recomp::pop_all_registers(c);
    return Step::order_structure;
  }
  // The point tested is the probe point that map_item stored, not the pointer's world point.
  c.esi = get(c, L::pointer_probe_x);
  c.edi = get(c, L::pointer_probe_y);
  c.eax = rd16(c, L::side_base_point + 4 * entry);
  c.ebx = rd16(c, L::side_base_point + 4 * entry + 2);
  // The base point is the box's upper left corner: a base at 1000, 500 gives a box that reaches to
  // 1160, 660.
  c.ecx = c.eax + base_box_size;
  c.edx = c.ebx + base_box_size;
  CALL(base_rectangle, point_in_rectangle);
  const bool inside = c.cf;
  recomp::pop_all_registers(c);
  return inside ? Step::attack : Step::base_sides;
}

Step base_sides(Frame& f) {
  CpuState& c = f.c;
  load_pointer_point(c);
  CALL(side_bases, point_near_side_bases);
  return c.cf ? Step::attack : Step::order_structure;
}

// Structures an object can be ordered onto.
Step order_structure(Frame& f) {
  CpuState& c = f.c;
  if (!mode_flag(c, structure_first_bit)) return Step::mode1;
  // The lookup runs with filter 1 here, while structure_first uses 0. It is set back to 0 before
  // either result is acted on.
  put(c, L::structure_state_filter, u8{1});
  recomp::push_all_registers(c);
  load_pointer_point(c);
  CALL(order_structure_call, find_structure_at_point);
  const bool found = c.cf;
  recomp::pop_all_registers(c);
  put(c, L::structure_state_filter, u8{0});
  if (!found) return Step::mode1;
  const u8 owner = structure_owner(c, get(c, L::found_structure));
  // Shift lets an order pass over an own structure and go on by mode. A friendly side's structure
  // leads to attack without asking for Shift.
  if (owner == local_side(c)) {
    SHIFT_DOWN(order_shift, shift);
    return shift ? Step::mode1 : Step::attack;
  }
  return friendly_side(c, owner) ? Step::attack : Step::mode1;
}

Step mode1(Frame& f) {
  CpuState& c = f.c;
  // Only an object in mode 1 has its kind looked at further; in any other mode this becomes a
  // plain order to the point.
  if (mode_of(c, f.object) != mode_structure) return Step::order_point;
  return kind_of(c, f.object) == kind_self_target ? Step::kind32_mode1 : Step::structure_kind;
}

Step kind32_mode1(Frame& f) {
  CpuState& c = f.c;
  const u8 announced = rd8(c, f.object + ObjectRecord::announced_mode);
  // Announced mode 3 gives the plain order. Mode 15 needs an area or a structure at the point to
  // go on to structure_kind, and any other value goes to attack.
  if (announced == 3) return Step::order_point;
  if (announced != 15) return Step::attack;
  recomp::push_all_registers(c);
  load_pointer_point(c);
  CALL(kind32_area, find_area_at_point);
  bool found = c.cf;
  recomp::pop_all_registers(c);
  if (found) return Step::structure_kind;
  put(c, L::structure_state_filter, u8{1});
  recomp::push_all_registers(c);
  load_pointer_point(c);
  CALL(kind32_structure, find_structure_at_point);
  found = c.cf;
  recomp::pop_all_registers(c);
  put(c, L::structure_state_filter, u8{0});
  return found ? Step::structure_kind : Step::attack;
}

Step structure_kind(Frame& f) {
  const u8 kind = kind_of(f.c, f.object);
  if (kind == kind_structure) return Step::attack;
  // Kinds 36, 38 and 22 go to object_order, which looks for items and markers first; the kinds
  // left over get the plain order to the point.
  if (kind == kind_marker || kind == kind_special || kind == kind_direct) return Step::object_order;
  return Step::order_point;
}

// The plain order to the point, checked by the target setter in mode 2.
Step order_point(Frame& f) {
  CpuState& c = f.c;
  // Outside mode 2 the order is accepted without a check. In mode 2 the point goes into the
  // working point first, and the target setter can refuse it by setting the carry.
  if (mode_of(c, f.object) != mode_moving) return Step::outcome_c;
  put(c, L::working_point_x, static_cast<u16>(get(c, L::pointer_world_x)));
  put(c, L::working_point_y, static_cast<u16>(get(c, L::pointer_world_y)));
  c.ebp = f.object;
  CALL(order_target, set_object_target_point);
  return c.cf ? Step::outcome_x : Step::outcome_c;
}

bool pointable_foe(CpuState& c, u32 target) {
  // The address is tested for 0 before its fields are read, as no object may be under the pointer.
  if (target == 0 || rd8(c, target + ObjectRecord::not_selectable) != 0 ||
      (rd8(c, target + ObjectRecord::flags103) & flags103_unpointable) != 0)
    return false;
  const u8 side = object_side(c, target);
  return side != local_side(c) && !friendly_side(c, side);
}

// An attack on the object under the pointer; in mode 2 only within reach.
Step attack(Frame& f) {
  CpuState& c = f.c;
  // Kind 38 does not get as far as a target; it goes to the probe.
  if (kind_of(c, f.object) == kind_special) return Step::probe;
  if (mode_of(c, f.object) != mode_moving) {
    // Outside mode 2 a region marker under the pointer comes before any target and gives e.
    CALL(attack_marker, region_marker_under_pointer);
    return c.cf ? Step::outcome_e : Step::attack_target;
  }
  // Byte 5 of the queued record, or of the default one, is the reach in units of 8.
  const u8 reach = rd8(c, queued_record(c, f.object) + 5);
  wr8(c, L::working_point_z.address, reach);
  const u16 ox = rd16(c, f.object + ObjectRecord::x);
  const u16 oy = rd16(c, f.object + ObjectRecord::y);
  put(c, L::working_point_x, ox);
  put(c, L::working_point_y, oy);
  const u32 target = get(c, L::object_under_pointer);
  if (target == 0) return Step::object_order;
  const u8 side = object_side(c, target);
  // The whole of ECX is added to the distance below, so setting its low byte to the side here
  // affects that comparison.
  recomp::set_cl(c, side);
  if (side == local_side(c) || friendly_side(c, side)) return Step::object_order;
  // A hostile object that is not itself in mode 2 gives c without a distance test.
  if (mode_of(c, target) != mode_moving) return Step::outcome_c;
  // The 16-bit difference is made signed before squaring, so a target to the left or above gives a
  // small negative number and not a huge one.
  const i32 dx = static_cast<i16>(rd16(c, target + ObjectRecord::x) - ox);
  const i32 dy = static_cast<i16>(rd16(c, target + ObjectRecord::y) - oy);
  const u32 distance = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
  const u32 limit = reach_unit * reach;
  // Squares are compared, so no root is needed. Reach 10 makes the limit 80 and its square 6400;
  // offsets of 30 and 40 give 2500, and ECX is added to that before the comparison.
  const u32 with_term = distance + c.ecx;
  return with_term <= limit * limit ? Step::attack_target : Step::object_order;
}

Step attack_target(Frame& f) {
  // A target within reach still has to pass pointable_foe, so an unselectable object falls back to
  // object_order.
  return pointable_foe(f.c, get(f.c, L::object_under_pointer)) ? Step::outcome_c : Step::object_order;
}

// Map items the object can take, region markers and the probe around it.
Step object_order(Frame& f) {
  CpuState& c = f.c;
  TAKE_CURRENT(object_record);
  const u8 mode = mode_of(c, f.object);
  // Mode 1 skips the item search and goes to the markers, while mode 2 has its own road through
  // the target setter.
  if (mode == mode_structure) return Step::marker;
  if (mode == mode_moving) return Step::mode2_order;
  put(c, L::map_item_test_filter, u8{1});
  load_pointer_point(c);
  CALL(box_item, find_map_item_at_point_filtered);
  if (!c.cf) return Step::marker;
  put(c, L::map_item_test_filter, u8{0});
  return Step::item_box;
}

Step item_box(Frame& f) {
  CpuState& c = f.c;
  recomp::push_all_registers(c);
  // working_point_x serves as a yes or no here: 1 when the pointer lies inside the box. Kept in
  // memory, the answer survives the restoring of the registers.
  put(c, L::working_point_x, u16{0});
  c.esi = get(c, L::pointer_world_x);
  c.edi = get(c, L::pointer_world_y);
  // These are the x and y words of base point entry 1, and the box reaches 144 to the right and 80
  // down from them.
  c.eax = rd16(c, L::side_base_point + 4);
  c.ebx = rd16(c, L::side_base_point + 6);
  c.ecx = c.eax + item_box_width;
  c.edx = c.ebx + item_box_height;
  CALL(box_rectangle, point_in_rectangle);
  if (c.cf) put(c, L::working_point_x, u16{1});
  recomp::pop_all_registers(c);
  // EDI still holds the descriptor found in object_order. Its offset divided by 25 is its number,
  // so offset 75 gives 3. The quotient is in AL and the remainder in AH, hence the mask below, and
  // the quotient must fit a byte.
  recomp::set_ax(c, c.edi - L::map_item_descriptors);
  recomp::divide_u8(c, descriptor_size);
  const i8 item_class = static_cast<i8>(rd8(c, L::map_item_class_table + (c.eax & 0xFF)));
  // The class is a signed byte: above 1 gives e, and exactly 1 gives x inside the box and d
  // outside it. Zero and negative classes go on to the marker test.
  if (item_class > 1) return Step::outcome_e;
  if (item_class == 1) return (get(c, L::working_point_x) & 0xFF) != 0 ? Step::outcome_x : Step::outcome_d;
  return Step::marker;
}

Step marker(Frame& f) {
  CpuState& c = f.c;
  CALL(marker_call, region_marker_under_pointer);
  return c.cf ? Step::outcome_e : Step::probe;
}

Step probe(Frame& f) {
  CpuState& c = f.c;
  if (get(c, L::current_object_id) == 0) return Step::outcome_a;
  TAKE_CURRENT(probe_record);
  // In mode 2 no probe is made and the outcome is x.
  if (mode_of(c, f.object) == mode_moving) return Step::outcome_x;
  load_pointer_point(c);
  CALL(probe_call, probe_around_current_object);
  return c.cf ? Step::outcome_x : Step::zone;
}

Step mode2_order(Frame& f) {
  CpuState& c = f.c;
  // A mode 2 object without this flag gets x. With it the target setter decides, and acceptance
  // gives k here where order_point gives c.
  if ((rd8(c, f.object + ObjectRecord::side_flags) & side_flags_target_point) == 0) return Step::outcome_x;
  put(c, L::working_point_x, static_cast<u16>(get(c, L::pointer_world_x)));
  put(c, L::working_point_y, static_cast<u16>(get(c, L::pointer_world_y)));
  c.ebp = f.object;
  CALL(mode2_object_target, set_object_target_point);
  return c.cf ? Step::outcome_x : Step::outcome_k;
}

// The zones of the sides' bases, then the plain order to the point.
Step zone(Frame& f) {
  CpuState& c = f.c;
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  c.esi = get(c, L::pointer_world_x) & 0xFFFF;
  c.edi = get(c, L::pointer_world_y) & 0xFFFF;
  recomp::set_cl(c, local_side(c));
  CALL(side_zone, point_in_side_base_zone);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  // The carry of the zone test is read after the two pops, so they must leave the flags alone.
  if (c.cf) {
    // Inside the zone the outcome is x unless the structure-first bit is set and a structure lies
    // under the point, which gives a.
    if (!mode_flag(c, structure_first_bit)) return Step::outcome_x;
    recomp::push_all_registers(c);
    put(c, L::structure_state_filter, u8{0});
    load_pointer_point(c);
    CALL(zone_structure, find_structure_under_point);
    put(c, L::structure_state_filter, u8{0});
    const bool found = c.cf;
    recomp::pop_all_registers(c);
    return found ? Step::outcome_a : Step::outcome_x;
  }
  // In a linked game the four entries of the local side's row are walked, with 255 marking an
  // empty one. A point inside the base box of a listed side gives x.
  if (get(c, L::game_mode_byte) != 0) {
    const u32 row = L::side_pair_table + 4u * local_side(c);
    for (u32 i = 0; i < 4; ++i) {
      const u8 side = rd8(c, row + i);
      if (side == no_pair) continue;
      recomp::push32(c, c.esi);
      recomp::push32(c, c.edi);
      c.esi = get(c, L::pointer_world_x);
      c.edi = get(c, L::pointer_world_y);
      recomp::set_cl(c, side);
      CALL(ally_box, point_in_base_box_of_side);
      c.edi = recomp::pop32(c);
      c.esi = recomp::pop32(c);
      if (c.cf) return Step::outcome_x;
    }
  }
  return Step::type_zero;
}

Step type_zero(Frame& f) {
  CpuState& c = f.c;
  load_pointer_point(c);
  CALL(type_zero_call, is_type_zero_structure_at_point);
  // A type-zero structure of another side gives x. An own one, or none at all, gives b, which has
  // code 0 like a but its own image and a route preview.
  return c.cf && static_cast<u8>(c.ecx) != local_side(c) ? Step::outcome_x : Step::outcome_b;
}

#undef SHIFT_DOWN
#undef TAKE_CURRENT
#undef CALL

Step run_step(Frame& f, Step s) {
  switch (s) {
    case Step::targets: return structure_first(f);
    case Step::map_item: return map_item(f);
    case Step::object: return object_under(f);
    case Step::current: return current_object(f);
    case Step::after_group_test: return after_group_test(f);
    case Step::kind36: return kind36(f);
    case Step::kind38: return kind38(f);
    case Step::kind38_item: return kind38_item(f);
    case Step::other_kinds: return other_kinds(f);
    case Step::item_group: return item_group(f);
    case Step::tile: return tile(f);
    case Step::structure_3d: return structure_3d(f);
    case Step::structure_3d_own: return structure_3d_own(f);
    case Step::shift_choice: return shift_choice(f);
    case Step::tile_class: return tile_class(f);
    case Step::base_box: return base_box(f);
    case Step::base_sides: return base_sides(f);
    case Step::order_structure: return order_structure(f);
    case Step::mode1: return mode1(f);
    case Step::kind32_mode1: return kind32_mode1(f);
    case Step::structure_kind: return structure_kind(f);
    case Step::order_point: return order_point(f);
    case Step::attack: return attack(f);
    case Step::attack_target: return attack_target(f);
    case Step::object_order: return object_order(f);
    case Step::item_box: return item_box(f);
    case Step::marker: return marker(f);
    case Step::probe: return probe(f);
    case Step::mode2_order: return mode2_order(f);
    case Step::zone: return zone(f);
    case Step::type_zero: return type_zero(f);
    // The caller takes out outcomes and unwound before it calls, so this is met only by a step
    // that has no case above; the walk then ends without an outcome.
    default: return Step::unwound;
  }
}

// Depends on the outcomes being one unbroken run in Step.
bool is_outcome(Step s) { return s >= Step::outcome_a && s <= Step::outcome_k; }

// Where the pointer is: the mini-map road, panels, overlays and the strip.
Step pointer_place(Frame& f) {
  CpuState& c = f.c;
  GUEST_CALL_OR(c, L::pointer_view_position, at(view_position), Step::unwound);
  put(c, L::handled_pointer_x, static_cast<u16>(c.eax));
  put(c, L::handled_pointer_y, static_cast<u16>(c.ebx));
  GUEST_CALL_OR(c, L::pointer_world_position, at(world_position), Step::unwound);
  put(c, L::pointer_world_x, c.eax);
  put(c, L::pointer_world_y, c.ebx);
  recomp::set_ax(c, get(c, L::handled_pointer_x));
  recomp::set_bx(c, get(c, L::handled_pointer_y));
  const i16 x = static_cast<i16>(get(c, L::handled_pointer_x));
  const i16 y = static_cast<i16>(get(c, L::handled_pointer_y));
  if (x >= static_cast<i16>(get(c, L::view_width)) || y >= static_cast<i16>(get(c, L::view_height))) {
    // Outside the map view only the mini-map can still count: its bit must be set, the position
    // call must return with the carry clear, and pointing there must not be blocked.
    if (!mode_flag(c, minimap_bit)) return Step::outcome_a;
    GUEST_CALL_OR(c, L::minimap_pointer_position, at(minimap_position), Step::unwound);
    if (c.cf || get(c, L::minimap_pointing_blocked) != 0) return Step::outcome_a;
    put(c, L::pointer_over_minimap, u8{1});
    // The world point is replaced by the mini-map's, so the steps that follow judge that place on
    // the map as they would one under the pointer in the view.
    put(c, L::pointer_world_x, c.eax);
    put(c, L::pointer_world_y, c.ebx);
  } else {
    if (mode_flag(c, panel_bit)) {
      // The search for a panel hot-spot must not disturb AX and BX, which hold the view position
      // for map_item.
      recomp::push_all_registers(c);
      GUEST_CALL_OR(c, L::find_panel_hotspot_at_pointer, at(panel_hotspot), Step::unwound);
      const bool on_hotspot = c.cf;
      recomp::pop_all_registers(c);
      if (on_hotspot) return Step::outcome_a;
    }
    GUEST_CALL_OR(c, L::check_pointer_overlay, at(pointer_overlay), Step::unwound);
    if (get(c, L::pointer_overlay_active) != 0) return Step::outcome_a;
    if (get(c, L::info_strip_shown) != 0) {
      // While the strip is shown its rectangle is stored on each pass that gets here, whether or
      // not the pointer is inside it.
      const Strip strip = get(c, L::high_resolution_flag) != 0 ? high_resolution_strip : low_resolution_strip;
      wr16(c, L::info_strip_rect, static_cast<u16>(strip.left));
      wr16(c, L::info_strip_rect + 2, static_cast<u16>(strip.right));
      wr16(c, L::info_strip_rect + 4, static_cast<u16>(strip.top));
      wr16(c, L::info_strip_rect + 6, static_cast<u16>(strip.bottom));
      if (x >= strip.left && x <= strip.right && y >= strip.top && y <= strip.bottom) return Step::outcome_a;
    }
  }
  // This test comes after both branches, so it holds for the mini-map as well as for the map view.
  if (mode_flag(c, panel_bit) && get(c, L::panel_pointer_block) != 0) return Step::outcome_a;
  return Step::targets;
}

}  // namespace

void update_pointer_intent(CpuState& c) {
  constexpr recomp::Routine self = L::update_pointer_intent;
  recomp::function_entry(c, self);
  put(c, L::pointer_over_minimap, u8{0});
  // While handling is held, the intent, image, hot-spot and recorded objects keep their last
  // values; only the mini-map flag is cleared and the hold is noted.
  if (get(c, L::pointer_handling_held) != 0) {
    put(c, L::pointer_held_seen, u8{1});
    recomp::guest_return(c);
    return;
  }
  // The preview is emptied on every pass, so an outcome without a route does not leave an old one
  // standing.
  wr32(c, L::route_preview, 0xFFFFFFFFu);
  wr32(c, L::route_preview + 4, 0xFFFFFFFFu);
  Frame f{c};
  Step step = pointer_place(f);
  // No step leads back to one already taken, so the walk always ends in an outcome or in unwound.
  // A new step must keep it that way.
  while (!is_outcome(step)) {
    if (step == Step::unwound) return;
    step = run_step(f, step);
  }
  // outcome_c is two places after outcome_a, so it takes row 2 with code 1 and image 4.
  const OutcomeWords& w = outcome_words[static_cast<u32>(step) - static_cast<u32>(Step::outcome_a)];
  put(c, L::pointer_image_changed, u8{1});
  put(c, L::pointer_intent_code, w.code);
  put(c, L::pointer_image, w.image);
  put(c, L::pointer_hotspot_dx, static_cast<u16>(w.hotspot_dx));
  put(c, L::pointer_hotspot_dy, static_cast<u16>(w.hotspot_dy));
  // The intent and image are stored before the preview is built, so they already stand if that
  // call does not come back normally.
  if (w.route_preview) GUEST_CALL(c, L::build_pointer_route_preview, at(preview));
  recomp::guest_return(c);
}

}  // namespace kolv
