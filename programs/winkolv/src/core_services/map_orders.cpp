// The map pointer handler's orders for the current object: by its kind and
// mode and by what lies under the pointer (a structure, a map item, a
// flagged map area, plain ground) one of the order routines gets the click,
// and the object and its group get the image of the order.
#include "core_services/map_input_steps.h"
#include "core_services/object_record.h"
#include "object_geometry/structure_record.h"

namespace kolv::map_input {
namespace {

using recomp::pop_all_registers;
using recomp::push_all_registers;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u8 mode_2 = 2;
constexpr u8 kind_code_32 = 32, kind_code_34 = 34, kind_code_36 = 36, kind_code_38 = 38;
// The value of `ObjectRecord::structure_ptr` that holds no target.
constexpr u32 no_target = 8324;
// Written to target_hold whenever enter_structure or go_to_area stores a pointer in structure_ptr;
// release_target writes 0 there again.
constexpr u8 holds_target = 255;
// Tells what structure_ptr points at: set for a map area, clear for a structure. release_target
// needs it to find the right flag byte, so it has to change together with the pointer.
constexpr u8 target_is_area = 0x40;  // flags135
constexpr u8 target_mark = 4;        // flags6 of a structure, flags of an area
// With this pointer image, tile_class ignores the zero flag of the tile test and goes on with its
// later checks.
constexpr u16 any_tile_image = 4;

// The object's queued record; the Windows copy takes the default record for
// a missing one, the DOS copy reads through whatever the pointer holds.
template <class L>
u32 queued_record(CpuState& c, u32 object) {
  const u32 queued = rd32(c, object + ObjectRecord::queued_record);
  // Both 0 and 0xFFFFFFFF count as a missing record here.
  if constexpr (!L::is_dos)
    if (queued == 0 || queued == 0xFFFFFFFFu) return L::default_queued_record;
  return queued;
}

template <class L>
u32 structure_type_record(CpuState& c, u32 structure) {
  return L::structure_type_table + STRUCTURE_TYPE_RECORD_SIZE * rd8(c, structure + StructureRecord::type_index);
}

// The current object's record into EBP and the frame.
template <class L>
bool load_current_object(Frame& f, Site site) {
  GUEST_CALL_OR(f.c, L::current_object_record, at<L>(site), false);
  f.object = f.c.ebp;
  return true;
}

// order_move_current_object, then the image of the object at EBP (as the
// order routine leaves it) and its group, with EAX kept around the image.
template <class L>
Step move_with_image(Frame& f, u32 image, Site move, Site sprite) {
  CpuState& c = f.c;
  GUEST_CALL_OR(c, L::order_move_current_object, at<L>(move), Step::unwound);
  const u32 eax = c.eax;
  recomp::set_ax(c, image);
  GUEST_CALL_OR(c, L::set_group_sprite, at<L>(sprite), Step::unwound);
  c.eax = eax;
  return Step::done;
}

// Loads the record that the later steps read through f.object, then picks a path. Mode 2 is tested
// before the kind, so a kind 36 object in mode 2 goes to mode_1_or_2 here, while target tests the
// kind first and sends the same object to kind_36.
template <class L>
Step current_object(Frame& f) {
  CpuState& c = f.c;
  GUEST_GO_ON_OR(load_current_object<L>(f, Site::order_record), Step::unwound);
  const u32 object = f.object;
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  const u8 announced = rd8(c, object + ObjectRecord::announced_mode);
  if (rd8(c, object + ObjectRecord::mode) == mode_2) return Step::mode_1_or_2;
  // Kind 32 leaves here unless its announced mode is 3 or 15: with 5 it goes straight to
  // pointer_image, with 3 it falls through to ground_test.
  if (kind == kind_code_34 || (kind == kind_code_32 && announced != 3 && announced != 15)) return Step::pointer_image;
  if (kind == kind_code_36) return Step::kind_36;
  if (kind == kind_code_38) return Step::kind_38;
  return Step::ground_test;
}

// Decides whether the point may take an order at all. The tests take the map point in ESI and EDI,
// so both registers are saved first and put back after each call, before the carry flag is acted
// on.
template <class L>
Step ground_test(Frame& f) {
  CpuState& c = f.c;
  const u32 esi = c.esi, edi = c.edi;
  c.esi = get(c, L::pointer_map_x);
  c.edi = get(c, L::pointer_map_y);
  if constexpr (L::is_dos) {
    MAP_INPUT_CALL(f, test_point_in_zone_and_terrain, ground_zone);
    c.esi = esi;
    c.edi = edi;
    return c.cf ? Step::done : Step::queued_structure;
  } else {
    recomp::set_cl(c, get(c, L::local_player_side));
    MAP_INPUT_CALL(f, find_structure_test_windows, ground_structure_test);
    c.esi = esi;
    c.edi = edi;
    if (c.cf) {
      // The test found something at the point; without bit 0 of the map buttons the frame ends
      // here. With it, a full search either yields a structure to take or lets the order go on.
      if (!(get(c, L::map_buttons) & 1)) return Step::done;
      bool hit = false;
      GUEST_GO_ON_OR(find_structure_for_object_windows(f, hit), Step::unwound);
      return hit ? take_structure_windows(f, get(c, L::found_record)) : Step::queued_structure;
    }
    if (get(c, L::link_play_active)) {
      // The zones of every allied side refuse the point too.
      const u32 row = L::alliance_table + 4u * get(c, L::local_player_side);
      // The side's row is four bytes long, so side 2 starts at byte 8 of the table. An entry of
      // 255 names no ally and is skipped; a carry from one ally's zone is enough to end the frame.
      for (u32 side = 0; side < 4; ++side) {
        const u8 ally = rd8(c, row + side);
        if (ally == 255) continue;
        c.esi = get(c, L::pointer_map_x);
        c.edi = get(c, L::pointer_map_y);
        recomp::set_cl(c, ally);
        MAP_INPUT_CALL(f, ally_zone_test_windows, ground_ally_zone);
        c.esi = esi;
        c.edi = edi;
        if (c.cf) return Step::done;
      }
    }
    return Step::queued_structure;
  }
}

// Looks for a structure only when the object is in mode 1 and words 8 and 10 of its queued record
// differ; otherwise the tile decides. A hit skips tile_class altogether.
template <class L>
Step queued_structure(Frame& f) {
  CpuState& c = f.c;
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::queued_map_position), Step::unwound);
  if (rd8(c, f.object + ObjectRecord::mode) == 1) {
    const u32 queued = queued_record<L>(c, f.object);
    if (rd16(c, queued + 8) != rd16(c, queued + 10)) {
      MAP_INPUT_CALL(f, find_structure_at_point_3d, queued_structure_search);
      // The search leaves a side in CL: the local side leads to a move with the structure image,
      // another side to flagged_area.
      if (c.cf) return recomp::cl(c) == get(c, L::local_player_side) ? Step::own_structure : Step::flagged_area;
    }
  }
  return Step::tile_class;
}

// The tile test reads the object from EBP, which earlier calls may have changed, so it is loaded
// from the frame first. A set zero flag turns the click into a plain move, unless the pointer
// image is 4.
template <class L>
Step tile_class(Frame& f) {
  CpuState& c = f.c;
  c.ebp = f.object;
  MAP_INPUT_CALL(f, pointer_tile_class, tile_class_test);
  if (c.zf && get(c, L::pointer_image) != any_tile_image) return Step::pointer_image;
  if constexpr (!L::is_dos) {
    // In a linked game, a structure of the player's own (with the map buttons'
    // bit 2 and no Shift) or of an ally takes no order here.
    push_all_registers(c);
    if (get(c, L::link_play_active) && (get(c, L::map_buttons) & 1)) {
      GUEST_GO_ON_OR(load_map_position<L>(f, Site::tile_map_position), Step::unwound);
      // The probe flag is raised for this one search and lowered before its carry is read.
      put(c, L::structure_probe_flag, 1);
      MAP_INPUT_CALL(f, find_structure_3d_windows, tile_structure);
      put(c, L::structure_probe_flag, 0);
      if (c.cf) {
        c.ebp = get(c, L::found_record);
        const u8 owner = structure_owner(c, c.ebp);
        const u8 local = get(c, L::local_player_side);
        const bool own = owner == local && (get(c, L::map_buttons) & 4) && get(c, L::shift_held) == 0;
        // The ally test looks up the owner in the local side's row: for local side 1 and owner 2,
        // byte 6 of the table must hold 2. The check owner < 4 keeps the index inside the row.
        const bool allied = owner < 4 && owner != local && rd8(c, L::alliance_table + 4u * local + owner) == owner;
        if (own || allied) {
          pop_all_registers(c);
          return Step::done;
        }
      }
    }
    // Every way on from the block has to pop what was pushed, or the guest stack would be off for
    // the following calls; it also brings back the registers the search changed.
    pop_all_registers(c);
  }
  return Step::flagged_area;
}

// The search runs between push and pop so that the order routine gets the registers as they were
// on entry. A flagged area at the point ends the frame; a carry from the order falls back to a
// plain move.
template <class L>
Step flagged_area(Frame& f) {
  CpuState& c = f.c;
  push_all_registers(c);
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::area_map_position), Step::unwound);
  MAP_INPUT_CALL(f, find_flagged_area_at_point, area_search);
  const bool area = c.cf;
  pop_all_registers(c);
  if (area) return Step::done;
  MAP_INPUT_CALL(f, order_current_object_at_pointer, area_order);
  return c.cf ? Step::pointer_image : Step::done;
}

// Without a current object there is nobody to order. Unlike flagged_area and point_order, this
// step doesn't fall back to a plain move when the order routine returns.
template <class L>
Step target(Frame& f) {
  CpuState& c = f.c;
  if (get(c, L::current_object_id) == 0) return Step::done;
  GUEST_GO_ON_OR(load_current_object<L>(f, Site::target_record), Step::unwound);
  const u8 kind = rd8(c, f.object + ObjectRecord::kind);
  const u8 mode = rd8(c, f.object + ObjectRecord::mode);
  if (kind == kind_code_38) return Step::kind_38;
  if (kind == kind_code_36) return Step::kind_36;
  if (mode == 1 || mode == 2) return Step::mode_1_or_2;
  MAP_INPUT_CALL(f, order_current_object_at_pointer, target_order);
  return Step::done;
}

// Loads the record again so that EBP holds it for the order. Pointer mode 6 gives no order.
template <class L>
Step mode_1_or_2(Frame& f) {
  GUEST_GO_ON_OR(load_current_object<L>(f, Site::mode_record), Step::unwound);
  if (pointer_mode_byte<L>(f.c) == 6) return Step::done;
  MAP_INPUT_CALL(f, order_current_object_mode12, mode_order);
  return Step::done;
}

template <class L>
Step own_structure(Frame& f) {
  put(f.c, L::order_mode2_flag, 0);
  return move_with_image<L>(f, L::structure_move_image, Site::own_structure_move, Site::own_structure_sprite);
}

// The end of most paths: unless the pointer shows no order, the current
// object is moved to the point with the image of the move.
template <class L>
Step pointer_image(Frame& f) {
  CpuState& c = f.c;
  const u16 image = get(c, L::pointer_image);
  if (image == 0 || image == L::blocked_pointer_image) return Step::done;
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::image_map_position), Step::unwound);
  MAP_INPUT_CALL(f, is_type_zero_structure_at_point, image_type_zero);
  // Such a structure blocks the move only when the side in CL isn't the local one.
  if (c.cf && recomp::cl(c) != get(c, L::local_player_side)) return Step::done;
  if (pointer_mode_byte<L>(c) == 2) {
    // The flag is 1 only while the move routine runs; the other moves clear it beforehand.
    put(c, L::order_mode2_flag, 1);
    MAP_INPUT_CALL(f, order_move_current_object, image_move);
    put(c, L::order_mode2_flag, 0);
    const u32 eax = c.eax;
    recomp::set_ax(c, L::mode2_move_image);
    MAP_INPUT_CALL(f, set_group_sprite, image_sprite);
    c.eax = eax;
    return Step::done;
  }
  put(c, L::order_mode2_flag, 0);
  return move_with_image<L>(f, L::move_image, Site::image_move, Site::image_sprite);
}

// A structure at the point comes first, a map item second, and a plain move is what remains. The
// registers are pushed on entry, so each path pops them once before it sets up its own result.
template <class L>
Step kind_38(Frame& f) {
  CpuState& c = f.c;
  push_all_registers(c);
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::kind_38_map_position), Step::unwound);
  const u32 point_x = c.eax, point_y = c.ebx;  // the map position
  MAP_INPUT_CALL(f, find_structure_at_point, kind_38_structure);
  if (c.cf) {
    pop_all_registers(c);
    const u32 structure = c.edi = get(c, L::found_record);
    const bool own = (structure_owner(c, structure) & side_mask) == get(c, L::local_player_side);
    // The signed comparison wants the first word above the second: 400 against 250 gives a point
    // order, while equal words or another side's structure give a plain move.
    if (own && static_cast<i16>(rd16(c, structure + StructureRecord::full_condition)) >
                   static_cast<i16>(rd16(c, structure + StructureRecord::active))) {
      wr32(c, f.object + ObjectRecord::structure_ptr, structure);
      const u32 type = structure_type_record<L>(c, structure);
      // The point lies width * 8 - 8 right of the structure's x: with x 320 and width 3 it is 336.
      // The height works the same way for y.
      recomp::set_ax(c, rd16(c, structure + StructureRecord::x) + rd8(c, type + StructureTypeRecord::width) * 8u - 8);
      recomp::set_bx(c, rd16(c, structure + StructureRecord::y) + rd8(c, type + StructureTypeRecord::height) * 8u - 8);
      return Step::point_order;
    }
    put(c, L::order_mode2_flag, 0);
    return move_with_image<L>(f, L::move_image, Site::kind_38_move, Site::kind_38_sprite);
  }
  // A map item near the point is the target instead.
  c.eax = point_x;
  c.ebx = point_y;
  MAP_INPUT_CALL(f, find_map_item_at_point_filtered, kind_38_item);
  put(c, L::map_item_filter, 4);
  // The point is loaded again because the first search may have changed the registers. The filter
  // value 4 holds for the second search only and goes back to 0 below.
  c.eax = point_x;
  c.ebx = point_y;
  MAP_INPUT_CALL(f, find_map_item_of_kind_near_point, kind_38_item_near);
  c.edi = get(c, L::found_map_item);
  put(c, L::map_item_filter, 0);
  if (!c.cf) {
    pop_all_registers(c);
    return Step::pointer_image;
  }
  put(c, L::map_item_target, c.edi);
  pop_all_registers(c);
  // The pop has just overwritten EAX and EBX, and point_order takes its point from AX and BX.
  c.eax = point_x;
  c.ebx = point_y;
  // The target is kept in map_item_target, so the object's pointer is set to hold no structure or
  // area.
  wr32(c, f.object + ObjectRecord::structure_ptr, no_target);
  return Step::point_order;
}

// Expects the point in AX and BX. It is stored with its flag raised for the length of the order
// call, and the flag is lowered before the carry chooses between a plain move and the end.
template <class L>
Step point_order(Frame& f) {
  CpuState& c = f.c;
  put(c, L::order_point_x, recomp::ax(c));
  put(c, L::order_point_y, recomp::bx(c));
  put(c, L::order_point_flag, 1);
  MAP_INPUT_CALL(f, order_current_object_at_pointer, point_order_call);
  put(c, L::order_point_flag, 0);
  return c.cf ? Step::pointer_image : Step::done;
}

// A busy object takes no order. Otherwise the local side's structure is entered, another side's
// releases the target, and with no structure there a flagged area is tried.
template <class L>
Step kind_36(Frame& f) {
  CpuState& c = f.c;
  c.ebp = f.object;
  MAP_INPUT_CALL(f, is_object_busy, kind_36_busy);
  if (c.cf) return Step::done;
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::kind_36_map_position), Step::unwound);
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  MAP_INPUT_CALL(f, find_any_structure_at_point, kind_36_structure);
  if (c.cf) {
    f.structure = get(c, L::found_record);
    u8 owner = structure_owner(c, f.structure);
    if constexpr (L::is_dos) owner &= side_mask;
    return owner == get(c, L::local_player_side) ? Step::enter_structure : Step::release_target;
  }
  GUEST_GO_ON_OR(load_map_position<L>(f, Site::kind_36_area_position), Step::unwound);
  MAP_INPUT_CALL(f, find_flagged_area_at_point, kind_36_area);
  if (!c.cf) return Step::release_target;
  f.area = c.esi;
  put(c, L::area_probe, f.area);
  // An area the object stands in already releases the target instead.
  push_all_registers(c);
  recomp::set_ax(c, rd16(c, f.object + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, f.object + ObjectRecord::y));
  MAP_INPUT_CALL(f, find_flagged_area_at_point, kind_36_own_area);
  // Compared before the pop, which brings back the ESI of the clicked area and would make the two
  // always equal.
  const bool same = get(c, L::area_probe) == c.esi;
  pop_all_registers(c);
  return same ? Step::release_target : Step::go_to_area;
}

// Drops the object's target and lets the click go on as a plain move.
template <class L>
Step release_target(Frame& f) {
  CpuState& c = f.c;
  const u32 object = f.object;
  const u32 held = rd32(c, object + ObjectRecord::structure_ptr);
  if (held != no_target) {
    // The area bit picks the flag byte to clear, so it must be read before it is reset further
    // down. With no target held, no mark is touched.
    const u32 mark = (rd8(c, object + ObjectRecord::flags135) & target_is_area) ? held + MapAreaRecord::flags
                                                                                 : held + StructureRecord::flags6;
    wr8(c, mark, rd8(c, mark) & ~target_mark);
    wr32(c, object + ObjectRecord::structure_ptr, no_target);
  }
  wr8(c, object + ObjectRecord::target_hold, 0);
  wr8(c, object + ObjectRecord::flags135, rd8(c, object + ObjectRecord::flags135) & ~target_is_area);
  return Step::pointer_image;
}

template <class L>
Step enter_structure(Frame& f) {
  CpuState& c = f.c;
  const u32 object = f.object, structure = c.esi = f.structure;
  {
    // The time the object will take: (word 26 - word 28) / the queued
    // record's rate, / 8.
    push_all_registers(c);
    // With words 400 and 240 and a rate byte of 0x50, 160 / 5 is 32 and 32 / 8 is 4, which goes
    // into both estimates. Only the low byte of the result is kept.
    recomp::set_ax(c, rd16(c, structure + StructureRecord::full_condition) - rd16(c, structure + StructureRecord::active));
    c.ebx = queued_record<L>(c, object);
    recomp::set_bx(c, rd8(c, c.ebx + 6) >> 4);
    // The rate is the upper half of the byte, 0 to 15; a rate of 0 counts as 1 to avoid dividing
    // by zero.
    if (recomp::bx(c) == 0) recomp::set_bx(c, 1);
    // DX is the upper half of the dividend, so it must be 0 for the quotient to come from AX
    // alone.
    recomp::set_dx(c, 0);
    recomp::divide_u16(c, recomp::bx(c));
    recomp::set_ax(c, recomp::ax(c) >> 3);
    wr8(c, object + ObjectRecord::time_estimate_b, recomp::al(c));
    wr8(c, object + ObjectRecord::time_estimate_a, recomp::al(c));
    pop_all_registers(c);
  }
  // The new target is a structure, so the area bit must not stay set from an earlier one.
  wr8(c, object + ObjectRecord::flags135, rd8(c, object + ObjectRecord::flags135) & ~target_is_area);
  wr32(c, object + ObjectRecord::structure_ptr, structure);
  wr8(c, object + ObjectRecord::target_hold, holds_target);
  const u32 type = structure_type_record<L>(c, structure);
  recomp::set_ax(c, rd16(c, structure + StructureRecord::x) + rd8(c, type + StructureTypeRecord::entrance_x));
  recomp::set_bx(c, rd16(c, structure + StructureRecord::y) + rd8(c, type + StructureTypeRecord::entrance_y));
  c.ebp = object;
  MAP_INPUT_CALL(f, send_current_object_to_point, enter_structure_send);
  return Step::done;
}

template <class L>
Step go_to_area(Frame& f) {
  CpuState& c = f.c;
  const u32 object = f.object, area = c.esi = f.area;
  wr32(c, object + ObjectRecord::structure_ptr, area);
  wr8(c, object + ObjectRecord::flags135, rd8(c, object + ObjectRecord::flags135) | target_is_area);
  wr8(c, object + ObjectRecord::target_hold, holds_target);
  // Aims at the middle of the area, 8 above it: x 100, width 40, y 200 and height 32 give 120,
  // 208. When the aim word is 0 the point moves to 112, 216.
  u16 x = rd16(c, area + MapAreaRecord::x) + (rd16(c, area + MapAreaRecord::width) >> 1);
  u16 y = rd16(c, area + MapAreaRecord::y) + (rd16(c, area + MapAreaRecord::height) >> 1) - 8;
  if (rd16(c, area + MapAreaRecord::aim) == 0) {
    x -= 8;
    y += 8;
  }
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  c.ebp = object;
  MAP_INPUT_CALL(f, send_current_object_to_point, go_to_area_send);
  return Step::done;
}

}  // namespace

// Maps each order step to its function with the same layout type. A step that isn't listed ends
// the frame.
template <class L>
Step run_order_step(Frame& f, Step step) {
  switch (step) {
    case Step::current_object: return current_object<L>(f);
    case Step::ground_test: return ground_test<L>(f);
    case Step::queued_structure: return queued_structure<L>(f);
    case Step::tile_class: return tile_class<L>(f);
    case Step::flagged_area: return flagged_area<L>(f);
    case Step::target: return target<L>(f);
    case Step::mode_1_or_2: return mode_1_or_2<L>(f);
    case Step::own_structure: return own_structure<L>(f);
    case Step::pointer_image: return pointer_image<L>(f);
    case Step::kind_38: return kind_38<L>(f);
    case Step::point_order: return point_order<L>(f);
    case Step::kind_36: return kind_36<L>(f);
    case Step::release_target: return release_target<L>(f);
    case Step::enter_structure: return enter_structure<L>(f);
    case Step::go_to_area: return go_to_area<L>(f);
    default: return Step::done;
  }
}

// The template bodies are in this file only, so both layouts are instantiated here for callers
// that see just the declaration.
template Step run_order_step<Dos>(Frame&, Step);
template Step run_order_step<Win>(Frame&, Step);

}  // namespace kolv::map_input
