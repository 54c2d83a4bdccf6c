// Saving and loading a game: the header, the plain blocks and the pointer
// tables of the saved-game file, through the release's platform file layer,
// with the outcome in the carry flag.
#include <span>

#include "display_driver/driver.h"
#include "host/kernel32/files/guest_paths.h"
#include "saved_games/saved_game_file.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

enum class Io { done, failed, unwound };

inline constexpr u32 no_handle = 0xFFFFFFFFu;

// Adds (or subtracts) the data base to the u32 at each offset, 0 and -1
// included: the plain blocks' pointers have no exceptions.
template <class L>
void shift_plain_pointers(CpuState& c, u32 block, std::span<const u32> offsets, bool add) {
  const u32 base = get(c, L::save_data_base);
  for (const u32 offset : offsets) {
    const u32 v = rd32(c, block + offset);
    wr32(c, block + offset, add ? v + base : v - base);
  }
}

template <class L>
void shift_camera_pointers(CpuState& c, bool add) {
  shift_plain_pointers<L>(c, L::camera_view_block, CAMERA_POINTER_FIELDS, add);
}

inline constexpr u32 POINTER_BLOCK_FIELDS[] = {0, 4, 8, 12};

template <class L>
void shift_pointer_blocks(CpuState& c, bool add) {
  shift_plain_pointers<L>(c, L::saved_pointer_block_41, POINTER_BLOCK_FIELDS, add);
  shift_plain_pointers<L>(c, L::side_pending_region, POINTER_BLOCK_FIELDS, add);
}

// The guest address of a block at this moment.
inline u32 block_address(CpuState& c, const SavedBlock& b) { return b.indirect ? rd32(c, b.address) : b.address; }

// ---------------------------------------------------------------- saving

// Call sites of save_game: the file calls, then one per write of the header
// and the plain blocks, then four per pointer table.
namespace save_site {
enum : u32 { create = 1, close = 2, failure_close = 3, header = 8, plain = 11, tables = 70 };
}

template <class L>
[[nodiscard]] Io write_block(CpuState& c, u32 site, u32 source, u32 size) {
  constexpr recomp::Routine write = L::is_dos ? L::write_open_file_dos : L::write_to_data_file;
  c.ecx = size;
  c.edx = source;
  GUEST_CALL_OR(c, write, return_point(L::save_game, site), Io::unwound);
  return get(c, L::bytes_written) == size ? Io::done : Io::failed;
}

// Closes the file being written; EAX = 0 on success.
template <class L>
[[nodiscard]] bool close_saved_file(CpuState& c, u32 site) {
  const u32 handle = get(c, L::save_file_handle);
  if constexpr (L::is_dos) {
    c.eax = handle;
    return recomp::call_guest(c, L::close_file_dos, return_point(L::save_game, site));
  } else {
    return recomp::call_guest_cdecl(c, L::close_data_file, {handle}, return_point(L::save_game, site));
  }
}

// The header and the plain blocks, with the pointers of blocks 3, 41 and 42
// rebased only for as long as their writes last.
template <class L>
[[nodiscard]] Io write_plain_blocks(CpuState& c, u32 description, u32 first_block) {
  const SavedBlock header[] = {{L::save_format_byte.address, 1},
                               {description, L::save_header_description_size},
                               {L::current_level_number.address, 2}};
  u32 site = save_site::header;
  for (const SavedBlock& b : header) {
    if (first_block != 0) break;
    const Io io = write_block<L>(c, site++, b.address, b.size);
    if (io != Io::done) return io;
  }
  site = save_site::plain + first_block;
  const auto write_list = [&](std::span<const SavedBlock> blocks) {
    for (const SavedBlock& b : blocks) {
      if (b.role == BlockRole::camera) shift_camera_pointers<L>(c, false);
      if (b.role == BlockRole::side_bytes) shift_pointer_blocks<L>(c, false);
      const Io io = write_block<L>(c, site++, block_address(c, b), b.size);
      if (b.role == BlockRole::camera) shift_camera_pointers<L>(c, true);
      // Blocks 41 and 42 are put back after the write of block 42, or at
      // once when a write inside the bracket fails.
      if (b.role == BlockRole::pointers_42 ||
          (io != Io::done && (b.role == BlockRole::side_bytes || b.role == BlockRole::pointers_41)))
        shift_pointer_blocks<L>(c, true);
      if (io != Io::done) return io;
    }
    return Io::done;
  };
  const Io io = write_list(std::span(common_plain_blocks<L>).subspan(first_block));
  if (io != Io::done) return io;
  return write_list(ExtraPlainBlocks<L>::list);
}

// Each table between its two routines: at most one table is in offset form,
// and it is back in pointer form before a failed write is reported.
template <class L>
[[nodiscard]] Io write_pointer_tables(CpuState& c) {
  u32 site = save_site::tables;
  for (const SavedTable& t : saved_tables<L>) {
    GUEST_CALL_OR(c, t.to_offsets, return_point(L::save_game, site), Io::unwound);
    Io io = Io::done;
    for (u32 i = 0; i < t.block_count && io == Io::done; ++i)
      io = write_block<L>(c, site + 1 + i, block_address(c, t.blocks[i]), t.blocks[i].size);
    if (io == Io::unwound) return io;
    GUEST_CALL_OR(c, t.to_pointers, return_point(L::save_game, site + 3), Io::unwound);
    if (io != Io::done) return io;
    site += 4;
  }
  return Io::done;
}

// ---------------------------------------------------------------- loading

namespace load_site {
enum : u32 {
  archive = 1,
  first_wait = 2,
  page_control = 3,
  open = 4,
  length = 5,
  length_back = 6,
  world_record = 7,
  refresh = 8,
  markers = 9,
  first_list = 10,
  byte_list = 11,
  world_settings = 12,
  palette = 13,
  close = 14,
  level_list = 15,
  mouse = 16,
  failure_close = 17,
  failure_mark = 18,
  failure_mouse = 19,
  present = 20,
  header = 24,
  plain = 27,
  tables = 90,
};
}

// One read of `size` bytes to `destination`; the routines keep every
// register, so ECX still holds the count when it is compared.
template <class L>
[[nodiscard]] Io read_block(CpuState& c, u32 site, u32 destination, u32 size) {
  c.ecx = size;
  c.ebx = size;
  c.edx = destination;
  c.eax = get(c, L::slot_file_handle);
  GUEST_CALL_OR(c, L::read_from_data_file, return_point(L::load_game, site), Io::unwound);
  return get(c, L::bytes_read) == c.ecx ? Io::done : Io::failed;
}

// Whether the open file holds the whole game behind its header. A short file
// fails here, before anything but the header has been read, so a failed load
// never leaves a table in offset form or the game half loaded.
template <class L>
[[nodiscard]] Io check_remaining_length(CpuState& c) {
  recomp::push_all_registers(c);
  u32 length = 0;
  bool known = true;
  if constexpr (L::is_dos) {
    // Seek to the end for the length, then back behind the header.
    c.ebx = get(c, L::slot_file_handle);
    c.ecx = 0;
    c.edx = 0;
    c.eax = 0x4202;
    recomp::raise_software_interrupt(c, 0x21);
    known = !c.cf;
    length = (c.edx & 0xFFFF) << 16 | (c.eax & 0xFFFF);
    c.ebx = get(c, L::slot_file_handle);
    c.ecx = 0;
    c.edx = SAVED_GAME_HEADER_SIZE;
    c.eax = 0x4200;
    recomp::raise_software_interrupt(c, 0x21);
    known = known && !c.cf;
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::get_data_file_size, {get(c, L::slot_file_handle)},
                                            return_point(L::load_game, load_site::length)),
                   Io::unwound);
    length = c.eax;
  }
  recomp::pop_all_registers(c);
  if (!known || length < SAVED_GAME_HEADER_SIZE) return Io::failed;
  return length - SAVED_GAME_HEADER_SIZE >= L::saved_game_size_after_header ? Io::done : Io::failed;
}

template <class L>
[[nodiscard]] Io read_header(CpuState& c, u32 description) {
  const SavedBlock header[] = {{L::save_format_byte.address, 1},
                               {description, L::save_header_description_size},
                               {L::current_level_number.address, 2}};
  u32 site = load_site::header;
  for (const SavedBlock& b : header) {
    const Io io = read_block<L>(c, site++, b.address, b.size);
    if (io != Io::done) return io;
  }
  return Io::done;
}

template <class L>
[[nodiscard]] Io read_plain_blocks(CpuState& c) {
  u32 site = load_site::plain;
  const auto read_list = [&](std::span<const SavedBlock> blocks) {
    for (const SavedBlock& b : blocks) {
      u32 destination = block_address(c, b);
      if (b.role == BlockRole::code_text) destination = L::loaded_text_scratch;
      if (b.role == BlockRole::display_flag) destination = L::high_resolution_flag_copy.address;
      if (b.role == BlockRole::level_extra) c.esi = destination;
      const Io io = read_block<L>(c, site++, destination, b.size);
      if (io != Io::done) return io;
      if (b.role == BlockRole::camera) shift_camera_pointers<L>(c, true);
      if (b.role == BlockRole::pointers_42) shift_pointer_blocks<L>(c, true);
    }
    return Io::done;
  };
  const Io io = read_list(common_plain_blocks<L>);
  if (io != Io::done) return io;
  return read_list(ExtraPlainBlocks<L>::list);
}

template <class L>
[[nodiscard]] Io read_pointer_tables(CpuState& c) {
  u32 site = load_site::tables;
  for (const SavedTable& t : saved_tables<L>) {
    for (u32 i = 0; i < t.block_count; ++i) {
      const Io io = read_block<L>(c, site + i, block_address(c, t.blocks[i]), t.blocks[i].size);
      if (io != Io::done) return io;
    }
    GUEST_CALL_OR(c, t.to_pointers, return_point(L::load_game, site + 2), Io::unwound);
    site += 3;
  }
  return Io::done;
}

// Where a run of the loader starts: its entry, or one of the Windows
// copy's further entries, each of which runs the rest of the loader from
// its instruction.
enum class LoadEntry {
  start,
  marker_push,          // the second of the three pushes around the marker table
  marker_pop,           // the third pop after it
  palette_read,         // the call that reads the level's palette
  palette_source,       // the load of the first palette's address
  palette_destination,  // the load of the second palette's address
  word_pair_store,      // the second store of the word-pair copy
};

// What is derived from the loaded level rather than stored, rebuilt while
// the file is still open.
template <class L>
[[nodiscard]] bool rebuild_level_state(CpuState& c, LoadEntry from) {
  constexpr recomp::Routine self = L::load_game;
  constexpr u32 palette_dwords = 192;
  switch (from) {
    case LoadEntry::start:
      recomp::push_all_registers(c);
      GUEST_CALL_OR(c, L::load_world_record, return_point(self, load_site::world_record), false);
      GUEST_GO_ON_OR(call_slot<L>(c, slot::refresh_after_setup, return_point(self, load_site::refresh)), false);
      recomp::push32(c, c.eax);
      [[fallthrough]];
    case LoadEntry::marker_push:
      recomp::push32(c, c.ecx);
      recomp::push32(c, c.edi);
      GUEST_CALL_OR(c, L::reset_marker_table, return_point(self, load_site::markers), false);
      c.edi = recomp::pop32(c);
      c.ecx = recomp::pop32(c);
      [[fallthrough]];
    case LoadEntry::marker_pop:
      c.eax = recomp::pop32(c);
      recomp::push_all_registers(c);
      if constexpr (L::is_dos) {
        c.eax = 0;
        GUEST_CALL_OR(c, L::apply_list_entry, return_point(self, load_site::first_list), false);
        recomp::pop_all_registers(c);
        c.esi = L::saved_byte_list;
        GUEST_CALL_OR(c, L::apply_byte_list, return_point(self, load_site::byte_list), false);
      } else {
        c.eax = get(c, L::current_level_number);
        GUEST_CALL_OR(c, L::apply_level_list, return_point(self, load_site::first_list), false);
        recomp::pop_all_registers(c);
      }
      GUEST_CALL_OR(c, L::apply_world_settings, return_point(self, load_site::world_settings), false);
      [[fallthrough]];
    case LoadEntry::palette_read:
      GUEST_CALL_OR(c, L::read_palette_from_data_file, return_point(self, load_site::palette), false);
      [[fallthrough]];
    case LoadEntry::palette_source:
      c.esi = L::working_palette;
      [[fallthrough]];
    case LoadEntry::palette_destination:
      c.edi = L::game_screen_palette;
      c.ecx = palette_dwords;
      for (; c.ecx != 0; --c.ecx, c.esi += 4, c.edi += 4) wr32(c, c.edi, rd32(c, c.esi));
      put(c, L::event_jump_timer, 0);
      recomp::pop_all_registers(c);
      [[fallthrough]];
    case LoadEntry::word_pair_store:
      break;
  }
  return true;
}

// The four u16 pairs at +64 of plain block 2 into the two word arrays, the
// first words, then the second words, each through AX; `first` = the
// store to start with (AX then holds what the entrant left there).
template <class L>
void copy_word_pairs(CpuState& c, u32 first) {
  constexpr u32 pairs = 4;
  for (u32 store = first; store < 2 * pairs; ++store) {
    const u32 pair = store % pairs, second = store / pairs;
    if (store != first || first == 0) recomp::set_ax(c, rd16(c, L::special_tile_points + 4 * pair + 2 * second));
    wr16(c, (second ? L::word_pair_second_copies : L::word_pair_first_copies) + 2 * pair, recomp::ax(c));
  }
}

// Closes the file being read through its own handle; EAX = 0 on success.
template <class L>
[[nodiscard]] bool close_loaded_file(CpuState& c, u32 site) {
  const u32 handle = get(c, L::slot_file_handle);
  if constexpr (L::is_dos) {
    c.eax = handle;
    return recomp::call_guest(c, L::close_file_dos, return_point(L::load_game, site));
  } else {
    return recomp::call_guest_cdecl(c, L::close_data_file, {handle}, return_point(L::load_game, site));
  }
}

template <class L>
[[nodiscard]] bool init_mouse(CpuState& c, u32 site) {
  constexpr recomp::Routine mouse = L::is_dos ? L::init_mouse_dos : L::init_mouse_for_game_screen;
  return recomp::call_guest(c, mouse, return_point(L::load_game, site));
}

// The failure mark at the foot of the screen, on the other page.
template <class L>
[[nodiscard]] bool draw_failure_mark(CpuState& c) {
  recomp::push_all_registers(c);
  if constexpr (L::is_dos) {
    recomp::push32(c, rd32(c, L::draw_page_segment.address));
    put(c, L::draw_page_segment, get(c, L::shown_page_segment));
  } else {
    recomp::push32(c, get(c, L::draw_target));
    recomp::push32(c, get(c, L::draw_target_second));
    put(c, L::draw_target, get(c, L::draw_target_screen));
  }
  wr8(c, L::failure_mark_text, L::failure_mark_character);
  wr8(c, L::failure_mark_text + 1, 0);
  recomp::set_ax(c, 8);
  recomp::set_bx(c, 190);
  recomp::set_cx(c, 0xFF00);
  c.esi = L::failure_mark_text;
  GUEST_CALL_OR(c, L::draw_text_line_at, return_point(L::load_game, load_site::failure_mark), false);
  if constexpr (L::is_dos) {
    wr32(c, L::draw_page_segment.address, recomp::pop32(c));
  } else {
    put(c, L::draw_target_second, recomp::pop32(c));
    put(c, L::draw_target, recomp::pop32(c));
  }
  recomp::pop_all_registers(c);
  return true;
}

// The first steps, before the file name is chosen.
template <class L>
[[nodiscard]] bool prepare_display_for_load(CpuState& c) {
  constexpr recomp::Routine self = L::load_game;
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::require_data_archive, return_point(self, load_site::archive), false);
    recomp::push32(c, c.eax);
    recomp::push32(c, c.esi);
    put(c, L::display_live_flag, 0);
    c.esp -= 2;
    wr16(c, c.esp, recomp::cx(c));
    recomp::set_cx(c, 3);
    GUEST_CALL_OR(c, L::wait_display_frames, return_point(self, load_site::first_wait), false);
    recomp::set_cx(c, rd16(c, c.esp));
    c.esp += 2;
    constexpr u32 page_control_slot = 20;
    GUEST_GO_ON_OR(call_slot<L>(c, page_control_slot, return_point(self, load_site::page_control)), false);
    put(c, L::pointer_background_saved, 0);
  } else {
    if (get(c, L::game_mode) == 0)
      GUEST_CALL_OR(c, L::ensure_cd_drive_known, return_point(self, load_site::archive), false);
    recomp::push32(c, c.eax);
    recomp::push32(c, c.esi);
    put(c, L::display_live_flag, 0);
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::clear_mouse_flag, return_point(self, load_site::first_wait), false);
    GUEST_CALL_OR(c, L::present_frame_twice, return_point(self, load_site::present), false);
    recomp::pop_all_registers(c);
  }
  c.esi = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  put(c, L::slot_routine_byte, 0);
  return true;
}

// Opens the slot file with every register kept; whether it opened.
template <class L>
[[nodiscard]] Io open_slot_file(CpuState& c, u32 name) {
  recomp::push_all_registers(c);
  put(c, L::slot_file_handle, no_handle);
  u32 handle = 0;
  bool opened = false;
  if constexpr (L::is_dos) {
    c.eax = name;
    c.edx = 0;
    GUEST_CALL_OR(c, L::open_data_file_dos, return_point(L::load_game, load_site::open), Io::unwound);
    handle = recomp::ax(c);
    put(c, L::dos_read_handle, handle);
    opened = static_cast<i16>(handle) >= 0;
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::open_data_file_win, {name, L::saved_game_category},
                                            return_point(L::load_game, load_site::open)),
                   Io::unwound);
    handle = c.eax;
    put(c, L::current_data_file, handle);
    opened = handle != 0;
  }
  recomp::pop_all_registers(c);
  if (!opened) return Io::failed;
  put(c, L::slot_file_handle, handle);
  return Io::done;
}

}  // namespace

namespace {

// Writes the blocks from `first_block` on, the tables, and closes the file.
template <class L>
void finish_save(CpuState& c, u32 description, u32 first_block) {
  Io io = write_plain_blocks<L>(c, description, first_block);
  if (io == Io::done) io = write_pointer_tables<L>(c);
  if (io == Io::unwound) return;
  if (io == Io::failed) {
    // The partly written file stays; the caller removes it.
    if (!close_saved_file<L>(c, save_site::failure_close)) return;
    c.cf = 1;
    return recomp::guest_return(c);
  }
  if (!close_saved_file<L>(c, save_site::close)) return;
  c.cf = c.eax != 0;
  recomp::guest_return(c);
}

}  // namespace

// AL = slot, AH = 1 for the fixed name; ESI = the 40 description bytes.
// CF = 1 when the file could not be written completely and closed.
template <class L>
void save_game(CpuState& c) {
  constexpr recomp::Routine self = L::save_game;
  recomp::function_entry(c, self);
  const u32 description = c.esi;
  const u32 name = recomp::ah(c) == 1 ? L::fixed_save_name : rd32(c, L::save_slot_names + 4u * recomp::al(c));
  put(c, L::save_file_name, name);
  put(c, L::save_file_handle, no_handle);
  u32 handle = 0;
  bool created = false;
  {
    // The saved game is written beside the old file and takes its place
    // when it is closed whole: a full disk leaves the old game as it was.
    const recomp::ReplacingCreates replacing(*c.machine);
    if constexpr (L::is_dos) {
      c.eax = name;
      c.edx = 0;
      GUEST_CALL(c, L::create_file_dos, return_point(self, save_site::create));
      handle = c.eax;
      created = static_cast<i32>(handle) >= 0;
    } else {
      GUEST_CALL_CDECL(c, L::create_data_file_win, return_point(self, save_site::create), name,
                       L::saved_game_category);
      handle = c.eax;
      created = handle != 0;
    }
  }
  if (!created) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  put(c, L::save_file_handle, handle);
  if constexpr (L::is_dos) {
    put(c, L::dos_write_handle, handle);
  } else {
    put(c, L::current_write_stream, handle);
  }
  finish_save<L>(c, description, 0);
}

// The DOS copy's label behind the write of plain block 2: its count is
// compared, and the save goes on at block 3.
void save_game_after_core_globals(CpuState& c) {
  recomp::function_entry(c, Dos::save_game_after_core_globals);
  if (get(c, Dos::bytes_written) != Dos::core_globals_block_size) {
    if (!close_saved_file<Dos>(c, save_site::failure_close)) return;
    c.cf = 1;
    return recomp::guest_return(c);
  }
  constexpr u32 camera_block = 2;
  finish_save<Dos>(c, 0, camera_block);
}

namespace {

// The loader from `from` on.
template <class L>
void run_load_game(CpuState& c, LoadEntry from) {
  constexpr recomp::Routine self = L::load_game;
  // A further entry finds the file open under its handle.
  bool open = from != LoadEntry::start && from != LoadEntry::word_pair_store;
  Io io = Io::done;
  if (from == LoadEntry::start) {
    if (!prepare_display_for_load<L>(c)) return;
    const u32 description = c.esi;
    const u32 names = recomp::ah(c) == 1 ? L::second_slot_names : L::save_slot_names;
    const u32 name = rd32(c, names + 4u * recomp::al(c));
    io = open_slot_file<L>(c, name);
    if (io == Io::done) {
      open = true;
      io = read_header<L>(c, description);
    }
    if (io == Io::done) io = check_remaining_length<L>(c);
    if (io == Io::done) io = read_plain_blocks<L>(c);
    if (io == Io::done) io = read_pointer_tables<L>(c);
  }
  if (io == Io::done && from != LoadEntry::word_pair_store)
    io = rebuild_level_state<L>(c, from) ? Io::done : Io::unwound;
  if (io == Io::done && open) {
    if (!close_loaded_file<L>(c, load_site::close)) return;
    open = false;
    if (c.eax != 0) io = Io::failed;
  }
  if (io == Io::unwound) return;

  if (io == Io::failed) {
    if (open && get(c, L::slot_file_handle) != no_handle && !close_loaded_file<L>(c, load_site::failure_close))
      return;
    if (get(c, L::mark_suppress_byte) == 0 && !draw_failure_mark<L>(c)) return;
    if (!init_mouse<L>(c, load_site::failure_mouse)) return;
    c.cf = 1;
    return recomp::guest_return(c);
  }

  if (from != LoadEntry::word_pair_store) {
    if constexpr (L::is_dos) {
      c.eax = get(c, L::current_level_number);
      GUEST_CALL(c, L::apply_level_list, return_point(self, load_site::level_list));
    }
    put(c, L::start_of_game_refresh_byte, 1);
    put(c, L::start_of_game_level_byte, 255);
  }
  copy_word_pairs<L>(c, from == LoadEntry::word_pair_store ? 1 : 0);
  if (!init_mouse<L>(c, load_site::mouse)) return;
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

// AL = slot, AH = 1 for the second list's names; ESI = the 40-byte buffer
// for the description. CF = 1 when the game could not be loaded.
template <class L>
void load_game(CpuState& c) {
  recomp::function_entry(c, L::load_game);
  run_load_game<L>(c, LoadEntry::start);
}

#define KOLV_LOAD_GAME_ENTRY(name, step)  \
  void name(CpuState& c) {                \
    recomp::function_entry(c, Win::name); \
    run_load_game<Win>(c, step);          \
  }
KOLV_LOAD_GAME_ENTRY(load_game_at_marker_push, LoadEntry::marker_push)
KOLV_LOAD_GAME_ENTRY(load_game_at_marker_pop, LoadEntry::marker_pop)
KOLV_LOAD_GAME_ENTRY(load_game_at_palette_read, LoadEntry::palette_read)
KOLV_LOAD_GAME_ENTRY(load_game_at_palette_source, LoadEntry::palette_source)
KOLV_LOAD_GAME_ENTRY(load_game_at_palette_destination, LoadEntry::palette_destination)
KOLV_LOAD_GAME_ENTRY(load_game_at_word_pair_store, LoadEntry::word_pair_store)
#undef KOLV_LOAD_GAME_ENTRY

KOLV_FOR_BOTH_RELEASES(save_game)
KOLV_FOR_BOTH_RELEASES(load_game)

}  // namespace kolv
