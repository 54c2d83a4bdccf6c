// The ISO 9660 file tree of an image: the primary volume descriptor's root
// directory walked depth first. Joliet and Rock Ridge names are not read.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "cpu/types.h"
#include "disc_image.h"

namespace recomp {

// One file on the disc.
struct DiscFileEntry {
  std::string path;  // from the root, "/" between components, as the disc spells them (ISO 8859-1 as UTF-8)
  u64 extent = 0;    // first logical sector of the data
  u64 size = 0;      // length in bytes
};

// Bounds of the walk, so that a damaged or hostile image costs little: no
// directory larger than this is read; the walk stops after this many records,
// this many directory bytes or this many bytes of listed paths in all; and
// directories below this depth are left out. A real CD stays far below them.
inline constexpr u64 max_disc_directory_bytes = u64{4} << 20;
inline constexpr u64 max_disc_directory_bytes_total = u64{64} << 20;
inline constexpr std::size_t max_disc_records = 200'000;
inline constexpr std::size_t max_disc_listing_path_bytes = std::size_t{32} << 20;
inline constexpr int max_disc_directory_depth = 16;

// (first sector, size) of a directory record of at least 34 bytes: the
// extent's location plus the extended attribute record's length, and the data
// length.
std::pair<u64, u64> parse_directory_record(std::span<const u8> record);

// The files of the image in walk order: depth first, each directory's records
// in the order they are stored. "." and "..", names that are empty or hold
// "/", "\", ":" or control characters, and directories that lead back to one
// of their ancestors are skipped; so are records cut short. Empty when the
// volume descriptor can't be read; a damaged image gives a shorter list.
std::vector<DiscFileEntry> list_disc_files(const DiscImage& image);

// The file's bytes: `read_disc_bytes` over its extent and size.
DiscBytes read_disc_file(const DiscImage& image, const DiscFileEntry& entry);

// A directory record's identifier as a path component: the version (";" on)
// cut off, trailing dots removed, ISO 8859-1 turned into UTF-8. Empty when the
// name is unusable.
std::string disc_name_component(std::span<const u8> identifier);

}  // namespace recomp
