/*
 * Draws a row of adjacent pixels of one triangle into a colour row and a depth row. `draw_span`
 * first asks `plain_opaque_texturing` whether the state amounts to copying texels. If so, a short
 * loop tests depth, fetches and stores; otherwise `general_run` takes runs of pixels through depth
 * test, fetch, chroma key, alpha combine and test, colour combine, fog, blending and writes. Both
 * paths exist here in SSE2 form and go to AVX2 functions when the processor has them. Attributes
 * arrive as first values plus a step per pixel. Only the fog w table and the processor check
 * persist between calls, each filled on first use.
 */
#include "host/glide_raster/pixel_pipeline.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>

#include "host/glide_raster/pipeline_values.h"
#include "host/glide_raster/pixel_pipeline_avx2.h"

namespace recomp {
namespace {

// Colours are worked on four channels at a time, in the order of their bytes
// in memory: blue, green, red, alpha.
typedef float Vec __attribute__((vector_size(16)));

inline Vec splat(float v) { return _mm_set1_ps(v); }

// Interleaving with zero widens the bytes to 16 and then 32 bits before the conversion to float,
// so 0x80FF4020 becomes 32, 64, 255, 128 in lanes 0 to 3.
inline Vec unpack(u32 colour) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(static_cast<int>(colour));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}

// Each channel limited to 0 ... 255 (not-a-number gives 0).
inline Vec clamp255(Vec v) { return _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), splat(255.0f)); }
// The order of the comparisons matters: not-a-number fails `v > 0.0f` and so ends as 0, in
// agreement with the vector form.
inline float clamp255(float v) { return v > 0.0f ? (v < 255.0f ? v : 255.0f) : 0.0f; }

// Blue, green and red truncated to bytes, as 0x00RRGGBB; the channels lie in
// 0 ... 255.
inline u32 pack(Vec v) {
  // With channels in 0 ... 255 neither narrowing step saturates. Truncation means 254.9 is stored
  // as 254, and the mask drops the alpha lane, keeping the buffer's top byte zero.
  const __m128i words = _mm_cvttps_epi32(v);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(words, words), words);
  return static_cast<u32>(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu;
}

inline float alpha_of(Vec v) { return _mm_cvtss_f32(_mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3))); }

// Truncation toward zero that saturates; not-a-number gives 0.
inline i32 saturating_i32(float v) {
  // The instruction answers 0x80000000 for not-a-number and for anything outside the int32 range,
  // so only that one result needs a closer look.
  const i32 t = _mm_cvttss_si32(_mm_set_ss(v));
  if (t != static_cast<i32>(0x80000000u)) [[likely]]
    return t;
  if (!(v == v)) return 0;
  // Positive overflow becomes the largest int32. For negative overflow, and for exactly -2^31, `t`
  // already holds the right value.
  return v > 0.0f ? 0x7FFFFFFF : t;
}

// The one-pixel form of `compare_run`; the two must agree, also for not-a-number, which passes
// only "not equal" and the always-passing default.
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

// The fog table's w for each index.
const std::array<float, 64>& fog_w_table() {
  // Initialisation of a function-local static runs once even if several threads arrive together,
  // so concurrent spans can share the table.
  static const std::array<float, 64> table = [] {
    std::array<float, 64> t{};
    for (unsigned k = 0; k < 64; ++k) t[k] = fog_table_w(k);
    return t;
  }();
  return table;
}

// The fog amount (0 to 1) that the table gives for w.
float table_fog(const std::array<u8, 64>& table, float w) {
  // Raising w to at least 1 keeps the exponent below from going negative, which would wrap in the
  // unsigned subtraction.
  const float wp = w > 1.0f ? w : 1.0f;  // not-a-number counts as 1
  const u32 bits = std::bit_cast<u32>(wp);
  const u32 exponent = (bits >> 23) - 127;
  const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
  // Each doubling of w covers four table entries, and the mantissa limits 8/7, 4/3 and 8/5 are the
  // steps of `fog_table_w` within one doubling. For w = 3 the exponent is 1 and m is 1.5, so i = 4
  // + 1 + 1 = 6, the interval from about 2.667 to 3.2.
  u32 i = 4 * exponent + (m >= 8.0f / 7.0f) + (m >= 4.0f / 3.0f) + (m >= 1.6f);
  // Entry i + 1 is read below, so 62 is the last usable index. Beyond the last w, 52428.8, the
  // limit on `q` then yields the final table entry, for infinity too.
  if (i > 62) i = 62;
  const auto& ws = fog_w_table();
  // The position within the interval, from 0 to 1: w = 3 between 2.667 and 3.2 gives 0.625.
  float q = (wp - ws[i]) / (ws[i + 1] - ws[i]);
  q = q > 0.0f ? (q < 1.0f ? q : 1.0f) : 0.0f;
  const float a = table[i], b = table[i + 1];
  return (a + (b - a) * q) / 255.0f;
}

// Brings a texel index into 0 ... size - 1. Repeating by mask needs a power-of-two size, which
// holds for levels whose sides are 256 halved down to 1; -1 & 255 gives 255, so negative indices
// wrap to the far edge.
inline i32 limit(i32 x, i32 size, bool clamp) {
  return clamp ? (x < 0 ? 0 : x > size - 1 ? size - 1 : x) : (x & (size - 1));
}

// `s` and `t` count texels, not fractions of the texture. They become fixed point with 8 fraction
// bits, and the arithmetic shift then rounds down, so -0.5 lands on index -1 rather than 0.
inline u32 fetch_nearest(const TextureLevel& level, float s, float t, bool clamp_s, bool clamp_t) {
  const i32 i = limit(saturating_i32(s * 256.0f) >> 8, static_cast<i32>(level.width), clamp_s);
  const i32 j = limit(saturating_i32(t * 256.0f) >> 8, static_cast<i32>(level.height), clamp_t);
  return level.texels[static_cast<std::size_t>(i) + level.width * static_cast<std::size_t>(j)];
}

// (a x (256 - f) + b x f) >> 8 per 8-bit channel, for two pairs of texels
// at once: the low four 16-bit lanes of the result come from the low lanes
// of a and b, the high four from the high lanes.
inline __m128i lerp_channels(__m128i a, __m128i b, __m128i f) {
  // With `f` in 0 ... 255 the left weight runs from 256 down to 1, so f = 0 returns `a` exactly.
  const __m128i g = _mm_sub_epi16(_mm_set1_epi16(256), f);
  // Each product and their sum stay below 65536: the weights add up to 256.
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, g), _mm_mullo_epi16(b, f)), 8);
}

[[gnu::always_inline]] inline u32 fetch_bilinear(const TextureLevel& level, float s, float t, bool clamp_s,
                                                 bool clamp_t) {
  const i32 w = static_cast<i32>(level.width), h = static_cast<i32>(level.height);
  // Texel centres lie at half coordinates, hence the shift by 0.5. For s = 10.75, u = 2624, giving
  // texel 10 and fraction 64: three quarters of texel 10 and one quarter of texel 11.
  const i32 u = saturating_i32((s - 0.5f) * 256.0f);
  const i32 v = saturating_i32((t - 0.5f) * 256.0f);
  const i32 i0 = u >> 8, j0 = v >> 8;
  // One past the largest int32 wraps, as the game's arithmetic would.
  const i32 i1 = static_cast<i32>(static_cast<u32>(i0) + 1), j1 = static_cast<i32>(static_cast<u32>(j0) + 1);
  // The mask matches the downward rounding of the shift for negative values too: u = -64 gives
  // index -1 with fraction 192.
  const int fu = u & 255, fv = v & 255;
  // Each index is limited on its own, after the + 1. When repeating, a sample across the edge
  // therefore blends the last row with the first; when clamping, both rows become the same edge
  // row.
  const u32* row0 = level.texels.data() + level.width * static_cast<std::size_t>(limit(j0, h, clamp_t));
  const u32* row1 = level.texels.data() + level.width * static_cast<std::size_t>(limit(j1, h, clamp_t));
  const i32 c0 = limit(i0, w, clamp_s), c1 = limit(i1, w, clamp_s);

  const __m128i zero = _mm_setzero_si128();
  // Left texels of both rows against the right ones: top and bottom rows
  // blended across in one go.
  const __m128i left =
      _mm_unpacklo_epi8(_mm_setr_epi32(static_cast<int>(row0[c0]), static_cast<int>(row1[c0]), 0, 0), zero);
  const __m128i right =
      _mm_unpacklo_epi8(_mm_setr_epi32(static_cast<int>(row0[c1]), static_cast<int>(row1[c1]), 0, 0), zero);
  // After this the low four lanes hold the upper row and the high four the lower row, both already
  // blended across.
  const __m128i rows = lerp_channels(left, right, _mm_set1_epi16(static_cast<short>(fu)));
  // The lower row is moved into the low lanes to meet the upper one; the high lanes of this result
  // carry nothing of use. Each of the two blends drops its own fraction, so merging them into one
  // would change pixels.
  const __m128i blended = lerp_channels(rows, _mm_unpackhi_epi64(rows, rows), _mm_set1_epi16(static_cast<short>(fv)));
  return static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(blended, blended)));
}

// What every pixel of a triangle shares, unpacked once.
struct GeneralSetup {
  // Borrowed from the triangle, as is `level`, so a setup must not outlive the data its triangle
  // points to.
  const RenderState* r;
  // Null for an untextured triangle; the run then uses opaque white texels.
  const TextureLevel* level;
  float sx, ty;
  Vec constant;
  float constant_alpha;
  Vec fog_colour;
  u32 chroma_key;
  // False for source factor one with destination factor zero, where the old pixel has no influence
  // and need not be read.
  bool blending;
};

// The initialisers follow the field order of `GeneralSetup`, so a change there has to be made here
// too. The masks remove the top byte, which plays no part in the fog colour or the key.
GeneralSetup general_setup(const TriangleDraw& tri) {
  const RenderState& r = *tri.render;
  return {&r,
          tri.level,
          tri.sx,
          tri.ty,
          unpack(r.constant_colour),
          static_cast<float>(r.constant_colour >> 24),
          unpack(r.fog_colour & 0x00FFFFFFu),
          r.chroma_key & 0x00FFFFFFu,
          !(r.blend_source == blend_one && r.blend_destination == blend_zero)};
}

// The general path works on runs of up to `lanes` pixels, stage by stage:
// each stage chooses its formula once for the run and applies it to every
// pixel still alive, so the choices are made once per run rather than once
// per pixel. Each pixel gets the same operations in the same order as it
// would alone.
constexpr std::size_t lanes = 8;

// One value per pixel of a run. Elements past the run's length may be uninitialised and must not
// be read.
template <class T>
using Run = std::array<T, lanes>;

// The combine functions over a run, on one channel (float) or four (Vec).
template <class T>
void combine_run(u32 function, std::size_t n, const Run<T>& local, const Run<T>& other, const Run<T>& local_alpha,
                 const Run<T>& f, Run<T>& out) {
  // Writes only the first `n` results and leaves them unlimited: sums and differences can leave 0
  // ... 255, and the caller clamps them.
  const auto each = [&](auto formula) {
    for (std::size_t k = 0; k < n; ++k) out[k] = formula(k);
  };
  switch (function) {
    case 0:
      each([&](std::size_t) { return T{}; });
      break;
    case 1:
      each([&](std::size_t k) { return local[k]; });
      break;
    case 2:
      each([&](std::size_t k) { return local_alpha[k]; });
      break;
    case 3:
      each([&](std::size_t k) { return other[k] * f[k]; });
      break;
    case 4:
      each([&](std::size_t k) { return local[k] + other[k] * f[k]; });
      break;
    case 5:
      each([&](std::size_t k) { return other[k] * f[k] + local_alpha[k]; });
      break;
    case 6:
      each([&](std::size_t k) { return (other[k] - local[k]) * f[k]; });
      break;
    case 7:
      // Moves from local towards other: local 100, other 200 and factor 0.25 give 125.
      each([&](std::size_t k) { return local[k] + (other[k] - local[k]) * f[k]; });
      break;
    case 8:
      each([&](std::size_t k) { return (other[k] - local[k]) * f[k] + local_alpha[k]; });
      break;
    case 9:
      each([&](std::size_t k) { return (T{} - local[k]) * f[k]; });
      break;
    case 16:
      each([&](std::size_t k) { return local[k] - f[k] * local[k]; });
      break;
    case 17:
      each([&](std::size_t k) { return local_alpha[k] - f[k] * local[k]; });
      break;
    // Numbers without a formula pass the local value through, as function 1 does.
    default:
      each([&](std::size_t k) { return local[k]; });
      break;
  }
}

// The combine factors (0 to 1) over a run, from the local value, the other
// source's alpha, the local alpha and the texel's alpha.
template <class T>
void factor_run(u32 factor, std::size_t n, const Run<T>& local, const Run<T>& other_alpha, const Run<T>& local_alpha,
                const Run<T>& texture_alpha, T full, Run<T>& out) {
  // Inputs are on the 0 to 255 scale and `full` is 255 in the type of the run, so one body serves
  // the single alpha channel and the four colour lanes.
  const auto each = [&](auto formula) {
    for (std::size_t k = 0; k < n; ++k) out[k] = formula(k);
  };
  switch (factor) {
    case 0:
      each([&](std::size_t) { return T{}; });
      break;
    case 1:
      each([&](std::size_t k) { return local[k] / full; });
      break;
    case 2:
      each([&](std::size_t k) { return other_alpha[k] / full; });
      break;
    case 3:
      each([&](std::size_t k) { return local_alpha[k] / full; });
      break;
    case 4:
      each([&](std::size_t k) { return texture_alpha[k] / full; });
      break;
    // Factors 9 to 12 are one minus factors 1 to 4, in the same order.
    case 9:
      each([&](std::size_t k) { return (full - local[k]) / full; });
      break;
    case 10:
      each([&](std::size_t k) { return (full - other_alpha[k]) / full; });
      break;
    case 11:
      each([&](std::size_t k) { return (full - local_alpha[k]) / full; });
      break;
    case 12:
      each([&](std::size_t k) { return (full - texture_alpha[k]) / full; });
      break;
    // Covers factor 8 among others and gives 1; `plain_opaque_texturing` relies on that.
    default:
      each([&](std::size_t) { return full / full; });
      break;
  }
}

// Keeps the pixels of a run whose value passes the comparison with `b`.
template <class B>
void compare_run(u32 function, std::size_t n, const Run<float>& a, B b, Run<bool>& alive) {
  // `b` is called per pixel, so it can supply a stored depth or a fixed reference. A pixel already
  // discarded stays discarded, which lets several tests share one `alive` run.
  const auto each = [&](auto test) {
    for (std::size_t k = 0; k < n; ++k) alive[k] = alive[k] && test(a[k], b(k));
  };
  switch (function) {
    case cmp_never:
      each([](float, float) { return false; });
      break;
    case cmp_less:
      each([](float x, float y) { return x < y; });
      break;
    case cmp_equal:
      each([](float x, float y) { return x == y; });
      break;
    case cmp_lequal:
      each([](float x, float y) { return x <= y; });
      break;
    case cmp_greater:
      each([](float x, float y) { return x > y; });
      break;
    case cmp_notequal:
      each([](float x, float y) { return !(x == y); });
      break;
    case cmp_gequal:
      each([](float x, float y) { return x >= y; });
      break;
    default:
      break;
  }
}

// A blend factor over a run, from the source alpha (0 to 1), the source
// colour and the destination colour.
void blend_factor_run(u32 factor, bool source_side, std::size_t n, const Run<float>& a, const Run<Vec>& source,
                      const Run<Vec>& destination, Run<Vec>& out) {
  const Vec one = splat(1.0f), full = splat(255.0f);
  const Run<Vec>& colour = source_side ? destination : source;  // the "colour" factors use the other side
  const auto each = [&](auto formula) {
    for (std::size_t k = 0; k < n; ++k) out[k] = formula(k);
  };
  switch (factor) {
    case blend_zero:
    // The buffers hold no alpha; this treats the destination as fully opaque, so one minus its
    // alpha is zero.
    case blend_one_minus_dst_alpha:
      each([&](std::size_t) { return _mm_setzero_ps(); });
      break;
    case blend_src_alpha:
      each([&](std::size_t k) { return splat(a[k]); });
      break;
    case blend_colour:
      each([&](std::size_t k) { return colour[k] / full; });
      break;
    case blend_one_minus_src_alpha:
      each([&](std::size_t k) { return splat(1.0f - a[k]); });
      break;
    case blend_one_minus_colour:
      each([&](std::size_t k) { return one - colour[k] / full; });
      break;
    // Has a formula of its own only as a destination factor; as a source factor it counts as one.
    case blend_prefog_colour:
      if (!source_side) {
        each([&](std::size_t k) { return colour[k] / full; });
        break;
      }
      [[fallthrough]];
    default:
      each([&](std::size_t) { return one; });
      break;
  }
}

// One run of up to `lanes` pixels the general way; discarded pixels write
// nothing. `iterated` and the 1/w attributes advance past the run.
template <bool Whole>
void general_run(const GeneralSetup& g, u32* colour, float* depth, std::size_t count, Vec& iterated,
                 const Vec& iterated_step, SpanAttributes& at, const SpanAttributes& step) {
  // A whole run has loops of a fixed length; the last run of a span only
  // goes as far as the span.
  const std::size_t n = Whole ? lanes : count;
  const RenderState& r = *g.r;
  Run<float> w, it_alpha;
  Run<Vec> it;
  Run<bool> alive;
  Run<float> s, t;
  for (std::size_t k = 0; k < n; ++k) {
    // Values divided by w change linearly across the screen, so they are stepped as such and
    // multiplied back by w at each pixel. With 1/w = 0.25 and s/w = 2.5, w is 4 and s is 10 before
    // the scaling to texels.
    w[k] = static_cast<float>(1.0 / at.oow);
    if (g.level) {
      s[k] = static_cast<float>(at.sow) * w[k] * g.sx;
      t[k] = static_cast<float>(at.tow) * w[k] * g.ty;
    }
    it[k] = iterated;
    it_alpha[k] = alpha_of(iterated);
    alive[k] = k < count;
    // The attributes advance for each pixel whether or not it survives the tests, so that the next
    // pixel, and the next run, start from the right values.
    iterated = iterated + iterated_step;
    at.oow += step.oow;
    at.sow += step.sow;
    at.tow += step.tow;
  }
  // Testing depth first spares hidden pixels the texel fetch. Mode 0 skips only the test; depth
  // may still be written at the end.
  if (r.depth_mode != 0)
    compare_run(
        r.depth_function, n, w, [&](std::size_t k) { return k < count ? depth[k] : 0.0f; }, alive);

  Run<u32> texel;
  // White and opaque is what an untextured triangle combines with. It also gives discarded pixels
  // a defined value, since the later stages compute on the whole run.
  texel.fill(0xFFFFFFFFu);
  if (g.level) {
    for (std::size_t k = 0; k < n; ++k)
      if (alive[k])
        texel[k] = r.bilinear ? fetch_bilinear(*g.level, s[k], t[k], r.clamp_s, r.clamp_t)
                              : fetch_nearest(*g.level, s[k], t[k], r.clamp_s, r.clamp_t);
  }
  // The key is compared with the texel after filtering, without its alpha and before any
  // combining, so a blended texel near a keyed one usually no longer matches.
  if (r.chroma_key_on)
    for (std::size_t k = 0; k < n; ++k) alive[k] = alive[k] && (texel[k] & 0x00FFFFFFu) != g.chroma_key;

  Run<Vec> tex;
  Run<float> tex_alpha;
  for (std::size_t k = 0; k < n; ++k) {
    tex[k] = unpack(texel[k]);
    tex_alpha[k] = static_cast<float>(texel[k] >> 24);
  }
  Run<float> constant_alpha;
  constant_alpha.fill(g.constant_alpha);

  // Alpha combine.
  const CombineUnit& ac = r.alpha_combine;
  // References choose the source once for the run, without copying. A source number that is
  // neither named constant falls back to the iterated value.
  const Run<float>& la = ac.local == local_constant ? constant_alpha : it_alpha;
  const Run<float>& oa = ac.other == other_constant ? constant_alpha : ac.other == other_texture ? tex_alpha : it_alpha;
  Run<float> af, alpha;
  // `la` is passed twice because in the alpha channel the local value and the local alpha are the
  // same thing.
  factor_run(ac.factor, n, la, oa, la, tex_alpha, 255.0f, af);
  combine_run(ac.function, n, la, oa, la, af, alpha);
  for (std::size_t k = 0; k < n; ++k) {
    // Clamping has to precede the inversion: 300 becomes 255 and inverts to 0, where inverting
    // first would leave -45.
    alpha[k] = clamp255(alpha[k]);
    if (ac.invert) alpha[k] = 255.0f - alpha[k];
  }
  // The test sees alpha after clamping and inversion, on the 0 to 255 scale, so the reference must
  // be on that scale as well.
  compare_run(
      r.alpha_test_function, n, alpha, [&](std::size_t) { return r.alpha_reference; }, alive);

  // Colour combine.
  const CombineUnit& cc = r.colour_combine;
  Run<Vec> constant, local_alpha, other_alpha, texture_alpha, f, source;
  constant.fill(g.constant);
  const bool local_is_constant = cc.local == local_constant;
  const Run<Vec>& local = local_is_constant ? constant : it;
  const Run<Vec>& other = cc.other == other_constant ? constant : cc.other == other_texture ? tex : it;
  // The alphas used as colour factors follow the colour unit's own choice of sources, not the
  // alpha unit's choice and not the combined alpha.
  const Run<float>& other_alpha_source = cc.other == other_constant  ? constant_alpha
                                         : cc.other == other_texture ? tex_alpha
                                                                     : it_alpha;
  for (std::size_t k = 0; k < n; ++k) {
    local_alpha[k] = splat(local_is_constant ? g.constant_alpha : it_alpha[k]);
    other_alpha[k] = splat(other_alpha_source[k]);
    texture_alpha[k] = splat(tex_alpha[k]);
  }
  factor_run(cc.factor, n, local, other_alpha, local_alpha, texture_alpha, splat(255.0f), f);
  combine_run(cc.function, n, local, other, local_alpha, f, source);
  for (std::size_t k = 0; k < n; ++k) {
    // Fog and blending start from channels within 0 ... 255. The alpha lane is carried along but
    // never reaches the buffer; blending takes its alpha from `alpha`.
    source[k] = clamp255(source[k]);
    if (cc.invert) source[k] = splat(255.0f) - source[k];
  }

  // Fog.
  switch (r.fog_mode & 3) {
    case 1:
      for (std::size_t k = 0; k < n; ++k) {
        const float fog = it_alpha[k] / 255.0f;
        // Moves the colour towards the fog colour by the given share. This comes before blending,
        // so the fog affects the incoming colour and not the picture already there.
        if (fog > 0.0f) source[k] = source[k] + (g.fog_colour - source[k]) * splat(fog);
      }
      break;
    case 2:
      for (std::size_t k = 0; k < n; ++k) {
        // Takes the distance from this pixel's w, whereas mode 1 takes the amount from the
        // iterated alpha.
        const float fog = table_fog(r.fog_table, w[k]);
        if (fog > 0.0f) source[k] = source[k] + (g.fog_colour - source[k]) * splat(fog);
      }
      break;
    default:
      break;
  }

  // Blending and the writes.
  if (r.colour_mask) {
    if (!g.blending) {
      for (std::size_t k = 0; k < n; ++k)
        if (alive[k]) colour[k] = pack(clamp255(source[k]));
    } else {
      Run<Vec> destination, fs, fd;
      Run<float> a;
      for (std::size_t k = 0; k < n; ++k) {
        // The old pixels are read before any write of this run, and both factor runs are computed
        // from them.
        destination[k] = unpack(k < count ? colour[k] : 0);
        a[k] = alpha[k] / 255.0f;
      }
      blend_factor_run(r.blend_source, true, n, a, source, destination, fs);
      blend_factor_run(r.blend_destination, false, n, a, source, destination, fd);
      // The sum can exceed 255, for instance with both factors one, so it is clamped before
      // packing. With source alpha and its complement, alpha 51 weighs the source by 0.2 and the
      // old pixel by 0.8.
      for (std::size_t k = 0; k < n; ++k)
        if (alive[k]) colour[k] = pack(clamp255(destination[k] * fd[k] + source[k] * fs[k]));
    }
  }
  // Independent of the colour mask: a triangle can fill the depth buffer without showing. Pixels
  // discarded by the depth, key or alpha test leave their old depth.
  if (r.depth_mask)
    for (std::size_t k = 0; k < n; ++k)
      if (alive[k]) depth[k] = w[k];
}

// The iterated colour as blue, green, red, alpha.
inline Vec iterated_colour(const SpanAttributes& a) {
  // The order must match the lanes that `unpack` produces, as the two are combined directly. The
  // same function turns the per-pixel step into a vector.
  return _mm_setr_ps(static_cast<float>(a.blue), static_cast<float>(a.green), static_cast<float>(a.red),
                     static_cast<float>(a.alpha));
}

// The loop for states that pass `plain_opaque_texturing`; it dereferences `level`, so that check
// must come first. Filter and depth test are template arguments, which removes both choices from
// the loop.
template <bool Bilinear, bool DepthTest>
void shortcut_span(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count, const SpanAttributes& first,
                   const SpanAttributes& step) {
  const RenderState& r = *tri.render;
  const TextureLevel& level = *tri.level;
  const bool clamp_s = r.clamp_s, clamp_t = r.clamp_t, colour_mask = r.colour_mask, depth_mask = r.depth_mask;
  const u32 depth_function = r.depth_function;
  double oow = first.oow, sow = first.sow, tow = first.tow;
  for (std::size_t x = 0; x < count; ++x, oow += step.oow, sow += step.sow, tow += step.tow) {
    const float w = static_cast<float>(1.0 / oow);
    // `continue` still runs the loop's increments, so the attributes stay in step with `x` past a
    // hidden pixel.
    if (DepthTest && !compare(depth_function, w, depth[x])) continue;
    const float s = static_cast<float>(sow) * w * tri.sx;
    const float t = static_cast<float>(tow) * w * tri.ty;
    const u32 texel =
        Bilinear ? fetch_bilinear(level, s, t, clamp_s, clamp_t) : fetch_nearest(level, s, t, clamp_s, clamp_t);
    // The texel is stored without the trip through floats, which matches the general path, where
    // it would be multiplied by one and packed unchanged.
    if (colour_mask) colour[x] = texel & 0x00FFFFFFu;
    if (depth_mask) depth[x] = w;
  }
}

}  // namespace

// Within each group of four the divisor runs 8, 7, 6, 5, and the numerator doubles per group:
// entries 0 to 4 are 1, 8/7, 4/3, 8/5 and 2. The index computation in `table_fog` depends on
// exactly this spacing.
float fog_table_w(unsigned k) { return static_cast<float>(1u << ((k >> 2) + 3)) / static_cast<float>(8 - (k & 3)); }

u32 fetch_texel(const TextureLevel& level, float s, float t, bool bilinear, bool clamp_s, bool clamp_t) {
  return bilinear ? fetch_bilinear(level, s, t, clamp_s, clamp_t) : fetch_nearest(level, s, t, clamp_s, clamp_t);
}

// True when the result is the bare texel: function 3 multiplies the other source, here the
// texture, by factor 8, which is one, and nothing later alters or rejects it. The alpha unit needs
// no check because only the alpha test and blending would use its result. Depth, masks, clamping
// and filtering are not checked because the shortcut handles them itself.
bool plain_opaque_texturing(const TriangleDraw& tri) {
  const RenderState& r = *tri.render;
  const CombineUnit& cc = r.colour_combine;
  return tri.level && r.blend_source == blend_one && r.blend_destination == blend_zero && cc.function == 3 &&
         cc.factor == 8 && cc.other == other_texture && !cc.invert && r.alpha_test_function == 7 && !r.chroma_key_on &&
         (r.fog_mode & 3) == 0;
}

namespace {

void draw_span_general_portable(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count,
                                const SpanAttributes& first, const SpanAttributes& step) {
  const GeneralSetup g = general_setup(tri);
  Vec iterated = iterated_colour(first);
  const Vec iterated_step = iterated_colour(step);
  SpanAttributes at = first;
  std::size_t x = 0;
  // Takes whole runs first: a span of 20 pixels becomes runs of 8 and 8, then a last one of 4.
  // `iterated` and `at` are passed by reference and carry the position from run to run.
  for (; x + lanes <= count; x += lanes)
    general_run<true>(g, colour + x, depth + x, lanes, iterated, iterated_step, at, step);
  // The shorter form neither reads nor writes beyond the end of the span.
  if (x < count) general_run<false>(g, colour + x, depth + x, count - x, iterated, iterated_step, at, step);
}

// Picks one of the four compiled loops once per span; the caller must have established that the
// shortcut applies.
void draw_span_shortcut_portable(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count,
                                 const SpanAttributes& first, const SpanAttributes& step) {
  const bool depth_test = tri.render->depth_mode != 0;
  if (tri.render->bilinear)
    depth_test ? shortcut_span<true, true>(tri, colour, depth, count, first, step)
               : shortcut_span<true, false>(tri, colour, depth, count, first, step);
  else
    depth_test ? shortcut_span<false, true>(tri, colour, depth, count, first, step)
               : shortcut_span<false, false>(tri, colour, depth, count, first, step);
}

}  // namespace

bool span_drawing_uses_avx2() {
  static const bool avx2 = [] {
    // Fills the processor data that the support query below reads.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return avx2;
}

// Takes the general path even for states that the shortcut could draw.
void draw_span_general(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count,
                       const SpanAttributes& first, const SpanAttributes& step) {
  if (span_drawing_uses_avx2()) return draw_span_general_avx2(tri, colour, depth, count, first, step);
  draw_span_general_portable(tri, colour, depth, count, first, step);
}

// The path is chosen anew for each span, and the choice of shortcut or general does not depend on
// the processor.
void draw_span(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count, const SpanAttributes& first,
               const SpanAttributes& step) {
  const bool shortcut = plain_opaque_texturing(tri);
  if (span_drawing_uses_avx2()) {
    if (shortcut) return draw_span_shortcut_avx2(tri, colour, depth, count, first, step);
    return draw_span_general_avx2(tri, colour, depth, count, first, step);
  }
  if (shortcut) return draw_span_shortcut_portable(tri, colour, depth, count, first, step);
  draw_span_general_portable(tri, colour, depth, count, first, step);
}

// Makes the same choice of path as `draw_span` but stays with the SSE2 code whatever the processor
// offers.
void draw_span_portable(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count,
                        const SpanAttributes& first, const SpanAttributes& step) {
  if (plain_opaque_texturing(tri)) return draw_span_shortcut_portable(tri, colour, depth, count, first, step);
  draw_span_general_portable(tri, colour, depth, count, first, step);
}

}  // namespace recomp
