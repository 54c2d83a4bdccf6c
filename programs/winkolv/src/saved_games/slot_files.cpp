#include "saved_games/slot_files.h"

#include <optional>

#include "host/kernel32/files/guest_paths.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::Routine;

constexpr u32 no_handle = 0xFFFFFFFFu;
constexpr u32 description_size = 40;

// The name of slot AL in a list of name pointers. AL is taken whole, as the
// game takes it: slots past the tenth read the words after the list.
u32 slot_name(CpuState& c, u32 names) { return recomp::rd32(c, names + 4 * recomp::al(c)); }

// A DOS file service called with EAX = name and EDX = the path category,
// every register kept around it; gives the AX it returns (nothing when the
// call came back elsewhere).
template <class L>
[[nodiscard]] std::optional<u16> dos_name_call(CpuState& c, Routine callee, u32 name, u32 site, Routine self) {
  recomp::push_all_registers(c);
  c.eax = name;
  c.edx = L::saved_game_category;
  GUEST_CALL_OR(c, callee, return_point(self, site), std::nullopt);
  const u16 result = static_cast<u16>(c.eax);
  recomp::pop_all_registers(c);
  return result;
}

// What a read or write of the slot file gave.
enum class Transfer { whole, short_count, unwound };

// One read of the open slot file, whole when the count read is the count
// asked for.
template <class L>
[[nodiscard]] Transfer read_part(CpuState& c, u32 destination, u32 count, u32 site, Routine self) {
  c.ecx = count;
  c.edx = destination;
  constexpr Routine reader = L::is_dos ? L::read_open_data_file_dos : L::read_from_data_file;
  GUEST_CALL_OR(c, reader, return_point(self, site), Transfer::unwound);
  return get(c, L::bytes_read) == count ? Transfer::whole : Transfer::short_count;
}

template <class L>
[[nodiscard]] Transfer write_part(CpuState& c, u32 source, u32 count, u32 site, Routine self) {
  c.ecx = count;
  c.edx = source;
  constexpr Routine writer = L::is_dos ? L::write_open_file_dos : L::write_to_data_file;
  GUEST_CALL_OR(c, writer, return_point(self, site), Transfer::unwound);
  return get(c, L::bytes_written) == count ? Transfer::whole : Transfer::short_count;
}

// Closes a handle (DOS) or stream (Windows); EAX = 0 when it closed.
template <class L>
[[nodiscard]] bool close_slot_file(CpuState& c, u32 handle, u32 site, Routine self) {
  if constexpr (L::is_dos) {
    c.eax = handle;
    GUEST_CALL_OR(c, L::close_file_dos, return_point(self, site), false);
  } else {
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::close_data_file, {handle}, return_point(self, site)), false);
  }
  return true;
}

enum Site : u32 { exists = 1, open, read_format, read_description, read_level, close, close_on_failure };

template <class L>
void read_slot_header(CpuState& c, Routine self, u32 names) {
  recomp::function_entry(c, self);
  const u32 name = slot_name(c, names);
  const u32 buffer = c.esi;
  put(c, L::slot_file_handle, no_handle);

  const auto fail = [&] {
    const u32 handle = get(c, L::slot_file_handle);
    if (handle != no_handle && !close_slot_file<L>(c, handle, close_on_failure, self)) return;
    c.cf = 1;
    recomp::guest_return(c);
  };

  if constexpr (L::is_dos) {
    const std::optional<u16> found = dos_name_call<L>(c, L::data_file_exists_dos, name, exists, self);
    if (!found) return;
    if (*found == 0xFFFF) return fail();
    const std::optional<u16> handle = dos_name_call<L>(c, L::open_data_file_dos, name, open, self);
    if (!handle) return;
    if (static_cast<i16>(*handle) < 0) return fail();
    put(c, L::dos_read_handle, *handle);
    put(c, L::slot_file_handle, u32{*handle});
  } else {
    GUEST_CALL_CDECL(c, L::data_file_exists_win, return_point(self, exists), name, L::saved_game_category);
    if (c.eax == 0) return fail();
    GUEST_CALL_CDECL(c, L::open_data_file_win, return_point(self, open), name, L::saved_game_category);
    if (c.eax == 0) return fail();
    put(c, L::current_data_file, c.eax);
    put(c, L::slot_file_handle, c.eax);
  }

  const struct {
    u32 destination, count;
    Site site;
  } parts[] = {{L::slot_header_format.address, 1, read_format},
               {buffer, description_size, read_description},
               {L::slot_header_level.address, 2, read_level}};
  for (const auto& part : parts) {
    const Transfer t = read_part<L>(c, part.destination, part.count, part.site, self);
    if (t == Transfer::unwound) return;
    if (t == Transfer::short_count) return fail();
  }

  // The outcome of this close is not looked at.
  if (!close_slot_file<L>(c, get(c, L::slot_file_handle), close, self)) return;
  c.cf = 0;
  recomp::guest_return(c);
}

enum WriteSite : u32 { create = 1, write_format, write_description, write_level, close_written, close_after_failure };

template <class L>
void write_empty_slot(CpuState& c, Routine self, u32 names) {
  recomp::function_entry(c, self);
  put(c, L::save_file_handle, no_handle);
  const u32 name = slot_name(c, names);
  const u32 description = c.esi;

  const auto fail = [&] {
    const u32 handle = get(c, L::save_file_handle);
    if (handle != no_handle && !close_slot_file<L>(c, handle, close_after_failure, self)) return;
    c.cf = 1;
    recomp::guest_return(c);
  };

  {
    // The slot file is written beside the old one and takes its place when
    // it is closed whole: a full disk leaves the old slot as it was.
    const recomp::ReplacingCreates replacing(*c.machine);
    if constexpr (L::is_dos) {
      c.eax = name;
      c.edx = L::saved_game_category;
      GUEST_CALL(c, L::create_file_dos, return_point(self, create));
      if (static_cast<i32>(c.eax) < 0) return fail();
    } else {
      GUEST_CALL_CDECL(c, L::create_data_file_win, return_point(self, create), name, L::saved_game_category);
      if (c.eax == 0) return fail();
    }
  }
  put(c, L::save_file_handle, c.eax);
  if constexpr (L::is_dos) {
    put(c, L::dos_write_handle, static_cast<u16>(c.eax));
  } else {
    put(c, L::current_write_stream, c.eax);
  }

  const struct {
    u32 source, count;
    WriteSite site;
  } parts[] = {{L::empty_slot_marker, 1, write_format},
               {description, description_size, write_description},
               {L::empty_slot_marker, 2, write_level}};
  for (const auto& part : parts) {
    const Transfer t = write_part<L>(c, part.source, part.count, part.site, self);
    if (t == Transfer::unwound) return;
    if (t == Transfer::short_count) return fail();
  }

  if (!close_slot_file<L>(c, get(c, L::save_file_handle), close_written, self)) return;
  // A failed close is not repeated.
  c.cf = c.eax != 0 ? 1 : 0;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void read_save_slot_header(CpuState& c) {
  read_slot_header<L>(c, L::read_save_slot_header, L::save_slot_names);
}

template <class L>
void read_second_slot_header(CpuState& c) {
  read_slot_header<L>(c, L::read_second_slot_header, L::second_slot_names);
}

template <class L>
void write_empty_save_slot(CpuState& c) {
  write_empty_slot<L>(c, L::write_empty_save_slot, L::save_slot_names);
}

void write_empty_second_slot(CpuState& c) {
  write_empty_slot<Dos>(c, Dos::write_empty_second_slot, Dos::second_slot_names);
}

KOLV_FOR_BOTH_RELEASES(read_save_slot_header)
KOLV_FOR_BOTH_RELEASES(read_second_slot_header)
KOLV_FOR_BOTH_RELEASES(write_empty_save_slot)

}  // namespace kolv
