// Guest memory and the rule every access follows.
//
// The guest address space is one reservation of 4 GiB; a guest address is an
// offset into it. An access whose first address lies in the VGA window
// (0xA0000..0xAFFFF) while the planar window is on goes through the VGA
// emulation byte by byte; every other access is a plain load or store. Only
// the first address decides. A tail guard past 4 GiB catches the few bytes a
// multi-byte access at the very top can run over.
#pragma once

#include <cstring>

#include "cpu/cpu_state.h"
#include "host/vga/vga.h"
#include "host/machine_state.h"

namespace recomp {

inline constexpr u64 guest_space_size = u64{1} << 32;
inline constexpr u64 guest_space_guard = 4096;

// Reserves a fresh, zeroed guest address space (4 GiB and the tail guard)
// without swap backing. Returns nullptr when the system refuses.
u8* reserve_guest_space();
void release_guest_space(u8* memory);

inline bool planar_access(const CpuState& c, u32 address) {
  return in_video_window(address) && c.machine->vga.planar_window_active;
}

inline u8 rd8(CpuState& c, u32 a) {
  if (planar_access(c, a)) [[unlikely]]
    return static_cast<u8>(read_video_window(c, a, 1));
  return c.memory[a];
}
inline u16 rd16(CpuState& c, u32 a) {
  if (planar_access(c, a)) [[unlikely]]
    return static_cast<u16>(read_video_window(c, a, 2));
  u16 v;
  std::memcpy(&v, c.memory + a, 2);
  return v;
}
inline u32 rd32(CpuState& c, u32 a) {
  if (planar_access(c, a)) [[unlikely]]
    return read_video_window(c, a, 4);
  u32 v;
  std::memcpy(&v, c.memory + a, 4);
  return v;
}
inline void wr8(CpuState& c, u32 a, u32 v) {
  if (planar_access(c, a)) [[unlikely]]
    return write_video_window(c, a, 1, v);
  c.memory[a] = static_cast<u8>(v);
}
inline void wr16(CpuState& c, u32 a, u32 v) {
  if (planar_access(c, a)) [[unlikely]]
    return write_video_window(c, a, 2, v);
  const u16 w = static_cast<u16>(v);
  std::memcpy(c.memory + a, &w, 2);
}
inline void wr32(CpuState& c, u32 a, u32 v) {
  if (planar_access(c, a)) [[unlikely]]
    return write_video_window(c, a, 4, v);
  std::memcpy(c.memory + a, &v, 4);
}

// Width 1, 2 or 4; any other width counts as 4.
inline u32 read_guest_memory(CpuState& c, u32 a, unsigned width) {
  return width == 1 ? rd8(c, a) : width == 2 ? rd16(c, a) : rd32(c, a);
}
inline void write_guest_memory(CpuState& c, u32 a, unsigned width, u32 v) {
  if (width == 1)
    wr8(c, a, v);
  else if (width == 2)
    wr16(c, a, v);
  else
    wr32(c, a, v);
}

// Transfers of a size the game gives (record fills, block copies, text
// conversions) are checked against the end of the guest space as a whole:
// the tail guard covers single accesses only, and a block that ran past
// 4 GiB would reach host memory beyond the reservation.

// The bytes from `address` to the end of the guest space (1 to 2^32); a
// transfer that may be cut takes at most this many.
inline u64 guest_room(u32 address) { return guest_space_size - address; }

// Whether the `size` bytes from `address` lie inside the guest space.
inline bool guest_range_ok(u32 address, u64 size) { return size <= guest_room(address); }

// Plain block transfers, outside the video-window rule. Each refuses a range
// that would pass the end of the guest space: it moves nothing and returns
// false.
inline bool copy_to_guest(CpuState& c, u32 address, const void* source, u64 size) {
  if (!guest_range_ok(address, size)) return false;
  if (size != 0) std::memcpy(c.memory + address, source, size);
  return true;
}
inline bool copy_from_guest(CpuState& c, u32 address, void* destination, u64 size) {
  if (!guest_range_ok(address, size)) return false;
  if (size != 0) std::memcpy(destination, c.memory + address, size);
  return true;
}
inline bool fill_guest(CpuState& c, u32 address, u8 value, u64 size) {
  if (!guest_range_ok(address, size)) return false;
  if (size != 0) std::memset(c.memory + address, value, size);
  return true;
}
// Overlapping ranges are copied as if through a buffer.
inline bool move_within_guest(CpuState& c, u32 destination, u32 source, u64 size) {
  if (!guest_range_ok(destination, size) || !guest_range_ok(source, size)) return false;
  if (size != 0) std::memmove(c.memory + destination, c.memory + source, size);
  return true;
}

inline void push32(CpuState& c, u32 v) {
  c.esp -= 4;
  wr32(c, c.esp, v);
}
inline u32 pop32(CpuState& c) {
  const u32 v = rd32(c, c.esp);
  c.esp += 4;
  return v;
}

}  // namespace recomp
