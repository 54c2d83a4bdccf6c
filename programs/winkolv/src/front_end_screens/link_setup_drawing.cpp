// The DOS link set-up screen's drawing: the whole screen from its working
// bytes every frame, the reply panel that the link layer puts up while the
// machines connect, the four-image panel and the status line.
#include <initializer_list>

#include "cpu/instructions.h"
#include "front_end_screens/link_screen.h"

namespace kolv {

using L = Dos;
using link_screen_detail::draw_image_at;
using link_screen_detail::draw_text_at;
using recomp::return_point;

namespace {

constexpr u8 row_next = 2, row_previous = 3;
constexpr u8 link_type_mask = 3;
constexpr u8 shared_link_type = 2;  // the kind whose player count is chosen
constexpr u8 fewest_players = 2;
constexpr u8 level_number_mask = 0x3F;
constexpr u32 level_record_size = 240;
constexpr u16 cursor_image = 57;
constexpr u8 cursor_shown_below = 8;
constexpr u8 text_field_editing = 1;
constexpr u32 show_page_now = 1;
constexpr u32 heading_limit = 80, name_limit = 64, closing_limit = 80;
constexpr u8 blank = 32;

// The images of one step, at call sites `first_site` on.
[[nodiscard]] bool draw_images(CpuState& c, recomp::Routine self, u32 first_site,
                               std::initializer_list<ScreenImage> images) {
  u32 site = first_site;
  for (const ScreenImage& image : images)
    if (!draw_image_at<L>(c, image, return_point(self, site++))) return false;
  return true;
}

u8 row_state(CpuState& c, u32 row) { return recomp::rd8(c, L::link_row_states + row); }

// One text of the rows: its address in the u32 at `entry`.
u32 text_at(CpuState& c, u32 entry) { return recomp::rd32(c, entry); }

[[nodiscard]] bool draw_rows(CpuState& c, bool connected) {
  constexpr recomp::Routine self = L::draw_link_setup_screen;
  const u8 kind = row_state(c, 0);
  if (kind != 0) {
    if (!draw_images(c, self, 14, {{3038, 24, 24}, {3039, 144, 24}, {3599, 264, 48}})) return false;
    if (kind == row_next && !draw_images(c, self, 17, {{3600, 288, 56}})) return false;
    if (kind == row_previous && !draw_images(c, self, 18, {{3601, 280, 56}})) return false;
  }
  const u8 map = row_state(c, 1);
  if (connected) {
    // Only the leading machine chooses the map while the link is up.
    if (get(c, L::local_player_side) == 0) {
      if (!draw_images(c, self, 20, {{6918, 264, 48}})) return false;
      if (map != 0) {
        if (!draw_images(c, self, 21, {{3040, 24, 32}, {3041, 144, 32}, {6915, 280, 72}})) return false;
        if (map == row_next && !draw_images(c, self, 24, {{6916, 288, 72}})) return false;
        if (map == row_previous && !draw_images(c, self, 25, {{6917, 280, 72}})) return false;
      }
    }
    return true;
  }
  if (map != 0) {
    if (!draw_images(c, self, 26, {{3040, 24, 32}, {3041, 144, 32}, {3602, 264, 64}})) return false;
    if (map == row_next && !draw_images(c, self, 29, {{3603, 288, 72}})) return false;
    if (map == row_previous && !draw_images(c, self, 30, {{3604, 280, 72}})) return false;
  }
  const u8 players = row_state(c, 2);
  if (players != 0) {
    if (!draw_images(c, self, 31, {{3042, 24, 48}, {3043, 144, 48}, {3605, 264, 80}})) return false;
    if (players == row_next && !draw_images(c, self, 34, {{3606, 288, 88}})) return false;
    if (players == row_previous && !draw_images(c, self, 35, {{3607, 280, 88}})) return false;
  }
  if (row_state(c, 3) != 0 && !draw_images(c, self, 36, {{3044, 24, 72}})) return false;
  return true;
}

// A button in three looks: nothing when idle, `over` at 1, `pressed` at 2
// and up.
[[nodiscard]] bool draw_button(CpuState& c, u8 state, u32 site, std::initializer_list<ScreenImage> over,
                               std::initializer_list<ScreenImage> pressed) {
  if (state == 0) return true;
  if (state == 1) return draw_images(c, L::draw_link_setup_screen, site, over);
  return draw_images(c, L::draw_link_setup_screen, site + static_cast<u32>(over.size()), pressed);
}

[[nodiscard]] bool draw_buttons(CpuState& c, bool connected) {
  if (!draw_button(c, get(c, L::cancel_button_state), 37, {{3595, 0, 152}}, {{3596, 0, 152}})) return false;
  if (!draw_button(c, get(c, L::link_settings_button_state), 39, {{3608, 80, 144}},
                   {{3760, 80, 136}, {3761, 200, 136}}))
    return false;
  const u8 connect = get(c, L::connect_button_state);
  if (!connected)
    return draw_button(c, connect, 54, {{3764, 184, 144}, {3765, 304, 144}}, {{3766, 184, 144}, {3767, 304, 144}});
  if (!draw_images(c, L::draw_link_setup_screen, 42,
                   {{6647, 168, 120}, {6648, 288, 120}, {6912, 176, 144}, {6913, 296, 144}}))
    return false;
  if (!draw_button(c, get(c, L::reply_button_state), 46, {{6649, 168, 120}, {6650, 288, 120}},
                   {{6651, 168, 120}, {6652, 288, 120}}))
    return false;
  return draw_button(c, connect, 50, {{6640, 176, 144}, {6641, 296, 144}}, {{6642, 176, 144}, {6643, 296, 144}});
}

// The four texts of the rows, each plain while its row is looked at.
[[nodiscard]] bool draw_row_texts(CpuState& c) {
  constexpr recomp::Routine self = L::draw_link_setup_screen;
  const u8 kind = static_cast<u8>(get(c, L::link_type) & link_type_mask);
  put(c, L::link_type, kind);
  if (!draw_text_at<L>(c, row_state(c, 0) != 0, text_at(c, L::link_type_names + 4 * kind), 200, 63,
                       return_point(self, 60)))
    return false;

  // Kinds 0 and 1 link two machines: their maps come from the two-player
  // list whatever the player count says.
  const u8 count = get(c, L::link_setup_player_count);
  const u32 list_index = kind < shared_link_type ? 0 : static_cast<u32>(count) - fewest_players;
  const u32 list = text_at(c, L::link_map_lists + 4 * list_index);
  const u8 level = recomp::rd8(c, list + get(c, L::link_map_choice)) & level_number_mask;
  put(c, L::current_level_word, level);
  if (!draw_text_at<L>(c, row_state(c, 1) != 0, L::level_records + level_record_size * level, 200, 79,
                       return_point(self, 61)))
    return false;

  const u32 players = kind == shared_link_type ? count : fewest_players;
  if (!draw_text_at<L>(c, row_state(c, 2) != 0, text_at(c, L::player_count_names + 4 * (players - fewest_players)),
                       200, 97, return_point(self, 62)))
    return false;

  const bool editing = get(c, L::text_entry_flag) == text_field_editing;
  if (!draw_text_at<L>(c, editing || row_state(c, 3) != 0, L::link_text_edit, 200, 112, return_point(self, 63)))
    return false;
  if (editing && get(c, L::screen_blink_counter) < cursor_shown_below) {
    // The cursor where the text stopped.
    recomp::push_all_registers(c);
    const ScreenImage cursor{cursor_image, static_cast<u16>(get(c, L::clipped_text_pen_x)),
                             static_cast<u16>(get(c, L::clipped_text_pen_y))};
    if (!draw_image_at<L>(c, cursor, return_point(self, 64))) return false;
    recomp::pop_all_registers(c);
  }
  return true;
}

// While a countdown runs its indicator is shown, one frame less each time.
[[nodiscard]] bool draw_indicators(CpuState& c) {
  constexpr ScreenImage indicators[] = {{6645, 96, 104}, {6646, 96, 104}};
  for (u32 i = 0; i < 2; ++i) {
    const u32 countdown = L::indicator_countdowns + 2 * i;
    const u16 frames = recomp::rd16(c, countdown);
    if (frames == 0) continue;
    if (!draw_image_at<L>(c, indicators[i], return_point(L::draw_link_setup_screen, 65 + i))) return false;
    recomp::wr16(c, countdown, static_cast<u16>(frames - 1));
  }
  return true;
}

[[nodiscard]] bool draw_reply_panel_images(CpuState& c, recomp::Routine self) {
  if (!draw_images(c, self, 1, {{6647, 168, 120}, {6648, 288, 120}, {3762, 168, 144}, {3763, 288, 144}}))
    return false;
  const u8 reply = get(c, L::reply_button_state);
  if (reply == 0) return draw_images(c, self, 5, {{3766, 184, 144}, {3767, 304, 144}});
  if (reply == 1) return draw_images(c, self, 7, {{6919, 168, 120}, {6920, 288, 120}});
  return draw_images(c, self, 9, {{6921, 168, 120}, {6922, 288, 120}});
}

// Copies the text at ESI to EDI, at most `limit` bytes, stopping before its
// zero byte.
void copy_text(CpuState& c, u32 limit) {
  c.ecx = limit;
  while (c.ecx != 0) {
    const u8 ch = recomp::rd8(c, c.esi);
    if (ch == 0) break;
    recomp::wr8(c, c.edi, ch);
    ++c.esi;
    ++c.edi;
    --c.ecx;
  }
}

}  // namespace

void draw_link_setup_screen(CpuState& c) {
  constexpr recomp::Routine self = L::draw_link_setup_screen;
  recomp::function_entry(c, self);
  if (!draw_images(c, self, 1,
                   {{3591, 24, 24},
                    {3592, 144, 24},
                    {3597, 0, 152},
                    {3768, 80, 136},
                    {3769, 80, 256},
                    {6647, 168, 120},
                    {6648, 288, 120},
                    {3762, 168, 144},
                    {3763, 288, 144},
                    {6644, 96, 104},
                    {3598, 264, 48},
                    {6653, 197, 59}}))
    return;
  const bool connected = get(c, L::link_connected_flag) != 0;
  if (connected && !draw_images(c, self, 13, {{6914, 264, 48}})) return;
  if (!draw_rows(c, connected)) return;
  if (!draw_buttons(c, connected)) return;
  if (!draw_row_texts(c)) return;
  if (!draw_indicators(c)) return;
  recomp::guest_return(c);
}

void draw_reply_panel(CpuState& c) {
  recomp::function_entry(c, L::draw_reply_panel);
  if (!draw_reply_panel_images(c, L::draw_reply_panel)) return;
  recomp::guest_return(c);
}

// One frame of the panel on the display; a pointer-over look lasts that
// frame, a press is left to the frame stepping.
void present_reply_panel(CpuState& c) {
  constexpr recomp::Routine self = L::present_reply_panel;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::draw_reply_panel, return_point(self, 1));
  c.eax = show_page_now;
  CALL_SLOT(L, c, slot::show_screen, return_point(self, 2));
  GUEST_CALL(c, L::draw_reply_panel, return_point(self, 3));
  const u8 reply = get(c, L::reply_button_state);
  recomp::set_compare_flags(c, reply, 1, 1);
  if (static_cast<i8>(reply) <= 1) put(c, L::reply_button_state, 0);
  recomp::guest_return(c);
}

void draw_panel_quadrants(CpuState& c) {
  constexpr recomp::Routine self = L::draw_panel_quadrants;
  recomp::function_entry(c, self);
  if (!draw_images(c, self, 1, {{2859, 176, 48}, {2860, 296, 48}, {2861, 176, 176}, {2862, 296, 176}})) return;
  recomp::guest_return(c);
}

// The heading, a blank, the first name and the closing text, cut at 80, 64
// and 80 bytes: at most 226 bytes with the zero.
void show_link_status_text(CpuState& c) {
  constexpr recomp::Routine self = L::show_link_status_text;
  recomp::function_entry(c, self);
  c.edi = L::link_status_buffer;
  c.esi = get(c, L::link_status_heading_text);
  copy_text(c, heading_limit);
  recomp::wr8(c, c.edi++, blank);
  c.esi = recomp::rd32(c, L::link_status_name_texts);
  copy_text(c, name_limit);
  c.esi = get(c, L::link_status_closing_text);
  copy_text(c, closing_limit);
  recomp::wr8(c, c.edi++, 0);
  c.esi = L::link_status_buffer;
  GUEST_CALL(c, L::show_message_line, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace kolv
