// A plate is 7 full panel rows (84 dwords) in low resolution, 14 (336
// dwords) in high resolution, copied in one run to the plate's place in the
// side-panel picture. Picture 45 is the blank plate.
#include "level_graphics/subject_plate.h"

#include "cpu/instructions.h"
#include "level_graphics/dword_runs.h"
#include "level_graphics/level_graphics.h"
#include "level_graphics/panel_copy.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 blank_plate_picture = 45;
constexpr i32 blank_plate_shown = -2;
constexpr u8 refresh_twice = 3;
constexpr u32 other_code_plate = 87;

// The codes in the order they are tested, first character in the low byte.
struct PlateCode {
  u16 code;
  u32 picture;
};
constexpr PlateCode plate_codes[] = {
    {0x7950, 82},  // "Py"
    {0x614C, 83},  // "La"
    {0x6F54, 84},  // "To"
    {0x7350, 85},  // "Ps"
    {0x6E53, 86},  // "Sn"
    {0x7247, 81},  // "Gr"
};

template <class L>
u32 plate_dwords(CpuState& c) {
  return get(c, L::high_resolution_flag) != 0 ? 336 : 84;
}

template <class L>
u32 plate_place(CpuState& c) {
  return get(c, L::side_panel_picture) + get(c, L::subject_plate_offset);
}

template <class L>
void mark_plate(CpuState& c) {
  recomp::wr8(c, L::panel_refresh_counters + panel_area::subject_plate, refresh_twice);
}

}  // namespace

template <class L>
void draw_subject_plate(CpuState& c) {
  constexpr recomp::Routine self = L::draw_subject_plate;
  recomp::function_entry(c, self);
  recomp::set_al(c, rd8(c, L::panel_subject_info));
  if (recomp::al(c) != 0) {
    c.esi = get(c, L::panel_subject_code);
    recomp::set_dx(c, rd16(c, c.esi));
    if (recomp::dl(c) != 0) {
      const u16 code = static_cast<u16>(c.edx);
      c.eax = other_code_plate;
      for (const PlateCode& p : plate_codes)
        if (code == p.code) {
          c.eax = p.picture;
          break;
        }
      if (get(c, L::shown_subject_plate) == static_cast<i32>(c.eax)) return recomp::guest_return(c);
      put(c, L::shown_subject_plate, static_cast<i32>(c.eax));
      mark_plate<L>(c);
      c.esi = picture_address(c, get(c, L::level_graphics_file), c.eax);
      c.edi = plate_place<L>(c);
      move_dwords(c, plate_dwords<L>(c));
      return recomp::guest_return(c);
    }
  }
  c.eax = static_cast<u32>(blank_plate_shown);
  if (get(c, L::shown_subject_plate) == blank_plate_shown) {
    recomp::service_check(c);
    return recomp::guest_return(c);
  }
  put(c, L::shown_subject_plate, blank_plate_shown);
  GUEST_CALL(c, L::draw_blank_subject_plate, return_point(self, 1));
  mark_plate<L>(c);
  recomp::guest_return(c);
}

// Picture 45 as the plate: EAX = its data, ESI and EDI just past the copy.
template <class L>
void draw_blank_subject_plate(CpuState& c) {
  recomp::function_entry(c, L::draw_blank_subject_plate);
  c.eax = blank_plate_picture;
  c.esi = picture_address(c, get(c, L::level_graphics_file), c.eax);
  c.edi = plate_place<L>(c);
  c.eax = c.esi;
  move_dwords(c, plate_dwords<L>(c));
  recomp::guest_return(c);
}

// Entered one byte into the load of the level graphics file's address: the
// bytes there XOR that address into EAX, and the plate's picture is taken
// by that index through the entering ESI's table, then copied; the plate
// drawn last and the refresh count stay as they are.
void subject_plate_inside_load(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::subject_plate_inside_load);
  c.eax ^= L::level_graphics_file.address;
  recomp::set_logic_flags(c, c.eax, 4);
  c.esi = get(c, L::level_graphics_file) + recomp::rd32(c, c.esi + 8 * c.eax + 4);
  c.edi = plate_place<L>(c);
  move_dwords(c, plate_dwords<L>(c));
  recomp::guest_return(c);
}

template <const recomp::Routine& self, u32 moves>
void plate_copy_tail(CpuState& c) {
  recomp::function_entry(c, self);
  move_dwords(c, moves);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_subject_plate)
KOLV_FOR_BOTH_RELEASES(draw_blank_subject_plate)

template void plate_copy_tail<Dos::subject_plate_high_run_120, 120>(CpuState&);
template void plate_copy_tail<Dos::subject_plate_high_run_119, 119>(CpuState&);
template void plate_copy_tail<Dos::subject_plate_high_run_118, 118>(CpuState&);
template void plate_copy_tail<Dos::subject_plate_high_run_117, 117>(CpuState&);
template void plate_copy_tail<Dos::subject_plate_low_run_43, 43>(CpuState&);
template void plate_copy_tail<Win::blank_plate_high_run_309, 309>(CpuState&);

}  // namespace kolv
