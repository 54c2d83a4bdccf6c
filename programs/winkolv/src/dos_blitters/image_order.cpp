// An image's pixel block in plane order (four planes one after the other,
// plane p holding the pixels whose row-order offset is p modulo 4) or in row
// order, rewritten in place through the conversion buffer. The per-image
// order flag is 1 for row order and 0 for plane order; an image whose flag
// already shows the wanted order, or holds anything else, is left alone.
// Both routines keep every register.
#include "dos_blitters/image_order.h"

namespace kolv {

using L = Dos;
using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::wr8;

namespace {

constexpr u8 row_order = 1, plane_order = 0;
constexpr u32 planes = 4;

u32 order_flag(CpuState& c) { return L::image_chunky_flags + get(c, L::current_image_number); }

// The header: EBX = the plane size (width x height / 4), ESI = the pixel
// block (the first dword after the row codes).
void read_image_header(CpuState& c) {
  const u32 height = rd8(c, c.esi);
  const u32 width = 8u * rd8(c, c.esi + 1);
  c.esi += 2;
  c.eax = width;
  c.ebx = (width * height) >> 2;
  c.esi = (c.esi + height + 3) & ~3u;
}

// The buffer's planes copied back over the pixel block (popped into EDI).
void copy_back(CpuState& c) {
  c.edi = pop32(c);
  c.esi = L::image_convert_buffer;
  c.ecx = c.ebx;
  recomp::move_string(c, 4, 1);
}

// One row-to-plane pass: plane EDX of the pixel block at ESI appended to
// the buffer at EDI. A plane size of 0 (an empty image) moves nothing.
void run_plane_pass(CpuState& c) {
  push32(c, c.esi);
  c.esi += c.edx;
  for (c.ecx = c.ebx; c.ecx != 0; --c.ecx) {
    wr8(c, c.edi++, rd8(c, c.esi++));
    c.esi += 3;
    recomp::service_check(c);
  }
  c.esi = pop32(c);
}

// The row-to-plane passes from the end-of-pass test on (EDX = the next
// plane, the pixel block on the stack above the saved registers), the copy
// back and the return. The game's test repeats while EDX differs from 4;
// here the passes stop once EDX reaches 4, so an entry with a larger EDX
// runs no pass instead of 2^32 of them through guest memory.
void finish_planar_passes(CpuState& c) {
  while (c.edx < planes) {
    run_plane_pass(c);
    ++c.edx;
  }
  copy_back(c);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

void convert_image_to_chunky(CpuState& c) {
  recomp::function_entry(c, L::convert_image_to_chunky);
  recomp::push_all_registers(c);
  const u32 flag = order_flag(c);
  if (rd8(c, flag) == plane_order) {
    wr8(c, flag, row_order);
    read_image_header(c);
    push32(c, c.esi);
    // Plane after plane from the block, each pixel to every fourth byte.
    for (c.edx = 0; c.edx < planes; ++c.edx) {
      c.edi = L::image_convert_buffer + c.edx;
      for (c.ecx = c.ebx; c.ecx != 0; --c.ecx) {
        wr8(c, c.edi++, rd8(c, c.esi++));
        c.edi += 3;
        recomp::service_check(c);
      }
    }
    copy_back(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void convert_image_to_planar(CpuState& c) {
  recomp::function_entry(c, L::convert_image_to_planar);
  recomp::push_all_registers(c);
  const u32 flag = order_flag(c);
  if (rd8(c, flag) != row_order) {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
    return;
  }
  wr8(c, flag, plane_order);
  read_image_header(c);
  push32(c, c.esi);
  c.edx = 0;
  c.edi = L::image_convert_buffer;
  run_plane_pass(c);
  ++c.edx;
  finish_planar_passes(c);
}

void convert_image_to_planar_pass_test(CpuState& c) {
  recomp::function_entry(c, L::convert_image_to_planar_pass_test);
  finish_planar_passes(c);
}

}  // namespace kolv
