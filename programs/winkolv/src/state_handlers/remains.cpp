// The map item an object leaves where it stood, on a tile square whose
// terrain takes it, and the combat visual played before the last step of a
// removal.
#include "state_handlers/removal.h"
#include "state_handlers/tile_squares.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 descriptor_size = 25;

// Descriptors placed at the point as given, without the terrain test.
constexpr bool placed_anywhere(u8 descriptor) {
  return descriptor == 5 || descriptor == 21 || descriptor == 22 || descriptor == 23;
}

}  // namespace

template <class L>
void check_tile_square_for_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::check_tile_square_for_map_item;
  recomp::function_entry(c, self);
  bool blocked = false;
  // On false the routine returns at once, leaving CF and the guest return alone.
  if (!tile_squares::test_square<L>(c, self, blocked)) return;
  if (blocked) GUEST_CALL(c, L::spawn_effect_burst_at_point, return_point(self, 2));
  c.cf = blocked;
  recomp::guest_return(c);
}

template <class L>
void create_map_item_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::create_map_item_at_point;
  recomp::function_entry(c, self);
  const u8 descriptor = static_cast<u8>(c.ecx);
  // For other descriptors a blocked square ends the routine with CF = 1 before a slot is looked
  // for.
  if (!placed_anywhere(descriptor)) {
    GUEST_CALL(c, L::check_tile_square_for_map_item, return_point(self, 1));
    if (c.cf) return recomp::guest_return(c);
  }
  push32(c, c.ecx);
  push32(c, c.eax);
  GUEST_CALL(c, L::find_free_map_item, return_point(self, 2));
  c.eax = pop32(c);
  c.ecx = pop32(c);
  if (c.cf) return recomp::guest_return(c);

  const u32 item = c.esi;
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  wr32(c, item + 8, 0xFFFFFFFFu);
  wr16(c, item, x);
  wr16(c, item + 2, y);
  wr8(c, item + 18, 0);
  // Descriptors are 25 bytes apart, so number 8 starts at offset 200.
  c.eax = L::map_item_descriptor_table + descriptor_size * descriptor;
  wr32(c, item + 4, c.eax);
  c.edx = c.eax;
  // Squares are 128 units wide, 16 to a row: the point (300, 520) gives 4 * 16 + 2 = 66. The byte
  // holds the number for coordinates below 2048.
  c.eax = (y >> 7) * 16 + (x >> 7);
  wr8(c, item + 12, c.eax);
  // EDI must be the object. The low two bits of its byte 98 move to bits 1 and 2, so 3 gives 0x36;
  // bit 0 stays clear, leaving the item unclaimed.
  c.eax = ((rd8(c, c.edi + 98) * 2) & 6) | 0x30;
  wr8(c, item + 13, c.eax);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void combat_visual_and_skip_final_step(CpuState& c) {
  constexpr recomp::Routine self = L::combat_visual_and_skip_final_step;
  recomp::function_entry(c, self);
  push32(c, c.ebp);
  push32(c, c.ecx);
  push32(c, c.eax);
  const u32 scratch = L::scratch_dwords;
  // The visual may overwrite these four dwords, so they wait on the guest stack and are popped in
  // reverse order.
  for (u32 k = 0; k < 4; ++k) push32(c, rd32(c, scratch + 4 * k));
  c.ebp = c.edi;
  if (get(c, L::combat_visuals_suppressed) == 0) GUEST_CALL(c, L::combat_visual_for_object, return_point(self, 1));
  for (u32 k = 4; k-- > 0;) wr32(c, scratch + 4 * k, pop32(c));
  c.eax = pop32(c);
  c.ecx = pop32(c);
  c.ebp = pop32(c);
  // Set even when visuals are suppressed; apply_object_queued_record clears it on entry and tests
  // it after creating the item.
  put(c, L::removal_skip_final_step, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_tile_square_for_map_item)
KOLV_FOR_BOTH_RELEASES(create_map_item_at_point)
KOLV_FOR_BOTH_RELEASES(combat_visual_and_skip_final_step)

}  // namespace kolv
