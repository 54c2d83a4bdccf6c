// The steps of a mover's turn that animate it and end it when its images run
// out, walk it along its heading, count its steering cycle, aim it at its
// target, test it for a spot, let it pause, and turn a mover of mode 2 into a
// map sprite on its ground.
#include "map/map_area.h"
#include "movers/mover_record.h"
#include "movers/mover_steps.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

// Works on one mover record, which every routine here finds through ESI, and changes its frame,
// position, counters and state in place. Most answers come back in CF, whose meaning differs by
// routine: the mover has ended, doesn't walk, is at its target or has begun a pause. Writing the
// free marker into x is what ends a mover, so after such an answer the record must no longer be
// treated as live. Aiming takes two calls, as mover_target_vector leaves in AX and BX the vector
// that set_next_direction_from_vector reads.
inline constexpr u8 endless_runs = 255;
inline constexpr u8 walks_always_mode = 4;
inline constexpr u8 spot_blind_mode = 1;
inline constexpr u16 no_standing_images = 0xFFFF;
inline constexpr u8 turn_without_standing = 32;
inline constexpr u8 standing_cycle = 6;

// Tells end_mover whether to check the address of the event routine first: the animation's end
// asks for the check, the one-shot countdown doesn't.
enum class Window { tested, untested };

// The end of a mover: its slot freed, and the event routine of a mover
// whose event age is the end called with its point and direction. The
// animation's end calls only a routine that lies in the game's code.
template <class L>
void end_mover(CpuState& c, Window window, u32 return_address) {
  const u32 m = c.esi;
  // The x must be read before the next line overwrites it with the free marker, as the event
  // routine needs it.
  recomp::set_ax(c, rd16(c, m + Mover::x));
  wr16(c, m + Mover::x, free_record);
  c.cf = 1;
  if (rd8(c, m + Mover::event_age) != event_at_end) return recomp::guest_return(c);
  recomp::set_bx(c, rd16(c, m + Mover::y));
  recomp::set_cx(c, rd8(c, m + Mover::direction));
  const u32 routine = recomp::rd32(c, m + Mover::event_routine);
  if (window == Window::tested && !(routine > L::main_routine_entry && routine < L::event_routine_window_end))
    return recomp::guest_return(c);
  GUEST_CALL_INDIRECT(c, routine, return_address);
  // The event routine may have changed CF, and the caller must still learn that the mover ended.
  c.cf = 1;
  recomp::guest_return(c);
}

}  // namespace

// Moves on one frame and returns CF set if that ended the mover. One-shot movers are left to
// count_down_one_shot_mover, which runs their frame the other way.
template <class L>
void advance_mover_animation(CpuState& c) {
  constexpr recomp::Routine self = L::advance_mover_animation;
  recomp::function_entry(c, self);
  const u32 m = c.esi;
  c.cf = 0;
  if (rd8(c, m + Mover::flags) & mover_flags::one_shot) return recomp::guest_return(c);
  const u8 frame = static_cast<u8>(rd8(c, m + Mover::frame) + 1);
  wr8(c, m + Mover::frame, frame);
  if (rd8(c, m + Mover::state_flags) & mover_state::kind_image_a) {
    recomp::set_al(c, rd8(c, m + Mover::kind_byte_3));
    // In this state the frame limit is kind_byte_3, and reaching it frees the slot directly, so no
    // event routine is called.
    if (frame == recomp::al(c)) {
      wr16(c, m + Mover::x, free_record);
      c.cf = 1;
    }
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, frame + rd16(c, m + Mover::image));
  // The end image is exclusive: with image 100 and end 104, frames 0 to 3 stay and frame 4 ends
  // the run.
  if (recomp::ax(c) != rd16(c, m + Mover::image_end)) return recomp::guest_return(c);
  const u8 runs = rd8(c, m + Mover::byte_48);
  if (runs != endless_runs) {
    if (runs == 0) return end_mover<L>(c, Window::tested, recomp::return_point(self, 1));
    wr8(c, m + Mover::byte_48, runs - 1);
    // The byte holds the repeats left after the current run: 2 allows three runs, being stored as
    // 1, then 0, before the mover ends. Values from 129 to 254 still have the top bit set after
    // the decrement and end it at once.
    if ((runs - 1) & 0x80) return end_mover<L>(c, Window::tested, recomp::return_point(self, 1));
  }
  wr8(c, m + Mover::frame, 0);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void count_down_one_shot_mover(CpuState& c) {
  recomp::function_entry(c, L::count_down_one_shot_mover);
  const u32 m = c.esi;
  c.cf = 0;
  if (!(rd8(c, m + Mover::flags) & mover_flags::one_shot)) return recomp::guest_return(c);
  const u8 frame = static_cast<u8>(rd8(c, m + Mover::frame) - 1);
  wr8(c, m + Mover::frame, frame);
  // The frame counts down through zero as a byte, so the limit is the negated count. With 5 frames
  // and a start at 0 it goes 255, 254 and so on, and the fifth turn reaches 251 and ends the
  // mover.
  c.eax = static_cast<u8>(0 - rd8(c, m + Mover::frames));
  if (frame != recomp::al(c)) return recomp::guest_return(c);
  end_mover<L>(c, Window::untested, recomp::return_point(L::count_down_one_shot_mover, 1));
}

template <class L>
void step_mover_along_direction(CpuState& c) {
  recomp::function_entry(c, L::step_mover_along_direction);
  const u32 m = c.esi;
  if (rd8(c, m + Mover::mode) != walks_always_mode) {
    // A mover that doesn't walk ends its turn here; a standing one stays.
    c.cf = !(rd8(c, m + Mover::flags) & mover_flags::walks);
    if (c.cf || (rd8(c, m + Mover::state_flags) & mover_state::standing)) return recomp::guest_return(c);
  }
  // The high half of the direction is used directly as a byte offset to an x, y pair: direction 64
  // gives offset 4, so x is read at 4 and y at 5. Headings in steps of 32 land on even offsets.
  c.eax = (rd8(c, m + Mover::direction) & 0xF0) >> 4;
  u16 dx = static_cast<u16>(static_cast<i8>(rd8(c, L::direction_step_table + c.eax)));
  u16 dy = static_cast<u16>(static_cast<i8>(rd8(c, L::direction_step_table + c.eax + 1)));
  // Bit 0 of byte_55 doubles the step, and count_mover_cycle counts twice for the same bit, which
  // keeps distance and cycle together.
  if (rd8(c, m + Mover::byte_55) & 1) dx = static_cast<u16>(dx * 2), dy = static_cast<u16>(dy * 2);
  recomp::set_bx(c, dx);
  recomp::set_cx(c, dy);
  wr16(c, m + Mover::x, rd16(c, m + Mover::x) + dx);
  wr16(c, m + Mover::y, rd16(c, m + Mover::y) + dy);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void replace_mover_with_map_sprite(CpuState& c) {
  constexpr recomp::Routine self = L::replace_mover_with_map_sprite;
  recomp::function_entry(c, self);
  const u32 m = c.esi;
  c.cf = 0;
  // Acts only while the cycle counter stands at its full length, the value count_mover_cycle
  // reloads when a cycle runs out.
  if (rd8(c, m + Mover::mode) != map_sprite_mode || rd8(c, m + Mover::byte_57) != mover_cycle_length)
    return recomp::guest_return(c);
  // The call returns the cell's address in ESI, so the record's address has to be kept on the
  // stack.
  recomp::push32(c, c.esi);
  recomp::set_ax(c, rd16(c, m + Mover::x));
  recomp::set_bx(c, rd16(c, m + Mover::y));
  GUEST_CALL(c, L::tile_cell_address, recomp::return_point(self, 1));
  recomp::set_al(c, terrain_code(c, c.esi + MAP_LAYER_SIZE));
  c.esi = recomp::pop32(c);
  const u8 code = recomp::al(c);
  c.cf = 0;
  if (code != map_sprite_codes[0] && code != map_sprite_codes[1]) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, m + Mover::x));
  recomp::set_bx(c, rd16(c, m + Mover::y));
  GUEST_CALL(c, L::start_map_sprite_at_point, recomp::return_point(self, 2));
  recomp::pop_all_registers(c);
  wr16(c, m + Mover::x, free_record);
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void count_mover_cycle(CpuState& c) {
  recomp::function_entry(c, L::count_mover_cycle);
  const u32 m = c.esi;
  const auto count = [&c, m] {
    const u8 left = static_cast<u8>(rd8(c, m + Mover::byte_57) - 1);
    wr8(c, m + Mover::byte_57, left == 0 ? mover_cycle_length : left);
    return left == 0;
  };
  // The second count is skipped when the first one finished the cycle, so a reloaded counter keeps
  // its full length. A standing mover counts once, since it covers no ground.
  if (!count() && !(rd8(c, m + Mover::state_flags) & mover_state::standing) && (rd8(c, m + Mover::byte_55) & 1))
    count();
  recomp::guest_return(c);
}

template <class L>
void test_mover_on_spot(CpuState& c) {
  constexpr recomp::Routine self = L::test_mover_on_spot;
  recomp::function_entry(c, self);
  const u32 m = c.esi;
  if (rd8(c, m + Mover::mode) == spot_blind_mode) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::set_ax(c, rd16(c, m + Mover::x));
  recomp::set_bx(c, rd16(c, m + Mover::y));
  GUEST_CALL(c, L::is_point_on_mover_spot, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

template <class L>
void mover_target_vector(CpuState& c) {
  recomp::function_entry(c, L::mover_target_vector);
  const u32 m = c.esi;
  recomp::set_ax(c, rd16(c, m + Mover::target_x) - rd16(c, m + Mover::x));
  recomp::set_bx(c, rd16(c, m + Mover::target_y) - rd16(c, m + Mover::y));
  // CF set means the mover is exactly on its target and there is no heading to choose.
  c.cf = recomp::ax(c) == 0 && recomp::bx(c) == 0;
  recomp::guest_return(c);
}

template <class L>
void set_next_direction_from_vector(CpuState& c) {
  recomp::function_entry(c, L::set_next_direction_from_vector);
  const u32 m = c.esi;
  const i16 dx = static_cast<i16>(recomp::ax(c)), dy = static_cast<i16>(recomp::bx(c));
  recomp::set_cx(c, static_cast<u16>(dx));
  recomp::set_dx(c, static_cast<u16>(dy));
  const u16 ax = static_cast<u16>(dx < 0 ? -dx : dx), ay = static_cast<u16>(dy < 0 ? -dy : dy);
  recomp::set_ax(c, ax);
  recomp::set_bx(c, ay);
  u8 direction;
  // The longer axis alone decides, and a diagonal needs equal lengths: (10, 9) gives 64, while
  // (10, 10) gives 96. A zero vector returns CF set and leaves next_direction as it was.
  if (static_cast<i16>(ax) > static_cast<i16>(ay)) {
    direction = dx < 0 ? 192 : 64;
  } else if (static_cast<i16>(ax) < static_cast<i16>(ay)) {
    direction = dy < 0 ? 0 : 128;
  } else if (dx == 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  } else if (dx < 0) {
    direction = dy < 0 ? 224 : 160;
  } else {
    direction = dy < 0 ? 32 : 96;
  }
  wr8(c, m + Mover::next_direction, direction);
  c.cf = 0;
  recomp::guest_return(c);
}

// Tries two kinds of pause, standing first and then a plain countdown, and returns CF set if
// either began. A mover without standing images gets neither, only a turn value in AL.
template <class L>
void choose_mover_pause(CpuState& c) {
  constexpr recomp::Routine self = L::choose_mover_pause;
  recomp::function_entry(c, self);
  const u32 m = c.esi;
  const auto state = [&c, m] { return rd8(c, m + Mover::state_flags); };
  if (rd16(c, m + Mover::kind_image_c) == no_standing_images) {
    recomp::set_al(c, turn_without_standing);
    wr8(c, m + Mover::state_flags, state() & ~mover_state::turns_down);
    c.cf = 0;
    return recomp::guest_return(c);
  }
  recomp::push32(c, c.eax);
  if (!(state() & mover_state::no_standing)) {
    GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
    const u8 frame = rd8(c, m + Mover::frame);
    // Standing starts only on frame 0 or 2 and on a heading that is a multiple of 64, so never on
    // a diagonal. A draw whose low four bits are zero also refuses it.
    if ((recomp::ax(c) & 15) != 0 && (frame == 0 || frame == 2) && (rd8(c, m + Mover::direction) & 0x3F) == 0) {
      c.eax = recomp::pop32(c);
      wr8(c, m + Mover::state_flags, state() | mover_state::standing);
      recomp::set_bx(c, 2);
      recomp::set_cx(c, 4);
      GUEST_CALL(c, L::random_between, recomp::return_point(self, 2));
      wr8(c, m + Mover::byte_57, standing_cycle);
      GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
      // Masking with 2 leaves frame 0 or 2.
      wr8(c, m + Mover::frame, recomp::ax(c) & 2);
      c.cf = 1;
      return recomp::guest_return(c);
    }
  }
  c.eax = recomp::pop32(c);
  c.cf = 0;
  if (rd8(c, m + Mover::frame) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 4));
  recomp::set_ax(c, recomp::ax(c) & 15);
  c.cf = 0;
  if (recomp::ax(c) == 0) return recomp::guest_return(c);
  // Makes the countdown odd, from 1 to 15: a draw of 6 becomes 7, and 7 stays 7. A draw of 0 has
  // already returned without a pause.
  recomp::set_ax(c, recomp::ax(c) | 1);
  wr8(c, m + Mover::countdown, recomp::al(c));
  wr8(c, m + Mover::byte_57, mover_cycle_length);
  c.cf = 1;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(advance_mover_animation)
KOLV_FOR_BOTH_RELEASES(count_down_one_shot_mover)
KOLV_FOR_BOTH_RELEASES(step_mover_along_direction)
KOLV_FOR_BOTH_RELEASES(replace_mover_with_map_sprite)
KOLV_FOR_BOTH_RELEASES(count_mover_cycle)
KOLV_FOR_BOTH_RELEASES(test_mover_on_spot)
KOLV_FOR_BOTH_RELEASES(mover_target_vector)
KOLV_FOR_BOTH_RELEASES(set_next_direction_from_vector)
KOLV_FOR_BOTH_RELEASES(choose_mover_pause)

}  // namespace kolv
