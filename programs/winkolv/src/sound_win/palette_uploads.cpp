// The palette uploads: each builds PALETTEENTRY values (flags 0) from the
// game's 6-bit levels and hands them to the display's palette, when there is
// one.
#include "sound_win/palette_uploads.h"

namespace kolv {
namespace {

using L = Win;
using recomp::get;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr8;

void store_entry(CpuState& c, u32 entry, u32 red, u32 green, u32 blue) {
  wr8(c, entry + 0, static_cast<u8>(red));
  wr8(c, entry + 1, static_cast<u8>(green));
  wr8(c, entry + 2, static_cast<u8>(blue));
  wr8(c, entry + 3, 0);
}

// The entries built on the stack frame, sent as one SetEntries of the whole
// palette; `level` gives component k of entry i.
template <class Level>
void upload_whole_palette(CpuState& c, recomp::Routine self, Level&& level) {
  constexpr u32 frame = palette_entry_count * palette_entry_size;
  c.esp -= frame;
  const u32 entries = c.esp;
  for (u32 i = 0; i < palette_entry_count; ++i)
    store_entry(c, entries + palette_entry_size * i, level(i, 0), level(i, 1), level(i, 2));
  if (const u32 palette = get(c, L::display_palette); palette != 0)
    GUEST_COM_CALL(c, palette, palette_set_entries_method, return_point(self, 1), 0, 0, palette_entry_count, entries);
  c.esp += frame;
  recomp::guest_return(c);
}

}  // namespace

void upload_vga_palette(CpuState& c) {
  constexpr recomp::Routine self = L::upload_vga_palette;
  recomp::function_entry(c, self);
  const u32 source = stack_argument(c, 1);
  upload_whole_palette(c, self, [&](u32 i, u32 k) { return 4u * rd8(c, source + 3 * i + k); });
}

void upload_faded_palette(CpuState& c) {
  constexpr recomp::Routine self = L::upload_faded_palette;
  recomp::function_entry(c, self);
  const u32 source = stack_argument(c, 1);
  upload_whole_palette(c, self,
                       [&](u32 i, u32 k) { return static_cast<u32>(rd16(c, source + fade_palette_record_size * i + 2 * k)) >> 5; });
}

// The one entry is built in the argument area, over the blue argument.
void set_palette_entry_win(CpuState& c) {
  constexpr recomp::Routine self = L::set_palette_entry_win;
  recomp::function_entry(c, self);
  const u32 blue = stack_argument(c, 1), green = stack_argument(c, 2), red = stack_argument(c, 3);
  const u32 index = stack_argument(c, 4) & 0xFF;
  const u32 entry = c.esp + 4;
  store_entry(c, entry, 4 * red, 4 * green, 4 * blue);
  if (const u32 palette = get(c, L::display_palette); palette != 0)
    GUEST_COM_CALL(c, palette, palette_set_entries_method, return_point(self, 1), 0, index, 1, entry);
  recomp::guest_return(c);
}

}  // namespace kolv
