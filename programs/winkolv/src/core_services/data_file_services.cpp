// The Windows release's data-file services over the shell's C file
// functions: open a data file and read it whole, read a counted part of the
// open file, write the save-game stream, close; a file that does not open
// ends the session through one error exit.
#include "core_services/data_file_services.h"

#include <utility>

namespace kolv {

using recomp::guest_return;
using recomp::return_point;

namespace {

using W = Win;

// Marks that no file is open, so close_current_data_file has nothing to close; a failed open is
// told by a handle of 0 instead.
constexpr u32 no_file = 0xFFFFFFFFu;
constexpr u32 quit_on_data_error = 6;
constexpr u32 movie_category = 6;
constexpr u32 start_word_count = 640;

}  // namespace

// Passes EDX and ECX on after the open file's handle. The result reaches the caller only through
// `data_file_size`, since the pop restores EAX.
void read_from_data_file(CpuState& c) {
  recomp::function_entry(c, W::read_from_data_file);
  recomp::push_all_registers(c);
  GUEST_CALL_CDECL(c, W::read_data_file, return_point(W::read_from_data_file, 1), get(c, W::current_data_file), c.edx,
                   c.ecx);
  put(c, W::data_file_size, c.eax);
  recomp::pop_all_registers(c);
  guest_return(c);
}

// Entered with EAX = category, EDX = name and EBX = buffer. A successful load returns with carry
// clear, EAX = name, EDX = buffer and the reader's result in `data_file_size`.
void load_data_file(CpuState& c) {
  recomp::function_entry(c, W::load_data_file);
  const auto at = [](u32 site) { return return_point(W::load_data_file, site); };
  std::swap(c.eax, c.edx);  // EAX = the name, EDX = the category
  const u32 name = c.eax, buffer = c.ebx;
  recomp::push_all_registers(c);
  GUEST_CALL_CDECL(c, W::open_data_file_win, at(1), name, c.edx);
  put(c, W::current_data_file, c.eax);
  recomp::pop_all_registers(c);
  const u32 stream = get(c, W::current_data_file);
  // A failed open leaves through the error exit, so the read, the close and the reset of
  // `plain_load_flag` are all skipped.
  if (stream == 0) return recomp::enter_guest_function(c, W::data_file_error_exit.address);
  c.edx = buffer;
  recomp::push_all_registers(c);
  // The name is compared as a guest address, not as text: the same text at another address takes
  // the plain read.
  if (get(c, W::plain_load_flag) == 0 && name == W::sized_data_file_name) {
    GUEST_CALL_CDECL(c, W::read_sized_data_file, at(2), stream, buffer, W::sized_data_file_small,
                     W::sized_data_file_large);
  } else {
    GUEST_CALL_CDECL(c, W::read_whole_data_file, at(3), stream, buffer);
  }
  put(c, W::data_file_size, c.eax);
  recomp::pop_all_registers(c);
  GUEST_CALL(c, W::close_current_data_file, at(4));
  // The flag holds for one load only; a caller that wants the plain read must set it again each
  // time.
  put(c, W::plain_load_flag, 0);
  c.cf = 0;
  guest_return(c);
}

// The stream replaces EBX for the call, while the other registers reach `write_shim` as the caller
// set them. The result is stored before the pop overwrites EAX.
void write_to_data_file(CpuState& c) {
  recomp::function_entry(c, W::write_to_data_file);
  recomp::push_all_registers(c);
  c.ebx = get(c, W::write_data_file_stream);
  GUEST_CALL(c, W::write_shim, return_point(W::write_to_data_file, 1));
  put(c, W::data_file_bytes_written, c.eax);
  recomp::pop_all_registers(c);
  guest_return(c);
}

void close_current_data_file(CpuState& c) {
  recomp::function_entry(c, W::close_current_data_file);
  recomp::push_all_registers(c);
  if (get(c, W::current_data_file) != no_file) {
    GUEST_CALL_CDECL(c, W::close_data_file, return_point(W::close_current_data_file, 1), get(c, W::current_data_file));
    put(c, W::current_data_file, 0);
  }
  recomp::pop_all_registers(c);
  guest_return(c);
}

void data_file_error_exit(CpuState& c) {
  recomp::function_entry(c, W::data_file_error_exit);
  put(c, W::quit_reason, quit_on_data_error);
  recomp::enter_guest_function(c, W::quit_game_session.address);
}

void load_start_word_table(CpuState& c) {
  recomp::function_entry(c, W::load_start_word_table);
  c.edx = W::start_word_table_name;
  c.ebx = get(c, W::start_word_table_buffer);
  recomp::push32(c, c.ebp);
  c.ebp = 3;
  GUEST_CALL(c, W::open_data_file, return_point(W::load_start_word_table, 1));
  c.ebp = recomp::pop32(c);
  // Big-endian words to 16-bit values shifted right by 5, sign kept.
  const u32 table = get(c, W::start_word_table_buffer);
  // Converts in place, so a second pass over the same buffer would spoil it. Bytes 01 40 read as
  // 0x4001, swap to 0x0140 = 320 and become 10; bytes FF E0 give -32 and become -1.
  for (u32 k = 0; k < start_word_count; ++k) {
    const u16 stored = recomp::rd16(c, table + 2 * k);
    const i16 value = static_cast<i16>(static_cast<u16>(stored << 8 | stored >> 8));
    recomp::wr16(c, table + 2 * k, static_cast<u16>(value >> 5));
  }
  guest_return(c);
}

void play_movie_if_present(CpuState& c) {
  recomp::function_entry(c, W::play_movie_if_present);
  const auto at = [](u32 site) { return return_point(W::play_movie_if_present, site); };
  recomp::push_all_registers(c);
  // The inner save brings back the name in EAX and the other arguments for `play_movie`; the outer
  // one keeps the caller's registers. A missing movie is skipped without an error.
  recomp::push_all_registers(c);
  GUEST_CALL_CDECL(c, W::data_file_exists_win, at(1), c.eax, movie_category);
  const bool present = c.eax != 0;
  recomp::pop_all_registers(c);
  if (present) GUEST_CALL_CDECL(c, W::play_movie, at(2), c.eax, c.ebx, c.ecx, c.edx);
  recomp::pop_all_registers(c);
  guest_return(c);
}

}  // namespace kolv
