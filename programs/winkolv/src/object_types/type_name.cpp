// The picture of the panel's type under its type section. On the way the
// name of the type in question is rewritten once: "Flamer..." becomes
// "Pyros".
#include "object_types/type_name.h"

#include "object_types/panel_drawing.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 name_text_offset_for_panel = 20;
constexpr u32 old_name_start = 0x6d616c46;  // "Flam"
constexpr u16 old_name_end = 0x7265;        // "er"
constexpr u32 new_name_start = 0x6f727950;  // "Pyro"
constexpr u8 new_name_end = 0x73;           // "s"

// The rewrite of the name at `record`, in place, when it begins "Flamer".
void rewrite_type_name(CpuState& c, u32 record) {
  const u32 name = record + ObjectTypeRecord::name;
  if (rd32(c, name) != old_name_start || rd16(c, name + 4) != old_name_end) return;
  wr32(c, name, new_name_start);
  wr8(c, name + 4, new_name_end);
  wr8(c, name + 5, 0);
}

}  // namespace

template <class L>
void draw_panel_type_name(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_type_name;
  recomp::function_entry(c, self);
  const u32 x = c.eax, y = c.ebx, subject = c.ebp;
  const u8 head = rd8(c, subject + StructureRecord::waiting);
  const u8 producing = rd8(c, subject + StructureRecord::producing);
  const u8 named = head != no_type ? head : producing != no_type ? producing : get(c, L::panel_object_type);
  const u32 record = type_record_address<L>(c, named);
  put(c, L::name_text_offset, name_text_offset_for_panel);
  rewrite_type_name(c, record);
  c.eax = get(c, L::panel_object_type);
  if (get(c, L::panel_waiting_flag) != 0) recomp::set_al(c, head);
  GUEST_CALL(c, L::look_up_panel_kind_picture, return_point(self, 1));
  if (!draw_screen_image<L>(c, return_point(self, 2), get(c, L::panel_picture), x + 3, y + 62)) return;
  c.eax = x, c.ebx = y, c.ebp = subject;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_panel_type_name)

}  // namespace kolv
