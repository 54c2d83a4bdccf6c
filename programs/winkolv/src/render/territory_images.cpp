// Building the territory images from the region table, through the
// overview's rectangle routines, and the blink around a change of owner.
#include "render/territory_images.h"

#include <algorithm>

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;

namespace {

constexpr u32 region_count = 64;
constexpr u32 region_record_size = 30;
constexpr u16 free_region = 0xFFFF;
constexpr u32 frame_redraws = 2;

template <class L>
u32 overview_pixels(CpuState& c) {
  return static_cast<u32>(get(c, L::overview_width)) * static_cast<u32>(get(c, L::overview_height));
}

// One pass over the used region records: EAX, EBX, ECX, EDX = the record's
// left, top, right and bottom in map pixels, ESI = the record, then `step`
// (which returns whether the routine goes on).
template <class L, class Step>
[[nodiscard]] bool region_pass(CpuState& c, Step step) {
  c.esi = L::region_records;
  c.ecx = region_count;
  do {
    if (rd16(c, c.esi) != free_region) {
      push32(c, c.esi);
      push32(c, c.ecx);
      c.eax = u32{rd16(c, c.esi)} << 4;
      c.ebx = u32{rd16(c, c.esi + 2)} << 4;
      c.ecx = u32{rd16(c, c.esi + 4)} << 4;
      c.edx = u32{rd16(c, c.esi + 6)} << 4;
      if (!step()) return false;
      c.ecx = pop32(c);
      c.esi = pop32(c);
    }
    c.esi += region_record_size;
    if (--c.ecx != 0) recomp::service_check(c);
  } while (c.ecx != 0);
  return true;
}

// The owner code of the record at ESI.
u32 owner_code(CpuState& c) { return rd8(c, c.esi + 8) & 7; }

// An image cleared to the background code, and the rectangle routines'
// target set to the overview.
template <class L>
void clear_image(CpuState& c, u32 image) {
  c.edi = image;
  c.ecx = overview_pixels<L>(c);
  recomp::set_al(c, territory_background);
  recomp::store_string(c, 1, 1);
  put(c, L::rectangle_target_width, static_cast<u32>(get(c, L::overview_width)));
  put(c, L::rectangle_target_height, static_cast<u32>(get(c, L::overview_height)));
}

}  // namespace

template <class L>
void reset_render_state(CpuState& c) {
  recomp::function_entry(c, L::reset_render_state);
  GUEST_CALL(c, L::build_territory_images, L::reset_after_build);
  GUEST_CALL(c, L::save_territory_images, L::reset_after_save);
  put(c, L::territory_blink_counter, 0u);
  start_territory_blink<L>(c);  // its code follows
}

template <class L>
void start_territory_blink(CpuState& c) {
  recomp::function_entry(c, L::start_territory_blink);
  if (get(c, L::territory_blink_counter) == 0) GUEST_CALL(c, L::save_territory_images, L::blink_after_save);
  put(c, L::territory_blink_counter, (get(c, L::territory_blink_counter) & 1) | territory_blink_draws);
  // The call returns to the builder's own entry, which follows: the images
  // are built twice.
  GUEST_CALL(c, L::build_territory_images, L::build_territory_images.address);
  build_territory_images<L>(c);
}

template <class L>
void build_territory_images(CpuState& c) {
  recomp::function_entry(c, L::build_territory_images);
  recomp::push_all_registers(c);
  const u32 fill = get(c, L::territory_fill_image);
  clear_image<L>(c, fill);
  // Every territory in its owner's code, 4 for owners 4-7, later records
  // over earlier ones.
  if (!region_pass<L>(c, [&] {
        c.esi = std::min(owner_code(c), u32{territory_shared_owner});
        c.edi = fill;
        return recomp::call_guest(c, L::fill_overview_rectangle, L::territories_after_fill);
      }))
    return;
  // Then the parting lines around every territory.
  if (!region_pass<L>(c, [&] {
        c.esi = territory_background;
        c.edi = fill;
        return recomp::call_guest(c, L::draw_overview_rectangle_border, L::territories_after_border);
      }))
    return;
  put(c, L::overview_frame_redraw_count, frame_redraws);
  GUEST_CALL(c, L::build_territory_outline_image, L::territories_after_outline_image);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void build_territory_outline_image(CpuState& c) {
  recomp::function_entry(c, L::build_territory_outline_image);
  recomp::push_all_registers(c);
  const u32 outline = get(c, L::territory_outline_image);
  clear_image<L>(c, outline);
  // Owner 4's outlines first: every other owner's lie over them.
  for (const bool shared : {true, false}) {
    if (!region_pass<L>(c, [&] {
          c.esi = owner_code(c);
          if ((c.esi == territory_shared_owner) != shared) return true;
          c.edi = outline;
          return recomp::call_guest(c, L::outline_overview_rectangle,
                                    shared ? L::outline_after_owner_4 : L::outline_after_other_owner);
        }))
      return;
  }
  put(c, L::overview_frame_redraw_count, frame_redraws);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void save_territory_images(CpuState& c) {
  recomp::function_entry(c, L::save_territory_images);
  recomp::push_all_registers(c);
  c.esi = get(c, L::territory_fill_image);
  c.edi = get(c, L::saved_territory_fill_image);
  c.ecx = overview_pixels<L>(c);
  recomp::move_string(c, 1, 1);
  c.esi = get(c, L::territory_outline_image);
  c.edi = get(c, L::saved_territory_outline_image);
  c.ecx = overview_pixels<L>(c);
  recomp::move_string(c, 1, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void count_down_territory_blink(CpuState& c) {
  recomp::function_entry(c, L::count_down_territory_blink);
  const u32 counter = get(c, L::territory_blink_counter);
  if (counter != 0) put(c, L::territory_blink_counter, counter - 1);
  recomp::guest_return(c);
}

namespace {

// The saved image on the odd counts of a blink, else the current one; the
// counter's test leaves CF and OF clear.
template <class L>
void select_source(CpuState& c, recomp::Global<u32> current, recomp::Global<u32> saved) {
  const u32 counter = get(c, L::territory_blink_counter);
  c.esi = get(c, counter != 0 && (counter & 1) != 0 ? saved : current);
  c.cf = 0;
  c.of = 0;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void select_territory_outline_source(CpuState& c) {
  recomp::function_entry(c, L::select_territory_outline_source);
  select_source<L>(c, L::territory_outline_image, L::saved_territory_outline_image);
}

template <class L>
void select_territory_fill_source(CpuState& c) {
  recomp::function_entry(c, L::select_territory_fill_source);
  select_source<L>(c, L::territory_fill_image, L::saved_territory_fill_image);
}

KOLV_FOR_BOTH_RELEASES(reset_render_state)
KOLV_FOR_BOTH_RELEASES(start_territory_blink)
KOLV_FOR_BOTH_RELEASES(build_territory_images)
KOLV_FOR_BOTH_RELEASES(build_territory_outline_image)
KOLV_FOR_BOTH_RELEASES(save_territory_images)
KOLV_FOR_BOTH_RELEASES(count_down_territory_blink)
KOLV_FOR_BOTH_RELEASES(select_territory_outline_source)
KOLV_FOR_BOTH_RELEASES(select_territory_fill_source)

}  // namespace kolv
