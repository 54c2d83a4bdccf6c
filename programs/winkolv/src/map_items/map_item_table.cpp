// The table of 200 map items: taking a free slot, clearing the table, an
// item's position by index, the count of used slots, the start of a kind-31
// item's closing, and the per-block index the object pass reads.
#include "map_items/map_items.h"

#include "cpu/instructions.h"
#include "map_items/map_item_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 closing_kind = 31;
constexpr u8 closing_step = 0xFF;
// Compared with the high byte of x alone, so the block index skips any x word from 0xFF00 up.
constexpr u8 free_block_slot_high_byte = 0xFF;

}  // namespace

// Returns the first free slot in ESI with carry clear, or carry set when the table is full. The
// slot is not reserved: until the caller writes an x without bit 15, the next call finds the same
// one.
template <class L>
void find_free_map_item(CpuState& c) {
  recomp::function_entry(c, L::find_free_map_item);
  c.esi = L::map_item_table;
  for (c.ecx = MAP_ITEM_COUNT; c.ecx != 0; --c.ecx) {
    recomp::set_ax(c, rd16(c, c.esi + MapItem::x));
    if (recomp::ax(c) & map_item_free_bit) {
      // A fuse left over from the slot's last item would otherwise go on counting and explode
      // under the new one.
      wr16(c, c.esi + MapItem::fuse, 0);
      c.cf = 0;
      recomp::guest_return(c);
      return;
    }
    c.esi += MAP_ITEM_RECORD_SIZE;
    recomp::service_check(c);
  }
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void clear_map_items(CpuState& c) {
  recomp::function_entry(c, L::clear_map_items);
  c.eax = 0xFFFFFFFFu;
  c.edi = L::map_item_table;
  for (c.ecx = MAP_ITEM_COUNT; c.ecx != 0; --c.ecx) {
    // One 32-bit write covers both x and y; the rest of the record keeps its old contents.
    wr32(c, c.edi + MapItem::x, c.eax);
    c.edi += MAP_ITEM_RECORD_SIZE;
  }
  recomp::guest_return(c);
}

// DL is the slot number and must be below 200, as it is not checked. EAX and EBX return x and y,
// zero-extended, and carry set means a free slot.
template <class L>
void get_map_item_position(CpuState& c) {
  recomp::function_entry(c, L::get_map_item_position);
  const u32 item = L::map_item_table + recomp::dl(c) * MAP_ITEM_RECORD_SIZE;
  c.ebx = rd16(c, item + MapItem::y);
  c.eax = rd16(c, item + MapItem::x);
  recomp::set_compare_flags(c, c.eax, free_map_item, 4);
  // Has to follow the compare, which leaves carry clear for equal values; here carry must mean
  // equality.
  c.cf = c.eax == free_map_item;
  recomp::guest_return(c);
}

void count_used_map_items(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::count_used_map_items);
  c.eax = 0;
  c.esi = L::map_item_table;
  for (c.ecx = MAP_ITEM_COUNT; c.ecx != 0; --c.ecx) {
    if (rd16(c, c.esi + MapItem::x) != free_map_item) ++c.eax;
    c.esi += MAP_ITEM_RECORD_SIZE;
  }
  recomp::guest_return(c);
}

// Other kinds, and a kind-31 item already at frame 0, are left as they are.
template <class L>
void start_closing_map_item(CpuState& c) {
  recomp::function_entry(c, L::start_closing_map_item);
  if (rd32(c, c.esi + MapItem::descriptor) == map_item_descriptor<L>(closing_kind) &&
      rd8(c, c.esi + MapItem::frame) != 0)
    wr8(c, c.esi + MapItem::step, closing_step);
  recomp::guest_return(c);
}

// Sorts the used slots by the block number stored in each record, which must therefore be up to
// date; it is not worked out again from the position.
template <class L>
void build_map_item_block_lists(CpuState& c) {
  recomp::function_entry(c, L::build_map_item_block_lists);
  c.eax = 0;
  c.edi = L::map_item_block_counts;
  for (c.ecx = MAP_ITEM_BLOCK_COUNT / 4; c.ecx != 0; --c.ecx) {
    wr32(c, c.edi, c.eax);
    c.edi += 4;
  }
  c.esi = L::map_item_table;
  for (u32 slot = 0; slot < MAP_ITEM_COUNT; ++slot, c.esi += MAP_ITEM_RECORD_SIZE) {
    recomp::service_check(c);
    if (rd8(c, c.esi + MapItem::x + 1) == free_block_slot_high_byte) continue;
    c.ebx = rd8(c, c.esi + MapItem::block);
    c.eax = rd8(c, L::map_item_block_counts + c.ebx);
    // A full list takes no more: the 33rd item of a block is left out of the index.
    if (c.eax == MAP_ITEM_BLOCK_LIST_SIZE) continue;
    wr8(c, L::map_item_block_counts + c.ebx, c.eax + 1);
    // An item at (300, 200) is in block 1 * 16 + 2 = 18; as the third one there it is written at
    // 18 * 32 + 2 = 578.
    wr8(c, L::map_item_block_lists + c.ebx * MAP_ITEM_BLOCK_LIST_SIZE + c.eax, slot);
  }
  c.ecx = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_map_item)
KOLV_FOR_BOTH_RELEASES(clear_map_items)
KOLV_FOR_BOTH_RELEASES(get_map_item_position)
KOLV_FOR_BOTH_RELEASES(start_closing_map_item)
KOLV_FOR_BOTH_RELEASES(build_map_item_block_lists)

}  // namespace kolv
