#include "host/glide_raster/pixel_pipeline.h"

#include <array>
#include <bit>
#include <cstring>

namespace recomp {
namespace {

// Glide's compare functions.
enum : u32 { cmp_never = 0, cmp_less, cmp_equal, cmp_lequal, cmp_greater, cmp_notequal, cmp_gequal };
// Combine sources and factors.
enum : u32 { local_constant = 1 };
enum : u32 { other_texture = 1, other_constant = 2 };
// Blend factors.
enum : u32 {
  blend_zero = 0,
  blend_src_alpha = 1,
  blend_colour = 2,  // destination colour as a source factor, source colour as a
                     // destination factor
  blend_one = 4,
  blend_one_minus_src_alpha = 5,
  blend_one_minus_colour = 6,
  blend_one_minus_dst_alpha = 7,
  blend_prefog_colour = 15,
};

// v limited to 0 ... 255; not-a-number gives 0.
inline float clamp255(float v) { return v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f; }

// Truncation toward zero that saturates; not-a-number gives 0.
inline i32 saturating_i32(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483648.0f) return 0x7FFFFFFF;
  if (v < -2147483648.0f) return static_cast<i32>(0x80000000u);
  return static_cast<i32>(v);
}

inline bool compare(u32 function, float a, float b) {
  switch (function) {
    case cmp_never:
      return false;
    case cmp_less:
      return a < b;
    case cmp_equal:
      return a == b;
    case cmp_lequal:
      return a <= b;
    case cmp_greater:
      return a > b;
    case cmp_notequal:
      return !(a == b);
    case cmp_gequal:
      return a >= b;
    default:
      return true;
  }
}

inline float channel(u32 colour, unsigned shift) { return static_cast<float>((colour >> shift) & 0xFF); }

// A colour's red, green, blue and alpha as floats.
struct Rgba {
  float c[3];  // red, green, blue
  float a;
};
inline Rgba unpack(u32 colour) {
  return {{channel(colour, 16), channel(colour, 8), channel(colour, 0)}, channel(colour, 24)};
}

inline float combine(u32 function, float local, float other, float local_alpha, float f) {
  switch (function) {
    case 0:
      return 0.0f;
    case 1:
      return local;
    case 2:
      return local_alpha;
    case 3:
      return other * f;
    case 4:
      return local + other * f;
    case 5:
      return other * f + local_alpha;
    case 6:
      return (other - local) * f;
    case 7:
      return local + (other - local) * f;
    case 8:
      return (other - local) * f + local_alpha;
    case 9:
      return -local * f;
    case 16:
      return local - f * local;
    case 17:
      return local_alpha - f * local;
    default:
      return local;
  }
}

// A combine factor (0 to 1) from the local value, the other source's alpha,
// the local alpha and the texel's alpha.
inline float combine_factor(u32 factor, float local, float other_alpha, float local_alpha, float texture_alpha) {
  switch (factor) {
    case 0:
      return 0.0f;
    case 1:
      return local / 255.0f;
    case 2:
      return other_alpha / 255.0f;
    case 3:
      return local_alpha / 255.0f;
    case 4:
      return texture_alpha / 255.0f;
    case 9:
      return (255.0f - local) / 255.0f;
    case 10:
      return (255.0f - other_alpha) / 255.0f;
    case 11:
      return (255.0f - local_alpha) / 255.0f;
    case 12:
      return (255.0f - texture_alpha) / 255.0f;
    default:
      return 1.0f;
  }
}

// The fog table's w for each index, and the index a w falls in.
const std::array<float, 64>& fog_w_table() {
  static const std::array<float, 64> table = [] {
    std::array<float, 64> t{};
    for (unsigned k = 0; k < 64; ++k) t[k] = fog_table_w(k);
    return t;
  }();
  return table;
}

// The fog amount (0 to 1) that the table gives for w.
float table_fog(const std::array<u8, 64>& table, float w) {
  const float wp = w > 1.0f ? w : 1.0f;  // not-a-number counts as 1
  const u32 bits = std::bit_cast<u32>(wp);
  const u32 exponent = (bits >> 23) - 127;
  const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
  u32 i = 4 * exponent + (m >= 8.0f / 7.0f) + (m >= 4.0f / 3.0f) + (m >= 1.6f);
  if (i > 62) i = 62;
  const auto& ws = fog_w_table();
  float q = (wp - ws[i]) / (ws[i + 1] - ws[i]);
  q = q > 0.0f ? (q < 1.0f ? q : 1.0f) : 0.0f;
  const float a = table[i], b = table[i + 1];
  return (a + (b - a) * q) / 255.0f;
}

u32 fetch_nearest(const TextureLevel& level, float s, float t, bool clamp_s, bool clamp_t) {
  const i32 w = static_cast<i32>(level.width), h = static_cast<i32>(level.height);
  i32 i = saturating_i32(s * 256.0f) >> 8;
  i32 j = saturating_i32(t * 256.0f) >> 8;
  i = clamp_s ? (i < 0 ? 0 : i > w - 1 ? w - 1 : i) : (i & (w - 1));
  j = clamp_t ? (j < 0 ? 0 : j > h - 1 ? h - 1 : j) : (j & (h - 1));
  return level.texels[static_cast<std::size_t>(i) + level.width * static_cast<std::size_t>(j)];
}

// a x (256 - f) + b x f, >> 8, two channels at a time.
inline u32 lerp_texels(u32 a, u32 b, u32 f) {
  const u32 g = 256 - f;
  const u32 rb = (((a & 0x00FF00FFu) * g + (b & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
  const u32 ag = (((a >> 8) & 0x00FF00FFu) * g + ((b >> 8) & 0x00FF00FFu) * f) & 0xFF00FF00u;
  return rb | ag;
}

u32 fetch_bilinear(const TextureLevel& level, float s, float t, bool clamp_s, bool clamp_t) {
  const i32 w = static_cast<i32>(level.width), h = static_cast<i32>(level.height);
  const i32 u = saturating_i32((s - 0.5f) * 256.0f);
  const i32 v = saturating_i32((t - 0.5f) * 256.0f);
  i32 i0 = u >> 8, j0 = v >> 8;
  // i0 + 1 where i0 is the largest int32 wraps, like the game's arithmetic.
  i32 i1 = static_cast<i32>(static_cast<u32>(i0) + 1), j1 = static_cast<i32>(static_cast<u32>(j0) + 1);
  const u32 fu = static_cast<u32>(u) & 255, fv = static_cast<u32>(v) & 255;
  const auto limit = [](i32 x, i32 size, bool clamp) {
    return clamp ? (x < 0 ? 0 : x > size - 1 ? size - 1 : x) : (x & (size - 1));
  };
  i0 = limit(i0, w, clamp_s);
  i1 = limit(i1, w, clamp_s);
  j0 = limit(j0, h, clamp_t);
  j1 = limit(j1, h, clamp_t);
  const u32* row0 = level.texels.data() + level.width * static_cast<std::size_t>(j0);
  const u32* row1 = level.texels.data() + level.width * static_cast<std::size_t>(j1);
  const u32 top = lerp_texels(row0[i0], row0[i1], fu);
  const u32 bottom = lerp_texels(row1[i0], row1[i1], fu);
  return lerp_texels(top, bottom, fv);
}

inline bool depth_passes(const RenderState& r, float w, float stored) {
  return r.depth_mode == 0 || compare(r.depth_function, w, stored);
}

// One pixel the general way; a discarded pixel writes nothing.
inline void general_pixel(const TriangleDraw& tri, u32* colour, float* depth, const SpanAttributes& at) {
  const RenderState& r = *tri.render;
  const float w = static_cast<float>(1.0 / at.oow);
  if (!depth_passes(r, w, *depth)) return;

  u32 texel = 0xFFFFFFFFu;
  if (tri.level) {
    const float s = static_cast<float>(at.sow) * w * tri.sx;
    const float t = static_cast<float>(at.tow) * w * tri.ty;
    texel = fetch_texel(*tri.level, s, t, r.bilinear, r.clamp_s, r.clamp_t);
  }
  if (r.chroma_key_on && (texel & 0xFFFFFFu) == (r.chroma_key & 0xFFFFFFu)) return;

  const Rgba tex = unpack(texel);
  const Rgba k = unpack(r.constant_colour);
  const Rgba it{{static_cast<float>(at.red), static_cast<float>(at.green), static_cast<float>(at.blue)},
                static_cast<float>(at.alpha)};

  // Alpha combine.
  const CombineUnit& ac = r.alpha_combine;
  const float la = ac.local == local_constant ? k.a : it.a;
  const float oa = ac.other == other_constant ? k.a : ac.other == other_texture ? tex.a : it.a;
  const float af = combine_factor(ac.factor, la, oa, la, tex.a);
  float alpha = clamp255(combine(ac.function, la, oa, la, af));
  if (ac.invert) alpha = 255.0f - alpha;

  if (!compare(r.alpha_test_function, alpha, r.alpha_reference)) return;

  // Colour combine.
  const CombineUnit& cc = r.colour_combine;
  const Rgba& local = cc.local == local_constant ? k : it;
  const Rgba& other = cc.other == other_constant ? k : cc.other == other_texture ? tex : it;
  float source[3];
  for (int ch = 0; ch < 3; ++ch) {
    const float f = combine_factor(cc.factor, local.c[ch], other.a, local.a, tex.a);
    float v = clamp255(combine(cc.function, local.c[ch], other.c[ch], local.a, f));
    if (cc.invert) v = 255.0f - v;
    source[ch] = v;
  }

  // Fog.
  float fog = 0.0f;
  switch (r.fog_mode & 3) {
    case 1:
      fog = it.a / 255.0f;
      break;
    case 2:
      fog = table_fog(r.fog_table, w);
      break;
    default:
      break;
  }
  if (fog > 0.0f) {
    const Rgba fc = unpack(r.fog_colour);
    for (int ch = 0; ch < 3; ++ch) source[ch] = source[ch] + (fc.c[ch] - source[ch]) * fog;
  }

  // Blending and the writes.
  if (r.colour_mask) {
    float out[3];
    if (r.blend_source == blend_one && r.blend_destination == blend_zero) {
      for (int ch = 0; ch < 3; ++ch) out[ch] = source[ch];
    } else {
      const Rgba d = unpack(*colour);
      const float a = alpha / 255.0f;
      for (int ch = 0; ch < 3; ++ch) {
        const float s = source[ch], dc = d.c[ch];
        float fs, fd;
        switch (r.blend_source) {
          case blend_zero:
          case blend_one_minus_dst_alpha:
            fs = 0.0f;
            break;
          case blend_src_alpha:
            fs = a;
            break;
          case blend_colour:
            fs = dc / 255.0f;
            break;
          case blend_one_minus_src_alpha:
            fs = 1.0f - a;
            break;
          case blend_one_minus_colour:
            fs = 1.0f - dc / 255.0f;
            break;
          default:
            fs = 1.0f;
            break;
        }
        switch (r.blend_destination) {
          case blend_zero:
          case blend_one_minus_dst_alpha:
            fd = 0.0f;
            break;
          case blend_src_alpha:
            fd = a;
            break;
          case blend_colour:
          case blend_prefog_colour:
            fd = s / 255.0f;
            break;
          case blend_one_minus_src_alpha:
            fd = 1.0f - a;
            break;
          case blend_one_minus_colour:
            fd = 1.0f - s / 255.0f;
            break;
          default:
            fd = 1.0f;
            break;
        }
        out[ch] = dc * fd + s * fs;
      }
    }
    const auto byte = [](float v) { return static_cast<u32>(clamp255(v)); };
    *colour = byte(out[0]) << 16 | byte(out[1]) << 8 | byte(out[2]);
  }
  if (r.depth_mask) *depth = w;
}

inline void advance(SpanAttributes& at, const SpanAttributes& step) {
  at.red += step.red;
  at.green += step.green;
  at.blue += step.blue;
  at.alpha += step.alpha;
  at.oow += step.oow;
  at.sow += step.sow;
  at.tow += step.tow;
}

template <bool Bilinear>
void shortcut_span(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count, SpanAttributes at,
                   const SpanAttributes& step) {
  const RenderState& r = *tri.render;
  const TextureLevel& level = *tri.level;
  for (std::size_t x = 0; x < count; ++x, advance(at, step)) {
    const float w = static_cast<float>(1.0 / at.oow);
    if (!depth_passes(r, w, depth[x])) continue;
    const float s = static_cast<float>(at.sow) * w * tri.sx;
    const float t = static_cast<float>(at.tow) * w * tri.ty;
    const u32 texel =
        Bilinear ? fetch_bilinear(level, s, t, r.clamp_s, r.clamp_t) : fetch_nearest(level, s, t, r.clamp_s, r.clamp_t);
    if (r.colour_mask) colour[x] = texel & 0xFFFFFFu;
    if (r.depth_mask) depth[x] = w;
  }
}

}  // namespace

float fog_table_w(unsigned k) { return static_cast<float>(1u << ((k >> 2) + 3)) / static_cast<float>(8 - (k & 3)); }

u32 fetch_texel(const TextureLevel& level, float s, float t, bool bilinear, bool clamp_s, bool clamp_t) {
  return bilinear ? fetch_bilinear(level, s, t, clamp_s, clamp_t) : fetch_nearest(level, s, t, clamp_s, clamp_t);
}

bool plain_opaque_texturing(const TriangleDraw& tri) {
  const RenderState& r = *tri.render;
  const CombineUnit& cc = r.colour_combine;
  return tri.level && r.blend_source == blend_one && r.blend_destination == blend_zero && cc.function == 3 &&
         cc.factor == 8 && cc.other == other_texture && !cc.invert && r.alpha_test_function == 7 && !r.chroma_key_on &&
         (r.fog_mode & 3) == 0;
}

void draw_span_general(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count,
                       const SpanAttributes& first, const SpanAttributes& step) {
  SpanAttributes at = first;
  for (std::size_t x = 0; x < count; ++x, advance(at, step)) general_pixel(tri, colour + x, depth + x, at);
}

void draw_span(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count, const SpanAttributes& first,
               const SpanAttributes& step) {
  if (plain_opaque_texturing(tri)) {
    if (tri.render->bilinear)
      shortcut_span<true>(tri, colour, depth, count, first, step);
    else
      shortcut_span<false>(tri, colour, depth, count, first, step);
    return;
  }
  draw_span_general(tri, colour, depth, count, first, step);
}

}  // namespace recomp
