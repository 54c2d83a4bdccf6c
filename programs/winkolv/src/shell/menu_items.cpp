// The menu items that follow the player's progress: the ten save-slot items
// with their texts and the 35 level items, enabled for opened levels.
#include "shell/guest_text.h"
#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

constexpr u32 slot_item_ids[10] = {40014, 40015, 40016, 40017, 40018, 40019, 40020, 40021, 40024, 40022};

// The level item groups: first item id and item count.
struct LevelGroup {
  u32 first_id, count;
};
constexpr LevelGroup level_groups[6] = {{40025, 4}, {40090, 4}, {40030, 4}, {40035, 4}, {40040, 4}, {40109, 15}};

}  // namespace

void set_menu_item(CpuState& c) {
  constexpr recomp::Routine self = L::set_menu_item;
  recomp::function_entry(c, self);
  const u32 id = stack_argument(c, 1), enabled = stack_argument(c, 2), text = stack_argument(c, 3);
  constexpr u32 record_size = 44;
  c.esp -= record_size;
  const u32 record = c.esp;
  wr32(c, record, record_size);
  GUEST_CALL_IMPORT(c, L::import_EnableMenuItem, return_point(self, 1), get(c, L::main_menu), id,
                    enabled != 0 ? 0u : 1u);
  if (text != 0) {
    wr32(c, record + 36, text);
    wr32(c, record + 8, 0);
    wr32(c, record + 4, 0x10);
    wr32(c, record + 40, guest_text_length(c, text));
    GUEST_CALL_IMPORT(c, L::import_SetMenuItemInfoA, return_point(self, 2), get(c, L::main_menu), id, 0, record);
  }
  c.esp += record_size;
  recomp::guest_return(c);
}

// Each slot starts with an empty description, and a description read from a
// saved game ends after its 40 bytes: a slot whose file is missing or
// damaged can't make the item text run past its buffer.
void update_save_slot_menu(CpuState& c) {
  constexpr recomp::Routine self = L::update_save_slot_menu;
  recomp::function_entry(c, self);
  constexpr u32 frame_size = 172, description_size = 44, description_length = 40;
  c.esp -= frame_size;
  const u32 description = c.esp, item_text = c.esp + description_size;
  for (u32 slot = 0; slot < 10; ++slot) {
    wr8(c, description, 0);
    GUEST_CALL_CDECL(c, L::read_save_slot_level, return_point(self, 1), slot, description);
    for (u32 i = description_length; i < description_size; ++i) wr8(c, description + i, 0);
    const u32 used = get(c, L::save_slot_used);
    if (used != 0) {
      GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 2), item_text, L::used_slot_format,
                       rd8(c, L::slot_level_tag_table + get(c, L::save_slot_level)), description);
    } else {
      GUEST_CALL_CDECL(c, L::sprintf, return_point(self, 3), item_text, L::empty_slot_format, description);
    }
    GUEST_CALL_CDECL(c, L::set_menu_item, return_point(self, 4), slot_item_ids[slot], get(c, L::save_slot_used),
                     item_text);
  }
  c.esp += frame_size;
  recomp::guest_return(c);
}

void update_level_menu(CpuState& c) {
  recomp::function_entry(c, L::update_level_menu);
  u32 order = 0;
  for (const LevelGroup& group : level_groups) {
    for (u32 i = 0; i < group.count; ++i, ++order) {
      const u32 level = rd8(c, L::level_menu_order + order);
      const u32 flag = static_cast<u32>(static_cast<recomp::i8>(rd8(c, L::level_lock_table + level)));
      GUEST_CALL_CDECL(c, L::set_menu_item, return_point(L::update_level_menu, 1), group.first_id + i, 1 - flag, 0);
    }
  }
  c.eax = c.ecx = 6;
  recomp::guest_return(c);
}

}  // namespace kolv
