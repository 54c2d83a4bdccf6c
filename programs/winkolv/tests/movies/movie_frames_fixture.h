// What the tests of the movie frames share: a release's whole table
// installed, stubs named by declaration, a bit-string writer for block-coded
// pictures and the stubs of the DOS memory copy and fill.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <vector>

#include "../core_services/release_harness.h"
#include "text/movie_blocks.h"

namespace kolv::testing {

namespace kept = recomp::testing::kept_registers;

// The block coding's bit string, built bit by bit: bits from bit 7 of each
// byte down.
class CodingBits {
 public:
  void put(bool bit) { bits_.push_back(bit); }
  void put(u32 value, unsigned count) {
    for (unsigned i = 0; i < count; ++i) put(((value >> (count - 1 - i)) & 1) != 0);
  }
  void put_byte(u8 v) { put(v, 8); }
  // Words and double words: their bytes, the lowest first.
  void put_word(u16 v) {
    put_byte(static_cast<u8>(v & 0xFF));
    put_byte(static_cast<u8>(v >> 8));
  }
  void put_dword(u32 v) {
    put_word(static_cast<u16>(v & 0xFFFF));
    put_word(static_cast<u16>(v >> 16));
  }
  std::size_t size() const { return bits_.size(); }
  // The packed bytes and `slack` zero bytes after them.
  std::vector<u8> bytes(std::size_t slack = 8) const {
    std::vector<u8> out((bits_.size() + 7) / 8 + slack, 0);
    for (std::size_t i = 0; i < bits_.size(); ++i)
      if (bits_[i]) out[i / 8] = static_cast<u8>(out[i / 8] | (0x80 >> (i % 8)));
    return out;
  }

 private:
  std::vector<bool> bits_;
};

constexpr u32 width = 320, height = 200;
using Picture = std::vector<u8>;

// Draws random blocks into a picture and writes their coding: each block a
// code, then its colour, colour pair and pattern, or its four quarters.
class PictureEncoder {
 public:
  PictureEncoder(Picture& picture, std::mt19937& random) : picture_(picture), random_(random) {}

  void encode_picture() {
    for (u32 by = 0; by < 25; ++by)
      for (u32 bx = 0; bx < 40; ++bx) encode(8 * bx, 8 * by, 8);
  }
  CodingBits bits;

 private:
  u8 colour() { return static_cast<u8>(random_() & 0xFF); }
  void paint(u32 x, u32 y, u8 v) { picture_.at(y * width + x) = v; }

  void encode(u32 x, u32 y, u32 size) {
    const u32 code = random_() % 4;
    bits.put(code, 2);
    switch (code) {
      case 0:
        return;
      case 1: {
        const u8 v = colour();
        bits.put_byte(v);
        for (u32 j = 0; j < size * size; ++j) paint(x + j % size, y + j / size, v);
        return;
      }
      case 2: {
        const u8 zero = colour(), one = colour();
        bits.put_word(static_cast<u16>(zero | one << 8));
        // The pattern as one bit per pixel in reading order, the first
        // pixel's bit the highest.
        std::vector<bool> pixels(size * size);
        for (auto&& p : pixels) p = (random_() & 1) != 0;
        if (size == 2) {
          for (bool p : pixels) bits.put(p);
        } else if (size == 4) {
          u32 w = 0;
          for (bool p : pixels) w = (w << 1) | (p ? 1 : 0);
          bits.put_word(static_cast<u16>(w));
        } else {
          recomp::u64 v = 0;
          for (bool p : pixels) v = (v << 1) | (p ? 1 : 0);
          bits.put_dword(static_cast<u32>(v));
          bits.put_dword(static_cast<u32>(v >> 32));
        }
        for (u32 j = 0; j < size * size; ++j) paint(x + j % size, y + j / size, pixels[j] ? one : zero);
        return;
      }
      default:
        if (size == 2) {
          const u8 a = colour(), b = colour(), c = colour(), d = colour();
          bits.put_word(static_cast<u16>(a | b << 8));
          bits.put_word(static_cast<u16>(c | d << 8));
          paint(x, y, a), paint(x + 1, y, b), paint(x, y + 1, c), paint(x + 1, y + 1, d);
          return;
        }
        for (u32 q = 0; q < 4; ++q) encode(x + (q % 2) * size / 2, y + (q / 2) * size / 2, size / 2);
    }
  }

  Picture& picture_;
  std::mt19937& random_;
};

template <class L>
class MovieFrameMachine : public ReleaseHarness<L> {
 public:
  MovieFrameMachine() {
    // The block writers' tables lie in the game's image; the tests write
    // them.
    fill_writer_table(L::nibble_2x2_writer_table, NibbleFamily::two_by_two);
    fill_writer_table(L::nibble_row_word_writer_table, NibbleFamily::row_words);
    if constexpr (L::is_dos) fill_writer_table(L::nibble_row_dword_writer_table, NibbleFamily::row_dword);
  }

  void fill_writer_table(u32 table, NibbleFamily family) {
    for (u32 k = 0; k < 16; ++k) this->set_dword(table + 4 * k, nibble_writer_routines<L>(family)[k].address);
  }

  void load(u32 address, const std::vector<u8>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) this->set_byte(address + static_cast<u32>(i), bytes[i]);
  }
  std::vector<u8> read(u32 address, u32 count) {
    std::vector<u8> out(count);
    for (u32 i = 0; i < count; ++i) out[i] = this->byte(address + i);
    return out;
  }

  // The DOS run-time library's memory copy and byte fill as stubs that do
  // their work: EAX = destination, EDX = source or byte, EBX = count.
  void stub_dos_memory_routines() {
    if constexpr (L::is_dos) {
      this->stub(L::copy_memory_dos, {.body = [this](CpuState& c) {
                                        const auto& call = this->t.calls().back();
                                        for (u32 i = 0; i < call.ebx; ++i)
                                          recomp::wr8(c, call.eax + i, recomp::rd8(c, call.edx + i));
                                      }});
      this->stub(L::fill_memory_dos, {.body = [this](CpuState& c) {
                                        const auto& call = this->t.calls().back();
                                        for (u32 i = 0; i < call.ebx; ++i) recomp::wr8(c, call.eax + i, call.edx);
                                      }});
    }
  }
};

}  // namespace kolv::testing
