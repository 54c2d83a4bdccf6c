// The data-file layer: folder paths by category and folder choice, opening
// with its fallback location, whole-file reads and writes through the game's
// run-time library; the session entry; the level name codes; memory blocks;
// device-independent bitmap files; the display-mode list.
#include "shell/guest_text.h"
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The level number is a byte read as signed, so 128 and above become negative and take the plain
// number format. Letter codes therefore cover levels 100 to 127.
u32 signed_level(CpuState& c) {
  return static_cast<u32>(static_cast<recomp::i32>(static_cast<recomp::i8>(get(c, L::level_number))));
}

// The letter-and-digit code of a level from 100 on.
struct LevelCode {
  // The letter is a character code, while the digit is the bare value 0 to 9.
  u32 letter, digit;
};
LevelCode level_code(CpuState& c, u32 level) {
  // The division leaves its remainder in EDX, which must be read before any other guest call.
  // Level 100 gives a and 0, 115 gives b and 5, 127 gives c and 7.
  const recomp::i32 tens = guest_divide(c, static_cast<recomp::i32>(level - 100), 10);
  return {static_cast<u32>('a' + tens), c.edx};
}

// The return takes its address from the top of the guest stack, so a routine with a local frame
// must release it before it comes here.
void leave_with(CpuState& c, u32 result) {
  c.eax = result;
  recomp::guest_return(c);
}

// A category routine: the category's path, EAX 0.
void category_path(CpuState& c, recomp::Routine self, u32 category) {
  recomp::function_entry(c, self);
  GUEST_CALL_CDECL(c, L::build_data_path_in_folder, return_point(self, 1), category);
  // 0 is the answer that open_with_fallback takes as a usable folder.
  leave_with(c, 0);
}

// The tries of open_data_file_win and data_file_exists_win: the location of
// folder choice 7 first for choices from 3 on, then the choice's own. Gives
// false when the guest stack went elsewhere; `stream` is the opened stream
// or 0.
[[nodiscard]] bool open_with_fallback(CpuState& c, recomp::Routine self, u32 name, u32 choice, u32& stream) {
  // Kept as it was asked for, before any folder is added; save_data_file_name copies from here.
  copy_guest_text(c, L::requested_data_file_name, name);
  stream = 0;
  // Choice 5 is tried in folder 7 and then in folder 5, while choices 1 and 2 go straight to their
  // own. The test is signed, so a negative choice also skips the first try.
  if (static_cast<recomp::i32>(choice) >= 3) {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_data_folder, {7}, return_point(self, 1)), false);
    if (c.eax == 0) {
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::append_file_name_to_path, {name}, return_point(self, 2)), false);
      GUEST_GO_ON_OR(
          recomp::call_guest_cdecl(c, L::fopen, {L::data_file_path, L::read_mode_text}, return_point(self, 3)), false);
      if ((stream = c.eax) != 0) return true;
    }
  }
  // Nothing of the first try is left over: choosing the folder rewrites the folder path, and
  // appending the name rebuilds the file path from it.
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_data_folder, {choice}, return_point(self, 4)), false);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::append_file_name_to_path, {name}, return_point(self, 5)), false);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::fopen, {L::data_file_path, L::read_mode_text}, return_point(self, 6)),
                 false);
  // A failed open is not a false return. False only means that the guest call did not come back,
  // and the caller must then return without touching the stack.
  stream = c.eax;
  return true;
}

// The path of a name in a folder choice, opened for writing.
[[nodiscard]] bool create_in_folder(CpuState& c, recomp::Routine self, u32 name, u32 choice) {
  // There is no second location for writing. The stream, or 0, stays in EAX for the caller, and
  // the return points 1 to 3 are used up here.
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::select_data_folder, {choice}, return_point(self, 1)), false);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::append_file_name_to_path, {name}, return_point(self, 2)), false);
  return recomp::call_guest_cdecl(c, L::fopen, {L::data_file_path, L::write_mode_text}, return_point(self, 3));
}

}  // namespace

void run_game_session(CpuState& c) {
  constexpr recomp::Routine self = L::run_game_session;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::copy_language_number, return_point(self, 1));
  put(c, L::session_started_flag, 1);
  GUEST_CALL(c, L::empty_hook, return_point(self, 2));
  put(c, L::session_flag_5dfb10, 0);
  GUEST_CALL(c, L::empty_hook, return_point(self, 3));
  // Leaves the first category's folder in the shared folder path before the display setup and the
  // session itself run.
  GUEST_CALL(c, L::build_first_category_path, return_point(self, 4));
  GUEST_CALL(c, L::display_driver_setup, return_point(self, 5));
  put(c, L::session_flag_5df894, 0);
  put(c, L::extra_block_size, 0);
  GUEST_CALL(c, L::game_session_entry, return_point(self, 6));
  // Takes the session's result from EAX before the return.
  put(c, L::game_session_result, c.eax);
  recomp::guest_return(c);
}

void build_data_path_in_folder(CpuState& c) {
  recomp::function_entry(c, L::build_data_path_in_folder);
  const u32 category = stack_argument(c, 1);
  int label = 5;  // every category outside 1..6: the first folder alone
  // The subtraction is unsigned, so category 0 wraps to a huge number and fails the test just as 7
  // does.
  if (category - 1 <= 5) {
    static constexpr u32 labels[] = {L::category_first_folder,       L::category_first_folder_sub_2,
                                     L::category_first_folder_sub_3, L::category_first_folder_sub_4,
                                     L::category_second_folder_sub,  L::category_default_folder};
    const recomp::SwitchTarget target = recomp::switch_target(c, L::category_path_table, category - 1, labels);
    // A table entry that matches none of the listed labels is followed to its address instead of
    // being handled here.
    if (target.label < 0) return recomp::call_guest_address(c, target.address);
    label = target.label;
  }
  static constexpr u32 sub_texts[] = {
      0, L::first_folder_sub_text_2, L::first_folder_sub_text_3, L::first_folder_sub_text_4, L::second_folder_sub_text,
      0};
  // Category 5, label 4, is the only one under the second folder. Categories 1 and 6 are the first
  // folder alone, and 2 to 4 add their own text to it. The copy starts the path afresh, so it has
  // to come before the append.
  copy_guest_text(c, L::data_folder_path, label == 4 ? L::second_data_folder : L::first_data_folder);
  if (sub_texts[label] != 0) append_guest_text(c, L::data_folder_path, sub_texts[label]);
  recomp::guest_return(c);
}

// One routine per category lets select_data_folder keep them in a table and call them without an
// argument.
void build_first_category_path(CpuState& c) { category_path(c, L::build_first_category_path, 1); }
void build_second_category_path(CpuState& c) { category_path(c, L::build_second_category_path, 2); }
void build_third_category_path(CpuState& c) { category_path(c, L::build_third_category_path, 3); }
void build_fourth_category_path(CpuState& c) { category_path(c, L::build_fourth_category_path, 4); }
void build_fifth_category_path(CpuState& c) { category_path(c, L::build_fifth_category_path, 5); }
void build_sixth_category_path(CpuState& c) { category_path(c, L::build_sixth_category_path, 6); }

// Builds the level's own folder in three steps: the level text, then the base folder, then the
// text appended to it. The base comes from category 1 when the selector is 0 and from category 2
// otherwise.
void compose_level_folder_path(CpuState& c) {
  constexpr recomp::Routine self = L::compose_level_folder_path;
  recomp::function_entry(c, self);
  const u32 level = signed_level(c);
  if (static_cast<recomp::i32>(level) < 100) {
    GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 1), L::level_folder_text, L::level_folder_number_format, level);
  } else {
    const LevelCode code = level_code(c, level);
    GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 2), L::level_folder_text, L::level_folder_letter_format,
                     code.letter, code.digit);
  }
  GUEST_CALL_CDECL(c, L::build_data_path_in_folder, return_point(self, 3),
                   get(c, L::level_folder_selector) == 0 ? 1u : 2u);
  // Has to follow build_data_path_in_folder, which overwrites the whole folder path.
  GUEST_CALL_CDECL(c, L::append_text_to_folder_path, return_point(self, 4), L::level_folder_text);
  leave_with(c, 0);
}

// Extends the shared folder path in place, so a second call adds to the first; only building a
// category path starts it again.
void append_text_to_folder_path(CpuState& c) {
  recomp::function_entry(c, L::append_text_to_folder_path);
  append_guest_text(c, L::data_folder_path, stack_argument(c, 1));
  recomp::guest_return(c);
}

// The file path is rebuilt from the folder path on each call and the folder path is left alone, so
// several names can follow one folder choice.
void append_file_name_to_path(CpuState& c) {
  recomp::function_entry(c, L::append_file_name_to_path);
  copy_guest_text(c, L::data_file_path, L::data_folder_path);
  append_guest_text(c, L::data_file_path, stack_argument(c, 1));
  leave_with(c, 0);
}

// Folder choices are not category numbers. Choices 1, 2, 3, 6, 7 and 8 stand for categories 4, 5,
// 2, 3, 6 and 1; choice 4 is the level's folder, choice 5 runs zero_hook, and choice 9 is refused.
void select_data_folder(CpuState& c) {
  recomp::function_entry(c, L::select_data_folder);
  const u32 choice = stack_argument(c, 1);
  // Unsigned, so choice 0 wraps and is refused together with everything from 10 up.
  if (choice - 1 > 8) return leave_with(c, 0xFFFFFFFFu);
  static constexpr u32 labels[] = {
      L::folder_choice_category_4,   L::folder_choice_category_5, L::folder_choice_category_2,
      L::folder_choice_level_folder, L::folder_choice_none,       L::folder_choice_category_3,
      L::folder_choice_category_6,   L::folder_choice_category_1, L::folder_choice_refused};
  static constexpr recomp::Routine routines[] = {L::build_fourth_category_path,
                                                 L::build_fifth_category_path,
                                                 L::build_second_category_path,
                                                 L::compose_level_folder_path,
                                                 L::zero_hook,
                                                 L::build_third_category_path,
                                                 L::build_sixth_category_path,
                                                 L::build_first_category_path};
  const recomp::SwitchTarget target = recomp::switch_target(c, L::folder_choice_table, choice - 1, labels);
  if (target.label < 0) return recomp::call_guest_address(c, target.address);
  // The routine table has eight entries, 0 to 7, so this label must leave before the table is
  // indexed.
  if (target.label == 8) return leave_with(c, 0xFFFFFFFFu);
  // The routine's EAX is passed on as the result; each case has its own return point, label + 1.
  GUEST_CALL(c, routines[target.label], return_point(L::select_data_folder, 1 + static_cast<u32>(target.label)));
  recomp::guest_return(c);
}

void open_data_file_win(CpuState& c) {
  recomp::function_entry(c, L::open_data_file_win);
  u32 stream = 0;
  if (!open_with_fallback(c, L::open_data_file_win, stack_argument(c, 1), stack_argument(c, 2), stream)) return;
  leave_with(c, stream);
}

void data_file_exists_win(CpuState& c) {
  recomp::function_entry(c, L::data_file_exists_win);
  u32 stream = 0;
  if (!open_with_fallback(c, L::data_file_exists_win, stack_argument(c, 1), stack_argument(c, 2), stream)) return;
  // The stream is closed again, but its old value is still returned. Callers can test it against 0
  // but must not use it as a stream.
  if (stream != 0) GUEST_CALL_CDECL(c, L::fclose, return_point(L::data_file_exists_win, 7), stream);
  leave_with(c, stream);
}

// The result is the EAX of fopen, untouched: the stream, or 0 on failure.
void create_data_file(CpuState& c) {
  recomp::function_entry(c, L::create_data_file);
  if (!create_in_folder(c, L::create_data_file, stack_argument(c, 1), stack_argument(c, 2))) return;
  recomp::guest_return(c);
}

void write_whole_data_file(CpuState& c) {
  constexpr recomp::Routine self = L::write_whole_data_file;
  recomp::function_entry(c, self);
  const u32 buffer = stack_argument(c, 3), count = stack_argument(c, 4);
  if (!create_in_folder(c, self, stack_argument(c, 1), stack_argument(c, 2))) return;
  const u32 stream = c.eax;
  if (stream == 0) return leave_with(c, 0);
  // With an element size of 1 the returned count is a number of bytes, so a caller can compare it
  // with the count it asked for.
  GUEST_CALL_CDECL(c, L::fwrite, return_point(self, 4), buffer, 1, count, stream);
  // Kept aside because fclose puts its own result in EAX.
  const u32 written = c.eax;
  GUEST_CALL_CDECL(c, L::fclose, return_point(self, 5), stream);
  leave_with(c, written);
}

// Measures by seeking to the end (origin 2) and asking for the position, then goes back to where
// the stream was (origin 0). A read that follows therefore goes on from the same place.
void get_data_file_size(CpuState& c) {
  constexpr recomp::Routine self = L::get_data_file_size;
  recomp::function_entry(c, self);
  const u32 stream = stack_argument(c, 1);
  GUEST_CALL_CDECL(c, L::ftell, return_point(self, 1), stream);
  const u32 position = c.eax;
  GUEST_CALL_CDECL(c, L::fseek, return_point(self, 2), stream, 0, 2);
  GUEST_CALL_CDECL(c, L::ftell, return_point(self, 3), stream);
  const u32 length = c.eax;
  GUEST_CALL_CDECL(c, L::fseek, return_point(self, 4), stream, position, 0);
  leave_with(c, length);
}

// The caller gives no size, so the buffer must have room for the whole file. Reading begins at the
// current position: a stream already 100 bytes into a 1000-byte file yields 900. The count read is
// left in EAX.
void read_whole_data_file(CpuState& c) {
  constexpr recomp::Routine self = L::read_whole_data_file;
  recomp::function_entry(c, self);
  const u32 stream = stack_argument(c, 1), buffer = stack_argument(c, 2);
  GUEST_CALL_CDECL(c, L::get_data_file_size, return_point(self, 1), stream);
  // EAX still holds the size from the call above, so no guest call may come between the two.
  GUEST_CALL_CDECL(c, L::fread, return_point(self, 2), buffer, 1, c.eax, stream);
  recomp::guest_return(c);
}

void read_data_file(CpuState& c) {
  recomp::function_entry(c, L::read_data_file);
  // The arguments arrive as stream, buffer, count and are put in the library's order: buffer,
  // element size 1, count, stream.
  GUEST_CALL_CDECL(c, L::fread, return_point(L::read_data_file, 1), stack_argument(c, 2), 1, stack_argument(c, 3),
                   stack_argument(c, 1));
  recomp::guest_return(c);
}

void write_data_file(CpuState& c) {
  recomp::function_entry(c, L::write_data_file);
  GUEST_CALL_CDECL(c, L::fwrite, return_point(L::write_data_file, 1), stack_argument(c, 2), 1, stack_argument(c, 3),
                   stack_argument(c, 1));
  recomp::guest_return(c);
}

void close_data_file(CpuState& c) {
  recomp::function_entry(c, L::close_data_file);
  const u32 stream = stack_argument(c, 1);
  // A zero stream is accepted, so the result of a failed open can be passed on without a test; the
  // answer is then 0.
  if (stream == 0) return leave_with(c, 0);
  GUEST_CALL_CDECL(c, L::fclose, return_point(L::close_data_file, 1), stream);
  recomp::guest_return(c);
}

// There is one place for a saved name, so a second save before the restore replaces the first.
void save_data_file_name(CpuState& c) {
  recomp::function_entry(c, L::save_data_file_name);
  leave_with(c, copy_guest_text(c, L::saved_data_file_name, L::requested_data_file_name));
}

void restore_data_file_name(CpuState& c) {
  recomp::function_entry(c, L::restore_data_file_name);
  leave_with(c, copy_guest_text(c, L::requested_data_file_name, L::saved_data_file_name));
}

// The jump into the library's clock, whose work is this: the milliseconds
// since the library's start-up took the time.
void read_elapsed_ms(CpuState& c) {
  recomp::function_entry(c, L::read_elapsed_ms);
  constexpr u32 record_size = 12;
  // The 12-byte record lives on the guest stack. Both fields are read before it is released, and
  // it is released before the return, which needs its address on top.
  c.esp -= record_size;
  const u32 record = c.esp;
  GUEST_CALL_CDECL(c, L::_ftime, return_point(L::read_elapsed_ms, 1), record);
  const u32 seconds = rd32(c, record) - get(c, L::process_start_seconds);
  // The difference may go below zero and wrap, and the sum puts it right. From 100 s 900 ms to 102
  // s 100 ms it is 2 * 1000 - 800 = 1200.
  const u32 milliseconds = u32{rd16(c, record + 4)} - get(c, L::process_start_milliseconds);
  c.esp += record_size;
  leave_with(c, seconds * 1000 + milliseconds);
}

// Uses the same split as the folder names: plain numbers up to 99, then letter and digit, so that
// level 115 is passed on as b and 5.
void format_level_name(CpuState& c) {
  constexpr recomp::Routine self = L::format_level_name;
  recomp::function_entry(c, self);
  const u32 level = signed_level(c);
  if (static_cast<recomp::i32>(level) <= 99) {
    GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 1), L::level_name_text, L::level_name_number_format, level);
  } else {
    const LevelCode code = level_code(c, level);
    GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 2), L::level_name_text, L::level_name_letter_format, code.letter,
                     code.digit);
  }
  recomp::guest_return(c);
}

// Turns the first occurrence of the level's code in the text into 00, in place. It returns the
// address of the change, or 0 when the level is below 100 or the code is not found.
void clear_level_code_in_name(CpuState& c) {
  constexpr recomp::Routine self = L::clear_level_code_in_name;
  recomp::function_entry(c, self);
  const u32 text = stack_argument(c, 1);
  const u32 level = signed_level(c);
  if (static_cast<recomp::i32>(level) < 100) return leave_with(c, 0);
  const LevelCode code = level_code(c, level);
  // The codes use small letters, so the text is lowered first. It stays lowered even when no code
  // is found.
  GUEST_CALL_CDECL(c, L::_strlwr, return_point(self, 1), text);
  GUEST_CALL_CDECL(c, L::strchr, return_point(self, 2), text, code.letter);
  while (const u32 at = c.eax) {
    // The letter alone is not enough, as it may be part of an ordinary word. For b5 in the text
    // bb5, the first b is passed over and the search goes on one character later.
    if (static_cast<recomp::i8>(rd8(c, at + 1)) == static_cast<recomp::i8>('0' + code.digit)) {
      wr8(c, at, '0');
      wr8(c, at + 1, '0');
      return leave_with(c, at);
    }
    GUEST_CALL_CDECL(c, L::strchr, return_point(self, 3), at + 1, code.letter);
    recomp::service_check(c);
  }
  leave_with(c, 0);
}

void global_alloc_and_lock(CpuState& c) {
  constexpr recomp::Routine self = L::global_alloc_and_lock;
  recomp::function_entry(c, self);
  // Flag 0x40 asks for memory filled with zeros. The caller gets the locked address, not the
  // handle, which is why freeing has to look the handle up again.
  GUEST_CALL_IMPORT(c, L::import_GlobalAlloc, return_point(self, 1), 0x40, stack_argument(c, 1));
  GUEST_CALL_IMPORT(c, L::import_GlobalLock, return_point(self, 2), c.eax);
  recomp::guest_return(c);
}

void global_unlock_and_free(CpuState& c) {
  constexpr recomp::Routine self = L::global_unlock_and_free;
  recomp::function_entry(c, self);
  const u32 block = stack_argument(c, 1);
  if (block == 0) return recomp::guest_return(c);
  const u32 global_handle = recomp::import_target(c, L::import_GlobalHandle);  // read once, called twice
  // Windows API functions remove their own arguments, so ESP needs no correction after these
  // calls.
  recomp::push32(c, block);
  GUEST_CALL_INDIRECT(c, global_handle, return_point(self, 1));
  GUEST_CALL_IMPORT(c, L::import_GlobalUnlock, return_point(self, 2), c.eax);
  // The handle from the first lookup was used up by the unlock and not kept, so the address is
  // turned into a handle a second time for the free.
  recomp::push32(c, block);
  GUEST_CALL_INDIRECT(c, global_handle, return_point(self, 3));
  GUEST_CALL_IMPORT(c, L::import_GlobalFree, return_point(self, 4), c.eax);
  recomp::guest_return(c);
}

void alloc_global_block(CpuState& c) {
  recomp::function_entry(c, L::alloc_global_block);
  GUEST_CALL_CDECL(c, L::global_alloc_and_lock, return_point(L::alloc_global_block, 1), stack_argument(c, 1));
  recomp::guest_return(c);
}

void free_global_block(CpuState& c) {
  recomp::function_entry(c, L::free_global_block);
  GUEST_CALL_CDECL(c, L::global_unlock_and_free, return_point(L::free_global_block, 1), stack_argument(c, 1));
  recomp::guest_return(c);
}

namespace {

// BITMAPINFOHEADER fields.
constexpr u32 bi_size = 0, bi_width = 4, bi_height = 8, bi_planes = 12, bi_bit_count = 14, bi_compression = 16,
              bi_size_image = 20, bi_x_pels = 24, bi_y_pels = 28, bi_clr_used = 32, bi_clr_important = 36;
constexpr u32 info_header_size = 40, core_header_size = 12, file_header_size = 14;

// The colour count of a header: biClrUsed when it is set, otherwise a
// palette's worth for up to 8 bits per pixel, otherwise none (16 bits).
u32 colour_count(CpuState& c, u32 header) {
  // The count is cut to 16 bits. Without one, 1, 4 and 8 bits per pixel give 2, 16 and 256
  // colours, and 24 bits give 0.
  if (const u32 used = rd32(c, header + bi_clr_used); used != 0) return used & 0xFFFF;
  const u32 bits = rd16(c, header + bi_bit_count);
  return bits <= 8 ? (1u << bits) & 0xFFFF : 0;
}

}  // namespace

// Returns the handle of a movable block with the info header and the colour table, or 0 on
// failure. On success the file is left positioned at the pixel data, which open_dib_file relies on
// when it reads the pixels.
void read_dib_info(CpuState& c) {
  constexpr recomp::Routine self = L::read_dib_info;
  recomp::function_entry(c, self);
  const u32 handle = stack_argument(c, 1);
  constexpr u32 frame_size = 56;  // the file header (rounded to 16) and the info header
  // Tested before the stack frame is taken, so this exit uses leave_with directly; the later ones
  // must go through the local leave, which releases the frame.
  if (handle == 0xFFFFFFFFu) return leave_with(c, 0);
  c.esp -= frame_size;
  const u32 file_header = c.esp, info = c.esp + 16;
  const auto leave = [&](u32 result) {
    c.esp += frame_size;
    leave_with(c, result);
  };
  u32 site = 1;
  // Numbers the return points in the order of the calls. Where a branch may have skipped a call,
  // site is set by hand so that the following numbers stay fixed.
  const auto at = [&] { return return_point(self, site++); };

  // Moves by 0 from the current position, which only reports it. All later absolute seeks are
  // relative to this start, so the bitmap need not begin at the start of the file.
  GUEST_CALL_IMPORT(c, L::import_llseek, at(), handle, 0, 1);
  const u32 start = c.eax;
  GUEST_CALL_IMPORT(c, L::import_lread, at(), handle, file_header, file_header_size);
  if (c.eax != file_header_size) return leave(0);
  // 0x4D42 is the text BM. Without it the file begins with the info header itself, so the reader
  // goes back to the start, and the zeroed offset turns off the seek to the pixels further down.
  if (rd16(c, file_header) != 0x4D42) {
    wr32(c, file_header + 10, 0);
    GUEST_CALL_IMPORT(c, L::import_llseek, at(), handle, start, 0);
  }
  site = 4;
  GUEST_CALL_IMPORT(c, L::import_lread, at(), handle, info, info_header_size);
  if (c.eax != info_header_size) return leave(0);
  const u32 first_count = colour_count(c, info);
  const u32 size_as_read = rd32(c, info + bi_size);
  if (size_as_read == core_header_size) {
    // The short header has 16-bit fields packed at 4, 6, 8 and 10. All are read before the first
    // write, because the wider fields of the long header lie over them.
    const u32 width = rd16(c, info + 4), height = rd16(c, info + 6), planes = rd16(c, info + 8);
    const u32 bits = rd16(c, info + 10);
    wr32(c, info + bi_size, info_header_size);
    wr32(c, info + bi_width, width);
    wr32(c, info + bi_height, height);
    wr16(c, info + bi_planes, planes);
    wr16(c, info + bi_bit_count, bits);
    for (u32 field : {bi_compression, bi_size_image, bi_x_pels, bi_y_pels}) wr32(c, info + field, 0);
    wr32(c, info + bi_clr_used, 1u << (bits & 31));
    wr32(c, info + bi_clr_important, 1u << (bits & 31));
    // 40 bytes were read but the short header has only 12, so the file goes back by the 28 that
    // belong to what follows.
    GUEST_CALL_IMPORT(c, L::import_llseek, at(), handle, static_cast<u32>(-28), 1);
  }
  if (rd32(c, info + bi_size_image) == 0) {
    // Rows are padded to a multiple of 4 bytes: 10 pixels of 8 bits make 111 >> 3 = 13, rounded
    // down to 12.
    const u32 row = ((rd32(c, info + bi_width) * rd16(c, info + bi_bit_count) + 31) >> 3) & ~3u;
    wr32(c, info + bi_size_image, row * rd32(c, info + bi_height));
  }
  // Stored explicitly, so that the place of the pixels can be worked out from the header alone as
  // header size plus 4 bytes per colour.
  wr32(c, info + bi_clr_used, colour_count(c, info));

  const u32 header_size = rd32(c, info + bi_size);
  site = 6;
  // Flag 2 makes the block movable, so GlobalAlloc gives a handle and the address is valid only
  // while the block is locked.
  GUEST_CALL_IMPORT(c, L::import_GlobalAlloc, at(), 2, header_size + first_count * 4);
  const u32 block = c.eax;
  if (block == 0) return leave(0);
  GUEST_CALL_IMPORT(c, L::import_GlobalLock, at(), block);
  const u32 p = c.eax;
  for (u32 i = 0; i < info_header_size; i += 4) wr32(c, p + i, rd32(c, info + i));
  // Longer headers keep their extra bytes after the first 40: a header of 108 bytes needs 68 more
  // from the file.
  if (const u32 stored_size = rd32(c, p + bi_size); stored_size > info_header_size) {
    GUEST_CALL_IMPORT(c, L::import_lread, at(), handle, p + info_header_size, stored_size - info_header_size);
    if (c.eax != stored_size - info_header_size) {
      // From here on the block exists, so a failed exit has to free it as well.
      GUEST_CALL_IMPORT(c, L::import_GlobalFree, at(), block);
      return leave(0);
    }
  }
  site = 10;
  if (first_count != 0) {
    const u32 table = p + rd32(c, p + bi_size);
    if (size_as_read == core_header_size) {
      GUEST_CALL_IMPORT(c, L::import_lread, at(), handle, table, first_count * 3);
      // The 3-byte entries are widened to 4 bytes in the same memory, from the last to the first.
      // Entry 1 moves from bytes 3-5 to bytes 4-7, which in a forward walk would destroy entry 2,
      // at bytes 6-8, before it was read.
      for (u32 i = first_count; i-- > 0;) {
        const u32 blue = rd8(c, table + 3 * i), green = rd8(c, table + 3 * i + 1), red = rd8(c, table + 3 * i + 2);
        wr8(c, table + 4 * i + 3, 0);
        wr8(c, table + 4 * i + 2, red);
        wr8(c, table + 4 * i + 1, green);
        wr8(c, table + 4 * i, blue);
        recomp::service_check(c);
      }
    } else {
      site = 11;
      GUEST_CALL_IMPORT(c, L::import_lread, at(), handle, table, first_count * 4);
    }
  }
  site = 12;
  // The offset counts from the file header. Without one the seek is left out, and the pixels are
  // taken from where the colour table ended.
  if (const u32 offset = rd32(c, file_header + 10); offset != 0)
    GUEST_CALL_IMPORT(c, L::import_llseek, at(), handle, start + offset, 0);
  site = 13;
  GUEST_CALL_IMPORT(c, L::import_GlobalUnlock, at(), block);
  leave(block);
}

// Takes either the address of a file name or the handle of an open file, and gives the handle of a
// block with header, colours and pixels one after the other, or 0.
void open_dib_file(CpuState& c) {
  constexpr recomp::Routine self = L::open_dib_file;
  recomp::function_entry(c, self);
  const u32 argument = stack_argument(c, 1);
  constexpr u32 frame_size = 136;  // OFSTRUCT
  c.esp -= frame_size;
  const u32 open_record = c.esp;
  const auto leave = [&](u32 result) {
    c.esp += frame_size;
    leave_with(c, result);
  };
  // The two kinds of argument are told apart by the high word: a file handle fits in 16 bits, so 5
  // is a handle and 0x00401000 is an address.
  const bool by_name = (argument >> 16) != 0;
  u32 handle = argument & 0xFFFF;
  if (by_name) {
    GUEST_CALL_IMPORT(c, L::import_OpenFile, return_point(self, 1), argument, open_record, 0);
    handle = c.eax;
  }
  if (handle == 0xFFFFFFFFu) return leave(0);
  GUEST_CALL_CDECL(c, L::read_dib_info, return_point(self, 2), handle);
  const u32 block = c.eax;
  u32 result = 0;
  if (block != 0) {
    GUEST_CALL_IMPORT(c, L::import_GlobalLock, return_point(self, 3), block);
    const u32 p = c.eax;
    // For 10 by 10 pixels of 8 bits this is 40 + 256 * 4 + 120 = 1184 bytes.
    const u32 size = rd32(c, p + bi_size) + rd32(c, p + bi_clr_used) * 4 + rd32(c, p + bi_size_image);
    // The block is unlocked before it grows, because growing may move it. The address p is of no
    // use afterwards, and the new handle is locked for a fresh one.
    GUEST_CALL_IMPORT(c, L::import_GlobalUnlock, return_point(self, 4), block);
    GUEST_CALL_IMPORT(c, L::import_GlobalReAlloc, return_point(self, 5), block, size, 0);
    result = c.eax;
    if (result == 0) {
      // A failed GlobalReAlloc leaves the old block in place, so it must be freed by its old
      // handle.
      GUEST_CALL_IMPORT(c, L::import_GlobalFree, return_point(self, 6), block);
    } else {
      GUEST_CALL_IMPORT(c, L::import_GlobalLock, return_point(self, 7), result);
      const u32 q = c.eax;
      // The pixels go right behind the colour table. The read needs no seek of its own, as
      // read_dib_info left the file at the pixels.
      GUEST_CALL_IMPORT(c, L::import_hread, return_point(self, 8), handle,
                        q + rd32(c, q + bi_size) + rd32(c, q + bi_clr_used) * 4, rd32(c, q + bi_size_image));
    }
  }
  // Only a file opened here is closed; a handle passed in stays open and remains the caller's.
  if (by_name) GUEST_CALL_IMPORT(c, L::import_lclose, return_point(self, 9), handle);
  leave(result);
}

void record_display_mode(CpuState& c) {
  constexpr recomp::Routine self = L::record_display_mode;
  recomp::function_entry(c, self);
  constexpr u32 table_room = 100;  // entries until the next global
  const u32 description = stack_argument(c, 1);
  // In the description the height comes before the width, while the table stores the width first.
  const u32 height = rd32(c, description + 8), width = rd32(c, description + 12);
  const u32 bits = rd32(c, description + 84);
  GUEST_CALL_CDECL(c, L::empty_hook, return_point(self, 1), L::display_mode_text, width, height, bits);
  const u32 n = get(c, L::display_mode_count);
  const u32 last = L::display_mode_table + 12 * (n - 1);
  // The test for n comes first because with an empty table last points before its start. Only the
  // newest entry is compared, so equal modes that do not follow each other are both stored.
  const bool repeat = n != 0 && rd32(c, last) == width && rd32(c, last + 4) == height && rd32(c, last + 8) == bits;
  // Once 100 modes are stored, further ones are dropped and the count stays, but the routine still
  // returns 1.
  if (!repeat && n < table_room) {
    const u32 entry = L::display_mode_table + 12 * n;
    wr32(c, entry, width);
    wr32(c, entry + 4, height);
    wr32(c, entry + 8, bits);
    put(c, L::display_mode_count, n + 1);
  }
  c.eax = 1;
  // Removes its own two arguments, 8 bytes, from the stack, unlike the routines here whose callers
  // do it.
  recomp::guest_return(c, 8);
}

}  // namespace kolv
