// Distances through the game's squared-distance table: in 16-pixel tiles
// from an object to a point, and in 8-pixel units between two points.
#include "state_handlers/idle_actions.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;

constexpr u32 table_size = 1024;

// The square of a difference of 16-bit coordinates in 16-pixel tiles.
u16 tile_square(u16 from, u16 to) {
  const auto tiles = static_cast<int8_t>(static_cast<int16_t>(static_cast<u16>(from - to)) >> 4);
  return static_cast<u16>(tiles * tiles);
}

// The square of a 32-bit difference in 8-pixel units.
i32 unit_square(u32 from, u32 to) {
  const auto units = static_cast<int16_t>(static_cast<u16>((from - to) >> 3));
  return units * units;
}

// The table read shared by the main path and the DOS copy's second entry:
// ECX = the index, the caller's EDX, ECX and EBX on the stack.
template <class L>
void read_distance_code(CpuState& c) {
  c.ecx += get(c, L::squared_distance_table_address);
  c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, c.ecx);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void is_object_within_32_tiles(CpuState& c) {
  recomp::function_entry(c, L::is_object_within_32_tiles);
  const u32 object = c.ebp;
  const u16 x_square = tile_square(rd16(c, object + 44), recomp::cx(c));
  const u16 y_square = tile_square(rd16(c, object + 46), recomp::dx(c));
  recomp::set_ax(c, y_square);
  // The sum is a 16-bit word: two deltas of -128 give 32768, which is as
  // far out of the table as any sum of 1024 or more.
  const u16 sum = static_cast<u16>(x_square + y_square);
  if (sum >= table_size) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  c.eax = (c.eax & 0xFFFFFF00u) | rd8(c, get(c, L::squared_distance_table_address) + sum);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void distance_code_between_points(CpuState& c) {
  recomp::function_entry(c, L::distance_code_between_points);
  push32(c, c.ebx);
  push32(c, c.ecx);
  push32(c, c.edx);
  const i32 d = unit_square(c.eax, c.ecx) + unit_square(c.ebx, c.edx);
  c.ecx = d >= static_cast<i32>(table_size) ? table_size - 1 : static_cast<u32>(d);
  c.eax = 0;
  read_distance_code<L>(c);
}

void distance_code_table_read(CpuState& c) {
  recomp::function_entry(c, Dos::distance_code_table_read);
  read_distance_code<Dos>(c);
}

KOLV_FOR_BOTH_RELEASES(is_object_within_32_tiles)
KOLV_FOR_BOTH_RELEASES(distance_code_between_points)

}  // namespace kolv
