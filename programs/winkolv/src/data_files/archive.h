// The data archive: a file of packed entries with its directory and the
// magic "JMP2" at its end, and the unpacker of its entries.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The archive's magic, the last four bytes of the file read as a u32.
inline constexpr u32 archive_magic = 0x32504D4Au;  // "JMP2"
// archive_open's and archive_read_file's results below 0.
inline constexpr u32 archive_not_opened = 0xFFFFFFFFu;   // -1
inline constexpr u32 archive_no_magic = 0xFFFFFFFEu;     // -2
inline constexpr u32 archive_name_missing = 0xFFFFFFFDu;  // -3
inline constexpr u32 archive_damaged = 0xFFFFFFFCu;      // -4

template <class L> void archive_open(CpuState& c);
template <class L> void archive_fill_buffer(CpuState& c);
template <class L> void to_upper_char(CpuState& c);
void archive_read_file(CpuState& c);  // DOS only

}  // namespace kolv
