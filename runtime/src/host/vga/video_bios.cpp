/*
 * Answers the guest's video BIOS calls by changing VgaState, guest memory and the caller's
 * registers. The service routine picks the function by AH and passes group 0x4F on to the VBE
 * handlers, which leave success or failure in AX. Both ways of setting a mode end in
 * set_video_mode, which resets the state that the port and picture code works from. The VBE buffer
 * is allocated once, at the first VBE mode set or the first mapping of its physical address, and
 * is then reused.
 */
#include "host/vga/video_bios.h"

#include <algorithm>
#include <cstring>

#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"
#include "host/guest_heap.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// The colour text page and the BIOS data that describe the text screen.
constexpr u32 text_page = 0xB8000;
constexpr u32 text_page_bytes = 0x8000;
constexpr u32 bios_columns = 0x44A;     // word
constexpr u32 bios_page_size = 0x44C;   // word, bytes
constexpr u32 bios_page_start = 0x44E;  // word, bytes from the text page
constexpr u32 bios_last_row = 0x484;    // byte, rows - 1
constexpr u32 bios_char_height = 0x485;  // word, scan lines

constexpr u32 vbe_ok = 0x004F;
constexpr u32 vbe_failed = 0x014F;
constexpr u32 bank_size = 0x10000;

// Address 0 means not allocated yet. Later calls give the same buffer with its contents, so an
// address the guest got from map_physical_address still holds after another mode set.
u32 ensure_linear_buffer(CpuState& c) {
  VgaState& v = c.machine->vga;
  if (v.linear_buffer == 0) {
    v.linear_buffer = guest_heap_alloc(c, vbe_buffer_size);
    fill_guest(c, v.linear_buffer, 0, vbe_buffer_size);
  }
  return v.linear_buffer;
}

bool vbe_mode(const VgaState& v) { return v.mode == 0x100 || v.mode == 0x101; }

bool bank_inside_buffer(u32 bank) { return u64{bank + 1u} * bank_size <= vbe_buffer_size; }

u32 mode_height(u32 mode) { return mode == 0x100 ? 400 : 480; }

// The first `count` DAC entries from `first`, as far as the table goes; the
// callers read `stride` bytes an entry.
u32 dac_count(u32 first, u32 count) { return first >= 256 ? 0 : std::min(count, 256 - first); }

// The text screen of mode 3 with a font of this height: 400 scan lines of
// 80 columns, one page shown from the start.
void set_text_rows(CpuState& c, u32 char_height) {
  const u32 rows = 400 / char_height;
  wr16(c, bios_columns, 80);
  // The page size is rounded up to 256 bytes: 25 rows take 4000 bytes and give 4096, 50 rows take
  // 8000 and give 8192.
  wr16(c, bios_page_size, (80 * rows * 2 + 0xFF) & ~0xFFu);
  wr16(c, bios_page_start, 0);
  wr8(c, bios_last_row, static_cast<u8>(rows - 1));
  wr16(c, bios_char_height, char_height);
}

void write_text(CpuState& c, u32 address, const char* text) {
  for (; *text; ++text, ++address) wr8(c, address, static_cast<u8>(*text));
  wr8(c, address, 0);
}

void zero(CpuState& c, u32 address, u32 count) {
  for (u32 i = 0; i < count; ++i) wr8(c, address + i, 0);
}

void controller_information(CpuState& c, BiosRegisters& r) {
  const u32 b = r.buffer, segment = r.segment;
  // The whole 512 bytes are needed, because the name and the mode list are placed in the second
  // half.
  if (!guest_range_ok(b, 512)) return set_low16(r.eax, vbe_failed);
  zero(c, b, 512);
  write_text(c, b, "VESA");  // its zero falls on the version, written next
  wr16(c, b + 4, 0x0200);
  // A real-mode far pointer, segment in the high word and offset in the low. For a buffer at
  // 0x20010 with segment 0x2000 the offset is 0x110, which gives 0x20000110.
  wr32(c, b + 6, segment * 65536 + (b + 256 - segment * 16));
  wr32(c, b + 10, 0);
  wr32(c, b + 14, segment * 65536 + (b + 288 - segment * 16));
  wr16(c, b + 18, 64);  // 4 MiB in 64 KiB blocks
  write_text(c, b + 256, "Kolv-Nimbel VBE");
  wr16(c, b + 288, 0x0100);
  wr16(c, b + 290, 0x0101);
  wr16(c, b + 292, 0xFFFF);
  set_low16(r.eax, vbe_ok);
}

void mode_information(CpuState& c, BiosRegisters& r) {
  // Drops the flag bits, so 0x4101 asks about mode 0x101.
  const u32 mode = r.ecx & 0x1FF;
  const u32 b = r.buffer;
  if ((mode != 0x100 && mode != 0x101) || !guest_range_ok(b, 256)) return set_low16(r.eax, vbe_failed);
  const u32 width = 640, height = mode_height(mode);
  zero(c, b, 256);
  wr16(c, b + 0, 0x009B);  // supported, extended information, colour, graphics, linear frame buffer
  wr8(c, b + 2, 7);        // window A exists, readable, writable
  wr16(c, b + 4, 64);      // granularity in KiB
  wr16(c, b + 6, 64);      // window size in KiB
  wr16(c, b + 8, 0xA000);
  wr16(c, b + 16, width);  // bytes a scan line
  wr16(c, b + 18, width);
  wr16(c, b + 20, height);
  wr8(c, b + 22, 8);
  wr8(c, b + 23, 16);
  wr8(c, b + 24, 1);  // planes
  wr8(c, b + 25, 8);  // bits a pixel
  wr8(c, b + 26, 1);  // banks
  wr8(c, b + 27, 4);  // packed pixels
  // Pages that fit in the buffer, less one: 4 MiB holds 13 pages of 640 x 480, so 12 is stored,
  // and 16 of 640 x 400, so 15.
  wr8(c, b + 29, vbe_buffer_size / (width * height) - 1);
  wr8(c, b + 30, 1);
  // The guest asks for this address to be mapped, and map_physical_address turns it into the
  // buffer.
  wr32(c, b + 40, vbe_physical_address);
  set_low16(r.eax, vbe_ok);
}

void window_control(CpuState& c, BiosRegisters& r) {
  VgaState& v = c.machine->vga;
  // A nonzero BH asks for the current bank; zero sets it from DX.
  if ((r.ebx & 0xFF00) != 0) {
    set_low16(r.edx, v.bank);
    return set_low16(r.eax, vbe_ok);
  }
  const u32 bank = r.edx & 0xFFFF;
  if (vbe_mode(v) && v.linear_buffer != 0) {
    if (!bank_inside_buffer(bank)) return set_low16(r.eax, vbe_failed);
    // The order matters: the store writes to the stretch v.bank names, so it must run under the
    // old number, and the load under the new one. A bank outside the buffer is refused before
    // either, with the window untouched.
    store_banked_window(c);
    v.bank = bank;
    load_banked_window(c);
  } else {
    v.bank = bank;
  }
  set_low16(r.eax, vbe_ok);
}

void display_start(CpuState& c, BiosRegisters& r) {
  VgaState& v = c.machine->vga;
  // In text mode the width is 0, and the divisions below need at least 1.
  const u32 width = std::max<u32>(v.width, 1);
  if ((r.ebx & 0x7F) != 0) {
    set_low16(r.ecx, v.display_start % width);
    set_low16(r.edx, v.display_start / width);
    return set_low16(r.eax, vbe_ok);
  }
  // Keeps the page shown so far, which source_picture goes on showing for a short time after
  // count_guest_frame. It must be copied before display_start moves.
  if (v.linear_frame != 0 && v.width != 0) {
    std::vector<u8> page(std::size_t{v.width} * v.height, 0);
    const u32 first = v.linear_frame + v.display_start;
    copy_from_guest(c, first, page.data(), std::min<u64>(page.size(), guest_room(first)));
    v.page_snapshot = std::move(page);
  }
  // DX is the row and CX the pixel in it: row 480, pixel 0 at width 640 gives 307200, which the
  // query above turns back into 480 and 0.
  v.display_start = (r.edx & 0xFFFF) * v.width + (r.ecx & 0xFFFF);
  count_guest_frame(c);
  set_low16(r.eax, vbe_ok);
}

// Palette data: `stride` bytes an entry from the buffer, read by `order`.
void load_dac(CpuState& c, u32 buffer, u32 first, u32 count, u32 stride, const u32 (&order)[3]) {
  VgaState& v = c.machine->vga;
  // The count is cut to the table before the range check, so only bytes that are really read have
  // to be valid: 20 entries from 250 become 6.
  count = dac_count(first, count);
  if (!guest_range_ok(buffer, u64{count} * stride)) return;
  for (u32 n = 0; n < count; ++n)
    for (u32 k = 0; k < 3; ++k) v.palette[first + n][k] = rd8(c, buffer + n * stride + order[k]) & 0x3F;
}

void vbe_function(CpuState& c, BiosRegisters& r) {
  VgaState& v = c.machine->vga;
  switch (r.eax & 0xFF) {
    case 0x00: return controller_information(c, r);
    case 0x01: return mode_information(c, r);
    case 0x02: {
      const u16 mode = static_cast<u16>(r.ebx);
      // Bit 14 asks for the linear buffer, which these modes have anyway. It is removed so that
      // set_video_mode's exact comparisons also match a number such as 0x4013.
      const bool set = set_video_mode(c, mode & ~0x4000) || set_video_mode(c, mode);
      return set_low16(r.eax, set ? vbe_ok : vbe_failed);
    }
    case 0x03: set_low16(r.ebx, v.mode); break;
    case 0x05: return window_control(c, r);
    case 0x06: {
      const u32 width = std::max<u32>(v.width, 1);
      set_low16(r.ebx, v.width);
      set_low16(r.ecx, v.width);
      // Rows that fit in the buffer at this width: 4 MiB / 640 is 6553. The cap keeps the answer
      // within DX when there is no width.
      set_low16(r.edx, std::min<u32>(vbe_buffer_size / width, 0xFFFF));
      break;
    }
    case 0x07: return display_start(c, r);
    case 0x08: set_high8(r.ebx, 6); break;  // the DAC keeps 6 bits
    case 0x09:
      if ((r.ebx & 0x7F) == 0) load_dac(c, r.buffer, r.edx & 0xFFFF, r.ecx & 0xFFFF, 4, {2, 1, 0});
      break;
    case 0x0A: return set_low16(r.eax, vbe_failed);
    default: break;
  }
  // Cases that break end here with success; those that return have set AX themselves.
  set_low16(r.eax, vbe_ok);
}

}  // namespace

bool set_video_mode(CpuState& c, u16 mode) {
  VgaState& v = c.machine->vga;
  v.planar_window_active = false;
  // Otherwise source_picture could show a page of the old mode if its size matched.
  v.page_snapshot.reset();
  if (mode == 0x13) {
    v.mode = 0x13;
    v.width = 320;
    v.height = 200;
    v.linear_frame = video_window_start;
    v.display_start = 0;
    v.sequencer = {};
    v.graphics = {};
    v.crtc = {};
    v.sequencer.set(2, 0x0F);  // all planes
    // Has to be present, since write_sequencer and unchained_mode_13h act only once this register
    // has a value.
    v.sequencer.set(4, 0x0E);  // chain 4
    v.planes.clear();
    v.planes.shrink_to_fit();
    fill_guest(c, video_window_start, 0, video_window_size);
    return true;
  }
  if (mode == 3 || mode == 0x83) {
    v.mode = 3;
    // A width of 0 marks that there is no graphics picture.
    v.width = v.height = 0;
    set_text_rows(c, 16);
    if (mode == 3)  // blanks, grey on black
      for (u32 at = 0; at < text_page_bytes; at += 2) wr16(c, text_page + at, 0x0720);
    return true;
  }
  const u16 vbe = mode & 0x1FF;
  if (vbe != 0x100 && vbe != 0x101) return false;
  const u32 buffer = ensure_linear_buffer(c);
  v.mode = vbe;
  v.width = 640;
  v.height = mode_height(vbe);
  v.bank = 0;
  v.display_start = 0;
  v.linear_frame = buffer;
  // Bit 15 asks to keep the buffer's contents. The clearing comes before the load, so the window
  // starts as a copy of the cleared bank 0.
  if ((mode & 0x8000) == 0) fill_guest(c, buffer, 0, vbe_buffer_size);
  load_banked_window(c);
  return true;
}

u32 map_physical_address(CpuState& c, u32 physical) {
  // The unsigned subtraction makes addresses below the buffer wrap to large values, so one
  // comparison covers both ends. 0xE0001000 becomes the buffer's address plus 0x1000.
  if (physical - vbe_physical_address >= vbe_buffer_size) return physical;
  return ensure_linear_buffer(c) + (physical - vbe_physical_address);
}

bool video_bios_service(CpuState& c, BiosRegisters& r) {
  const u8 function = static_cast<u8>(r.eax >> 8), sub = static_cast<u8>(r.eax);
  VgaState& v = c.machine->vga;
  switch (function) {
    case 0x00: set_video_mode(c, sub); return true;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x06:
    case 0x09:
    case 0x0E: return true;  // the cursor, scrolling and text output
    case 0x0F: set_low16(r.eax, 0x5000 | (v.mode & 0xFF)); return true;
    case 0x10:
      if (sub == 0x12) load_dac(c, r.buffer, r.ebx & 0xFFFF, r.ecx & 0xFFFF, 3, {0, 1, 2});
      return true;
    case 0x11:
      if (sub == 0x12 && v.mode == 3) {  // the 8 x 8 font: 50 rows
        set_text_rows(c, 8);
        return true;
      }
      if (sub != 0x30) return false;
      set_low16(r.ecx, 16);
      set_low8(r.edx, 24);
      return true;
    case 0x12:
      if ((r.ebx & 0xFF) == 0x20) return true;  // the alternate print-screen routine: nothing to do
      if ((r.ebx & 0xFF) != 0x10) return false;
      set_low16(r.ebx, 0x0003);
      set_low16(r.ecx, 0);
      return true;
    case 0x1A:
      if (sub != 0x00) return false;
      set_low16(r.eax, 0x001A);
      set_low16(r.ebx, 0x0008);
      return true;
    case 0x4F:
      // Refused before vbe_function, so AX keeps its value instead of getting a VBE status.
      if (sub > 0x0A || sub == 0x04) return false;
      vbe_function(c, r);
      return true;
    default: return false;
  }
}

}  // namespace recomp
