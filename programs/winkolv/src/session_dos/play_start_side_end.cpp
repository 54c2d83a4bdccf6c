// The per-side end tests, a step of the frame: the walk of the four entries
// of the elimination queue, running the elimination sequence of each entry in
// use. When a side's sequence reports its end, its entry is freed and, unless
// a link game still has two or more sides, the frame is abandoned for the
// level end.
#include "session_dos/play_start.h"

namespace kolv::dos_session::play_start {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;

constexpr recomp::Routine self = L::run_side_end_tests;

constexpr u32 queue_entries = 4;
constexpr u32 queue_entry_bytes = 20;
constexpr u32 free_entry = 0xFFFFFFFFu;

// Abandons the frame: CLI; ESP = startup_stack_pointer; STI; the game held;
// in a link game the music sequences stopped; then the level end.
void leave_for_level_end(CpuState& c, bool stop_music) {
  reset_to_startup_stack(c);
  put(c, L::game_suspended, 1);
  if (stop_music) {
    recomp::check_flat_ds(c, recomp::return_point(self, 2) - 5);
    GUEST_CALL(c, L::stop_all_music_sequences_dos, recomp::return_point(self, 2));
  }
  jump_to_dos_session(c, L::level_end_point.address);
}

}  // namespace

void run_side_end_tests(CpuState& c) {
  recomp::function_entry(c, self);
  recomp::push32(c, get(c, L::elimination_counter));
  recomp::push32(c, get(c, L::region_heir_side));
  c.eax = (c.eax & 0xFFFFFF00u) | get(c, L::eliminated_side);
  recomp::push32(c, c.eax);

  c.esi = L::elimination_queue;
  c.ecx = queue_entries;
  for (;;) {
    if (rd32(c, c.esi) != free_entry) {
      put(c, L::eliminated_side, rd8(c, c.esi + 8));
      put(c, L::elimination_counter, rd32(c, c.esi));
      put(c, L::region_heir_side, rd32(c, c.esi + 4));
      recomp::push_all_registers(c);
      recomp::check_flat_ds(c, recomp::return_point(self, 1) - 5);
      GUEST_CALL(c, L::side_end_test, recomp::return_point(self, 1));
      recomp::pop_all_registers(c);
      // Written back whether or not the sequence ended; the flags stay.
      wr32(c, c.esi, get(c, L::elimination_counter));
      if (c.cf) {
        wr32(c, c.esi, free_entry);
        if (get(c, L::link_play_flag) == 0) return leave_for_level_end(c, false);
        if (static_cast<i16>(get(c, L::sides_in_play)) < 2) return leave_for_level_end(c, true);
      }
    }
    c.esi += queue_entry_bytes;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }

  c.eax = recomp::pop32(c);
  put(c, L::eliminated_side, static_cast<u8>(c.eax));
  put(c, L::region_heir_side, recomp::pop32(c));
  put(c, L::elimination_counter, recomp::pop32(c));
  recomp::check_flat_ds(c, self.address);
  recomp::guest_return(c);
}

}  // namespace kolv::dos_session::play_start
