#include "archive_packer.h"

#include <array>
#include <cstring>

namespace kolv::testing {
namespace {

constexpr u32 window_mask = 0xFFF;

void put32(std::vector<u8>& out, std::size_t at, u32 v) {
  for (int k = 0; k < 4; ++k) out[at + k] = static_cast<u8>(v >> (8 * k));
}

void append32(std::vector<u8>& out, u32 v) {
  out.resize(out.size() + 4);
  put32(out, out.size() - 4, v);
}

}  // namespace

std::vector<u8> bytes_of(const std::string& text) { return std::vector<u8>(text.begin(), text.end()); }

std::vector<u8> pack_stream(const std::vector<u8>& data) {
  // The window as this entry writes it; positions it hasn't written are
  // never referred to.
  std::array<u8, 4096> window{};
  std::array<bool, 4096> written{};
  std::vector<u8> out;
  std::size_t flag_at = 0;
  int items = 8;
  auto begin_item = [&](bool literal) {
    if (items == 8) {
      flag_at = out.size();
      out.push_back(0);
      items = 0;
    }
    if (literal) out[flag_at] |= static_cast<u8>(0x80u >> items);
    ++items;
  };
  u32 p = 1;
  std::size_t i = 0;
  while (i < data.size()) {
    // The longest run of 2 to 17 bytes that a reference copies, the copy
    // running byte by byte so that it may repeat bytes it writes itself.
    u32 best_q = 0, best_n = 0;
    const std::size_t left = data.size() - i;
    for (u32 q = 1; q < 4096 && best_n < 17; ++q) {
      if (!written[q] || window[q] != data[i]) continue;
      std::array<u8, 17> copied{};
      u32 n = 0;
      while (n < 17 && n < left) {
        // Step n reads position q + n: a byte this reference wrote at step j
        // when that is the position p + j, else the window's byte.
        const u32 source = (q + n) & window_mask;
        const u32 j = (source - p) & window_mask;
        u8 value;
        if (j < n)
          value = copied[j];
        else if (written[source])
          value = window[source];
        else
          break;
        if (value != data[i + n]) break;
        copied[n] = value;
        ++n;
      }
      if (n >= 2 && n > best_n) best_q = q, best_n = n;
    }
    if (best_n >= 2) {
      begin_item(false);
      out.push_back(static_cast<u8>(((best_q & 0xF) << 4) | (best_n - 2)));
      out.push_back(static_cast<u8>(best_q >> 4));
      for (u32 k = 0; k < best_n; ++k) {
        window[p] = data[i + k];
        written[p] = true;
        p = (p + 1) & window_mask;
      }
      i += best_n;
    } else {
      begin_item(true);
      out.push_back(data[i]);
      window[p] = data[i];
      written[p] = true;
      p = (p + 1) & window_mask;
      ++i;
    }
  }
  begin_item(false);
  out.push_back(0);
  out.push_back(0);
  return out;
}

ArchiveEntry packed_entry(const std::string& name, const std::vector<u8>& data) {
  return ArchiveEntry{name, pack_stream(data), static_cast<u32>(data.size())};
}

namespace {

std::vector<u8> build(const std::vector<ArchiveEntry>& entries, std::size_t start) {
  std::vector<u8> out(start, 0);
  std::vector<u32> offsets;
  for (const ArchiveEntry& e : entries) {
    offsets.push_back(static_cast<u32>(out.size()));
    out.insert(out.end(), e.stream.begin(), e.stream.end());
  }
  for (std::size_t k = 0; k < entries.size(); ++k) {
    std::array<u8, 16> name{};
    std::memcpy(name.data(), entries[k].name.data(), std::min<std::size_t>(16, entries[k].name.size()));
    out.insert(out.end(), name.begin(), name.end());
    append32(out, offsets[k]);
    append32(out, entries[k].unpacked_length);
  }
  append32(out, static_cast<u32>(entries.size()));
  append32(out, 0x32504D4Au);
  return out;
}

}  // namespace

std::vector<u8> build_archive(const std::vector<ArchiveEntry>& entries) { return build(entries, 0); }

std::vector<u8> build_archive_image(const std::vector<ArchiveEntry>& entries) {
  std::vector<u8> out = build(entries, 4);
  put32(out, 0, static_cast<u32>(out.size()));
  return out;
}

}  // namespace kolv::testing
