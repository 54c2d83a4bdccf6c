// Data files by category: the open and the existence test, which make the
// priority folder and then the category's folder current and open the bare
// name, asking for the game disc after a critical error; and the whole-file
// transfer with the small services beside it.
#include "dos_library/file_calls.h"
#include "dos_library/program_calls.h"
#include "dos_startup/data_files_dos.h"

namespace kolv {
namespace {

using L = Dos;
using dos_library::file_calls;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace values = dos_data_files;

constexpr u32 failed = 0xFFFFFFFFu;

// The caller's name into the name buffer with the library's text copy; a
// name that doesn't fit is cut at 127 characters and the zero, so the copy
// never runs into the saved name behind the buffer.
[[nodiscard]] bool copy_into_name_buffer(CpuState& c, recomp::Routine self, u32 site, u32 name) {
  u32 length = 0;
  while (length < values::name_buffer_size && rd8(c, name + length) != 0) ++length;
  if (length < values::name_buffer_size) {
    c.eax = L::data_file_name_buffer;
    c.edx = name;
    GUEST_CALL_OR(c, L::strcpy, return_point(self, site), false);
    return true;
  }
  for (u32 i = 0; i + 1 < values::name_buffer_size; ++i) wr8(c, L::data_file_name_buffer + i, rd8(c, name + i));
  wr8(c, L::data_file_name_buffer + values::name_buffer_size - 1, 0);
  return true;
}

// One look in a category's folder: the folder change, then the open of the
// name; EAX is the opener's result. `skip_on_failed_change` leaves EAX = -1
// without an open when the folder change failed (the priority folder's try).
[[nodiscard]] bool look_in_folder(CpuState& c, recomp::Routine self, u32 site, u32 category, u32 name, u32 second,
                                  recomp::Routine opener, bool skip_on_failed_change, u32 failure) {
  c.eax = category;
  GUEST_CALL_OR(c, L::enter_data_folder, return_point(self, site), false);
  if (skip_on_failed_change && c.eax != 0) {
    c.eax = failure;
    return true;
  }
  c.eax = name;
  c.edx = second;
  GUEST_CALL_OR(c, opener, return_point(self, site + 1), false);
  return true;
}

// The priority folder first for categories from 3 on, then the category's
// own; EAX is the result of the last open made (or `failure`).
[[nodiscard]] bool look_up(CpuState& c, recomp::Routine self, u32 name, u32 second, u32 category,
                           recomp::Routine opener, u32 failure, bool close_found) {
  if (static_cast<i32>(category) >= 3) {
    if (!look_in_folder(c, self, 2, values::priority_category, name, second, opener, true, failure)) return false;
    if (c.eax != failure) {
      if (close_found) file_calls().close(c, static_cast<i32>(c.eax));
      return true;
    }
  }
  if (!look_in_folder(c, self, 4, category, name, second, opener, false, failure)) return false;
  if (close_found && c.eax != failure) file_calls().close(c, static_cast<i32>(c.eax));
  return true;
}

void leave_keeping_callee_saved(CpuState& c, const DosKeptRegisters& kept) {
  kept.restore_callee_saved(c);
  recomp::guest_return(c);
}

void open_or_test(CpuState& c, recomp::Routine self, bool close_found) {
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 name = c.eax, category = c.edx;
  if (!copy_into_name_buffer(c, self, 1, name)) return;
  if (!look_up(c, self, name, values::read_binary, category, L::open_file_with_retry, failed, close_found)) return;
  leave_keeping_callee_saved(c, kept);
}

}  // namespace

void open_data_file_dos(CpuState& c) { open_or_test(c, L::open_data_file_dos, false); }

void data_file_exists_dos(CpuState& c) { open_or_test(c, L::data_file_exists_dos, true); }

void data_file_exists_in_category_dos(CpuState& c) {
  constexpr recomp::Routine self = L::data_file_exists_in_category_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 name = c.eax, category = c.edx;
  if (!copy_into_name_buffer(c, self, 1, name)) return;
  if (!look_in_folder(c, self, 2, category, name, values::read_binary, L::open_file_with_retry, false, failed)) return;
  if (c.eax != failed) file_calls().close(c, static_cast<i32>(c.eax));
  leave_keeping_callee_saved(c, kept);
}

void open_data_stream_dos(CpuState& c) {
  constexpr recomp::Routine self = L::open_data_stream_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 name = c.eax, mode = c.edx, category = c.ebx;
  if (!look_up(c, self, name, mode, category, L::open_stream_with_retry, 0, false)) return;
  c.ecx = kept.ecx;
  c.esi = kept.esi;
  c.edi = kept.edi;
  c.ebp = kept.ebp;
  recomp::guest_return(c);
}

namespace {

// The retry loop of the two openers: the open again for as long as the
// failure came with a critical error and the player asks for another try.
template <class Open>
void open_with_retry(CpuState& c, recomp::Routine self, u32 failure, Open open) {
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 name = c.eax, second = c.edx;
  u32 result = failure;
  put(c, L::critical_error_flag, 1);
  while (get(c, L::critical_error_flag) != 0) {
    put(c, L::critical_error_flag, 0);
    result = open(c, name, second);
    if (result != failure) break;
    if (get(c, L::critical_error_flag) == 0) break;
    GUEST_CALL(c, L::prompt_for_game_cd, return_point(self, 1));
    if (c.eax == 0) break;
    recomp::service_check(c);
  }
  c.eax = result;
  leave_keeping_callee_saved(c, kept);
}

}  // namespace

void open_file_with_retry(CpuState& c) {
  open_with_retry(c, L::open_file_with_retry, failed, [](CpuState& c, u32 name, u32 flags) {
    return static_cast<u32>(file_calls().open(c, name, flags, 0));
  });
}

void open_stream_with_retry(CpuState& c) {
  open_with_retry(c, L::open_stream_with_retry, 0,
                  [](CpuState& c, u32 name, u32 mode) { return file_calls().stream_open(c, name, mode); });
}

namespace {

void copy_name_text(CpuState& c, recomp::Routine self, u32 destination, u32 source) {
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  c.eax = destination;
  c.edx = source;
  GUEST_CALL(c, L::strcpy, return_point(self, 1));
  c.eax = destination;
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

}  // namespace

void save_name_buffer(CpuState& c) {
  copy_name_text(c, L::save_name_buffer, L::saved_data_file_name_buffer, L::data_file_name_buffer);
}

void restore_name_buffer(CpuState& c) {
  copy_name_text(c, L::restore_name_buffer, L::data_file_name_buffer, L::saved_data_file_name_buffer);
}

// ---- Whole-file transfer and small services ----

void read_whole_open_file_dos(CpuState& c) {
  recomp::function_entry(c, L::read_whole_open_file_dos);
  const DosKeptRegisters kept(c);
  const i32 handle = static_cast<i32>(c.eax);
  const u32 buffer = c.edx;
  const i32 length = file_calls().file_length(c, handle);
  c.eax = static_cast<u32>(file_calls().read(c, handle, buffer, static_cast<u32>(length)));
  leave_keeping_callee_saved(c, kept);
}

void write_whole_file_dos(CpuState& c) {
  constexpr recomp::Routine self = L::write_whole_file_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 name = c.eax, category = c.edx, buffer = c.ebx, count = c.ecx;
  c.eax = category;
  GUEST_CALL(c, L::enter_data_folder, return_point(self, 1));
  const i32 handle = file_calls().open(c, name, values::write_create_truncate, values::write_permission);
  if (handle == -1) {
    c.eax = failed;
  } else {
    // A write that fails or comes short, or a close that fails, fails the
    // whole file as a create that fails does: the caller isn't told of bytes
    // that aren't on the disk.
    const i32 written = file_calls().write(c, handle, buffer, count);
    const i32 closed = file_calls().close(c, handle);
    c.eax = written != -1 && static_cast<u32>(written) == count && closed == 0 ? count : failed;
  }
  c.esi = kept.esi;
  c.edi = kept.edi;
  c.ebp = kept.ebp;
  recomp::guest_return(c);
}

void find_free_numbered_name(CpuState& c) {
  constexpr recomp::Routine self = L::find_free_numbered_name;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  c.esp -= values::find_record_size;
  const u32 record = c.esp;
  for (u32 counter = 0; counter < values::numbered_name_limit; ++counter) {
    GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 1), L::numbered_name_text, L::numbered_name_format, counter);
    if (file_calls().find_first(c, L::numbered_name_text, 0, record) != 0) break;
    recomp::service_check(c);
  }
  c.esp += values::find_record_size;
  c.eax = L::numbered_name_text;
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void raise_break_signal(CpuState& c) {
  constexpr recomp::Routine self = L::raise_break_signal;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  c.eax = values::break_signal;
  if (!dos_library::program_calls().raise(c, return_point(self, 1))) return;
  kept.restore_all_but_eax(c);
  recomp::guest_return(c);
}

void read_clock_into_edx(CpuState& c) {
  recomp::function_entry(c, L::read_clock_into_edx);
  const DosKeptRegisters kept(c);
  const u32 ticks = file_calls().clock(c);
  kept.restore_all_but_eax(c);
  c.eax = kept.eax;
  c.edx = ticks;
  recomp::guest_return(c);
}

}  // namespace kolv
