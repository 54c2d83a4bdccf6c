// The map pointer handler's step while the local side has chosen an object
// type to place: it submits a place-object order at the point the level
// code's placement check keeps, or counts down while there is none.
#include "core_services/map_input_steps.h"

namespace kolv::map_input {
namespace {

using recomp::rd8;
using recomp::wr16;

constexpr u8 place_order = 252;
constexpr u16 no_point = 0xFFFF;
constexpr u8 refusal_signal = 32;
constexpr u8 refusal_period = 2;

// The type tables behind the block pointer: the type's record at +18000,
// 82 bytes each; its 44-byte record; the 42-byte record whose byte +1 is the
// class.
constexpr u32 type_records = 18000, type_record_size = 82, type_link = 28;
constexpr u32 second_record_size = 44, second_link = 34;
constexpr u32 class_records = 22000, class_record_size = 42, class_byte = 1;

// The class code the order carries: class 2, 4 and 5 give 0, 1 and 2;
// every other class 3.
u8 class_code(u8 type_class) {
  switch (type_class) {
    case 2: return 0;
    case 4: return 1;
    case 5: return 2;
    default: return 3;
  }
}

}  // namespace

template <class L>
Step place_chosen_type(Frame& f) {
  CpuState& c = f.c;
  const u8 side = get(c, L::local_player_side);
  const u8 type = rd8(c, L::placement_type + side);
  const u32 block = get(c, L::object_type_data);
  const u8 second = rd8(c, block + type_records + type_record_size * type + type_link);
  const u8 third = rd8(c, block + second_record_size * second + second_link);
  const u8 type_class = rd8(c, block + class_records + class_record_size * third + class_byte);
  put(c, L::placement_class, type_class);
  c.edx = type_class;
  const u16 x = get(c, L::placement_point_x), y = get(c, L::placement_point_y);
  put(c, L::placement_cell_x, x & 0xFFF0);
  put(c, L::placement_cell_y, y & 0xFFF0);
  if (x == no_point) {
    const u8 timer = get(c, L::placement_refusal_timer);
    if (timer != 0) {
      put(c, L::placement_refusal_timer, timer - 1);
      if (timer == 1) {
        put(c, L::placement_refusal_signal, refusal_signal);
        put(c, L::placement_refusal_timer, refusal_period);
      }
    }
    return Step::done;
  }
  const u8 code = class_code(type_class);
  recomp::set_ax(c, x);
  recomp::set_bx(c, code == 3 ? y + 4u : y);
  wr16(c, L::order_args, recomp::ax(c));
  wr16(c, L::order_args + 2, recomp::bx(c));
  wr16(c, L::order_args + 4, (u32{type_class} << 8) | side);
  recomp::set_dh(c, code << 6);
  recomp::wr8(c, L::order_subject.address, type);
  put(c, L::order_code, place_order);
  recomp::set_al(c, type);
  MAP_INPUT_CALL(f, submit_order, placement_order);
  return Step::done;
}

template Step place_chosen_type<Dos>(Frame&);
template Step place_chosen_type<Win>(Frame&);

}  // namespace kolv::map_input
