/*
 * Runs the window menu as a bar with popups over the picture until a command is chosen or the menu
 * is closed. What is open is held as a path of indexes: the first names a bar item, and each later
 * one the highlighted entry of the popup that the ones before it open. run_menu passes host events
 * to menu_event, which edits the path and returns a step to take. layout_menu derives the
 * rectangles from the path for both drawing and hit testing. Releases whose press the menu never
 * saw are deferred and handed to the game at the end.
 */
#include "host/overlay/menu_overlay.h"

#include <algorithm>

#include "base/panic.h"
#include "cpu/cpu_state.h"
#include "host/audio/audio_output.h"
#include "host/machine_state.h"
#include "host/overlay/overlay_drawing.h"
#include "host/overlay/overlay_font.h"
#include "host/overlay/overlay_input.h"
#include "host/video/host_input.h"
#include "host/video/presentation.h"

namespace recomp {
namespace {

using Items = std::vector<MenuItem>;

// Items the bar and the popups show: separators, and items with a label or
// children.
bool shown_in_popup(const MenuItem& item) {
  // Greyed items count as shown: they take up room here, and only menu_item_selectable leaves them
  // out.
  return item.separator || !item.label.empty() || !item.sub_items.empty();
}
bool shown_on_bar(const MenuItem& item) {
  return !item.separator && (!item.label.empty() || !item.sub_items.empty());
}

// Right and bottom edges are excluded, so two entries that touch never both claim a point.
bool inside(const MenuRect& r, float x, float y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

// The list that the first `depth` path elements open: the top level for 0.
const Items* list_at(const Items& items, const MenuPath& path, std::size_t depth) {
  // The path must hold at least `depth` elements. An index past the end of its list gives null,
  // which callers have to check.
  const Items* list = &items;
  for (std::size_t k = 0; k < depth; ++k) {
    if (path[k] >= list->size()) return nullptr;
    list = &(*list)[path[k]].sub_items;
  }
  return list;
}

// The item the whole path names.
const MenuItem* item_at(const Items& items, const MenuPath& path) {
  if (path.empty()) return nullptr;
  const Items* list = list_at(items, path, path.size() - 1);
  if (!list || path.back() >= list->size()) return nullptr;
  return &(*list)[path.back()];
}

// Cyclic search from `from` by `direction` over at most the list's length.
std::optional<std::size_t> next_selectable(const Items& list, std::size_t from, int direction) {
  const std::size_t n = list.size();
  if (n == 0) return std::nullopt;
  std::size_t at = from % n;
  // The starting item is tested last, so a lone selectable item finds itself.
  for (std::size_t step = 0; step < n; ++step) {
    at = direction > 0 ? (at + 1) % n : (at + n - 1) % n;
    if (menu_item_selectable(list[at])) return at;
  }
  return std::nullopt;
}

void move_on_bar(const Items& items, MenuPath& path, int direction) {
  const std::optional<std::size_t> next = next_selectable(items, path.empty() ? 0 : path[0], direction);
  // With nothing selectable the present item stays. Either way the path is cut to one element,
  // which closes the open popups before the new one opens.
  const std::size_t first = next.value_or(path.empty() ? 0 : path[0]);
  path.assign(1, first);
  open_first_child(items, path);
}

void move_in_popup(const Items& items, MenuPath& path, int direction) {
  if (path.empty()) return;
  const Items* list = list_at(items, path, path.size() - 1);
  if (!list || list->empty()) return;
  // From nothing highlighted, Down starts at the top and Up at the bottom.
  const std::size_t from = path.back() != menu_no_entry ? path.back() : direction > 0 ? list->size() - 1 : 0;
  // The search steps before it tests: with nothing highlighted in a list of 5, Down starts from 4
  // and tests 0 first, while Up starts from 0 and tests 4 first.
  if (const std::optional<std::size_t> next = next_selectable(*list, from, direction)) path.back() = *next;
}

// Up and Down, the d-pad's up and down: opens the bar item's popup at depth
// 1, else moves in the popup.
void move_vertically(const Items& items, MenuPath& path, int direction) {
  if (path.size() == 1)
    open_first_child(items, path);
  else
    move_in_popup(items, path, direction);
}

void move_right(const Items& items, MenuPath& path) {
  // Inside a popup, Right opens the highlighted entry's submenu if it can; otherwise, and always
  // at depth 1, it goes on to the next bar item.
  if (path.size() != 1 && open_first_child(items, path)) return;
  move_on_bar(items, path, +1);
}

void move_left(const Items& items, MenuPath& path) {
  // Three elements or more mean a submenu is open, and dropping the last returns to its parent
  // entry. At depth 2 the popup hangs from the bar, so Left changes the bar item.
  if (path.size() >= 3)
    path.pop_back();
  else
    move_on_bar(items, path, -1);
}

MenuStep activate(const Items& items, MenuPath& path) {
  const MenuItem* item = item_at(items, path);
  // The item is null when the popup has nothing highlighted, so activation then does nothing.
  if (!item || !menu_item_selectable(*item)) return {};
  // An item with children opens them and is never returned as the choice.
  if (!item->sub_items.empty()) {
    open_first_child(items, path);
    return {};
  }
  return {.kind = MenuStep::Kind::close, .chosen = item->command_id};
}

MenuStep go_back(MenuPath& path) {
  // Depth 1 and 2, the bar and its own popup, close the whole menu; deeper down only the innermost
  // level goes.
  if (path.size() < 3) return {.kind = MenuStep::Kind::close};
  path.pop_back();
  return {};
}

MenuStep pointer_motion(MenuLoop& loop, const Items& items, float x, float y) {
  MenuPath& path = loop.path;
  const MenuHit hit = hit_test_menu(layout_menu(items, path), x, y);
  // Acts only when the bar item changes; otherwise each small motion over it would throw away the
  // open submenus.
  if (hit.kind == MenuHit::Kind::bar && (path.empty() || hit.index != path[0])) {
    path.assign(1, hit.index);
    open_first_child(items, path);
  } else if (hit.kind == MenuHit::Kind::entry && (path.size() <= hit.level || path[hit.level] != hit.index)) {
    // An entry's level is its place in the path, and what lies before it stays. With path {1, 0,
    // 3}, moving to entry 2 of the first popup cuts to {1} and gives {1, 2}, plus a child if that
    // entry opens one.
    path.resize(hit.level);
    const Items* list = list_at(items, path, hit.level);
    if (list && hit.index < list->size() && menu_item_selectable((*list)[hit.index])) {
      path.push_back(hit.index);
      open_first_child(items, path);
    } else if (hit.level > 0) {
      // A popup is laid out only for elements that have another after them, so this placeholder
      // keeps the popup open while the pointer is on an entry that can't be chosen.
      path.push_back(menu_no_entry);
    }
  }
  return {};
}

MenuStep left_release(MenuLoop& loop, const Items& items, float x, float y) {
  // Copied and cleared first, so that no return leaves an old press for the next release.
  const std::optional<MenuHit> press = loop.press;
  loop.press.reset();
  MenuPath& path = loop.path;
  // Motion since the press may have changed the path and so the layout; the hit is therefore taken
  // afresh, and its level and index are compared with the press below.
  const MenuHit hit = hit_test_menu(layout_menu(items, path), x, y);
  if (!press || press->kind != hit.kind) return {};
  switch (hit.kind) {
    case MenuHit::Kind::bar:
      // A click on the current bar item opens its popup if that is closed. If open_first_child
      // can't, the item may itself be a command.
      if (press->index == hit.index && path.size() == 1 && path[0] == hit.index && !open_first_child(items, path)) {
        // A pop-up whose children can't be chosen is no command.
        const MenuItem& item = items[hit.index];
        if (menu_item_selectable(item) && item.sub_items.empty())
          return {.kind = MenuStep::Kind::close, .chosen = item.command_id};
      }
      return {};
    case MenuHit::Kind::entry:
      if (press->level != hit.level || press->index != hit.index) return {};
      // Cuts the path to the part that leads to the clicked popup, then puts the clicked entry
      // last, which is the item activate looks at.
      path.resize(std::min(path.size(), hit.level));
      if (path.size() < hit.level) return {};
      path.push_back(hit.index);
      return activate(items, path);
    case MenuHit::Kind::inside: return {};
    case MenuHit::Kind::outside: return {.kind = MenuStep::Kind::close};
  }
  return {};
}

void draw_check_mark(HostVideo& v, float x0, float y0, OverlayColour colour) {
  for (float d = 0; d <= 1; ++d) {
    overlay_line(v, x0, y0 + d, x0 + 2, y0 + 2 + d, colour);
    overlay_line(v, x0 + 2, y0 + 2 + d, x0 + 7, y0 - 3 + d, colour);
  }
}

}  // namespace

bool menu_item_selectable(const MenuItem& item) {
  return !item.separator && (!item.label.empty() || !item.sub_items.empty()) && !item.greyed;
}

// Yields the bar's entries and one popup for each path element but the last: {1, 2, 0} gives the
// popup of bar item 1 and that of its entry 2.
MenuLayout layout_menu(const Items& items, const MenuPath& path) {
  MenuLayout layout;
  float pen = 4;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!shown_on_bar(items[i])) continue;
    const float width = overlay_text_width(items[i].label) + 16;
    // Stores the item's own index, because skipped items make it differ from the entry's place on
    // the bar. The 16 is room for 8 on each side of the text.
    layout.bar.push_back({i, {pen, 1, width, 16}});
    pen += width;
  }

  for (std::size_t level = 0; level + 1 < path.size(); ++level) {
    const Items* parent_list = list_at(items, path, level);
    // Stops instead of skipping, so the popups have no gaps and popups[level - 1] exists below.
    if (!parent_list || path[level] >= parent_list->size()) break;
    const Items& children = (*parent_list)[path[level]].sub_items;

    float x = 4, y = 18;
    if (level == 0) {
      const auto entry = std::find_if(layout.bar.begin(), layout.bar.end(),
                                      [&](const MenuEntry& e) { return e.item == path[0]; });
      if (entry != layout.bar.end()) x = entry->rect.x;
    } else {
      const MenuPopup& above = layout.popups[level - 1];
      // A submenu overlaps its parent's right edge by 3.
      x = above.rect.x + above.rect.w - 3;
      const auto entry = std::find_if(above.entries.begin(), above.entries.end(),
                                      [&](const MenuEntry& e) { return e.item == path[level]; });
      // Taking off 3 cancels the popup's top border, so the submenu's first entry lines up with
      // the entry that opened it.
      y = (entry != above.entries.end() ? entry->rect.y : above.rect.y) - 3;
    }

    // The height starts at 6 for the borders of 3 at top and bottom.
    float widest = 0, height = 6;
    for (const MenuItem& child : children) {
      if (child.separator) {
        height += 8;
        continue;
      }
      if (!shown_in_popup(child)) continue;
      height += 16;
      const float extra = !child.sub_items.empty()       ? 32
                          : !child.shortcut_text.empty() ? overlay_text_width(child.shortcut_text) + 24
                                                         : 0;
      widest = std::max(widest, overlay_text_width(child.label) + extra);
    }
    // The 36 leaves room for the tick on the left and a margin on the right. A label 50 wide with
    // a shortcut 30 wide makes 50 + 54 + 36 = 140.
    const float width = std::max(widest + 36, 120.0f);
    // A popup 140 wide at x 560 moves left to 500. The limit of 0 is applied last, so the left and
    // top edges win when a popup is larger than the picture.
    x = std::max(std::min(x, 640 - width), 0.0f);
    y = std::max(std::min(y, 480 - height), 0.0f);

    MenuPopup popup{.entries = {}, .rect = {x, y, width, height}};
    float row = y + 3;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!shown_in_popup(children[i])) continue;
      const float h = children[i].separator ? 8.0f : 16.0f;
      popup.entries.push_back({i, {x + 3, row, width - 6, h}});
      row += h;
    }
    layout.popups.push_back(std::move(popup));
  }
  return layout;
}

MenuHit hit_test_menu(const MenuLayout& layout, float x, float y) {
  // Goes from the deepest popup back, the reverse of the drawing order, so that where popups
  // overlap the one on top gets the hit.
  for (std::size_t p = layout.popups.size(); p-- > 0;) {
    const MenuPopup& popup = layout.popups[p];
    if (!inside(popup.rect, x, y)) continue;
    for (const MenuEntry& entry : popup.entries)
      if (inside(entry.rect, x, y)) return {.kind = MenuHit::Kind::entry, .level = p + 1, .index = entry.item};
    // Borders count as inside, so a click on them neither chooses nor closes anything.
    return {.kind = MenuHit::Kind::inside};
  }
  for (const MenuEntry& entry : layout.bar)
    if (inside(entry.rect, x, y)) return {.kind = MenuHit::Kind::bar, .index = entry.item};
  // The empty part of the bar, above y 18, doesn't close the menu either; only the picture below
  // it is outside.
  return {.kind = y < 18 ? MenuHit::Kind::inside : MenuHit::Kind::outside};
}

// Adds exactly one element, the first selectable child, or leaves the path alone and returns
// false; callers use that result to tell a popup from a plain item.
bool open_first_child(const Items& items, MenuPath& path) {
  const MenuItem* item = item_at(items, path);
  if (!item || !menu_item_selectable(*item) || item->sub_items.empty()) return false;
  for (std::size_t i = 0; i < item->sub_items.size(); ++i)
    if (menu_item_selectable(item->sub_items[i])) {
      path.push_back(i);
      return true;
    }
  return false;
}

std::optional<MenuLoop> start_menu_loop(const Items& items) {
  const auto first = std::find_if(items.begin(), items.end(), menu_item_selectable);
  if (first == items.end()) return std::nullopt;
  MenuLoop loop;
  loop.path.assign(1, static_cast<std::size_t>(first - items.begin()));
  open_first_child(items, loop.path);
  return loop;
}

MenuStep menu_event(MenuLoop& loop, const Items& items, const sdl3::Event& event) {
  MenuPath& path = loop.path;
  switch (event.type) {
    case sdl3::event::quit: return {.kind = MenuStep::Kind::quit};
    case sdl3::event::key_down: {
      const u32 key = event.key.key;
      if (is_hotkey(key)) return {.kind = MenuStep::Kind::hotkey};
      // Key repeats are listed once, so a single release clears the key.
      if (std::find(loop.keys_down.begin(), loop.keys_down.end(), key) == loop.keys_down.end())
        loop.keys_down.push_back(key);
      switch (key) {
        case overlay_key_right: move_right(items, path); break;
        case overlay_key_left: move_left(items, path); break;
        case overlay_key_down: move_vertically(items, path, +1); break;
        case overlay_key_up: move_vertically(items, path, -1); break;
        default: break;
      }
      return {};
    }
    case sdl3::event::key_up: {
      // The key that brought up the menu may still be down; its release has no press here and goes
      // to the game later.
      if (!take_pressed_key(loop.keys_down, event.key.key)) return {.kind = MenuStep::Kind::defer};
      switch (event.key.key) {
        case overlay_key_return:
        case overlay_key_space:
        // Choosing on the release means that the key's press and release are both used up by the
        // menu.
        case overlay_key_keypad_enter: return activate(items, path);
        case overlay_key_escape: return go_back(path);
        default: return {};
      }
    }
    case sdl3::event::mouse_motion: return pointer_motion(loop, items, event.motion.x, event.motion.y);
    case sdl3::event::mouse_button_down:
      loop.mouse_buttons_down |= button_bit(event.button.button);
      if (event.button.button == overlay_button_left)
        loop.press = hit_test_menu(layout_menu(items, path), event.button.x, event.button.y);
      return {};
    case sdl3::event::mouse_button_up:
      if (!take_button(loop.mouse_buttons_down, event.button.button)) return {.kind = MenuStep::Kind::defer};
      if (event.button.button == overlay_button_left) return left_release(loop, items, event.button.x, event.button.y);
      if (event.button.button == overlay_button_right) return go_back(path);
      return {};
    case sdl3::event::gamepad_button_down:
      loop.pad_buttons_down |= button_bit(event.gbutton.button);
      switch (event.gbutton.button) {
        case pad_dpad_up: move_vertically(items, path, -1); break;
        case pad_dpad_down: move_vertically(items, path, +1); break;
        case pad_dpad_left: move_left(items, path); break;
        case pad_dpad_right: move_right(items, path); break;
        default: break;
      }
      return {};
    case sdl3::event::gamepad_button_up:
      if (!take_button(loop.pad_buttons_down, event.gbutton.button)) return {.kind = MenuStep::Kind::defer};
      switch (event.gbutton.button) {
        case pad_south: return activate(items, path);
        case pad_east:
        case pad_start: return go_back(path);
        default: return {};
      }
    case sdl3::event::gamepad_removed: return {.kind = MenuStep::Kind::defer};
    default: return {};
  }
}

void draw_menu(HostVideo& v, const Items& items, const MenuPath& path) {
  begin_overlay_drawing(v);
  const MenuLayout layout = layout_menu(items, path);

  fill_overlay_rect(v, 0, 0, 640, 18, overlay_silver);
  overlay_line(v, 0, 17, 640, 17, overlay_grey);
  for (const MenuEntry& entry : layout.bar) {
    const MenuRect& r = entry.rect;
    const MenuItem& item = items[entry.item];
    OverlayColour colour = item.greyed ? overlay_grey : overlay_black;
    // The path's first element marks the open bar item; its white text replaces grey as well as
    // black.
    if (!path.empty() && entry.item == path[0]) {
      fill_overlay_rect(v, r.x, r.y, r.w, r.h, overlay_navy);
      colour = overlay_white;
    }
    overlay_text(v, item.label, r.x + 8, r.y + (r.h - 8) / 2, colour);
  }

  for (std::size_t level = 0; level < layout.popups.size(); ++level) {
    const MenuPopup& popup = layout.popups[level];
    const MenuRect& p = popup.rect;
    fill_overlay_rect(v, p.x, p.y, p.w, p.h, overlay_silver);
    raised_bevel(v, p.x, p.y, p.w, p.h);
    // Can't be null: layout_menu made this popup only after finding the same list through the same
    // path.
    const Items& list = *list_at(items, path, level + 1);
    for (const MenuEntry& entry : popup.entries) {
      const MenuItem& item = list[entry.item];
      const float ex = entry.rect.x, ey = entry.rect.y, ew = entry.rect.w, eh = entry.rect.h;
      if (item.separator) {
        // A grey line with a white one under it looks like a groove.
        overlay_line(v, ex + 1, ey + 3, ex + ew - 2, ey + 3, overlay_grey);
        overlay_line(v, ex + 1, ey + 4, ex + ew - 2, ey + 4, overlay_white);
        continue;
      }
      // The placeholder for no entry matches no item, so nothing is highlighted then.
      const bool highlighted = level + 1 < path.size() && path[level + 1] == entry.item;
      if (highlighted) fill_overlay_rect(v, ex, ey, ew, eh, overlay_navy);
      const OverlayColour colour = item.greyed ? overlay_grey : highlighted ? overlay_white : overlay_black;
      overlay_text(v, item.label, ex + 18, ey + 4, colour);
      if (item.ticked) draw_check_mark(v, ex + 5, ey + 8, colour);
      if (!item.sub_items.empty()) {
        // Four upright lines, 7, 5, 3 and 1 high, form an arrow pointing right.
        for (float k = 0; k < 4; ++k) overlay_line(v, ex + ew - 13 + k, ey + 5 + k, ex + ew - 13 + k, ey + 11 - k, colour);
      } else if (!item.shortcut_text.empty()) {
        // Subtracting the text's width lines shortcuts up on their right ends.
        overlay_text(v, item.shortcut_text, ex + ew - 9 - overlay_text_width(item.shortcut_text), ey + 4, colour);
      }
    }
  }
}

std::optional<u32> run_menu(CpuState& c, const Items& items) {
  MachineState& m = *c.machine;
  std::optional<MenuLoop> loop = start_menu_loop(items);
  // Tested before the window is: a menu with nothing to choose returns quietly, even without one.
  if (!loop) return std::nullopt;
  if (!m.video) panic("the menu overlay needs the game window");

  OverlayVideo video(m);
  HostVideo& v = video.get();
  set_relative_mouse(v, false);
  if (v.sdl.show_cursor) v.sdl.show_cursor();

  std::vector<HeldHostEvent> deferred;
  std::optional<u32> result;
  for (bool open = true; open;) {
    sdl3::Event event;
    // Stops polling as soon as the menu closes, so later events stay in SDL's queue instead of
    // being swallowed.
    while (open && v.sdl.poll_event(&event)) {
      event_to_picture(v, event);
      if (event.type == sdl3::event::gamepad_added && v.sdl.open_gamepad) v.sdl.open_gamepad(event.gdevice.which);
      const MenuStep step = menu_event(*loop, items, event);
      switch (step.kind) {
        case MenuStep::Kind::go_on: break;
        case MenuStep::Kind::close:
          // Empty when the menu was closed without a choice, which the caller gets as no command.
          result = step.chosen;
          open = false;
          break;
        case MenuStep::Kind::defer: deferred.push_back(hold_event(event)); break;
        case MenuStep::Kind::hotkey: video.lend(c, event); break;
        case MenuStep::Kind::quit: end_for_closed_window();
      }
    }
    if (!open) break;
    draw_menu(v, items, loop->path);
    present_overlay(v);
    overlay_pause(v);
    // The caller doesn't get control back while the menu is open, so sound has to be kept going
    // from this loop.
    pump_audio(c);
  }

  if (v.sdl.hide_cursor) v.sdl.hide_cursor();
  forget_shown_frame(v);
  // The video is given back explicitly here, ahead of the deferred events, instead of being left
  // to the end of the function.
  video.give_back();
  hand_back_events(c, deferred);
  return result;
}

void dump_menu_picture(MachineState& m, const Items& items) {
  if (!m.video) return;
  // Uses the same starting path as run_menu, so the picture shows the menu as it first opens.
  const std::optional<MenuLoop> loop = start_menu_loop(items);
  if (!loop) return;
  HostVideo& v = *m.video;
  draw_menu(v, items, loop->path);
  present_overlay(v);
  forget_shown_frame(v);
  save_overlay_picture(m, v, "menu", "menu");
}

}  // namespace recomp
