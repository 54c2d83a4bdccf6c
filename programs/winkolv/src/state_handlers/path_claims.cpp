// Claims an object makes: a free path node as the head of its own path, and
// a map item chosen by its image number, with the approach point the object
// sets off for.
#include "state_handlers/path_claims.h"

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The table is 4800 nodes of 8 bytes: a waypoint's x and y as words, then at offset 4 a dword
// linking to the next node. All ones in that dword marks the node free, and 0 ends a path.
constexpr u32 path_node_count = 4800, path_node_size = 8;
constexpr u32 free_node = 0xFFFFFFFFu;
constexpr u8 alternate_path_in_use = 0x20, holds_claim = 0x08;

// The search from the table's first node and the way the entry chose.
template <class L>
void claim_path_node(CpuState& c, recomp::Routine self) {
  // The search runs before anything is released, so a full table leaves the object's paths and
  // flags untouched, and nodes the object itself would give back don't count as free. ECX counts
  // the nodes still to look at.
  c.edi = L::path_node_table;
  for (c.ecx = path_node_count; rd32(c, c.edi + 4) != free_node; recomp::service_check(c)) {
    c.edi += path_node_size;
    if (--c.ecx == 0) {
      c.cf = true;
      return recomp::guest_return(c);
    }
  }
  const u32 object = c.ebp, node = c.edi;
  if (get(c, L::path_claim_mode) != 0) {
    // The waypoint sits in AX and BX, which the release may change, so both registers are kept
    // around the call. The link 0 makes the node the only one of the new path.
    const u32 eax = c.eax, ebx = c.ebx;
    GUEST_CALL(c, L::release_object_paths, return_point(self, 1));
    c.eax = eax, c.ebx = ebx;
    wr16(c, node, recomp::ax(c));
    wr16(c, node + 2, recomp::bx(c));
    wr32(c, node + 4, 0);
  } else {
    wr16(c, node, recomp::ax(c));
    wr16(c, node + 2, recomp::bx(c));
    // Here the old own path survives, so only the alternate path is released. The link takes the
    // former head, read after the release, and the same value stays in EAX as this entry's result.
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::release_object_alternate_path, return_point(self, 2));
    recomp::pop_all_registers(c);
    c.eax = rd32(c, object + ObjectRecord::own_path);
    wr32(c, node + 4, c.eax);
  }
  const u32 eax = c.eax;
  c.eax = node;
  GUEST_CALL(c, L::set_object_own_path, return_point(self, 3));
  c.eax = eax;
  c.edi = node;
  // Only bit 0x20 goes, since the alternate path was given back above; a held item claim, bit
  // 0x08, has to survive. 0x28 becomes 0x08.
  wr8(c, object + ObjectRecord::side_flags, rd8(c, object + ObjectRecord::side_flags) & ~alternate_path_in_use);
  c.cf = false;
  recomp::guest_return(c);
}

// The map item claims.
constexpr u32 item_size = 40, item_claimed = 13, item_direct_block = 31;
// Byte offsets in the object record, except that nothing here writes the last one: a nonzero value
// there makes the object refuse every claim.
constexpr u32 goal_direction = 52, claim_kind = 91, move_mode = 137, not_claiming = 165;

// How a matched image is claimed. Only offset and kind_255 read dx and dy from the row; direct and
// group use the item's own point, and linked sets its offset in code.
enum class Way { direct, offset, linked, group, kind_255 };
struct ImageRow {
  u16 dos, windows;
  Way way;
  i16 dx, dy;
  u8 kind;
};
// In the order the claim compares them; the first equal image wins.
constexpr ImageRow image_rows[] = {
    {480, 481, Way::direct, 0, 0, 5},     {5214, 5233, Way::offset, 8, -4, 3},  {5172, 5191, Way::offset, 8, -4, 3},
    {1657, 1668, Way::offset, 12, 12, 1}, {1641, 1652, Way::offset, 12, 12, 1}, {5765, 5784, Way::offset, 12, 12, 1},
    {5169, 5188, Way::offset, 8, -4, 3},  {5168, 5187, Way::offset, 8, -4, 3},  {5173, 5192, Way::linked, 12, 0, 3},
    {5834, 5853, Way::offset, 8, -4, 3},  {5215, 5234, Way::offset, 8, -4, 3},  {350, 351, Way::group, 0, 0, 0},
    {351, 352, Way::group, 0, 0, 0},      {352, 353, Way::offset, 8, -4, 1},    {5165, 5184, Way::offset, 8, -4, 3},
    {349, 350, Way::kind_255, -4, -1, 2},
};

void fail_claim(CpuState& c) {
  wr8(c, c.ebp + goal_direction, 255);
  c.cf = true;
  recomp::guest_return(c);
}

// The claim is marked on both sides, so one item serves one object and one object holds one item.
// Either mark alone is enough to refuse.
bool item_or_object_claimed(CpuState& c, u32 item) {
  return (rd8(c, item + item_claimed) & 1) != 0 || (rd8(c, c.ebp + ObjectRecord::side_flags) & holds_claim) != 0;
}

// The claim written: the item and the object marked, the approach point
// (AX, BX plus the item's point) made the first waypoint of the own path and
// the object set off along it.
template <class L>
void common_claim(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp, item = c.esi;
  if (item_or_object_claimed(c, item)) return fail_claim(c);
  wr8(c, item + item_claimed, rd8(c, item + item_claimed) | 1);
  wr8(c, object + ObjectRecord::side_flags, rd8(c, object + ObjectRecord::side_flags) | holds_claim);
  // The offset is added modulo 65536, which is how negative ones work: with BX = 0xFFFC (-4) and
  // an item y of 200 the sum is 196.
  recomp::set_ax(c, recomp::ax(c) + rd16(c, item));
  recomp::set_bx(c, recomp::bx(c) + rd16(c, item + 2));
  // DH must still hold the item's index here, as this byte is how the object remembers which item
  // it claimed.
  wr8(c, object + ObjectRecord::slot_index, recomp::dh(c));
  const u32 eax = c.eax, ebx = c.ebx;
  GUEST_CALL(c, L::set_object_substate_2, return_point(self, 11));
  wr8(c, object + move_mode, rd8(c, object + move_mode) + 1);
  // The approach point and the object are put back after the call, because the node claim takes
  // them from AX, BX and EBP.
  c.eax = eax, c.ebx = ebx, c.ebp = object;
  GUEST_CALL(c, L::claim_cell_entry_clearing_mode, return_point(self, 12));
  c.ebp = object;
  if (c.cf) return fail_claim(c);
  GUEST_CALL(c, L::start_object_path, return_point(self, 13));
  c.cf = false;
  recomp::guest_return(c);
}

// The linked way: an object standing for its group claims the item only
// when the group's point finds that same item.
template <class L>
void linked_claim(CpuState& c, recomp::Routine self, bool mark) {
  const u32 object = c.ebp;
  if (rd8(c, object + ObjectRecord::group_link) != no_group) return fail_claim(c);
  const u8 index = recomp::dh(c);
  const u32 item = c.esi;
  GUEST_CALL(c, L::find_group_point_target, return_point(self, 21));
  c.ebp = object;
  // The carry sense is the reverse of the claims': here CF = 1 means a target was found, with its
  // index in AL to compare with the one asked for.
  if (!c.cf || recomp::al(c) != index) return fail_claim(c);
  recomp::set_dh(c, index);
  c.esi = item;
  // The two entries differ in the approach point, (12, 0) or (8, -4), and only the marking one
  // raises the flag. Both use claim kind 3.
  if (mark) {
    recomp::set_ax(c, 12);
    recomp::set_bx(c, 0);
    put(c, L::linked_item_claimed_flag, 1);
  } else {
    recomp::set_ax(c, 8);
    recomp::set_bx(c, 0xFFFC);
  }
  wr8(c, object + claim_kind, 3);
  common_claim<L>(c, self);
}

// The group way from its mode test on: idle-like modes only, no offset.
template <class L>
void group_mode_claim(CpuState& c, recomp::Routine self) {
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  // Modes 0, 15 and 16 pass. Unlike the other ways, this one leaves the object's claim kind byte
  // as it was.
  if (mode != 15 && mode != 16 && mode != 0) return fail_claim(c);
  c.eax = 0;
  c.ebx = 0;
  common_claim<L>(c, self);
}

}  // namespace

template <class L>
void claim_cell_entry_for_object_path(CpuState& c) {
  constexpr recomp::Routine self = L::claim_cell_entry_for_object_path;
  recomp::function_entry(c, self);
  // Mode 1 makes the shared search replace the object's paths with the single new node.
  put(c, L::path_claim_mode, 1);
  claim_path_node<L>(c, self);
}

template <class L>
void claim_cell_entry_clearing_mode(CpuState& c) {
  constexpr recomp::Routine self = L::claim_cell_entry_clearing_mode;
  recomp::function_entry(c, self);
  // Mode 0 makes the shared search keep the own path behind the new node, which common_claim
  // relies on to put the approach point first.
  put(c, L::path_claim_mode, 0);
  recomp::service_check(c);
  claim_path_node<L>(c, self);
}

template <class L>
void classify_object_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::classify_object_map_item;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u8 side_flags = rd8(c, object + ObjectRecord::side_flags);
  // An object that already holds a claim or has its alternate path in use is turned away before
  // the item is looked at.
  if (rd8(c, object + not_claiming) != 0 || (side_flags & 0x40) != 0 || (side_flags & holds_claim) != 0 ||
      (rd8(c, object + ObjectRecord::flags98) & 0x08) != 0 || (side_flags & alternate_path_in_use) != 0)
    return fail_claim(c);
  // DH indexes records of 40 bytes, so item 3 lies 120 bytes into the table.
  c.eax = recomp::dh(c) * item_size;
  c.esi = L::map_item_records + c.eax;
  const u32 item = c.esi;
  if (rd8(c, item + item_claimed) & 1) return fail_claim(c);
  // The item points to its descriptor, whose first word is the image number.
  c.edi = rd32(c, item + 4);
  const u16 image = rd16(c, c.edi);

  const ImageRow* row = nullptr;
  for (const ImageRow& r : image_rows) {
    // The column has to match the release, since the numbers overlap: 350 is a group image in DOS
    // but the kind_255 image in Windows.
    if (image == (L::is_dos ? r.dos : r.windows)) {
      row = &r;
      break;
    }
  }
  if (row == nullptr) return fail_claim(c);
  switch (row->way) {
    case Way::direct: {
      // This way also needs the item's byte 31 to be zero. It moves straight to the item's point
      // through start_move_to_point and claims no path node itself.
      if (item_or_object_claimed(c, item) || rd8(c, item + item_direct_block) != 0) return fail_claim(c);
      wr8(c, item + item_claimed, rd8(c, item + item_claimed) | 1);
      wr8(c, object + ObjectRecord::side_flags, rd8(c, object + ObjectRecord::side_flags) | holds_claim);
      recomp::set_ax(c, rd16(c, item));
      recomp::set_bx(c, rd16(c, item + 2));
      wr8(c, object + claim_kind, row->kind);
      wr8(c, object + ObjectRecord::slot_index, recomp::dh(c));
      const u32 eax = c.eax, ebx = c.ebx;
      GUEST_CALL(c, L::set_object_substate_2, return_point(self, 1));
      wr8(c, object + move_mode, rd8(c, object + move_mode) + 1);
      c.eax = eax, c.ebx = ebx, c.ebp = object;
      GUEST_CALL(c, L::start_move_to_point, return_point(self, 2));
      c.cf = false;
      return recomp::guest_return(c);
    }
    case Way::linked:
      return linked_claim<L>(c, self, true);
    case Way::group: {
      const u8 index = recomp::dh(c);
      // The group claim goes on only when the sum in EAX is 0. EBP, ESI and DH are restored first
      // because the steps after it read them.
      GUEST_CALL(c, L::sum_group_member_values, return_point(self, 3));
      c.ebp = object;
      c.esi = item;
      recomp::set_dh(c, index);
      if (c.eax != 0) return fail_claim(c);
      return group_mode_claim<L>(c, self);
    }
    case Way::kind_255:
      // Only an object of kind 255 may take this image; it then continues as an ordinary offset
      // claim with (-4, -1) and claim kind 2.
      if (rd8(c, object + ObjectRecord::kind) != 255) return fail_claim(c);
      [[fallthrough]];
    case Way::offset:
      recomp::set_ax(c, static_cast<u16>(row->dx));
      recomp::set_bx(c, static_cast<u16>(row->dy));
      wr8(c, object + claim_kind, row->kind);
      return common_claim<L>(c, self);
  }
}

// Enters with the index in DH and the item in ESI already set, so the image lookup and the first
// refusals of classify_object_map_item are not repeated. Passing false selects the (8, -4)
// approach point and leaves the linked flag alone.
void classify_linked_item_claim(CpuState& c) {
  constexpr recomp::Routine self = Dos::classify_linked_item_claim;
  recomp::function_entry(c, self);
  linked_claim<Dos>(c, self, false);
}

// Starts after the group sum test, so the caller must have settled that already.
void classify_group_item_claim(CpuState& c) {
  constexpr recomp::Routine self = Win::classify_group_item_claim;
  recomp::function_entry(c, self);
  group_mode_claim<Win>(c, self);
}

// The template bodies are in this source file and the header only declares them, so both
// instantiations have to be made here for other sources to link.
KOLV_FOR_BOTH_RELEASES(claim_cell_entry_for_object_path)
KOLV_FOR_BOTH_RELEASES(claim_cell_entry_clearing_mode)
KOLV_FOR_BOTH_RELEASES(classify_object_map_item)

}  // namespace kolv
