// The gate beside a home: a record of a frame (0 closed, 5 open) and a step
// (+1 opening, -1 closing, 0 still), its picture and its trigger.
#include "core_services/object_record.h"
#include "orders/sides.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

namespace {

// Keeps a gate moving and drawn through two words of state, the frame and the step.
// update_gate_trigger asks for closing first and then lets check_gate_area overrule it through
// open_gate, so an object standing in the area wins. update_gate hands the record's address to
// step_gate_frame in ESI, which moves the frame and clears the step at either end.
// draw_gate_picture reads the frame alone and changes none of this state.
constexpr u32 GATE_PICTURE_X = 64;
constexpr u32 GATE_PICTURE_Y = 144;
constexpr u8 OPEN_FRAME = 5;
constexpr u32 GATE_AREA_WIDTH = 200;
constexpr u32 GATE_AREA_HEIGHT = 240;
constexpr u8 LIVE_SIDE_1 = present_on_map | 1;
constexpr u32 OBJECT_BYTE_152 = 152;

}  // namespace

// The game holds this routine twice; one function serves both entries.
template <class L>
void draw_gate_picture(CpuState& c) {
  recomp::function_entry(c, L::draw_gate_picture);
  recomp::set_ax(c, recomp::ax(c) + GATE_PICTURE_X);
  recomp::set_bx(c, recomp::bx(c) + GATE_PICTURE_Y);
  recomp::set_cx(c, get(c, L::gate_frame));
  // A closed gate draws nothing. Frames 1 to 5 select the pictures base + 0 to base + 4.
  if (recomp::cl(c) == 0) return recomp::guest_return(c);
  recomp::set_cl(c, recomp::cl(c) - 1);
  recomp::set_cx(c, recomp::cx(c) + get(c, L::gate_picture_base));
  recomp::set_ax(c, recomp::ax(c) - get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) - get(c, L::camera_y));
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table), return_point(L::draw_gate_picture, 1));
  recomp::guest_return(c);
}

template <class L>
void open_gate(CpuState& c) {
  recomp::function_entry(c, L::open_gate);
  // Sets only the step; the frame first moves when step_gate_frame next runs.
  put(c, L::gate_step, 1);
  recomp::guest_return(c);
}

template <class L>
void update_gate(CpuState& c) {
  recomp::function_entry(c, L::update_gate);
  if (get(c, L::gate_present_flag) != 0) {
    c.esi = L::gate_frame.address;
    GUEST_CALL(c, L::step_gate_frame, return_point(L::update_gate, 1));
  }
  recomp::guest_return(c);
}

template <class L>
void step_gate_frame(CpuState& c) {
  recomp::function_entry(c, L::step_gate_frame);
  const u32 record = c.esi;
  const u16 step = rd16(c, record + 2);
  recomp::set_ax(c, step);
  if (step != 0) {
    const u16 frame = rd16(c, record) + step;
    wr16(c, record, frame);
    const i8 low = static_cast<i8>(frame);
    // Frames 1 to 4 keep the step, so the motion goes on. At exactly 0 or 5 the frame stays and
    // the step is cleared. Past an end the move is taken back: 5 + 1 gives 6, which returns to 5,
    // and 0 - 1 gives 0xFFFF, which returns to 0.
    if (frame != 0 && !(frame & 0x8000) && low < static_cast<i8>(OPEN_FRAME)) return recomp::guest_return(c);
    if (frame != 0 && ((frame & 0x8000) || low > static_cast<i8>(OPEN_FRAME))) wr16(c, record, frame - step);
    wr16(c, record + 2, 0);
  }
  recomp::guest_return(c);
}

void update_gate_trigger(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::update_gate_trigger);
  // Must come before the area check; after it, this would overwrite the opening step. In link play
  // the gate is not told to close here.
  if (get(c, L::link_play_flag) == 0 && get(c, L::gate_frame) != 0) put(c, L::gate_step, 0xFFFF);
  GUEST_CALL(c, L::check_gate_area, return_point(L::update_gate_trigger, 1));
  recomp::guest_return(c);
}

void check_gate_area(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::check_gate_area;
  recomp::function_entry(c, self);
  const u32 corner = L::side_home_points;
  for (u32 k = 0; k < OBJECT_COUNT; ++k, recomp::service_check(c)) {
    const u32 object = object_record<L>(k);
    if ((rd8(c, object + ObjectRecord::side_flags) & 7) != LIVE_SIDE_1) continue;
    if ((rd8(c, object + OBJECT_BYTE_152) & 4) == 0) continue;
    recomp::push_all_registers(c);
    c.esi = rd16(c, object + ObjectRecord::x);
    c.edi = rd16(c, object + ObjectRecord::y);
    c.eax = rd16(c, corner);
    c.ebx = rd16(c, corner + 2);
    c.ecx = c.eax + GATE_AREA_WIDTH;
    c.edx = c.ebx + GATE_AREA_HEIGHT;
    GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1));
    recomp::pop_all_registers(c);
    // The carry from point_in_rectangle has to outlive the register restore. One object inside is
    // enough, so the search ends at the first.
    if (c.cf) {
      GUEST_CALL(c, L::open_gate, return_point(self, 2));
      return recomp::guest_return(c);
    }
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_gate_picture)
KOLV_FOR_BOTH_RELEASES(open_gate)
KOLV_FOR_BOTH_RELEASES(update_gate)
KOLV_FOR_BOTH_RELEASES(step_gate_frame)

}  // namespace kolv
