// The overview's layout: box, size, place, frame picture and scale tables.
#include "spans/overview_layout.h"

#include <algorithm>

#include "level_graphics/level_graphics.h"

namespace kolv {
namespace {

// Where the frame picture goes in the side panel picture: row 141 of the
// 48-byte rows, row 282 of the 96-byte rows.
constexpr u32 frame_offset_low = 6768;
constexpr u32 frame_offset_high = 27072;

struct Box {
  i32 fit_height, fit_width, height, width, top, left;
};

// One scale table: entry i is (i * size) / divisor, at most `size`.
template <class L>
void fill_scale_table(CpuState& c, u32 table, i32 size, i32 divisor) {
  for (u32 i = 0; i < overview_table_entries; ++i) {
    u32 v = static_cast<u32>(static_cast<recomp::i64>(i) * size / divisor);
    if (v >= static_cast<u32>(size)) v = static_cast<u32>(size);
    recomp::wr32(c, table + 4 * i, v);
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void set_up_overview(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_overview;
  recomp::function_entry(c, self);
  const i32 w = get(c, L::map_width_tiles);
  const i32 h = get(c, L::map_height_tiles);
  // The sizes divide below: a map without width or height keeps the layout
  // it had.
  if (w == 0 || h == 0) return recomp::guest_return(c);

  const bool high = get(c, L::high_resolution_flag) != 0;
  const Box box = high ? Box{std::min(h, 104), std::min(w, 86), 104, 86, 288, 6} : Box{52, 43, 52, 43, 144, 3};
  put(c, L::overview_fit_width, box.fit_width);
  put(c, L::overview_fit_height, box.fit_height);
  put(c, L::overview_box_height, box.height);
  put(c, L::overview_box_width, box.width);
  put(c, L::overview_box_top, box.top);
  put(c, L::overview_box_left, box.left);

  const bool tall = w * box.fit_height <= h * box.fit_width;
  const u32 frame = tall ? (high ? L::overview_frame_tall_high : L::overview_frame_tall_low)
                         : (high ? L::overview_frame_wide_high : L::overview_frame_wide_low);
  const u32 file = get(c, L::level_graphics_file);
  const u32 destination = picture_address(c, file, 0) + (high ? frame_offset_high : frame_offset_low);
  // The frame may fill what is left of the graphics file's buffer.
  const u32 room_total = high ? level_graphics_room_high : level_graphics_room_low;
  const u32 room = destination - file < room_total ? room_total - (destination - file) : 0;
  switch (load_graphics_entry<L>(c, self, 1,
                                 high ? L::level_graphics_archive_name_high : L::level_graphics_archive_name_low,
                                 frame, destination, room)) {
    case EntryLoad::loaded: break;
    case EntryLoad::failed: return recomp::enter_guest_function(c, L::session_data_error_exit.address);
    case EntryLoad::unwound: return;
  }

  // A map far longer than wide (or wider than long) rounds its short side
  // down, to nothing for the thinnest maps: such an overview has no pixels.
  const i32 width = tall ? static_cast<i32>(static_cast<recomp::i64>(w) * box.fit_height / h) : box.fit_width;
  const i32 height = tall ? box.fit_height : static_cast<i32>(static_cast<recomp::i64>(h) * box.fit_width / w);
  put(c, L::overview_width, width);
  put(c, L::overview_height, height);

  const u32 pad_top = static_cast<u32>(box.height - height) >> 1;
  put(c, L::overview_pad_top, pad_top);
  const u32 top = static_cast<u32>(box.top) + pad_top;
  put(c, L::overview_top, top);
  const u32 pad_left = static_cast<u32>(box.width - width) >> 1;
  put(c, L::overview_pad_left, pad_left);
  const u32 left = static_cast<u32>(box.left) + pad_left;
  put(c, L::overview_left, left);
  put(c, L::overview_offset, top * static_cast<u32>(get(c, L::panel_stride)) + left);

  fill_scale_table<L>(c, L::overview_x_table, width, w * 16);
  fill_scale_table<L>(c, L::overview_y_table, height, h * 16);
  put(c, L::overview_border_countdown, 2);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_up_overview)

}  // namespace kolv
