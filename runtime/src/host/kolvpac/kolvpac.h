// KOLV.PAC, the archive on the DOS release's disc that holds game files packed
// into one file. After a disc has been unpacked or copied, its files are
// written out beside it; the disc check reads a build's file from it in memory.
//
// Layout (little-endian): a 120-byte header, then a directory of 29-byte
// entries up to where the first entry's data begins, then each entry's data as
// a chain of blocks. A block is stored as is or packed with an LZ77-style bit
// code: literals and back references, with lengths and distances written as
// variable-length numbers.
//
// The archive comes from the player's disc, so everything in it is checked: a
// size field never drives an allocation beyond what the data can expand to,
// names can't leave the target folder, and symbolic links already in the
// target are never followed.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct KolvpacEntry {
  std::string name;  // UTF-8: "NAME.EXT", "NAME" without an extension, "AUDIO/NAME.EXT" for audio files
  u64 offset = 0;    // of the entry's first block in the archive
  u64 size = 0;      // of the unpacked file
};

// A packed block gives at most this many bytes.
inline constexpr u64 kolvpac_packed_block_limit = 65000;
// Entries claiming more than this are taken as damaged: the disc's files are
// far smaller, and the whole entry is held in memory.
inline constexpr u64 max_kolvpac_entry_size = u64{1} << 30;
// All the entries of one archive together unpack to at most this many bytes.
// The real archive unpacks to far less; a damaged or hostile one whose entries
// share one chain of small packed blocks could otherwise fill the disk.
inline constexpr u64 max_kolvpac_total_size = u64{1} << 30;

// The directory, or nothing when the bytes are not an archive this program can
// read (too short, a directory end out of range, an empty name, or a name or
// extension holding ".", "/", "\" or control characters).
std::optional<std::vector<KolvpacEntry>> parse_kolvpac_directory(std::span<const u8> archive);

// The unpacked bytes, or the text "KOLV.PAC is damaged at " and the entry's name.
using KolvpacEntryBytes = std::variant<std::vector<u8>, std::string>;
KolvpacEntryBytes unpack_kolvpac_entry(std::span<const u8> archive, const KolvpacEntry& entry);

// Whether the entries fit before anything is written: their sizes added up in
// directory order must stay within max_kolvpac_total_size (else "KOLV.PAC is
// damaged at " and the entry that goes past it) and within `free_bytes` (else
// that entry's written_error_text under `folder` with "No space left on
// device"). Nothing when they fit.
std::optional<std::string> check_kolvpac_output(std::span<const KolvpacEntry> entries,
                                                const std::filesystem::path& folder, u64 free_bytes);

// Writes every entry as a file under the folder, replacing files of the same
// name; nothing on success, else the first error's text. The entries are
// checked to fit (check_kolvpac_output, with the free space of the folder's
// file system) before the first is written; entries written before a later
// error stay.
std::optional<std::string> unpack_kolvpac_archive(std::span<const u8> archive, const std::filesystem::path& folder);

// The finishing step of unpacking and copying a disc: expands the folder's
// KOLV.PAC (its top level only, the name in any ASCII case) into the folder.
// Nothing when there is none or the folder can't be listed.
std::optional<std::string> unpack_kolvpac_in_folder(const std::filesystem::path& folder);

// "<path> couldn't be written: <error>".
std::string written_error_text(const std::filesystem::path& path, std::error_code error);

}  // namespace recomp
