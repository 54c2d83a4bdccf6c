// The pointer mode of the DOS release, chosen once a frame: what lies under
// the pointer (the message band, map items, objects, structures, areas,
// region markers, the sides' base boxes) and what the current object is and
// can do there lead to one of eleven pointer choices: the kind that a click
// acts on, the pointer's image and the image's offsets. Most choices then
// lay out the route from the current object to the pointer. The routine
// gives no orders; it records the object and the map item under the pointer.
#include "player_control/pointer_mode.h"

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
using L = Dos;

namespace {

// The choices in the order of the table the game's code stores from.
enum class Choice { a, b, c, d, e, f, g, h, i, j, k };

// One row of what the routine stores at the end. The offsets are signed here and are cast to u16
// on storing, so -8 is kept as 65528.
struct ChoiceValues {
  u16 kind, image;
  i16 offset_x, offset_y;
  bool route_preview;
};

// Rows follow the order choose_a to choose_k. Kinds repeat: the first two rows are both kind 0 and
// differ in image and route preview, and the fourth and fifth are both kind 2 with images 6 and
// 45, so the kind alone does not tell which choice was made.
constexpr ChoiceValues choice_values[] = {
    {0, 0, 0, 0, false},       {0, 3, -8, -8, true},      {1, 4, -8, -8, true},
    {2, 6, -7, -11, true},     {2, 45, -9, -7, true},     {3, 43, -8, -6, true},
    {4, 44, -5, -11, true},    {5, 10, -7, -1, true},     {6, 2788, -6, -6, false},
    {7, 2792, 0, 0, false},    {8, 2796, -8, -8, false},
};

// The junctions of the decision tree; a step returns the one that follows.
enum class Step {
  // The choose_ entries must stay together and in the order of the rows of choice_values, because
  // the row is found by subtracting choose_a. Keeping unwound after them puts it outside the range
  // that is_choice tests.
  current, after_group_test, kind36, special, special_item, item_tile, tile, structure, tile_class, base,
  act, act_kind, act_mode, target, target_enemy, own, own_marker, own_probe, own_moving, zone,
  choose_a, choose_b, choose_c, choose_d, choose_e, choose_f, choose_g, choose_h, choose_i, choose_j,
  choose_k, unwound
};

// The call sites, in source order.
enum Site : u32 {
  // Each value is passed to return_point to identify one call, so an entry inserted in the middle
  // renumbers all those after it.
  view_position = 1, world_position, band_item, object_search, pickable, own_current, spots, current_item,
  current_record, group_sum, world_again, kind36_marker, kind36_structure, kind36_area, kind36_own_area,
  kind36_structure_3d, kind36_probe, special_world, special_structure, special_near_item, special_probe,
  item_tile_record, item_tile_item, item_tile_sum, tile_check, structure_3d, class_of_tile, class_area,
  class_mode2_area, class_anchor, class_range, base_rectangle, base_world, base_other_box, act_area,
  act_structure, act_range, target_marker, own_record, own_item, own_box, own_marker_call, own_record_2,
  own_probe_call, own_world, own_range, zone_terrain, zone_structure, preview
};

constexpr u32 at(Site s) { return recomp::return_point(L::choose_pointer_mode, s); }

// Compared with the first word at EDI after the filtered map item search; an item with this value
// is not recorded as the hovered thing.
constexpr u16 skipped_item_descriptor = 5215;
constexpr u8 hover_timer_start = 50;
constexpr u8 kind_spots = 32, kind_special = 38, kind_direct = 22, kind_structure = 34, kind_marker = 36;
constexpr u8 mode_stand = 0, mode_structure = 1, mode_moving = 2, mode_3 = 3, mode_group = 15, mode_16 = 16;
constexpr u8 marked_terrain = 16, area_terrain = 43;
constexpr u8 base_unused = 255;
// Sizes are added to a corner to get the opposite one: a base corner at 320 gives a box that runs
// to 480.
constexpr u16 base_box_size = 160, item_box_width = 144, item_box_height = 80;
constexpr u32 descriptor_size = 25;
// 128 columns by 128 rows. It must stay a power of two, as item_tile uses map_cells - 1 as a bit
// mask.
constexpr u32 map_cells = 0x4000;

// Edges are in view coordinates and all four are inclusive. The order left, right, top, bottom is
// also the order in which they are written to message_bar_rect.
struct Band {
  i16 left, right, top, bottom;
};
constexpr Band low_resolution_band{64, 232, 8, 17};
constexpr Band high_resolution_band{224, 392, 8, 17};

u8 kind_of(CpuState& c, u32 object) { return rd8(c, object + ObjectRecord::kind); }
u8 mode_of(CpuState& c, u32 object) { return rd8(c, object + ObjectRecord::mode); }
u8 local_side(CpuState& c) { return get(c, L::local_player_side); }

// The pointer's map point from its view position and the camera, in AX, BX.
void view_point_to_map(CpuState& c) {
  // Only the low words are set and the sums wrap at 16 bits, which is why callers that store the
  // point cast EAX and EBX to u16.
  recomp::set_ax(c, static_cast<u16>(get(c, L::handled_pointer_x) + get(c, L::camera_x)));
  recomp::set_bx(c, static_cast<u16>(get(c, L::handled_pointer_y) + get(c, L::camera_y)));
}

// The side of a structure: its region's owner byte.
u8 structure_side(CpuState& c, u32 structure) { return structure_owner(c, structure) & side_mask; }

// The queued record's words +8 and +10 differ.
bool queued_words_differ(CpuState& c, u32 object) {
  // Follows the pointer held in the object's record, so the object must have a valid queued record
  // before this is called.
  const u32 queued = rd32(c, object + ObjectRecord::queued_record);
  return rd16(c, queued + 8) != rd16(c, queued + 10);
}

// The current object's record, as the frame's decisions last loaded it.
struct Frame {
  CpuState& c;
  // Zero until current_object or the own-object branch of choose_pointer_mode loads it. The steps
  // that read it are reached only after that, and some of them load it again.
  u32 object = 0;
};

// A call that unwinds makes the enclosing step return Step::unwound at once, so the lines after
// it, including pops and flag resets, do not run. The macro expects the step's parameter to be
// named f.
#define CALL(site, callee) GUEST_CALL_OR(f.c, L::callee, at(site), Step::unwound)

// Kinds 38 and 22 are sent on before the group sum is taken. For the rest a non-zero sum outranks
// kind and mode: a kind 34 object goes to structure only when the sum is zero, and modes 0 and 16
// go to target only then.
Step current_object(Frame& f) {
  CpuState& c = f.c;
  if (get(c, L::current_object_id) == 0) return Step::choose_a;
  CALL(current_record, current_object_record);
  f.object = c.ebp;
  const u8 kind = kind_of(c, f.object);
  if (kind == kind_special) return Step::special;
  if (kind == kind_direct) return Step::target;
  CALL(group_sum, sum_group_member_values);
  if (c.eax != 0) return Step::after_group_test;
  if (kind == kind_structure) return Step::structure;
  const u8 mode = mode_of(c, f.object);
  if (mode == mode_stand || mode == mode_16) return Step::target;
  return Step::after_group_test;
}

// The position call puts the pointer's map point back in EAX and EBX, which the group sum has
// overwritten, for the searches in the next steps.
Step after_group_test(Frame& f) {
  CALL(world_again, pointer_world_position);
  return kind_of(f.c, f.object) == kind_marker ? Step::kind36 : Step::special;
}

// Tests run from the most specific to the most general, and the first hit decides: region marker,
// structure at the point, flagged area, structure by the 3D search, then the probe around the
// object. Only a pointer that passes them all reaches zone.
Step kind36(Frame& f) {
  CpuState& c = f.c;
  CALL(kind36_marker, find_region_marker_under_pointer);
  if (c.cf) return Step::choose_e;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  c.eax = get(c, L::distance_reference_x);
  c.ebx = get(c, L::distance_reference_y);
  CALL(kind36_structure, find_any_structure_at_point);
  // Popped in reverse order of the pushes. The pops leave the carry alone, so the test below still
  // reads the structure search's result.
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (c.cf) {
    c.ebp = get(c, L::found_record);
    return structure_side(c, c.ebp) == local_side(c) ? Step::choose_f : Step::choose_i;
  }
  CALL(kind36_area, find_flagged_area_at_point);
  if (c.cf) {
    // The same search is run at the pointer and at the object's own position, and the two ESI
    // results are compared. Pointing into the area the object already stands in gives choose_i,
    // another area choose_f. The comparison has to come before the pop, which restores ESI.
    put(c, L::area_probe, c.esi);
    recomp::push_all_registers(c);
    recomp::set_ax(c, rd16(c, f.object + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, f.object + ObjectRecord::y));
    CALL(kind36_own_area, find_flagged_area_at_point);
    const bool same = get(c, L::area_probe) == c.esi;
    recomp::pop_all_registers(c);
    return same ? Step::choose_i : Step::choose_f;
  }
  view_point_to_map(c);
  CALL(kind36_structure_3d, find_structure_at_point_3d);
  if (c.cf) {
    // The 3D search leaves the structure's side in CL. A structure of another side gives choose_i;
    // one of the local side gives choose_f only while the object's queued words differ.
    if (static_cast<u8>(c.ecx) != local_side(c)) return Step::choose_i;
    return queued_words_differ(c, f.object) ? Step::choose_f : Step::choose_i;
  }
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  CALL(kind36_probe, probe_around_current_object);
  return c.cf ? Step::choose_i : Step::zone;
}

// Goes on only for kind 38 in a mode other than 2; everything else is passed to item_tile. This
// also serves the other kinds that arrive through after_group_test.
Step special(Frame& f) {
  CpuState& c = f.c;
  if (mode_of(c, f.object) == mode_moving || kind_of(c, f.object) != kind_special) return Step::item_tile;
  CALL(special_world, pointer_world_position);
  CALL(special_structure, find_structure_at_point);
  // Only a structure of the local side decides here: equal words at +26 and +28 give choose_i,
  // unequal ones choose_g. A structure of another side falls through to special_item as if none
  // had been found.
  if (c.cf) {
    c.ebp = get(c, L::found_record);
    if (structure_side(c, c.ebp) == local_side(c))
      return rd16(c, c.ebp + 26) == rd16(c, c.ebp + 28) ? Step::choose_i : Step::choose_g;
  }
  return Step::special_item;
}

Step special_item(Frame& f) {
  CpuState& c = f.c;
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  // The filter applies to this one search and is put back to zero before the carry is tested, so
  // both results leave it cleared for later searches.
  put(c, L::map_item_filter, u8{4});
  CALL(special_near_item, find_map_item_of_kind_near_point);
  c.edi = get(c, L::found_map_item);
  put(c, L::map_item_filter, u8{0});
  if (c.cf) return Step::choose_g;
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  CALL(special_probe, probe_around_current_object);
  return c.cf ? Step::choose_i : Step::zone;
}

// Decides whether a map item under the pointer matters to the current object. The point in EAX and
// EBX is saved around the record call, because the item search needs it.
Step item_tile(Frame& f) {
  CpuState& c = f.c;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  CALL(item_tile_record, current_object_record);
  f.object = c.ebp;
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (kind_of(c, f.object) == kind_special) {
    // Reached without the pointer's map point: AX holds the record's low
    // word and BX what the object search left. The tile test gets the point
    // of the cell those make, kept within the map's cells.
    const u32 cell = (((c.ebx & 0xFFF0) * 8) + ((c.eax >> 4) & 0xFFF)) & (map_cells - 1);
    // The low seven bits of the cell are the column and the rest the row, each times 16. With AX
    // 291 and BX 69 the cell is 64 * 8 + 18 = 530, which gives column 18 and row 4, so the point
    // becomes 288, 64.
    c.eax = (cell & 127) << 4;
    c.ebx = (cell >> 7) << 4;
    return Step::tile;
  }
  CALL(item_tile_item, find_map_item_at_point);
  if (!c.cf) return Step::tile;
  c.esi = get(c, L::found_map_item_at_point);
  const u32 descriptor = rd32(c, c.esi + 4);
  const u8 mode = mode_of(c, f.object);
  // Modes 15, 16 and 0 pass over an ordinary item and go to tile. For the two bonus descriptors
  // they do so only if the group sum is zero. Mode 3 passes over ordinary items but goes to act on
  // a bonus item.
  const bool standing = mode == mode_group || mode == mode_16 || mode == mode_stand;
  if (descriptor == L::bonus_item_descriptor_small || descriptor == L::bonus_item_descriptor_large) {
    if (!standing) return Step::act;
    // The sum comes back in EAX, so the point's x is saved and restored around the call for the
    // tile step.
    recomp::push32(c, c.eax);
    CALL(item_tile_sum, sum_group_member_values);
    const bool counted = c.eax != 0;
    c.eax = recomp::pop32(c);
    return counted ? Step::act : Step::tile;
  }
  return standing || mode == mode_3 ? Step::tile : Step::act;
}

Step tile(Frame& f) {
  CpuState& c = f.c;
  // The flag is raised for this call alone and lowered before the carry is used. Carry set skips
  // the structure, area and base tests and goes straight to zone.
  put(c, L::special_tile_no_delay, u8{1});
  CALL(tile_check, check_tile_at_position);
  put(c, L::special_tile_no_delay, u8{0});
  return c.cf ? Step::zone : Step::structure;
}

// A structure of another side is a target only for kind 34. For one of the local side the object
// must be in mode 1, and differing queued words win over its kind. Kind 32 then gets choose_c only
// with announced mode 3 or 15; with another value it goes to target.
Step structure(Frame& f) {
  CpuState& c = f.c;
  view_point_to_map(c);
  CALL(structure_3d, find_structure_at_point_3d);
  const u8 kind = kind_of(c, f.object);
  if (!c.cf) return Step::tile_class;
  if (static_cast<u8>(c.ecx) != local_side(c)) return kind == kind_structure ? Step::target : Step::tile_class;
  if (mode_of(c, f.object) != mode_structure) return Step::tile_class;
  if (queued_words_differ(c, f.object)) return Step::choose_f;
  if (kind == kind_structure) return Step::target;
  if (kind == kind_spots) {
    const u8 announced = rd8(c, f.object + ObjectRecord::announced_mode);
    return announced == 3 || announced == 15 ? Step::choose_c : Step::target;
  }
  return Step::choose_c;
}

Step tile_class(Frame& f) {
  CpuState& c = f.c;
  // The calls in this step may change the registers that hold the map point, so each is bracketed
  // by a push and a pop. Results are copied to locals first, since the pop overwrites EAX and the
  // carry may not be relied on after it.
  recomp::push_all_registers(c);
  c.ebp = f.object;
  CALL(class_of_tile, tile_class_for_object);
  const bool unusable = static_cast<u8>(c.eax) == 0;
  recomp::pop_all_registers(c);
  if (unusable) return Step::target;
  recomp::push_all_registers(c);
  CALL(class_area, find_flagged_area_at_point);
  const bool flagged = c.cf;
  recomp::pop_all_registers(c);
  if (flagged) return Step::target;
  if (mode_of(c, f.object) == mode_moving) {
    recomp::push_all_registers(c);
    // The mask drops the top bit, so codes 43 and 171 both match. From here the saved registers
    // are popped once on either path: before the return inside, or after the block.
    if ((get(c, L::tile_code_layer2) & 0x7F) == area_terrain) {
      CALL(class_mode2_area, find_area_at_point);
      if (c.cf) {
        CALL(class_anchor, snap_to_area_axis);
        // The range test works on the point that snap_to_area_axis returned, not on the pointer's
        // own point. Carry set means out of range and gives choose_i.
        put(c, L::working_point_x, static_cast<u16>(c.eax));
        put(c, L::working_point_y, static_cast<u16>(c.ebx));
        CALL(class_range, is_working_point_in_range);
        const bool out = c.cf;
        recomp::pop_all_registers(c);
        return out ? Step::choose_i : Step::choose_c;
      }
    }
    recomp::pop_all_registers(c);
  }
  return Step::base;
}

// Sends the pointer to target when it lies in the chosen entry's box or in a live start area, and
// to act otherwise. Any state byte other than 255 skips both tests and goes to act.
Step base(Frame& f) {
  CpuState& c = f.c;
  recomp::push_all_registers(c);
  c.esi = get(c, L::pointer_probe_x);
  c.edi = get(c, L::pointer_probe_y);
  c.eax = 0;
  c.ebx = 0;
  // Sides 0 and 1 take each other's entries; outside linked play side 0's.
  const u8 side = get(c, L::link_play_active) == 0 ? 0 : local_side(c);
  const u32 entry = side == 0 ? 1 : side == 1 ? 0 : side == 2 ? 2 : 3;
  if (rd8(c, L::side_state + entry) != base_unused) {
    recomp::pop_all_registers(c);
    return Step::act;
  }
  // Each entry is four bytes, x word then y word, so entry 2 is read at +8 and +10. EAX and EBX
  // were zeroed above because only their low words are set here, while the far corner is computed
  // on all 32 bits.
  recomp::set_ax(c, rd16(c, L::special_tile_points + 4 * entry));
  recomp::set_bx(c, rd16(c, L::special_tile_points + 4 * entry + 2));
  c.ecx = c.eax + base_box_size;
  c.edx = c.ebx + base_box_size;
  CALL(base_rectangle, point_in_rectangle);
  const bool inside = c.cf;
  recomp::pop_all_registers(c);
  if (inside) return Step::target;
  CALL(base_world, pointer_world_position);
  CALL(base_other_box, point_in_live_start_area);
  return c.cf ? Step::target : Step::act;
}

// Matters mainly for mode 1; other modes go straight to act_mode. In mode 1, kind 32 with
// announced mode 3 ends at choose_c through act_mode, while 15 needs an area or a structure at the
// point, and other values go to target.
Step act(Frame& f) {
  CpuState& c = f.c;
  if (mode_of(c, f.object) != mode_structure) return Step::act_mode;
  if (kind_of(c, f.object) != kind_spots) return Step::act_kind;
  const u8 announced = rd8(c, f.object + ObjectRecord::announced_mode);
  if (announced == 3) return Step::act_mode;
  if (announced != 15) return Step::target;
  recomp::push_all_registers(c);
  CALL(act_area, find_area_at_point);
  bool found = c.cf;
  recomp::pop_all_registers(c);
  if (found) return Step::act_kind;
  // Saved again because the second search needs the same map point as the first. The probe flag is
  // raised for this search only.
  recomp::push_all_registers(c);
  put(c, L::structure_probe_flag, u8{1});
  CALL(act_structure, find_structure_at_point);
  put(c, L::structure_probe_flag, u8{0});
  found = c.cf;
  recomp::pop_all_registers(c);
  return found ? Step::act_kind : Step::target;
}

// Reached only from act with the object in mode 1, so the hand-over to act_mode from here ends in
// choose_c without a range test.
Step act_kind(Frame& f) {
  const u8 kind = kind_of(f.c, f.object);
  if (kind == kind_structure) return Step::target;
  if (kind == kind_marker || kind == kind_special || kind == kind_direct) return Step::own;
  return Step::act_mode;
}

Step act_mode(Frame& f) {
  CpuState& c = f.c;
  if (mode_of(c, f.object) != mode_moving) return Step::choose_c;
  view_point_to_map(c);
  // Here the working point is the pointer's map point, whereas target sets it to the object's own
  // position. The range call reads it, so it must be stored first.
  put(c, L::working_point_x, static_cast<u16>(c.eax));
  put(c, L::working_point_y, static_cast<u16>(c.ebx));
  CALL(act_range, is_working_point_in_range);
  return c.cf ? Step::choose_i : Step::choose_c;
}

bool hostile_and_pointable(CpuState& c, u32 target) {
  // The zero test comes first so that no record is read through a null address when nothing is
  // hovered.
  return target != 0 && rd8(c, target + ObjectRecord::not_selectable) == 0 &&
         (rd8(c, target + ObjectRecord::flags103) & 0x40) == 0 && object_side(c, target) != local_side(c);
}

// Kind 38 has no target and goes to own_probe. For mode 2 the reach is checked before a hovered
// object of another side that is also in mode 2; other modes look for a region marker first.
Step target(Frame& f) {
  CpuState& c = f.c;
  if (kind_of(c, f.object) == kind_special) return Step::own_probe;
  if (mode_of(c, f.object) == mode_moving) {
    const u32 queued = rd32(c, f.object + ObjectRecord::queued_record);
    const u8 range = rd8(c, queued + 5);
    // Writes a single byte at the address of working_point_z, so the rest of that field keeps its
    // value.
    wr8(c, L::working_point_z.address, range);
    const u16 wx = rd16(c, f.object + ObjectRecord::x);
    const u16 wy = rd16(c, f.object + ObjectRecord::y);
    put(c, L::working_point_x, wx);
    put(c, L::working_point_y, wy);
    c.ebp = get(c, L::hovered_object_found);
    if (c.ebp == 0 || object_side(c, c.ebp) == local_side(c)) return Step::own;
    // A hovered object of another side that is not in mode 2 gives choose_c at once, without the
    // distance check below.
    if (mode_of(c, c.ebp) != mode_moving) return Step::choose_c;
    // Differences are taken as signed 16-bit values and distances compared squared, with ECX added
    // to the distance. For range 10 the limit is 80 * 80 = 6400: offsets 60 and 50 give 6100,
    // which is within reach with ECX at 0 but not with ECX at 400. An exact match counts as
    // within.
    const i32 dx = static_cast<i16>(rd16(c, c.ebp + ObjectRecord::x) - wx);
    const i32 dy = static_cast<i16>(rd16(c, c.ebp + ObjectRecord::y) - wy);
    c.ebx = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
    const u32 reach = 8u * range;
    c.edx = reach * reach;
    const u32 with_allowance = c.ebx + c.ecx;
    c.eax = with_allowance - c.edx;
    recomp::set_compare_flags(c, with_allowance, c.edx, 4);
    if (with_allowance > c.edx) return Step::own;
    return Step::target_enemy;
  }
  CALL(target_marker, find_region_marker_under_pointer);
  return c.cf ? Step::choose_e : Step::target_enemy;
}

Step target_enemy(Frame& f) {
  CpuState& c = f.c;
  // Uses the object the search found even if it failed the later pickable tests, so
  // hostile_and_pointable checks those record bits itself.
  c.ebp = get(c, L::hovered_object_found);
  return hostile_and_pointable(c, c.ebp) ? Step::choose_c : Step::own;
}

// Fallback when nothing hostile is under the pointer: mode 1 skips the map item search, mode 2 has
// its own test, and other modes look for an item before the region marker.
Step own(Frame& f) {
  CpuState& c = f.c;
  CALL(own_record, current_object_record);
  f.object = c.ebp;
  const u8 mode = mode_of(c, f.object);
  if (mode == mode_structure) return Step::own_marker;
  if (mode == mode_moving) return Step::own_moving;
  view_point_to_map(c);
  put(c, L::map_item_size_flag, u8{1});
  CALL(own_item, find_map_item_at_point_filtered);
  if (!c.cf) return Step::own_marker;
  put(c, L::map_item_size_flag, u8{0});
  recomp::push_all_registers(c);
  // The low byte of working_point_x carries the answer of the box test, 0 or 1, past the register
  // restore below. The real working point is lost on this path.
  put(c, L::working_point_x, u16{0});
  c.esi = c.eax;
  c.edi = c.ebx;
  recomp::set_ax(c, get(c, L::home_point_x));
  recomp::set_bx(c, get(c, L::home_point_y));
  c.ecx = c.eax + item_box_width;
  c.edx = c.ebx + item_box_height;
  CALL(own_box, point_in_rectangle);
  if (c.cf) put(c, L::working_point_x, u16{1});
  recomp::pop_all_registers(c);
  // EDI, restored by the pop, points into the entry table; dividing its offset by 25 gives the
  // entry's index, so an offset of 50 gives 2. The mask keeps the quotient in AL and drops the
  // remainder in AH. The quotient must fit in a byte.
  recomp::set_ax(c, c.edi - L::image_entry_table);
  recomp::divide_u8(c, descriptor_size);
  c.eax &= 0xFF;
  // Read as signed: 1 gives choose_i inside the home box and choose_d outside it, larger values
  // give choose_e, and zero or negative ones, such as byte 200 read as -56, go on to own_marker.
  const i8 item_class = static_cast<i8>(rd8(c, L::map_item_take_up_flags + c.eax));
  if (item_class == 1)
    return (get(c, L::working_point_x) & 0xFF) != 0 ? Step::choose_i : Step::choose_d;
  if (item_class > 1) return Step::choose_e;
  return Step::own_marker;
}

Step own_marker(Frame& f) {
  CpuState& c = f.c;
  CALL(own_marker_call, find_region_marker_under_pointer);
  return c.cf ? Step::choose_e : Step::own_probe;
}

Step own_probe(Frame& f) {
  CpuState& c = f.c;
  if (get(c, L::current_object_id) == 0) return Step::choose_a;
  CALL(own_record_2, current_object_record);
  f.object = c.ebp;
  // An object in mode 2 gets here only from target, for kind 38, because own sends that mode to
  // own_moving.
  if (mode_of(c, f.object) == mode_moving) return Step::choose_i;
  view_point_to_map(c);
  CALL(own_probe_call, probe_around_current_object);
  return c.cf ? Step::choose_i : Step::zone;
}

Step own_moving(Frame& f) {
  CpuState& c = f.c;
  // Without bit 0x10 in the side flags the answer is choose_i whatever the distance. This step is
  // the only one that leads to choose_k.
  if ((rd8(c, f.object + ObjectRecord::side_flags) & 0x10) == 0) return Step::choose_i;
  CALL(own_world, pointer_world_position);
  put(c, L::working_point_x, static_cast<u16>(c.eax));
  put(c, L::working_point_y, static_cast<u16>(c.ebx));
  CALL(own_range, is_working_point_in_range);
  return c.cf ? Step::choose_i : Step::choose_k;
}

// Last test, and the only way to choose_b. The pointer must pass the zone and terrain test and
// must not lie on a type zero structure of another side; one of the local side is accepted.
Step zone(Frame& f) {
  CpuState& c = f.c;
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  c.esi = get(c, L::distance_reference_x) & 0xFFFF;
  c.edi = get(c, L::distance_reference_y) & 0xFFFF;
  CALL(zone_terrain, test_point_in_zone_and_terrain);
  c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  if (c.cf) return Step::choose_i;
  c.eax = get(c, L::distance_reference_x);
  c.ebx = get(c, L::distance_reference_y);
  CALL(zone_structure, is_type_zero_structure_at_point);
  if (c.cf && local_side(c) != static_cast<u8>(c.ecx)) return Step::choose_i;
  return Step::choose_b;
}

#undef CALL

// Choices and unwound fall to the default, but the loop in choose_pointer_mode stops on those
// before calling this. A new junction needs a case here, or the frame ends as if it had been
// unwound.
Step run_step(Frame& f, Step s) {
  switch (s) {
    case Step::current: return current_object(f);
    case Step::after_group_test: return after_group_test(f);
    case Step::kind36: return kind36(f);
    case Step::special: return special(f);
    case Step::special_item: return special_item(f);
    case Step::item_tile: return item_tile(f);
    case Step::tile: return tile(f);
    case Step::structure: return structure(f);
    case Step::tile_class: return tile_class(f);
    case Step::base: return base(f);
    case Step::act: return act(f);
    case Step::act_kind: return act_kind(f);
    case Step::act_mode: return act_mode(f);
    case Step::target: return target(f);
    case Step::target_enemy: return target_enemy(f);
    case Step::own: return own(f);
    case Step::own_marker: return own_marker(f);
    case Step::own_probe: return own_probe(f);
    case Step::own_moving: return own_moving(f);
    case Step::zone: return zone(f);
    default: return Step::unwound;
  }
}

bool is_choice(Step s) { return s >= Step::choose_a && s <= Step::choose_k; }

}  // namespace

// The lambda handles the tests that need no decision about the current object and returns either a
// choice or the first junction. The loop then follows junctions until a choice is reached, and
// only then are the pointer's fields written, all together.
void choose_pointer_mode(CpuState& c) {
  constexpr recomp::Routine self = L::choose_pointer_mode;
  recomp::function_entry(c, self);
  if (get(c, L::pointer_input_disabled) != 0) {
    // The pointer mode and image are left as the last completed run stored them.
    put(c, L::mouse_handler_blocked, u8{1});
    recomp::guest_return(c);
    return;
  }
  Frame f{c};
  const Step s = [&]() -> Step {
    // Cleared before anything is decided, so choices without a route preview leave no earlier
    // route points in these eight bytes.
    wr32(c, L::route_preview_points, 0xFFFFFFFFu);
    wr32(c, L::route_preview_points + 4, 0xFFFFFFFFu);
    GUEST_CALL_OR(c, L::pointer_view_position, at(view_position), Step::unwound);
    put(c, L::handled_pointer_x, static_cast<u16>(c.eax));
    put(c, L::handled_pointer_y, static_cast<u16>(c.ebx));
    put(c, L::pointer_view_copy_x, static_cast<u16>(c.eax));
    put(c, L::pointer_view_copy_y, static_cast<u16>(c.ebx));
    GUEST_CALL_OR(c, L::pointer_world_position, at(world_position), Step::unwound);
    // The full map point is kept for the whole run; kind36 and zone reload it after other calls
    // have overwritten the registers.
    put(c, L::distance_reference_x, c.eax);
    put(c, L::distance_reference_y, c.ebx);
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    // The message band at the top of the view.
    if (get(c, L::event_jump_timer) != 0) {
      const Band band = get(c, L::high_resolution_flag) != 0 ? high_resolution_band : low_resolution_band;
      wr16(c, L::message_bar_rect, static_cast<u16>(band.left));
      wr16(c, L::message_bar_rect + 2, static_cast<u16>(band.right));
      wr16(c, L::message_bar_rect + 4, static_cast<u16>(band.top));
      wr16(c, L::message_bar_rect + 6, static_cast<u16>(band.bottom));
      const i16 x = static_cast<i16>(get(c, L::pointer_view_copy_x));
      const i16 y = static_cast<i16>(get(c, L::pointer_view_copy_y));
      if (x >= band.left && x <= band.right && y >= band.top && y <= band.bottom) {
        // These pops match the pushes above the band test. Both ways out of the test must do them,
        // or the guest stack would be out of balance at the return.
        c.ebx = recomp::pop32(c);
        c.eax = recomp::pop32(c);
        return Step::choose_a;
      }
    }
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    // A pointer at or beyond the view's width or height ends here, before the hovered records are
    // cleared, so this routine leaves them untouched in that case.
    recomp::set_ax(c, get(c, L::handled_pointer_x));
    recomp::set_bx(c, get(c, L::handled_pointer_y));
    if (static_cast<i16>(recomp::ax(c)) >= static_cast<i16>(get(c, L::view_width)) ||
        static_cast<i16>(recomp::bx(c)) >= static_cast<i16>(get(c, L::view_height)))
      return Step::choose_a;

    // The map item under the pointer.
    put(c, L::hovered_thing_record, 0u);
    // The item search takes map coordinates and the object search further down takes view
    // coordinates, so the view point is saved while the camera is added.
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    recomp::set_ax(c, static_cast<u16>(recomp::ax(c) + get(c, L::camera_x)));
    recomp::set_bx(c, static_cast<u16>(recomp::bx(c) + get(c, L::camera_y)));
    put(c, L::pointer_probe_x, static_cast<u16>(c.eax));
    put(c, L::pointer_probe_y, static_cast<u16>(c.ebx));
    GUEST_CALL_OR(c, L::find_map_item_at_point_filtered, at(band_item), Step::unwound);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    if (c.cf && rd16(c, c.edi) != skipped_item_descriptor) {
      put(c, L::hovered_thing_record, c.esi);
      // Restarted each time an item is found, so the count runs from the last frame in which the
      // pointer was on one.
      put(c, L::hovered_thing_timer, hover_timer_start);
    }

    // The object under the pointer.
    put(c, L::hovered_object_found, 0u);
    put(c, L::hovered_object_record, 0u);
    GUEST_CALL_OR(c, L::find_object_at_point_in_view, at(object_search), Step::unwound);
    // Carry set means that no object was found, the opposite of the map item and structure
    // searches.
    if (c.cf) return Step::current;
    // Recorded before the pickable tests, so target can still see an object that fails them.
    // hovered_object_record is set only for an object that passes.
    put(c, L::hovered_object_found, c.ebp);
    if (rd8(c, c.ebp + ObjectRecord::not_selectable) != 0 || (rd8(c, c.ebp + ObjectRecord::flags103) & 0x40) != 0)
      return Step::current;
    GUEST_CALL_OR(c, L::is_object_busy, at(pickable), Step::unwound);
    if (c.cf) return Step::current;
    put(c, L::hovered_object_found, c.ebp);
    put(c, L::hovered_object_record, c.ebp);
    if (object_side(c, c.ebp) != local_side(c)) return Step::current;

    // An own object under the pointer.
    if (get(c, L::current_object_id) == 0) return Step::choose_a;
    // The next call returns the current object in EBP, so the hovered one is kept in EBX for the
    // comparison. Another object of the local side gives choose_j; the code below handles the
    // pointer resting on the current object itself.
    c.ebx = c.ebp;
    GUEST_CALL_OR(c, L::current_object_record, at(own_current), Step::unwound);
    f.object = c.ebp;
    if (c.ebx != c.ebp) return Step::choose_j;
    if (kind_of(c, f.object) == kind_spots) {
      GUEST_CALL_OR(c, L::test_free_neighbour_direction, at(spots), Step::unwound);
      if (c.cf) return Step::choose_j;
      recomp::push_all_registers(c);
      // The item search runs at the object's own position, not the pointer's. An item there gives
      // choose_i, and a clear spot choose_h.
      recomp::set_ax(c, rd16(c, f.object + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, f.object + ObjectRecord::y));
      GUEST_CALL_OR(c, L::find_map_item_at_point_filtered, at(current_item), Step::unwound);
      const bool on_item = c.cf;
      recomp::pop_all_registers(c);
      return on_item ? Step::choose_i : Step::choose_h;
    }
    if (mode_of(c, f.object) != mode_moving) return Step::choose_j;
    c.eax = rd32(c, f.object + ObjectRecord::action_pointer);
    // The top bit is ignored, so bytes 16 and 144 both count as marked. Either of the two bytes is
    // enough to rule out choose_h.
    if ((rd8(c, c.eax + 129) & 0x7F) == marked_terrain || (rd8(c, c.eax) & 0x7F) == marked_terrain)
      return Step::choose_j;
    return Step::choose_h;
  }();

  Step step = s;
  while (!is_choice(step)) {
    // Leaves without guest_return and without storing a pointer mode, since an unwound call has
    // already given up this frame.
    if (step == Step::unwound) return;
    step = run_step(f, step);
  }
  // For example choose_g is six past choose_a and selects kind 4, image 44 and offsets -5 and -11.
  const ChoiceValues& v = choice_values[static_cast<u32>(step) - static_cast<u32>(Step::choose_a)];
  put(c, L::display_live_flag, u8{1});
  put(c, L::pointer_mode, v.kind);
  put(c, L::pointer_image, v.image);
  put(c, L::screen_word_4d67d6, static_cast<u16>(v.offset_x));
  put(c, L::screen_word_4d67d8, static_cast<u16>(v.offset_y));
  // Called last, after the mode, image and offsets are in place, so the preview runs with this
  // frame's choice already stored.
  if (v.route_preview) GUEST_CALL(c, L::preview_route_to_pointer, at(preview));
  recomp::guest_return(c);
}

}  // namespace kolv
