// PNG pictures of scripted runs, compressed by libpng.
#pragma once

#include <span>
#include <string>

#include "cpu/types.h"

namespace recomp {

// The largest width and height written: libpng's own limit for the pictures
// it writes.
inline constexpr u32 png_side_limit = 1000000;

// Writes an 8-bit RGB picture (rows of width × 3 bytes, top row first) to
// `path`. The file is written beside it, flushed and renamed over `path`, so
// `path` holds either its earlier file or the whole new one. A picture that
// can't be written (the file can't be created, written or renamed, a width or
// height of 0, pixel bytes that don't match the size, a side beyond
// `png_side_limit`) is reported on standard output as
// "couldn't write {path}: {reason}" and the caller goes on.
void write_png_file(const std::string& path, u32 width, u32 height, std::span<const u8> pixels);

}  // namespace recomp
