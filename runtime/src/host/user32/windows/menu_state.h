// The menus loaded from the game's resources, and its accelerator table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct MenuItem {
  std::string label = {};                // the text up to its first tab, without ampersands
  std::string shortcut_text = {};        // the text after its first tab, empty without one
  std::vector<MenuItem> sub_items = {};  // a pop-up's items; empty for a plain item
  u32 command_id = 0;                    // 0 for a pop-up
  bool separator = false;                // no pop-up, id 0 and an empty label
  bool greyed = false;
  bool ticked = false;
};

struct AcceleratorEntry {
  u16 flags = 0;  // 0x01 virtual key, 0x04 Shift, 0x08 Ctrl, 0x10 Alt
  u16 key = 0;
  u16 command = 0;
};

struct MenuState {
  // Menu handle -> its top-level items in template order.
  std::map<u32, std::vector<MenuItem>> menus;
  std::vector<AcceleratorEntry> accelerator_table;
};

}  // namespace recomp
