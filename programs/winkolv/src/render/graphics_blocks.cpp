// Graphics blocks as loaded: the directory turned from sizes into offsets,
// and the level's player-coloured pictures remapped once per load.
#include "render/graphics_blocks.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

template <class L>
void read_picture_dimensions(CpuState& c) {
  recomp::function_entry(c, L::read_picture_dimensions);
  recomp::push_all_registers(c);
  // A count of 0 turns nothing: the game's counted loop would run through
  // 2^32 entries across the guest space.
  u32 count = rd16(c, c.esi + 2);
  u32 entry = c.esi + graphics_directory_start;
  u32 offset = rd16(c, entry);
  for (; count != 0; --count) {
    const u32 sizes = rd32(c, entry + 2);
    wr32(c, entry + 4, sizes);
    wr32(c, entry, offset);
    offset += (rd16(c, entry + 4) * rd16(c, entry + 6)) & 0xFFFF;
    entry += graphics_entry_size;
    if (count != 1) recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void remap_picture_bytes(CpuState& c) {
  recomp::function_entry(c, L::remap_picture_bytes);
  c.ebx = L::colour_remap_table;
  // A count of 0 translates nothing (the game's loop would run 2^32 times).
  for (; c.ecx != 0; --c.ecx) {
    recomp::load_string(c, 1, 0);
    const u8 v = rd8(c, c.ebx + (c.eax & 0xFF));
    recomp::set_al(c, v);
    wr8(c, c.esi - 1, v);
    if (c.ecx != 1) recomp::service_check(c);
  }
  recomp::guest_return(c);
}

namespace {

// ECX = image n's byte count, ESI = its first pixel, for remap_picture_bytes.
template <class L>
void point_at_image(CpuState& c, u32 image) {
  const u32 block = get(c, L::level_graphics_base);
  const u32 offset = graphics_image_offset(c, block, image);
  c.ecx = graphics_image_offset(c, block, image + 1) - offset;
  c.esi = block + offset;
}

}  // namespace

template <class L>
void remap_level_pictures(CpuState& c) {
  recomp::function_entry(c, L::remap_level_pictures);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::call_player_type_handler, L::remap_after_player_type);
  struct Single {
    u32 image, return_address;
  };
  for (const Single s : {Single{0, L::remap_after_image_0}, Single{6, L::remap_after_image_6},
                         Single{4, L::remap_after_image_4}, Single{45, L::remap_after_image_45}}) {
    c.eax = s.image;
    point_at_image<L>(c, s.image);
    GUEST_CALL(c, L::remap_picture_bytes, s.return_address);
  }
  // The two runs push the image number around each call.
  struct Run {
    u32 first, end, return_address;
  };
  for (const Run r : {Run{81, 87, L::remap_after_portrait_image}, Run{100, 112, L::remap_after_icon_image}}) {
    c.eax = r.first;
    do {
      recomp::push32(c, c.eax);
      point_at_image<L>(c, c.eax);
      GUEST_CALL(c, L::remap_picture_bytes, r.return_address);
      c.eax = recomp::pop32(c) + 1;
      recomp::service_check(c);
    } while (c.eax != r.end);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(read_picture_dimensions)
KOLV_FOR_BOTH_RELEASES(remap_level_pictures)
KOLV_FOR_BOTH_RELEASES(remap_picture_bytes)

}  // namespace kolv
