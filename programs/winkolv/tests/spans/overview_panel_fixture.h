// The side panel with a 43 x 52 overview of a map of 64 x 64 tiles at its
// low-resolution place, for the tests of the overview's drawing.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "spans/overview_layout.h"

namespace kolv {

template <class L>
class OverviewPanelHarness : public ReleaseHarness<L> {
 public:
  static constexpr u32 panel = 0x3000000;
  static constexpr u32 stride = 48, rows = 200;
  static constexpr u32 left = 3, top = 144;
  static constexpr u32 label_map = 0x3100000;
  static constexpr u32 structure_map = 0x3200000;
  static constexpr u32 terrain = 0x3300000;
  static constexpr u32 marks = 0x3400000;
  static constexpr u8 background = '.';
  OverviewPanelHarness() {
    this->put(L::panel_picture_address, panel);
    this->put(L::panel_stride, stride);
    this->put(L::panel_rows, rows);
    this->put(L::overview_label_map, label_map);
    this->put(L::overview_structure_map, structure_map);
    this->put(L::overview_terrain_image, terrain);
    this->put(L::overview_marks_image, marks);
    set_overview(43, 52, 64, 64);
    clear_panel();
  }
  // The overview's size, its place in the box and the scale tables as the
  // layout fills them.
  void set_overview(u32 width, u32 height, u32 w, u32 h) {
    this->put(L::overview_width, width);
    this->put(L::overview_height, height);
    this->put(L::overview_left, left);
    this->put(L::overview_top, top);
    this->put(L::overview_offset, top * stride + left);
    for (u32 i = 0; i < overview_table_entries; ++i) {
      this->set_dword(L::overview_x_table + 4 * i, std::min(i * width / (w * 16), width));
      this->set_dword(L::overview_y_table + 4 * i, std::min(i * height / (h * 16), height));
    }
  }
  void clear_panel() {
    for (u32 i = 0; i < stride * rows; ++i) this->set_byte(panel + i, background);
  }
  u32 at(i32 px, i32 py) const { return panel + (top + py) * stride + left + px; }
  // The panel pixels that are not the background, as (px, py) overview
  // coordinates, in row order.
  std::vector<std::pair<i32, i32>> drawn() {
    std::vector<std::pair<i32, i32>> out;
    for (u32 y = 0; y < rows; ++y)
      for (u32 x = 0; x < stride; ++x)
        if (this->byte(panel + y * stride + x) != background)
          out.push_back({static_cast<i32>(x) - static_cast<i32>(left), static_cast<i32>(y) - static_cast<i32>(top)});
    return out;
  }
};

}  // namespace kolv
