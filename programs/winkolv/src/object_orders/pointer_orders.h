// The order routines of the map pointer handler: each gives one order to
// the current object (or the group it leads), leaves an order marker, makes
// an announcement and ends the selection.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Images the orders put on the ordering object, as the DOS release numbers
// them; the Windows release's are 11 higher.
inline constexpr u16 attack_order_image = 2783;
inline constexpr u16 release_image_offset = 11;
inline constexpr u8 order_marker_frames = 23;
inline constexpr u16 no_structure_link = 8324;

template <class L>
constexpr u16 order_image(u16 dos_image) {
  return L::is_dos ? dos_image : static_cast<u16>(dos_image + release_image_offset);
}

template <class L> void give_attack_order(CpuState& c);
template <class L> void compare_group_strengths(CpuState& c);
template <class L> void give_target_order(CpuState& c);
void give_point_order(CpuState& c);
template <class L> void give_move_order(CpuState& c);
template <class L> void give_move_order_to_point(CpuState& c);
void submit_pointer_order(CpuState& c);
template <class L> void record_order_marker(CpuState& c);

template <class L> void draw_pointer_for_current_object(CpuState& c);
template <class L> void draw_pointer_image(CpuState& c);
template <class L> void call_return_only_routine(CpuState& c);
void last_ordered_object_record(CpuState& c);
void pointer_distance_lookup(CpuState& c);
void discard_argument_handler(CpuState& c);
void run_level_routine_with_table(CpuState& c);

// Steps every pointer order shares, for the routine `self` at its call
// sites `site`, `site + 1`, ...; each returns whether the routine goes on.
// The order's submission with `order_from_pointer` set around it.
template <class L>
[[nodiscard]] bool submit_from_pointer(CpuState& c, recomp::Routine self, u32 site);
// The object under the pointer (two sites): CF clear, EBP its record and
// CL the records still to scan counting it; CF set, none.
template <class L>
[[nodiscard]] bool pick_object_under_pointer(CpuState& c, recomp::Routine self, u32 site);
// `set_group_sprite` with `image` on the object at EBP, EAX kept.
template <class L>
[[nodiscard]] bool put_order_image(CpuState& c, recomp::Routine self, u32 site, u16 image);
// The end of the selection and the finishing hook (two sites).
template <class L>
[[nodiscard]] bool end_selection(CpuState& c, recomp::Routine self, u32 site);

}  // namespace kolv
