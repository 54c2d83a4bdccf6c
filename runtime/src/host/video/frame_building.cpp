/*
 * Picks the current picture from the machine's display state, as RGB565 for the window or as RGB
 * for captures. build_2d_frame takes the first source that applies and returns a view, not a copy;
 * converted pixels live in dd.frame_buffer, which the next conversion overwrites. draw_dib_frame
 * fills the video frame, which then takes precedence over the primary surface. movie_border_rows
 * measures black borders on an 8-bit primary, using the same palette lookup as the conversions.
 */
#include "host/video/frame_building.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"
#include "host/glide/glide_window.h"
#include "host/machine_state.h"
#include "host/vga/vga.h"
#include "host/video/text_screen.h"

namespace recomp {
namespace {

constexpr i64 max_dib_side = 4096;
constexpr u32 frame_width = 640;
constexpr u32 frame_height = 480;
constexpr u32 no_top_row = 0xFFFFFFFFu;

// Null both when no primary is set and when its id isn't among the surfaces, so callers need a
// single test.
const SurfaceRecord* find_primary(const DirectDrawState& dd) {
  if (dd.primary == 0) return nullptr;
  const auto found = dd.surfaces.find(dd.primary);
  return found == dd.surfaces.end() ? nullptr : &found->second;
}

// Packing the 256 colours once per frame leaves a single lookup for each pixel.
std::array<u16, 256> rgb565_table(const PaletteColours& palette) {
  std::array<u16, 256> table;
  for (u32 i = 0; i < 256; ++i) table[i] = pack_rgb565(palette[i].red, palette[i].green, palette[i].blue);
  return table;
}

// Each byte of `count` through the table.
void map_through_table(const u8* source, u16* out, std::size_t count, const std::array<u16, 256>& table) {
  // Four pixels a turn, then the 0 to 3 left over: with a count of 10, the first loop covers 0 to
  // 7 and the second 8 and 9.
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    out[i] = table[source[i]];
    out[i + 1] = table[source[i + 1]];
    out[i + 2] = table[source[i + 2]];
    out[i + 3] = table[source[i + 3]];
  }
  for (; i < count; ++i) out[i] = table[source[i]];
}

// The extension of an open descriptor's file, as the system names it.
bool open_file_is_movie(int descriptor) {
  char path[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  // readlink writes no terminating zero, so the returned length bounds the name. A failure returns
  // -1 and is caught by the same test as names too short for the extension.
  const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
  if (length <= 3) return false;
  const std::string_view name(path, static_cast<std::size_t>(length));
  const std::string_view tail = name.substr(name.size() - 3);
  return tail[0] == '.' && (tail[1] == 'j' || tail[1] == 'J') && (tail[2] == 'v' || tail[2] == 'V');
}

// Reads one byte per pixel with rows exactly `width` bytes apart, so the surface must be 8-bit and
// the row below its height.
bool row_holds_content(CpuState& c, const SurfaceRecord& surface, u32 row, const std::array<bool, 256>& content) {
  const u8* pixels = c.memory + surface.pixels + u64{row} * surface.width;
  for (u32 x = 0; x < surface.width; ++x)
    if (content[pixels[x]]) return true;
  return false;
}

}  // namespace

DirectDrawState new_directdraw_state(MonotonicClock::time_point now) {
  DirectDrawState state;
  state.last_frame_instant = now;
  state.next_deadline = now;
  return state;
}

PaletteColours current_palette_rgb(const MachineState& m) {
  const DirectDrawState& dd = m.directdraw;
  if (dd.palette_in_use != 0) {
    const auto found = dd.palettes.find(dd.palette_in_use);
    if (found != dd.palettes.end()) return found->second;
  }
  PaletteColours grey;
  for (u32 i = 0; i < 256; ++i) grey[i] = {static_cast<u8>(i), static_cast<u8>(i), static_cast<u8>(i)};
  return grey;
}

std::optional<Frame2d> build_2d_frame(CpuState& c) {
  MachineState& m = *c.machine;
  DirectDrawState& dd = m.directdraw;
  if (m.dos_release_running) {
    std::optional<std::vector<u16>> screen = vga_frame_to_rgb(c);
    if (!screen) return std::nullopt;
    dd.frame_buffer = std::move(*screen);
    // The frame is reported as 640 x 480 whatever came back, so the buffer is brought to that
    // size; missing pixels become 0, which is black.
    dd.frame_buffer.resize(std::size_t{frame_width} * frame_height);
    return Frame2d{dd.frame_buffer.data(), frame_width * 2, frame_width, frame_height};
  }
  if (dd.text_screen) {
    dd.frame_buffer = build_text_screen_picture(c);
    return Frame2d{dd.frame_buffer.data(), frame_width * 2, frame_width, frame_height};
  }
  if (dd.video_frame) return Frame2d{dd.video_frame->data(), frame_width * 2, frame_width, frame_height};
  const SurfaceRecord* primary = find_primary(dd);
  if (primary == nullptr || primary->width == 0 || primary->height == 0) return std::nullopt;
  if (primary->bytes_per_pixel == 2) {
    return Frame2d{reinterpret_cast<const u16*>(c.memory + primary->pixels), primary->width * 2, primary->width,
                   primary->height};
  }
  // Built anew for each frame, so a palette change shows even when the guest hasn't touched the
  // pixels.
  const std::array<u16, 256> table = rgb565_table(current_palette_rgb(m));
  const std::size_t count = std::size_t{primary->width} * primary->height;
  dd.frame_buffer.resize(count);
  map_through_table(c.memory + primary->pixels, dd.frame_buffer.data(), count, table);
  return Frame2d{dd.frame_buffer.data(), primary->width * 2, primary->width, primary->height};
}

bool draw_dib_frame(CpuState& c, u32 header, u32 bits) {
  const u64 header_size = rd32(c, header);
  const i64 width = static_cast<i32>(rd32(c, header + 4));
  const i64 height = static_cast<i32>(rd32(c, header + 8));
  const u32 bit_count = rd16(c, header + 14);
  const u32 colours_used = rd32(c, header + 32);
  if (bit_count != 8 && bit_count != 24) return false;
  if (width < 1 || width > max_dib_side || height == 0 || std::abs(height) > max_dib_side) return false;

  // Indices of an 8-bit DIB reach into the table at biSize whatever
  // biClrUsed says, so the whole of a 256-entry table must lie in the guest
  // space; so must every row of bits.
  const u64 table = u64{header} + header_size;
  // The declared count only decides where the bits start when `bits` is 0: a 40-byte header with
  // 16 colours puts them at 40 + 64 = 104 bytes past `header`.
  const u64 table_bytes = bit_count == 8 ? 4 * u64{colours_used == 0 ? 256 : std::min(colours_used, 256u)} : 0;
  if (bit_count == 8 && table + 256 * 4 > guest_space_size) return false;
  const u64 source = bits != 0 ? u64{bits} : table + table_bytes;
  // Each row is rounded up to 4 bytes: 10 pixels at 24 bits are 30 bytes, and 33 & ~3 gives 32.
  const u64 stride = (static_cast<u64>(width) * bit_count / 8 + 3) & ~u64{3};
  const u64 rows = static_cast<u64>(std::abs(height));
  // Covers every stored row, not just the 480 that can be shown, since a bottom-up DIB has its top
  // rows at the far end.
  if (source + stride * rows > guest_space_size) return false;

  std::array<u16, 256> palette{};
  if (bit_count == 8) {
    const u8* quads = c.memory + table;
    for (u32 i = 0; i < 256; ++i) palette[i] = pack_rgb565(quads[4 * i + 2], quads[4 * i + 1], quads[4 * i]);
  }

  // Zero-filled, so the area beyond a smaller DIB stays black. Building it apart from the state
  // keeps the present video frame usable until the move below.
  std::vector<u16> picture(std::size_t{frame_width} * frame_height);
  const u32 shown_rows = static_cast<u32>(std::min<u64>(rows, frame_height));
  const u32 shown_columns = static_cast<u32>(std::min<i64>(width, frame_width));
  const bool bottom_up = height > 0;
  for (u32 y = 0; y < shown_rows; ++y) {
    // For a bottom-up DIB of 600 rows, y = 0 reads stored row 599 and y = 479 reads row 120, so
    // the crop drops the bottom of the picture.
    const u64 source_row = bottom_up ? rows - 1 - y : y;
    const u8* row = c.memory + source + source_row * stride;
    u16* out = picture.data() + std::size_t{y} * frame_width;
    if (bit_count == 8) {
      for (u32 x = 0; x < shown_columns; ++x) out[x] = palette[row[x]];
    } else {
      for (u32 x = 0; x < shown_columns; ++x) out[x] = pack_rgb565(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
  }
  DirectDrawState& dd = c.machine->directdraw;
  dd.video_frame = std::move(picture);
  // build_2d_frame and capture_screen_rgb both look at the text screen before the video frame, so
  // a text screen left in place would hide the new picture.
  dd.text_screen.reset();
  ++dd.flip_counter;
  return true;
}

std::optional<u32> find_last_content_row(CpuState& c, const SurfaceRecord& surface, u32 lower, u32 upper,
                                         const std::array<bool, 256>& content) {
  // The test compares before the decrement, so the unsigned row can reach a `lower` of 0 and still
  // stop. With upper 479 and lower 240, the body sees 479 down to 240.
  for (u32 row = upper + 1; row-- > lower;)
    if (row_holds_content(c, surface, row, content)) return row;
  return std::nullopt;
}

std::optional<u32> movie_border_rows(CpuState& c) {
  MachineState& m = *c.machine;
  const DirectDrawState& dd = m.directdraw;
  // In these cases the primary isn't the picture being shown, so its borders would mean nothing.
  if (m.dos_release_running || dd.video_frame || dd.text_screen) return std::nullopt;
  const bool movie_open = std::any_of(m.file_table.begin(), m.file_table.end(),
                                      [](const auto& entry) { return open_file_is_movie(entry.second.descriptor()); });
  if (!movie_open) return std::nullopt;
  const SurfaceRecord* primary = find_primary(dd);
  if (primary == nullptr || primary->bytes_per_pixel != 1 || primary->width == 0) return std::nullopt;

  const PaletteColours palette = current_palette_rgb(m);
  std::array<bool, 256> content;
  // Content is judged by colour, not by index: every index whose palette entry is pure black
  // counts as border, not just index 0.
  for (u32 i = 0; i < 256; ++i) content[i] = palette[i].red != 0 || palette[i].green != 0 || palette[i].blue != 0;

  const u32 height = primary->height;
  std::optional<u32> top;
  for (u32 row = 0; row < height / 2; ++row) {
    if (row_holds_content(c, *primary, row, content)) {
      top = row;
      break;
    }
  }
  if (!top) return no_top_row;
  const std::optional<u32> last = find_last_content_row(c, *primary, height / 2, height - 1, content);
  // With height 480 and content in rows 60 to 399, top is 60, bottom is 479 - 399 = 80, and the
  // result is 60. An empty lower half gives 479 - 240 = 239, which top can't exceed, so top
  // decides.
  const u32 bottom = last ? height - 1 - *last : height - 1 - height / 2;
  return std::min(*top, bottom);
}

RgbFrame rgb_frame_from_565(std::span<const u16> pixels, u32 width, u32 height, u32 pitch) {
  RgbFrame frame{width, height, std::vector<u8>(std::size_t{width} * height * 3)};
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      const std::size_t at = std::size_t{y} * pitch + x;
      if (at >= pixels.size()) continue;
      const u32 p = pixels[at];
      u8* out = &frame.pixels[(std::size_t{y} * width + x) * 3];
      // Red needs no mask because p comes from 16 bits. Full scale maps to full scale (31 gives
      // 255), and 16 gives 4080 / 31 = 131.
      out[0] = static_cast<u8>((p >> 11) * 255 / 31);
      out[1] = static_cast<u8>(((p >> 5) & 0x3F) * 255 / 63);
      out[2] = static_cast<u8>((p & 0x1F) * 255 / 31);
    }
  }
  return frame;
}

std::optional<RgbFrame> capture_screen_rgb(CpuState& c) {
  MachineState& m = *c.machine;
  const DirectDrawState& dd = m.directdraw;
  if (dd.text_screen) return rgb_frame_from_565(build_text_screen_picture(c), frame_width, frame_height, frame_width);
  if (dd.video_frame) return rgb_frame_from_565(*dd.video_frame, frame_width, frame_height, frame_width);
  if (std::optional<GlideFrame> glide = glide_front_frame(m)) {
    const std::optional<std::vector<u32>> read_back = read_glide_front_pixels(m);
    // Pixels read back take the place of those in the front frame; without them the frame's own
    // pixels are used.
    if (read_back) glide->pixels = *read_back;
    RgbFrame frame{static_cast<u32>(glide->width), static_cast<u32>(glide->height),
                   std::vector<u8>(glide->pixels.size() * 3)};
    for (std::size_t i = 0; i < glide->pixels.size(); ++i) {
      // Red sits in bits 16-23, green in 8-15 and blue in 0-7; the casts drop everything above
      // each byte.
      const u32 p = glide->pixels[i];
      frame.pixels[3 * i] = static_cast<u8>(p >> 16);
      frame.pixels[3 * i + 1] = static_cast<u8>(p >> 8);
      frame.pixels[3 * i + 2] = static_cast<u8>(p);
    }
    return frame;
  }
  const SurfaceRecord* primary = find_primary(dd);
  if (primary == nullptr) return std::nullopt;
  const std::size_t count = std::size_t{primary->width} * primary->height;
  if (primary->bytes_per_pixel == 2) {
    const std::span<const u16> pixels(reinterpret_cast<const u16*>(c.memory + primary->pixels), count);
    return rgb_frame_from_565(pixels, primary->width, primary->height, primary->width);
  }
  // Palette colours go out at their full 8 bits here, without the RGB565 step of the window's
  // picture: a red of 100 stays 100, where packing and widening would give 98.
  const PaletteColours palette = current_palette_rgb(m);
  RgbFrame frame{primary->width, primary->height, std::vector<u8>(count * 3)};
  const u8* source = c.memory + primary->pixels;
  for (std::size_t i = 0; i < count; ++i) {
    const PaletteColour& colour = palette[source[i]];
    frame.pixels[3 * i] = colour.red;
    frame.pixels[3 * i + 1] = colour.green;
    frame.pixels[3 * i + 2] = colour.blue;
  }
  return frame;
}

std::optional<RgbFrame> capture_wide_frame(CpuState& c) {
  const DirectDrawState& dd = c.machine->directdraw;
  if (!dd.wide_frame) return std::nullopt;
  // The pixels are copied, so the capture stays valid when the state's frame changes.
  return RgbFrame{dd.wide_width, dd.wide_height, *dd.wide_frame};
}

}  // namespace recomp
