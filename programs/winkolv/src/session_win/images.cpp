// The image cache: images are read from the image file on first use, one at
// a time (`ensure_image_loaded`) or a run of one class at a time
// (`load_image_run`), and placed one after another in the cache.
#include "session_win/images.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

constexpr u32 not_loaded = 0xFFFFFFFFu;

// A load asked for from inside the timer tick: the error names the address
// just above the caller's return address.
template <class L>
void stop_load_in_timer_tick(CpuState& c) {
  put(c, L::in_timer_callback, 0);
  push32(c, c.edx);
  put(c, L::fatal_error_address, rd32(c, c.esp + 8));
  c.edx = pop32(c);
  recomp::enter_guest_function(c, L::fatal_error_exit_17.address);
}

// Gives image n to the display driver: a value of 255 in its flag stays,
// any other becomes 0.
template <class L>
bool prepare_image(CpuState& c, u32 n, u32 return_address) {
  if (recomp::rd8(c, L::image_flag_table + n) != 255) wr8(c, L::image_flag_table + n, 0);
  c.esi = rd32(c, L::image_pointer_table + 4 * n);
  return recomp::call_guest_indirect(c, rd32(c, L::render_driver_table + 4 * 33), return_address);
}

}  // namespace

template <class L>
void ensure_image_loaded(CpuState& c) {
  constexpr recomp::Routine self = L::ensure_image_loaded;
  recomp::function_entry(c, self);
  c.ecx &= 0xFFFF;
  if (rd32(c, L::image_pointer_table + 4 * c.ecx) != not_loaded) return recomp::guest_return(c);
  if (get(c, L::in_timer_callback) != 0) return stop_load_in_timer_tick<L>(c);

  c.esi = c.ecx * 4;
  put(c, L::image_load_attempts, 0);
  put(c, L::image_load_number, c.ecx);
  for (;;) {
    recomp::set_cx(c, get(c, L::image_load_number));
    push32(c, c.esi);
    GUEST_CALL(c, L::select_data_file_handle, return_point(self, 1));
    c.edx = c.ecx * 4 + 2;
    c.ecx = 0;
    GUEST_CALL(c, L::seek_data_file, return_point(self, 2));
    c.edx = L::image_index_entry;
    c.ecx = 8;
    GUEST_CALL(c, L::read_from_data_file, return_point(self, 3));
    put(c, L::data_read_state, 2);
    if (get(c, L::data_file_bytes_read) != 8) return recomp::enter_guest_function(c, L::data_file_error_exit.address);

    put(c, L::data_read_state, 0);
    const u32 first = rd32(c, L::image_index_entry);
    c.ecx = rd32(c, L::image_index_entry + 4) - first;
    push32(c, c.ecx);
    recomp::set_dx(c, first);
    recomp::set_cx(c, first >> 16);
    GUEST_CALL(c, L::seek_data_file, return_point(self, 4));
    c.ecx = rd32(c, c.esp);

    c.edx = get(c, L::image_cache_next);
    c.esi = get(c, L::image_cache_next) - get(c, L::image_cache_base);
    c.eax = c.esi + c.ecx;
    if ((c.eax >> 10) < get(c, L::image_cache_limit_kb)) break;

    // The cache is full: make room for the image and read its index again.
    c.eax = c.eax - c.esi + 1;
    GUEST_CALL(c, L::release_cache_space, return_point(self, 5));
    c.ecx = pop32(c);
    c.esi = pop32(c);
    put(c, L::image_load_attempts, get(c, L::image_load_attempts) + 1);
    if (get(c, L::image_load_attempts) < 3) {
      recomp::service_check(c);
      continue;
    }
    GUEST_CALL(c, L::report_image_cache_full, return_point(self, 6));
    push32(c, c.esi);  // it does not come back; were it to, the load goes on
    push32(c, c.ecx);
    break;
  }

  c.edx = get(c, L::image_cache_next);
  c.ecx = rd32(c, c.esp);
  GUEST_CALL(c, L::read_from_data_file, return_point(self, 7));
  c.ecx = pop32(c);
  c.esi = pop32(c);
  wr32(c, L::image_pointer_table + c.esi, get(c, L::image_cache_next));
  put(c, L::image_cache_next, get(c, L::image_cache_next) + c.ecx);
  if (!prepare_image<L>(c, get(c, L::image_load_number), return_point(self, 8))) return;
  recomp::guest_return(c);
}

template void ensure_image_loaded<Dos>(CpuState&);
template void ensure_image_loaded<Win>(CpuState&);

}  // namespace kolv
