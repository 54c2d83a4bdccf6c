// The window picture: a bitmap loaded once from the game's data and drawn
// through DrawDib into the game window when it paints outside a mission;
// the same paint makes sure the DirectDraw palette exists and is attached to
// both surfaces.
#include "dialogs_win/network_setup.h"
#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;
using recomp::stack_argument;
using recomp::rd16;
using recomp::rd32;
using recomp::wr32;

// The fields of a `DrawDibPicture`.
namespace dib_picture {
inline constexpr u32 drawdib = 0;
inline constexpr u32 dib_handle = 4;
// Address of the locked bitmap header, got from dib_handle by GlobalLock; it is usable only while
// that memory exists.
inline constexpr u32 dib_header = 8;
// This flag and the next are opposites: open_dib_picture sets exactly one of them to 1.
inline constexpr u32 dib_compressed = 52;
inline constexpr u32 dib_uncompressed = 56;
}  // namespace dib_picture

// The fields of a BITMAPINFOHEADER that the picture looks at.
namespace bitmap_header {
// A 16-bit field, hence the rd16 where it is read; the two below are full words.
inline constexpr u32 bit_count = 14;
inline constexpr u32 compression = 16;
inline constexpr u32 colours_used = 32;
}  // namespace bitmap_header

constexpr u32 window_picture_width = 640, window_picture_height = 480;
constexpr u32 whole_size = 0xFFFFFFFF;  // -1: the picture's own size
constexpr u32 palette_entry_count = 256;
constexpr u32 eight_bit_palette_caps = 0x44;  // DDPCAPS_8BIT | DDPCAPS_ALLOW256
// The sizes of the Win32 PAINTSTRUCT and RECT in a 32-bit process. Both are placed on the guest
// stack while painting.
constexpr u32 paint_record_size = 64, rectangle_size = 16;

void jump_through_slot(CpuState& c, recomp::Routine self, recomp::Import import) {
  recomp::function_entry(c, self);
  recomp::call_guest_address(c, recomp::import_target(c, import));
}

}  // namespace

void draw_dib_open_thunk(CpuState& c) { jump_through_slot(c, L::draw_dib_open_thunk, L::import_DrawDibOpen); }
void draw_dib_close_thunk(CpuState& c) { jump_through_slot(c, L::draw_dib_close_thunk, L::import_DrawDibClose); }
void draw_dib_begin_thunk(CpuState& c) { jump_through_slot(c, L::draw_dib_begin_thunk, L::import_DrawDibBegin); }
void draw_dib_draw_thunk(CpuState& c) { jump_through_slot(c, L::draw_dib_draw_thunk, L::import_DrawDibDraw); }

// Opens the bitmap file and prepares it for DrawDib, filling the record at `picture`. Returns 1
// when the picture is ready and 0 when the file did not open or DrawDib refused it.
void open_dib_picture(CpuState& c) {
  constexpr recomp::Routine self = L::open_dib_picture;
  recomp::function_entry(c, self);
  const u32 name = stack_argument(c, 1), picture = stack_argument(c, 2);
  GUEST_CALL_CDECL(c, L::append_file_name_to_path, return_point(self, 1), name);
  GUEST_CALL_CDECL(c, L::open_dib_file, return_point(self, 2), L::data_file_path);
  const u32 handle = c.eax;
  // Nothing has been written to the record yet, so its handle stays zero and the next draw tries
  // to load the picture again.
  if (handle == 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::draw_dib_open_thunk, return_point(self, 3));
  wr32(c, picture + dib_picture::drawdib, c.eax);
  wr32(c, picture + dib_picture::dib_handle, handle);
  // The memory stays locked after this function, because later draws use the header address kept
  // in the record.
  GUEST_CALL_IMPORT(c, L::import_GlobalLock, return_point(self, 4), handle);
  const u32 header = c.eax;
  wr32(c, picture + dib_picture::dib_header, header);
  // Compression 0 is BI_RGB, plain uncompressed pixels.
  const bool compressed = rd32(c, header + bitmap_header::compression) != 0;
  wr32(c, picture + dib_picture::dib_uncompressed, compressed ? 0 : 1);
  wr32(c, picture + dib_picture::dib_compressed, compressed ? 1 : 0);
  // In a bitmap header, zero colours used means the full palette for the depth. The number is
  // written out in the loaded copy: 8 bits give 256, 4 bits give 16. Depths above 8 are left
  // alone.
  const u32 bits = rd16(c, header + bitmap_header::bit_count);
  if (rd32(c, header + bitmap_header::colours_used) == 0 && bits <= 8)
    wr32(c, header + bitmap_header::colours_used, 1u << bits);
  GUEST_CALL_STDCALL(c, L::draw_dib_begin_thunk, return_point(self, 5), rd32(c, picture + dib_picture::drawdib), 0,
                     whole_size, whole_size, rd32(c, picture + dib_picture::dib_header), whole_size, whole_size, 0);
  // A refusal returns 0 but leaves the handles in the record, so release_window_picture can still
  // free them, and a later draw does not load the file a second time.
  if (c.eax == 0) {
    GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 6), L::draw_dib_begin_failed_text);
    c.eax = 0;
    return recomp::guest_return(c);
  }
  c.eax = 1;
  recomp::guest_return(c);
}

void load_window_picture(CpuState& c) {
  constexpr recomp::Routine self = L::load_window_picture;
  recomp::function_entry(c, self);
  // Has to run before open_dib_picture, which adds only the file name and then opens what
  // data_file_path holds.
  GUEST_CALL(c, L::build_first_category_path, return_point(self, 1));
  GUEST_CALL_CDECL(c, L::open_dib_picture, return_point(self, 2), L::window_picture_file_name, L::DrawDibPicture);
  recomp::guest_return(c);
}

// Draws the picture into the given device context, loading it on first use. The bitmap handle
// serves as the loaded mark, so the file is not read again while it is set.
void draw_window_picture(CpuState& c) {
  constexpr recomp::Routine self = L::draw_window_picture;
  recomp::function_entry(c, self);
  const u32 hdc = stack_argument(c, 1);
  if (rd32(c, L::DrawDibPicture + dib_picture::dib_handle) == 0)
    GUEST_CALL(c, L::load_window_picture, return_point(self, 1));
  // Read after the possible load, whose result is not looked at: a zero here covers a failed load
  // as well.
  const u32 drawdib = rd32(c, L::DrawDibPicture + dib_picture::drawdib);
  if (drawdib == 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  // Takes the 640 by 480 area from the picture's top left corner and draws it unscaled at the
  // window's origin. The zero after the header tells DrawDib that the pixels follow the header in
  // memory.
  GUEST_CALL_STDCALL(c, L::draw_dib_draw_thunk, return_point(self, 2), drawdib, hdc, 0, 0, whole_size, whole_size,
                     rd32(c, L::DrawDibPicture + dib_picture::dib_header), 0, 0, 0, window_picture_width,
                     window_picture_height, 0);
  c.eax = 1;
  recomp::guest_return(c);
}

// Handles one paint of the window: the picture first, then the palette. The device context from
// BeginPaint is needed for both, so EndPaint comes last.
void paint_window_picture(CpuState& c) {
  constexpr recomp::Routine self = L::paint_window_picture;
  recomp::function_entry(c, self);
  const u32 window = stack_argument(c, 1);
  // Reserves 80 bytes: the paint record at ESP and the rectangle 64 bytes above it. They must be
  // given back before guest_return, which needs ESP as it was on entry.
  c.esp -= paint_record_size + rectangle_size;
  const u32 paint_record = c.esp, rectangle = c.esp + paint_record_size;
  wr32(c, rectangle + 0, 0);
  wr32(c, rectangle + 4, 0);
  wr32(c, rectangle + 8, window_picture_width);
  wr32(c, rectangle + 12, window_picture_height);
  // Must come before BeginPaint, which clips drawing to the invalid area. Without it, only the
  // uncovered part of the window would be redrawn. The last argument 0 leaves the background
  // unerased.
  GUEST_CALL_IMPORT(c, L::import_InvalidateRect, return_point(self, 1), window, rectangle, 0);
  GUEST_CALL_IMPORT(c, L::import_BeginPaint, return_point(self, 2), window, paint_record);
  const u32 hdc = c.eax;
  GUEST_CALL_CDECL(c, L::draw_window_picture, return_point(self, 3), hdc);
  // The pointer doubles as the mark that the 256 entries have been read, so later paints reuse the
  // first snapshot.
  if (get(c, L::system_palette_pointer) == 0) {
    put(c, L::system_palette_pointer, L::system_palette_entries);
    GUEST_CALL_IMPORT(c, L::import_GetSystemPaletteEntries, return_point(self, 4), hdc, 0, palette_entry_count,
                      L::system_palette_entries);
  }
  // The new palette's address is written straight into the global, which is read again below.
  // While it remains zero, the next paint tries again.
  if (get(c, L::direct_draw_palette) == 0)
    GUEST_COM_CALL(c, get(c, L::direct_draw_object), direct_draw_method::create_palette, return_point(self, 5),
                   eight_bit_palette_caps, L::system_palette_entries, L::direct_draw_palette.address, 0);
  const u32 palette = get(c, L::direct_draw_palette);
  // Repeated on each paint, not just after the palette is created. With no palette both surfaces
  // are left as they are.
  if (palette != 0) {
    GUEST_COM_CALL(c, get(c, L::primary_surface), surface_method::set_palette, return_point(self, 6), palette);
    GUEST_COM_CALL(c, get(c, L::screen_surface), surface_method::set_palette, return_point(self, 7), palette);
  }
  GUEST_CALL_IMPORT(c, L::import_EndPaint, return_point(self, 8), window, paint_record);
  c.esp += paint_record_size + rectangle_size;
  c.eax = 1;
  recomp::guest_return(c);
}

// Frees the bitmap and closes the DrawDib context. Doing it twice is harmless, since the handle is
// cleared the first time; the cleared handle also makes the next draw load the picture afresh.
void release_window_picture(CpuState& c) {
  constexpr recomp::Routine self = L::release_window_picture;
  recomp::function_entry(c, self);
  const u32 handle = rd32(c, L::DrawDibPicture + dib_picture::dib_handle);
  if (handle != 0) {
    GUEST_CALL_IMPORT(c, L::import_GlobalFree, return_point(self, 1), handle);
    wr32(c, L::DrawDibPicture + dib_picture::dib_handle, 0);
    // Looked at only when there was a bitmap, because open_dib_picture fills in both handles
    // together.
    const u32 drawdib = rd32(c, L::DrawDibPicture + dib_picture::drawdib);
    if (drawdib != 0) {
      GUEST_CALL_STDCALL(c, L::draw_dib_close_thunk, return_point(self, 2), drawdib);
      wr32(c, L::DrawDibPicture + dib_picture::drawdib, 0);
    }
  }
  recomp::guest_return(c);
}

}  // namespace kolv
