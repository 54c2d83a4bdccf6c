// Feeds arbitrary bytes to the CUE sheet reader as the player's sheet would
// come: the bytes before the first zero byte are the sheet, written to disk
// and opened; when it names a plain file, that file is made beside it, 32 KiB
// of zeros followed by the bytes after the zero byte (so sector 16 of a plain
// image is the fuzzer's). Checks: the name found is one line of valid UTF-8;
// opening gives an image or a message, never a hang (a sheet naming a FIFO or
// a terminal must not block); an image opened lists and reads within bounds.
//
// The first input byte chooses the sheet's name by its bits 0-2 (sheet.cue,
// SHEET.CUE, sheet.ccd, SHEET.CCD, sheet.iso, sheet.bin, sheet and
// sheet.txt: a sheet of another extension than .cue is found by its
// extension alone, or looked into when it has none of an image's), and by
// its bits 3-4 what lies under that name: the sheet, a link to nothing, a
// link to a file whose reads fail (the process's own memory, read from
// address 0, where nothing lies) or a folder. A .ccd sheet's image, of the
// sheet's name with .img, is made as a named file is. The rest is the sheet
// and the bytes after it.
//
// Parser file: disc/src/disc_sheets.cpp
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "base/text.h"
#include "disc_image.h"
#include "disc_listing.h"
#include "disc_sheets.h"
#include "fuzz_folder.h"

namespace {

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name.size() > 200 || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

void write_file(const std::filesystem::path& path, std::string_view head, std::string_view tail) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

constexpr const char* sheet_names[] = {"sheet.cue", "SHEET.CUE", "sheet.ccd", "SHEET.CCD",
                                       "sheet.iso", "sheet.bin", "sheet",     "sheet.txt"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  static const fuzzing::FuzzFolder folder("kolv-cue-fuzz");
  if (size == 0) return 0;
  const std::string sheet_name = sheet_names[data[0] & 7];
  const unsigned lies = (data[0] >> 3) & 3;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = input.find('\0');
  const std::string_view text = input.substr(0, split);
  const std::string_view tail = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  const std::optional<std::string> name = cue_data_file_name(text);
  if (name) {
    if (name->find('\n') != std::string::npos || !is_valid_utf8(*name)) std::abort();
    if (name->size() > 3 * text.size()) std::abort();  // U+FFFD takes 3 bytes for 1
  }

  const std::filesystem::path sheet = folder.path() / sheet_name;
  switch (lies) {
    case 0: write_file(sheet, text, {}); break;
    case 1: std::filesystem::create_symlink("missing/sheet", sheet); break;
    case 2: std::filesystem::create_symlink("/proc/self/mem", sheet); break;
    default: std::filesystem::create_directory(sheet); break;
  }
  // Nothing is written through what stands in the sheet's place.
  if (name && is_plain_file_name(*name) && (lies == 0 || *name != sheet_name))
    write_file(folder.path() / *name, std::string(32768, '\0'), tail);
  if ((data[0] & 7) == 2 || (data[0] & 7) == 3)  // .ccd
    write_file(std::filesystem::path(sheet).replace_extension("img"), std::string(32768, '\0'), tail);

  const DiscImageOpening opening = open_disc_image(sheet);
  if (!opening.image && opening.error.empty()) std::abort();
  if (opening.image) {
    const std::vector<DiscFileEntry> files = list_disc_files(*opening.image);
    if (files.size() > max_disc_records) std::abort();
    for (std::size_t i = 0; i < files.size() && i < 16; ++i) {
      const DiscBytes bytes = read_disc_file(*opening.image, files[i]);
      if (bytes.ok() ? bytes.bytes.size() != files[i].size : !bytes.bytes.empty()) std::abort();
    }
  }
  folder.empty();
  return 0;
}
