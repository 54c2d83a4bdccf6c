// The level's interface graphics: the graphics file, the panel layout, the
// panel textures and the picture banks, loaded at each level start, return
// from a menu and change of resolution.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void load_level_graphics(CpuState& c);
template <class L> void load_picture_bank_sets(CpuState& c);
template <class L> void load_picture_bank_set(CpuState& c);
template <class L> void apply_panel_textures(CpuState& c);

// Room given to the graphics files in the buffers the memory layout
// carves out, by resolution.
inline constexpr u32 level_graphics_room_low = 68368;
inline constexpr u32 level_graphics_room_high = 281168;
inline constexpr u32 extra_picture_room_low = 11584;
inline constexpr u32 extra_picture_room_high = 46336;

// Picture n of a picture file whose directory has been turned into
// offsets: the file's address plus the dword at +8n+4.
inline u32 picture_address(CpuState& c, u32 file, u32 n) { return file + recomp::rd32(c, file + 8 * n + 4); }

// How a load of an archive entry ended.
enum class EntryLoad : u8 {
  loaded,  // the entry is at its destination, the registers restored
  failed,  // missing, unreadable or larger than `room`: the caller jumps to
           // the session's data error exit with the saved registers left
           // on the guest stack
  unwound, // the guest stack went elsewhere: the caller ends at once
};

// Loads entry `entry` of archive `archive` to `destination` with the
// registers saved around the work. The entry's length is asked first (a
// call with no destination, at return point site), so that an entry larger
// than the `room` of its buffer is never read (the read is call site + 1).
template <class L>
[[nodiscard]] EntryLoad load_graphics_entry(CpuState& c, recomp::Routine self, u32 site, u32 archive, u32 entry,
                                            u32 destination, u32 room);

}  // namespace kolv
