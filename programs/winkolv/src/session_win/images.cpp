// The image cache: images are read from the image file on first use, one at
// a time (`ensure_image_loaded`) or a run of one class at a time
// (`load_image_run`), and placed one after another in the cache.
#include "session_win/images.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

constexpr u32 not_loaded = 0xFFFFFFFFu;

// The temporary block of a run holds 1280 index entries (320 paragraphs), so
// a run ends at 1279 images whatever the scan allows.
constexpr u32 temp_block_paragraphs = 320;
constexpr u32 longest_run = temp_block_paragraphs * 16 / 4 - 1;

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
    // A damaged index can give a negative length; it never fits, so that the
    // wrapped sum cannot pass for a small image.
    if (static_cast<int32_t>(c.ecx) >= 0 && (c.eax >> 10) < get(c, L::image_cache_limit_kb)) break;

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

template <class L>
void load_image_run(CpuState& c) {
  constexpr recomp::Routine self = L::load_image_run;
  recomp::function_entry(c, self);
  c.ecx &= 0xFFFF;
  if (rd32(c, L::image_pointer_table + 4 * c.ecx) != not_loaded) {
    put(c, L::image_run_count, 1);
    return recomp::guest_return(c);
  }
  if (get(c, L::in_timer_callback) != 0) return stop_load_in_timer_tick<L>(c);

  const u32 first = c.ecx;
  push32(c, c.ecx);
  put(c, L::image_load_attempts, 0);
  put(c, L::image_load_number, c.ecx);
  push32(c, c.ecx);
  c.ebx = temp_block_paragraphs;
  GUEST_CALL(c, L::allocate_temp_block, return_point(self, 1));
  c.ecx = pop32(c);

  u32 count = 0, size = 0;
  for (;;) {
    // The run: the following images of the same class that are not loaded.
    count = 1;
    recomp::push_all_registers(c);
    u32 class_byte = get(c, L::image_run_class_ptr);
    const u8 run_class = get(c, L::image_run_class);
    for (u32 number = first;;) {
      ++number;
      if (rd8(c, class_byte++) != run_class) break;
      if (rd32(c, L::image_pointer_table + 4 * number) != not_loaded) break;
      ++count;
      if (count == L::image_run_scan_limit || count == longest_run) break;
      if (static_cast<int16_t>(number) >= static_cast<int16_t>(get(c, L::image_number_limit))) break;
      recomp::service_check(c);
    }
    put(c, L::image_run_count, count);
    GUEST_CALL(c, L::select_data_file_handle, return_point(self, 2));
    recomp::pop_all_registers(c);

    // The index entries of the run, read into the temporary block.
    put(c, L::image_run_first_entry, L::image_pointer_table + 4 * first);
    c.ecx = 0;
    c.edx = (4 * first + 2) & 0xFFFF;
    GUEST_CALL(c, L::seek_data_file, return_point(self, 3));
    c.ecx = 4 * (count + 1);
    c.edx = get(c, L::temp_block_address);
    GUEST_CALL(c, L::read_from_data_file, return_point(self, 4));
    put(c, L::data_read_state, 3);
    if (4 * (count + 1) != get(c, L::data_file_bytes_read))
      return recomp::enter_guest_function(c, L::data_file_error_exit.address);
    put(c, L::data_read_state, 0);

    const u32 index = get(c, L::temp_block_address);
    u32 place = get(c, L::image_cache_next);
    for (u32 i = 0; i < count; ++i) {
      wr32(c, get(c, L::image_run_first_entry) + 4 * i, place);
      place += rd32(c, index + 4 * (i + 1)) - rd32(c, index + 4 * i);
    }
    c.eax = place;
    size = place - get(c, L::image_cache_next);
    c.ecx = size;
    c.edx = place - get(c, L::image_cache_base);
    const u32 limit = get(c, L::image_cache_limit_kb) * 1024;
    // A damaged index can make the run's length negative or larger than the
    // cache: such a run never fits.
    if (static_cast<int32_t>(size) >= 0 && size < limit && c.edx < limit) break;

    // The run's entries point past the cache's end: they are taken back
    // before room is made, so that neither the eviction nor the next scan
    // sees them as loaded images.
    for (u32 i = 0; i < count; ++i) wr32(c, get(c, L::image_run_first_entry) + 4 * i, not_loaded);
    c.eax = c.edx - limit + 2;
    GUEST_CALL(c, L::release_cache_space, return_point(self, 5));
    put(c, L::image_load_attempts, get(c, L::image_load_attempts) + 1);
    if (get(c, L::image_load_attempts) < 3) {
      recomp::set_cx(c, get(c, L::image_load_number));
      recomp::service_check(c);
      continue;
    }
    GUEST_CALL(c, L::report_image_cache_full, return_point(self, 6));
    break;  // it does not come back; were it to, the load would go on
  }

  // The bodies of the run, read with one read.
  const u32 index = get(c, L::temp_block_address);
  recomp::set_cx(c, rd16(c, index + 2));
  recomp::set_dx(c, rd16(c, index));
  GUEST_CALL(c, L::seek_data_file, return_point(self, 7));
  c.edx = get(c, L::image_cache_next);
  put(c, L::image_cache_next, get(c, L::image_cache_next) + size);
  c.ecx = size;
  GUEST_CALL(c, L::read_from_data_file, return_point(self, 8));
  c.edx = pop32(c);

  for (u32 i = 0; i < count; ++i) {
    const u32 entry = get(c, L::image_run_first_entry) + 4 * i;
    if (rd32(c, entry) == not_loaded) continue;
    push32(c, c.esi);
    push32(c, c.ecx);
    push32(c, c.edx);
    put(c, L::image_load_number, first + i);
    if (!prepare_image<L>(c, first + i, return_point(self, 9))) return;
    c.edx = pop32(c);
    c.ecx = pop32(c);
    c.esi = pop32(c);
  }
  GUEST_CALL(c, L::release_memory_block, return_point(self, 10));
  recomp::guest_return(c);
}

template void load_image_run<Dos>(CpuState&);
template void load_image_run<Win>(CpuState&);

template void ensure_image_loaded<Dos>(CpuState&);
template void ensure_image_loaded<Win>(CpuState&);

}  // namespace kolv
