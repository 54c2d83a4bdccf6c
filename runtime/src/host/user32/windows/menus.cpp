/*
 * Turns menu and accelerator resources into host structures, and finds, ticks and shows menu
 * items. A menu template is read recursively by parse_level with one cursor and one item count
 * shared by all levels, so a limit reached deep down also stops the levels above. Lookup by id and
 * radio ticking walk the finished tree in the same depth-first order and thus agree on which item
 * an id means. open_window_menu shows a copy of the window's menu and hands the choice back as a
 * command message.
 */
#include "host/user32/windows/menus.h"

#include <cstdio>
#include <cstdlib>

#include "base/run_log.h"
#include "cpu/guest_memory.h"
#include "cpu/guest_strings.h"
#include "host/kernel32/files/file_names.h"
#include "host/machine_state.h"
#include "host/user32/windows/host_services.h"
#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/resources.h"

namespace recomp {
namespace {

constexpr u32 flag_grayed = 0x01;
constexpr u32 flag_disabled = 0x02;
constexpr u32 flag_checked = 0x08;
constexpr u32 flag_popup = 0x10;
constexpr u32 flag_end = 0x80;

// Template ids are 16 bits wide, so none of them can equal this value.
constexpr u32 quit_command = 0xFFFFFFFFu;

// Reads the zero-terminated UTF-16 text at `cursor` when its terminator lies
// before `end`, moving the cursor past it.
std::optional<std::string> read_item_text(CpuState& c, u64& cursor, u64 end) {
  // Looks for the terminator first, so the string is read only once it is known to end inside the
  // template. On failure the cursor stays where it was.
  for (u64 unit = cursor; unit + 2 <= end; unit += 2) {
    if (rd16(c, static_cast<u32>(unit)) != 0) continue;
    std::string text = read_guest_wide_string(c, static_cast<u32>(cursor));
    cursor = unit + 2;
    return text;
  }
  return std::nullopt;
}

// `count` is the items read so far in the whole template; past
// max_menu_items the reading stops.
std::vector<MenuItem> parse_level(CpuState& c, u64& cursor, u64 end, unsigned depth, std::size_t& count) {
  std::vector<MenuItem> items;
  // Four bytes are the least an item takes: flags and id, or for a pop-up flags and an empty text.
  while (cursor + 4 <= end) {
    // Leaves the count one above the limit, which is how parse_menu_template tells a template that
    // is too long from one that just fits.
    if (++count > max_menu_items) break;
    const u32 flags = rd16(c, static_cast<u32>(cursor)) & 0xFF;
    cursor += 2;
    const bool popup = (flags & flag_popup) != 0;
    u32 id = 0;
    if (!popup) {
      id = rd16(c, static_cast<u32>(cursor));
      cursor += 2;
    }
    std::optional<std::string> text = read_item_text(c, cursor, end);
    if (!text || (popup && depth == max_menu_depth)) {
      // The callers share this cursor, so their loops end too. Items already read are kept, and
      // the depth limit bounds the recursion.
      cursor = end;  // the rest of the template is not read
      break;
    }
    MenuItem item;
    // A pop-up's items follow its text directly, so they must be read before the next item of this
    // level.
    if (popup) item.sub_items = parse_level(c, cursor, end, depth + 1, count);
    auto [label, shortcut] = split_menu_text(*text);
    item.label = std::move(label);
    item.shortcut_text = std::move(shortcut);
    item.command_id = id;
    item.separator = !popup && id == 0 && item.label.empty();
    item.greyed = (flags & (flag_grayed | flag_disabled)) != 0;
    item.ticked = (flags & flag_checked) != 0;
    items.push_back(std::move(item));
    // Tested after the sub-items, since a pop-up's end flag closes the level it stands in, not its
    // own list.
    if (flags & flag_end) break;
  }
  return items;
}

// A pop-up without items passes as well, with id 0.
bool findable(const MenuItem& item) { return item.sub_items.empty() && !item.separator; }

// The pointer leads into the vectors themselves and lasts only until that menu is changed in shape
// or destroyed.
MenuItem* find_in(std::vector<MenuItem>& items, u32 command_id) {
  for (MenuItem& item : items) {
    if (findable(item) && item.command_id == command_id) return &item;
    if (MenuItem* found = find_in(item.sub_items, command_id)) return found;
  }
  return nullptr;
}

// Visits the findable items depth first, in the order find_menu_item tries
// them.
template <typename Visit>
void visit_findable(std::vector<MenuItem>& items, Visit& visit) {
  for (MenuItem& item : items) {
    if (findable(item)) visit(item);
    visit_findable(item.sub_items, visit);
  }
}

[[noreturn]] void quit_from_menu(MachineState& m) {
  std::printf("the player quit from the menu\n");
  // _Exit runs no destructors or exit handlers and need not flush streams, so the guest's files
  // and then the C streams are flushed by hand first.
  flush_guest_files(m);
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace

std::optional<std::vector<MenuItem>> parse_menu_template(CpuState& c, u64& cursor, u64 end) {
  // Keeps the 32-bit address casts of the readers from wrapping around to address 0.
  if (end > guest_space_size) end = guest_space_size;
  std::size_t count = 0;
  std::vector<MenuItem> items = parse_level(c, cursor, end, 1, count);
  if (count > max_menu_items) return std::nullopt;
  return items;
}

// "&Open\tCtrl+O" gives "Open" and "Ctrl+O". A doubled ampersand disappears entirely, and
// ampersands after the tab stay.
std::pair<std::string, std::string> split_menu_text(std::string_view text) {
  const std::size_t tab = text.find('\t');
  const std::string_view before = text.substr(0, tab);
  std::string label;
  for (char ch : before)
    if (ch != '&') label.push_back(ch);
  std::string shortcut = tab == std::string_view::npos ? std::string() : std::string(text.substr(tab + 1));
  return {std::move(label), std::move(shortcut)};
}

MenuItem* find_menu_item(MenuState& state, u32 menu, u32 command_id) {
  const auto found = state.menus.find(menu);
  if (found == state.menus.end()) return nullptr;
  return find_in(found->second, command_id);
}

void check_menu_radio_items(MenuState& state, u32 menu, u32 first, u32 last, u32 checked) {
  // Also keeps the size of `seen` below from underflowing.
  if (last < first) return;
  const auto found = state.menus.find(menu);
  if (found == state.menus.end()) return;
  // At most 65,536 ids from the first.
  const u32 limit = first > 0xFFFFFFFFu - 0xFFFF ? last : std::min(last, first + 0xFFFF);
  // Only the first item of each id is changed, as a lookup by id would find.
  std::vector<bool> seen(static_cast<std::size_t>(limit - first) + 1);
  // With first 10, last 12 and checked 11, items 10 and 12 lose their tick and 11 gets it; a
  // checked id outside the range just clears the group. The range test must come before the
  // subtraction that indexes `seen`.
  auto tick = [&](MenuItem& item) {
    if (item.command_id < first || item.command_id > limit || seen[item.command_id - first]) return;
    seen[item.command_id - first] = true;
    item.ticked = item.command_id == checked;
  };
  visit_findable(found->second, tick);
}

void open_window_menu(CpuState& c) {
  MachineState& m = *c.machine;
  const auto found = m.menu.menus.find(m.window.window_menu);
  if (found == m.menu.menus.end()) return;
  // A copy, so that the separator and Quit added here don't enter the game's own menu.
  std::vector<MenuItem> items = found->second;
  items.push_back({.separator = true});
  items.push_back({.label = "Quit", .command_id = quit_command});
  if (!m.video) return;

  const WindowHostServices& host = window_host_services;
  // In this mode the menu is only saved as a picture, and no choice is made.
  if (m.script.stall_armed) {
    host.save_menu_picture(c, m.title, items);
    return;
  }
  const std::optional<u32> choice = host.show_menu(c, m.title, items);
  if (!choice) return;
  // Must be tested before posting, or the game would receive the Quit number as a command.
  if (*choice == quit_command) quit_from_menu(m);
  m.window.menu_command_flag = true;
  // The high word stays 0, as for a menu choice, unlike an accelerator's 1. The flag above is set
  // in both cases, but the DOS release gets no message.
  if (!m.dos_release_running) post_message(m, window_message::command, *choice, 0);
}

std::optional<std::vector<MenuItem>> load_menu_resource(CpuState& c, u32 name) {
  const std::optional<FoundResource> resource = find_resource(c, resource_type_menu, name);
  if (!resource) return std::nullopt;
  // The template's 4 header bytes are not read.
  u64 cursor = u64{resource->address} + 4;
  // The end is computed in 64 bits, so a resource near the top of the guest space can't wrap.
  std::optional<std::vector<MenuItem>> items = parse_menu_template(c, cursor, u64{resource->address} + resource->size);
  if (!items)
    write_run_log_line("menu " + std::to_string(name) + " has more than " + std::to_string(max_menu_items) +
                       " items and is taken as missing");
  return items;
}

void load_accelerator_table(CpuState& c, u32 name) {
  const std::optional<FoundResource> resource = find_resource(c, resource_type_accelerator, name);
  // A missing resource leaves the table loaded before in force.
  if (!resource) return;
  std::vector<AcceleratorEntry> table;
  table.reserve(resource->size / 8);
  // Entries take 8 bytes, of which the first 6 are used; a remainder is ignored, so 20 bytes give
  // 2 entries.
  for (u32 i = 0; i < resource->size / 8; ++i) {
    const u32 entry = resource->address + 8 * i;
    table.push_back({rd16(c, entry), rd16(c, entry + 2), rd16(c, entry + 4)});
  }
  c.machine->menu.accelerator_table = std::move(table);
}

}  // namespace recomp
