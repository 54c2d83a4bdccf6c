/*
 * Turns queued triangles into horizontal pixel spans and passes each span to a drawer that does
 * the per-pixel work. A flush cuts both buffers into bands, and the calling thread, joined by the
 * pool for larger batches, claims bands through a shared atomic counter. For each band the whole
 * queue is walked in order, with set-up repeated per triangle and clipped to that band's rows.
 * Threads write to separate bands and just read the queue, so pixels need no locks, and the queue
 * is emptied after the drawing.
 */
#include "host/glide_raster/rasterizer.h"

#include <algorithm>
#include <cmath>

#include "base/panic.h"
#include "host/glide_raster/pixel_pipeline.h"

namespace recomp {
namespace {

// Saturating conversions of set-up values; not-a-number gives 0.
i64 saturating_i64(double v) {
  if (!(v == v)) return 0;
  // The limit sits a little below the i64 maximum (about 9.223e18), which leaves room for the
  // caller to add a column number to a saturated result without overflow.
  if (v >= 9.2e18) return static_cast<i64>(9200000000000000000LL);
  if (v <= -9.2e18) return -static_cast<i64>(9200000000000000000LL);
  return static_cast<i64>(v);
}
i32 saturating_i32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 0x7FFFFFFF;
  if (v <= -2147483648.0) return static_cast<i32>(0x80000000u);
  return static_cast<i32>(v);
}

// The level of the triangle's texture and the texel factors; no level for
// an untextured triangle or a texture without levels.
TriangleDraw choose_texture_level(const RasterState& state, const QueuedTriangle& triangle, double area) {
  TriangleDraw draw;
  draw.render = &state.render;
  const TextureLevels* texture = state.texture.get();
  if (!texture || texture->levels.empty()) return draw;

  float s[3], t[3];
  for (int i = 0; i < 3; ++i) {
    const RasterVertex& v = triangle.vertices[i];
    // The vertices carry s and t multiplied by oow, so dividing gives back the plain coordinates.
    s[i] = v.sow / v.oow;
    t[i] = v.tow / v.oow;
  }
  // Both cross products are twice a triangle's area, so the factor cancels and the ratio compares
  // texture area with screen area. The absolute values make winding irrelevant.
  const float ratio = std::fabs((s[1] - s[0]) * (t[2] - t[0]) - (s[2] - s[0]) * (t[1] - t[0])) * texture->s_scale *
                      texture->t_scale / static_cast<float>(std::fabs(area));
  const std::size_t last = texture->levels.size() - 1;
  std::size_t index = 0;
  if (ratio > 1.0f) {  // not-a-number stays at the largest level
    // Half the log of an area ratio is the log of the ratio along one side. A ratio of 16 gives 2
    // and so picks level 2; the cast rounds down, so ratios below 4 stay at level 0.
    const float lod = 0.5f * std::log2(ratio);
    index = lod >= static_cast<float>(last) ? last : static_cast<std::size_t>(lod);
  }
  const TextureLevel& largest = texture->levels[0];
  const TextureLevel& level = texture->levels[index];
  // Every texel a fetch can reach must be there: the pipeline reads them
  // unchecked.
  if (level.width == 0 || level.height == 0 || level.texels.size() < level.width * level.height)
    panic("a texture level holds fewer texels than its size");
  // Coordinates run to 256 along the longer side of the largest level. For a 256 x 128 texture
  // `longer` is 1, and at its 128 x 64 level both factors become 0.5.
  const float longer = static_cast<float>(std::max(largest.width, largest.height)) / 256.0f;
  // This points into the texture that the state keeps alive, so the draw must not outlive the
  // queue's state.
  draw.level = &level;
  draw.sx = longer * static_cast<float>(level.width) / static_cast<float>(largest.width);
  draw.ty = longer * static_cast<float>(level.height) / static_cast<float>(largest.height);
  return draw;
}

}  // namespace

std::vector<BandJob> split_bands(std::span<u32> colour, std::span<float> depth, std::size_t width, std::size_t height,
                                 std::size_t band_rows, float scale) {
  std::vector<BandJob> bands;
  if (width == 0 || band_rows == 0) return bands;
  const std::size_t per_band = width * band_rows;
  // Rounded up, so a partial band at the end counts too. Every index below `count` starts inside
  // both buffers, which keeps the subtractions from `start` below from wrapping.
  const std::size_t count =
      std::min((colour.size() + per_band - 1) / per_band, (depth.size() + per_band - 1) / per_band);
  for (std::size_t i = 0; i < count && i * band_rows < height; ++i) {
    BandJob band;
    band.width = width;
    band.first_row = i * band_rows;
    const std::size_t start = band.first_row * width;
    const std::size_t rows = std::min(band_rows, height - band.first_row);
    band.colour = colour.data() + start;
    band.colour_count = std::min(rows * width, colour.size() - start);
    band.depth = depth.data() + start;
    band.depth_count = std::min(rows * width, depth.size() - start);
    // Only whole rows that both slices hold are drawn.
    band.rows = std::min({rows, band.colour_count / width, band.depth_count / width});
    band.scale = scale;
    bands.push_back(band);
  }
  return bands;
}

void draw_triangle_in_band(const BandJob& band, const RasterState& state, const QueuedTriangle& triangle,
                           SpanDrawer span) {
  const double scale = band.scale;
  const double band_top = static_cast<double>(band.first_row);
  const double band_end = static_cast<double>(band.first_row + band.rows);
  const RasterVertex* v = triangle.vertices;

  const double min_y = std::min({v[0].y, v[1].y, v[2].y});
  const double max_y = std::max({v[0].y, v[1].y, v[2].y});
  // Every band sees every triangle, so this cheap test comes before the costlier set-up.
  if (min_y * scale >= band_end || max_y * scale < band_top) return;

  const double x[3] = {v[0].x * scale, v[1].x * scale, v[2].x * scale};
  const double y[3] = {v[0].y * scale, v[1].y * scale, v[2].y * scale};
  const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  // The area is a divisor further down, so flat triangles and those with infinite or not-a-number
  // positions end here.
  if (area == 0.0 || !std::isfinite(area)) return;
  const RenderState& render = state.render;
  // With y pointing down, a positive area means the vertices run clockwise on screen. Mode 1 keeps
  // those and mode 2 keeps the others.
  if (render.cull_mode == 1 && !(area > 0.0)) return;
  if (render.cull_mode == 2 && !(area < 0.0)) return;

  // The candidate pixels.
  const double left_edge = std::max({std::floor(std::min({x[0], x[1], x[2]})), render.clip_min_x * scale, 0.0});
  const double top_edge = std::max({std::floor(std::min({y[0], y[1], y[2]})), render.clip_min_y * scale, band_top});
  const double right_edge =
      std::min({std::ceil(std::max({x[0], x[1], x[2]})), render.clip_max_x * scale, static_cast<double>(band.width)});
  const double bottom_edge = std::min({std::ceil(std::max({y[0], y[1], y[2]})), render.clip_max_y * scale, band_end});
  const i32 left = saturating_i32(left_edge), right = saturating_i32(right_edge);
  const i32 top = saturating_i32(top_edge), bottom = saturating_i32(bottom_edge);
  // The ranges are half-open: `right` and `bottom` are not drawn.
  if (!(left < right && top < bottom)) return;

  const TriangleDraw draw = choose_texture_level(state, triangle, area);

  // Edge i is the one facing vertex i, from vertex a = i + 1 to b = i + 2
  // (mod 3); its value at a point (px, py), (x[a] - px)(y[b] - py) -
  // (x[b] - px)(y[a] - py), divided by the area, is the weight of vertex i
  // there. `sign` makes the inside positive whatever the winding.
  constexpr int edge_a[3] = {1, 2, 0}, edge_b[3] = {2, 0, 1};
  const double sign = area > 0.0 ? 1.0 : -1.0;
  double slope[3];                        // d(edge)/dx, times the sign
  double from_left_a[3], from_left_b[3];  // x[a] - px and x[b] - px at the first column's centre
  const double left_centre = left + 0.5;
  for (int i = 0; i < 3; ++i) {
    slope[i] = (y[edge_a[i]] - y[edge_b[i]]) * sign;
    from_left_a[i] = x[edge_a[i]] - left_centre;
    from_left_b[i] = x[edge_b[i]] - left_centre;
  }

  const auto mix = [&](const double weight[3]) {
    SpanAttributes s;
    s.red = weight[0] * v[0].red + weight[1] * v[1].red + weight[2] * v[2].red;
    s.green = weight[0] * v[0].green + weight[1] * v[1].green + weight[2] * v[2].green;
    s.blue = weight[0] * v[0].blue + weight[1] * v[1].blue + weight[2] * v[2].blue;
    s.alpha = weight[0] * v[0].alpha + weight[1] * v[1].alpha + weight[2] * v[2].alpha;
    s.oow = weight[0] * v[0].oow + weight[1] * v[1].oow + weight[2] * v[2].oow;
    s.sow = weight[0] * v[0].sow + weight[1] * v[1].sow + weight[2] * v[2].sow;
    s.tow = weight[0] * v[0].tow + weight[1] * v[1].tow + weight[2] * v[2].tow;
    return s;
  };
  // The change of each weight per pixel to the right. Dividing by the signed area already settles
  // the winding, so `sign` is not needed, and one step serves every row.
  double gradient[3];
  for (int i = 0; i < 3; ++i) gradient[i] = (y[edge_a[i]] - y[edge_b[i]]) / area;
  const SpanAttributes step = mix(gradient);

  for (i32 row = top; row < bottom; ++row) {
    const double py = row + 0.5;
    double to_a[3], to_b[3];  // y[a] - py and y[b] - py
    i64 first = left, last = static_cast<i64>(right) - 1;
    for (int i = 0; i < 3; ++i) {
      to_a[i] = y[edge_a[i]] - py;
      to_b[i] = y[edge_b[i]] - py;
      // The edge value at the centre of column `left`. Moving k columns right adds k times the
      // slope, and a pixel is inside while all three values are at least zero, so each edge can
      // only narrow the span. With value -3 and slope 2, k must be at least 1.5, so `first`
      // becomes left + 2; with value 5 and slope -2, `last` becomes left + 2.
      const double value = (from_left_a[i] * to_b[i] - from_left_b[i] * to_a[i]) * sign;
      const double a = slope[i];
      if (a > 0.0)
        first = std::max(first, left + saturating_i64(std::ceil(-value / a)));
      else if (a < 0.0)
        last = std::min(last, left + saturating_i64(std::floor(value / -a)));
      else if (!(value >= 0.0))
        first = last + 1;
    }
    // Once an edge has emptied the span, later edges can't refill it, since `first` only rises and
    // `last` only falls.
    if (first > last) continue;

    // The weights are worked out afresh from frame coordinates at the span's first pixel, so they
    // don't depend on where the band begins. Rounding can leave a weight just below zero at an
    // edge, hence the clamp.
    const double px = first + 0.5;
    double weight[3];
    for (int i = 0; i < 3; ++i)
      weight[i] = std::max(((x[edge_a[i]] - px) * to_b[i] - (x[edge_b[i]] - px) * to_a[i]) / area, 0.0);
    const std::size_t offset =
        (static_cast<std::size_t>(row) - band.first_row) * band.width + static_cast<std::size_t>(first);
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    // The drawer gets bare pointers and a count, so this is the last check against writing into a
    // neighbouring band.
    if (offset + count > band.colour_count || offset + count > band.depth_count)
      panic("a span passes the end of its band");
    span(draw, band.colour + offset, band.depth + offset, count, mix(weight), step);
  }
}

void raster_band_jobs(BandList& list) {
  const DrawQueue& queue = *list.queue;
  for (;;) {
    std::size_t remaining = list.remaining.load(std::memory_order_relaxed);
    do {
      // Testing for zero before the exchange keeps the counter from wrapping below zero. A failed
      // exchange reloads `remaining`, so the test runs again on the fresh value.
      if (remaining == 0) return;
    } while (!list.remaining.compare_exchange_weak(remaining, remaining - 1, std::memory_order_relaxed));
    // The successful exchange makes this index ours alone: with 16 bands, the first claim takes
    // band 15.
    const BandJob& band = list.bands[remaining - 1];
    for (const QueuedTriangle& triangle : queue.triangles) {
      if (triangle.state >= queue.states.size()) panic("a queued triangle refers to a state the queue doesn't have");
      draw_triangle_in_band(band, queue.states[triangle.state], triangle);
    }
  }
}

std::size_t flush_thread_count(std::size_t triangles, const WorkerPool& pool) {
  return triangles >= pool_triangle_threshold ? worker_count(pool) + 1 : 1;
}

void flush_triangles(DrawQueue& queue, std::span<u32> colour, std::span<float> depth, std::size_t width,
                     std::size_t height, u32 scale, WorkerPool& pool) {
  const std::size_t threads = flush_thread_count(queue.triangles.size(), pool);
  // About four bands a thread, so a thread that finishes early can take more. With 480 rows and 8
  // threads a band has 15 rows, giving 32 bands. The minimum of 1 covers frames with fewer rows
  // than that.
  const std::size_t band_rows = std::max<std::size_t>(1, height / (4 * threads));

  BandList list;
  list.bands = split_bands(colour, depth, width, height, band_rows, static_cast<float>(scale));
  list.remaining = list.bands.size();
  list.queue = &queue;
  if (threads == 1)
    raster_band_jobs(list);
  else
    run_on_pool(
        pool, [](void* argument) { raster_band_jobs(*static_cast<BandList*>(argument)); }, &list);

  // The bands read these states and triangles and `list` lives on this stack, so all drawing must
  // be over by now. Triangles refer to states by index, so both are emptied together.
  queue.states.clear();
  queue.triangles.clear();
}

}  // namespace recomp
