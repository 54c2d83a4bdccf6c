// The thin file routines of the saved-game and settings code, the mouse
// event routine beside them, and the data-file handle slots: the whole data
// file read through the read slot, block reads and writes through the slots,
// their closes, and the word table read from its data file.
#include "cpu/translated.h"
#include "dos_library/file_calls.h"
#include "dos_startup/data_files_dos.h"

namespace kolv {
namespace {

using L = Dos;
using dos_library::file_calls;
using recomp::rd16;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
namespace values = dos_data_files;

// The event routine's frame below the saved EBP: EAX, EBX, ECX, EDX, ESI and
// EDI from the lowest address.
constexpr u32 mouse_event_frame_size = 24;

}  // namespace

// Takes the name in EAX and the data category in EDX, and returns the create call's result in EAX.
// The category's folder is made current before the create, so a name without a path lands in that
// folder.
void create_data_file_dos(CpuState& c) {
  constexpr recomp::Routine self = L::create_data_file_dos;
  recomp::function_entry(c, self);
  const DosKeptRegisters kept(c);
  const u32 name = c.eax, category = c.edx;
  c.eax = category;
  GUEST_CALL(c, L::enter_data_folder, return_point(self, 1));
  c.eax = static_cast<u32>(file_calls().create(c, name, values::create_permission));
  // EDX is the one kept register that doesn't come back with the caller's value: it leaves holding
  // the create permission.
  c.edx = values::create_permission;
  c.ebx = kept.ebx;
  c.ecx = kept.ecx;
  c.esi = kept.esi;
  c.edi = kept.edi;
  c.ebp = kept.ebp;
  recomp::guest_return(c);
}

// Handle in EAX, buffer in EDX, byte count in EBX. The file call's result replaces the handle in
// EAX.
void write_data_file_dos(CpuState& c) {
  recomp::function_entry(c, L::write_data_file_dos);
  c.eax = static_cast<u32>(file_calls().write(c, static_cast<i32>(c.eax), c.edx, c.ebx));
  recomp::guest_return(c);
}

void read_data_file_dos(CpuState& c) {
  recomp::function_entry(c, L::read_data_file_dos);
  c.eax = static_cast<u32>(file_calls().read(c, static_cast<i32>(c.eax), c.edx, c.ebx));
  recomp::guest_return(c);
}

void close_data_file_dos(CpuState& c) {
  recomp::function_entry(c, L::close_data_file_dos);
  c.eax = static_cast<u32>(file_calls().close(c, static_cast<i32>(c.eax)));
  recomp::guest_return(c);
}

// Entered by the mouse driver with a far call: the return offset above the
// code selector dword.
void mouse_event_routine_dos(CpuState& c) {
  constexpr recomp::Routine self = L::mouse_event_routine_dos;
  recomp::function_entry(c, self);
  recomp::push32(c, c.selectors[recomp::seg_ds]);
  // The driver's DS may be any selector, so the caller's is pushed first and the program's own
  // loaded before a global is touched.
  file_calls().load_data_selector(c);
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= mouse_event_frame_size;
  const u32 frame = c.esp;
  wr32(c, frame, c.eax);
  wr32(c, frame + 4, c.ebx);
  wr32(c, frame + 8, c.ecx);
  wr32(c, frame + 12, c.edx);
  wr32(c, frame + 16, c.esi);
  wr32(c, frame + 20, c.edi);
  // While events are paused the event is dropped: neither the four globals nor the game's mouse
  // state is updated. Otherwise the low words of EAX, EBX, ECX and EDX go out as mask, buttons, x
  // and y before `apply_mouse_event` runs.
  if (get(c, L::mouse_events_paused) == 0) {
    put(c, L::mouse_event_mask, rd16(c, frame));
    put(c, L::mouse_event_buttons, rd16(c, frame + 4));
    put(c, L::mouse_event_x, rd16(c, frame + 8));
    put(c, L::mouse_event_y, rd16(c, frame + 12));
    GUEST_CALL(c, L::apply_mouse_event, return_point(self, 1));
  }
  // Undoes the entry in reverse: the frame goes first, then EBP, then DS. The far return needs ESP
  // back at the offset and selector the driver pushed.
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::load_segment_register(c, recomp::seg_ds, static_cast<u16>(recomp::pop32(c)));
  recomp::far_return(c);
}

// ---- The data-file handle slots ----

void load_whole_data_file_dos(CpuState& c) {
  constexpr recomp::Routine self = L::load_whole_data_file_dos;
  recomp::function_entry(c, self);
  // The open routine takes its two arguments the other way round from this routine's callers.
  std::swap(c.eax, c.edx);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::open_data_file_dos, return_point(self, 1));
  put(c, L::data_file_handle, c.eax);
  recomp::pop_all_registers(c);
  // The handle travels through the slot because the pop above has just overwritten EAX. Only 16
  // bits are kept, so a failed open's -1 reads back as 0xFFFF; bit 15 is set and control goes to
  // the missing-file exit for good.
  const u16 handle = get(c, L::data_file_handle);
  recomp::set_ax(c, handle);
  if ((handle & 0x8000) != 0) return recomp::enter_guest_function(c, L::exit_missing_data_file_dos.address);
  // EBX still holds the caller's destination address, so it has to move to EDX before the handle
  // overwrites it.
  c.edx = c.ebx;
  c.ebx = handle;
  c.eax = c.ebx;
  GUEST_CALL(c, L::read_whole_open_file_dos, return_point(self, 2));
  put(c, L::last_read_count, c.eax);
  GUEST_CALL(c, L::close_file_handle_dos, return_point(self, 3));
  c.cf = 0;
  recomp::guest_return(c);
}

// Takes the buffer in EDX and the count in ECX, and moves the count to EBX where
// `read_data_file_dos` expects it. All registers are put back, so the caller finds the result only
// in `last_read_count`.
void read_open_data_file_dos(CpuState& c) {
  constexpr recomp::Routine self = L::read_open_data_file_dos;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax = get(c, L::data_file_handle);
  c.ebx = c.ecx;
  GUEST_CALL(c, L::read_data_file_dos, return_point(self, 1));
  put(c, L::last_read_count, c.eax);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// DOS function 40h with the caller's count in ECX and buffer in EDX. EAX, a byte count or a DOS
// error code, is saved before the pop wipes it out.
void write_save_file_dos(CpuState& c) {
  recomp::function_entry(c, L::write_save_file_dos);
  recomp::push_all_registers(c);
  c.ebx = get(c, L::write_file_handle);
  recomp::set_ah(c, 0x40);
  recomp::raise_software_interrupt(c, 0x21);
  put(c, L::last_write_result, c.eax);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

namespace {

// Closes the handle in a slot with DOS function 3Eh. Zero means that the slot is empty; clearing
// it after the close makes a second call do nothing instead of closing a handle number DOS may
// have given out again.
void close_slot(CpuState& c, recomp::Routine self, recomp::Global<u16> slot) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.ebx = get(c, slot);
  if (c.ebx != 0) {
    recomp::set_ah(c, 0x3E);
    recomp::raise_software_interrupt(c, 0x21);
    put(c, slot, 0);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

void close_file_handle_dos(CpuState& c) { close_slot(c, L::close_file_handle_dos, L::data_file_handle); }

void close_write_handle_dos(CpuState& c) { close_slot(c, L::close_write_handle_dos, L::write_file_handle); }

// The table's words are stored big-endian in the file and kept divided by 32.
void load_word_table_dos(CpuState& c) {
  constexpr recomp::Routine self = L::load_word_table_dos;
  recomp::function_entry(c, self);
  c.edx = L::word_table_file_name;
  c.ebx = get(c, L::word_table_pointer);
  // The open routine takes the category in EBP, so the caller's EBP waits on the stack during the
  // call.
  recomp::push32(c, c.ebp);
  c.ebp = values::word_table_category;
  GUEST_CALL(c, L::open_data_file, return_point(self, 1));
  c.ebp = recomp::pop32(c);
  // The table is converted in place: both pointers start at its first word and move on together,
  // so a word is read before it is overwritten.
  c.esi = c.edi = get(c, L::word_table_pointer);
  for (c.ecx = values::word_table_words; c.ecx != 0; --c.ecx) {
    const u16 stored = rd16(c, c.esi);
    c.esi += 2;
    // File bytes 12 34 are read as 0x3412 and swapped to 0x1234; shifted right by 5 that gives
    // 0x91 (4660 / 32, rounded down to 145). The inner cast drops the bits the left shift pushes
    // above 16, which would otherwise slide back into the result.
    const u16 word = static_cast<u16>(static_cast<u16>(stored << 8 | stored >> 8) >> 5);
    recomp::set_ax(c, word);
    wr16(c, c.edi, word);
    c.edi += 2;
  }
  recomp::guest_return(c);
}

}  // namespace kolv
