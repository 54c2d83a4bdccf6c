// Relocation at the end of a frame count; the orders that send the objects
// of the other sides out of a rectangle; and, in the DOS release, the test
// whether a live shot is near an object.
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace F = ObjectField;

// Advances an object's frame up to its relocation, and scans fixed tables for objects or shots
// that pass a position test. The rectangle orders keep bounds and side in globals, work out one
// common target point and submit an order for each object that passes the filter. Both rectangle
// entries share one body, which the Windows entry below joins part-way through. The shot test
// stops at the first near shot and answers in carry.
constexpr u8 relocation_frame = 9;
constexpr u8 targetable = 0x04;  // side_flags
constexpr u8 side_bits = 0x03;   // side_flags
constexpr u32 object_count = 240;
constexpr u32 shot_count = 50;
constexpr u32 shot_size = 44;
constexpr u32 shot_cell = 40;
constexpr u16 free_shot = 0xFFFF;

// The rectangle orders from the start (the bounds and side from the
// registers) or from the step that takes the downward offset.
template <class L>
void rectangle_orders_body(CpuState& c, recomp::Routine self, bool below) {
  constexpr u16 distance = L::is_dos ? 300 : 220;
  constexpr u16 image = L::is_dos ? 2747 : 2758;
  u16 target_y = distance;
  // The entry below pushes nothing here, yet both paths pop a register set at the end. It must
  // therefore be reached with that set already on the guest stack, and with EAX, EBX, ECX, the
  // bounds and the side in place.
  if (!below) {
    recomp::push_all_registers(c);
    // Widening the 16-bit registers clears their upper halves, so the bounds compare properly with
    // the zero-extended x and y in the loop.
    c.eax = recomp::ax(c);
    c.ebx = recomp::bx(c);
    c.ecx = recomp::cx(c);
    c.edx = recomp::dx(c);
    c.esi = recomp::si(c);
    put(c, L::rectangle_side, c.esi);
    recomp::wr32(c, L::rectangle_bounds, c.eax);
    recomp::wr32(c, L::rectangle_bounds + 4, c.ebx);
    recomp::wr32(c, L::rectangle_bounds + 8, c.ecx);
    recomp::wr32(c, L::rectangle_bounds + 12, c.edx);
    if (c.ebp == 0) target_y = static_cast<u16>(-distance);
  }
  // Midway across, from the 32-bit difference kept to 16 bits.
  put(c, L::rectangle_target_x, static_cast<u16>(((c.ecx - c.eax) >> 1) + recomp::ax(c)));
  // The distance counts from the top edge. With top 100 in the DOS release, EBP 0 gives -200,
  // stored as 0xFF38; otherwise the point is at 400.
  put(c, L::rectangle_target_y, static_cast<u16>(target_y + recomp::bx(c)));
  const u32 left = recomp::rd32(c, L::rectangle_bounds), top = recomp::rd32(c, L::rectangle_bounds + 4);
  const u32 right = recomp::rd32(c, L::rectangle_bounds + 8), bottom = recomp::rd32(c, L::rectangle_bounds + 12);
  for (u32 i = 0; i < object_count; ++i) {
    const u32 o = L::object_table + F::record_size * i;
    const u8 flags = rd8(c, o + F::side_flags);
    const u32 x = rd16(c, o + F::x), y = rd16(c, o + F::y);
    // The edges count as inside. An object whose low two side bits equal those of the given side
    // gets no order, and neither does one in mode 2.
    if ((flags & targetable) && left <= x && x <= right && top <= y && y <= bottom &&
        (flags & side_bits) != (get(c, L::rectangle_side) & side_bits) && rd8(c, o + F::mode) != 2) {
      put(c, L::order_object, o);
      recomp::wr16(c, L::order_point, get(c, L::rectangle_target_x));
      recomp::wr16(c, L::order_point + 2, get(c, L::rectangle_target_y));
      recomp::wr16(c, L::order_point + 4, 3);
      put(c, L::order_code, 1);
      recomp::push32(c, c.eax);
      recomp::set_ax(c, image);
      c.ebp = o;
      GUEST_CALL(c, L::set_group_sprite, return_point(self, 1));
      c.eax = recomp::pop32(c);
      // The flag is raised for the submit call alone and dropped right after it, so it does not
      // carry over to later orders.
      put(c, L::order_group_path_flag, 1);
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::submit_order, return_point(self, 2));
      recomp::pop_all_registers(c);
      put(c, L::order_group_path_flag, 0);
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void advance_frame_and_relocate(CpuState& c) {
  constexpr recomp::Routine self = L::advance_frame_and_relocate;
  recomp::function_entry(c, self);
  const u8 frame = rd8(c, c.ebp + F::frame_counter) + 1;
  wr8(c, c.ebp + F::frame_counter, frame);
  // Equality ties the relocation to the one step that reaches 9; later frames do not repeat it.
  if (frame == relocation_frame) {
    GUEST_CALL(c, L::relocate_object_and_reset_actions, return_point(self, 1));
  }
  recomp::guest_return(c);
}

template <class L>
void order_objects_out_of_rectangle(CpuState& c) {
  recomp::function_entry(c, L::order_objects_out_of_rectangle);
  rectangle_orders_body<L>(c, L::order_objects_out_of_rectangle, false);
}

void order_objects_out_of_rectangle_below(CpuState& c) {
  recomp::function_entry(c, Win::order_objects_out_of_rectangle_below);
  rectangle_orders_body<Win>(c, Win::order_objects_out_of_rectangle_below, true);
}

void test_object_near_shots(CpuState& c) {
  constexpr recomp::Routine self = Dos::test_object_near_shots;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, Dos::saved_object_pointer, c.ebp);
  // EBP walks the shots from here on, so the object moves to EDI.
  c.edi = c.ebp;
  c.ebp = Dos::shot_table;
  c.ecx = shot_count;
  bool near = false;
  for (;;) {
    if (rd16(c, c.ebp) != free_shot) {
      recomp::push_all_registers(c);
      const u16 x = rd16(c, c.ebp), y = rd16(c, c.ebp + 2);
      // Cells are 128 units wide with 16 to a row, so x 300 and y 200 give 2 + 16 = 18. The shot's
      // cell byte is refreshed before the near test runs.
      recomp::set_ax(c, (x >> 7) + ((y >> 7) << 4));
      wr8(c, c.ebp + shot_cell, recomp::al(c));
      GUEST_CALL(c, Dos::is_object_near_shot, return_point(self, 1));
      // Carry is copied out here and set again after the last pop, so the answer does not depend
      // on what the steps between do to it.
      near = c.cf;
      recomp::pop_all_registers(c);
      if (near) break;
    }
    c.ebp += shot_size;
    c.ecx -= 1;
    if (c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  c.cf = near;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(advance_frame_and_relocate)
KOLV_FOR_BOTH_RELEASES(order_objects_out_of_rectangle)

}  // namespace kolv
