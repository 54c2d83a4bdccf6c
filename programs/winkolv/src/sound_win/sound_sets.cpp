// Sound sets: before a level starts, every sample of the level's set is read
// from its own headerless file of 8-bit mono PCM and copied into a static
// buffer that waits, ready to play, in the sample's slot. The sample's rate,
// loop mark and volume come from its record in the game's data.
#include "display_win/directx.h"
#include "sound_win/sound_effects.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_com_method;
using recomp::call_guest_cdecl;
using recomp::i32;
using recomp::Routine;
using recomp::return_point;
using recomp::stack_argument;

// Copies `count` bytes between the sample block and the buffer's memory.
void copy_sample_bytes(CpuState& c, u32 destination, u32 source, u32 count) {
  // Turns the sample records of a sound set into filled DirectSound buffers. load_sound_set walks
  // the records and calls create_sample_buffer for each, which has load_sample_file read the file
  // into a global memory block, creates a buffer of that size, lets fill_sound_buffer copy the
  // block in and then frees the block. The byte count travels beside the block pointer in
  // L::SampleFileSize, so it has to be picked up before another file is loaded. A failed step
  // yields a zero buffer, which the slot routines treat as an empty slot, and the rest of the set
  // still loads.
  if (count != 0) recomp::move_within_guest(c, destination, source, count);
}

}  // namespace

// The WAVEFORMATEX of an 8-bit mono buffer and the DSBUFFERDESC that names
// it, built at `at` (the description first, the format behind it).
void build_sound_buffer_description(CpuState& c, u32 at, u32 rate, u32 flags, u32 bytes) {
  // The format lies 20 bytes after the description, and the description stores its guest address,
  // so the two must stay in place together until the buffer is created.
  const u32 format = at + sound_buffer_description::size;
  wr32(c, at + 0, sound_buffer_description::size);
  wr32(c, at + sound_buffer_description::flags, flags);
  wr32(c, at + sound_buffer_description::buffer_bytes, bytes);
  wr32(c, at + sound_buffer_description::reserved, 0);
  wr32(c, at + sound_buffer_description::format, format);
  // Format tag 1 is plain PCM.
  wr16(c, format + sound_wave_format::format_tag, 1);
  wr16(c, format + sound_wave_format::channels, 1);
  wr32(c, format + sound_wave_format::samples_per_second, rate);
  // One channel of 8 bits makes a block of one byte, so bytes per second equal the sample rate:
  // 22050 Hz gives 22050. Another sample width or channel count would have to change this, the
  // block size and the bit count together.
  wr32(c, format + sound_wave_format::bytes_per_second, rate);
  wr16(c, format + sound_wave_format::block_align, 1);
  wr16(c, format + sound_wave_format::bits_per_sample, 8);
  wr16(c, format + sound_wave_format::extra_size, 0);
}

void load_sound_set(CpuState& c) {
  constexpr Routine self = L::load_sound_set;
  recomp::function_entry(c, self);
  const u32 set = stack_argument(c, 1);
  // Stored before the device test, so that the set is remembered without a device too and
  // reload_sound_set can load it later.
  put(c, L::CurrentSoundSet, set);
  // Has to come before the first entry is written: the first clearing zeroes the whole table and
  // would wipe buffers stored earlier.
  GUEST_CALL(c, L::clear_sound_buffer_table, return_point(self, 1));
  if (get(c, L::SoundDevice) == 0) return recomp::guest_return(c);
  // The set number indexes the table without a range check, so the caller must pass an existing
  // set.
  u32 record = rd32(c, L::SoundSetTable + 4 * set);
  for (u32 n = 0; n < sound_set_record_limit; ++n, record += sound_sample_record::size) {
    const u32 slot = rd32(c, record + sound_sample_record::slot);
    // The end mark is tested before the slot range, since -1 would otherwise count as just another
    // slot outside the table.
    if (slot == 0xffffffff) break;
    // A slot number outside the table names no slot: the record is passed over.
    if (slot < sound_slot_count) {
      GUEST_CALL_CDECL(c, L::create_sample_buffer, return_point(self, 2), record);
      const u32 buffer = c.eax;
      // From here the table entry holds the buffer's reference, until release_all_sound_buffers
      // gives it back. A zero from a failed load is stored as well and marks the slot empty.
      wr32(c, L::SoundBufferTable + 4 * slot, buffer);
      // The slot keeps the record's address, not a copy; volume and loop mark are read through it
      // at each start.
      wr32(c, L::SoundSampleTable + 4 * slot, record);
      if (buffer == 0)
        GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 3), L::text_sample_buffer_failed,
                         record + sound_sample_record::file_name);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void reload_sound_set(CpuState& c) {
  constexpr Routine self = L::reload_sound_set;
  recomp::function_entry(c, self);
  // -1 means that no set has been chosen; 0 is a set like the others.
  if (const u32 set = get(c, L::CurrentSoundSet); set != 0xffffffff)
    GUEST_CALL_CDECL(c, L::load_sound_set, return_point(self, 1), set);
  recomp::guest_return(c);
}

void create_sample_buffer(CpuState& c) {
  constexpr Routine self = L::create_sample_buffer;
  recomp::function_entry(c, self);
  const u32 record = stack_argument(c, 1);
  // Set early so that the return without a device reports no buffer.
  c.eax = 0;
  if (get(c, L::SoundDevice) == 0) return recomp::guest_return(c);
  GUEST_CALL_CDECL(c, L::load_sample_file, return_point(self, 1), record);
  const u32 data = c.eax;
  if (data == 0) return recomp::guest_return(c);

  // Locals: the new buffer, the description and its format.
  constexpr u32 locals = 4 + sound_buffer_description::size + sound_wave_format::size + 2;
  c.esp -= locals;
  const u32 result = c.esp;
  const u32 description = c.esp + 4;
  // Read right after the load, because load_sample_file overwrites this value for each file.
  const u32 bytes = get(c, L::SampleFileSize);
  build_sound_buffer_description(c, description, rd32(c, record + sound_sample_record::rate), sample_buffer_flags,
                                 bytes);
  wr32(c, result, 0);
  GUEST_COM_CALL(c, get(c, L::SoundDevice), direct_sound_method::create_sound_buffer, return_point(self, 2),
                 description, result, 0);
  u32 buffer = 0;
  if (!failed(c.eax)) {
    buffer = rd32(c, result);
    GUEST_CALL_CDECL(c, L::fill_sound_buffer, return_point(self, 3), buffer, data, bytes);
    if (c.eax == 0) {
      // A buffer that could not be filled is released here, so the caller gets either a filled
      // buffer or zero.
      GUEST_COM_CALL(c, buffer, sound_buffer_method::release, return_point(self, 4));
      buffer = 0;
    }
  }
  // The buffer has its own copy of the samples by now, so the block is freed whether or not the
  // creation and the copy succeeded.
  GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(self, 5), data);
  c.esp += locals;
  // Set after the last call, since the calls above leave their own results in c.eax.
  c.eax = buffer;
  recomp::guest_return(c);
}

void load_sample_file(CpuState& c) {
  constexpr Routine self = L::load_sample_file;
  recomp::function_entry(c, self);
  const u32 record = stack_argument(c, 1);
  GUEST_CALL_CDECL(c, L::open_data_file_win, return_point(self, 1), record + sound_sample_record::file_name,
                   sample_file_category);
  const u32 stream = c.eax;
  // c.eax is still zero from the failed open and serves as the result.
  if (stream == 0) return recomp::guest_return(c);
  GUEST_CALL_CDECL(c, L::get_data_file_size, return_point(self, 2), stream);
  const u32 size = c.eax;
  put(c, L::SampleFileSize, size);
  // An empty file counts as a failure: the stream is closed and no block is allocated.
  if (size == 0) {
    GUEST_CALL_CDECL(c, L::close_data_file, return_point(self, 3), stream);
    c.eax = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL_CDECL(c, L::global_alloc_and_lock, return_point(self, 4), size);
  const u32 block = c.eax;
  if (block == 0) {
    GUEST_CALL_CDECL(c, L::close_data_file, return_point(self, 5), stream);
    c.eax = 0;
    return recomp::guest_return(c);
  }
  // The file has no header, so its bytes are read from the start as samples, in elements of one
  // byte.
  GUEST_CALL_CDECL(c, L::fread, return_point(self, 6), block, 1, size, stream);
  GUEST_CALL_CDECL(c, L::fclose, return_point(self, 7), stream);
  // The block now belongs to the caller, which frees it with global_unlock_and_free.
  c.eax = block;
  recomp::guest_return(c);
}

void fill_sound_buffer(CpuState& c) {
  constexpr Routine self = L::fill_sound_buffer;
  recomp::function_entry(c, self);
  const u32 buffer = stack_argument(c, 1);
  const u32 source = stack_argument(c, 2);
  const u32 bytes = stack_argument(c, 3);
  c.eax = 0;
  if (buffer == 0 || source == 0 || bytes == 0) return recomp::guest_return(c);
  // Locals: the two parts of the locked region and their lengths.
  constexpr u32 locals = 16;
  c.esp -= locals;
  const u32 first = c.esp, first_length = c.esp + 4, second = c.esp + 8, second_length = c.esp + 12;
  // With the locals zeroed, a part that the lock call does not fill in reads as a null pointer
  // with length 0.
  for (u32 i = 0; i < locals; i += 4) wr32(c, c.esp + i, 0);
  // Locks the whole buffer from offset 0. DirectSound may return the region in two parts when it
  // wraps round the buffer's end.
  GUEST_COM_CALL(c, buffer, sound_buffer_method::lock, return_point(self, 1), 0, bytes, first, first_length, second,
                 second_length, 0);
  if (failed(c.eax)) {
    c.esp += locals;
    c.eax = 0;
    return recomp::guest_return(c);
  }
  const u32 first_bytes = rd32(c, first_length), second_bytes = rd32(c, second_length);
  copy_sample_bytes(c, rd32(c, first), source, first_bytes);
  // The second part continues where the first one stopped: with lengths 600 and 400, it takes its
  // bytes from source + 600.
  if (second_bytes != 0) copy_sample_bytes(c, rd32(c, second), source + first_bytes, second_bytes);
  // Unlock needs the same two pointers that the lock call returned, with the number of bytes
  // written to each part.
  GUEST_COM_CALL(c, buffer, sound_buffer_method::unlock, return_point(self, 2), rd32(c, first), first_bytes,
                 rd32(c, second), second_bytes);
  c.esp += locals;
  c.eax = 1;
  recomp::guest_return(c);
}

}  // namespace kolv
