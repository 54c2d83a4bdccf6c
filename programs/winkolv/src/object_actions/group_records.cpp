// The group tables' resets at a level's start, and the per-pass ageing of
// the cool-downs that keep a freshly emptied group from being handed out
// again at once.
#include "object_actions/group_records.h"

#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd8;
using recomp::wr8;

template <class L>
void clear_group_records(CpuState& c) {
  recomp::function_entry(c, L::clear_group_records);
  recomp::fill_guest(c, L::group_table, 0, GROUP_COUNT * GROUP_RECORD_SIZE);
  recomp::fill_guest(c, L::group_type_copies, 0, GROUP_COUNT * GROUP_TYPE_COPY_SIZE);
  for (u32 g = 0; g < GROUP_COUNT; ++g)
    recomp::fill_guest(c, group_record<L>(g) + GroupRecord::first_member, empty_member, GROUP_MEMBER_SLOTS);
  recomp::guest_return(c);
}

template <class L>
void clear_group_cooldowns(CpuState& c) {
  recomp::function_entry(c, L::clear_group_cooldowns);
  recomp::fill_guest(c, L::group_cooldown, 0, GROUP_COUNT);
  recomp::guest_return(c);
}

template <class L>
void count_group_cooldowns(CpuState& c) {
  recomp::function_entry(c, L::count_group_cooldowns);
  u16 running = 0;
  for (u32 g = 0; g < GROUP_COUNT; ++g) {
    const u8 left = rd8(c, L::group_cooldown + g);
    if (left != 0) {
      wr8(c, L::group_cooldown + g, left - 1u);
      ++running;
    }
  }
  put(c, L::group_cooldown_count, running);
  if (get(c, L::group_cooldown_low) >= static_cast<i16>(running)) put(c, L::group_cooldown_low, static_cast<i16>(running));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(clear_group_records)
KOLV_FOR_BOTH_RELEASES(clear_group_cooldowns)
KOLV_FOR_BOTH_RELEASES(count_group_cooldowns)

}  // namespace kolv
