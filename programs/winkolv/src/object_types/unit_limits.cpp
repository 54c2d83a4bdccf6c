// A side's unit limit and a region's capacity. Verdicts come back in the
// carry flag (set = not allowed), counts in EAX.
#include "object_types/unit_limits.h"

#include "core_services/object_record.h"
#include "object_types/type_records.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u8 unit_limit_linked = 99;  // the four sides' shared limit in a linked game (DOS)
// A side below its limit is still refused when fewer than this many object records are unused.
constexpr u32 free_records_needed = 7;
constexpr u32 region_full = 4;
constexpr u32 pending_sides = 5;
constexpr u8 pending_none = 128;  // a pending type of 128 up: no pending unit
constexpr u8 mode_in_field = 2;

// The classes whose units take up room in a region. Class 3 lies between them but is not one of
// them.
bool is_capacity_class(u8 type_class) {
  return type_class == 2 || type_class == 4 || type_class == 5 || type_class == 6;
}

// A structure slot in use and active.
bool structure_in_use(CpuState& c, u32 s) {
  return rd8(c, s + StructureRecord::type_index) != 255 && rd16(c, s + StructureRecord::active) != 0;
}

// A structure holds its region as the address of the region record, so two regions are compared by
// address.
u32 structure_region(CpuState& c, u32 s) { return rd32(c, s + StructureRecord::region); }
// The whole owner byte, without a mask. The tests below compare it with a full side byte.
u8 region_owner_byte(CpuState& c, u32 s) { return rd8(c, structure_region(c, s) + Region::owner); }

// Each of the four slots is tested by itself, so the result is 0 to 4 whatever the order in which
// they are filled.
u32 waiting_units(CpuState& c, u32 s) {
  u32 n = 0;
  for (u32 k = 0; k < 4; ++k) n += rd8(c, s + StructureRecord::waiting + k) != 255 ? 1 : 0;
  return n;
}

// The general registers, for the routines that keep every one.
struct KeptRegisters {
  u32 eax, ebx, ecx, edx, esi, edi, ebp;
  explicit KeptRegisters(const CpuState& c)
      : eax(c.eax), ebx(c.ebx), ecx(c.ecx), edx(c.edx), esi(c.esi), edi(c.edi), ebp(c.ebp) {}
  void restore(CpuState& c) const {
    c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.edx = edx, c.esi = esi, c.edi = edi, c.ebp = ebp;
  }
};

// The objects of `side` in the field (mode 2) whose point lies in `region`;
// the side goes to the low byte of the working point and the count to the
// running total. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool count_side_objects_in_region(CpuState& c, recomp::Routine self, u8 side, u32 region) {
  // False means that a guest call did not come back here. The caller must then return at once,
  // without a guest return of its own.
  u32 count = 0;
  for (u32 i = 0; i < OBJECT_COUNT; ++i, recomp::service_check(c)) {
    const u32 o = object_record<L>(i);
    const u8 flags = rd8(c, o + ObjectRecord::side_flags);
    // One byte holds both the presence bit and the side, so the side is compared under its mask.
    if ((flags & present_on_map) == 0 || (flags & side_mask) != side) continue;
    if (rd8(c, o + ObjectRecord::mode) != mode_in_field) continue;
    c.eax = rd16(c, o + ObjectRecord::x);
    c.ebx = rd16(c, o + ObjectRecord::y);
    GUEST_CALL_OR(c, L::find_region_at_point, return_point(self, 1), false);
    // The search answers with carry clear and the region in ESI. With carry set ESI is not looked
    // at, and the object belongs to no region.
    if (!c.cf && c.esi == region) ++count;
  }
  // The search leaves its own result in ESI, so the wanted region is put back for the code that
  // follows.
  c.esi = region;
  wr8(c, L::working_point_x.address, side);
  // The total is set here and not added to, so this count has to come before every
  // add_to_region_count of the same query.
  put(c, L::region_count_total, count);
  return true;
}

template <class L>
void add_to_region_count(CpuState& c, u32 n) {
  put(c, L::region_count_total, get(c, L::region_count_total) + n);
}

// Whether type `t` needs region capacity, asked of the routine (which keeps
// every register). Returns false when the call came back elsewhere.
template <class L>
[[nodiscard]] bool ask_needs_capacity(CpuState& c, u32 return_address, u8 t, bool& needs) {
  // AL carries the question, so EAX is saved around the call. The answer comes back in the carry
  // flag and is copied out before other code can change it.
  const u32 eax = c.eax;
  recomp::set_al(c, t);
  GUEST_CALL_OR(c, L::type_needs_region_capacity, return_address, false);
  needs = c.cf;
  c.eax = eax;
  return true;
}

}  // namespace

template <class L>
void type_needs_region_capacity(CpuState& c) {
  recomp::function_entry(c, L::type_needs_region_capacity);
  const u8 t = recomp::al(c);
  c.cf = false;
  // Type 255 answers no and leaves the current record alone. Any other type also moves
  // current_type_record to its own record, an effect the callers in this section cause as well.
  if (t != no_type) {
    const u32 record = type_record_address<L>(c, t);
    put(c, L::current_type_record, record);
    c.cf = is_capacity_class(type_record_class<L>(c, record));
  }
  recomp::guest_return(c);
}

template <class L>
void count_side_waiting_units(CpuState& c) {
  recomp::function_entry(c, L::count_side_waiting_units);
  const u32 side = c.eax;
  u32 count = 0;
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 s = structure_record<L>(i);
    if (!structure_in_use(c, s) || region_owner_byte(c, s) != static_cast<u8>(side)) continue;
    count += waiting_units(c, s);
  }
  // A unit pending for the side counts once, whichever region it is bound for. Two structures with
  // 3 and 1 waiting units and one pending unit give 5.
  if (rd8(c, L::side_pending_unit + side) < pending_none) ++count;
  c.eax = count;
  recomp::guest_return(c);
}

void add_side_unit_total(CpuState& c) {
  constexpr recomp::Routine self = Dos::add_side_unit_total;
  recomp::function_entry(c, self);
  const u32 side = c.eax;
  const u8 units = rd8(c, Dos::side_unit_counts + side);
  GUEST_CALL(c, Dos::count_side_waiting_units, return_point(self, 1));
  // DL is a running sum over several calls: the caller clears it once, and each call adds the
  // side's counted units and its waiting ones. EAX goes back to the side because the count was
  // returned in it.
  recomp::set_dl(c, recomp::dl(c) + units + recomp::al(c));
  c.eax = side;
  recomp::guest_return(c);
}

template <class L>
void check_side_unit_limit(CpuState& c) {
  constexpr recomp::Routine self = L::check_side_unit_limit;
  recomp::function_entry(c, self);
  const KeptRegisters kept(c);
  // Every exit goes through here: the registers are restored first and the verdict is set last.
  // check_production_allowed relies on this, since AL still has to hold the type for its next
  // test.
  const auto finish = [&](bool carry) {
    kept.restore(c);
    c.cf = carry;
    recomp::guest_return(c);
  };
  bool checked = false;
  if constexpr (L::is_dos) {
    if (get(c, L::linked_game_flag) != 0) {
      recomp::set_dl(c, 0);
      for (u32 side = 0; side < 4; ++side) {
        c.eax = side;
        GUEST_CALL(c, L::add_side_unit_total, return_point(self, 1));
      }
      // The sum covers all four sides, so one side can use up the room of the others. A sum of 98
      // goes on to the free record test and 99 is refused.
      if (recomp::dl(c) >= unit_limit_linked) return finish(true);
      checked = true;
    }
  }
  if (!checked) {
    // EBP must be a structure with a valid region, because the side to be tested is the owner of
    // that region.
    const u8 side = region_owner_byte(c, c.ebp);
    c.eax = side;
    GUEST_CALL(c, L::count_side_waiting_units, return_point(self, 2));
    const u8 total = static_cast<u8>(rd8(c, L::side_unit_counts + side) + c.eax);
    // Reaching the limit is already a refusal. With a limit of 30, 24 counted and 5 waiting units
    // pass, while 25 and 5 do not.
    if (total >= get(c, L::side_unit_limit)) return finish(true);
  }
  u32 free_records = 0;
  for (u32 i = 0; i < OBJECT_COUNT; ++i, recomp::service_check(c)) {
    if ((rd8(c, object_record<L>(i) + ObjectRecord::side_flags) & present_on_map) != 0) continue;
    // The scan ends at the seventh unused record. Running through the whole table means there were
    // fewer, and the answer is a refusal.
    if (++free_records == free_records_needed) return finish(false);
  }
  finish(true);
}

// Takes the side in AL and the region in ESI. The total in guest memory grows in steps: the side's
// objects in the field, then structures, then pending units. The map items are added at the end
// and the sum is returned in EAX.
template <class L>
void count_region_occupants(CpuState& c) {
  constexpr recomp::Routine self = L::count_region_occupants;
  recomp::function_entry(c, self);
  const u8 side = recomp::al(c);
  const u32 region = c.esi;
  if (!count_side_objects_in_region<L>(c, self, side, region)) return;
  const u32 excluded = get(c, L::excluded_structure);
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 s = structure_record<L>(i);
    if (!structure_in_use(c, s)) continue;
    // One structure can be left out of the count by its address. The value 0xFFFFFFFF means that
    // none is.
    if (excluded != 0xFFFFFFFF && excluded == s) continue;
    if (structure_region(c, s) != region) continue;
    const u8 producing = rd8(c, s + StructureRecord::producing);
    bool needs = false;
    if (producing != no_type && !ask_needs_capacity<L>(c, return_point(self, 2), producing, needs)) return;
    // Waiting units count whatever their class, but a unit in production counts only when its
    // class needs capacity. A structure producing such a type with 2 units waiting adds 3.
    add_to_region_count<L>(c, (needs ? 1 : 0) + waiting_units(c, s));
  }
  // Pending units are matched by the region they are bound for, in a table of four-byte region
  // addresses beside the one-byte types.
  for (u32 i = 0; i < pending_sides; ++i)
    if (rd8(c, L::side_pending_unit + i) < pending_none && rd32(c, L::side_pending_region + 4 * i) == region)
      add_to_region_count<L>(c, 1);
  GUEST_CALL(c, L::count_region_map_items, return_point(self, 3));
  c.eax += get(c, L::region_count_total);
  c.esi = region;
  recomp::guest_return(c);
}

template <class L>
void check_region_capacity(CpuState& c) {
  constexpr recomp::Routine self = L::check_region_capacity;
  recomp::function_entry(c, self);
  const KeptRegisters kept(c);
  const u32 s = c.ebp;
  const u8 producing = rd8(c, s + StructureRecord::producing);
  // The structure's own production is hidden during the count. Otherwise the unit being asked
  // about would take up one of the places it is asking for.
  wr8(c, s + StructureRecord::producing, no_type);
  const u32 region = structure_region(c, s);
  c.eax = rd8(c, region + Region::owner) & side_mask;
  c.esi = region;
  GUEST_CALL(c, L::count_region_occupants, return_point(self, 1));
  const u32 count = c.eax;
  // The production has to be put back before the routine returns, or the structure would be left
  // with nothing in production.
  wr8(c, s + StructureRecord::producing, producing);
  kept.restore(c);
  // The count was copied out of EAX before the restore overwrote it. Three occupants leave room
  // for one more, and four set the carry flag.
  c.cf = static_cast<i32>(count) >= static_cast<i32>(region_full);
  recomp::guest_return(c);
}

template <class L>
void check_region_capacity_for_type(CpuState& c) {
  constexpr recomp::Routine self = L::check_region_capacity_for_type;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::type_needs_region_capacity, return_point(self, 1));
  // A type that needs no capacity is allowed at once, with the carry flag still clear from the
  // question.
  if (!c.cf) return recomp::guest_return(c);
  // This is a plain call and not a guest call: the callee performs the guest return for this
  // routine too, so nothing may follow it.
  check_region_capacity<L>(c);  // the plain entry follows
}

template <class L>
void check_production_allowed(CpuState& c) {
  constexpr recomp::Routine self = L::check_production_allowed;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::check_side_unit_limit, return_point(self, 1));
  // The carry flag already holds the refusal, so the region is not counted at all.
  if (c.cf) return recomp::guest_return(c);
  check_region_capacity_for_type<L>(c);  // the type entry decides
}

// A narrower count than count_region_occupants: it takes the side's objects in the field and its
// production that needs capacity, and leaves out waiting units, pending units and map items.
template <class L>
void count_side_units_in_region(CpuState& c) {
  constexpr recomp::Routine self = L::count_side_units_in_region;
  recomp::function_entry(c, self);
  const u8 side = recomp::al(c);
  const u32 region = c.esi;
  if (!count_side_objects_in_region<L>(c, self, side, region)) return;
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 s = structure_record<L>(i);
    if (!structure_in_use(c, s) || structure_region(c, s) != region) continue;
    // The side is read back from the low byte of the working point, where the object count stored
    // it, so that cell must keep its value through this loop.
    if (region_owner_byte(c, s) != rd8(c, L::working_point_x.address)) continue;
    const u8 producing = rd8(c, s + StructureRecord::producing);
    bool needs = false;
    if (producing != no_type && !ask_needs_capacity<L>(c, return_point(self, 2), producing, needs)) return;
    if (needs) add_to_region_count<L>(c, 1);
  }
  c.eax = get(c, L::region_count_total);
  c.esi = region;
  recomp::guest_return(c);
}

void count_side_busy_structures(CpuState& c) {
  constexpr recomp::Routine self = Win::count_side_busy_structures;
  recomp::function_entry(c, self);
  const u8 side = recomp::bl(c);
  // BH is the counter and BL keeps the side, so both live in BX across the guest calls. The result
  // is the byte in BH widened into EAX.
  recomp::set_bh(c, 0);
  for (u32 i = 0; i < STRUCTURE_COUNT; ++i, recomp::service_check(c)) {
    const u32 s = structure_record<Win>(i);
    if (!structure_in_use(c, s) || region_owner_byte(c, s) != side) continue;
    const u8 producing = rd8(c, s + StructureRecord::producing);
    if (producing == no_type) continue;
    bool needs = false;
    if (!ask_needs_capacity<Win>(c, return_point(self, 1), producing, needs)) return;
    if (needs) recomp::set_bh(c, recomp::bh(c) + 1u);
  }
  c.eax = recomp::bh(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(type_needs_region_capacity)
KOLV_FOR_BOTH_RELEASES(count_side_waiting_units)
KOLV_FOR_BOTH_RELEASES(check_side_unit_limit)
KOLV_FOR_BOTH_RELEASES(count_region_occupants)
KOLV_FOR_BOTH_RELEASES(check_region_capacity)
KOLV_FOR_BOTH_RELEASES(check_region_capacity_for_type)
KOLV_FOR_BOTH_RELEASES(check_production_allowed)
KOLV_FOR_BOTH_RELEASES(count_side_units_in_region)

}  // namespace kolv
