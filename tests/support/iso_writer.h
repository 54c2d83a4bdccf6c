// Writes small ISO 9660 images for tests, and turns them into the other
// stored sector layouts with the sheets that point at them.
//
//   IsoImageSpec spec;
//   spec.root = {iso_file("README.TXT;1", "hello"),
//                iso_directory("DATA", {iso_file("MAP.DAT;1", bytes)})};
//   std::vector<u8> iso = write_iso_image(spec);
//   std::vector<u8> bin = to_sector_layout(iso, IsoSectorLayout::raw_mode1_2352);
//
// The image holds the system area, the primary volume descriptor at sector
// 16, the set terminator at 17, then every directory (the root first, depth
// first) and then the files. Each directory begins with its "." and ".."
// records; records never cross a sector boundary, the rest of a sector being
// zero, so a directory with many entries spans several sectors.
//
// Damaged images: any record can claim another extent or size than the truth,
// or take the place and size of another directory (a loop when that is an
// ancestor); identifiers are stored byte for byte as given.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cpu/types.h"

namespace recomp::testing {

struct IsoEntry {
  std::string name;                     // the identifier as stored: "README.TXT;1", "DATA", any bytes
  bool directory = false;
  std::vector<u8> data = {};            // a file's contents
  std::vector<IsoEntry> children = {};  // a directory's entries, in record order
  // What the record claims in place of the truth.
  std::optional<u32> extent = {};
  std::optional<u32> size = {};
  std::optional<std::string> same_as = {};  // take the place and size of this directory ("" the root, "A/B")
  u8 extended_attribute_length = 0;         // added to the extent by readers
};

IsoEntry iso_file(std::string name, std::string_view text);
IsoEntry iso_file(std::string name, std::vector<u8> data);
IsoEntry iso_directory(std::string name, std::vector<IsoEntry> children);

struct IsoImageSpec {
  std::vector<IsoEntry> root;
  u32 padding_sectors = 0;  // zero sectors after the last file
};

// Where each directory and file landed, by its path of stored names ("" the
// root): first sector and size in bytes.
using IsoLayout = std::map<std::string, std::pair<u32, u32>>;

std::vector<u8> write_iso_image(const IsoImageSpec& spec, IsoLayout* layout = nullptr);

enum class IsoSectorLayout {
  plain_2048,            // 2048 bytes a sector, nothing else
  raw_mode1_2352,        // sync, address, mode 1; data at 16; error codes after
  raw_mode2_form1_2352,  // sync, address, mode 2, subheader; data at 24
  mode2_form1_2336,      // subheader; data at 8; no sync or address
};

// The image of 2048-byte sectors in another stored layout. Sync, header and
// subheader are filled in as on a real disc; the error-code bytes after the
// data are a filler pattern, which readers must not take for data.
std::vector<u8> to_sector_layout(std::span<const u8> iso, IsoSectorLayout layout);

// A CUE sheet for one data track in the file `data_file_name` (quoted).
std::string cue_sheet_text(std::string_view data_file_name, IsoSectorLayout layout);
// A CloneCD control file for one data track of `sectors` sectors.
std::string ccd_sheet_text(u32 sectors);

void write_test_file(const std::filesystem::path& path, std::span<const u8> bytes);
void write_test_file(const std::filesystem::path& path, std::string_view text);

}  // namespace recomp::testing
