// Making a structure, or a bare map point, the information panel's subject:
// the panel starts afresh next to it, offers the type in production and, for
// structure types 2 and 4, takes that type's render parameters.
#include "object_types/subject_selection.h"

#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

constexpr u32 origin_left = 96, origin_up = 48;
constexpr u32 view_point_x = 128, view_point_y = 92;
constexpr u32 view_point_x_high = 256, view_point_y_high_above_middle = 16;
constexpr u32 panel_graphic_mode = 3, panel_graphic_entry = 94;
constexpr u32 cleared_dwords = 5;  // close countdown and the two offset pairs

}  // namespace

template <class L>
void select_info_panel_subject(CpuState& c) {
  constexpr recomp::Routine self = L::select_info_panel_subject;
  recomp::function_entry(c, self);
  const u32 subject = c.ebp;
  const bool marker = subject == no_structure_subject;
  if constexpr (!L::is_dos) {
    if (get(c, L::alert_kind) == L::unit_ready_alert && get(c, L::alert_subject) == subject)
      put(c, L::alert_countdown, 0);
    put(c, L::structure_cycling_flag, 0);
  }
  if (!marker) put(c, L::kept_subject_type, rd8(c, subject + StructureRecord::producing));
  put(c, L::panel_open_delay, 0);
  put(c, L::panel_off_screen_count, 0);
  put(c, L::panel_drag_flag, 0);
  for (u32 k = 0; k < cleared_dwords; ++k) wr32(c, L::panel_close_countdown.address + 4 * k, 0);
  u32 x = c.eax, y = c.ebx;
  if (!marker) {
    x = rd16(c, subject + 0);
    y = rd16(c, subject + 2);
    if constexpr (!L::is_dos) {
      if (get(c, L::view_point_flag) != 0) {
        const bool high = get(c, L::high_resolution_flag) != 0;
        x = high ? view_point_x_high : view_point_x;
        y = high ? (get(c, L::screen_height) >> 1) - view_point_y_high_above_middle : view_point_y;
        x = (x & 0xFFFF0000) | static_cast<u16>(x + get(c, L::camera_x));
        y = (y & 0xFFFF0000) | static_cast<u16>(y + get(c, L::camera_y));
      }
    }
  }
  put(c, L::panel_origin_x, x - origin_left);
  put(c, L::panel_origin_y, y - origin_up);
  GUEST_CALL(c, L::compute_panel_screen_position, return_point(self, 1));
  c.ebp = subject;
  if (marker) return recomp::guest_return(c);
  const u8 structure_type = rd8(c, subject + StructureRecord::type_index);
  const u8 producing = rd8(c, subject + StructureRecord::producing);
  if (structure_type == 1) {
    put(c, L::panel_object_type, producing);
  } else if (structure_type == 2 || structure_type == 4) {
    put(c, L::panel_object_type, producing);
    GUEST_CALL(c, L::copy_panel_block_cleared, return_point(self, 2));
    // A structure with nothing in production names type 255, whose record
    // lies past the table; the type section puts a type in the next frame.
    const u32 record = type_record_address<L>(c, producing);
    put(c, L::current_type_record, record);
    const u8 part = rd8(c, record + ObjectTypeRecord::part_list);
    put(c, L::panel_picture_parameter,
        rd8(c, get(c, L::object_type_data) + static_cast<u16>(part * PART_RECORD_SIZE) + ObjectPartRecord::picture));
    put(c, L::panel_level_parameter, get(c, L::level_parameter_byte));
    c.eax = panel_graphic_mode;
    c.ebx = panel_graphic_entry;
    GUEST_CALL(c, L::select_graphic_set, return_point(self, 3));
    GUEST_CALL(c, L::copy_panel_block, return_point(self, 4));
  }
  c.ebp = subject;
  recomp::guest_return(c);
}

void reset_panel_object_type(CpuState& c) {
  recomp::function_entry(c, Dos::reset_panel_object_type);
  put(c, Dos::panel_object_type, 0);
  put(c, Dos::panel_reset_mark, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(select_info_panel_subject)

}  // namespace kolv
