// The level records: per level the best score, the time it took (minutes and
// seconds) and the rating the player had then, in one block of three columns
// that the level records file holds byte for byte, without a header. A
// missing file is created from a fresh block; every store reads the file
// back first, so the file on disk is the reference, and rewrites it when the
// level's score beats the stored one.
//
// The file is read whole into a block of fixed size. Its length is asked for
// while it is open: a file that holds more than the block is noted in the
// run log and only the block's length of it is read; a shorter file fills
// what it holds and leaves the rest of the block as it was.
#include "pictures/level_records.h"

#include <string>

#include "base/run_log.h"

namespace kolv {

using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

constexpr u32 file_layer_argument = 2;
constexpr u32 fresh_rating = 1;
constexpr u32 longest_file_name = 16;

// The call sites of the routines, in order.
enum Site : u32 {
  folder = 1,
  exists,
  clear_block,
  write_fresh_block,
  open_file,
  file_length,
  close_file,
  load_whole,
  read_block,
  close_after_read,
};

template <class L>
u32 current_level(CpuState& c) {
  return get(c, L::current_level_number);
}

std::string file_name_text(CpuState& c, u32 address) {
  std::string out;
  for (u32 i = 0; i < longest_file_name; ++i) {
    const u8 byte = rd8(c, address + i);
    if (byte == 0) break;
    out.push_back(static_cast<char>(byte));
  }
  return out;
}

// The file opened last: DOS a 16-bit handle (negative on failure), Windows a
// stream (0 on failure).
template <class L>
bool file_is_open(CpuState& c) {
  if constexpr (L::is_dos)
    return (rd16(c, L::current_data_file_handle) & 0x8000) == 0;
  else
    return get(c, L::current_data_file) != 0;
}

// Opens the records file with every register saved; the handle or stream
// goes to the current-file word.
template <class L>
[[nodiscard]] bool open_records_file(CpuState& c, recomp::Routine self) {
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    c.eax = L::level_records_file_name;
    c.edx = file_layer_argument;
    GUEST_CALL_OR(c, L::open_data_file_dos, return_point(self, open_file), false);
    wr16(c, L::current_data_file_handle, recomp::ax(c));
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::open_data_file_win, {L::level_records_file_name, file_layer_argument},
                                            return_point(self, open_file)),
                   false);
    put(c, L::current_data_file, c.eax);
  }
  recomp::pop_all_registers(c);
  return true;
}

// The length of the open file, with every register saved; false in `known`
// when the file layer can't tell it. The DOS file is back at its start.
template <class L>
[[nodiscard]] bool open_file_length(CpuState& c, recomp::Routine self, u32& length, bool& known) {
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    const u32 handle = rd16(c, L::current_data_file_handle);
    c.eax = 0x4202, c.ebx = handle, c.ecx = 0, c.edx = 0;  // to the end: DX:AX = the length
    recomp::raise_software_interrupt(c, 0x21);
    known = c.cf == 0;
    length = u32{recomp::dx(c)} << 16 | recomp::ax(c);
    c.eax = 0x4200, c.ebx = handle, c.ecx = 0, c.edx = 0;  // back to the start
    recomp::raise_software_interrupt(c, 0x21);
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::get_data_file_size, {get(c, L::current_data_file)},
                                            return_point(self, file_length)),
                   false);
    length = c.eax;
    known = static_cast<i32>(c.eax) >= 0;
  }
  recomp::pop_all_registers(c);
  return true;
}

template <class L>
constexpr recomp::Routine close_routine = L::is_dos ? L::close_file_handle_dos : L::close_data_file_win;

// Reads the open records file into the block and closes it: a file that
// fits the block through the whole-file load, as the game reads it; a
// longer one only up to the block's end.
template <class L>
[[nodiscard]] bool read_records_block(CpuState& c, recomp::Routine self) {
  u32 length = 0;
  bool known = false;
  GUEST_GO_ON_OR(open_file_length<L>(c, self, length, known), false);
  if (known && length <= L::level_records_block_size) {
    GUEST_CALL_OR(c, close_routine<L>, return_point(self, close_file), false);
    c.eax = file_layer_argument;
    c.ecx = L::level_records_block_size;
    c.edx = L::level_records_file_name;
    c.ebx = L::level_records_block;
    constexpr recomp::Routine loader = L::is_dos ? L::load_whole_data_file_dos : L::load_whole_data_file_win;
    GUEST_CALL_OR(c, loader, return_point(self, load_whole), false);
    return true;
  }
  const std::string name = file_name_text(c, L::level_records_file_name);
  const std::string size = std::to_string(L::level_records_block_size);
  recomp::write_run_log_line(known ? "the level records file " + name + " holds " + std::to_string(length) +
                                         " bytes, more than the " + size + " of its block: only the first " + size +
                                         " are read"
                                   : "the length of the level records file " + name +
                                         " can't be told: at most " + size + " bytes are read");
  c.ecx = L::level_records_block_size;
  c.edx = L::level_records_block;
  GUEST_CALL_OR(c, L::read_from_data_file, return_point(self, read_block), false);
  GUEST_CALL_OR(c, close_routine<L>, return_point(self, close_after_read), false);
  return true;
}

}  // namespace

template <class L>
void load_level_records(CpuState& c) {
  constexpr recomp::Routine self = L::load_level_records;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::change_to_fixed_folder_dos, return_point(self, folder));
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::select_path_category_5, return_point(self, folder));
    recomp::pop_all_registers(c);
  }

  recomp::push_all_registers(c);
  bool missing = false;
  if constexpr (L::is_dos) {
    c.eax = L::level_records_file_name;
    c.edx = file_layer_argument;
    GUEST_CALL(c, L::data_file_exists_dos, return_point(self, exists));
    missing = recomp::ax(c) == 0xFFFF;
  } else {
    GUEST_CALL_CDECL(c, L::data_file_exists_win, return_point(self, exists), L::level_records_file_name,
                     file_layer_argument);
    missing = c.eax == 0;
  }
  recomp::pop_all_registers(c);
  if (missing) {
    GUEST_CALL(c, L::clear_level_records, return_point(self, clear_block));
    GUEST_CALL(c, L::write_level_records_file, return_point(self, write_fresh_block));
  }

  if (!open_records_file<L>(c, self)) return;
  if (!file_is_open<L>(c)) {
    c.cf = 1;
    return guest_return(c);
  }
  if (!read_records_block<L>(c, self)) return;
  c.cf = 0;
  guest_return(c);
}

// Nothing calls it. The file is opened first to learn its length; a file
// that doesn't open goes to the whole-file load, which ends the game on it.
void read_level_records_file(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::read_level_records_file;
  recomp::function_entry(c, self);
  if (!open_records_file<L>(c, self)) return;
  if (!file_is_open<L>(c)) {
    c.eax = file_layer_argument;
    c.ecx = L::level_records_block_size;
    c.edx = L::level_records_file_name;
    c.ebx = L::level_records_block;
    GUEST_CALL(c, L::load_whole_data_file_dos, return_point(self, load_whole));
    return guest_return(c);
  }
  if (!read_records_block<L>(c, self)) return;
  c.cf = 0;
  guest_return(c);
}

template <class L>
void write_level_records_file(CpuState& c) {
  constexpr recomp::Routine self = L::write_level_records_file;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    c.eax = L::level_records_file_name;
    c.ecx = L::level_records_block_size;
    c.edx = file_layer_argument;
    c.ebx = L::level_records_block;
    GUEST_CALL(c, L::write_whole_file_dos, return_point(self, 1));
  } else {
    push32(c, c.eax), push32(c, c.ecx), push32(c, c.edx), push32(c, c.ebx);
    GUEST_CALL_CDECL(c, L::write_whole_file_win, return_point(self, 1), L::level_records_file_name,
                     file_layer_argument, L::level_records_block, L::level_records_block_size);
    c.ebx = pop32(c), c.edx = pop32(c), c.ecx = pop32(c), c.eax = pop32(c);
  }
  guest_return(c);
}

template <class L>
void clear_level_records(CpuState& c) {
  recomp::function_entry(c, L::clear_level_records);
  constexpr u32 count = L::level_records_cleared;
  for (u32 i = 0; i < count; ++i) wr32(c, L::level_score_column + 4 * i, 0);
  for (u32 i = 0; i < count; ++i) wr32(c, L::level_time_column + 4 * i, 0);
  for (u32 i = 0; i < count; ++i) wr32(c, L::level_rating_column + 4 * i, fresh_rating);
  // As the string stores leave them.
  c.eax = fresh_rating;
  c.ecx = 0;
  c.edi = L::level_rating_column + 4 * count;
  guest_return(c);
}

// Levels past the columns store nothing in either release: the DOS columns
// hold 30 levels, the Windows columns 100.
template <class L>
void store_level_result(CpuState& c) {
  constexpr recomp::Routine self = L::store_level_result;
  recomp::function_entry(c, self);
  const u32 level = current_level<L>(c);
  if (level >= L::level_records_per_column) return guest_return(c);
  put(c, L::level_rating_argument, c.edx);
  push32(c, c.eax), push32(c, c.ebx), push32(c, c.ecx);
  GUEST_CALL(c, L::load_level_records, return_point(self, 1));
  if (c.cf) {
    c.ecx = pop32(c), c.ebx = pop32(c), c.eax = pop32(c);
    return guest_return(c);
  }
  put(c, L::stored_level_score, rd32(c, L::level_score_column + 4 * level));
  c.ecx = pop32(c), c.ebx = pop32(c), c.eax = pop32(c);
  const u32 score = c.eax, minutes = c.ebx, seconds = c.ecx;
  if (static_cast<i32>(score) > static_cast<i32>(get(c, L::stored_level_score))) {
    wr32(c, L::level_score_column + 4 * level, score);
    wr16(c, L::level_time_column + 4 * level, minutes);
    wr16(c, L::level_time_column + 4 * level + 2, seconds);
    wr32(c, L::level_rating_column + 4 * level, get(c, L::level_rating_argument));
    GUEST_CALL(c, L::write_level_records_file, return_point(self, 2));
  }
  GUEST_CALL(c, L::release_memory_block, return_point(self, 3));
  c.eax = score, c.ebx = minutes, c.ecx = seconds;
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(load_level_records)
KOLV_FOR_BOTH_RELEASES(write_level_records_file)
KOLV_FOR_BOTH_RELEASES(clear_level_records)
KOLV_FOR_BOTH_RELEASES(store_level_result)

}  // namespace kolv
