// The pointer image of the object the local side is placing, drawn under the
// pointer or on the slot under it with the site tests' outcome, and the grid
// of markers on the cells round the pointer that would take the object.
#include <utility>

#include "display_driver/driver.h"
#include "level_loading/placement.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Rounds a coordinate down to its 16-pixel cell and drops everything above bit 15, so 350 becomes
// 336.
constexpr u32 tile_mask = 0xFFF0;
constexpr u16 refusal_image = 8;
constexpr u32 refusal_offset = 8;        // from the slot position, or up and left of the pointer cell
constexpr u32 pointer_image_offset = 16;  // the image's corner up and left of the pointer cell
constexpr u32 unshifted_image_inset = 4;  // less for the unshifted kind
constexpr u32 box_inset = 4;              // the slot's occupancy boxes
constexpr u8 grid_shown_by_option = 0x20;
constexpr u32 grid_option = 0x10;  // option_flags (Windows)
constexpr u32 grid_cells = 4;
constexpr u32 grid_step = 16;
constexpr u32 grid_reach = 32;  // the grid starts two cells left of and above the pointer cell
constexpr u16 grid_spacing_word = 8;
constexpr i8 grid_phase_end = 4;  // the grid is drawn while the mode cycle is below this
constexpr u16 grid_marker_dos = 1255, grid_marker_win = 1266;
constexpr u32 kind_offset_record = 32;  // placement_kind_offsets: one record per kind from 4

// Reads four bytes at the field's address, not the field's own width. The cell computation masks
// its sum with tile_mask, so only the low 16 bits count there.
template <class L>
u32 camera_x32(CpuState& c) {
  return rd32(c, L::camera_x.address);
}
template <class L>
u32 camera_y32(CpuState& c) {
  return rd32(c, L::camera_y.address);
}

// The start slot (1-4) whose corner is the local side's slot area.
constexpr u32 slot_of_side[4] = {2, 1, 3, 4};
constexpr u32 shared_start_slot = 2;

// Slots count from 1 and each entry is four bytes, x in the first word and y in the second: slot 2
// lies 4 bytes into the table.
template <class L>
u32 start_slot(u32 slot) {
  return L::start_positions + 4 * (slot - 1);
}

// The map cell under the pointer, stored in the grid record.
template <class L>
void pointer_cell(CpuState& c, u32& qx, u32& qy) {
  // The pointer position comes from one of two pairs of variables, but both take the same path:
  // add the camera, then round down. With the pointer at 100 and the camera at 250 the cell is
  // 336.
  const bool in_view = get(c, L::pointer_in_view) != 0;
  const u32 px = in_view ? get(c, L::view_pointer_x) : get(c, L::mouse_x);
  const u32 py = in_view ? get(c, L::view_pointer_y) : get(c, L::mouse_y);
  qx = (px + camera_x32<L>(c)) & tile_mask;
  qy = (py + camera_y32<L>(c)) & tile_mask;
  wr16(c, L::placement_grid_record + PlacementGrid::pointer_x, qx);
  wr16(c, L::placement_grid_record + PlacementGrid::pointer_y, qy);
}

// Draws image CX at the view point AX, BX through the render driver.
template <class L>
[[nodiscard]] bool draw_image(CpuState& c, u32 return_address) {
  // On false the callers return at once and leave the guest stack as it stands, so no pop may come
  // between this call and the test of its result.
  return call_slot<L>(c, slot::draw_image, return_address);
}

// The steps of the pointer image in their order; each call site's number.
enum Site : u32 {
  // The numbers feed return_point, so they start at 1 and follow the order of the calls; inserting
  // a name in the middle renumbers every later call site.
  type_handler = 1,
  slot_area_test,
  slot_choice,
  slot_image,
  slot_circle,
  slot_region,
  slot_objects,
  slot_items,
  slot_refusal_image,
  free_image,
  free_circle,
  free_site,
  free_structures,
  free_terrain,
  free_refusal_image,
};

}  // namespace

// Finds the pointer's cell, then takes one of two branches: inside the slot area the image snaps
// to a slot, elsewhere it follows the pointer. Both draw the image first and test the site
// afterwards, so a refused site shows the image with the refusal image over it. The outcome stays
// in placement_result_x and placement_result_y, with x = 0xFFFF for a refusal.
template <class L>
void update_placement_pointer(CpuState& c) {
  recomp::function_entry(c, L::update_placement_pointer);
  const auto at = [](Site site) { return return_point(L::update_placement_pointer, site); };
  const u8 side = get(c, L::local_player_side);
  const u8 type = rd8(c, L::side_placing_type + side);
  // With nothing to place, the previous placement result is left untouched.
  if ((type & placing_nothing) != 0) return recomp::guest_return(c);
  if constexpr (!L::is_dos) {
    if ((get(c, L::option_flags) & grid_option) != 0) put(c, L::placement_grid_shown, grid_shown_by_option);
  }
  c.eax = side;
  GUEST_CALL(c, L::call_player_type_handler, at(type_handler));

  // Game mode 0 gives all sides start slot 2; otherwise the side picks its own, side 0 taking slot
  // 2 and side 1 slot 1. The mask keeps the index within the four entries.
  const u32 corner = start_slot<L>(get(c, L::game_mode_byte) == 0 ? shared_start_slot : slot_of_side[side & 3]);
  const u16 corner_x = rd16(c, corner), corner_y = rd16(c, corner + 2);
  // slot_position and check_placement_site read this corner, so it must be stored before either
  // runs.
  put(c, L::slot_area_corner_x, corner_x);
  put(c, L::slot_area_corner_y, corner_y);

  const u8 kind = type_record_class<L>(c, type_record_address<L>(c, type));
  c.ecx = rd32(c, L::placement_kind_images + 4u * kind);
  c.edx = kind;

  u32 qx = 0, qy = 0;
  pointer_cell<L>(c, qx, qy);
  // The cell in view coordinates. The two pushes stay below the register frame, and both branches
  // pop them at the end to get this point back.
  const u32 sx = qx - camera_x32<L>(c), sy = qy - camera_y32<L>(c);
  push32(c, sx);
  push32(c, sy);
  c.eax = sx - pointer_image_offset;
  c.ebx = sy - pointer_image_offset;
  // A second copy of the kind: check_placement_site overwrites placement_kind from DL but leaves
  // this one alone.
  put(c, L::pointer_placement_kind, kind);
  // The image's corner is 16 pixels up and left of the cell, but only 12 for this kind.
  if (kind == unshifted_placement_kind) {
    c.eax += unshifted_image_inset;
    c.ebx += unshifted_image_inset;
  }
  put(c, L::placement_kind, kind);
  put(c, L::placement_image, recomp::cx(c));
  c.esi = qx;
  c.edi = qy;
  // Saves the image's view corner in EAX and EBX, which the branch outside the slot area needs
  // again after the rectangle test has used the registers.
  recomp::push_all_registers(c);  // the pointer frame
  c.eax = corner_x;
  c.ebx = corner_y;
  // The height here is 160, while check_placement_site uses 144, so the lowest 16 pixels still
  // lead to the slot branch.
  c.ecx = corner_x + slot_area_width;
  c.edx = corner_y + slot_area_pointer_height;
  GUEST_CALL(c, L::point_in_rectangle, at(slot_area_test));

  if (c.cf) {
    // On the slot under the pointer.
    recomp::set_ax(c, qx - corner_x);
    // The choice works from the offset to the area's corner: (80, 48) is the right column and
    // middle row, slot 4.
    recomp::set_bx(c, qy - corner_y);
    GUEST_CALL(c, L::select_placement_slot, at(slot_choice));
    const u16 slot = recomp::cx(c);
    put(c, L::working_point_z, slot);
    u16 px = 0, py = 0;
    slot_position<L>(c, slot, px, py);
    recomp::set_cx(c, get(c, L::placement_image));
    const u8 pointer_kind = get(c, L::pointer_placement_kind);
    // Kinds 4 to 6 have a further shift, one 32-byte record each: kind 5 reads its x at byte 32
    // and its y at byte 34. The shift is made before the draw and the tests, so all of them use
    // the moved position.
    if (pointer_kind >= 4 && pointer_kind <= 6) {
      const u32 shift = L::placement_kind_offsets + kind_offset_record * (pointer_kind - 4u);
      px = static_cast<u16>(px + rd16(c, shift));
      py = static_cast<u16>(py + rd16(c, shift + 2));
    }
    c.eax = px;
    c.ebx = py;
    push32(c, c.eax);
    push32(c, c.ebx);
    c.eax -= camera_x32<L>(c);
    c.ebx -= camera_y32<L>(c);
    if (!draw_image<L>(c, at(slot_image))) return;
    c.ebx = pop32(c);
    c.eax = pop32(c);
    // Stored before the tests: a success returns these values, and a refusal overwrites x alone.
    put(c, L::placement_result_x, px);
    put(c, L::placement_result_y, py);
    if constexpr (!L::is_dos) GUEST_CALL(c, L::draw_side_type_range_circle, at(slot_circle));

    // Expects the pointer frame on top of the stack with the view point beneath it. Callers that
    // have pushed more must pop it first.
    const auto refuse = [&c, &at, px, py] {
      c.ecx = refusal_image;
      c.eax = px + refusal_offset - camera_x32<L>(c);
      c.ebx = py + refusal_offset - camera_y32<L>(c);
      if (!draw_image<L>(c, at(slot_refusal_image))) return;
      put(c, L::placement_result_x, no_placement_site);
      recomp::pop_all_registers(c);
      c.ebx = pop32(c);
      c.eax = pop32(c);
      c.cf = 1;
      recomp::guest_return(c);
    };
    push32(c, c.eax);
    push32(c, c.ebx);
    push32(c, c.esi);
    c.eax = px & tile_mask;
    c.ebx = py & tile_mask;
    GUEST_CALL(c, L::find_region_at_point, at(slot_region));
    // The region comes back in ESI, which is compared before the pop restores the caller's value.
    const bool own_region = c.esi == rd32(c, L::side_placing_region + 4u * get(c, L::local_player_side));
    c.esi = pop32(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
    if (!own_region) {
      refuse();
      return;
    }
    // This frame lies over the pointer frame, so a hit pops it before calling refuse, and a
    // success pops both.
    recomp::push_all_registers(c);  // the slot frame
    for (const auto& [test, site] : {std::pair{L::object_in_box, slot_objects},
                                    std::pair{L::find_map_item_touching_tile_square, slot_items}}) {
      push32(c, c.eax);
      push32(c, c.ebx);
      push32(c, c.ebp);
      recomp::set_ax(c, px + box_inset);
      recomp::set_bx(c, py + box_inset);
      GUEST_CALL(c, test, at(site));
      c.ebp = pop32(c);
      c.ebx = pop32(c);
      c.eax = pop32(c);
      if (c.cf) {
        recomp::pop_all_registers(c);
        refuse();
        return;
      }
    }
    recomp::pop_all_registers(c);
    recomp::pop_all_registers(c);
    c.ebx = pop32(c);
    c.eax = pop32(c);
    // Only the low halves are replaced by the slot's map position; CF clear tells the caller that
    // the slot is accepted.
    recomp::set_ax(c, get(c, L::placement_result_x));
    recomp::set_bx(c, get(c, L::placement_result_y));
    c.cf = 0;
    return recomp::guest_return(c);
  }

  // Anywhere else: the image under the pointer, and the site tests there.
  recomp::pop_all_registers(c);
  push32(c, c.eax);
  push32(c, c.ebx);
  recomp::set_cx(c, get(c, L::placement_image));
  if (!draw_image<L>(c, at(free_image))) return;
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // Back from view to map coordinates, which the range circle and the site test take.
  c.eax += camera_x32<L>(c);
  c.ebx += camera_y32<L>(c);
  if constexpr (!L::is_dos) GUEST_CALL(c, L::draw_side_type_range_circle, at(free_circle));
  put(c, L::placement_result_x, recomp::ax(c));
  put(c, L::placement_result_y, recomp::bx(c));
  recomp::set_cx(c, get(c, L::placement_image));
  recomp::set_dl(c, kind);
  // The site test rounds the corner down to a cell: 324 becomes 320. It can also refuse beside the
  // slot area: with the area from x = 100 to 244 and the pointer cell at 256, the corner 240 still
  // falls inside when the rows match.
  GUEST_CALL(c, L::check_placement_site, at(free_site));
  // These pops fetch the view point pushed at the start and leave CF as the site test set it.
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // Needs the view point of the pointer cell in EAX and EBX, so each test restores both before
  // this runs.
  const auto refuse = [&c, &at] {
    c.ecx = refusal_image;
    c.eax -= refusal_offset;
    c.ebx -= refusal_offset;
    CALL_SLOT(L, c, slot::draw_image, at(free_refusal_image));
    put(c, L::placement_result_x, no_placement_site);
    recomp::guest_return(c);
  };
  if (c.cf) return refuse();
  for (const auto& [test, site] :
       {std::pair{L::structure_in_box, free_structures}, std::pair{L::probe_footprint, free_terrain}}) {
    // probe_footprint works from this table pointer, so it is set just before that call.
    if (site == free_terrain) put(c, L::probe_terrain_table, L::placement_terrain_table);
    push32(c, c.eax);
    push32(c, c.ebx);
    c.eax = get(c, L::placement_result_x);
    c.ebx = get(c, L::placement_result_y);
    GUEST_CALL(c, test, at(site));
    c.ebx = pop32(c);
    c.eax = pop32(c);
    if (c.cf) return refuse();
  }
  recomp::guest_return(c);
}

// Tries the 4 by 4 cells round the pointer with check_placement_site and draws a marker on each
// that passes. CH counts the rows and CL the columns. The pointer's own placement result is kept
// across the tests.
template <class L>
void draw_placement_grid(CpuState& c) {
  constexpr recomp::Routine self = L::draw_placement_grid;
  recomp::function_entry(c, self);
  // The phase is compared as a signed byte: 0 to 3 draw, 4 to 127 do not.
  if (get(c, L::placement_grid_shown) == 0 || static_cast<i8>(get(c, L::anim_phase_8)) >= grid_phase_end)
    return recomp::guest_return(c);
  u32 qx = 0, qy = 0;
  pointer_cell<L>(c, qx, qy);
  // Nothing round the pointer while it stands in the shared slot area.
  const u32 corner = start_slot<L>(shared_start_slot);
  // All four edges count as inside, unlike a half-open box: with a corner at x = 100, a cell at
  // 244 still suppresses the grid.
  const i32 x2 = rd16(c, corner), y2 = rd16(c, corner + 2);
  const i32 sqx = static_cast<i32>(qx), sqy = static_cast<i32>(qy);
  if (x2 <= sqx && sqx <= x2 + static_cast<i32>(slot_area_width) && y2 <= sqy &&
      sqy <= y2 + static_cast<i32>(slot_area_pointer_height))
    return recomp::guest_return(c);

  c.eax = qx - camera_x32<L>(c);
  c.ebx = qy - camera_y32<L>(c);
  // A pointer cell at view x 96 gives columns at 64, 80, 96 and 112, so the grid reaches two cells
  // to the left but only one to the right.
  recomp::set_ax(c, recomp::ax(c) - grid_reach);
  recomp::set_bx(c, recomp::bx(c) - grid_reach);
  const u32 grid = L::placement_grid_record;
  wr16(c, grid + PlacementGrid::view_x, recomp::ax(c));
  wr16(c, grid + PlacementGrid::view_y, recomp::bx(c));
  wr16(c, grid + PlacementGrid::spacing, grid_spacing_word);
  wr8(c, grid + PlacementGrid::cells, grid_cells);
  wr8(c, grid + PlacementGrid::marker_drawn, 0);
  // Each row reloads AX from here, since the column loop moves AX along.
  put(c, L::grid_row_x, recomp::ax(c));
  recomp::set_ch(c, grid_cells);
  constexpr u16 marker = L::is_dos ? grid_marker_dos : grid_marker_win;
  for (;;) {
    recomp::set_ax(c, get(c, L::grid_row_x));
    recomp::set_cl(c, grid_cells);
    for (;;) {
      recomp::push_all_registers(c);
      // The loop runs in view coordinates for drawing; the site test needs map coordinates, so the
      // camera is added inside the saved frame.
      recomp::set_ax(c, recomp::ax(c) + get(c, L::camera_x));
      recomp::set_bx(c, recomp::bx(c) + get(c, L::camera_y));
      // The site tests write the result; the grid keeps the pointer's.
      c.esp -= 2;
      wr16(c, c.esp, get(c, L::placement_result_x));
      c.esp -= 2;
      wr16(c, c.esp, get(c, L::placement_result_y));
      GUEST_CALL(c, L::check_placement_site, return_point(self, 1));
      // Restored in reverse order of the pushes, y before x.
      put(c, L::placement_result_y, rd16(c, c.esp));
      c.esp += 2;
      put(c, L::placement_result_x, rd16(c, c.esp));
      c.esp += 2;
      recomp::pop_all_registers(c);
      // CF still holds the site test's answer, as the pop leaves it alone. The second condition
      // keeps markers off cells that passed as part of the slot area, which the early return
      // checks for start slot 2 only.
      if (!c.cf && get(c, L::placement_in_slot_area) == 0) {
        recomp::push_all_registers(c);
        recomp::set_cx(c, marker);
        CALL_SLOT(L, c, slot::draw_image, return_point(self, 2));
        recomp::pop_all_registers(c);
        wr8(c, grid + PlacementGrid::marker_drawn, 1);
      }
      recomp::set_ax(c, recomp::ax(c) + grid_step);
      recomp::set_cl(c, recomp::cl(c) - 1);
      if (recomp::cl(c) == 0) break;
      recomp::service_check(c);
    }
    recomp::set_bx(c, recomp::bx(c) + grid_step);
    recomp::set_ch(c, recomp::ch(c) - 1);
    if (recomp::ch(c) == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_placement_pointer)
KOLV_FOR_BOTH_RELEASES(draw_placement_grid)

}  // namespace kolv
