// The memory module's file routines: a block read from an open file or from
// a module image in memory, a file's size, the whole file loaded into a
// buffer or written from one; and the loader of a linear-executable module's
// objects, pages and fixups, which works in the frame its start set up.
#include "cpu/translated.h"
#include "dos_library/file_calls.h"
#include "dos_startup/data_files_dos.h"

namespace kolv {
namespace {

using L = Dos;
using dos_library::file_calls;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
namespace values = dos_data_files;

// Codes of `file_helper_error`.
constexpr u32 error_no_memory = 2;
constexpr u32 error_open = 3;
constexpr u32 error_create = 4;
// Stands both for a length that get_file_size could not get and for a read in load_whole_file that
// gave fewer bytes than the size.
constexpr u32 error_short_read = 5;
constexpr u32 error_short_write = 6;

// The loader's frame, as offsets from ESP after its prologue.
namespace lx_frame {
// The frame is packed without gaps here: 100 dwords take 0x190 bytes, so a page address at index
// 100 would overwrite the start of the header. The check against `max_pages` in load_page keeps
// the index below that.
inline constexpr u32 page_addresses = 0x000;  // 100 dwords
inline constexpr u32 header = 0x190;          // 172 bytes
// Numbers start at 1, so the first object's base lies at 0x240 and the ninth's at 0x260. A tenth
// would fall on `object_entry` at 0x264, which is where `max_objects` comes from.
inline constexpr u32 object_bases = 0x23C;    // + 4 x object number (1-based)
inline constexpr u32 object_entry = 0x264;    // 24 bytes
inline constexpr u32 page_entry = 0x27C;      // 8 bytes
inline constexpr u32 header_offset = 0x284;
inline constexpr u32 next_fixup_value = 0x288;
inline constexpr u32 fixup_value = 0x28C;
inline constexpr u32 page_table_offset = 0x294;
inline constexpr u32 load_address = 0x298;
inline constexpr u32 object_table_offset = 0x29C;
inline constexpr u32 fixup_table_offset = 0x2A0;
inline constexpr u32 page_counter = 0x2A4;
inline constexpr u32 fixup_source_offset = 0x2AC;
inline constexpr u32 fixup_target_offset = 0x2B0;
inline constexpr u32 fixup_source_type = 0x2B4;
inline constexpr u32 fixup_target_object = 0x2B8;
inline constexpr u32 fixup_target_flags = 0x2BC;
// Three dwords end at 0x2CC, so once they are popped ESP stands on the return address. The
// caller's arguments lie above it.
inline constexpr u32 saved_registers = 0x2C0;  // EBP, EDI, ESI
inline constexpr u32 source_flags = 0x2D4;
inline constexpr u32 module_base = 0x2D8;
inline constexpr u32 max_pages = 100;
inline constexpr u32 max_objects = 9;
inline constexpr u32 header_size = 172;
inline constexpr u32 object_entry_size = 24;
inline constexpr u32 page_entry_size = 8;
}  // namespace lx_frame

// Fields of the module header and of its object and page entries.
namespace lx_header {
inline constexpr u32 module_pages = 0x14;
inline constexpr u32 page_size = 0x28;
inline constexpr u32 page_shift = 0x2C;
inline constexpr u32 object_table = 0x40;
inline constexpr u32 object_count = 0x44;
inline constexpr u32 object_page_table = 0x48;
inline constexpr u32 fixup_page_table = 0x68;
inline constexpr u32 fixup_record_table = 0x6C;
inline constexpr u32 data_pages = 0x80;
inline constexpr u32 object_virtual_size = 0;
inline constexpr u32 object_flags = 8;
inline constexpr u32 object_page_index = 12;
inline constexpr u32 object_page_count = 16;
inline constexpr u32 page_data_offset = 0;
inline constexpr u32 page_data_size = 4;
}  // namespace lx_header

void set_error(CpuState& c, u32 code) { put(c, L::file_helper_error, code); }

}  // namespace

// Bit 0 of `flags` says what `source` is: set, an address in memory with `offset` counted from it;
// clear, the handle of an open file. The caller owns the handle, which stays open.
void read_block_from_source(CpuState& c) {
  constexpr recomp::Routine self = L::read_block_from_source;
  recomp::function_entry(c, self);
  const u32 source = stack_argument(c, 1), offset = stack_argument(c, 2), flags = stack_argument(c, 3),
            destination = stack_argument(c, 4), count = stack_argument(c, 5);
  if ((flags & 1) != 0) {
    // The copy takes its arguments in registers: destination in EAX, source in EDX, count in EBX.
    c.eax = destination;
    c.edx = source + offset;
    c.ebx = count;
    GUEST_CALL(c, L::memcpy, return_point(self, 1));
  } else {
    file_calls().seek(c, static_cast<i32>(source), static_cast<i32>(offset), 0);
    file_calls().read(c, static_cast<i32>(source), destination, count);
  }
  // The result comes from the arguments alone and is the offset just past the block: offset 0x100
  // with count 8 gives 0x108. The module loader uses it as the position of its next read, so EAX
  // must survive until it is stored or passed on.
  c.eax = offset + count;
  recomp::guest_return(c);
}

// Opens the file only to ask for its length and closes it again. A result of 0xFFFFFFFF means
// failure, and `file_helper_error` tells the two causes apart: 3 when the file would not open, 5
// when its length could not be had.
void get_file_size(CpuState& c) {
  recomp::function_entry(c, L::get_file_size);
  const u32 name = stack_argument(c, 1);
  set_error(c, 0);
  const i32 handle = file_calls().open(c, name, values::read_binary, 0);
  if (handle == -1) {
    set_error(c, error_open);
    c.eax = 0xFFFFFFFFu;
    return recomp::guest_return(c);
  }
  const i32 length = file_calls().file_length(c, handle);
  if (length == -1) set_error(c, error_short_read);
  file_calls().close(c, handle);
  c.eax = static_cast<u32>(length);
  recomp::guest_return(c);
}

namespace {

// The buffer back through `release_hook` when the routine allocated it.
[[nodiscard]] bool release_own_buffer(CpuState& c, recomp::Routine self, u32 site, bool allocated, u32 buffer) {
  if (!allocated) return true;
  c.eax = buffer;
  // False means the hook's call did not come back in the ordinary way. The caller then returns at
  // once, without setting a result or restoring registers.
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, get(c, L::release_hook), return_point(self, site)), false);
  return true;
}

}  // namespace

// Gives back the buffer's address in EAX, or 0 with the cause in `file_helper_error`. A buffer
// passed in must have room for the whole file, because no capacity is passed and the size read is
// the file's own. With a buffer of 0 one is taken from `allocation_hook`, and on success it
// belongs to the caller.
void load_whole_file(CpuState& c) {
  constexpr recomp::Routine self = L::load_whole_file;
  recomp::function_entry(c, self);
  const u32 kept_esi = c.esi, kept_edi = c.edi;
  const auto leave = [&](u32 result) {
    c.eax = result;
    c.esi = kept_esi;
    c.edi = kept_edi;
    recomp::guest_return(c);
  };
  const u32 name = stack_argument(c, 1);
  u32 buffer = stack_argument(c, 2);
  set_error(c, 0);
  GUEST_CALL_CDECL(c, L::get_file_size, return_point(self, 1), name);
  const u32 size = c.eax;
  if (size == 0xFFFFFFFFu) {
    // Replaces whatever get_file_size stored, so a length that could not be had is reported here
    // as 3 and not as 5.
    set_error(c, error_open);
    return leave(0);
  }
  // Noted before `buffer` is overwritten below, since afterwards nothing would tell the routine's
  // own block from the caller's, and only its own may be released on failure.
  const bool allocated = buffer == 0;
  if (allocated) {
    c.eax = size;
    GUEST_CALL_INDIRECT(c, get(c, L::allocation_hook), return_point(self, 2));
    buffer = c.eax;
    if (buffer == 0) {
      set_error(c, error_no_memory);
      return leave(0);
    }
  }
  const i32 handle = file_calls().open(c, name, values::read_binary, 0);
  if (handle == -1) {
    // The buffer goes back before the error is stored, so whatever the hook does, the code left
    // for the caller is the one set here.
    if (!release_own_buffer(c, self, 3, allocated, buffer)) return;
    set_error(c, error_open);
    return leave(0);
  }
  // One comparison covers both failures. A read that returns -1 becomes 0xFFFFFFFF, and `size`
  // cannot have that value because it was turned away above.
  if (static_cast<u32>(file_calls().read(c, handle, buffer, size)) != size) {
    file_calls().close(c, handle);
    if (!release_own_buffer(c, self, 4, allocated, buffer)) return;
    set_error(c, error_short_read);
    return leave(0);
  }
  file_calls().close(c, handle);
  leave(buffer);
}

// EAX becomes 1 only after the write has reported all `count` bytes. The buffer stays the caller's
// throughout, and the file is closed on each path that opened it.
void save_whole_file(CpuState& c) {
  recomp::function_entry(c, L::save_whole_file);
  const u32 name = stack_argument(c, 1), buffer = stack_argument(c, 2), count = stack_argument(c, 3);
  set_error(c, 0);
  c.eax = 0;
  const i32 handle = file_calls().open(c, name, values::read_write_create, values::save_permission);
  if (handle == -1) {
    set_error(c, error_create);
    return recomp::guest_return(c);
  }
  const i32 written = file_calls().write(c, handle, buffer, count);
  if (written == -1 || static_cast<u32>(written) != count) {
    // A write that fails outright shares code 4 with a file that could not be created; one that
    // stops early gets 6. With a count of 1000, a result of 600 gives 6 and a result of -1 gives
    // 4. The partly written file is closed but not deleted.
    set_error(c, written == -1 ? error_create : error_short_write);
    file_calls().close(c, handle);
    return recomp::guest_return(c);
  }
  file_calls().close(c, handle);
  c.eax = 1;
  recomp::guest_return(c);
}

// ---- The module loader ----

namespace {

// `failed` is a module the loader refuses, and it still closes the source and returns 0. `unwound`
// is a guest call that did not come back normally, after which neither the stack nor the registers
// may be touched.
enum class LxStep { go_on, failed, unwound };

// Progress through the module lives in the guest's stack frame and not in members of this struct.
// That is what lets load_lx_module_page_step build a fresh loader over the same frame and carry on
// in the middle of the page loop.
struct LxLoader {
  CpuState& c;
  u32 frame;  // ESP after the prologue
  static constexpr recomp::Routine self = L::load_lx_module;

  u32 field(u32 offset) { return rd32(c, frame + offset); }
  void set_field(u32 offset, u32 value) { wr32(c, frame + offset, value); }
  u32 header_field(u32 offset) { return field(lx_frame::header + offset); }
  // The source is not kept in the frame but in ESI, so ESI has to hold it from the first read
  // until the close in `leave`.
  u32 source() { return c.esi; }
  u32 flags() { return field(lx_frame::source_flags); }

  // One read of the source into the frame or the module: EAX = offset + count.
  [[nodiscard]] bool read(u32 site, u32 offset, u32 destination, u32 count) {
    // `site` selects the return point inside load_lx_module for this read. The numbers 0 to 10
    // belong to particular reads, and load_lx_module_page_step uses 2 for the same page-entry read
    // as load_page, so they must not be renumbered on one side alone.
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::read_block_from_source, {source(), offset, flags(), destination, count},
                                            return_point(self, site)),
                   false);
    return true;
  }

  // One page of object `object` (0-based), its entry read at `entry_offset`.
  LxStep load_page(u32 object, u32 page, u32 entry_offset, bool entry_read) {
    if (!entry_read && !read(2, entry_offset, frame + lx_frame::page_entry, lx_frame::page_entry_size))
      return LxStep::unwound;
    // EAX holds the end of the page entry, whether it was read just above or by
    // load_lx_module_page_step before the call. It becomes the next entry's offset: an entry at
    // 0x500 leaves 0x508. Nothing may change EAX before this store.
    set_field(lx_frame::page_table_offset, c.eax);
    u32 load = field(lx_frame::load_address);
    const u32 object_flags = field(lx_frame::object_entry + lx_header::object_flags);
    const u32 base_slot = lx_frame::object_bases + 4 * (object + 1);
    if (page == 0) {
      // Objects that are both readable and writable, apart from the first, start on a 16-byte
      // boundary: 0x1234 moves up to 0x1240, while 0x1240 stays. The base is stored after the
      // rounding, so fixups see the moved address.
      if ((object_flags & 3) == 3 && object != 0 && (load & 15) != 0) load = (load + 15) & ~15u;
      set_field(base_slot, load);
    }
    const u32 counter = field(lx_frame::page_counter);
    // The counter runs on across objects, so the limit is on the pages of the whole module. The
    // test has to come before the store, which would otherwise reach the header.
    if (counter >= lx_frame::max_pages) return LxStep::failed;
    set_field(lx_frame::page_addresses + 4 * counter, load);
    set_field(lx_frame::page_counter, counter + 1);
    const u32 data_size = rd16(c, frame + lx_frame::page_entry + lx_header::page_data_size);
    // What is left of the object's virtual size after the bytes already placed. With a size of
    // 0x1800 and 0x1000 bytes loaded, 0x800 remain, so an entry that offers 0x1000 is cut to
    // 0x800. As no read exceeds the remainder, the subtraction does not wrap from one page to the
    // next.
    const u32 unloaded = field(lx_frame::object_entry + lx_header::object_virtual_size) - (load - field(base_slot));
    const u32 count = unloaded < data_size ? unloaded : data_size;
    // The processor uses only the low five bits of a 32-bit shift count, and in C++ a shift by 32
    // or more is undefined, so the mask is needed.
    const u32 shift = header_field(lx_header::page_shift) & 31;
    // A stored offset of 3 with a shift of 9 gives 0x600, and data pages at 0x2000 make it 0x2600.
    // Unlike the table offsets, this sum leaves out `header_offset`, because the data pages are
    // counted from the start of the source.
    const u32 offset =
        (field(lx_frame::page_entry + lx_header::page_data_offset) << shift) + header_field(lx_header::data_pages);
    set_field(lx_frame::load_address, load);
    if (!read(3, offset, load, count)) return LxStep::unwound;
    // The next page follows directly after the bytes read, with no rounding up to the page size.
    // apply_fixups therefore looks up the recorded address of a page instead of working it out
    // from its number.
    set_field(lx_frame::load_address, load + count);
    return LxStep::go_on;
  }

  // The pages of object `object` (0-based) from `page` on, then the further
  // objects; the object's entry is read when its first page comes.
  LxStep load_objects_from(u32 object, u32 page) {
    const u32 objects = header_field(lx_header::object_count);
    if (objects > lx_frame::max_objects) return LxStep::failed;
    // Only the first object can start at a later page. It then skips the entry's read below and
    // relies on the object entry still in the frame; resetting `page` makes the following objects
    // read their own.
    for (; object < objects; ++object, page = 0) {
      if (page == 0) {
        if (!read(1, field(lx_frame::object_table_offset), frame + lx_frame::object_entry, lx_frame::object_entry_size))
          return LxStep::unwound;
        set_field(lx_frame::object_table_offset, c.eax);
        const u32 index = field(lx_frame::object_entry + lx_header::object_page_index);
        // Page indexes start at 1: index 1 is the table's first entry, and index 5 lies 4 x 8 = 32
        // bytes into it.
        set_field(lx_frame::page_table_offset, field(lx_frame::header_offset) +
                                                   header_field(lx_header::object_page_table) +
                                                   (index - 1) * lx_frame::page_entry_size);
      }
      const u32 pages = field(lx_frame::object_entry + lx_header::object_page_count);
      for (; page < pages; ++page) {
        const LxStep step = load_page(object, page, field(lx_frame::page_table_offset), false);
        if (step != LxStep::go_on) return step;
        recomp::service_check(c);
      }
    }
    return LxStep::go_on;
  }

  // Runs after the objects are loaded, since a fixup may point into an object that comes later
  // than its own page. A page's records reach from its value in the fixup page table to the next
  // page's value, so the table is read one entry past the last page.
  LxStep apply_fixups() {
    const u32 header_offset = field(lx_frame::header_offset);
    const u32 page_size = header_field(lx_header::page_size);
    const u32 module_pages = header_field(lx_header::module_pages);
    if (module_pages > lx_frame::max_pages) return LxStep::failed;
    if (!read(4, header_offset + header_field(lx_header::fixup_page_table), frame + lx_frame::fixup_value, 4))
      return LxStep::unwound;
    set_field(lx_frame::fixup_table_offset, c.eax);
    const u32 records = header_offset + header_field(lx_header::fixup_record_table);
    for (u32 p = 0; p < module_pages; ++p) {
      if (!read(5, field(lx_frame::fixup_table_offset), frame + lx_frame::next_fixup_value, 4)) return LxStep::unwound;
      set_field(lx_frame::fixup_table_offset, c.eax);
      const u32 current = field(lx_frame::fixup_value), next = field(lx_frame::next_fixup_value);
      // The bounds are byte offsets, not counts. A record accepted here takes 1 + 1 + 2 + 1 + 2 =
      // 7 bytes, so page values 0 and 14 enclose two of them.
      for (u32 at = records + current; at < records + next;) {
        if (!read(6, at, frame + lx_frame::fixup_source_type, 1)) return LxStep::unwound;
        if (!read(7, c.eax, frame + lx_frame::fixup_target_flags, 1)) return LxStep::unwound;
        at = c.eax;
        const u8 type = rd8(c, frame + lx_frame::fixup_source_type);
        const u8 target_flags = rd8(c, frame + lx_frame::fixup_target_flags);
        // A record form that the fixed 7-byte layout does not serve ends the whole load. Source
        // type 7 with flags 0 goes on; type 0x27 is refused for bit 0x20, and type 8 because its
        // low three bits are 0.
        if ((type & 7) == 0 || ((target_flags & 4) != 0 && (target_flags & 0x20) == 0) || (type & 0x20) != 0)
          return LxStep::failed;
        if (!read(8, at, frame + lx_frame::fixup_source_offset, 2)) return LxStep::unwound;
        if (!read(9, c.eax, frame + lx_frame::fixup_target_object, 1)) return LxStep::unwound;
        if (!read(10, c.eax, frame + lx_frame::fixup_target_offset, 2)) return LxStep::unwound;
        at = c.eax;
        const u32 source_offset = rd16(c, frame + lx_frame::fixup_source_offset);
        const u32 object = rd8(c, frame + lx_frame::fixup_target_object);
        const u32 target_offset = rd16(c, frame + lx_frame::fixup_target_offset);
        if (object == 0 || object > lx_frame::max_objects) return LxStep::failed;
        // The linear-executable format lists a fixup that straddles two pages under both, with a
        // negative source offset for the second. Read as an unsigned word, -2 is 0xFFFE, above a
        // page size of 0x1000, and is passed over.
        if (source_offset <= page_size) {
          // With object 2 based at 0x50000, a target offset of 0x120 stores 0x50120. The full
          // 32-bit address is written whatever the source type was.
          const u32 value = field(lx_frame::object_bases + 4 * object) + target_offset;
          wr32(c, field(lx_frame::page_addresses + 4 * p) + source_offset, value);
        }
        recomp::service_check(c);
      }
      // The end of this page's records is the start of the next page's, so one table entry is read
      // for each turn.
      set_field(lx_frame::fixup_value, next);
    }
    return LxStep::go_on;
  }

  // The success and failure ways out: the source closed when it is a file,
  // the saved registers popped, the return.
  void leave(bool success) {
    // The close has to precede the pops, because the handle is in ESI and the last pop gives ESI
    // back its value from before the loader.
    if ((flags() & 1) == 0) file_calls().close(c, static_cast<i32>(source()));
    c.eax = success ? field(lx_frame::module_base) : 0;
    c.esp = frame + lx_frame::saved_registers;
    c.ebp = recomp::pop32(c);
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    recomp::guest_return(c);
  }

  void finish(LxStep step) {
    if (step == LxStep::go_on) step = apply_fixups();
    if (step == LxStep::unwound) return;
    leave(step == LxStep::go_on);
  }
};

}  // namespace

// Entered with the prologue already done: ESP is the frame, ESI the source. The header offset,
// load address and page counter must be in the frame beforehand, as they are read here before
// anything stores them.
void load_lx_module(CpuState& c) {
  recomp::function_entry(c, L::load_lx_module);
  LxLoader loader{c, c.esp};
  const u32 header_offset = loader.field(lx_frame::header_offset);
  if (!loader.read(0, header_offset, loader.frame + lx_frame::header, lx_frame::header_size)) return;
  loader.set_field(lx_frame::object_table_offset, header_offset + loader.header_field(lx_header::object_table));
  loader.finish(loader.load_objects_from(0, 0));
}

// Inside the page loop, the count of the page entry's read pushed: the read
// of the entry at ECX, then the rest of the loop for object EDI from page EBP.
void load_lx_module_page_step(CpuState& c) {
  recomp::function_entry(c, L::load_lx_module_page_step);
  // The count already pushed lies below the frame, so the frame starts 4 bytes above ESP.
  LxLoader loader{c, c.esp + 4};
  const u32 destination = c.eax, entry_offset = c.ecx, object = c.edi, page = c.ebp;
  // The call of the entry's read completes with the arguments still to push.
  recomp::push_arguments(c, {loader.source(), entry_offset, loader.flags(), destination});
  GUEST_CALL(c, L::read_block_from_source, return_point(L::load_lx_module, 2));
  // Five dwords come off, the four pushed here and the count that was there on entry, which brings
  // ESP back to the frame.
  c.esp += 20;
  LxStep step = loader.load_page(object, page, entry_offset, true);
  // `page + 1` is not 0, so load_objects_from keeps the object entry already in the frame and goes
  // on with the rest of this object.
  if (step == LxStep::go_on) step = loader.load_objects_from(object, page + 1);
  loader.finish(step);
}

}  // namespace kolv
