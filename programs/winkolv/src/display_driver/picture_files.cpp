// The level's graphics and palette from the data files: the two tile
// pictures cut into 480 tile images (DOS: into the off-screen tile cache of
// the planar window, by latched copies; Windows: into the display layer's
// tile store), the high-resolution tile image file, the palette file and
// the palette inside an open data file.
#include "display_driver/driver.h"
#include "display_driver/pictures.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 tile_picture_paragraphs = 4304, large_buffer_paragraphs = 6789;
constexpr u32 tile_name_bytes = 14, tiles_per_picture = 240;
constexpr u32 path_category = 3;

template <class L>
constexpr recomp::Routine allocate_file_buffer() {
  return L::is_dos ? L::allocate_memory_block : L::allocate_temp_block;
}
template <class L>
constexpr recomp::Routine fatal_error_exit() {
  return L::is_dos ? L::abort_on_data_file_error : L::data_file_error_exit;
}

// open_data_file with EDX = the name, EBX = the destination, path category
// 3; EBP kept around it. Its result is not looked at.
template <class L>
[[nodiscard]] bool open_file(CpuState& c, u32 name, u32 destination, u32 return_address) {
  c.edx = name;
  c.ebx = destination;
  push32(c, c.ebp);
  c.ebp = path_category;
  GUEST_CALL_OR(c, L::open_data_file, return_address, false);
  c.ebp = pop32(c);
  return true;
}

template <class L>
[[nodiscard]] bool read_file(CpuState& c, u32 count, u32 destination, u32 return_address) {
  c.ecx = count;
  c.edx = destination;
  return recomp::call_guest(c, L::is_dos ? L::read_open_data_file_dos : L::read_from_data_file, return_address);
}

template <class L>
[[nodiscard]] bool seek_file(CpuState& c, u32 offset, u32 return_address) {
  c.ecx = 0;
  c.edx = offset;
  return recomp::call_guest(c, L::seek_data_file, return_address);
}

}  // namespace

// The level's two tile pictures into the tile store. With the first name
// empty the level map is loaded first (which loads them itself through
// slot 8, so good data loads them twice).
template <class L>
void load_level_tile_pictures(CpuState& c) {
  constexpr recomp::Routine self = L::load_level_tile_pictures;
  recomp::function_entry(c, self);
  if (rd8(c, L::tile_picture_names) == 0) GUEST_CALL(c, L::load_level_map, return_point(self, 1));
  c.ebx = tile_picture_paragraphs;
  GUEST_CALL(c, allocate_file_buffer<L>(), return_point(self, 2));
  put(c, L::loose_file_flag, 1);
  c.edi = L::is_dos ? planar::tile_cache_address : 0;
  c.edx = L::tile_picture_names;
  GUEST_CALL(c, L::load_tile_picture, return_point(self, 3));
  if constexpr (!L::is_dos) c.edi = tiles_per_picture;
  c.edx = L::tile_picture_names + tile_name_bytes;
  GUEST_CALL(c, L::load_tile_picture, return_point(self, 4));
  GUEST_CALL(c, L::release_memory_block, return_point(self, 5));
  put(c, L::tile_pictures_loaded_flag, 1);
  recomp::guest_return(c);
}

void prepare_display_and_load_tile_pictures(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::prepare_display_and_load_tile_pictures;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::init_display_layer_once, return_point(self, 1));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, W::load_level_tile_pictures, return_point(self, 2));
  recomp::guest_return(c);
}

void reload_level_tile_pictures(CpuState& c) {
  using W = Win;
  constexpr recomp::Routine self = W::reload_level_tile_pictures;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, W::load_level_tile_pictures, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// EDX = the picture's name, EDI = DOS: the tile cache address of its first
// image (advanced by 240 images); Windows: its first tile number (kept).
template <class L>
void load_tile_picture(CpuState& c) {
  constexpr recomp::Routine self = L::load_tile_picture;
  recomp::function_entry(c, self);
  const u32 first = c.edi;
  push32(c, c.edi);
  if (!open_file<L>(c, c.edx, get(c, L::file_buffer_pointer), return_point(self, 1))) return;
  c.esi = get(c, L::file_buffer_pointer);
  c.edi = L::palette_buffer;
  if constexpr (!L::is_dos) put(c, L::picture_no_show_flag, 1);
  GUEST_CALL(c, L::decode_ilbm_picture, return_point(self, 2));
  if constexpr (!L::is_dos) put(c, L::picture_no_show_flag, 0);
  if (c.cf) return recomp::enter_guest_function(c, fatal_error_exit<L>().address);
  for (u32 i = 0; i < 768; i += 4) recomp::wr32(c, L::palette_buffer_copy + i, rd32(c, L::palette_buffer + i));
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::set_latch_write_mode, return_point(self, 3));
    vga::out16(c, vga::sequencer_index, vga::all_planes_mask);
    c.edi = first;
    c.esi = segment_address(get(c, L::draw_page_segment));
    // 12 rows of 20 tiles of 16 lines of 4 bytes (16 pixels) each.
    for (u32 row = 0; row < 12; ++row) {
      for (u32 tile = 0; tile < 20; ++tile) {
        const u32 tile_start = c.esi;
        for (u32 line = 0; line < 16; ++line) {
          for (u32 k = 0; k < 4; ++k) recomp::move_string(c, 1, 0);
          c.esi += planar_row_bytes - 4;
        }
        c.esi = tile_start + 4;
        recomp::service_check(c);
      }
      c.esi += 16 * planar_row_bytes - 80;
    }
  } else {
    c.edi = first;
    recomp::push_all_registers(c);
    push32(c, c.edi);
    push32(c, get(c, L::draw_page_buffer));
    GUEST_CALL(c, L::store_picture_tiles, return_point(self, 3));
    c.esp += 8;
    recomp::pop_all_registers(c);
  }
  c.esp += 4;  // the saved EDI
  recomp::guest_return(c);
}

// The high-resolution drivers' tile graphics: the tile image file into its
// 128 KB buffer.
void load_tile_image_file(CpuState& c) {
  using D = Dos;
  constexpr recomp::Routine self = D::load_tile_image_file;
  recomp::function_entry(c, self);
  put(c, D::loose_file_flag, 1);
  if (!open_file<D>(c, D::tile_image_file_name, get(c, D::tile_image_buffer_pointer), return_point(self, 1))) return;
  put(c, D::loose_file_flag, 0);
  put(c, D::tile_pictures_loaded_flag, 0);
  recomp::guest_return(c);
}

template <class L>
void load_palette_file(CpuState& c) {
  constexpr recomp::Routine self = L::load_palette_file;
  recomp::function_entry(c, self);
  c.ecx = 768;
  put(c, L::loose_file_flag, 1);
  if (!open_file<L>(c, L::palette_file_name, L::palette_buffer, return_point(self, 1))) return;
  put(c, L::loose_file_flag, 0);
  recomp::guest_return(c);
}

// The level's palette unless the tile pictures gave it: in high resolution
// from the palette file, else from the kept data file, behind its counted
// records of 5 bytes.
template <class L>
void read_palette_from_data_file(CpuState& c) {
  constexpr recomp::Routine self = L::read_palette_from_data_file;
  recomp::function_entry(c, self);
  if (get(c, L::tile_pictures_loaded_flag) != 0) return recomp::guest_return(c);
  if (get(c, L::high_resolution_flag) != 0) {
    GUEST_CALL(c, L::load_palette_file, return_point(self, 1));
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::select_data_file_handle, return_point(self, 2));
  if (!seek_file<L>(c, 0, return_point(self, 3))) return;
  if (!read_file<L>(c, 4, L::palette_count_area, return_point(self, 4))) return;
  if (!seek_file<L>(c, u32{recomp::rd16(c, L::palette_count_area)} * 5 + 2, return_point(self, 5))) return;
  if (!read_file<L>(c, 768, L::palette_buffer, return_point(self, 6))) return;
  recomp::guest_return(c);
}

void allocate_large_file_buffer(CpuState& c) {
  using W = Win;
  recomp::function_entry(c, W::allocate_large_file_buffer);
  c.ebx = large_buffer_paragraphs;
  GUEST_CALL(c, W::allocate_temp_block, return_point(W::allocate_large_file_buffer, 1));
  recomp::guest_return(c);
}

// The two lengths the level map file may have.
void get_level_map_file_sizes(CpuState& c) {
  recomp::function_entry(c, Win::get_level_map_file_sizes);
  c.ebx = 56433;
  c.ecx = 98202;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_level_tile_pictures)
KOLV_FOR_BOTH_RELEASES(load_tile_picture)
KOLV_FOR_BOTH_RELEASES(load_palette_file)
KOLV_FOR_BOTH_RELEASES(read_palette_from_data_file)

}  // namespace kolv
