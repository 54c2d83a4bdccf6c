// The choice of the production type: the panel's arrows step the offered
// type through the list of the panel's types and skip those the structure
// may not build.
#include "object_types/kind_choice.h"

#include <initializer_list>

#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 kind_scan_length = 21;  // the list's 20 types and the byte behind them
constexpr u32 kinds_in_use = 17;
constexpr u32 kinds_in_use_short = 16;  // linked play; the Windows release's later levels too
constexpr i8 short_list_level = 21;
constexpr u32 most_steps = 32;
constexpr u8 highlight_frames = 3;

// The classes each structure type may build, one bit per class.
constexpr u32 classes(std::initializer_list<u32> list) {
  u32 mask = 0;
  for (const u32 k : list) mask |= 1u << k;
  return mask;
}
constexpr u32 type1_classes = classes({1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
constexpr u32 type2_classes = classes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18});
constexpr u32 other_classes = classes({0, 2, 3, 4, 5, 6, 15, 16, 17, 18});

bool in_classes(u32 mask, u8 type_class) { return type_class < 32 && (mask >> type_class & 1) != 0; }

// The number of list positions in use.
template <class L>
u32 kind_limit(CpuState& c) {
  if (get(c, L::linked_game_flag) != 0) return kinds_in_use_short;
  if constexpr (!L::is_dos) {
    if (static_cast<i8>(get(c, L::current_level_number)) >= short_list_level) return kinds_in_use_short;
  }
  return kinds_in_use;
}

// The position of type `t` (255 searched as 0) in the scanned bytes of the
// list: the first equal byte, or -1.
template <class L>
i32 kind_position(CpuState& c, u8 t) {
  const u8 wanted = t == no_type ? 0 : t;
  for (u32 i = 0; i < kind_scan_length; ++i)
    if (rd8(c, L::panel_kind_list + i) == wanted) return static_cast<i32>(i);
  return -1;
}

template <class L>
void take_kind(CpuState& c, u32 position) {
  put(c, L::panel_picture, rd16(c, L::panel_picture_list + 2 * position));
  put(c, L::panel_object_type, rd8(c, L::panel_kind_list + position));
}

// One step through the list, forward or back; the event log records it.
template <class L, bool forward>
void step_panel_kind(CpuState& c, recomp::Routine self, recomp::Routine log_step) {
  recomp::function_entry(c, self);
  GUEST_CALL(c, log_step, return_point(self, 1));
  const i32 i = kind_position<L>(c, get(c, L::panel_object_type));
  const u32 limit = kind_limit<L>(c);
  u32 n;
  if constexpr (forward) {
    n = static_cast<u32>(i + 1);
    if (n >= limit) n = 0;
  } else {
    n = i >= 1 && i != 20 ? static_cast<u32>(i - 1) : limit - 1;
  }
  take_kind<L>(c, n);
  recomp::guest_return(c);
}

// Whether the structure at EBP may build the panel's type.
template <class L>
bool kind_allowed(CpuState& c, u32 threshold_offset, u32 class_mask) {
  const u32 record = type_record_address<L>(c, get(c, L::panel_object_type));
  const u8 threshold = rd8(c, record + threshold_offset);
  if (threshold == 0) return false;
  if (static_cast<i32>(threshold * 1000u) > static_cast<i32>(rd32(c, c.ebp + StructureRecord::value))) return false;
  if (rd8(c, record + ObjectTypeRecord::defined) == 0) return false;
  if (rd16(c, record + ObjectTypeRecord::part_list) == 0xFFFF) return false;
  return in_classes(class_mask, type_record_class<L>(c, record));
}

// Steps until the structure may build the type, at most 32 times; after 32
// refusals the type reached stays.
template <class L>
void choose_kind(CpuState& c, recomp::Routine self, recomp::Routine step, u32 threshold_offset, u32 class_mask) {
  recomp::function_entry(c, self);
  for (c.ecx = most_steps;; recomp::service_check(c)) {
    const u32 ecx = c.ecx;
    GUEST_CALL(c, step, return_point(self, 1));
    c.ecx = ecx;
    if (kind_allowed<L>(c, threshold_offset, class_mask)) break;
    if (--c.ecx == 0) break;
  }
  recomp::guest_return(c);
}

// An arrow: refused while the panel closes, while a main button is lit, or
// while the structure produces.
template <class L, bool up>
void press_panel_arrow(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  if (get(c, L::panel_close_countdown) != 0 || get(c, L::second_button_highlight) != 0 ||
      get(c, L::main_button_highlight) != 0)
    return recomp::guest_return(c);
  c.ebp = get(c, L::panel_subject);
  if (rd8(c, c.ebp + StructureRecord::producing) != no_type) return recomp::guest_return(c);
  put(c, up ? L::up_arrow_highlight : L::down_arrow_highlight, highlight_frames);
  recomp::Routine chooser;
  switch (rd8(c, c.ebp + StructureRecord::type_index)) {
    case 1: chooser = up ? L::choose_next_kind_type1 : L::choose_previous_kind_type1; break;
    case 2: chooser = up ? L::choose_next_kind_type2 : L::choose_previous_kind_type2; break;
    default: chooser = up ? L::choose_next_kind_other : L::choose_previous_kind_other; break;
  }
  GUEST_CALL(c, chooser, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void step_panel_kind_forward(CpuState& c) {
  step_panel_kind<L, true>(c, L::step_panel_kind_forward, L::log_event_code125);
}

template <class L>
void step_panel_kind_back(CpuState& c) {
  step_panel_kind<L, false>(c, L::step_panel_kind_back, L::log_event_code124);
}

// A type outside the list's 20 entries names no picture: the picture stays.
template <class L>
void look_up_panel_kind_picture(CpuState& c) {
  recomp::function_entry(c, L::look_up_panel_kind_picture);
  const i32 i = kind_position<L>(c, recomp::al(c));
  if (i >= 0 && i < 20) put(c, L::panel_picture, rd16(c, L::panel_picture_list + 2 * static_cast<u32>(i)));
  recomp::guest_return(c);
}

template <class L>
void choose_next_kind_type1(CpuState& c) {
  choose_kind<L>(c, L::choose_next_kind_type1, L::step_panel_kind_forward, ObjectTypeRecord::threshold_type1,
                 type1_classes);
}

template <class L>
void choose_previous_kind_type1(CpuState& c) {
  choose_kind<L>(c, L::choose_previous_kind_type1, L::step_panel_kind_back, ObjectTypeRecord::threshold_type1,
                 type1_classes);
}

template <class L>
void choose_next_kind_type2(CpuState& c) {
  choose_kind<L>(c, L::choose_next_kind_type2, L::step_panel_kind_forward, ObjectTypeRecord::threshold_type2,
                 type2_classes);
}

template <class L>
void choose_previous_kind_type2(CpuState& c) {
  choose_kind<L>(c, L::choose_previous_kind_type2, L::step_panel_kind_back, ObjectTypeRecord::threshold_type2,
                 type2_classes);
}

template <class L>
void choose_next_kind_other(CpuState& c) {
  choose_kind<L>(c, L::choose_next_kind_other, L::step_panel_kind_forward, ObjectTypeRecord::threshold_other,
                 other_classes);
}

template <class L>
void choose_previous_kind_other(CpuState& c) {
  choose_kind<L>(c, L::choose_previous_kind_other, L::step_panel_kind_back, ObjectTypeRecord::threshold_other,
                 other_classes);
}

template <class L>
void press_panel_up_arrow(CpuState& c) {
  press_panel_arrow<L, true>(c, L::press_panel_up_arrow);
}

template <class L>
void press_panel_down_arrow(CpuState& c) {
  press_panel_arrow<L, false>(c, L::press_panel_down_arrow);
}

KOLV_FOR_BOTH_RELEASES(step_panel_kind_forward)
KOLV_FOR_BOTH_RELEASES(step_panel_kind_back)
KOLV_FOR_BOTH_RELEASES(look_up_panel_kind_picture)
KOLV_FOR_BOTH_RELEASES(choose_next_kind_type1)
KOLV_FOR_BOTH_RELEASES(choose_previous_kind_type1)
KOLV_FOR_BOTH_RELEASES(choose_next_kind_type2)
KOLV_FOR_BOTH_RELEASES(choose_previous_kind_type2)
KOLV_FOR_BOTH_RELEASES(choose_next_kind_other)
KOLV_FOR_BOTH_RELEASES(choose_previous_kind_other)
KOLV_FOR_BOTH_RELEASES(press_panel_up_arrow)
KOLV_FOR_BOTH_RELEASES(press_panel_down_arrow)

}  // namespace kolv
