// One bar of the status display: EAX = the filled image, EBX = the empty
// image, ECX = the filled width, EBP = the bar width, EDI = the bar's offset
// in the status bar. Columns below the filled width come from the filled
// image, the rest from the same columns of the empty image. The bar is 8
// rows (16 in high resolution) stretched from the images' rows.
#include "span_loops_win/status_display.h"

#include "render/graphics_blocks.h"

namespace kolv {

namespace {

constexpr u32 bar_pitch[2] = {272, 544};

// The image row of each bar row, by resolution and part.
constexpr u8 low_rows[] = {0, 1, 1, 1, 1, 1, 1, 2};
constexpr u8 high_filled_rows[] = {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 4, 4};
constexpr u8 high_empty_rows[] = {0, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 5};

// Row by row from EDX (image rows EBP apart) to EAX (bar rows a pitch
// apart), `width` bytes each by REP MOVSB.
void copy_bar_rows(CpuState& c, std::span<const u8> rows, u32 pitch, u32 width) {
  for (u32 d = 0; d < rows.size(); ++d) {
    c.ecx = width;
    c.esi = c.edx + rows[d] * c.ebp;
    c.edi = c.eax + d * pitch;
    recomp::move_string(c, 1, 1);
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void draw_status_bar(CpuState& c) {
  recomp::function_entry(c, L::draw_status_bar);
  const bool high = get(c, L::high_resolution_flag) != 0;
  const u32 pitch = bar_pitch[high];
  c.edi += get(c, L::bottom_bar_picture);
  recomp::push32(c, c.ebx);
  c.esi = level_image_pixels<L>(c, c.eax);
  // A filled width past the bar is the bar (the game would copy about 2^32
  // bytes per row).
  if (c.ecx > c.ebp) c.ecx = c.ebp;
  c.edx = c.ebp - c.ecx;
  c.ebx = c.ecx;
  c.eax = c.edi;
  recomp::push32(c, c.edx);
  recomp::push32(c, c.eax);
  c.edx = c.esi;
  if (c.ecx != 0) {
    if (high)
      copy_bar_rows(c, high_filled_rows, pitch, c.ebx);
    else
      copy_bar_rows(c, low_rows, pitch, c.ebx);
  }
  c.edi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (c.ebx == 0) return recomp::guest_return(c);
  const u32 skip = c.ebp - c.ebx;
  c.edx = level_image_pixels<L>(c, c.eax) + skip;
  c.ecx = c.ebx;
  c.edi += skip;
  c.eax = c.edi;
  c.esi = c.edx;
  if (high)
    copy_bar_rows(c, high_empty_rows, pitch, c.ebx);
  else
    copy_bar_rows(c, low_rows, pitch, c.ebx);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_status_bar)

// From the Windows table's address inside the bar routine the bytes read as
// a far return: the return address and the code selector's dword come off
// the stack.
void status_bar_inner_far_return(CpuState& c) {
  recomp::function_entry(c, Win::status_bar_inner_4623e8);
  recomp::far_return(c);
}

}  // namespace kolv
