// The data-file layer: every loader's way to its data files, and the
// language data file kept open for its readers.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void open_data_file(CpuState& c);
template <class L> void data_file_in_archives(CpuState& c);
template <class L> void open_language_file(CpuState& c);
template <class L> void seek_data_file(CpuState& c);
template <class L> void select_data_file_handle(CpuState& c);
void select_second_data_file_handle(CpuState& c);  // DOS only
template <class L> void close_data_files(CpuState& c);
template <class L> void reset_marker_table(CpuState& c);

// The name of a language's file in a list of the game's data: the language's
// own name, or the list's last name for every number without one.
template <class L>
u32 language_archive_name(u8 language);
template <class L>
u32 language_data_file_name(u8 language);

// A data-file handle of the layer: 16 bits in the DOS release, a 32-bit
// stream pointer in the Windows release.
template <class L>
u32 read_data_file_handle(CpuState& c, u32 at) {
  return recomp::read_guest_memory(c, at, L::data_file_handle_width);
}
template <class L>
void write_data_file_handle(CpuState& c, u32 at, u32 handle) {
  recomp::write_guest_memory(c, at, L::data_file_handle_width, handle);
}

}  // namespace kolv
