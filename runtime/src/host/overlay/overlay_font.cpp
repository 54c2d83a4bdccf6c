/*
 * Turns UTF-8 text into glyph quads drawn from one atlas texture. The run-length coded coverage is
 * unpacked once into a static vector, then uploaded as white pixels whose alpha is the coverage,
 * and the texture is cached in the HostVideo record. Measuring and drawing both go through
 * decode_utf8 and overlay_glyph, so a text's width matches the distance its pen travels. Atlas
 * sizes are divided by 3 on the way to the picture.
 */
#include "host/overlay/overlay_font.h"

#include <algorithm>

#include "host/video/host_video.h"

namespace recomp {

namespace {

constexpr sdl3::PixelFormat pixelformat_argb8888 = 0x16362004u;
constexpr int textureaccess_static = 0;
constexpr int scalemode_linear = 1;
constexpr u32 question_mark = 63;

std::vector<u8> decode_atlas() {
  std::vector<u8> atlas;
  atlas.reserve(std::size_t{overlay_atlas_width} * overlay_atlas_height);
  for (std::size_t i = 0; i < overlay_atlas_runs_size; ++i) {
    const u8 v = overlay_atlas_runs[i];
    // The bytes 0 5 give five zeros, and 7 gives a single 7. A 0 or 255 in the last position has
    // no count after it and stands for itself.
    if ((v == 0 || v == 255) && i + 1 < overlay_atlas_runs_size)
      atlas.insert(atlas.end(), overlay_atlas_runs[++i], v);
    else
      atlas.push_back(v);
  }
  // Pads or cuts to exactly width x height, the number of pixels the texture upload reads.
  atlas.resize(std::size_t{overlay_atlas_width} * overlay_atlas_height, 0);
  return atlas;
}

// The font's texture: white pixels with the coverage as alpha.
sdl3::Texture* font_texture(HostVideo& v) {
  if (v.font_texture) return v.font_texture;
  sdl3::Texture* texture = v.sdl.create_texture(v.renderer, pixelformat_argb8888, textureaccess_static,
                                                static_cast<int>(overlay_atlas_width), overlay_atlas_height);
  if (!texture) return nullptr;
  const std::vector<u8>& coverage = overlay_atlas();
  std::vector<u32> pixels(coverage.size());
  std::transform(coverage.begin(), coverage.end(), pixels.begin(),
                 [](u8 alpha) { return u32{alpha} << 24 | 0xFFFFFFu; });
  v.sdl.update_texture(texture, nullptr, pixels.data(), static_cast<int>(overlay_atlas_width * 4));
  v.sdl.set_texture_blend_mode(texture, sdl3::blendmode_blend);
  v.sdl.set_texture_scale_mode(texture, scalemode_linear);
  v.font_texture = texture;
  return texture;
}

}  // namespace

const OverlayGlyph& overlay_glyph(u32 code) {
  if (code >= 32 && code <= 126) return overlay_glyphs[code - 32];
  // The second range follows the 95 glyphs of the first: code 160 is at index 95 and code 255 at
  // 190, the last.
  if (code >= 160 && code <= 255) return overlay_glyphs[code - 160 + 95];
  return overlay_glyphs[question_mark - 32];
}

const std::vector<u8>& overlay_atlas() {
  static const std::vector<u8> atlas = decode_atlas();
  return atlas;
}

std::vector<u32> decode_utf8(std::string_view text) {
  std::vector<u32> codes;
  std::size_t i = 0;
  while (i < text.size()) {
    const u8 lead = static_cast<u8>(text[i]);
    // The lead byte's high bits give the length; 0 marks a byte that can't start a sequence, such
    // as a stray continuation byte. For C3 A9 the length is 2, the lead leaves 3, and 3 << 6 |
    // 0x29 is 0xE9.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    u32 code = length == 1 ? lead : length == 2 ? lead & 0x1Fu : length == 3 ? lead & 0x0Fu : lead & 0x07u;
    bool good = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; good && k < length; ++k) {
      const u8 next = static_cast<u8>(text[i + k]);
      good = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3Fu);
    }
    if (!good) {
      codes.push_back(0xFFFD);
      // Steps over one byte only, so a valid character right after a broken lead is still decoded.
      ++i;
      continue;
    }
    codes.push_back(code);
    i += length;
  }
  return codes;
}

float overlay_text_width(std::string_view text) {
  u32 sum = 0;
  for (const u32 code : decode_utf8(text)) sum += overlay_glyph(code).advance;
  return static_cast<float>(sum) / 3.0f;
}

void draw_overlay_text(HostVideo& v, std::string_view text, float x, float y) {
  sdl3::Texture* texture = font_texture(v);
  if (!texture) return;
  u8 r = 0, g = 0, b = 0, a = 0;
  v.sdl.get_render_draw_color(v.renderer, &r, &g, &b, &a);
  v.sdl.set_texture_color_mod(texture, r, g, b);
  float pen = x;
  for (const u32 code : decode_utf8(text)) {
    const OverlayGlyph& glyph = overlay_glyph(code);
    const sdl3::FRect source{static_cast<float>(glyph.atlas_x), 0.0f, static_cast<float>(glyph.width),
                             static_cast<float>(overlay_atlas_height)};
    // The offset moves the glyph's picture but not the pen. The 42 atlas rows shrink to 14, and
    // the top lies 2.62 above y: y = 10 covers 7.38 to 21.38.
    const sdl3::FRect destination{pen + static_cast<float>(glyph.x_offset) / 3.0f, y + 4.0f - 6.62f,
                                  static_cast<float>(glyph.width) / 3.0f, 14.0f};
    v.sdl.render_texture(v.renderer, texture, &source, &destination);
    pen += static_cast<float>(glyph.advance) / 3.0f;
  }
}

}  // namespace recomp
