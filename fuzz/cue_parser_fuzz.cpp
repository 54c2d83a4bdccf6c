// Feeds arbitrary bytes to the CUE sheet reader, both as text and as a sheet
// on disk that is then opened: the name found is one line of valid UTF-8,
// and opening whatever the sheet names gives an image or a message, never a
// hang (a sheet naming a FIFO or a terminal must not block).
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "disc_image.h"
#include "disc_sheets.h"
#include "base/text.h"

namespace {

const std::filesystem::path& sheet_folder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolv-cue-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(sheet_folder(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> name = cue_data_file_name(text);
  if (name) {
    if (name->find('\n') != std::string::npos || !is_valid_utf8(*name)) std::abort();
    if (name->size() > 3 * size) std::abort();  // U+FFFD takes 3 bytes for 1
  }

  const std::filesystem::path sheet = sheet_folder() / "sheet.cue";
  std::ofstream(sheet, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(size));
  const DiscImageOpening opening = open_disc_image(sheet);
  if (!opening.image && opening.error.empty()) std::abort();
  return 0;
}
