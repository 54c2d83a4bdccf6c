// The information panel's fixed pictures, drawn through the render driver's
// image slot.
#include "object_types/panel_images.h"

#include "object_types/panel_drawing.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

// Draws the panel's static images at offsets from its top-left corner. PanelCorner keeps the entry
// registers across the drawing calls, while unit_waits and idle read the subject's record to pick
// an image. draw_panel_production_icon and set_panel_queue_flag write panel_waiting_flag, which
// draw_panel_blocked_mark and draw_panel_limit_icon read, so the flag has to match the subject
// before those two run. When a drawing call reports that the routine does not go on, the routine
// leaves at once, without restoring registers or reaching guest_return.
constexpr u16 blocked_mark_image = 8;  // shared by both releases

// The panel's corner and subject, put back on the way out.
struct PanelCorner {
  u32 x, y, subject;
  // Has to be built before the first drawing call, because draw_screen_image puts its own
  // coordinates in EAX and EBX.
  explicit PanelCorner(const CpuState& c) : x(c.eax), y(c.ebx), subject(c.ebp) {}
  void restore(CpuState& c) const { c.eax = x, c.ebx = y, c.ebp = subject; }
};

// Only the first waiting slot is read. That is enough while the list stays packed, as
// drop_head_waiting_unit keeps it by moving the others up.
bool unit_waits(CpuState& c, u32 structure) { return rd8(c, structure + StructureRecord::waiting) != no_type; }
bool idle(CpuState& c, u32 structure) { return rd8(c, structure + StructureRecord::producing) == no_type; }

}  // namespace

template <class L>
void draw_panel_frame(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_frame;
  recomp::function_entry(c, self);
  const PanelCorner p(c);
  if (!draw_screen_image<L>(c, return_point(self, 1), panel_image<L>(4694), p.x, p.y)) return;
  // Drawn second so that it lies over the frame; (6, 22) is also the top-left of the picture area
  // in panel_pointer.cpp's hit rectangles.
  if (!draw_screen_image<L>(c, return_point(self, 2), panel_image<L>(1889), p.x + 6, p.y + 22)) return;
  p.restore(c);
  recomp::guest_return(c);
}

template <class L>
void draw_panel_title(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_title;
  recomp::function_entry(c, self);
  const PanelCorner p(c);
  const u8 structure_type = rd8(c, p.subject + StructureRecord::type_index);
  // Types other than 4 and 2 share 4697. The number is the DOS one until panel_image shifts it:
  // type 2 gives 4696 there and 4707 on Windows.
  const u16 image = structure_type == 4 ? 4695 : structure_type == 2 ? 4696 : 4697;
  if (!draw_screen_image<L>(c, return_point(self, 1), panel_image<L>(image), p.x + 8, p.y + 6)) return;
  p.restore(c);
  recomp::guest_return(c);
}

template <class L>
void set_panel_queue_flag(CpuState& c) {
  recomp::function_entry(c, L::set_panel_queue_flag);
  put(c, L::panel_waiting_flag, unit_waits(c, c.ebp) ? 1 : 0);
  recomp::guest_return(c);
}

template <class L>
void draw_panel_production_icon(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_production_icon;
  recomp::function_entry(c, self);
  const PanelCorner p(c);
  // The flag stays 0 while the base icon is drawn and gets its real value from
  // set_panel_queue_flag afterwards.
  put(c, L::panel_waiting_flag, 0);
  // Waiting unit, idle, producing.
  const auto icon = [&](u16 waiting, u16 idle_image, u16 producing) {
    // A waiting unit outranks production, so a structure that has both shows the waiting image.
    return panel_image<L>(unit_waits(c, p.subject) ? waiting : idle(c, p.subject) ? idle_image : producing);
  };
  if (!draw_screen_image<L>(c, return_point(self, 1), icon(4701, 4699, 4700), p.x + 64, p.y + 19)) return;
  // set_panel_queue_flag takes the structure from EBP, so the subject is reloaded after the
  // drawing call.
  c.ebp = p.subject;
  GUEST_CALL(c, L::set_panel_queue_flag, return_point(self, 2));
  if (blink_phase<L>(c) && !draw_screen_image<L>(c, return_point(self, 3), icon(4714, 4712, 4713), p.x + 64, p.y + 19)) return;
  p.restore(c);
  recomp::guest_return(c);
}

template <class L>
void draw_panel_value_pips(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_value_pips;
  recomp::function_entry(c, self);
  const PanelCorner p(c);
  const i32 value = static_cast<i32>(rd32(c, p.subject + StructureRecord::value));
  struct Pip {
    i32 from;
    u32 dx, dy;
  };
  // A value lights each pip whose threshold it reaches: 3500 draws the 3000, 2000 and 1000 pips,
  // 5000 draws all five, and below 1000 none appear. The 5000 pip comes last because it sits
  // between the other four and goes on top.
  static constexpr Pip pips[] = {{4000, 79, 10}, {3000, 71, 10}, {2000, 79, 5}, {1000, 71, 5}, {5000, 75, 7}};
  u32 site = 1;
  for (const Pip& pip : pips) {
    if (value >= pip.from && !draw_screen_image<L>(c, return_point(self, site), panel_image<L>(4721), p.x + pip.dx, p.y + pip.dy))
      return;
    // Counts skipped pips too, so that each pip keeps its own return point whatever the value.
    ++site;
  }
  p.restore(c);
  recomp::guest_return(c);
}

template <class L>
void draw_panel_buttons(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_buttons;
  recomp::function_entry(c, self);
  const PanelCorner p(c);
  // The pressed image directly follows the normal one, so the result is added to the image number:
  // the second button is 4702, or 4703 while highlighted.
  const auto pressed = [&](recomp::Global<u8> highlight) -> u16 { return get(c, highlight) != 0 ? 1 : 0; };
  const u16 second = panel_image<L>(4702) + pressed(L::second_button_highlight);
  if (!draw_screen_image<L>(c, return_point(self, 1), second, p.x + 67, p.y + 47)) return;
  const u16 main = panel_image<L>(unit_waits(c, p.subject) ? 4718 : 4704) + pressed(L::main_button_highlight);
  if (!draw_screen_image<L>(c, return_point(self, 2), main, p.x + 67, p.y + 62)) return;
  // The arrows depend on production alone; a waiting unit does not hide them.
  if (idle(c, p.subject)) {
    const u16 up = panel_image<L>(4706) + pressed(L::up_arrow_highlight);
    if (!draw_screen_image<L>(c, return_point(self, 3), up, p.x + 50, p.y + 21)) return;
    const u16 down = panel_image<L>(4708) + pressed(L::down_arrow_highlight);
    if (!draw_screen_image<L>(c, return_point(self, 4), down, p.x + 50, p.y + 64)) return;
  }
  p.restore(c);
  recomp::guest_return(c);
}

// Drawn at the panel's stored screen position; nothing while a unit waits.
template <class L>
void draw_panel_blocked_mark(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_blocked_mark;
  recomp::function_entry(c, self);
  if (get(c, L::panel_waiting_flag) == 0) {
    recomp::push_all_registers(c);
    // Image 8 bypasses panel_image, since the Windows shift of 11 must not be applied to it.
    if (!draw_screen_image<L>(c, return_point(self, 1), blocked_mark_image, get(c, L::panel_screen_x) + 20,
                 get(c, L::panel_screen_y) + 34))
      return;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

template <class L>
void draw_panel_limit_icon(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_limit_icon;
  recomp::function_entry(c, self);
  if (get(c, L::panel_waiting_flag) != 0) return recomp::guest_return(c);
  const u32 x = get(c, L::panel_screen_x);
  const u32 y = get(c, L::panel_screen_y);
  // Same offset as the production icon, so this image covers it when drawn afterwards.
  if (!draw_screen_image<L>(c, return_point(self, 1), panel_image<L>(4716), x + 64, y + 19)) return;
  if (blink_phase<L>(c) && !draw_screen_image<L>(c, return_point(self, 2), panel_image<L>(4715), x + 64, y + 19)) return;
  c.eax = x;
  c.ebx = y;
  recomp::guest_return(c);
}

// The template bodies are visible only in this source file, so both releases are instantiated
// here; registration.cpp takes their addresses from the header's declarations alone and would not
// link without them.
KOLV_FOR_BOTH_RELEASES(draw_panel_frame)
KOLV_FOR_BOTH_RELEASES(draw_panel_title)
KOLV_FOR_BOTH_RELEASES(draw_panel_production_icon)
KOLV_FOR_BOTH_RELEASES(set_panel_queue_flag)
KOLV_FOR_BOTH_RELEASES(draw_panel_value_pips)
KOLV_FOR_BOTH_RELEASES(draw_panel_buttons)
KOLV_FOR_BOTH_RELEASES(draw_panel_blocked_mark)
KOLV_FOR_BOTH_RELEASES(draw_panel_limit_icon)

}  // namespace kolv
