// A game file parsed into the image it becomes in guest memory, and the
// record kept for each loaded module.
#pragma once

#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cpu/types.h"
#include "sys/text.h"

namespace recomp {

// Storage for an image that starts out zero without being cleared: it comes
// zeroed from calloc (large blocks as fresh pages, which cost nothing until
// written), and elements are not cleared again when made. A vector of it must
// be sized once, from empty, and never shrunk and grown again.
template <typename T>
struct FreshZeroAllocator {
  using value_type = T;
  FreshZeroAllocator() = default;
  template <typename U>
  FreshZeroAllocator(const FreshZeroAllocator<U>&) {}
  T* allocate(std::size_t count) {
    void* memory = std::calloc(count == 0 ? 1 : count, sizeof(T));
    if (memory == nullptr) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, std::size_t) { std::free(memory); }
  template <typename U>
  void construct(U*) {}  // already zero
  template <typename U, typename... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const FreshZeroAllocator<U>&) const {
    return true;
  }
};

using ImageBytes = std::vector<u8, FreshZeroAllocator<u8>>;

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
