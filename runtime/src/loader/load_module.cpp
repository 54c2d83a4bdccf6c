#include "loader/load_module.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "le/le_loader.h"
#include "base/find_file.h"
#include "pe/pe_loader.h"
#include "host/machine_state.h"
#include "base/panic.h"

namespace recomp {
namespace {

constexpr const char* not_a_program = "a game file isn't a 32-bit Windows or DOS/4GW program";

struct FileContents {
  std::vector<u8> bytes;
  int error = 0;           // errno of the failed call, 0 when the file was read
  bool too_large = false;  // longer than max_game_file_size: not read to its end
};

FileContents read_whole_file(const std::filesystem::path& path) {
  FileContents result;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<u64>(info.st_size) > max_game_file_size) {
      result.too_large = true;
      ::close(fd);
      return result;
    }
    result.bytes.reserve(static_cast<std::size_t>(info.st_size));
  }
  constexpr std::size_t chunk = 1 << 16;
  for (;;) {
    if (result.bytes.size() > max_game_file_size) {
      result.too_large = true;
      break;
    }
    const std::size_t used = result.bytes.size();
    result.bytes.resize(used + chunk);
    const ssize_t got = ::read(fd, result.bytes.data() + used, chunk);
    if (got < 0 && errno == EINTR) {
      result.bytes.resize(used);
      continue;
    }
    if (got < 0) result.error = errno;
    result.bytes.resize(used + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got <= 0) break;
  }
  ::close(fd);
  return result;
}

const char* error_kind(int error) {
  switch (error) {
    case ENOENT: return "not found";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "is a directory";
    case ENOTDIR: return "not a directory";
    case ELOOP: return "too many links";
    case EIO: return "input/output error";
    case ENOMEM: return "out of memory";
    case EMFILE:
    case ENFILE: return "too many open files";
    default: return "other";
  }
}

// The error's kind, the system's code and its message.
std::string describe_error(int error) {
  return std::string(error_kind(error)) + " (error " + std::to_string(error) + ": " +
         std::system_category().message(error) + ")";
}

// Moves the image by d = guest_base - base: the words named by the
// relocations get d added, and so does every guest address the image lists.
void move_image(LoadedImage& image, u32 guest_base) {
  const u32 d = guest_base - image.base;
  if (d == 0) return;
  for (u32& address : image.relocations) {
    const u64 offset = static_cast<u32>(address - image.base);
    if (offset + 4 <= image.data.size()) {
      u32 word;
      std::memcpy(&word, image.data.data() + offset, 4);
      word += d;
      std::memcpy(image.data.data() + offset, &word, 4);
    }
    address += d;
  }
  image.base = guest_base;
  if (image.entry != 0) image.entry += d;
  for (ImageImport& entry : image.imports) entry.slot += d;
  for (ImageExport& entry : image.exports) entry.address += d;
  for (ImageSection& section : image.sections) section.start += d, section.end += d;
}

std::string module_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
  for (char& ch : name)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return name;
}

}  // namespace

LoadedModule load_guest_module(const std::filesystem::path& game_folder, const BuildDescriptor& descriptor) {
  const std::optional<std::filesystem::path> path = find_file_case_insensitive(game_folder, descriptor.path);
  if (!path) panic(std::string(descriptor.path) + " is missing from " + game_folder.string());

  FileContents file = read_whole_file(*path);
  if (file.error != 0) panic("a game file can't be read: " + describe_error(file.error));

  std::optional<LoadedImage> image;
  if (!file.too_large) {
    image = parse_pe_image(file.bytes);
    if (!image) image = parse_le_image(file.bytes);
  }
  // The image is copied to its guest base whole: it must end below 4 GiB.
  if (!image || u64{descriptor.guest_base} + image->data.size() >= guest_space_size) panic(not_a_program);

  move_image(*image, descriptor.guest_base);
  return {module_name(descriptor.path), std::move(*image)};
}

void copy_image_to_fresh_memory(u8* memory, const LoadedImage& image) {
  // In blocks of a page: a block of zeros (most of a large image lies
  // untouched in fresh pages) is skipped.
  constexpr std::size_t block = 4096;
  static const u8 zeros[block] = {};
  const u8* from = image.data.data();
  u8* to = memory + image.base;
  for (std::size_t at = 0; at < image.data.size(); at += block) {
    const std::size_t count = std::min(block, image.data.size() - at);
    if (std::memcmp(from + at, zeros, count) != 0) std::memcpy(to + at, from + at, count);
  }
}

void run_module_entry(CpuState& c, std::size_t module_index) {
  std::vector<GuestModule>& modules = c.machine->modules;
  if (module_index >= modules.size())
    panic("module " + std::to_string(module_index) + " isn't loaded (" + std::to_string(modules.size()) +
          " modules are)");
  GuestModule& module = modules[module_index];
  if (module.entry_done) return;
  module.entry_done = true;
  if (module.entry == 0) return;

  // The routine may load further modules, which can move the list: nothing
  // of `module` is touched after the call.
  const u32 entry = module.entry;
  push32(c, 0);            // lpvReserved
  push32(c, 1);            // DLL_PROCESS_ATTACH
  push32(c, module.base);  // hinstDLL
  push32(c, 0);            // return address
  call_guest_address(c, entry);
}

}  // namespace recomp
