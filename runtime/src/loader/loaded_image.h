// A game file parsed into the image it becomes in guest memory, and the
// record kept for each loaded module.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "cpu/types.h"

namespace recomp {

// The bytes of an image, zero where nothing was written. They lie in fresh
// pages of a mapping of their own, which cost nothing until written, and are
// never cleared again: an image whose file fills a few pages costs those
// pages. The image ends right before a page nobody may touch, so a read or
// write past its end faults at once.
class ImageBytes {
 public:
  ImageBytes() = default;
  explicit ImageBytes(std::size_t size);
  ImageBytes(const ImageBytes& other);
  ImageBytes(ImageBytes&& other) noexcept : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ImageBytes& operator=(ImageBytes other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~ImageBytes();

  u8* data() { return bytes_; }
  const u8* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  u8* begin() { return bytes_; }
  u8* end() { return bytes_ + size_; }
  const u8* begin() const { return bytes_; }
  const u8* end() const { return bytes_ + size_; }
  u8& operator[](std::size_t at) { return bytes_[at]; }
  const u8& operator[](std::size_t at) const { return bytes_[at]; }
  const u8& at(std::size_t at) const;
  friend bool operator==(const ImageBytes& a, const ImageBytes& b);

 private:
  u8* bytes_ = nullptr;
  std::size_t size_ = 0;
};

struct ImageSection {
  u32 start = 0;  // guest address
  u32 end = 0;    // guest address, exclusive
  bool executable = false;
};

struct ImageExport {
  std::optional<std::string> name;
  u32 address = 0;
  u32 ordinal = 0;
};

struct ImageImport {
  SharedText dll;                       // lowercase; one copy for all of a library's imports
  std::optional<std::string> function;  // absent for an import by ordinal
  u32 slot = 0;                         // guest address of the import-address-table entry
  u32 ordinal = 0;                      // 0 for an import by name
};

struct LoadedImage {
  ImageBytes data;  // the image as placed in guest memory from `base`
  std::vector<ImageSection> sections;
  std::vector<ImageExport> exports;
  std::vector<ImageImport> imports;
  std::vector<u32> relocations;                  // addresses of 32-bit absolute words
  std::vector<std::pair<u16, u32>> selectors16;  // LE only: (selector, base) of 16-bit objects
  u32 base = 0;
  u32 entry = 0;        // 0 when there is none
  u32 initial_esp = 0;  // LE only
  bool is_dll = false;
};

// One game file as loaded, before its image is copied into guest memory.
struct LoadedModule {
  std::string name;   // the last component of the descriptor's path, in lowercase
  LoadedImage image;  // already moved to the descriptor's guest base
};

struct GuestModule {
  std::string name;  // the file's name in lowercase
  std::vector<ImageExport> exports;
  u32 base = 0;
  u32 entry = 0;
  bool entry_done = false;  // the entry routine has run or must not run
};

}  // namespace recomp
