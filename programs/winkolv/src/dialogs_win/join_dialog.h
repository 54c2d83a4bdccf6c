// The join-session dialog (template 161) and the session search that runs
// beside it: the list view of the found sessions, the search thread, its
// enumeration callbacks and the found-session table.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The dialog procedure, its entry after the failed start's EndDialog, and
// its list-view routines.
void join_session_dialog_proc(CpuState& c);
void join_session_dialog_after_end(CpuState& c);
void set_up_session_list(CpuState& c);
void set_up_session_list_images(CpuState& c);
void insert_list_view_column(CpuState& c);
void add_session_list_item(CpuState& c);
void clear_session_list(CpuState& c);
void mark_first_comma(CpuState& c);

// The session search.
void session_search_thread(CpuState& c);
void on_session_found(CpuState& c);
void store_found_session(CpuState& c);
void on_session_player(CpuState& c);
void stop_session_search(CpuState& c);
void session_table_checksum(CpuState& c);
void session_table_changed(CpuState& c);

// The found-session table and the dialog's listed copy share one record
// shape: 75 bytes, the player limit first (0 ends the table), the name at
// +8 (51 bytes with its zero) and, in the found table, the instance GUID
// at +59.
inline constexpr u32 session_record_size = 75;
inline constexpr u32 session_record_count = 32;
inline constexpr u32 session_record_name = 8;
inline constexpr u32 session_record_name_size = 51;
inline constexpr u32 session_record_guid = 59;
inline constexpr u32 session_guid_size = 16;
// The text of the row being built at `session_row_text`.
inline constexpr u32 session_row_text_size = 512;

// Copies the zero-terminated text at `source` to `destination`, cut to
// `size` - 1 bytes and its zero; a source of 0 copies an empty text.
void copy_session_text(CpuState& c, u32 destination, u32 source, u32 size);
// Appends the text at `source` to the text at `destination`, the whole
// kept within `size` bytes with its zero; a source of 0 appends nothing.
void append_session_text(CpuState& c, u32 destination, u32 source, u32 size);

}  // namespace kolv
