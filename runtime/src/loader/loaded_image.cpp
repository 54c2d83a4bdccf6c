/*
 * Backs an image with an anonymous mapping whose last page is inaccessible, and places the bytes
 * flush against that page. The destructor recomputes the mapping's start and length from bytes_
 * and size_, so its arithmetic must mirror the constructor's.
 */
#include "loader/loaded_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace recomp {
namespace {

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

std::size_t whole_pages(std::size_t size) { return (size + page_size() - 1) / page_size() * page_size(); }

}  // namespace

ImageBytes::ImageBytes(std::size_t size) : size_(size) {
  // The bytes end where the guard page begins.
  const std::size_t pages = whole_pages(size);
  void* mapping = ::mmap(nullptr, pages + page_size(), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  u8* first = static_cast<u8*>(mapping);
  // No destructor runs when this constructor throws, so the mapping is released here.
  if (::mprotect(first + pages, page_size(), PROT_NONE) != 0) {
    ::munmap(mapping, pages + page_size());
    throw std::bad_alloc();
  }
  // With 4096-byte pages, 5000 bytes take 8192 and start at offset 3192.
  bytes_ = first + (pages - size);
}

ImageBytes::ImageBytes(const ImageBytes& other) : ImageBytes(other.size_) {
  if (size_ != 0) std::memcpy(bytes_, other.bytes_, size_);
}

ImageBytes::~ImageBytes() {
  // Null means default-constructed or moved from; an image built with size 0 still owns its guard
  // page.
  if (bytes_ == nullptr) return;
  const std::size_t pages = whole_pages(size_);
  ::munmap(bytes_ - (pages - size_), pages + page_size());
}

const u8& ImageBytes::at(std::size_t at) const {
  if (at >= size_) throw std::out_of_range("ImageBytes::at");
  return bytes_[at];
}

bool operator==(const ImageBytes& a, const ImageBytes& b) {
  return a.size_ == b.size_ && (a.size_ == 0 || std::memcmp(a.bytes_, b.bytes_, a.size_) == 0);
}

}  // namespace recomp
