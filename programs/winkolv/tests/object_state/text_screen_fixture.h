// A text screen of 80 columns in free guest memory, for the tests of the
// text output routines and the error report.
#pragma once

#include <string>
#include <vector>

#include "machine.h"
#include "object_state/text_screen.h"

namespace kolv::testing {

inline constexpr u32 screen_base = 0x00720000;
inline constexpr u32 texts = 0x00740000;

template <class L>
class TextScreen : public ReleaseHarness<L> {
 public:
  TextScreen() {
    put(this->t.c, L::text_screen_base, screen_base);
    put(this->t.c, L::text_columns, 80);
    put(this->t.c, L::text_page_offset, 0);
    put(this->t.c, L::mouse_present, 0);
  }
  void TestBody() override {}

  u32 cell_address(u32 row, u32 column) {
    return screen_base + get(this->t.c, L::text_page_offset) + (row * 80 + column) * 2;
  }
  u16 cell(u32 row, u32 column) { return this->word(cell_address(row, column)); }
  // The characters of `count` cells from (row, column).
  std::string characters(u32 row, u32 column, u32 count) {
    std::string s;
    for (u32 i = 0; i < count; ++i) s += static_cast<char>(cell(row, column + i) & 0xFF);
    return s;
  }
  // Fills the page's 4000 cells with `value`.
  void fill_screen(u16 value) {
    for (u32 i = 0; i < 4000; ++i) this->set_word(cell_address(0, 0) + 2 * i, value);
  }
  // Stores the bytes of a text at `address`.
  void store(u32 address, const std::vector<u8>& bytes) {
    for (u32 i = 0; i < bytes.size(); ++i) this->set_byte(address + i, bytes[i]);
  }
  void store(u32 address, const std::string& text) { store(address, std::vector<u8>(text.begin(), text.end())); }
  // The mouse driver of the release as a stub that leaves no register as
  // it was; `mouse_calls()` lists the functions it got.
  recomp::Routine mouse_driver() const { return L::is_dos ? L::call_mouse_driver : L::mouse_driver_call; }
  void stub_mouse() { this->stub(mouse_driver(), keeping(kept_registers::none)); }
  std::vector<StubCall> mouse_calls() const { return this->calls_of(mouse_driver()); }
};

}  // namespace kolv::testing
