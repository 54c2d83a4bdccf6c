// A guest machine for the front end's boxes: the render driver's image and
// show slots, the text drawing, the hot-spot routines, the key read and the
// palette step as recording stubs, with scripted keys and clicks per frame.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "display_driver/driver.h"
#include "front_end_menus/menu_boxes.h"

namespace kolv::testing {

inline constexpr u32 box_driver_slots = 0x00F00000;

// A drawn image or text.
struct BoxDrawn {
  u32 what;  // image number or text address
  u32 x, y;
  bool operator==(const BoxDrawn&) const = default;
};

// What one poll of the hot spots does: nothing, or a click on a button.
enum class Click { none, left, right, raw_right };

template <class L>
class BoxFixture : public ReleaseHarness<L> {
 public:
  BoxFixture() {
    this->set_dword(L::render_driver_table + 4 * slot::draw_image, box_driver_slots + slot::draw_image);
    this->set_dword(L::render_driver_table + 4 * slot::show_screen, box_driver_slots + slot::show_screen);
    this->t.stub(box_driver_slots + slot::draw_image, {.body = [this](CpuState&) {
                                                         const StubCall& s = this->t.calls().back();
                                                         images.push_back({s.ecx, s.eax, s.ebx});
                                                         log.push_back("image");
                                                       },
                                                       .kept = kept_registers::none});
    this->t.stub(box_driver_slots + slot::show_screen, {.body = [this](CpuState&) {
                                                          shows.push_back(this->t.calls().back().eax);
                                                          log.push_back("show");
                                                        },
                                                        .kept = kept_registers::none});
    this->stub(L::draw_string, {.body = [this](CpuState&) {
                                  const StubCall& s = this->t.calls().back();
                                  texts.push_back({s.esi, s.eax, s.ebx});
                                  text_fonts.push_back(s.ecx);
                                  text_limits.push_back(s.edx);
                                  text_contents.push_back(string_at(s.esi));
                                  log.push_back("text");
                                },
                                .kept = kept_registers::ebp});
    this->stub(L::set_hotspot_list, {.body = [this](CpuState&) {
                                       lists.push_back(this->t.calls().back().esi);
                                       log.push_back("list");
                                     },
                                     .kept = kept_registers::none});
    this->stub(L::poll_hotspots, {.body = [this](CpuState&) { poll(); }, .kept = kept_registers::none});
    this->stub(L::read_menu_key, {.body = [this](CpuState& c) { read_key(c); }, .kept = kept_registers::none});
    logged(L::load_menu_hotspot_layout, "layout", kept_registers::all);
    logged(L::run_palette_fade_step, "fade");
    logged(L::draw_menu_item_text, "field");
    logged(L::set_game_screen_hotspots, "game_hotspots");
    if constexpr (!L::is_dos) {
      logged(L::save_hotspot_table, "save");
      this->stub(L::restore_hotspot_table, {.body = [this](CpuState&) {
                                              log.push_back("restore");
                                              active_at_restore.push_back(this->get(L::front_end_active));
                                            },
                                            .kept = kept_registers::none});
    }
    this->put(L::menu_origin_x, 0u);
    this->put(L::menu_origin_y, 0u);
    this->put(L::hide_left_button, u8{0});
    this->put(L::hide_right_button, u8{0});
    this->put(L::skip_description_field, u8{1});
  }

  // A stub that only notes its call in the log.
  void logged(recomp::Routine r, std::string name, unsigned kept = kept_registers::none) {
    this->stub(r, {.body = [this, name](CpuState&) { log.push_back(name); }, .kept = kept});
  }

  // The key of each frame, in order (0: none), and the click of each poll.
  std::deque<u8> keys;
  std::deque<Click> clicks;
  u32 frames = 0;      // key reads
  bool ran_out = false;  // the loop read more keys than the test expected

  std::vector<BoxDrawn> images, texts;
  std::vector<u32> shows, lists, text_fonts, text_limits;
  std::vector<std::string> text_contents;
  std::vector<std::string> log;
  std::vector<u8> active_at_restore;  // Windows: the front end's flag when the table is put back

  // The images drawn at one place.
  std::vector<u32> images_at(u32 x, u32 y) const {
    std::vector<u32> out;
    for (const BoxDrawn& d : images)
      if (d.x == x && d.y == y) out.push_back(d.what);
    return out;
  }
  u32 count(const std::string& name) const {
    u32 n = 0;
    for (const std::string& s : log) n += s == name;
    return n;
  }
  std::string string_at(u32 address) {
    std::string s;
    for (u32 i = 0; i < 200; ++i) {
      const u8 ch = this->byte(address + i);
      if (ch == 0) break;
      s += static_cast<char>(ch);
    }
    return s;
  }
  void write_string(u32 address, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i) this->set_byte(address + static_cast<u32>(i), static_cast<u8>(s[i]));
    this->set_byte(address + static_cast<u32>(s.size()), 0);
  }

 private:
  void read_key(CpuState& c) {
    ++frames;
    u8 key = 0;
    if (!keys.empty()) {
      key = keys.front();
      keys.pop_front();
    } else if (frames > 100) {
      // Ends a loop that would otherwise wait for ever.
      ran_out = true;
      key = key_enter;
    }
    c.eax = key == 0 ? 0 : (0x1C00u | key);
    c.cf = key != 0;
    log.push_back("key");
  }
  // The two button handlers start their button's press when it is idle and
  // stop the other one's; a raw click on the right button leaves the left
  // one as it is.
  void poll() {
    log.push_back("poll");
    Click click = Click::none;
    if (!clicks.empty()) {
      click = clicks.front();
      clicks.pop_front();
    }
    const auto press = [this](recomp::Global<u8> mine, recomp::Global<u8> other, bool clear_other) {
      if (this->get(mine) == 0) this->put(mine, button_press_start);
      if (clear_other) this->put(other, u8{0});
    };
    if (click == Click::left) press(L::left_button_countdown, L::right_button_countdown, true);
    if (click == Click::right) press(L::right_button_countdown, L::left_button_countdown, true);
    if (click == Click::raw_right) press(L::right_button_countdown, L::left_button_countdown, false);
  }
};

}  // namespace kolv::testing
