#include "host/glide/glide_textures.h"

#include <algorithm>
#include <memory>

#include "cpu/import_rule.h"
#include "host/glide/glide_handlers.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr u32 largest_lod = 8;
constexpr u32 magenta = 0xFFFF00FFu;

// v >> n for any n; at least 1.
std::size_t shifted_side(std::size_t v, u32 n) { return std::max<std::size_t>(n >= 32 ? 0 : v >> n, 1); }

std::size_t longer_side(u32 lod) { return std::size_t{256} >> std::min(lod, largest_lod); }

u32 bytes_per_texel(u32 format) { return format > 7 ? 2 : 1; }

// An n-bit field widened to 8 bits.
u32 widen(u32 field, u32 bits) { return field * 255 / ((1u << bits) - 1); }

u32 argb(u32 a, u32 r, u32 g, u32 b) { return a << 24 | r << 16 | g << 8 | b; }

// red 3, green 3, blue 2 bits in the low byte.
u32 rgb332(u32 v) { return widen((v >> 5) & 7, 3) << 16 | widen((v >> 2) & 7, 3) << 8 | widen(v & 3, 2); }

GlideState* open_glide(CpuState& c) { return c.machine->glide ? &*c.machine->glide : nullptr; }

}  // namespace

std::size_t texture_level_width(u32 lod, u32 aspect) {
  return aspect <= 3 ? longer_side(lod) : shifted_side(longer_side(lod), aspect - 3);
}

std::size_t texture_level_height(u32 lod, u32 aspect) {
  return aspect <= 3 ? shifted_side(longer_side(lod), 3 - aspect) : longer_side(lod);
}

u32 texture_memory_required(u32 small_lod, u32 large_lod, u32 aspect, u32 format) {
  if (small_lod < large_lod) return 0;
  u32 sum = 0;
  for (u32 lod = std::min(large_lod, largest_lod); lod <= std::min(small_lod, largest_lod); ++lod)
    sum += static_cast<u32>(texture_level_width(lod, aspect) * texture_level_height(lod, aspect)) *
           bytes_per_texel(format);
  return (sum + 7) & ~7u;
}

u32 decode_texel(u32 format, u32 v, const std::array<u32, 256>& palette) {
  switch (format) {
    case 0:
      return 0xFF000000u | rgb332(v);
    case 2:
      return argb(v & 0xFF, 0, 0, 0);
    case 3:
      return argb(255, v & 0xFF, v & 0xFF, v & 0xFF);
    case 4: {
      const u32 i = widen(v & 15, 4);
      return argb(widen((v >> 4) & 15, 4), i, i, i);
    }
    case 5:
      return 0xFF000000u | palette[v & 0xFF];
    case 8:
      return (v >> 8 & 0xFF) << 24 | rgb332(v & 0xFF);
    case 10:
      return argb(255, widen(v >> 11 & 31, 5), widen(v >> 5 & 63, 6), widen(v & 31, 5));
    case 11:
      return argb(v & 0x8000 ? 255 : 0, widen(v >> 10 & 31, 5), widen(v >> 5 & 31, 5), widen(v & 31, 5));
    case 12:
      return argb(widen(v >> 12 & 15, 4), widen(v >> 8 & 15, 4), widen(v >> 4 & 15, 4), widen(v & 15, 4));
    case 13:
      return argb(v >> 8 & 0xFF, v & 0xFF, v & 0xFF, v & 0xFF);
    case 14:
      return (v >> 8 & 0xFF) << 24 | palette[v & 0xFF];
    default:
      return magenta;
  }
}

void decode_texture_levels(CpuState& c, GlideState& g, u32 key, u32 small_lod, u32 large_lod, u32 aspect, u32 format,
                           u32 data_address) {
  auto texture = std::make_shared<TextureLevels>();
  const u32 bytes = bytes_per_texel(format);
  if (small_lod >= large_lod) {
    const u32 first = std::min(large_lod, largest_lod), last = std::min(small_lod, largest_lod);
    u64 size = 0;
    for (u32 lod = first; lod <= last; ++lod)
      size += texture_level_width(lod, aspect) * texture_level_height(lod, aspect) * bytes;
    if (guest_range_ok(data_address, size)) {
      u32 address = data_address;
      for (u32 lod = first; lod <= last; ++lod) {
        TextureLevel level;
        level.width = texture_level_width(lod, aspect);
        level.height = texture_level_height(lod, aspect);
        level.texels.resize(level.width * level.height);
        for (u32& texel : level.texels) {
          texel = decode_texel(format, bytes == 2 ? rd16(c, address) : rd8(c, address), g.palette);
          address += bytes;
        }
        texture->levels.push_back(std::move(level));
      }
      const TextureLevel& largest = texture->levels.front();
      const float longer = static_cast<float>(std::max(largest.width, largest.height));
      texture->s_scale = static_cast<float>(largest.width) / longer;
      texture->t_scale = static_cast<float>(largest.height) / longer;
    }
  }
  g.texture_cache[key] = std::move(texture);
}

// (texture unit, small LOD, large LOD, aspect, format); open or not.
void gr_tex_calc_mem_required(CpuState& c) {
  finish_import(c, 4,
                texture_memory_required(stdcall_argument(c, 1), stdcall_argument(c, 2), stdcall_argument(c, 3),
                                        stdcall_argument(c, 4)));
}

// (even/odd, description): small LOD, large LOD, aspect and format at 0, 4,
// 8 and 12 of the description; open or not.
void gr_tex_texture_mem_required(CpuState& c) {
  const u32 info = stdcall_argument(c, 2);
  finish_import(c, 2, texture_memory_required(rd32(c, info), rd32(c, info + 4), rd32(c, info + 8), rd32(c, info + 12)));
}

// (texture unit, start address, even/odd, description): the description
// adds the texel data's guest address at 16.
void gr_tex_download_mip_map(CpuState& c) {
  if (GlideState* g = open_glide(c)) {
    const u32 info = stdcall_argument(c, 4);
    decode_texture_levels(c, *g, stdcall_argument(c, 2), rd32(c, info), rd32(c, info + 4), rd32(c, info + 8),
                          rd32(c, info + 12), rd32(c, info + 16));
  }
  finish_import(c, 4, 0);
}

// (texture unit, start address, even/odd, description): the description is
// not read.
void gr_tex_source(CpuState& c) {
  if (GlideState* g = open_glide(c)) g->texture_source = stdcall_argument(c, 2);
  finish_import(c, 4, 0);
}

// (texture unit, table kind, data): only the palette (kind 2) is kept;
// textures decoded earlier keep their colours.
void gr_tex_download_table(CpuState& c) {
  const u32 data = stdcall_argument(c, 3);
  if (GlideState* g = open_glide(c); g && stdcall_argument(c, 2) == 2 && guest_range_ok(data, 1024))
    for (u32 i = 0; i < 256; ++i) g->palette[i] = rd32(c, data + 4 * i) & 0x00FFFFFFu;
  finish_import(c, 3, 0);
}

// (texture unit, even/odd mask, width, height, format, mipmap mode, small
// LOD, large LOD, aspect, s clamp, t clamp, minification filter,
// magnification filter, LOD bias, trilinear): the new mipmap id, 0 while
// Glide is closed.
void gu_tex_allocate_memory(CpuState& c) {
  u32 id = 0;
  if (GlideState* g = open_glide(c)) {
    id = static_cast<u32>(g->mipmap_table.size());
    const auto arg = [&](unsigned n) { return stdcall_argument(c, n); };
    g->mipmap_table.push_back(
        {arg(7), arg(8), arg(9), arg(5), arg(10) != 0, arg(11) != 0, arg(12) != 0 || arg(13) != 0});
  }
  finish_import(c, 15, id);
}

void gu_tex_mem_reset(CpuState& c) {
  if (GlideState* g = open_glide(c)) g->mipmap_table.clear();
  finish_import(c, 0, 0);
}

// (mipmap id): also takes the record's clamp and filter flags.
void gu_tex_source(CpuState& c) {
  const u32 id = stdcall_argument(c, 1);
  if (GlideState* g = open_glide(c); g && id < g->mipmap_table.size()) {
    const MipmapRecord& record = g->mipmap_table[id];
    g->texture_source = id | mipmap_key_bit;
    g->render.clamp_s = record.clamp_s;
    g->render.clamp_t = record.clamp_t;
    g->render.bilinear = record.bilinear;
  }
  finish_import(c, 1, 0);
}

// (mipmap id, data, NCC table): the NCC table is ignored.
void gu_tex_download_mip_map(CpuState& c) {
  const u32 id = stdcall_argument(c, 1);
  if (GlideState* g = open_glide(c); g && id < g->mipmap_table.size()) {
    const MipmapRecord record = g->mipmap_table[id];
    decode_texture_levels(c, *g, id | mipmap_key_bit, record.small_lod, record.large_lod, record.aspect, record.format,
                          stdcall_argument(c, 2));
  }
  finish_import(c, 3, 0);
}

}  // namespace recomp
