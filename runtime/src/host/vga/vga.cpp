/*
 * Emulates the VGA's memory planes, register ports and palette, and turns the guest's current
 * picture into 640 x 480 RGB565. Port writes land in VgaState; switching chain 4 off in mode 13h
 * copies the guest window into the planes, and the window functions then work on those planes and
 * the latches. Writing the start address first saves the old page, then counts a frame, and for
 * 150 ms after a counted frame the picture comes from that saved page if its size fits. Building a
 * frame changes state too: it stores the banked window back and refreshes the unchained width and
 * height.
 */
#include "host/vga/vga.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <cstring>

#include "cpu/guest_memory.h"
#include "host/machine_state.h"
#include "host/video/text_screen.h"

namespace recomp {
namespace {

// Also the size of one bank of the VBE buffer, so the banked window code below counts in it too.
constexpr u32 plane_size = 0x10000;
constexpr u32 frame_width = 640;
constexpr u32 frame_height = 480;
// A flip's page stays the picture for this long, so that drawing into the
// next page doesn't show half done.
constexpr auto snapshot_lifetime = std::chrono::milliseconds(150);

// Allocates the planes at the first window access, and again after a mode set has emptied them;
// the window functions index them without a check of their own.
void ensure_planes(VgaState& v) {
  if (v.planes.empty()) v.planes.assign(4 * plane_size, 0);
}

// Bit 3 of sequencer register 4 is chain 4: 0x0E leaves mode 13h chained, 0x06 unchains it. If the
// register was never written, the mode counts as chained.
bool unchained_mode_13h(const VgaState& v) {
  return v.mode == 0x13 && v.sequencer.present[4] && (v.sequencer.value[4] & 0x08) == 0;
}

// The byte a pixel picture of the current page of unchained mode 13h.
void unchained_page_to_linear(const VgaState& v, u32 width, u32 height, u8* out) {
  // Start and row length count bytes within a plane, each worth four pixels: a register value of
  // 40 gives 80 bytes, or 320 pixels, the same as the default.
  const u32 start = u32{v.crtc.get(0x0C, 0)} * 256 + v.crtc.get(0x0D, 0);
  const u32 row_length = v.crtc.present[0x13] ? u32{v.crtc.value[0x13]} * 2 : 80;
  const u8* planes = v.planes.data();
  for (u32 y = 0; y < height; ++y) {
    const u32 row = start + y * row_length;
    u8* line = out + std::size_t{y} * width;
    u32 x = 0;
    for (; x + 4 <= width; x += 4) {
      // The offset wraps at 64 KiB, so a page that starts near the end of a plane goes on at its
      // beginning instead of running into the next plane.
      const u32 offset = (row + x / 4) & 0xFFFF;
      for (u32 p = 0; p < 4; ++p) line[x + p] = planes[p * plane_size + offset];
    }
    for (; x < width; ++x) line[x] = planes[(x & 3) * plane_size + ((row + x / 4) & 0xFFFF)];
  }
}

// Stores the register first, because the tests must see the new chain 4 bit. Only the step from
// chained to unchained refills the planes; later sequencer writes, such as a new map mask, return
// early and leave the drawn pixels alone.
void write_sequencer(CpuState& c, VgaState& v, u8 index, u8 value) {
  v.sequencer.set(index, value);
  if (v.mode != 0x13 || !v.sequencer.present[4]) {
    v.planar_window_active = false;
    return;
  }
  if (v.sequencer.value[4] & 0x08) {
    v.planar_window_active = false;
    return;
  }
  if (v.planar_window_active) return;
  // Chain 4 goes off: the chained picture is spread over the planes, so it
  // stays on the screen.
  v.planes.assign(4 * plane_size, 0);
  const u8* chained = c.memory + video_window_start;
  // This is the layout unchained_page_to_linear reads back: chained byte 5 goes to plane 1, offset
  // 1.
  for (u32 i = 0; i < plane_size; ++i) v.planes[(i & 3) * plane_size + i / 4] = chained[i];
  v.planar_window_active = true;
}

void write_data(CpuState& c, VgaState& v, u16 port, u8 value) {
  switch (port) {
    case 0x3C5: write_sequencer(c, v, v.sequencer_index, value); return;
    case 0x3CF: v.graphics.set(v.graphics_index, value); return;
    default: break;
  }
  // From here on the port is 0x3D5. Register 0x0C is the high byte of the start address, and the
  // snapshot must come before it is stored, while the registers still point at the old page. The
  // low byte, 0x0D, is taken as the end of the flip.
  if (v.crtc_index == 0x0C) snapshot_display_page(v);
  v.crtc.set(v.crtc_index, value);
  if (v.crtc_index == 0x0D) count_guest_frame(c);
}

u16 rgb565(const std::array<u8, 3>& colour) {
  // Palette channels have 6 bits: red and blue lose their lowest, green keeps all six. {63, 63,
  // 63} gives 0xFFFF.
  return static_cast<u16>((colour[0] >> 1) << 11 | colour[1] << 5 | colour[2] >> 1);
}

// Each channel of two RGB565 colours mixed, `f` 256ths of the second,
// rounded: the three channels spread 16 bits apart and mixed at once.
u16 blend565(u32 a, u32 b, u32 f) {
  const auto spread = [](u64 c) { return (c & 0x1F) | (c & 0x7E0) << 11 | (c & 0xF800) << 21; };
  // The constant adds one half, 128 of 256, to each channel. A channel reaches at most 63 x 256 +
  // 128 = 16256, which fits its 16 bits, so nothing carries into the next one.
  const u64 mixed = (spread(a) * (256 - f) + spread(b) * f + 0x0000008000800080ull) >> 8;
  return static_cast<u16>((mixed & 0x1F) | (mixed >> 11 & 0x7E0) | (mixed >> 21 & 0xF800));
}

// The geometry of unchained mode 13h from the CRT controller.
void take_unchained_geometry(VgaState& v) {
  const u32 overflow = v.crtc.get(0x07, 0x1F);
  // Bits 8 and 9 of the last visible line sit in bits 1 and 6 of the overflow register. With the
  // defaults this is 0x8F + 256 = 399, and (399 + 1) / 2 gives 200 lines.
  const u32 end = v.crtc.get(0x12, 0x8F) + 256 * ((overflow >> 1) & 1) + 512 * ((overflow >> 6) & 1);
  u32 lines;
  if (v.crtc.present[0x09]) {
    const u32 max_scan = v.crtc.value[0x09];
    lines = (end + 1) / ((max_scan & 0x1F) + 1);
    if (max_scan & 0x80) lines /= 2;
  } else {
    lines = (end + 1) / 2;
  }
  // The height must not become 0: vga_frame_to_rgb uses height - 1 as its last row.
  v.height = std::clamp<u32>(lines, 1, frame_height);
  if (!v.crtc.present[0x01]) {
    v.width = 320;
  } else {
    const u32 end_horizontal = v.crtc.value[0x01];
    // The register holds the number of 4-pixel units less one: 79 gives 320 pixels and 89 gives
    // 360.
    v.width = end_horizontal == 0 ? 8 : end_horizontal < 159 ? (end_horizontal + 1) * 4 : 640;
  }
}

// The width x height bytes of the picture.
std::vector<u8> source_picture(CpuState& c, VgaState& v) {
  const std::size_t count = std::size_t{v.width} * v.height;
  const bool recent = display_clock.now() - c.machine->directdraw.last_frame_instant < snapshot_lifetime;
  // A snapshot of another size is passed over, since the caller reads exactly width x height
  // bytes.
  if (recent && v.page_snapshot && v.page_snapshot->size() == count) return *v.page_snapshot;
  std::vector<u8> picture(count, 0);
  if (unchained_mode_13h(v) && !v.planes.empty()) {
    unchained_page_to_linear(v, v.width, v.height, picture.data());
  } else {
    const u32 first = v.linear_frame + v.display_start;
    copy_from_guest(c, first, picture.data(), std::min<u64>(count, guest_room(first)));
  }
  return picture;
}

}  // namespace

VgaState new_vga_state() {
  VgaState v;
  // Dividing by 4 keeps the grey within the DAC's 6 bits: entry 255 becomes 63.
  for (u32 n = 0; n < 256; ++n) v.palette[n] = {static_cast<u8>(n / 4), static_cast<u8>(n / 4), static_cast<u8>(n / 4)};
  return v;
}

u8 vga_window_read_byte(CpuState& c, u32 address) {
  VgaState& v = c.machine->vga;
  ensure_planes(v);
  const u32 offset = address & 0xFFFF;
  const u8* p = v.planes.data() + offset;
  // All four planes are latched whichever one is returned, because a later write may merge with
  // them or copy them. Graphics register 4 picks the returned plane: 2 gives bits 16-23.
  v.latches = u32{p[0]} | u32{p[plane_size]} << 8 | u32{p[2 * plane_size]} << 16 | u32{p[3 * plane_size]} << 24;
  return static_cast<u8>(v.latches >> (8 * (v.graphics.get(4, 0) & 3)));
}

void vga_window_write_byte(CpuState& c, u32 address, u8 value) { write_video_window(c, address, 1, value); }

u32 read_video_window(CpuState& c, u32 address, unsigned count) {
  u32 value = 0;
  for (unsigned n = 0; n < count; ++n) value |= u32{vga_window_read_byte(c, address + n)} << (8 * n);
  return value;
}

void write_video_window(CpuState& c, u32 address, unsigned count, u32 value) {
  VgaState& v = c.machine->vga;
  ensure_planes(v);
  const u32 map_mask = v.sequencer.get(2, 0x0F);
  const u32 write_mode = v.graphics.get(5, 0) & 3;
  const u32 bit_mask = v.graphics.get(8, 0xFF);
  // Write mode 1 stores the latches; the others store the value's bits that
  // the bit mask selects over the latches' other bits. Set/reset, rotation
  // and the logical operation aren't modelled: modes 2 and 3 act as 0.
  const u32 taken = write_mode == 1 ? 0 : bit_mask;
  u32 kept[4];
  // With bit mask 0x0F, latch 0x50 and value 0xAB, 0x50 is kept and 0x0B is taken, so the plane
  // gets 0x5B. In write mode 1 the whole latch is kept and the value has no effect.
  for (u32 plane = 0; plane < 4; ++plane) kept[plane] = (v.latches >> (8 * plane)) & 0xFF & ~taken;
  u8* planes = v.planes.data();
  for (unsigned n = 0; n < count; ++n) {
    u8* p = planes + ((address + n) & 0xFFFF);
    const u32 bits = (value >> (8 * n)) & taken;
    for (u32 plane = 0; plane < 4; ++plane)
      if (map_mask & (1u << plane)) p[plane * plane_size] = static_cast<u8>(bits | kept[plane]);
  }
}

bool vga_port_write(CpuState& c, u16 port, unsigned width, u32 value) {
  if (port < 0x3C0 || port > 0x3D5) return false;
  VgaState& v = c.machine->vga;
  const u8 low = static_cast<u8>(value);
  switch (port) {
    case 0x3C4:
    case 0x3CE:
    case 0x3D4:
      (port == 0x3C4 ? v.sequencer_index : port == 0x3CE ? v.graphics_index : v.crtc_index) = low;
      // A 16-bit OUT to an index port sets index and data at once: 0x0F02 to port 0x3C4 stores
      // 0x0F in sequencer register 2.
      if (width >= 2) write_data(c, v, static_cast<u16>(port + 1), static_cast<u8>(value >> 8));
      return true;
    case 0x3C5:
    case 0x3CF:
    case 0x3D5: write_data(c, v, port, low); return true;
    case 0x3C7:
      v.dac_read_index = low;
      // Reads and writes share this counter, so choosing an index for either one starts again at
      // red.
      v.dac_component = 0;
      return true;
    case 0x3C8:
      v.dac_write_index = low;
      v.dac_component = 0;
      return true;
    case 0x3C9:
      ++v.dac_writes;
      v.palette[v.dac_write_index][v.dac_component] = low & 0x3F;
      // After blue the index moves on, so the guest can send many entries after one index write;
      // being 8 bits wide, it goes from 255 to 0.
      if (++v.dac_component == 3) {
        v.dac_component = 0;
        ++v.dac_write_index;
      }
      return true;
    default: return port <= 0x3CF;  // the rest of the adapter's ports take writes and ignore them
  }
}

std::optional<u8> vga_port_read(CpuState& c, u16 port) {
  VgaState& v = c.machine->vga;
  switch (port) {
    case 0x3C4: return v.sequencer_index;
    case 0x3CE: return v.graphics_index;
    case 0x3D4: return v.crtc_index;
    case 0x3C5: return v.sequencer.get(v.sequencer_index, 0);
    case 0x3CF: return v.graphics.get(v.graphics_index, 0);
    case 0x3D5: return v.crtc.get(v.crtc_index, 0);
    case 0x3C8: return v.dac_write_index;
    case 0x3C9: {
      const u8 component = v.palette[v.dac_read_index][v.dac_component];
      if (++v.dac_component == 3) {
        v.dac_component = 0;
        ++v.dac_read_index;
      }
      return component;
    }
    default: return std::nullopt;
  }
}

void snapshot_display_page(VgaState& v) {
  if (!unchained_mode_13h(v) || v.planes.empty() || v.width == 0) return;
  std::vector<u8> page(std::size_t{v.width} * v.height);
  unchained_page_to_linear(v, v.width, v.height, page.data());
  v.page_snapshot = std::move(page);
}

// Only the window's bytes that changed since it was loaded go back: the game
// may draw into the linear buffer directly, and the window's stale copy of
// that stretch must not overwrite it.
void store_banked_window(CpuState& c) {
  VgaState& v = c.machine->vga;
  // Bank 63 is the last that fits, since 64 x 64 KiB is 4 MiB.
  if (v.linear_buffer == 0 || u64{v.bank + 1} * plane_size > vbe_buffer_size) return;
  if (v.window_loaded.size() != plane_size) v.window_loaded.assign(plane_size, 0);
  const u8* window = c.memory + video_window_start;
  u8* stretch = c.memory + v.linear_buffer + v.bank * plane_size;
  for (u32 i = 0; i < plane_size; ++i) {
    if (window[i] == v.window_loaded[i]) continue;
    stretch[i] = window[i];
    // The reference copy follows, so the next store doesn't write this byte again over something
    // drawn directly in the meantime.
    v.window_loaded[i] = window[i];
  }
}

void load_banked_window(CpuState& c) {
  VgaState& v = c.machine->vga;
  if (v.linear_buffer == 0 || u64{v.bank + 1} * plane_size > vbe_buffer_size) return;
  const u8* stretch = c.memory + v.linear_buffer + v.bank * plane_size;
  // Reference and window get the same bytes, so the next store finds only what changed after this
  // load.
  v.window_loaded.assign(stretch, stretch + plane_size);
  std::memcpy(c.memory + video_window_start, stretch, plane_size);
}

void count_guest_frame(CpuState& c) {
  DirectDrawState& dd = c.machine->directdraw;
  const MonotonicClock::time_point now = display_clock.now();
  if (c.import_trace && c.import_trace_filter == "frames") {
    std::printf("frame took %.1f ms\n", std::chrono::duration<double, std::milli>(now - dd.last_frame_instant).count());
    std::fflush(stdout);
  }
  ++dd.flip_counter;
  dd.last_frame_instant = now;
}

std::optional<std::vector<u16>> vga_frame_to_rgb(CpuState& c) {
  VgaState& v = c.machine->vga;
  if (v.mode == 3) {
    const auto cells = dos_text_screen_cells(c);
    if (!cells) return std::nullopt;
    std::vector<u16> picture(std::size_t{text_picture_width} * text_picture_height);
    render_text_cells(*cells, picture);
    return picture;
  }
  if (v.width == 0) return std::nullopt;
  // The picture is read from the linear buffer, so what the game wrote through the bank has to be
  // there first.
  if (v.mode == 0x100 || v.mode == 0x101) store_banked_window(c);
  if (unchained_mode_13h(v)) take_unchained_geometry(v);

  std::array<u16, 256> colours;
  for (u32 n = 0; n < 256; ++n) colours[n] = rgb565(v.palette[n]);
  const std::vector<u8> picture = source_picture(c, v);
  const u32 width = v.width, height = v.height;

  std::array<u32, frame_width> column;
  for (u32 i = 0; i < frame_width; ++i) column[i] = i * width / frame_width;

  std::vector<u16> frame(std::size_t{frame_width} * frame_height);
  std::vector<u16> mixed(width);
  for (u32 j = 0; j < frame_height; ++j) {
    // The centre of output row j, measured in 256ths of a source row. With 200 lines, j = 1 gives
    // 3 x 200 x 256 / 960 - 128 = 32, so row 0 is mixed with 32/256 of row 1. With 480 lines f is
    // 0 throughout and rows are taken unmixed.
    const i64 position = std::max<i64>(0, i64{(2 * j + 1)} * height * 256 / 960 - 128);
    const u32 f = static_cast<u32>(position % 256);
    const u32 r0 = std::min<u32>(static_cast<u32>(position / 256), height - 1);
    const u32 r1 = std::min<u32>(r0 + 1, height - 1);
    const u8* row0 = picture.data() + std::size_t{r0} * width;
    const u8* row1 = picture.data() + std::size_t{r1} * width;
    u16* out = frame.data() + std::size_t{j} * frame_width;
    if (f == 0 || r0 == r1 || std::memcmp(row0, row1, width) == 0) {
      for (u32 i = 0; i < frame_width; ++i) out[i] = colours[row0[column[i]]];
      continue;
    }
    // Each source column once, then spread over the columns that take it.
    for (u32 x = 0; x < width; ++x) {
      const u16 a = colours[row0[x]], b = colours[row1[x]];
      // Colours are mixed, not palette indices, because neighbouring indices need not be similar
      // colours.
      mixed[x] = a == b ? a : blend565(a, b, f);
    }
    for (u32 i = 0; i < frame_width; ++i) out[i] = mixed[column[i]];
  }
  return frame;
}

std::string describe_vga(CpuState& c) {
  const VgaState& v = c.machine->vga;
  std::bitset<256> indices;
  // While the planar window is on, the picture is in the planes and not in guest memory, so the
  // index count stays 0.
  if (!v.planar_window_active) {
    const u64 count = std::min<u64>(u64{v.width} * v.height, guest_room(v.linear_frame));
    for (u64 i = 0; i < count; ++i) indices.set(c.memory[v.linear_frame + i]);
  }
  unsigned lit = 0;
  for (const auto& entry : v.palette) lit += (entry[0] | entry[1] | entry[2]) != 0;
  char text[256];
  std::snprintf(text, sizeof text,
                "%zu indices on screen, %u palette entries lit, %llu DAC writes, mode 0x%x %ux%u, planar %s, "
                "map mask 0x%x, write mode %u, start 0x%x, offset %u, max scan 0x%x",
                indices.count(), lit, static_cast<unsigned long long>(v.dac_writes), v.mode, v.width, v.height,
                v.planar_window_active ? "true" : "false", v.sequencer.get(2, 0x0F), v.graphics.get(5, 0) & 3,
                u32{v.crtc.get(0x0C, 0)} * 256 + v.crtc.get(0x0D, 0), v.crtc.get(0x13, 0), v.crtc.get(0x09, 0));
  return text;
}

}  // namespace recomp
