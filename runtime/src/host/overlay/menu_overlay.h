// The window's menu bar, drawn by the runtime over the last game frame as a
// modal overlay in the Windows 95 style: a silver bar across the top of the
// picture, bevelled drop-down popups and a navy highlight. While it is open
// the game thread stays in the overlay's own loop (the game is paused, sound
// goes on); it gives back the command id of the chosen item, or nothing.
//
// The open path names what is open: element 0 indexes the top-level list (the
// highlighted bar item), element k the children of the item that element
// k-1 names. Depth 1 is a bar item highlighted with no popup entry chosen.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "cpu/types.h"
#include "host/user32/windows/menu_state.h"
#include "host/video/sdl_video.h"

namespace recomp {

struct CpuState;
struct HostVideo;
struct MachineState;

using MenuPath = std::vector<std::size_t>;

// The last path element when the pointer rests on a popup entry that can't be
// chosen (a separator, a greyed item): the popup stays open with nothing in it
// highlighted.
inline constexpr std::size_t menu_no_entry = static_cast<std::size_t>(-1);

struct MenuRect {
  float x = 0, y = 0, w = 0, h = 0;
  bool operator==(const MenuRect&) const = default;
};

struct MenuEntry {
  std::size_t item = 0;  // index into the list the bar or popup shows
  MenuRect rect;
  bool operator==(const MenuEntry&) const = default;
};

struct MenuPopup {
  std::vector<MenuEntry> entries;
  MenuRect rect;
};

// Where everything stands in the 640 x 480 picture, for one tree and path.
struct MenuLayout {
  std::vector<MenuEntry> bar;
  std::vector<MenuPopup> popups;  // one per open level: path elements 0 .. depth-2
};

struct MenuHit {
  enum class Kind { bar, entry, inside, outside };
  Kind kind = Kind::outside;
  std::size_t level = 0;  // entry: popup number + 1
  std::size_t index = 0;  // bar: top-level index; entry: the item's index in its list
  bool operator==(const MenuHit&) const = default;
};

// Not a separator, with a label or children, and not greyed.
bool menu_item_selectable(const MenuItem& item);

MenuLayout layout_menu(const std::vector<MenuItem>& items, const MenuPath& path);

// Popups from the deepest up (left and top edges inside, right and bottom
// outside), then the bar; elsewhere `inside` above y = 18, else `outside`.
MenuHit hit_test_menu(const MenuLayout& layout, float x, float y);

// Opens the item the whole path names: appends its first selectable child.
// False (and nothing changes) when it isn't selectable or has none.
bool open_first_child(const std::vector<MenuItem>& items, MenuPath& path);

// The state of one opening of the menu.
struct MenuLoop {
  MenuPath path;
  std::vector<u32> keys_down;    // keycodes pressed while open
  u32 mouse_buttons_down = 0;    // bit n: button n pressed while open
  u32 pad_buttons_down = 0;      // bit n: game-pad button n pressed while open
  std::optional<MenuHit> press;  // where the left button went down
};

// What one event does to the loop.
struct MenuStep {
  enum class Kind { go_on, close, defer, hotkey, quit };
  Kind kind = Kind::go_on;
  std::optional<u32> chosen = {};  // close: the chosen item's id
};

// Starts an opening: the first selectable top-level item, its first
// selectable child open. None when no top-level item is selectable.
std::optional<MenuLoop> start_menu_loop(const std::vector<MenuItem>& items);

// One event, its pointer position already in the picture's terms. Game-pad
// additions are left to the caller.
MenuStep menu_event(MenuLoop& loop, const std::vector<MenuItem>& items, const sdl3::Event& event);

void draw_menu(HostVideo& video, const std::vector<MenuItem>& items, const MenuPath& path);

// Runs the modal overlay over the top-level items until the player chooses
// an item (its id) or closes it (nothing). Nothing at once when no item is
// selectable. The game window must exist. Closing the window ends the
// process with status 0. Input that began before the menu opened is handed
// to the game's input handling once it closes.
std::optional<u32> run_menu(CpuState& c, const std::vector<MenuItem>& items);

// For scripted runs: the menu drawn once with its first selectable item open,
// saved as "menu.png" in the script's output folder. Nothing without a game
// window or a selectable item, and nothing written with processor drawing.
void dump_menu_picture(MachineState& machine, const std::vector<MenuItem>& items);

}  // namespace recomp
