// PNG pictures of scripted runs, written without a compression library: the
// image data goes into stored (uncompressed) deflate blocks, so the writer
// only frames it and computes the two checksums.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp {

// A stored deflate block holds at most this many bytes.
inline constexpr std::size_t png_stored_block_limit = 65535;

// CRC-32 as PNG chunks and zlib use it: reflected polynomial 0xEDB88320,
// initial value 0xFFFFFFFF, final complement. `crc` is the result for the
// bytes before these (0 for none).
u32 png_crc32(std::span<const u8> bytes, u32 crc = 0);

// Adler-32 as the zlib trailer uses it (modulus 65,521). `adler` is the result
// for the bytes before these (1 for none).
u32 png_adler32(std::span<const u8> bytes, u32 adler = 1);

// Appends one chunk to `out`: the data length, the type, the data and the
// CRC-32 of type and data together.
void write_png_chunk(std::vector<u8>& out, const char (&type)[5], std::span<const u8> data);

// Cuts `bytes` into consecutive pieces of at most `png_stored_block_limit`
// bytes; only the last may be shorter. No pieces for no bytes.
std::vector<std::span<const u8>> split_png_blocks(std::span<const u8> bytes);

// Writes an 8-bit RGB picture (rows of width × 3 bytes, top row first) to
// `path`, creating or truncating the file. A picture that can't be written
// (the file can't be created or written, a width or height of 0, pixel bytes
// that don't match the size, a size beyond what PNG can hold) is reported on
// standard output as "couldn't write {path}: {reason}" and the caller goes on.
void write_png_file(const std::string& path, u32 width, u32 height, std::span<const u8> pixels);

}  // namespace recomp
