#include "host/script/png_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace recomp {
namespace {

constexpr std::array<u32, 256> crc_table = [] {
  std::array<u32, 256> table{};
  for (u32 n = 0; n < 256; ++n) {
    u32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

// PNG lengths and sizes are four-byte numbers limited to 2^31 - 1.
constexpr u64 png_number_limit = 0x7FFFFFFF;

void put_u32_be(std::vector<u8>& out, u32 value) {
  out.push_back(static_cast<u8>(value >> 24));
  out.push_back(static_cast<u8>(value >> 16));
  out.push_back(static_cast<u8>(value >> 8));
  out.push_back(static_cast<u8>(value));
}

void put_u16_le(std::vector<u8>& out, u16 value) {
  out.push_back(static_cast<u8>(value));
  out.push_back(static_cast<u8>(value >> 8));
}

// Why a picture can't become a PNG file, or nothing when it can. Keeps the
// byte counts below from overflowing and the IDAT length within PNG's limit.
std::optional<std::string> picture_fault(u32 width, u32 height, std::size_t pixel_bytes) {
  if (width == 0 || height == 0) return "the picture has a width or height of 0";
  const std::string size = std::to_string(width) + " × " + std::to_string(height);
  if (width > png_number_limit || height > png_number_limit) return "the picture of " + size + " is too large for PNG";
  // Below 2^64 with width and height below 2^31.
  const u64 filtered = (u64{width} * 3 + 1) * height;
  const u64 blocks = (filtered + png_stored_block_limit - 1) / png_stored_block_limit;
  if (2 + blocks * 5 + filtered + 4 > png_number_limit) return "the picture of " + size + " is too large for PNG";
  if (pixel_bytes != filtered - height)
    return std::to_string(pixel_bytes) + " bytes of pixels don't match a picture of " + size;
  return std::nullopt;
}

// The whole file for a picture that `picture_fault` accepted.
std::vector<u8> encode_png(u32 width, u32 height, std::span<const u8> pixels) {
  const std::size_t row = std::size_t{width} * 3;
  std::vector<u8> filtered;
  filtered.reserve((row + 1) * height);
  for (std::size_t at = 0; at < pixels.size(); at += row) {
    filtered.push_back(0);  // filter type None
    filtered.insert(filtered.end(), pixels.begin() + at, pixels.begin() + at + row);
  }

  const std::vector<std::span<const u8>> blocks = split_png_blocks(filtered);
  std::vector<u8> stream;
  stream.reserve(filtered.size() + blocks.size() * 5 + 6);
  stream.push_back(0x78);  // deflate with a 32 KiB window
  stream.push_back(0x01);  // no preset dictionary; the header's check bits
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const u16 length = static_cast<u16>(blocks[i].size());
    stream.push_back(i + 1 == blocks.size() ? 1 : 0);  // BFINAL on the last; BTYPE 0, stored
    put_u16_le(stream, length);
    put_u16_le(stream, static_cast<u16>(~length));
    stream.insert(stream.end(), blocks[i].begin(), blocks[i].end());
  }
  put_u32_be(stream, png_adler32(filtered));

  std::vector<u8> header;
  put_u32_be(header, width);
  put_u32_be(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, truecolour RGB, deflate, filter set 0, no interlace

  std::vector<u8> file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  file.reserve(8 + 25 + 12 + stream.size() + 12);
  write_png_chunk(file, "IHDR", header);
  write_png_chunk(file, "IDAT", stream);
  write_png_chunk(file, "IEND", {});
  return file;
}

// Creates or truncates `path` and writes `bytes` to it; the system's error
// text when that fails.
std::optional<std::string> write_whole_file(const std::string& path, std::span<const u8> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return std::strerror(errno);
  std::optional<std::string> error;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing more could be written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && !error) error = std::strerror(errno);
  return error;
}

}  // namespace

u32 png_crc32(std::span<const u8> bytes, u32 crc) {
  crc = ~crc;
  for (u8 byte : bytes) crc = crc_table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

u32 png_adler32(std::span<const u8> bytes, u32 adler) {
  constexpr u32 modulus = 65521;
  // The largest run of bytes whose sums can't overflow 32 bits before the
  // modulus is taken.
  constexpr std::size_t run = 5552;
  u32 a = adler & 0xFFFF;
  u32 b = adler >> 16;
  while (!bytes.empty()) {
    const std::size_t n = std::min(bytes.size(), run);
    for (u8 byte : bytes.first(n)) {
      a += byte;
      b += a;
    }
    a %= modulus;
    b %= modulus;
    bytes = bytes.subspan(n);
  }
  return b << 16 | a;
}

void write_png_chunk(std::vector<u8>& out, const char (&type)[5], std::span<const u8> data) {
  const std::span<const u8> type_bytes(reinterpret_cast<const u8*>(type), 4);
  put_u32_be(out, static_cast<u32>(data.size()));
  out.insert(out.end(), type_bytes.begin(), type_bytes.end());
  out.insert(out.end(), data.begin(), data.end());
  put_u32_be(out, png_crc32(data, png_crc32(type_bytes)));
}

std::vector<std::span<const u8>> split_png_blocks(std::span<const u8> bytes) {
  std::vector<std::span<const u8>> pieces;
  for (std::size_t at = 0; at < bytes.size(); at += png_stored_block_limit)
    pieces.push_back(bytes.subspan(at, std::min(png_stored_block_limit, bytes.size() - at)));
  return pieces;
}

void write_png_file(const std::string& path, u32 width, u32 height, std::span<const u8> pixels) {
  std::optional<std::string> error = picture_fault(width, height, pixels.size());
  if (!error) error = write_whole_file(path, encode_png(width, height, pixels));
  if (!error) return;
  const std::string line = "couldn't write " + path + ": " + *error + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace recomp
