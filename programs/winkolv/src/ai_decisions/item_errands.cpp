// The computer player's map-item errands: an idle unit is sent to the
// nearest free item of the errand kinds, and a captured territory's items of
// those kinds lose their mark.
#include "ai_decisions/upkeep.h"
#include "core_services/object_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// Compares offsets from the start of the descriptor table rather than addresses, so one list
// serves both releases although each has its own table base.
constexpr bool is_errand_item(u32 descriptor_offset) {
  for (const u32 offset : ERRAND_ITEM_OFFSETS)
    if (descriptor_offset == offset) return true;
  return false;
}

// On this level clear_map_item_marks_in_region returns at once and the marks stay as they are.
constexpr u32 level_without_item_marks = 18;
// Serves both as the state written to a group sent on an errand and as the key for finding
// territories that already have one.
constexpr u8 errand_state = 5;

}  // namespace

// EAX = the unit. CF is clear when an order went out and set when no item was acceptable or the
// unit has no group record. The caller's registers are restored on each of these returns.
template <class L>
void send_unit_to_nearest_item(CpuState& c) {
  constexpr recomp::Routine self = L::send_unit_to_nearest_item;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.ebp = c.eax;
  c.esi = L::map_item_records;
  c.ecx = MAP_ITEM_COUNT;
  // The largest value stands for no item found yet; a real squared distance cannot reach it.
  put(c, L::item_best_distance, 0xFFFFFFFFu);
  for (;;) {
    const bool candidate = [&] {
      // A negative x rules the record out, as does bit 0 of its flags or of its marks.
      if (static_cast<i16>(rd16(c, c.esi + MapItem::x)) < 0) return false;
      if ((rd8(c, c.esi + MapItem::flags) & 1) != 0) return false;
      if ((rd8(c, c.esi + MapItem::marks) & 1) != 0) return false;
      c.eax = rd32(c, c.esi + MapItem::descriptor) - L::map_item_descriptor_table;
      return is_errand_item(c.eax);
    }();
    if (candidate) {
      recomp::set_ax(c, rd16(c, c.esi + MapItem::x));
      recomp::set_bx(c, rd16(c, c.esi + MapItem::y));
      // The lookup returns its territory in ESI, so the item is kept on the stack meanwhile.
      push32(c, c.esi);
      GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
      // The territory takes the item's place on the stack.
      c.ebx = c.esi;
      c.esi = rd32(c, c.esp);
      wr32(c, c.esp, c.ebx);
      // CF set means a group in the errand state is already posted at the item's territory, and
      // the item is then skipped. This keeps a second unit from being sent there.
      recomp::set_al(c, errand_state);
      GUEST_CALL(c, L::find_ai_group_by_state, return_point(self, 2));
      c.ebx = pop32(c);
      bool take = !c.cf;
      // In a territory whose mark bit is clear the item is considered only if the random number is
      // odd; with the bit set no number is drawn.
      if (take && (rd8(c, c.ebx + Region::mark) & 1) == 0) {
        GUEST_CALL(c, L::random_next, return_point(self, 3));
        take = (c.eax & 1) != 0;
      }
      if (take) {
        // The differences are cut to signed 16 bits and no root is taken: 30 and -40 give 2500.
        // Even two differences of -32768 add up to 2^31, which fits.
        const i32 dx = static_cast<i16>(rd16(c, c.ebp + ObjectRecord::x) - rd16(c, c.esi + MapItem::x));
        const i32 dy = static_cast<i16>(rd16(c, c.ebp + ObjectRecord::y) - rd16(c, c.esi + MapItem::y));
        const u32 d = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
        // The strict comparison keeps the earlier of two equally distant items.
        if (d < get(c, L::item_best_distance)) {
          put(c, L::item_best_distance, d);
          put(c, L::item_best_record, c.esi);
        }
      }
    }
    c.esi += MAP_ITEM_RECORD_SIZE;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }

  if (get(c, L::item_best_distance) == 0xFFFFFFFFu) {
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.esi = get(c, L::item_best_record);
  recomp::set_ax(c, rd16(c, c.esi + MapItem::x));
  recomp::set_bx(c, rd16(c, c.esi + MapItem::y));
  wr16(c, L::order_words, recomp::ax(c));
  wr16(c, L::order_words + 2, recomp::bx(c));
  put(c, L::order_subject, c.ebp);
  put(c, L::order_code, 1);
  wr16(c, L::order_words + 4, 0);
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 4));
  GUEST_CALL(c, L::get_ai_unit_record, return_point(self, 5));
  // The order globals are already filled at this point, but without a group record nothing is
  // submitted and no state changes.
  if (c.cf) {
    recomp::pop_all_registers(c);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  // ESI is the item's territory from the lookup above. Posting the group there in the errand state
  // is what makes later searches skip this territory.
  wr32(c, c.eax + AiGroupRecord::post_region, c.esi);
  wr8(c, c.eax + AiGroupRecord::state, errand_state);
  GUEST_CALL(c, L::submit_order, return_point(self, 6));
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// ESI = the territory. Clearing bit 0 of the marks makes the items eligible again for
// send_unit_to_nearest_item, which skips items that have it set.
template <class L>
void clear_map_item_marks_in_region(CpuState& c) {
  constexpr recomp::Routine self = L::clear_map_item_marks_in_region;
  recomp::function_entry(c, self);
  if (get(c, L::current_level_number) == level_without_item_marks) return recomp::guest_return(c);
  c.ebp = L::map_item_records;
  recomp::set_cl(c, MAP_ITEM_COUNT);
  for (;;) {
    const bool candidate = [&] {
      if (static_cast<i16>(rd16(c, c.ebp + MapItem::x)) <= 0) return false;
      const u32 descriptor = rd32(c, c.ebp + MapItem::descriptor);
      if (descriptor == 0) return false;
      c.eax = descriptor - L::map_item_descriptor_table;
      return is_errand_item(c.eax);
    }();
    if (candidate) {
      recomp::set_ax(c, rd16(c, c.ebp + MapItem::x));
      recomp::set_bx(c, rd16(c, c.ebp + MapItem::y));
      push32(c, c.ebp);
      push32(c, c.esi);
      push32(c, c.ecx);
      push32(c, c.edx);
      GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
      // The territory found moves to EAX before the pops bring back the one asked about in ESI, so
      // the two can be compared below.
      c.eax = c.esi;
      c.edx = pop32(c);
      c.ecx = pop32(c);
      c.esi = pop32(c);
      c.ebp = pop32(c);
      if (!c.cf && c.eax == c.esi)
        wr8(c, c.ebp + MapItem::marks, rd8(c, c.ebp + MapItem::marks) & ~1u);
    }
    c.ebp += MAP_ITEM_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(send_unit_to_nearest_item)
KOLV_FOR_BOTH_RELEASES(clear_map_item_marks_in_region)

}  // namespace kolv
