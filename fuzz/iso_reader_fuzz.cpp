// Feeds arbitrary bytes to the image reader as an image file and checks what
// it promises of any image it opens: a bounded listing of usable names, and
// reads that give exactly the claimed bytes or an error. Then unpacks it as
// the player's image is unpacked, into a folder of the target's own with the
// KOLV.PAC finishing step, under the real limits: a message and no target
// folder, or the target folder.
//
// Parser file: disc/src/disc_listing.cpp
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "disc_image.h"
#include "disc_listing.h"
#include "fuzz_folder.h"
#include "host/kolvpac/kolvpac.h"
#include "host/launcher/unpack.h"

namespace {

bool usable_component(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
  return true;
}

bool usable_path(std::string_view path) {
  std::size_t components = 0;
  while (true) {
    const std::size_t slash = path.find('/');
    if (!usable_component(path.substr(0, slash))) return false;
    ++components;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return components <= recomp::max_disc_directory_depth + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  const int fd = ::memfd_create("iso-reader-fuzz", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  for (std::size_t written = 0; written < size;) {
    const ssize_t n = ::write(fd, data + written, size - written);
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
  const std::string image_path = "/proc/self/fd/" + std::to_string(fd);
  const DiscImageOpening opening = open_disc_image(image_path);
  if (!opening.image) {
    ::close(fd);
    if (opening.error.empty()) std::abort();
    return 0;
  }
  static const fuzzing::FuzzFolder folder("kolv-iso-fuzz");
  const std::filesystem::path target = folder.path() / "game";
  const std::optional<std::string> failure = unpack_disc_image(image_path, target, {}, unpack_kolvpac_in_folder);
  ::close(fd);
  if (failure ? failure->empty() || std::filesystem::exists(target) : !std::filesystem::is_directory(target))
    std::abort();
  folder.empty();
  const DiscImage& image = *opening.image;
  if (image.length != size) std::abort();

  const std::vector<DiscFileEntry> files = list_disc_files(image);
  if (files.size() > max_disc_records) std::abort();
  std::size_t read = 0;
  for (const DiscFileEntry& file : files) {
    if (!usable_path(file.path)) std::abort();
    if (read++ < 64) {
      const DiscBytes bytes = read_disc_file(image, file);
      if (bytes.ok() ? bytes.bytes.size() != file.size : !bytes.bytes.empty()) std::abort();
      if (bytes.ok() && bytes.bytes.size() > size) std::abort();
    }
  }
  return 0;
}
