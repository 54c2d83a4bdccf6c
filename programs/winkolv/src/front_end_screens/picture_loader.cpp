// The full-screen picture loader: the picture file is read into the shared
// file block from path category 3 (8 while the picture screen asks for it),
// decoded onto the display pages with its palette into the base palette, and
// the block freed again. And the hexadecimal number text of the serial port
// screens.
#include "front_end_screens/picture_loader.h"

#include <algorithm>

namespace kolv {

using recomp::return_point;

namespace {

constexpr u32 picture_block_size = 4304;
constexpr u32 picture_category = 3, picture_screen_category = 8;
constexpr u32 number_text_digits = 8;
constexpr u32 hex_base = 16;

}  // namespace

template <class L>
void load_lbm_picture(CpuState& c) {
  constexpr recomp::Routine self = L::load_lbm_picture;
  recomp::function_entry(c, self);
  const u32 name = c.edx;
  c.ebx = picture_block_size;
  GUEST_CALL(c, L::allocate_file_block, return_point(self, 1));
  put(c, L::open_data_file_mode, 0);
  const u32 category = get(c, L::picture_category_8_flag) != 0 ? picture_screen_category : picture_category;
  c.ebx = get(c, L::file_block_address);
  c.edx = name;
  recomp::push32(c, c.ebp);
  c.ebp = category;
  GUEST_CALL(c, L::open_data_file, return_point(self, 2));
  c.ebp = recomp::pop32(c);
  if (c.cf) return recomp::enter_guest_function(c, L::fatal_error_exit.address);
  c.esi = get(c, L::file_block_address);
  c.edi = L::base_palette;
  GUEST_CALL(c, L::decode_ilbm_picture, return_point(self, 3));
  if (c.cf) return recomp::enter_guest_function(c, L::fatal_error_exit.address);
  GUEST_CALL(c, L::release_memory_block, return_point(self, 4));
  recomp::guest_return(c);
}

// The digits are written backwards from the zero byte at number_text + CX,
// one division by 16 each. A count of 0 writes only the zero byte; a count
// above the buffer's 8 characters writes the lowest 8 digits, so nothing
// past the buffer is touched.
template <class L>
void format_hex_16_a_to_f(CpuState& c) {
  recomp::function_entry(c, L::format_hex_16_a_to_f);
  recomp::push_all_registers(c);
  const u32 count = std::min<u32>(recomp::cx(c), number_text_digits);
  recomp::set_ax(c, recomp::dx(c));
  c.edi = L::number_text + count;
  recomp::wr8(c, c.edi, 0);
  for (u32 k = 0; k < count; ++k) {
    --c.edi;
    recomp::set_dx(c, 0);
    recomp::divide_u16(c, hex_base);
    const u32 digit = c.edx & 0xFF;
    recomp::wr8(c, c.edi, digit + (digit <= 9 ? '0' : 'A' - 10));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_lbm_picture)
KOLV_FOR_BOTH_RELEASES(format_hex_16_a_to_f)

}  // namespace kolv
