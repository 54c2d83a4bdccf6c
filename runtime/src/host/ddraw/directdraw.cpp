/*
 * Carries out the game's DirectDraw calls on host records keyed by guest object address. A
 * creation call makes an 8-byte guest object with the right vtable, and for surfaces and palettes
 * also a record in the machine's DirectDrawState; the methods find that record again through their
 * first argument. Display depth and size are shared by the whole machine, so SetDisplayMode has to
 * come before the surfaces meant to use it. Blt and BltFast meet in copy_surface_rect, while Flip
 * swaps pixel addresses and then paces and presents the frame.
 */
#include "host/ddraw/directdraw.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/panic.h"
#include "cpu/calls.h"
#include "cpu/import_rule.h"
#include "cpu/name_table.h"
#include "host/com/guest_com.h"
#include "host/guest_heap.h"
#include "host/machine_state.h"
#include "host/video/frame_building.h"
#include "host/video/presentation.h"

namespace recomp {
namespace {

// DDSURFACEDESC, DDPIXELFORMAT and the other records the game hands over.
constexpr u32 surface_desc_size = 108;
constexpr u32 pixel_format_size = 32;
constexpr u32 desc_flags_offset = 4;
constexpr u32 desc_height_offset = 8;
constexpr u32 desc_width_offset = 12;
constexpr u32 desc_pitch_offset = 16;
constexpr u32 desc_surface_offset = 36;
constexpr u32 desc_pixel_format_offset = 72;
constexpr u32 desc_caps_offset = 104;
constexpr u32 ddsd_backbuffercount = 0x20;
constexpr u32 ddscaps_primarysurface = 0x200;
// The sum of the field flags 0x1, 0x2, 0x4, 0x8 and 0x1000, in the order named; a field added to
// write_surface_desc needs its flag here too.
constexpr u32 desc_flags_written = 0x100F;  // caps, height, width, pitch, pixel format
constexpr u32 bltfx_fill_colour_offset = 80;
constexpr u32 ddblt_colorfill = 0x400;
constexpr u32 ddblt_keysrc = 0x8000;
constexpr u32 ddbltfast_srccolorkey = 0x1;
constexpr u32 caps_blt_and_colour_fill = 0x04000040;
constexpr u32 iid_directdraw_first_dword = 0x6C14DB80;

DirectDrawState& state(CpuState& c) { return c.machine->directdraw; }

u32 arg(CpuState& c, unsigned number) { return stdcall_argument(c, number); }

// Clears whole dwords, so the size has to be a multiple of 4, as 108 and 32 are.
void zero_guest(CpuState& c, u32 address, u32 size) {
  for (u32 i = 0; i < size; i += 4) wr32(c, address + i, 0);
}

// The object of a new COM interface, its vtables built first.
u32 new_object(CpuState& c, u32 DirectDrawState::*vtable) {
  // The vtable is passed as a member pointer and read only after this call; a value read by the
  // caller beforehand would still be 0 on the first creation.
  build_directdraw_vtables(c);
  return new_guest_com_object(c, state(c).*vtable);
}

// ---- IDirectDraw and IDirectDraw2 ----

void directdraw_query_interface(CpuState& c) {
  const u32 self = arg(c, 1), iid = arg(c, 2), out = arg(c, 3);
  // Only the first dword of the interface id is compared. Any id other than IDirectDraw's gets a
  // new IDirectDraw2 object, which works on the same state as the old one because that state
  // belongs to the machine and not to the object.
  const bool same = rd32(c, iid) == iid_directdraw_first_dword;
  const u32 object = same ? self : new_object(c, &DirectDrawState::directdraw2_vtable);
  wr32(c, out, object);
  finish_import(c, 3, dd_ok);
}

void directdraw_create_clipper(CpuState& c) {
  const u32 out = arg(c, 3);
  wr32(c, out, new_object(c, &DirectDrawState::clipper_vtable));
  finish_import(c, 4, dd_ok);
}

void directdraw_create_palette(CpuState& c) {
  const u32 colours = arg(c, 3), out = arg(c, 4);
  const u32 palette = new_object(c, &DirectDrawState::palette_vtable);
  // The record must exist before set_palette_entries runs, since that ignores a palette it can't
  // find. Without initial colours the default entries stay.
  state(c).palettes[palette] = PaletteColours{};
  if (colours != 0) set_palette_entries(c, palette, 0, 256, colours);
  wr32(c, out, palette);
  finish_import(c, 5, dd_ok);
}

void directdraw_create_surface(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 desc = arg(c, 2), out = arg(c, 3);
  u32 object;
  // A primary surface takes its size from the display mode and ignores the description's; other
  // surfaces use the width and height given.
  if (rd32(c, desc + desc_caps_offset) & ddscaps_primarysurface) {
    object = create_surface(c, m.display_width, m.display_height);
    if (object != 0) {
      m.directdraw.primary = object;
      // Only the flag is tested and the count itself isn't read, so a chain of any length gets one
      // back buffer. It is reached later through the primary's attached field.
      if (rd32(c, desc + desc_flags_offset) & ddsd_backbuffercount) {
        const u32 back = create_surface(c, m.display_width, m.display_height);
        m.directdraw.surfaces.at(object).attached = back;
      }
    }
  } else {
    object = create_surface(c, rd32(c, desc + desc_width_offset), rd32(c, desc + desc_height_offset));
  }
  if (object == 0) return finish_import(c, 4, dderr_generic);
  wr32(c, out, object);
  finish_import(c, 4, dd_ok);
}

void directdraw_enum_display_modes(CpuState& c) {
  const u32 context = arg(c, 4), callback = arg(c, 5);
  // Kept so that the stack pointer can be put back after each callback. The next callback and
  // finish_import then start from the same stack, whatever the callback left behind.
  const u32 esp = c.esp;
  const u32 block = guest_heap_alloc(c, surface_desc_size);
  // Offers 640x480 at 8 and then 16 bits, the two depths set_display_mode accepts. Both calls
  // reuse one description block, which is freed afterwards, so its contents last only for the
  // callback.
  for (const u32 bytes_per_pixel : {1u, 2u}) {
    write_surface_desc(c, block, {.width = 640, .height = 480, .pixels = 0, .bytes_per_pixel = bytes_per_pixel});
    const u32 answer = call_guest_function(c, callback, {block, context});
    c.esp = esp;
    if (answer == 0) break;  // DDENUMRET_CANCEL
  }
  guest_heap_free(c, block);
  finish_import(c, 5, dd_ok);
}

void directdraw_get_caps(CpuState& c) {
  // The two records are the driver's and the emulation's capabilities; either may be null. The
  // size in the first dword is the game's own and is kept, everything after it is cleared, and
  // both records then report the same abilities.
  for (const u32 caps : {arg(c, 2), arg(c, 3)}) {
    if (caps == 0) continue;
    const u32 size = rd32(c, caps);
    if (size > 4) fill_guest(c, caps + 4, 0, size - 4);
    wr32(c, caps + 4, caps_blt_and_colour_fill);
  }
  finish_import(c, 3, dd_ok);
}

u32 set_display_mode(CpuState& c, u32 width, u32 height, u32 bits_per_pixel) {
  // A refused depth, such as 24, leaves the current mode untouched. A new depth affects only
  // surfaces created later, as each record keeps its own bytes per pixel.
  if (bits_per_pixel != 8 && bits_per_pixel != 16) return dderr_generic;
  MachineState& m = *c.machine;
  m.display_width = width;
  m.display_height = height;
  m.directdraw.display_bits_per_pixel = bits_per_pixel;
  return dd_ok;
}

void directdraw_set_display_mode(CpuState& c) {
  finish_import(c, 4, set_display_mode(c, arg(c, 2), arg(c, 3), arg(c, 4)));
}

// IDirectDraw2's form also takes a refresh rate and flags, which play no part.
void directdraw2_set_display_mode(CpuState& c) {
  finish_import(c, 6, set_display_mode(c, arg(c, 2), arg(c, 3), arg(c, 4)));
}

// ---- IDirectDrawSurface ----

// QueryInterface of surfaces, clippers and palettes: the object itself, for
// any interface.
void same_object_query_interface(CpuState& c) {
  wr32(c, arg(c, 3), arg(c, 1));
  finish_import(c, 3, dd_ok);
}

// A colour fill wins over a source if both are given, and with neither nothing is drawn. For a
// copy only the left and top of the destination rectangle count: the size comes from the source
// rectangle, so nothing is stretched.
void surface_blt(CpuState& c) {
  const u32 self = arg(c, 1), destination_rect = arg(c, 2), source_object = arg(c, 3), source_rect = arg(c, 4);
  const u32 flags = arg(c, 5), effects = arg(c, 6);
  const SurfaceRecord destination = find_surface(c, self);
  const SurfaceRect to = read_rect(c, destination_rect, destination.width, destination.height);
  if (flags & ddblt_colorfill) {
    // The low 16 bits are the fill value, and an 8-bit surface takes only the low byte: 0x1234
    // fills with 0x34. The limits below keep the fill within the surface, and a rectangle that is
    // empty or starts beyond it fills nothing.
    const u16 colour = static_cast<u16>(rd32(c, effects + bltfx_fill_colour_offset));
    const u32 bottom = std::min(to.bottom, destination.height), right = std::min(to.right, destination.width);
    for (u32 y = to.top; y < bottom; ++y) {
      const u32 row = destination.pixels + (y * destination.width) * destination.bytes_per_pixel;
      for (u32 x = to.left; x < right; ++x) {
        if (destination.bytes_per_pixel == 1)
          c.memory[row + x] = static_cast<u8>(colour);
        else
          std::memcpy(c.memory + row + 2 * x, &colour, 2);
      }
    }
  } else if (source_object != 0) {
    const SurfaceRecord source = find_surface(c, source_object);
    const SurfaceRect from = read_rect(c, source_rect, source.width, source.height);
    copy_surface_rect(c, destination, to.left, to.top, source, from, (flags & ddblt_keysrc) != 0, source.colour_key);
  }
  finish_import(c, 6, dd_ok);
}

// Unlike Blt, the position comes as two plain numbers. The colour key belongs to the source
// surface and applies only when the transfer flags ask for it.
void surface_blt_fast(CpuState& c) {
  const u32 self = arg(c, 1), x = arg(c, 2), y = arg(c, 3), source_object = arg(c, 4), source_rect = arg(c, 5);
  const u32 transfer = arg(c, 6);
  const SurfaceRecord destination = find_surface(c, self);
  const SurfaceRecord source = find_surface(c, source_object);
  const SurfaceRect from = read_rect(c, source_rect, source.width, source.height);
  copy_surface_rect(c, destination, x, y, source, from, (transfer & ddbltfast_srccolorkey) != 0, source.colour_key);
  finish_import(c, 6, dd_ok);
}

void surface_flip(CpuState& c) {
  const u32 self = arg(c, 1);
  MachineState& m = *c.machine;
  // References, not copies as in the blits, because the swap below has to change the stored
  // records.
  SurfaceRecord& front = find_surface(c, self);
  if (front.attached != 0) {
    SurfaceRecord& back = find_surface(c, front.attached);
    // Only the pixel addresses trade places. Both objects keep their identity, so the game's front
    // surface now holds what was drawn in the back one, and an address obtained from Lock before
    // the flip belongs to the other surface afterwards.
    std::swap(front.pixels, back.pixels);
  }
  // Done even for a surface with nothing attached. The counter, the resets and the swap all come
  // before presentation, so that it sees the state of the new frame.
  ++m.directdraw.flip_counter;
  m.directdraw.video_frame.reset();
  m.directdraw.text_screen.reset();
  m.window.menu_command_flag = false;
  finish_import(c, 3, dd_ok);
  pace_frame(c);
  present_and_pump_events(c);
}

void surface_get_attached_surface(CpuState& c) {
  const u32 attached = find_surface(c, arg(c, 1)).attached;
  // Without an attached surface the game gets a null pointer along with the error. The requested
  // capabilities in the second argument aren't looked at.
  wr32(c, arg(c, 3), attached);
  finish_import(c, 3, attached != 0 ? dd_ok : dderr_generic);
}

void surface_get_pixel_format(CpuState& c) {
  write_pixel_format(c, arg(c, 2), find_surface(c, arg(c, 1)).bytes_per_pixel);
  finish_import(c, 2, dd_ok);
}

void surface_get_surface_desc(CpuState& c) {
  write_surface_desc(c, arg(c, 2), find_surface(c, arg(c, 1)));
  finish_import(c, 2, dd_ok);
}

// The rectangle, flags and event are not looked at: the description always
// points at the first pixel.
void surface_lock(CpuState& c) {
  write_surface_desc(c, arg(c, 3), find_surface(c, arg(c, 1)));
  finish_import(c, 5, dd_ok);
}

void surface_set_color_key(CpuState& c) {
  SurfaceRecord& surface = find_surface(c, arg(c, 1));
  // Of the key record only the low 16 bits of the first dword are kept, so the key is one value
  // and not a range.
  if (const u32 key = arg(c, 3); key != 0) surface.colour_key = static_cast<u16>(rd32(c, key));
  finish_import(c, 3, dd_ok);
}

void surface_set_palette(CpuState& c) {
  // One palette serves the whole machine, whichever surface it is set on; a null palette leaves
  // the previous one in use.
  if (const u32 palette = arg(c, 2); palette != 0) state(c).palette_in_use = palette;
  finish_import(c, 2, dd_ok);
}

// ---- IDirectDrawPalette ----

void palette_get_entries(CpuState& c) {
  const u32 self = arg(c, 1), base = arg(c, 3), count = arg(c, 4), entries = arg(c, 5);
  const auto found = state(c).palettes.find(self);
  if (found != state(c).palettes.end() && base < 256) {
    // Cut at the end of the 256 entries: base 250 with count 10 gives 6. The test of base above
    // keeps the subtraction from wrapping.
    const u32 n = std::min(count, 256 - base);
    for (u32 i = 0; i < n; ++i) {
      const PaletteColour& colour = found->second[base + i];
      // Red goes in the lowest byte and the flags byte is 0, so red 1, green 2, blue 3 becomes
      // 0x00030201, the layout set_palette_entries reads back.
      wr32(c, entries + 4 * i, u32{colour.red} | u32{colour.green} << 8 | u32{colour.blue} << 16);
    }
  }
  finish_import(c, 5, dd_ok);
}

void palette_set_entries(CpuState& c) {
  set_palette_entries(c, arg(c, 1), arg(c, 3), arg(c, 4), arg(c, 5));
  finish_import(c, 5, dd_ok);
}

// ---- Entry points ----

void DirectDrawCreate(CpuState& c) {
  // The device id and the outer object, arguments 1 and 3, play no part.
  wr32(c, arg(c, 2), new_object(c, &DirectDrawState::directdraw_vtable));
  finish_import(c, 3, dd_ok);
}

void DirectDrawCreateClipper(CpuState& c) {
  wr32(c, arg(c, 2), new_object(c, &DirectDrawState::clipper_vtable));
  finish_import(c, 3, dd_ok);
}

// Makes a table row for a method that only returns a fixed result. One Dwords value goes to both
// the row and the stub, so the two can't disagree.
template <u32 Result, unsigned Dwords>
constexpr ComMethod constant(u32 offset) {
  return {offset, Dwords, constant_stub<Result, Dwords>};
}

// Offsets are slot number times 4. build_com_vtable doesn't use the dword count of a row; the
// stack is cleared by the count each handler passes to finish_import, so a change to one needs the
// same change to the other.
constexpr std::array<ComMethod, 13> directdraw_methods = {{
    {0x00, 3, directdraw_query_interface},
    constant<1, 1>(0x04),  // AddRef
    constant<0, 1>(0x08),  // Release: nothing is freed
    {0x10, 4, directdraw_create_clipper},
    {0x14, 5, directdraw_create_palette},
    {0x18, 4, directdraw_create_surface},
    {0x20, 5, directdraw_enum_display_modes},
    constant<dd_ok, 1>(0x28),  // FlipToGDISurface
    {0x2C, 3, directdraw_get_caps},
    constant<dd_ok, 1>(0x4C),  // RestoreDisplayMode
    constant<dd_ok, 3>(0x50),  // SetCooperativeLevel
    {0x54, 4, directdraw_set_display_mode},
    constant<dd_ok, 3>(0x58),  // WaitForVerticalBlank
}};

// IDirectDraw2's methods are IDirectDraw's but for its SetDisplayMode.
constexpr std::array<ComMethod, 13> directdraw2_methods = [] {
  std::array<ComMethod, 13> methods = directdraw_methods;
  // The whole row is replaced, dword count included: this form receives two more arguments, and
  // the 4-dword handler would leave them on the stack.
  for (ComMethod& method : methods)
    if (method.offset == 0x54) method = {0x54, 6, directdraw2_set_display_mode};
  return methods;
}();

// Offsets not listed get a slot without a handler, so a method the game newly needs has to be
// added here before it can be called.
constexpr ComMethod surface_methods[] = {
    {0x00, 3, same_object_query_interface},
    constant<1, 1>(0x04),
    constant<0, 1>(0x08),
    {0x14, 6, surface_blt},
    {0x1C, 6, surface_blt_fast},
    {0x2C, 3, surface_flip},
    {0x30, 3, surface_get_attached_surface},
    constant<dd_ok, 2>(0x34),  // GetBltStatus
    constant<dd_ok, 2>(0x48),  // GetFlipStatus
    {0x54, 2, surface_get_pixel_format},
    {0x58, 2, surface_get_surface_desc},
    constant<dd_ok, 1>(0x60),  // IsLost: surfaces are never lost
    {0x64, 5, surface_lock},
    constant<dd_ok, 1>(0x6C),  // Restore
    constant<dd_ok, 2>(0x70),  // SetClipper
    {0x74, 3, surface_set_color_key},
    {0x7C, 2, surface_set_palette},
    constant<dd_ok, 2>(0x80),  // Unlock
};

constexpr ComMethod clipper_methods[] = {
    {0x00, 3, same_object_query_interface},
    constant<1, 1>(0x04),
    constant<0, 1>(0x08),
    constant<dd_ok, 3>(0x20),  // SetHWnd
};

constexpr ComMethod palette_methods[] = {
    {0x00, 3, same_object_query_interface},
    constant<1, 1>(0x04),
    constant<0, 1>(0x08),
    {0x10, 5, palette_get_entries},
    {0x18, 5, palette_set_entries},
};

constexpr NameTableEntry table[] = {
    {"DirectDrawCreate", DirectDrawCreate},
    {"DirectDrawCreateClipper", DirectDrawCreateClipper},
};
constexpr auto names = names_of(table);

}  // namespace

HostFunction match_ddraw_name(std::string_view name) { return find_named_handler(table, name); }
std::span<const std::string_view> ddraw_function_names() { return names; }

void build_directdraw_vtables(CpuState& c) {
  DirectDrawState& dd = state(c);
  // The five tables are built in one pass, so the first one being set stands for all. Each build
  // appends its slots to c.imports, which makes the order of these calls decide the import
  // indexes.
  if (dd.directdraw_vtable != 0) return;
  dd.directdraw_vtable = build_com_vtable(c, "IDirectDraw", directdraw_slots, directdraw_methods);
  dd.surface_vtable = build_com_vtable(c, "IDirectDrawSurface", surface_slots, surface_methods);
  dd.clipper_vtable = build_com_vtable(c, "IDirectDrawClipper", clipper_slots, clipper_methods);
  dd.palette_vtable = build_com_vtable(c, "IDirectDrawPalette", palette_slots, palette_methods);
  dd.directdraw2_vtable = build_com_vtable(c, "IDirectDraw2", directdraw2_slots, directdraw2_methods);
}

u32 create_surface(CpuState& c, u32 width, u32 height) {
  DirectDrawState& dd = state(c);
  const u32 bytes_per_pixel = dd.display_bits_per_pixel / 8;
  // Worked out in 64 bits, as 65536 x 32768 at 2 bytes is exactly 4294967296 and would be 0 in 32.
  // The check comes before anything is allocated, so a refusal leaves no object or record behind.
  const u64 size = u64{width} * height * bytes_per_pixel;
  if (size > 0xFFFFFFFFu) return 0;
  const u32 object = new_object(c, &DirectDrawState::surface_vtable);
  const u32 pixels = guest_heap_alloc(c, static_cast<u32>(size));
  // Cleared because a new surface is promised zeroed pixels.
  fill_guest(c, pixels, 0, size);
  dd.surfaces[object] = {.width = width, .height = height, .pixels = pixels, .attached = 0,
                         .bytes_per_pixel = bytes_per_pixel, .colour_key = 0};
  return object;
}

// The reference leads into the stored record, so changes through it last; callers that only read
// may take a copy.
SurfaceRecord& find_surface(CpuState& c, u32 object) {
  const auto found = state(c).surfaces.find(object);
  if (found == state(c).surfaces.end()) {
    char message[48];
    std::snprintf(message, sizeof message, "no surface at 0x%x", object);
    panic(message);
  }
  return found->second;
}

SurfaceRect read_rect(CpuState& c, u32 address, u32 width, u32 height) {
  if (address == 0) return {0, 0, width, height};
  // Nothing is clipped or checked here; that is left to the fill and the copy. The values are
  // unsigned, so a left of -1 becomes 0xFFFFFFFF, beyond any surface edge, and nothing is drawn.
  return {rd32(c, address), rd32(c, address + 4), rd32(c, address + 8), rd32(c, address + 12)};
}

void copy_surface_rect(CpuState& c, const SurfaceRecord& destination, u32 x, u32 y, const SurfaceRecord& source,
                       SurfaceRect rect, bool key_on, u16 key) {
  // Has to come first: the differences taken below would wrap to huge sizes for an empty or
  // reversed rectangle.
  if (rect.bottom <= rect.top || rect.right <= rect.left) return;
  // The space left after a starting point, 0 when that lies outside. Copying 100 columns to x 600
  // on a 640-wide surface leaves 40; the source is limited in the same way, and the smallest
  // number wins.
  const auto room = [](u32 size, u32 from) { return size > from ? size - from : 0u; };
  const u32 rows = std::min({rect.bottom - rect.top, room(destination.height, y), room(source.height, rect.top)});
  const u32 columns = std::min({rect.right - rect.left, room(destination.width, x), room(source.width, rect.left)});
  if (rows == 0 || columns == 0) return;

  const u32 source_bytes = source.bytes_per_pixel, destination_bytes = destination.bytes_per_pixel;
  const u64 source_row_bytes = u64{columns} * source_bytes;
  // The source rectangle as it stands, so a copy within one surface reads
  // nothing it has already written.
  std::vector<u8> block(source_row_bytes * rows);
  for (u32 r = 0; r < rows; ++r) {
    // Rows lie directly one after another, so a row's offset is its number times the width. The
    // 64-bit factor keeps that product from wrapping.
    const u64 from = source.pixels + (u64{rect.top + r} * source.width + rect.left) * source_bytes;
    std::memcpy(block.data() + r * source_row_bytes, c.memory + from, source_row_bytes);
  }
  for (u32 r = 0; r < rows; ++r) {
    const u8* from = block.data() + r * source_row_bytes;
    u8* to = c.memory + destination.pixels + (u64{y + r} * destination.width + x) * destination_bytes;
    // With no key and equal depths whole rows can be copied; every other case goes value by value.
    if (!key_on && source_bytes == destination_bytes) {
      std::memcpy(to, from, source_row_bytes);
      continue;
    }
    for (u32 column = 0; column < columns; ++column) {
      u16 value;
      if (source_bytes == 1) {
        value = from[column];
      } else {
        std::memcpy(&value, from + 2 * column, 2);
      }
      // The key is compared with the full source value, before any cut to 8 bits, so a key above
      // 255 never matches an 8-bit source. A skipped value leaves the destination pixel as it was.
      if (key_on && value == key) continue;
      // Between depths the number alone carries over: 0xABCD becomes 0xCD in an 8-bit surface, and
      // index 0x1F becomes 0x001F in a 16-bit one, with no palette lookup.
      if (destination_bytes == 1)
        to[column] = static_cast<u8>(value);
      else
        std::memcpy(to + 2 * column, &value, 2);
    }
  }
}

void write_surface_desc(CpuState& c, u32 address, const SurfaceRecord& surface) {
  // Fields without a value of their own read as 0, not as what the game's memory held before.
  zero_guest(c, address, surface_desc_size);
  wr32(c, address, surface_desc_size);
  wr32(c, address + desc_flags_offset, desc_flags_written);
  wr32(c, address + desc_height_offset, surface.height);
  wr32(c, address + desc_width_offset, surface.width);
  // The pitch has no padding, 1280 bytes for 640 pixels at 16 bits. The fill and the copy count on
  // this when they step from row to row.
  wr32(c, address + desc_pitch_offset, surface.width * surface.bytes_per_pixel);
  wr32(c, address + desc_surface_offset, surface.pixels);
  // The 32 bytes from offset 72 end at 104, exactly where the capabilities begin, so clearing the
  // pixel format doesn't touch them.
  write_pixel_format(c, address + desc_pixel_format_offset, surface.bytes_per_pixel);
  wr32(c, address + desc_caps_offset, 0);
}

void write_pixel_format(CpuState& c, u32 address, u32 bytes_per_pixel) {
  zero_guest(c, address, pixel_format_size);
  wr32(c, address, pixel_format_size);
  // An 8-bit format leaves the colour masks at 0, since its values are palette indexes.
  if (bytes_per_pixel == 1) {
    wr32(c, address + 4, 0x60);  // palette-indexed, 8 bits
    wr32(c, address + 12, 8);
    return;
  }
  wr32(c, address + 4, 0x40);  // RGB 5-6-5
  wr32(c, address + 12, 16);
  // Masks for red, green and blue; together they cover all 16 bits, so 0xFFFF is white.
  wr32(c, address + 16, 0xF800);
  wr32(c, address + 20, 0x07E0);
  wr32(c, address + 24, 0x001F);
}

void set_palette_entries(CpuState& c, u32 palette, u32 start, u32 count, u32 entries) {
  const auto found = state(c).palettes.find(palette);
  // A start of 256 or more ends here, which keeps 256 - start from wrapping; a count running past
  // the end is cut, so start 250 with count 10 sets 6 entries.
  if (found == state(c).palettes.end() || start >= 256) return;
  const u32 n = std::min(count, 256 - start);
  for (u32 i = 0; i < n; ++i) {
    const u32 entry = rd32(c, entries + 4 * i);
    // Red is the lowest byte, then green and blue; the fourth byte, the entry's flags, is dropped.
    found->second[start + i] = {static_cast<u8>(entry), static_cast<u8>(entry >> 8), static_cast<u8>(entry >> 16)};
  }
}

}  // namespace recomp
