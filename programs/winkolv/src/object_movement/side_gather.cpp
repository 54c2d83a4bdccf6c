// The side gather order: a side's group followers are sent to a side's
// point, with their groups; then the per-side state step of that side.
// Both read the order point's words as side numbers.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u8 move_to_point = 1;
inline constexpr u8 map_item_mode = 2;
inline constexpr u16 gather_dx = 80;
inline constexpr u16 gather_dy = 72;

// The pair of side points that the low byte of the order point's y names.
constexpr u32 side_point_offset(u8 side) {
  switch (side) {
    case 0:
      return 4;
    case 1:
      return 0;
    case 2:
      return 8;
    default:
      return 12;
  }
}

void set_point_words(CpuState& c, u32 words, u16 x, u16 y) {
  wr16(c, words, x);
  wr16(c, words + 2, y);
  wr16(c, words + 4, 0);
}

}  // namespace

// A follower whose group index lies past the group table gives no group
// its action.
template <class L>
void send_side_objects_to_point(CpuState& c) {
  constexpr recomp::Routine self = L::send_side_objects_to_point;
  recomp::function_entry(c, self);
  const u32 pair = L::side_points + side_point_offset(static_cast<u8>(rd16(c, L::order_point + 2)));
  const auto px = static_cast<u16>(rd16(c, pair) + gather_dx);
  const auto py = static_cast<u16>(rd16(c, pair + 2) + gather_dy);
  const auto side = static_cast<u8>(rd16(c, L::order_point));
  for (u32 i = 0; i < OBJECT_COUNT; ++i) {
    const u32 o = object_record<L>(i);
    c.ebp = o;
    c.ecx = OBJECT_COUNT - i;
    const u8 flags = rd8(c, o + ObjectRecord::side_flags);
    if ((flags & present_on_map) != 0 && (flags & side_mask) == side &&
        rd8(c, o + ObjectRecord::group_link) == stands_for_group && rd8(c, o + ObjectRecord::mode) != map_item_mode) {
      wr8(c, o + ObjectRecord::action_sequence, move_to_point);
      set_point_words(c, o + MoveField::saved_point, px, py);
      const u8 state = rd8(c, o + ObjectRecord::state);
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::start_route_to_saved_point, return_point(self, 1));
      recomp::pop_all_registers(c);
      wr8(c, o + ObjectRecord::state, state);
      const u8 group = rd8(c, o + ObjectRecord::group_index);
      if (group < GROUP_COUNT) {
        c.edi = L::group_table + static_cast<u16>(group * GROUP_RECORD_SIZE);
        wr8(c, c.edi + GroupMove::action_code, move_to_point);
        set_point_words(c, c.edi + GroupMove::action_target, px, py);
      }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void update_order_side_state(CpuState& c) {
  constexpr recomp::Routine self = L::update_order_side_state;
  recomp::function_entry(c, self);
  const auto side = static_cast<u8>(rd16(c, L::order_point + 2));
  recomp::set_dx(c, side);
  constexpr recomp::Routine steps[] = {L::update_side_state_1, L::update_side_state_2, L::update_side_state_3,
                                       L::update_side_state_4};
  if (side < 4) {
    recomp::set_ax(c, 4);
    GUEST_CALL(c, steps[side], return_point(self, 1 + side));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(send_side_objects_to_point)
KOLV_FOR_BOTH_RELEASES(update_order_side_state)

}  // namespace kolv
