// Writes KOLV.PAC archives for tests: the header, the directory and each
// entry's chain of stored and packed blocks, with the packed blocks' codes
// given one by one or found by a small greedy LZ77 search.
//
//   KolvpacFile file{.name = "DRAV", .extension = "EXE"};
//   file.blocks.push_back({.packed = true, .codes = {KolvpacLiteral{'A'}, KolvpacReference{5, 1}}});
//   std::vector<u8> archive = write_kolvpac_archive({file});
//
// Back references take the short form (number 0, 8-bit distance) for length 2
// and the long form (number length - 2, then the distance's high part as a
// number and its low byte) for every other length. Nothing is checked that a
// damaged archive would need: distances, sizes and offsets are written as given.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cpu/types.h"

namespace recomp::testing {

struct KolvpacLiteral {
  u8 byte = 0;
};

struct KolvpacReference {
  u64 length = 2;    // 2 needs a distance below 256
  u64 distance = 1;  // below 2^33 - 256
};

// Raw bits, lowest first, for streams no encoder would write.
struct KolvpacBits {
  u64 value = 0;
  int count = 0;
};

using KolvpacCode = std::variant<KolvpacLiteral, KolvpacReference, KolvpacBits>;

struct KolvpacBlock {
  bool packed = false;
  std::vector<u8> stored = {};           // a stored block's bytes
  std::vector<KolvpacCode> codes = {};   // a packed block's codes
  std::optional<bool> last = {};         // default: set on the entry's final block only
  u8 flags = 0;                          // further flag bits (not used by the format)
};

struct KolvpacFile {
  std::string name;            // ISO 8859-1 bytes, at most 8, padded with spaces
  std::string extension = "";  // at most 3
  u8 kind = 0;                 // 1: an audio file
  std::vector<KolvpacBlock> blocks = {};
  std::optional<u32> size = {};    // default: literals, reference lengths and stored bytes added up
  std::optional<u32> offset = {};  // default: where its blocks land, after the previous file's
};

// A number of the bit code: k zero bits, a one bit, k value bits (lowest
// first) for 2^k - 1 + value. Appended to `bits`, one bool per bit.
void append_kolvpac_number(std::vector<bool>& bits, u64 number);

// A packed block's data: the codes' bits from bit 3 of the first byte on.
std::vector<u8> encode_kolvpac_codes(const std::vector<KolvpacCode>& codes);

std::vector<u8> write_kolvpac_archive(const std::vector<KolvpacFile>& files);

// Codes for data[start, end) with data[0, start) as what was unpacked before:
// a greedy search for the longest earlier match, references of any distance.
std::vector<KolvpacCode> compress_kolvpac(std::span<const u8> data, std::size_t start, std::size_t end);

// A file of stored blocks of at most `block_size` bytes each.
KolvpacFile kolvpac_stored_file(std::string name, std::string extension, std::span<const u8> data,
                                std::size_t block_size = 65535);

// A file of packed blocks, each giving 65000 bytes but the last; a stretch
// that doesn't pack into a block's 65535 bytes is stored instead.
KolvpacFile kolvpac_packed_file(std::string name, std::string extension, std::span<const u8> data);

// An archive of `count` entries ("E0.DAT", "E1.DAT", ...) that all share one
// chain of `blocks` packed blocks, each a literal and one reference giving
// 65,000 bytes: a few hundred bytes claiming count x blocks x 65,000.
std::vector<u8> write_kolvpac_shared_chain(std::size_t count, std::size_t blocks);

}  // namespace recomp::testing
