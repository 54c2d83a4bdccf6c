// Taking an object out of play: it is counted off its side, its queued
// record is freed, and a short mark animation is left where it stood. The
// marks are drawn once per frame and age on every second frame.
#include "state_handlers/removal.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 marks = 15, mark_size = 8;
constexpr u16 free_mark = 0xFFFF;


// Draws one mark into the sprite draw list when it lies in view and the list
// has room.
template <class L>
void draw_mark(CpuState& c, u32 mark) {
  const auto x = static_cast<int16_t>(rd16(c, mark + 4) - get(c, L::camera_x));
  const auto y = static_cast<int16_t>(rd16(c, mark + 6) - get(c, L::camera_y));
  if (x <= -16 || x >= static_cast<int16_t>(get(c, L::view_width))) return;
  if (y <= -16 || y >= static_cast<int16_t>(get(c, L::view_height))) return;
  const u32 entry = get(c, L::sprite_draw_list_end);
  if (entry >= L::sprite_draw_list_limit) return;
  wr16(c, entry, static_cast<u16>(x));
  wr16(c, entry + 2, static_cast<u16>(y));
  wr16(c, entry + 4, rd16(c, mark));
  wr16(c, entry + 6, rd8(c, mark + 3));
  put(c, L::sprite_draw_list_end, entry + 8);
  c.edi = entry + 8;
}

// On the frames of the ageing parity a mark steps its sprite and loses a
// frame; it is free when none are left.
template <class L>
void age_mark(CpuState& c, u32 mark) {
  if (get(c, L::step_parity_flag) == 0) return;
  wr16(c, mark, rd16(c, mark) + 1);
  const u8 left = static_cast<u8>(rd8(c, mark + 2) - 1);
  wr8(c, mark + 2, left);
  if (left == 0) wr16(c, mark, free_mark);
}

// The mark loop from mark `first` on; `room_test_first` enters it at the
// DOS copy's room test of that mark.
template <class L>
void mark_loop(CpuState& c, u32 first, bool room_test_first) {
  c.edi = get(c, L::sprite_draw_list_end);
  for (u32 i = first; i < marks; ++i) {
    const u32 mark = L::removal_mark_table + mark_size * i;
    c.ebp = mark;
    if (rd16(c, mark) != free_mark) {
      c.edx = (c.edx & 0xFFFF0000u) | rd16(c, mark);
      if (room_test_first && i == first &&
          (get(c, L::sprite_lists_full) != 0 || get(c, L::sprite_draw_list_end) >= L::sprite_draw_list_limit ||
           get(c, L::sprite_part_area_end) >= L::sprite_part_area_limit)) {
        put(c, L::sprite_lists_full, 1);
      } else {
        draw_mark<L>(c, mark);
      }
      age_mark<L>(c, mark);
    }
    c.esi = mark + mark_size;
    c.ecx = (c.ecx & 0xFFFF0000u) | (marks - 1 - i);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void find_free_removal_mark(CpuState& c) {
  recomp::function_entry(c, L::find_free_removal_mark);
  c.edi = L::removal_mark_table;
  for (c.ecx = marks; c.ecx != 0; --c.ecx, c.edi += mark_size) {
    if (rd16(c, c.edi) == free_mark) {
      c.cf = false;
      return recomp::guest_return(c);
    }
  }
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void clear_removal_marks(CpuState& c) {
  recomp::function_entry(c, L::clear_removal_marks);
  for (u32 i = 0; i < marks * mark_size / 4; ++i) wr32(c, L::removal_mark_table + 4 * i, 0xFFFFFFFFu);
  c.edi = L::removal_mark_table + marks * mark_size;
  c.eax = 0xFFFFFFFFu;
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void draw_and_age_removal_marks(CpuState& c) {
  recomp::function_entry(c, L::draw_and_age_removal_marks);
  mark_loop<L>(c, 0, false);
}

// Entered with EBP = a mark of the table that is not free (an EBP outside
// the table ends the loop at once).
void age_removal_mark_with_room_test(CpuState& c) {
  recomp::function_entry(c, Dos::age_removal_mark_with_room_test);
  mark_loop<Dos>(c, (c.ebp - Dos::removal_mark_table) / mark_size, true);
}

template <class L>
void remove_object_from_play(CpuState& c) {
  constexpr recomp::Routine self = L::remove_object_from_play;
  recomp::function_entry(c, self);
  const u32 object = c.edi;
  push32(c, c.edi);
  const auto leave = [&c] {
    c.edi = pop32(c);
    recomp::guest_return(c);
  };
  wr8(c, object + 175, 255);
  if ((rd8(c, object + 49) & 4) == 0) return leave();

  c.ebx = rd32(c, object + 8);
  if (!no_queued_record(c.ebx)) {
    const u32 record = c.ebx;
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::update_object_waypoint_counter, return_point(self, 1));
    recomp::pop_all_registers(c);
    wr16(c, record, 0xFFFF);
  }
  c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, object + 49);
  GUEST_CALL(c, L::decrement_side_object_count, return_point(self, 2));
  wr8(c, object + 49, rd8(c, object + 49) & ~4);

  c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, object + 98);
  c.esi = object;
  if (get(c, L::state_order_step_flag) != 0) return leave();
  push32(c, c.eax);
  GUEST_CALL(c, L::find_free_removal_mark, return_point(self, 3));
  c.ebx = pop32(c);
  if (c.cf) return leave();
  const u32 mark = c.edi;

  push32(c, c.esi);
  u32 variant = 16;
  if (get(c, L::removal_mark_fixed_variant) == 0) {
    GUEST_CALL(c, L::random_next, return_point(self, 4));
    variant = c.eax & 15;
  }
  c.esi = L::removal_mark_variants + 4 * variant;
  wr16(c, mark, rd16(c, c.esi));
  const u16 frames_and_flags = static_cast<u16>(rd16(c, c.esi + 2) | (c.ebx & 3) << 8);
  c.eax = (c.eax & 0xFFFF0000u) | frames_and_flags;
  wr16(c, mark + 2, frames_and_flags);
  c.esi = pop32(c);
  wr16(c, mark + 4, rd16(c, object + 44));
  wr16(c, mark + 6, rd16(c, object + 46));
  c.eax = (c.eax & 0xFFFF0000u) | rd16(c, object + 44);
  c.ebx = (c.ebx & 0xFFFF0000u) | rd16(c, object + 46);
  leave();
}

void uncount_state_18_object(CpuState& c) {
  constexpr recomp::Routine self = Dos::uncount_state_18_object;
  recomp::function_entry(c, self);
  c.edi += 2 * 184;
  const u32 object = c.edi;
  if ((rd8(c, object + 49) & 4) && rd8(c, object + 53) == 18) {
    push32(c, c.edi);
    c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, object + 49);
    GUEST_CALL(c, Dos::decrement_side_object_count, return_point(self, 1));
    c.edi = pop32(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(remove_object_from_play)
KOLV_FOR_BOTH_RELEASES(find_free_removal_mark)
KOLV_FOR_BOTH_RELEASES(clear_removal_marks)
KOLV_FOR_BOTH_RELEASES(draw_and_age_removal_marks)

}  // namespace kolv
