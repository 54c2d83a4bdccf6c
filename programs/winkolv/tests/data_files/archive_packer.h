// A packer for the tests of the data archive: packs bytes into the
// archive's stream form (referring only to window positions the entry wrote
// itself, so the stream unpacks alike after any earlier entry) and builds
// archive files and images from entries.
#pragma once

#include <string>
#include <vector>

#include "layout/layout.h"

namespace kolv::testing {

// Flag bytes with up to eight items each: literals and references
// (two bytes: position low nibble << 4 | length - 2, position >> 4), ended
// by the reference 00 00.
std::vector<u8> pack_stream(const std::vector<u8>& data);

struct ArchiveEntry {
  std::string name;         // up to 16 bytes are stored; shorter names end with a zero
  std::vector<u8> stream;   // the packed stream
  u32 unpacked_length = 0;  // the directory's length field
};

// An entry whose stream packs `data`.
ArchiveEntry packed_entry(const std::string& name, const std::vector<u8>& data);

// The archive file: the streams, the directory, the count and "JMP2".
std::vector<u8> build_archive(const std::vector<ArchiveEntry>& entries);

// The same bytes as an image in memory: the first u32 is the image's length
// and the streams follow it.
std::vector<u8> build_archive_image(const std::vector<ArchiveEntry>& entries);

std::vector<u8> bytes_of(const std::string& text);

}  // namespace kolv::testing
