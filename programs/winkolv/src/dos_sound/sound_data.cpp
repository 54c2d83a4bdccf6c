// The sound data area: one stretch of guest memory that the game sets aside
// for its sample data, music files and the movie player's buffers. Blocks
// are placed first-fit behind the blocks in use and never move; the table
// keeps them packed at its front in address order.
#include "dos_library/kept_registers.h"
#include "dos_sound/sound_data.h"

namespace kolv::dos_sound {
namespace {

using L = Dos;
using recomp::rd32;
using recomp::return_point;
using recomp::wr32;

// An address of 0 marks an entry as unused, which the loops below rely on. Entry 3 has its address
// at table offset 24 and its length at 28.
u32 block_address(CpuState& c, u32 i) { return rd32(c, L::sound_block_table + sound_block_bytes * i); }
u32 block_length(CpuState& c, u32 i) { return rd32(c, L::sound_block_table + sound_block_bytes * i + 4); }
void set_block(CpuState& c, u32 i, u32 address, u32 length) {
  wr32(c, L::sound_block_table + sound_block_bytes * i, address);
  wr32(c, L::sound_block_table + sound_block_bytes * i + 4, length);
}

void leave(CpuState& c, const DosKeptRegisters& kept) {
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

// EAX is the result; EDX is not kept either.
void leave_keeping_callee_saved(CpuState& c, const DosKeptRegisters& kept) {
  kept.restore_callee_saved(c);
  recomp::guest_return(c);
}

}  // namespace

// Takes the area's base in EAX and its size in EDX. The table is cleared too, as its entries hold
// absolute addresses.
void init_sound_data_area_dos(CpuState& c) {
  constexpr recomp::Routine self = L::init_sound_data_area_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  put(c, L::sound_data_area_base, c.eax);
  put(c, L::sound_data_area_size, c.edx);
  GUEST_CALL(c, L::clear_sound_block_table_dos, return_point(self, 1));
  leave(c, kept);
}

void clear_sound_block_table_dos(CpuState& c) {
  recomp::function_entry(c, L::clear_sound_block_table_dos);
  for (u32 i = 0; i < sound_block_entries; ++i) {
    set_block(c, i, 0, 0);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Adds up the space behind each block in use, up to the next block or the area's end, into EAX.
// With the area at 0x1000 of size 0x1000 and blocks (0x1000, 0x200) and (0x1400, 0x100), that is
// 0x200 + 0xB00 = 0xD00. Space in front of the first block is not counted, and an empty table
// gives 0.
void sound_data_free_bytes_dos(CpuState& c) {
  recomp::function_entry(c, L::sound_data_free_bytes_dos);
  const u32 area_end = get(c, L::sound_data_area_base) + get(c, L::sound_data_area_size);
  u32 total = 0;
  for (u32 i = 0; i < sound_block_entries; ++i) {
    const u32 address = block_address(c, i);
    if (address != 0) {
      const u32 end = address + block_length(c, i);
      // The index test comes first so that a full table does not read an entry behind its end.
      const bool last = i + 1 == sound_block_entries || block_address(c, i + 1) == 0;
      total += (last ? area_end : block_address(c, i + 1)) - end;
    }
    recomp::service_check(c);
  }
  c.eax = total;
  recomp::guest_return(c);
}

// A length of 2^31 bytes or more lies outside the signed comparisons of the
// gap search; such a request gets no block.
void allocate_sound_block_dos(CpuState& c) {
  recomp::function_entry(c, L::allocate_sound_block_dos);
  const i32 length = static_cast<i32>(c.eax);
  const u32 base = get(c, L::sound_data_area_base);
  const u32 size = get(c, L::sound_data_area_size);
  c.eax = 0;
  if (base == 0 || length <= 0) return recomp::guest_return(c);
  u32 free_entry = sound_block_entries;
  for (u32 i = 0; i < sound_block_entries; ++i) {
    recomp::service_check(c);
    if (block_address(c, i) == 0) {
      free_entry = i;
      break;
    }
  }
  if (free_entry == sound_block_entries) return recomp::guest_return(c);
  if (free_entry == 0) {
    if (static_cast<u32>(length) <= size) {
      set_block(c, 0, base, static_cast<u32>(length));
      c.eax = base;
    }
    return recomp::guest_return(c);
  }
  // Gap j lies behind block j - 1 and ends at block j or, for the last one, at the area's end.
  // With blocks (0x1000, 0x200) and (0x1400, 0x100), a request for 0x180 fits gap 1, from 0x1200
  // to 0x1400, and gets 0x1200.
  for (u32 j = 1; j <= free_entry; ++j) {
    recomp::service_check(c);
    const u32 end = block_address(c, j - 1) + block_length(c, j - 1);
    const u32 limit = j < free_entry ? block_address(c, j) : base + size;
    if (length > static_cast<i32>(limit - end)) continue;
    // Runs from the back so that each entry is copied before it is overwritten. The full-table
    // test above ensures that the last entry is unused, so the shift loses no block.
    for (u32 k = sound_block_entries - 1; k > j; --k) {
      set_block(c, k, block_address(c, k - 1), block_length(c, k - 1));
      recomp::service_check(c);
    }
    set_block(c, j, end, static_cast<u32>(length));
    c.eax = end;
    break;
  }
  recomp::guest_return(c);
}

// Takes the block's address in EAX. Address 0 is turned away because it would match an unused
// entry; an address that is not in the table changes nothing.
void remove_sound_block_dos(CpuState& c) {
  recomp::function_entry(c, L::remove_sound_block_dos);
  const u32 address = c.eax;
  if (address != 0) {
    for (u32 i = 0; i < sound_block_entries; ++i) {
      recomp::service_check(c);
      if (block_address(c, i) != address) continue;
      // Closes the hole, since the allocator takes the first zero address as the end of the
      // blocks.
      for (u32 k = i; k + 1 < sound_block_entries; ++k) {
        set_block(c, k, block_address(c, k + 1), block_length(c, k + 1));
        recomp::service_check(c);
      }
      set_block(c, sound_block_entries - 1, 0, 0);
      break;
    }
  }
  recomp::guest_return(c);
}

void free_sound_block_dos(CpuState& c) {
  constexpr recomp::Routine self = L::free_sound_block_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  if (c.eax != 0) GUEST_CALL(c, L::remove_sound_block_dos, return_point(self, 1));
  leave(c, kept);
}

void open_sound_file_dos(CpuState& c) {
  constexpr recomp::Routine self = L::open_sound_file_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  c.ebx = sound_file_category;
  GUEST_CALL(c, L::open_file_in_category_dos, return_point(self, 1));
  leave_keeping_callee_saved(c, kept);
}

// Takes the file name in EAX and the address of a length word in EDX; returns the block's address,
// or 0 on failure. Seeking to the end gives the file's length, so the block has its full size
// before the read.
void load_sound_file_dos(CpuState& c) {
  constexpr recomp::Routine self = L::load_sound_file_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 name = c.eax, length_word = c.edx;
  c.eax = name;
  c.edx = L::sound_file_open_mode;
  GUEST_CALL(c, L::open_sound_file_dos, return_point(self, 1));
  const u32 stream = c.eax;
  if (stream == 0) return leave_keeping_callee_saved(c, kept);
  constexpr u32 from_start = 0, from_end = 2;
  c.eax = stream;
  c.edx = 0;
  c.ebx = from_end;
  GUEST_CALL(c, L::fseek, return_point(self, 2));
  c.eax = stream;
  GUEST_CALL(c, L::ftell, return_point(self, 3));
  const u32 length = c.eax;
  // Written before the allocation, so a load that fails later still leaves the file's length here;
  // a file that does not open leaves the word untouched.
  wr32(c, length_word, length);
  c.eax = stream;
  c.edx = 0;
  c.ebx = from_start;
  GUEST_CALL(c, L::fseek, return_point(self, 4));
  u32 block = 0;
  // An empty file, or the -1 that ftell gives on error, skips the allocation and ends in the close
  // path below.
  if (static_cast<i32>(length) > 0) {
    c.eax = length;
    GUEST_CALL(c, L::allocate_sound_block_dos, return_point(self, 5));
    block = c.eax;
  }
  if (block == 0) {
    c.eax = stream;
    GUEST_CALL(c, L::fclose, return_point(self, 6));
    c.eax = 0;
    return leave_keeping_callee_saved(c, kept);
  }
  c.eax = block;
  // An element size of 1 makes fread's result a byte count, comparable with the length.
  c.edx = 1;
  c.ebx = length;
  c.ecx = stream;
  GUEST_CALL(c, L::fread, return_point(self, 7));
  const u32 read = c.eax;
  c.eax = stream;
  GUEST_CALL(c, L::fclose, return_point(self, 8));
  if (read < length) {
    c.eax = block;
    GUEST_CALL(c, L::remove_sound_block_dos, return_point(self, 9));
    block = 0;
  }
  c.eax = block;
  leave_keeping_callee_saved(c, kept);
}

// The 192 bytes are 16 channel entries of 12 bytes. Only the table is cleared; no sample is ended
// or released here.
void clear_effect_channels_dos(CpuState& c) {
  constexpr recomp::Routine self = L::clear_effect_channels_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  c.eax = L::effect_channel_table;
  c.edx = 0;
  c.ebx = effect_channel_table_bytes;
  GUEST_CALL(c, L::memset, return_point(self, 1));
  leave(c, kept);
}

// Zeroes just the first word of each 12-byte slot, its data address; the other two words keep
// their values.
void clear_music_slots_dos(CpuState& c) {
  recomp::function_entry(c, L::clear_music_slots_dos);
  for (u32 slot = 0; slot < music_slot_count; ++slot) {
    wr32(c, L::music_slot_table + music_slot_bytes * slot, 0);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv::dos_sound
