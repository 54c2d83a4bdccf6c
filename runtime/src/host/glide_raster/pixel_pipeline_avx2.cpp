#include "host/glide_raster/pixel_pipeline_avx2.h"

#include <immintrin.h>

#include <array>

#include "host/glide_raster/pipeline_values.h"

// Only the functions of this file are built for AVX2, so that the rest of the
// program runs on any x86-64 processor. Fused multiply-add stays off: every
// product is rounded before it is added, as in the portable pipeline.
#define AVX2 [[gnu::target("avx2")]]
// The helpers of one run go into it whole: a call would spill every vector.
#define AVX2_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline

namespace recomp {
namespace {

constexpr std::size_t lanes = 8;

// Loops over the lanes of a run and over channels are unrolled, so that
// their values stay in registers.
#define for_each_lane(k) _Pragma("GCC unroll 8") for (std::size_t k = 0; k < lanes; ++k)
#define for_each_channel(k, n) _Pragma("GCC unroll 3") for (int k = 0; k < (n); ++k)

AVX2_INLINE __m256 splat(float v) { return _mm256_set1_ps(v); }
AVX2_INLINE __m256i splat_int(u32 v) { return _mm256_set1_epi32(static_cast<int>(v)); }
AVX2_INLINE __m256 all_lanes() { return _mm256_castsi256_ps(_mm256_set1_epi32(-1)); }
AVX2_INLINE __m256 select(__m256 mask, __m256 yes, __m256 no) { return _mm256_blendv_ps(no, yes, mask); }

// The first `count` lanes of eight.
AVX2_INLINE __m256 first_lanes(std::size_t count) {
  return _mm256_castsi256_ps(
      _mm256_cmpgt_epi32(splat_int(static_cast<u32>(count)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}

// Each value limited to 0 ... 255, not-a-number giving 0: the larger of the
// value and 0, then the smaller of that and 255.
AVX2_INLINE __m256 clamp255(__m256 v) { return _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), splat(255.0f)); }

// Truncation toward zero that saturates; not-a-number gives 0.
AVX2_INLINE __m256i saturating_i32(__m256 v) {
  const __m256i t = _mm256_cvttps_epi32(v);
  const __m256i out_of_range = _mm256_cmpeq_epi32(t, splat_int(0x80000000u));
  const __m256i positive = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ));
  const __m256i nan = _mm256_castps_si256(_mm256_cmp_ps(v, v, _CMP_UNORD_Q));
  // The smallest int32 with every bit flipped is the largest.
  const __m256i saturated = _mm256_xor_si256(t, _mm256_and_si256(out_of_range, positive));
  return _mm256_andnot_si256(nan, saturated);
}

// The lanes where a passes the comparison with b.
AVX2_INLINE __m256 passes(u32 function, __m256 a, __m256 b) {
  switch (function) {
    case cmp_never:
      return _mm256_setzero_ps();
    case cmp_less:
      return _mm256_cmp_ps(a, b, _CMP_LT_OQ);
    case cmp_equal:
      return _mm256_cmp_ps(a, b, _CMP_EQ_OQ);
    case cmp_lequal:
      return _mm256_cmp_ps(a, b, _CMP_LE_OQ);
    case cmp_greater:
      return _mm256_cmp_ps(a, b, _CMP_GT_OQ);
    case cmp_notequal:
      return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ);
    case cmp_gequal:
      return _mm256_cmp_ps(a, b, _CMP_GE_OQ);
    default:
      return all_lanes();
  }
}

// Pixels 0-3 and 4-7 of one value each in the two halves.
AVX2_INLINE __m256 halves(__m128 low, __m128 high) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// The stored values of a run's pixels, and the writes of new ones to the
// live pixels. A whole run of eight with pixels that are not drawn is read
// and written whole, keeping their old values (masked stores are slow on
// some processors); the last, short run of a span touches only the span's
// pixels.
template <bool Whole>
AVX2_INLINE __m256i load_run(const void* at, __m256 in_span) {
  if (Whole) return _mm256_loadu_si256(static_cast<const __m256i*>(at));
  return _mm256_maskload_epi32(static_cast<const int*>(at), _mm256_castps_si256(in_span));
}

// `stored` holds the old values, if they were read; else they are read when
// needed.
template <bool Whole>
AVX2_INLINE void store_run(void* at, __m256 live, __m256i values, const __m256i* stored = nullptr) {
  auto* const run = static_cast<__m256i*>(at);
  if (!Whole) {
    _mm256_maskstore_epi32(static_cast<int*>(at), _mm256_castps_si256(live), values);
  } else if (_mm256_movemask_ps(live) == 0xFF) {
    _mm256_storeu_si256(run, values);
  } else {
    const __m256i old = stored ? *stored : _mm256_loadu_si256(run);
    _mm256_storeu_si256(run, _mm256_blendv_epi8(old, values, _mm256_castps_si256(live)));
  }
}

// The pixels of a run that pass the depth test, and the depths read for it.
template <bool Whole>
AVX2_INLINE __m256 depth_tested(const RenderState& r, const float* depth, __m256 in_span, __m256 w,
                                __m256i& stored_depth) {
  if (r.depth_mode == 0) {
    stored_depth = _mm256_setzero_si256();
    return in_span;
  }
  stored_depth = load_run<Whole>(depth, in_span);
  return _mm256_and_ps(in_span, passes(r.depth_function, w, _mm256_castsi256_ps(stored_depth)));
}

// ---- The attributes of a run ----

// What a run's pixels get from the span: w, the texel coordinates s and t,
// and the iterated colour and alpha.
struct RunAttributes {
  __m256 w, s, t;
  __m256 blue, green, red, alpha;
};

// The span's running values, which advance past the run, each stepped pixel
// after pixel: 1/w, s/w and t/w in double precision, and the iterated colour
// (blue, green, red, alpha) in single precision.
struct SpanWalk {
  __m256d attributes, attribute_step;  // 1/w, s/w, t/w, unused
  __m128 iterated, iterated_step;
};

// The first of each of four values, the second of each, and the third.
AVX2_INLINE void transpose(__m256d p0, __m256d p1, __m256d p2, __m256d p3, __m256d& first, __m256d& second,
                           __m256d& third) {
  const __m256d a = _mm256_unpacklo_pd(p0, p1), b = _mm256_unpackhi_pd(p0, p1);
  const __m256d c = _mm256_unpacklo_pd(p2, p3), d = _mm256_unpackhi_pd(p2, p3);
  first = _mm256_permute2f128_pd(a, c, 0x20);
  second = _mm256_permute2f128_pd(b, d, 0x20);
  third = _mm256_permute2f128_pd(a, c, 0x31);
}

// w = 1 / oow, and with a texture s = sow x w x sx and t = tow x w x ty.
AVX2_INLINE void walk_depth_and_texture(SpanWalk& walk, bool textured, float sx, float ty, RunAttributes& out) {
  __m256d p[lanes];
  for_each_lane(k) {
    p[k] = walk.attributes;
    walk.attributes = _mm256_add_pd(walk.attributes, walk.attribute_step);
  }
  __m256d oow[2], sow[2], tow[2];
  transpose(p[0], p[1], p[2], p[3], oow[0], sow[0], tow[0]);
  transpose(p[4], p[5], p[6], p[7], oow[1], sow[1], tow[1]);
  const __m256d one = _mm256_set1_pd(1.0);
  out.w = halves(_mm256_cvtpd_ps(_mm256_div_pd(one, oow[0])), _mm256_cvtpd_ps(_mm256_div_pd(one, oow[1])));
  if (!textured) {
    out.s = out.t = _mm256_setzero_ps();
    return;
  }
  const __m256 s = halves(_mm256_cvtpd_ps(sow[0]), _mm256_cvtpd_ps(sow[1]));
  const __m256 t = halves(_mm256_cvtpd_ps(tow[0]), _mm256_cvtpd_ps(tow[1]));
  out.s = _mm256_mul_ps(_mm256_mul_ps(s, out.w), splat(sx));
  out.t = _mm256_mul_ps(_mm256_mul_ps(t, out.w), splat(ty));
}

AVX2_INLINE void walk_colour(SpanWalk& walk, RunAttributes& out) {
  __m128 p[lanes];
  for_each_lane(k) {
    p[k] = walk.iterated;
    walk.iterated = _mm_add_ps(walk.iterated, walk.iterated_step);
  }
  // From pixels to channels, four pixels in each half.
  const __m256 a = halves(p[0], p[4]), b = halves(p[1], p[5]), c = halves(p[2], p[6]), d = halves(p[3], p[7]);
  const __m256 ab_low = _mm256_unpacklo_ps(a, b), ab_high = _mm256_unpackhi_ps(a, b);
  const __m256 cd_low = _mm256_unpacklo_ps(c, d), cd_high = _mm256_unpackhi_ps(c, d);
  out.blue = _mm256_shuffle_ps(ab_low, cd_low, _MM_SHUFFLE(1, 0, 1, 0));
  out.green = _mm256_shuffle_ps(ab_low, cd_low, _MM_SHUFFLE(3, 2, 3, 2));
  out.red = _mm256_shuffle_ps(ab_high, cd_high, _MM_SHUFFLE(1, 0, 1, 0));
  out.alpha = _mm256_shuffle_ps(ab_high, cd_high, _MM_SHUFFLE(3, 2, 3, 2));
}

// ---- Texel fetches ----

struct LevelLookup {
  const int* texels = nullptr;
  __m256i width, width_less_one, height_less_one;
  bool clamp_s = false, clamp_t = false, bilinear = false;
};

AVX2_INLINE LevelLookup level_lookup(const TextureLevel& level, const RenderState& r) {
  LevelLookup l;
  l.texels = reinterpret_cast<const int*>(level.texels.data());
  l.width = splat_int(static_cast<u32>(level.width));
  l.width_less_one = splat_int(static_cast<u32>(level.width) - 1);
  l.height_less_one = splat_int(static_cast<u32>(level.height) - 1);
  l.clamp_s = r.clamp_s;
  l.clamp_t = r.clamp_t;
  l.bilinear = r.bilinear;
  return l;
}

// Clamped to the edge or wrapped (the sides are powers of two).
AVX2_INLINE __m256i limit(__m256i x, __m256i size_less_one, bool clamp) {
  return clamp ? _mm256_max_epi32(_mm256_min_epi32(x, size_less_one), _mm256_setzero_si256())
               : _mm256_and_si256(x, size_less_one);
}

AVX2_INLINE __m256i texels_at(const LevelLookup& l, __m256i row, __m256i column) {
  return _mm256_i32gather_epi32(l.texels, _mm256_add_epi32(_mm256_mullo_epi32(row, l.width), column), 4);
}

// The 32-bit values at `index` and `index` + 1 of each lane, read as pairs:
// half as many gathered elements as two single reads. Both must be there.
AVX2_INLINE void pairs_at(const void* values, __m256i index, __m256i& first, __m256i& second) {
  const auto* base = static_cast<const long long*>(values);
  // Lanes 0-3 and 4-7, each as (first, second) pairs.
  const __m256 low = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_castsi256_si128(index), 4));
  const __m256 high = _mm256_castsi256_ps(_mm256_i32gather_epi64(base, _mm256_extracti128_si256(index, 1), 4));
  // Shuffled to lanes 0, 1, 4, 5 | 2, 3, 6, 7, then put in order.
  const __m256 firsts = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
  const __m256 seconds = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
  first = _mm256_permute4x64_epi64(_mm256_castps_si256(firsts), _MM_SHUFFLE(3, 1, 2, 0));
  second = _mm256_permute4x64_epi64(_mm256_castps_si256(seconds), _MM_SHUFFLE(3, 1, 2, 0));
}

// The texels at `column` and at `column` + 1 of each lane's row; the caller
// makes sure that `column` + 1 is in the row.
AVX2_INLINE void texel_pairs_at(const LevelLookup& l, __m256i row, __m256i column, __m256i& left, __m256i& right) {
  pairs_at(l.texels, _mm256_add_epi32(_mm256_mullo_epi32(row, l.width), column), left, right);
}

AVX2_INLINE __m256i fetch_nearest(const LevelLookup& l, __m256 s, __m256 t) {
  const __m256 fixed = splat(256.0f);
  const __m256i i = limit(_mm256_srai_epi32(saturating_i32(_mm256_mul_ps(s, fixed)), 8), l.width_less_one, l.clamp_s);
  const __m256i j = limit(_mm256_srai_epi32(saturating_i32(_mm256_mul_ps(t, fixed)), 8), l.height_less_one, l.clamp_t);
  return texels_at(l, j, i);
}

// (a x (256 - f) + b x f) >> 8 in each 16-bit half of the lanes, which hold
// an 8-bit channel each; f and g = 256 - f stand in both halves.
AVX2_INLINE __m256i lerp_halves(__m256i a, __m256i b, __m256i f, __m256i g) {
  // Each product and their sum stay below 65536: the weights add up to 256.
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, g), _mm256_mullo_epi16(b, f)), 8);
}

// A weight f (0 to 255) in both halves of each lane, and 256 - f.
AVX2_INLINE void weights(__m256i w, __m256i& f, __m256i& g) {
  f = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
  g = _mm256_sub_epi16(_mm256_set1_epi16(256), f);
}

// Blue and red, or green and alpha, of texels in the halves of each lane.
AVX2_INLINE __m256i even_channels(__m256i x) { return _mm256_and_si256(x, splat_int(0x00FF00FFu)); }
AVX2_INLINE __m256i odd_channels(__m256i x) {
  return _mm256_and_si256(_mm256_srli_epi32(x, 8), splat_int(0x00FF00FFu));
}

// Four texels blended in 8-bit fixed point, two channels at a time (blue
// with red, green with alpha): across each row by fu, then down by fv.
AVX2_INLINE __m256i fetch_bilinear(const LevelLookup& l, __m256 s, __m256 t) {
  const __m256 half = splat(0.5f), fixed = splat(256.0f);
  const __m256i u = saturating_i32(_mm256_mul_ps(_mm256_sub_ps(s, half), fixed));
  const __m256i v = saturating_i32(_mm256_mul_ps(_mm256_sub_ps(t, half), fixed));
  const __m256i one = splat_int(1), byte = splat_int(255);
  const __m256i i0 = _mm256_srai_epi32(u, 8), j0 = _mm256_srai_epi32(v, 8);
  // One past the largest int32 wraps, as the game's arithmetic would.
  const __m256i i1 = _mm256_add_epi32(i0, one), j1 = _mm256_add_epi32(j0, one);
  const __m256i c0 = limit(i0, l.width_less_one, l.clamp_s), c1 = limit(i1, l.width_less_one, l.clamp_s);
  const __m256i r0 = limit(j0, l.height_less_one, l.clamp_t), r1 = limit(j1, l.height_less_one, l.clamp_t);
  __m256i t00, t10, t01, t11;
  if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(c1, _mm256_add_epi32(c0, one))) == -1) {
    // Each right-hand texel follows its left one in the row (so it is in
    // the level too): both are read at once.
    texel_pairs_at(l, r0, c0, t00, t10);
    texel_pairs_at(l, r1, c0, t01, t11);
  } else {
    t00 = texels_at(l, r0, c0);
    t10 = texels_at(l, r0, c1);
    t01 = texels_at(l, r1, c0);
    t11 = texels_at(l, r1, c1);
  }

  __m256i fu, gu, fv, gv;
  weights(_mm256_and_si256(u, byte), fu, gu);
  weights(_mm256_and_si256(v, byte), fv, gv);
  const __m256i top_even = lerp_halves(even_channels(t00), even_channels(t10), fu, gu);
  const __m256i top_odd = lerp_halves(odd_channels(t00), odd_channels(t10), fu, gu);
  const __m256i bottom_even = lerp_halves(even_channels(t01), even_channels(t11), fu, gu);
  const __m256i bottom_odd = lerp_halves(odd_channels(t01), odd_channels(t11), fu, gu);
  return _mm256_or_si256(lerp_halves(top_even, bottom_even, fv, gv),
                         _mm256_slli_epi32(lerp_halves(top_odd, bottom_odd, fv, gv), 8));
}

AVX2_INLINE __m256i fetch(const LevelLookup& l, __m256 s, __m256 t) {
  return l.bilinear ? fetch_bilinear(l, s, t) : fetch_nearest(l, s, t);
}

AVX2_INLINE __m256 channel(__m256i colours, int shift) {
  return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(colours, shift), splat_int(255)));
}

// ---- Combines, fog and blending ----

// Channels of eight pixels each: red, green and blue of a colour, or an
// alpha alone.
template <int N>
struct Channels {
  __m256 c[N];
};
using Rgb = Channels<3>;

template <int N>
AVX2_INLINE Channels<N> same(__m256 v) {
  Channels<N> out;
  for_each_channel(k, N) out.c[k] = v;
  return out;
}

// A combine factor (0 to 1) from the local value (its own for each channel),
// the other source's alpha, the local alpha and the texel's alpha.
template <int N>
AVX2_INLINE Channels<N> combine_factor(u32 which, const Channels<N>& local, __m256 other_alpha, __m256 local_alpha,
                                       __m256 texture_alpha) {
  const __m256 full = splat(255.0f);
  Channels<N> f;
  switch (which) {
    case 0:
      return same<N>(_mm256_setzero_ps());
    case 1:
      for_each_channel(k, N) f.c[k] = _mm256_div_ps(local.c[k], full);
      return f;
    case 2:
      return same<N>(_mm256_div_ps(other_alpha, full));
    case 3:
      return same<N>(_mm256_div_ps(local_alpha, full));
    case 4:
      return same<N>(_mm256_div_ps(texture_alpha, full));
    case 9:
      for_each_channel(k, N) f.c[k] = _mm256_div_ps(_mm256_sub_ps(full, local.c[k]), full);
      return f;
    case 10:
      return same<N>(_mm256_div_ps(_mm256_sub_ps(full, other_alpha), full));
    case 11:
      return same<N>(_mm256_div_ps(_mm256_sub_ps(full, local_alpha), full));
    case 12:
      return same<N>(_mm256_div_ps(_mm256_sub_ps(full, texture_alpha), full));
    default:
      return same<N>(splat(1.0f));
  }
}

// The combine functions, on every channel.
template <int N>
AVX2_INLINE Channels<N> combine(u32 function, const Channels<N>& local, const Channels<N>& other, __m256 local_alpha,
                                const Channels<N>& f) {
  const __m256 zero = _mm256_setzero_ps();
  Channels<N> out;
  switch (function) {
    case 0:
      return same<N>(zero);
    case 1:
      return local;
    case 2:
      return same<N>(local_alpha);
    case 3:
      for_each_channel(k, N) out.c[k] = _mm256_mul_ps(other.c[k], f.c[k]);
      return out;
    case 4:
      for_each_channel(k, N) out.c[k] = _mm256_add_ps(local.c[k], _mm256_mul_ps(other.c[k], f.c[k]));
      return out;
    case 5:
      for_each_channel(k, N) out.c[k] = _mm256_add_ps(_mm256_mul_ps(other.c[k], f.c[k]), local_alpha);
      return out;
    case 6:
      for_each_channel(k, N) out.c[k] = _mm256_mul_ps(_mm256_sub_ps(other.c[k], local.c[k]), f.c[k]);
      return out;
    case 7:
      for_each_channel(k, N) out.c[k] =
          _mm256_add_ps(local.c[k], _mm256_mul_ps(_mm256_sub_ps(other.c[k], local.c[k]), f.c[k]));
      return out;
    case 8:
      for_each_channel(k, N) out.c[k] =
          _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(other.c[k], local.c[k]), f.c[k]), local_alpha);
      return out;
    case 9:
      for_each_channel(k, N) out.c[k] = _mm256_mul_ps(_mm256_sub_ps(zero, local.c[k]), f.c[k]);
      return out;
    case 16:
      for_each_channel(k, N) out.c[k] = _mm256_sub_ps(local.c[k], _mm256_mul_ps(f.c[k], local.c[k]));
      return out;
    case 17:
      for_each_channel(k, N) out.c[k] = _mm256_sub_ps(local_alpha, _mm256_mul_ps(f.c[k], local.c[k]));
      return out;
    default:
      return local;
  }
}

// A combine unit's result, limited to 0 ... 255 and perhaps inverted.
template <int N>
AVX2_INLINE Channels<N> combine_unit(const CombineUnit& unit, const Channels<N>& local, const Channels<N>& other,
                                     __m256 local_alpha, __m256 other_alpha, __m256 texture_alpha) {
  const Channels<N> f = combine_factor<N>(unit.factor, local, other_alpha, local_alpha, texture_alpha);
  Channels<N> v = combine<N>(unit.function, local, other, local_alpha, f);
  for_each_channel(k, N) {
    v.c[k] = clamp255(v.c[k]);
    if (unit.invert) v.c[k] = _mm256_sub_ps(splat(255.0f), v.c[k]);
  }
  return v;
}

// The fog table's w of each index k: 2^(k >> 2) times that of k AND 3, which
// is exact, as the w of k is 2^((k >> 2) + 3) / (8 - (k AND 3)).
AVX2_INLINE __m256 fog_w(__m256i k) {
  const __m256 first_four = _mm256_setr_ps(8.0f / 8.0f, 8.0f / 7.0f, 8.0f / 6.0f, 8.0f / 5.0f, 0, 0, 0, 0);
  const __m256 power =
      _mm256_castsi256_ps(_mm256_slli_epi32(_mm256_add_epi32(_mm256_srli_epi32(k, 2), splat_int(127)), 23));
  return _mm256_mul_ps(_mm256_permutevar8x32_ps(first_four, _mm256_and_si256(k, splat_int(3))), power);
}

// The fog amount (0 to 1) that the table, as floats, gives for w.
AVX2_INLINE __m256 table_fog(const float* table, __m256 w) {
  const __m256 wp = _mm256_max_ps(w, splat(1.0f));  // not-a-number counts as 1
  const __m256i bits = _mm256_castps_si256(wp);
  const __m256i exponent = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), splat_int(127));
  const __m256 m =
      _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(bits, splat_int(0x007FFFFFu)), splat_int(0x3F800000u)));
  // Each comparison that holds is all ones: subtracting it adds one.
  __m256i i = _mm256_slli_epi32(exponent, 2);
  i = _mm256_sub_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(m, splat(8.0f / 7.0f), _CMP_GE_OQ)));
  i = _mm256_sub_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(m, splat(4.0f / 3.0f), _CMP_GE_OQ)));
  i = _mm256_sub_epi32(i, _mm256_castps_si256(_mm256_cmp_ps(m, splat(1.6f), _CMP_GE_OQ)));
  i = _mm256_min_epi32(i, splat_int(62));
  const __m256i next = _mm256_add_epi32(i, splat_int(1));
  const __m256 wi = fog_w(i), wn = fog_w(next);
  const __m256 q = _mm256_div_ps(_mm256_sub_ps(wp, wi), _mm256_sub_ps(wn, wi));
  // q > 0 ? (q < 1 ? q : 1) : 0
  const __m256 limited = _mm256_min_ps(_mm256_max_ps(q, _mm256_setzero_ps()), splat(1.0f));
  // i is at most 62: both entries are in the table.
  __m256i entry, next_entry;
  pairs_at(table, i, entry, next_entry);
  const __m256 a = _mm256_castsi256_ps(entry), b = _mm256_castsi256_ps(next_entry);
  return _mm256_div_ps(_mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), limited)), splat(255.0f));
}

// Where the amount is above 0: v + (fog - v) x amount.
AVX2_INLINE void fog_colour(Rgb& v, const Rgb& fog, __m256 amount) {
  const __m256 some = _mm256_cmp_ps(amount, _mm256_setzero_ps(), _CMP_GT_OQ);
  for_each_channel(k, 3) v.c[k] =
      select(some, _mm256_add_ps(v.c[k], _mm256_mul_ps(_mm256_sub_ps(fog.c[k], v.c[k]), amount)), v.c[k]);
}

// A blend factor from the source alpha (0 to 1) and the colour that the
// "colour" factors read (the destination for the source factor, the source
// for the destination factor).
AVX2_INLINE Rgb blend_factor(u32 which, bool source_side, __m256 a, const Rgb& colour) {
  const __m256 one = splat(1.0f), full = splat(255.0f);
  Rgb f;
  switch (which) {
    case blend_zero:
    case blend_one_minus_dst_alpha:
      return same<3>(_mm256_setzero_ps());
    case blend_src_alpha:
      return same<3>(a);
    case blend_colour:
      for_each_channel(k, 3) f.c[k] = _mm256_div_ps(colour.c[k], full);
      return f;
    case blend_one_minus_src_alpha:
      return same<3>(_mm256_sub_ps(one, a));
    case blend_one_minus_colour:
      for_each_channel(k, 3) f.c[k] = _mm256_sub_ps(one, _mm256_div_ps(colour.c[k], full));
      return f;
    case blend_prefog_colour:
      if (source_side) return same<3>(one);
      for_each_channel(k, 3) f.c[k] = _mm256_div_ps(colour.c[k], full);
      return f;
    default:
      return same<3>(one);
  }
}

// Destination x its factor plus source x its factor, limited.
AVX2_INLINE Rgb blended(const RenderState& r, __m256 a, const Rgb& source, const Rgb& destination) {
  const Rgb fs = blend_factor(r.blend_source, true, a, destination);
  const Rgb fd = blend_factor(r.blend_destination, false, a, source);
  Rgb out;
  for_each_channel(k, 3) out.c[k] =
      clamp255(_mm256_add_ps(_mm256_mul_ps(destination.c[k], fd.c[k]), _mm256_mul_ps(source.c[k], fs.c[k])));
  return out;
}

AVX2_INLINE Rgb unpack(__m256i colours) {
  Rgb out;
  for_each_channel(k, 3) out.c[k] = channel(colours, 16 - 8 * k);
  return out;
}

// Channels in 0 ... 255 truncated to bytes, as 0x00RRGGBB.
AVX2_INLINE __m256i pack(const Rgb& c) {
  return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(c.c[0]), 16),
                                         _mm256_slli_epi32(_mm256_cvttps_epi32(c.c[1]), 8)),
                         _mm256_cvttps_epi32(c.c[2]));
}

// What every pixel of a span shares, unpacked once.
struct GeneralSetup {
  const RenderState* r;
  bool textured;
  LevelLookup level;
  float sx, ty;
  Rgb constant, fog;
  __m256 constant_alpha;
  __m256i chroma_key;
  bool blending;
  alignas(32) float fog_table[64];  // as floats, for table fog
};

AVX2 void general_setup(const TriangleDraw& tri, GeneralSetup& g) {
  const RenderState& r = *tri.render;
  g.r = &r;
  g.textured = tri.level != nullptr;
  if (g.textured) g.level = level_lookup(*tri.level, r);
  g.sx = tri.sx;
  g.ty = tri.ty;
  const __m256i constant = splat_int(r.constant_colour), fog = splat_int(r.fog_colour);
  g.constant = unpack(constant);
  g.constant_alpha = channel(constant, 24);
  g.fog = unpack(fog);
  g.chroma_key = splat_int(r.chroma_key & 0x00FFFFFFu);
  g.blending = !(r.blend_source == blend_one && r.blend_destination == blend_zero);
  if ((r.fog_mode & 3) == 2)
    for (std::size_t k = 0; k < 64; k += 8) {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.fog_table.data() + k));
      _mm256_store_ps(g.fog_table + k, _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(bytes)));
    }
}

// One run of eight pixels, or of the first `count` for the last, short run
// of a span; discarded pixels and those past the span write nothing.
template <bool Whole>
AVX2 void general_run(const GeneralSetup& g, u32* colour, float* depth, std::size_t count, SpanWalk& walk) {
  const RenderState& r = *g.r;
  RunAttributes at;
  walk_depth_and_texture(walk, g.textured, g.sx, g.ty, at);
  walk_colour(walk, at);
  const __m256 in_span = Whole ? all_lanes() : first_lanes(count);
  __m256i stored_depth;
  __m256 alive = depth_tested<Whole>(r, depth, in_span, at.w, stored_depth);
  if (_mm256_movemask_ps(alive) == 0) return;

  const __m256i texel = g.textured ? fetch(g.level, at.s, at.t) : splat_int(0xFFFFFFFFu);
  if (r.chroma_key_on) {
    const __m256i key = _mm256_and_si256(texel, splat_int(0x00FFFFFFu));
    alive = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(key, g.chroma_key)), alive);
  }
  const Rgb tex = unpack(texel);
  const __m256 tex_alpha = channel(texel, 24);

  // Alpha combine and alpha test.
  const CombineUnit& ac = r.alpha_combine;
  const __m256 la = ac.local == local_constant ? g.constant_alpha : at.alpha;
  const __m256 oa = ac.other == other_constant ? g.constant_alpha : ac.other == other_texture ? tex_alpha : at.alpha;
  const __m256 alpha = combine_unit<1>(ac, same<1>(la), same<1>(oa), la, oa, tex_alpha).c[0];
  alive = _mm256_and_ps(alive, passes(r.alpha_test_function, alpha, splat(r.alpha_reference)));
  if (_mm256_movemask_ps(alive) == 0) return;

  // Colour combine.
  const CombineUnit& cc = r.colour_combine;
  const bool local_is_constant = cc.local == local_constant;
  Rgb iterated;
  iterated.c[0] = at.red;
  iterated.c[1] = at.green;
  iterated.c[2] = at.blue;
  const Rgb& local = local_is_constant ? g.constant : iterated;
  const Rgb& other = cc.other == other_constant ? g.constant : cc.other == other_texture ? tex : iterated;
  const __m256 local_alpha = local_is_constant ? g.constant_alpha : at.alpha;
  const __m256 other_alpha = cc.other == other_constant  ? g.constant_alpha
                             : cc.other == other_texture ? tex_alpha
                                                         : at.alpha;
  Rgb source = combine_unit<3>(cc, local, other, local_alpha, other_alpha, tex_alpha);

  // Fog.
  const u32 fog_mode = r.fog_mode & 3;
  if (fog_mode == 1) fog_colour(source, g.fog, _mm256_div_ps(at.alpha, splat(255.0f)));
  if (fog_mode == 2) fog_colour(source, g.fog, table_fog(g.fog_table, at.w));

  // Blending and the writes.
  if (r.colour_mask) {
    if (!g.blending) {
      Rgb out;
      for_each_channel(k, 3) out.c[k] = clamp255(source.c[k]);
      store_run<Whole>(colour, alive, pack(out));
    } else {
      const __m256i stored = load_run<Whole>(colour, in_span);
      store_run<Whole>(colour, alive, pack(blended(r, _mm256_div_ps(alpha, splat(255.0f)), source, unpack(stored))),
                       &stored);
    }
  }
  if (r.depth_mask) store_run<Whole>(depth, alive, _mm256_castps_si256(at.w), r.depth_mode != 0 ? &stored_depth : nullptr);
}

AVX2 SpanWalk start_walk(const SpanAttributes& first, const SpanAttributes& step) {
  SpanWalk walk;
  walk.attributes = _mm256_setr_pd(first.oow, first.sow, first.tow, 0.0);
  walk.attribute_step = _mm256_setr_pd(step.oow, step.sow, step.tow, 0.0);
  walk.iterated = _mm_setr_ps(static_cast<float>(first.blue), static_cast<float>(first.green),
                              static_cast<float>(first.red), static_cast<float>(first.alpha));
  walk.iterated_step = _mm_setr_ps(static_cast<float>(step.blue), static_cast<float>(step.green),
                                   static_cast<float>(step.red), static_cast<float>(step.alpha));
  return walk;
}

// One run of the shortcut: the texel's colour and w written where the depth
// test passes.
template <bool Whole>
AVX2_INLINE void shortcut_run(const RenderState& r, const LevelLookup& level, const TriangleDraw& tri, u32* colour,
                              float* depth, std::size_t count, SpanWalk& walk) {
  RunAttributes at;
  walk_depth_and_texture(walk, true, tri.sx, tri.ty, at);
  const __m256 in_span = Whole ? all_lanes() : first_lanes(count);
  __m256i stored_depth;
  const __m256 alive = depth_tested<Whole>(r, depth, in_span, at.w, stored_depth);
  if (_mm256_movemask_ps(alive) == 0) return;
  const __m256i texel = fetch(level, at.s, at.t);
  if (r.colour_mask) store_run<Whole>(colour, alive, _mm256_and_si256(texel, splat_int(0x00FFFFFFu)));
  if (r.depth_mask) store_run<Whole>(depth, alive, _mm256_castps_si256(at.w), r.depth_mode != 0 ? &stored_depth : nullptr);
}

}  // namespace

AVX2 void draw_span_general_avx2(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count,
                                 const SpanAttributes& first, const SpanAttributes& step) {
  GeneralSetup g;
  general_setup(tri, g);
  SpanWalk walk = start_walk(first, step);
  std::size_t x = 0;
  for (; x + lanes <= count; x += lanes) general_run<true>(g, colour + x, depth + x, lanes, walk);
  if (x < count) general_run<false>(g, colour + x, depth + x, count - x, walk);
}

AVX2 void draw_span_shortcut_avx2(const TriangleDraw& tri, u32* colour, float* depth, std::size_t count,
                                  const SpanAttributes& first, const SpanAttributes& step) {
  const RenderState& r = *tri.render;
  const LevelLookup level = level_lookup(*tri.level, r);
  SpanWalk walk = start_walk(first, step);
  std::size_t x = 0;
  for (; x + lanes <= count; x += lanes) shortcut_run<true>(r, level, tri, colour + x, depth + x, lanes, walk);
  if (x < count) shortcut_run<false>(r, level, tri, colour + x, depth + x, count - x, walk);
}

}  // namespace recomp
