/*
 * Turns descriptions of files and blocks into the bytes of a KOLV.PAC archive. Codes, whether
 * given by the test or found by the match search, become a bit stream packed into bytes, and the
 * blocks are chained behind a directory that is filled in as each file's place and size become
 * known. The helpers that make whole files cut the data into blocks that fit the 16-bit block
 * length. Malformed claims are written as given, but a value that its field cannot hold throws.
 */
#include "kolvpac_writer.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace recomp::testing {
namespace {

constexpr std::size_t header_size = 120;
constexpr std::size_t entry_size = 29;
// How many unpacked bytes kolvpac_packed_file puts in one block.
constexpr std::size_t packed_block_output = 65000;

// Lowest bit first: 6 in three bits is appended as 0, 1, 1. A count of zero appends nothing.
void append_bits(std::vector<bool>& bits, u64 value, int count) {
  for (int i = 0; i < count; ++i) bits.push_back((value >> i) & 1);
}

void put_u32(std::vector<u8>& out, std::size_t at, u32 value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<u8>(value >> (8 * i));
}

// Fills the whole field, with spaces after the text; text longer than the field throws instead of
// being cut.
void put_padded(std::vector<u8>& out, std::size_t at, const std::string& text, std::size_t width) {
  if (text.size() > width) throw std::invalid_argument("a KOLV.PAC name field holds at most " + std::to_string(width));
  for (std::size_t i = 0; i < width; ++i) out[at + i] = i < text.size() ? static_cast<u8>(text[i]) : ' ';
}

// The unpacked size of a block, used for the directory's default size. A literal counts 1 and a
// reference its length, so a literal and a reference of length 5 give 6; raw bits count nothing.
u64 bytes_given(const KolvpacBlock& block) {
  if (!block.packed) return block.stored.size();
  u64 total = 0;
  for (const KolvpacCode& code : block.codes) {
    if (std::holds_alternative<KolvpacLiteral>(code)) total += 1;
    if (const auto* reference = std::get_if<KolvpacReference>(&code)) total += reference->length;
  }
  return total;
}

}  // namespace

void append_kolvpac_number(std::vector<bool>& bits, u64 number) {
  // The largest k with 2^k <= number + 1. For 5, number + 1 is 6, so k is 2 and the value is 6 - 4
  // = 2, giving the bits 0 0 1 0 1. For 0, k is 0 and a single one bit is the whole number.
  const int k = std::bit_width(number + 1) - 1;
  if (k > 24) throw std::invalid_argument("a KOLV.PAC number has at most 24 value bits");
  append_bits(bits, 0, k);
  bits.push_back(true);
  append_bits(bits, number + 1 - (u64{1} << k), k);
}

// Each literal or reference begins with a tag bit, 0 for a literal and 1 for a reference.
std::vector<u8> encode_kolvpac_codes(const std::vector<KolvpacCode>& codes) {
  std::vector<bool> bits(3, false);  // bits 0 to 2 of the first byte are not used
  for (const KolvpacCode& code : codes) {
    if (const auto* literal = std::get_if<KolvpacLiteral>(&code)) {
      bits.push_back(false);
      append_bits(bits, literal->byte, 8);
    } else if (const auto* reference = std::get_if<KolvpacReference>(&code)) {
      bits.push_back(true);
      // The number 0 marks the short form. The long form never produces it, as its length number
      // is at least 1, so a reader can tell the two apart.
      if (reference->length == 2) {
        if (reference->distance > 255) throw std::invalid_argument("a reference of length 2 reaches back 255 at most");
        append_kolvpac_number(bits, 0);
        append_bits(bits, reference->distance, 8);
      } else {
        if (reference->length < 2) throw std::invalid_argument("a reference copies 2 bytes at least");
        append_kolvpac_number(bits, reference->length - 2);
        // A distance of 1000 is 0x3E8: the number 3, then the low byte 0xE8.
        append_kolvpac_number(bits, reference->distance >> 8);
        append_bits(bits, reference->distance & 0xFF, 8);
      }
    } else {
      // Appended with no tag bit, so the test controls the stream bit by bit.
      const auto& raw = std::get<KolvpacBits>(code);
      append_bits(bits, raw.value, raw.count);
    }
  }
  // Rounds up to whole bytes, with unused high bits left zero. One literal takes 3 + 9 = 12 bits,
  // so two bytes; no codes at all still give one byte.
  std::vector<u8> bytes((bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) bytes[i / 8] |= static_cast<u8>(1u << (i % 8));
  return bytes;
}

std::vector<u8> write_kolvpac_archive(const std::vector<KolvpacFile>& files) {
  // Reserves the directory before any block is appended, so that block offsets are final at once.
  // With two files the first block lands at 120 + 58 = 178.
  std::vector<u8> out(header_size + entry_size * files.size(), 0);
  const std::string banner = "KOLV.PAC written for tests";
  std::copy(banner.begin(), banner.end(), out.begin());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const KolvpacFile& file = files[i];
    const std::size_t at = header_size + entry_size * i;
    u64 size = 0;
    // Taken before the file's blocks are appended, as the default offset in its directory entry.
    const std::size_t first_block = out.size();
    for (std::size_t b = 0; b < file.blocks.size(); ++b) {
      const KolvpacBlock& block = file.blocks[b];
      const std::vector<u8> data = block.packed ? encode_kolvpac_codes(block.codes) : block.stored;
      if (data.size() > 0xFFFF) throw std::invalid_argument("a KOLV.PAC block holds at most 65535 bytes");
      // A given `last` wins, so a chain can end early or lack an end.
      const bool last = block.last.value_or(b + 1 == file.blocks.size());
      out.push_back(0);
      // The bits for last and packed are added to the given flags, so `flags` can set them but not
      // clear them.
      out.push_back(static_cast<u8>(block.flags | (last ? 0x01 : 0) | (block.packed ? 0x08 : 0)));
      // The length is the stored one, low byte first. With four bytes ahead of the data and one
      // behind, a block takes its data size plus 5.
      out.push_back(static_cast<u8>(data.size()));
      out.push_back(static_cast<u8>(data.size() >> 8));
      out.insert(out.end(), data.begin(), data.end());
      out.push_back(0);  // skipped between blocks
      size += bytes_given(block);
    }
    // The entry is filled in by position; the bytes that no field here covers stay zero.
    out[at + 8] = file.kind;
    put_padded(out, at + 9, file.name, 8);
    put_padded(out, at + 17, file.extension, 3);
    put_u32(out, at + 1, file.offset.value_or(static_cast<u32>(first_block)));
    put_u32(out, at + 25, file.size.value_or(static_cast<u32>(size)));
  }
  return out;
}

std::vector<KolvpacCode> compress_kolvpac(std::span<const u8> data, std::size_t start, std::size_t end) {
  // Chains of earlier positions by their first three bytes, newest first.
  constexpr std::size_t no_position = ~std::size_t{0};
  constexpr int chain_limit = 64;
  // head holds the newest position for a key, and previous links each position to the next older
  // one with that key.
  std::vector<std::size_t> head(1 << 16, no_position), previous(data.size(), no_position);
  // Reads three bytes from i on, so callers make sure that i + 3 stays within the data. Different
  // triples can share a key, which is why the search compares the bytes themselves.
  const auto key = [&](std::size_t i) { return (data[i] * 506832829u + data[i + 1] * 2654435761u + data[i + 2]) >> 16 & 0xFFFF; };
  const auto remember = [&](std::size_t i) {
    if (i + 3 > data.size()) return;
    previous[i] = head[key(i)];
    head[key(i)] = i;
  };
  // Enters the earlier data, so that matches can reach back before `start`.
  for (std::size_t i = 0; i < start; ++i) remember(i);

  std::vector<KolvpacCode> codes;
  for (std::size_t i = start; i < end;) {
    std::size_t best_length = 0, best_distance = 0;
    if (i + 3 <= end) {
      int steps = 0;
      // Looks at 64 candidates at most, which bounds the time spent on repetitive data. Newest
      // come first and only a longer match replaces the best, so of equal lengths the nearest
      // wins.
      for (std::size_t j = head[key(i)]; j != no_position && steps < chain_limit; j = previous[j], ++steps) {
        // The match may run past i into the bytes it is producing: "aaaaa" becomes one literal and
        // a reference of length 4 at distance 1.
        std::size_t length = 0;
        while (i + length < end && data[j + length] == data[i + length]) ++length;
        if (length > best_length) best_length = length, best_distance = i - j;
      }
    }
    if (best_length < 3) {  // a pair close by takes the short form
      best_length = 0;
      for (std::size_t d = 1; d <= std::min<std::size_t>(i, 255) && i + 2 <= end; ++d)
        if (data[i - d] == data[i] && data[i - d + 1] == data[i + 1]) {
          best_length = 2, best_distance = d;
          break;
        }
    }
    if (best_length >= 2) {
      codes.push_back(KolvpacReference{best_length, best_distance});
      // Positions are entered only after their search, or one would find itself at distance 0.
      // Those inside the match are entered too, so later matches can begin there.
      for (std::size_t k = 0; k < best_length; ++k) remember(i + k);
      i += best_length;
    } else {
      codes.push_back(KolvpacLiteral{data[i]});
      remember(i++);
    }
  }
  return codes;
}

KolvpacFile kolvpac_stored_file(std::string name, std::string extension, std::span<const u8> data,
                                std::size_t block_size) {
  KolvpacFile file{.name = std::move(name), .extension = std::move(extension)};
  // block_size has to be above zero for the loop to advance. With 65535, 100000 bytes give blocks
  // of 65535 and 34465.
  for (std::size_t at = 0; at < data.size(); at += block_size) {
    const std::size_t count = std::min(block_size, data.size() - at);
    file.blocks.push_back({.stored = std::vector<u8>(data.begin() + at, data.begin() + at + count)});
  }
  // An empty file still gets one block, to carry the last flag.
  if (file.blocks.empty()) file.blocks.push_back({});
  return file;
}

KolvpacFile kolvpac_packed_file(std::string name, std::string extension, std::span<const u8> data) {
  KolvpacFile file{.name = std::move(name), .extension = std::move(extension)};
  for (std::size_t at = 0; at < data.size(); at += packed_block_output) {
    const std::size_t end = std::min(at + packed_block_output, data.size());
    // Gets the whole data and not just this stretch, so references can reach into earlier blocks.
    std::vector<KolvpacCode> codes = compress_kolvpac(data, at, end);
    // Data without matches costs 9 bits a byte: 65000 literals need 73126 bytes, too many for one
    // block.
    if (encode_kolvpac_codes(codes).size() <= 0xFFFF)
      file.blocks.push_back({.packed = true, .codes = std::move(codes)});
    else  // doesn't pack into one block's 65535 bytes: stored as is
      file.blocks.push_back({.stored = std::vector<u8>(data.begin() + at, data.begin() + end)});
  }
  if (file.blocks.empty()) file.blocks.push_back({.packed = true});
  return file;
}

std::vector<u8> write_kolvpac_shared_chain(std::size_t count, std::size_t blocks) {
  KolvpacFile first{.name = "E0", .extension = "DAT"};
  for (std::size_t b = 0; b < blocks; ++b)
    first.blocks.push_back({.packed = true, .codes = {KolvpacLiteral{'x'}, KolvpacReference{64999, 1}}});
  std::vector<KolvpacFile> files{first};
  // Where the first file's blocks land, right behind the directory; it has to agree with the
  // layout in write_kolvpac_archive. Three entries give 120 + 87 = 207.
  const u32 chain = static_cast<u32>(120 + 29 * count);
  // These entries have no blocks of their own, so size and offset must be given; the defaults
  // would be zero and the end of the first file's chain.
  for (std::size_t i = 1; i < count; ++i) {
    files.push_back({.name = "E" + std::to_string(i), .extension = "DAT", .size = static_cast<u32>(blocks * 65000),
                     .offset = chain});
  }
  return write_kolvpac_archive(files);
}

}  // namespace recomp::testing
