// An object's step class: the index of its step counter reload and of the
// per-class record that three of its pointers name.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr i8 last_class = 12;
inline constexpr u8 class_step = 3;
inline constexpr u32 class_record_fields[] = {32, 166, 178};
inline constexpr u32 record_looked_up = 32;  // u32 of the class's record

// The shared steps, from AL.
template <class L>
void set_class(CpuState& c) {
  const u32 o = c.ebp;
  c.eax = recomp::al(c);
  if (static_cast<i8>(recomp::al(c)) > last_class) {
    if constexpr (L::is_dos) {
      // The game's answer to a class out of range: a division by zero.
      recomp::set_bx(c, 0);
      recomp::divide_u16(c, recomp::bx(c));
    } else {
      c.eax = last_class;
    }
  }
  const u8 step_class = recomp::al(c);
  if (rd8(c, o + MoveField::step_class) == step_class) return recomp::guest_return(c);
  wr8(c, o + MoveField::step_class, step_class);
  const auto signed_class = static_cast<i8>(step_class);
  const u32 index = signed_class < 0 ? 0 : signed_class > last_class ? last_class : step_class;
  c.eax = rd32(c, L::step_class_records + 4 * index);
  if (c.ebx != 0) {
    for (const u32 field : class_record_fields) wr32(c, o + field, c.eax);
  } else {
    c.esi = rd32(c, c.eax + record_looked_up);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void set_object_step_class(CpuState& c) {
  recomp::function_entry(c, L::set_object_step_class);
  if constexpr (!L::is_dos) {
    // The setting moves the class by 3 either way, or leaves it.
    const u8 setting = get(c, L::setting_pair_select) == 0 ? get(c, L::setting_pair_first)
                                                             : get(c, L::setting_pair_second);
    if (setting == 2) {
      recomp::set_al(c, recomp::al(c) + class_step);
    } else if (setting != 1) {
      recomp::set_al(c, recomp::al(c) - class_step);
      if ((recomp::al(c) & 0x80) != 0) c.eax = 0;
    }
  }
  set_class<L>(c);
}

KOLV_FOR_BOTH_RELEASES(set_object_step_class)

}  // namespace kolv
