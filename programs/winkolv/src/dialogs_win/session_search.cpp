// The session search of the join dialog: a second thread enumerates the
// chosen connection's sessions again and again into a table of 32 records,
// keeping those that fit the chosen player count, and asks the dialog to
// refresh its list after each search. A cheap checksum over the names tells
// the dialog whether the set of sessions changed.
#include <thread>

#include "dialogs_win/join_dialog.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

constexpr u32 session_search_exit_code = 0xFACE;
constexpr u32 wm_timer_message = 0x113;
constexpr u32 enumeration_timed_out = 1;  // bit 0 of the session callback's flags
namespace session_description {
inline constexpr u32 instance = 8;       // the session's instance GUID
inline constexpr u32 max_players = 40;
inline constexpr u32 session_name = 48;  // address of the session's name
}  // namespace session_description
constexpr u32 short_name_offset = 8;  // in the player's name record

u32 found_record(u32 slot) { return L::found_session_table + session_record_size * slot; }

// The length of the text at `address`, counted no further than `limit`.
u32 bounded_length(CpuState& c, u32 address, u32 limit) {
  u32 length = 0;
  while (length < limit && rd8(c, address + length) != 0) ++length;
  return length;
}

}  // namespace

void copy_session_text(CpuState& c, u32 destination, u32 source, u32 size) {
  const u32 length = source == 0 ? 0 : bounded_length(c, source, size - 1);
  for (u32 i = 0; i < length; ++i) wr8(c, destination + i, rd8(c, source + i));
  wr8(c, destination + length, 0);
}

void append_session_text(CpuState& c, u32 destination, u32 source, u32 size) {
  if (source == 0) return;
  u32 end = bounded_length(c, destination, size - 1);
  for (u32 i = 0; end < size - 1; ++i, ++end) {
    const u8 byte = rd8(c, source + i);
    if (byte == 0) break;
    wr8(c, destination + end, byte);
  }
  wr8(c, destination + end, 0);
}

void stop_session_search(CpuState& c) {
  recomp::function_entry(c, L::stop_session_search);
  put(c, L::session_search_stop, 1);
  put(c, L::session_refresh_pending, 0);
  put(c, L::session_search_thread_handle, 0);
  c.eax = 0;
  recomp::guest_return(c);
}

void store_found_session(CpuState& c) {
  recomp::function_entry(c, L::store_found_session);
  const u32 slot = stack_argument(c, 1), limit = stack_argument(c, 2), description = stack_argument(c, 3);
  if (slot < session_record_count) {  // a slot past the table's end is dropped
    const u32 record = found_record(slot);
    wr32(c, record, limit);
    for (u32 i = 0; i < session_guid_size; ++i)
      wr8(c, record + session_record_guid + i, rd8(c, description + session_description::instance + i));
    copy_session_text(c, record + session_record_name, rd32(c, description + session_description::session_name),
                      session_record_name_size);
    if (slot + 1 < session_record_count) wr32(c, found_record(slot + 1), 0);
  }
  recomp::guest_return(c);
}

void on_session_found(CpuState& c) {
  constexpr recomp::Routine self = L::on_session_found;
  recomp::function_entry(c, self);
  const u32 description = stack_argument(c, 1), flags = stack_argument(c, 3);
  if ((flags & enumeration_timed_out) != 0) {
    c.eax = 0;
    return recomp::guest_return(c, 16);
  }
  const u32 limit = rd32(c, description + session_description::max_players);
  put(c, L::NetworkPlayerCount, limit);
  if (limit == get(c, L::SavedPlayerCount)) {
    GUEST_CALL_CDECL(c, L::store_found_session, return_point(self, 1), get(c, L::found_session_count), limit,
                     description, 0);
    put(c, L::found_session_count, get(c, L::found_session_count) + 1);
  }
  c.eax = 1;
  recomp::guest_return(c, 16);
}

void session_search_thread(CpuState& c) {
  constexpr recomp::Routine self = L::session_search_thread;
  recomp::function_entry(c, self);
  if (get(c, L::session_search_stop) == 0) {
    do {
      put(c, L::found_session_count, 0);
      wr32(c, found_record(0), 0);
      GUEST_CALL_CDECL(c, L::enum_network_sessions, return_point(self, 1), 0, L::on_session_found.address, 0, 0);
      if (c.eax == 0) {
        put(c, L::session_refresh_pending, 1);
        if (get(c, L::session_refresh_skip) == 0) {
          GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 2), get(c, L::session_search_window),
                            wm_timer_message, 0, 0);
          // The dialog clears the pending word as its refresh ends; the stop
          // flag is read once before the wait.
          if (get(c, L::session_refresh_pending) != 0 && get(c, L::session_search_stop) == 0) {
            while (get(c, L::session_refresh_pending) != 0) {
              recomp::service_check(c);
              std::this_thread::yield();
            }
          }
        }
        put(c, L::session_refresh_skip, 0);
      }
      recomp::service_check(c);
    } while (get(c, L::session_search_stop) == 0);
  }
  put(c, L::session_search_stop, 0);
  c.eax = session_search_exit_code;
  recomp::guest_return(c, 4);
}

void on_session_player(CpuState& c) {
  recomp::function_entry(c, L::on_session_player);
  const u32 name_record = stack_argument(c, 3);
  put(c, L::described_session_players, get(c, L::described_session_players) + 1);
  append_session_text(c, L::session_row_text, L::session_player_separator, session_row_text_size);
  if (name_record != 0)
    append_session_text(c, L::session_row_text, rd32(c, name_record + short_name_offset),
                        session_row_text_size);
  c.eax = 1;
  recomp::guest_return(c, 20);
}

void session_table_checksum(CpuState& c) {
  recomp::function_entry(c, L::session_table_checksum);
  u32 sum = 0;
  for (u32 slot = 0; slot < session_record_count; ++slot) {
    const u32 record = found_record(slot);
    if (rd32(c, record) == 0) break;
    // Only the first half of each name counts (rounded up): the bound is
    // the length of the rest of the name, measured from the moving pointer.
    const u32 name = record + session_record_name;
    u32 p = name, i = 0;
    if (rd8(c, p) != 0) {
      do {
        sum += rd8(c, p);
        ++p;
        ++i;
      } while (i < bounded_length(c, p, session_record_name_size - (p - name)));
    }
  }
  c.eax = sum;
  recomp::guest_return(c);
}

void session_table_changed(CpuState& c) {
  constexpr recomp::Routine self = L::session_table_changed;
  recomp::function_entry(c, self);
  if (get(c, L::session_checksum_valid) == 0) {
    GUEST_CALL(c, L::session_table_checksum, return_point(self, 1));
    put(c, L::last_session_checksum, c.eax);
    put(c, L::session_checksum_valid, 1);
    c.eax = 1;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::session_table_checksum, return_point(self, 2));
  const u32 checksum = c.eax;
  const u32 changed = checksum != get(c, L::last_session_checksum) ? 1 : 0;
  put(c, L::last_session_checksum, checksum);
  c.eax = changed;
  recomp::guest_return(c);
}

}  // namespace kolv
