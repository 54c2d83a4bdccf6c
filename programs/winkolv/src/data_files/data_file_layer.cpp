// The data-file layer. A data file comes from the main archive, then the
// language archive, then the disk; a file found nowhere stops the game
// through the session code unless the game allows it to be missing. The
// language data file stays open from start-up to shutdown; its readers
// select its handle and seek before each read, because the whole-file
// loader shares the current handle.
#include "data_files/data_file_layer.h"

#include "data_files/archive.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::u64;
using recomp::push32;

// data_file_status values.
constexpr u8 status_language_file = 1;
// Open_data_file sets this after each archive_open call and clears it again unless the result was
// archive_damaged, so the abort routine is entered with 3 still in data_file_status.
constexpr u8 status_archive_read = 3;
constexpr u8 status_found_nowhere = 6;

constexpr u32 archive_category = 3;
constexpr u32 language_file_category = 8;

// Languages count from 1: language 2 gives named[1] when named_languages is at least 2. Language 0
// and numbers above named_languages give `other`. The arrays hold six names, so named_languages
// must not exceed 6.
template <class L>
u32 pick_name(u8 language, const u32 (&named)[6], u32 other) {
  for (u32 k = 1; k <= L::named_languages; ++k)
    if (language == k) return named[k - 1];
  return other;
}

// Asks the platform whether the file (name in EDX, category in EBP) is on
// disk, with all registers saved around the question.
template <class L>
[[nodiscard]] bool disk_file_exists(CpuState& c, u32 call_site, bool& exists) {
  // Taken before the call because EAX and EDX are about to be loaded with the arguments. If the
  // guest call goes elsewhere the function returns false with the registers still pushed, and its
  // caller must then return at once.
  const u32 name = c.edx, category = c.ebp;
  recomp::push_all_registers(c);
  c.eax = name;
  c.edx = category;
  if constexpr (L::is_dos) {
    GUEST_GO_ON_OR(recomp::call_guest(c, L::data_file_exists_dos, recomp::return_point(L::open_data_file, call_site)),
                   false);
    // The answer has to be taken from EAX here, since pop_all_registers below overwrites it. The
    // DOS routine reports a missing file as AX = 0xFFFF, the Windows one as EAX = 0.
    exists = recomp::ax(c) != 0xFFFF;
  } else {
    // The Windows routine takes its arguments on the stack, the name on top, and leaves them
    // there; the 8 bytes are dropped after the call.
    push32(c, category);
    push32(c, name);
    GUEST_GO_ON_OR(recomp::call_guest(c, L::data_file_exists_win, recomp::return_point(L::open_data_file, call_site)),
                   false);
    c.esp += 8;
    exists = c.eax != 0;
  }
  recomp::pop_all_registers(c);
  return true;
}

// A jump, not a call: no return point is given, so the routines that use this return straight
// after it and do nothing more.
template <class L>
void jump_to_data_error(CpuState& c) {
  recomp::enter_guest_function(c, L::abort_on_data_file_error.address);
}

// The flag exists in the Windows layout alone. Each exit of open_data_file that delivers the file
// clears it.
template <class L>
void clear_one_shot(CpuState& c) {
  if constexpr (!L::is_dos) put(c, L::loader_one_shot_flag, 0);
}

// Step 6 of open_data_file: the whole file from disk. EDX = name, EBX =
// destination.
template <class L>
void load_from_disk(CpuState& c) {
  // The category comes from the copy open_data_file stored on entry. The guest_return at the end
  // is open_data_file's own, so both of its saved registers must be off the stack before this
  // runs.
  c.eax = get(c, L::open_data_file_category);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::load_whole_data_file_dos, recomp::return_point(L::open_data_file, 6));
  } else {
    c.ecx = 0xFFFFFFFFu;
    GUEST_CALL(c, L::load_whole_data_file_win, recomp::return_point(L::open_data_file, 6));
  }
  clear_one_shot<L>(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// False means the guest stack went elsewhere and the caller must stop. The DOS branch returns true
// whatever the interrupt reports, so a failed close does not hold up shutdown.
template <class L>
[[nodiscard]] bool close_handle(CpuState& c, u32 handle, u32 call_site) {
  c.ebx = handle;
  if constexpr (L::is_dos) {
    recomp::set_ah(c, 0x3E);
    recomp::raise_software_interrupt(c, 0x21);
    return true;
  } else {
    return recomp::call_guest(c, L::close_file_block, recomp::return_point(L::close_data_files, call_site));
  }
}

}  // namespace

template <class L>
u32 language_archive_name(u8 language) {
  const u32 named[6] = {L::language_archive_names_1, L::language_archive_names_2, L::language_archive_names_3,
                        L::language_archive_names_4, L::language_archive_names_5, L::language_archive_names_6};
  return pick_name<L>(language, named, L::language_archive_names_other);
}

template <class L>
u32 language_data_file_name(u8 language) {
  const u32 named[6] = {L::language_data_file_names_1, L::language_data_file_names_2,
                        L::language_data_file_names_3, L::language_data_file_names_4,
                        L::language_data_file_names_5, L::language_data_file_names_6};
  return pick_name<L>(language, named, L::language_data_file_names_other);
}

// Takes the name in EDX, the destination in EBX and the category in EBP. CF = 0 means the file was
// delivered, CF = 1 that it is missing and may be. A file from an archive also leaves its length
// in data_file_size. With data_from_disk_first set, the disk is asked before the archives as well
// as after them.
template <class L>
void open_data_file(CpuState& c) {
  recomp::function_entry(c, L::open_data_file);
  // EBX goes first and EDX second, so each exit that restores them must pop EDX before EBX.
  push32(c, c.ebx);
  push32(c, c.edx);
  put(c, L::open_data_file_name, c.edx);
  put(c, L::open_data_file_category, c.ebp);

  if (get(c, L::data_from_disk_first) != 0) {
    bool exists = false;
    if (!disk_file_exists<L>(c, 1, exists)) return;
    if (exists) {
      c.edx = pop32(c);
      c.ebx = pop32(c);
      return load_from_disk<L>(c);
    }
  }

  // The main archive, with every register saved around it.
  recomp::push_all_registers(c);
  // The destination is kept in a local because the language archive call below needs it again,
  // after EBX has been given the name.
  const u32 name = c.edx, destination = c.ebx;
  // Archive_open treats an EBX below the entry count as an index, so the name's address must not
  // be below that count, which it limits to 2730. A destination of 0 unpacks nothing and returns
  // the length, which counts as success here.
  c.eax = L::main_archive_name, c.ebx = name, c.ecx = destination, c.edx = archive_category;
  GUEST_CALL(c, L::archive_open, recomp::return_point(L::open_data_file, 2));
  put(c, L::data_file_status, status_archive_read);
  const u32 main_result = c.eax;
  // Damage (-4) alone stops the search. The results -1 to -3 (not opened, no magic, name missing)
  // let it go on to the language archive.
  if (main_result == archive_damaged) {
    recomp::pop_all_registers(c);
    // EDX and EBX already hold their entry values again, so the two saved copies are dropped
    // unread.
    c.esp += 8;
    return jump_to_data_error<L>(c);
  }
  put(c, L::data_file_status, 0);
  // Results are told apart by sign: 0xFFFFFFFD is -3, a failure, while 0 is an empty file that was
  // found.
  if (static_cast<recomp::i32>(main_result) >= 0) {
    put(c, L::data_file_size, main_result);
    recomp::pop_all_registers(c);
    c.edx = pop32(c);
    c.ebx = pop32(c);
    c.cf = 0;
    clear_one_shot<L>(c);
    return recomp::guest_return(c);
  }

  // The language archive: EAX and ECX come back as the call leaves them.
  recomp::pop_all_registers(c);
  c.eax = language_archive_name<L>(get(c, L::game_language));
  // The order matters: EDX still holds the name and must be copied to EBX before the category
  // replaces it.
  c.ebx = c.edx, c.ecx = destination, c.edx = archive_category;
  GUEST_CALL(c, L::archive_open, recomp::return_point(L::open_data_file, 3));
  // Archive_open restores all registers but EAX, so EDX still holds the category here and the name
  // has to come from the stack.
  c.edx = pop32(c);
  put(c, L::data_file_status, status_archive_read);
  if (c.eax == archive_damaged) return jump_to_data_error<L>(c);
  put(c, L::data_file_status, 0);
  if (static_cast<recomp::i32>(c.eax) >= 0) {
    put(c, L::data_file_size, c.eax);
    c.ebx = pop32(c);
    c.cf = 0;
    clear_one_shot<L>(c);
    return recomp::guest_return(c);
  }

  // Neither archive holds it: the disk, asked again.
  c.ebx = pop32(c);
  bool exists = false;
  if (!disk_file_exists<L>(c, 4, exists)) return;
  if (exists) return load_from_disk<L>(c);

  // Set before the test so that the abort routine finds 6 in data_file_status. When the file may
  // be missing, it is cleared again and CF = 1 tells the caller that nothing was loaded.
  put(c, L::data_file_status, status_found_nowhere);
  if (get(c, L::missing_data_file_allowed) == 0) return jump_to_data_error<L>(c);
  put(c, L::data_file_status, 0);
  c.cf = 1;
  recomp::guest_return(c);
}

// CF = 0 when either archive lists the name in EDX. ECX = 0 makes archive_open return the length
// without unpacking, so a bad packed stream goes unnoticed. Unlike open_data_file, this treats a
// damaged main archive like a missing name: -4 there and a length of 0 in the language archive
// still give CF = 0.
template <class L>
void data_file_in_archives(CpuState& c) {
  recomp::function_entry(c, L::data_file_in_archives);
  const u32 name = c.edx;
  recomp::push_all_registers(c);
  c.eax = L::main_archive_name, c.ebx = name, c.ecx = 0, c.edx = archive_category;
  GUEST_CALL(c, L::archive_open, recomp::return_point(L::data_file_in_archives, 1));
  if (static_cast<recomp::i32>(c.eax) < 0) {
    // Popping and pushing again starts the second attempt from the entry registers and leaves one
    // saved set on the stack, so the single pop below fits both paths.
    recomp::pop_all_registers(c);
    recomp::push_all_registers(c);
    c.eax = language_archive_name<L>(get(c, L::game_language));
    c.ebx = name, c.ecx = 0, c.edx = archive_category;
    GUEST_CALL(c, L::archive_open, recomp::return_point(L::data_file_in_archives, 2));
  }
  // Worked out before the pop, which puts the old EAX back.
  const u8 missing = static_cast<recomp::i32>(c.eax) < 0 ? 1 : 0;
  recomp::pop_all_registers(c);
  c.cf = missing;
  recomp::guest_return(c);
}

// Opens the language data file, makes its handle both current and saved, and returns the u16 at
// the start of the file in AX. That leaves the file position at 2.
template <class L>
void open_language_file(CpuState& c) {
  recomp::function_entry(c, L::open_language_file);
  const u32 name = language_data_file_name<L>(get(c, L::game_language));
  recomp::push_all_registers(c);
  c.eax = name;
  c.edx = language_file_category;
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::open_data_file_dos, recomp::return_point(L::open_language_file, 1));
  } else {
    push32(c, language_file_category);
    push32(c, name);
    GUEST_CALL(c, L::open_data_file_win, recomp::return_point(L::open_language_file, 1));
    c.esp += 8;
  }
  write_data_file_handle<L>(c, L::current_data_file_handle, c.eax);
  // Stays in place if the open failed, so the abort routine sees 1; a good handle clears it below.
  put(c, L::data_file_status, status_language_file);
  recomp::pop_all_registers(c);
  const u32 handle = read_data_file_handle<L>(c, L::current_data_file_handle);
  // DOS failure shows in bit 15: 0xFFFF & 0x8000 is nonzero, while a handle such as 5 passes. On
  // Windows a zero handle is the failure.
  if (L::is_dos ? (handle & 0x8000u) != 0 : handle == 0) return jump_to_data_error<L>(c);

  put(c, L::data_file_status, 0);
  write_data_file_handle<L>(c, L::saved_data_file_handle, handle);
  // Zero marks the second handle as not open, which makes close_data_files skip it.
  write_data_file_handle<L>(c, L::second_data_file_handle, 0);
  GUEST_CALL(c, L::select_data_file_handle, recomp::return_point(L::open_language_file, 2));
  c.ecx = 0;
  c.edx = 0;
  GUEST_CALL(c, L::seek_data_file, recomp::return_point(L::open_language_file, 3));
  c.ecx = 2;
  c.edx = L::language_file_entry_count.address;
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::read_open_data_file_dos, recomp::return_point(L::open_language_file, 4));
  } else {
    GUEST_CALL(c, L::read_from_data_file, recomp::return_point(L::open_language_file, 4));
  }
  const u16 count = get(c, L::language_file_entry_count);
  put(c, L::language_file_entry_count_copy, count);
  recomp::set_ax(c, count);
  recomp::guest_return(c);
}

// Seeks the current file from its start. On DOS the offset is split over CX and DX: 0x12345 goes
// in as CX = 1, DX = 0x2345. EBX is kept for the caller, EAX is not.
template <class L>
void seek_data_file(CpuState& c) {
  recomp::function_entry(c, L::seek_data_file);
  const u32 ebx = c.ebx;
  c.ebx = read_data_file_handle<L>(c, L::current_data_file_handle);
  if constexpr (L::is_dos) {
    recomp::set_ax(c, 0x4200);
    recomp::raise_software_interrupt(c, 0x21);
  } else {
    c.eax = 0;
    GUEST_CALL(c, L::seek_file_block, recomp::return_point(L::seek_data_file, 1));
  }
  c.ebx = ebx;
  recomp::guest_return(c);
}

// Must follow open_language_file, which fills the saved handle copied here.
template <class L>
void select_data_file_handle(CpuState& c) {
  recomp::function_entry(c, L::select_data_file_handle);
  write_data_file_handle<L>(c, L::current_data_file_handle, read_data_file_handle<L>(c, L::saved_data_file_handle));
  recomp::guest_return(c);
}

void select_second_data_file_handle(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::select_second_data_file_handle);
  write_data_file_handle<L>(c, L::current_data_file_handle, read_data_file_handle<L>(c, L::second_data_file_handle));
  recomp::guest_return(c);
}

template <class L>
void close_data_files(CpuState& c) {
  recomp::function_entry(c, L::close_data_files);
  if (const u32 saved = read_data_file_handle<L>(c, L::saved_data_file_handle); saved != 0)
    if (!close_handle<L>(c, saved, 1)) return;
  if (const u32 second = read_data_file_handle<L>(c, L::second_data_file_handle); second != 0)
    if (!close_handle<L>(c, second, 2)) return;
  recomp::guest_return(c);
}

// Only the value 1 in marker_table_keep preserves the table; then nothing is changed, the
// registers and marker_reset_target included.
template <class L>
void reset_marker_table(CpuState& c) {
  recomp::function_entry(c, L::reset_marker_table);
  if (get(c, L::marker_table_keep) == 1) return recomp::guest_return(c);
  GUEST_CALL(c, L::reset_marker_entries, recomp::return_point(L::reset_marker_table, 1));
  recomp::fill_guest(c, L::marker_table, 0xFF, u64{L::marker_table_dwords} * 4);
  // EAX, ECX and EDI get the values a finished forward REP STOSD would leave: the fill pattern, a
  // zero count and the address just past the table.
  c.eax = 0xFFFFFFFFu;
  c.ecx = 0;
  c.edi = L::marker_table + L::marker_table_dwords * 4;
  put(c, L::marker_reset_target, get(c, L::marker_reset_source));
  recomp::guest_return(c);
}

// The template bodies are in this source file, so other sources can link only to the layouts
// instantiated here.
template u32 language_archive_name<Dos>(u8);
template u32 language_archive_name<Win>(u8);
template u32 language_data_file_name<Dos>(u8);
template u32 language_data_file_name<Win>(u8);
template void open_data_file<Dos>(CpuState&);
template void open_data_file<Win>(CpuState&);
template void data_file_in_archives<Dos>(CpuState&);
template void data_file_in_archives<Win>(CpuState&);
template void open_language_file<Dos>(CpuState&);
template void open_language_file<Win>(CpuState&);
template void seek_data_file<Dos>(CpuState&);
template void seek_data_file<Win>(CpuState&);
template void select_data_file_handle<Dos>(CpuState&);
template void select_data_file_handle<Win>(CpuState&);
template void close_data_files<Dos>(CpuState&);
template void close_data_files<Win>(CpuState&);
template void reset_marker_table<Dos>(CpuState&);
template void reset_marker_table<Win>(CpuState&);

}  // namespace kolv
