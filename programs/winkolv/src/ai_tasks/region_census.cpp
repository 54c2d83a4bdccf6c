// The computer player's view of the map: the census of every side's unit
// strength per territory and over the whole map, and the worth of each
// territory from side 0's strength there, its bonus byte, and the map items
// and structures standing in it.
#include "ai_tasks/region_census.h"

#include <array>

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"
#include "object_geometry/map_item_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

constexpr u8 state_not_counted = 18;
// Kinds 38 and 36 and units in state 18 add nothing to either a territory's strength or a side's
// total.
constexpr u8 kind_not_counted_a = 38;
constexpr u8 kind_not_counted_b = 36;
// Bit 7 of an object's group_link. Requiring it lets the census count a group through the object
// that carries the bit.
constexpr u8 stands_for_group = 0x80;
// Limits one unit's strength to what a territory's 16-bit word can take, so the same amount goes
// into that word and into the side's 32-bit total.
constexpr u32 strength_cap = 0xFFFF;
// Marks an item or structure whose territory hasn't been looked up yet. The worth steps replace it
// with a region address.
constexpr u32 uncached_region = 0xFFFFFFFFu;
constexpr u8 weight_unused = 255;

// The map items the region pass values, as descriptor offsets.
constexpr std::array<u32, 12> worth_item_offsets = {125, 200, 525, 550, 575, 600, 650, 725, 775, 825, 875, 925};

// The strength class of each valued kind, in the order the game compares.
struct KindClass {
  // Maps a kind to an index into the descriptor pointer table. 0 appears in no row, so
  // compute_map_item_strength can use it for "no class".
  u8 kind, strength_class;
};
constexpr std::array<KindClass, 11> kind_classes = {{{5, 2},
                                                     {8, 1},
                                                     {35, 12},
                                                     {26, 8},
                                                     {29, 9},
                                                     {31, 10},
                                                     {21, 4},
                                                     {22, 5},
                                                     {23, 6},
                                                     {33, 11},
                                                     {24, 7}}};

// A descriptor weight, the item byte it weighs and the term's factor.
struct StrengthTerm {
  // The first two fields are byte offsets, weight into the class descriptor and item_byte into the
  // map item record. Only factor is a number to multiply by.
  u8 weight, item_byte, factor;
};
constexpr std::array<StrengthTerm, 10> strength_terms = {{{1, 16, 1},
                                                          {3, 17, 1},
                                                          {4, 24, 1},
                                                          {5, 25, 1},
                                                          {7, 27, 1},
                                                          {8, 28, 1},
                                                          {9, 29, 1},
                                                          {0, 14, 8},
                                                          {6, 30, 8},
                                                          {2, 15, 25}}};
// The offset of the multiplier byte within the descriptor, not the multiplier itself.
constexpr u32 descriptor_multiplier = 10;

// Matches only the exact start of a listed descriptor. The offset is unsigned, so a pointer below
// the table wraps to a huge number and matches nothing.
bool valued_item(u32 offset) {
  for (const u32 o : worth_item_offsets)
    if (o == offset) return true;
  return false;
}

// The sum is modulo 2^32, which lets a negative starting worth work: 0xFFFFFED4 (-300) plus 500
// gives 200.
void add_worth(CpuState& c, u32 region, u32 amount) { wr32(c, region + Region::worth, rd32(c, region + Region::worth) + amount); }

}  // namespace

// Zeroes the strength words of all four sides in each territory. The census only adds to these
// words, so it has to run this first.
template <class L>
void clear_region_strengths(CpuState& c) {
  recomp::function_entry(c, L::clear_region_strengths);
  for (u32 i = 0; i < REGION_COUNT; ++i) {
    const u32 region = ai_region<L>(i);
    // Each side has a 16-bit word, so this dword covers sides 0 and 1 and the next one sides 2 and
    // 3.
    wr32(c, region + Region::side_strength, 0);
    wr32(c, region + Region::side_strength + 4, 0);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Rebuilds both tallies from nothing: it clears them, then walks the object table and adds each
// counted unit to its territory's word and its side's total. Callees take their arguments in
// registers and may change them, so values needed later are held in locals.
template <class L>
void scan_side_units_by_kind(CpuState& c) {
  constexpr recomp::Routine self = L::scan_side_units_by_kind;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::clear_region_strengths, return_point(self, 1));
  for (u32 side = 0; side < 4; ++side) wr32(c, L::side_strength_totals + 4 * side, 0);
  for (u32 n = 0; n < OBJECT_COUNT; ++n) {
    const u32 object = L::object_table + n * OBJECT_RECORD_SIZE;
    c.ebp = object;
    c.ecx = OBJECT_COUNT - n;
    const u8 side_flags = rd8(c, object + ObjectRecord::side_flags);
    // A unit must be on the map, carry the group bit and have none of the excluded states or
    // kinds.
    if ((side_flags & present_on_map) != 0 && (rd8(c, object + ObjectRecord::group_link) & stands_for_group) != 0 &&
        rd8(c, object + ObjectRecord::state) != state_not_counted &&
        rd8(c, object + ObjectRecord::kind) != kind_not_counted_a &&
        rd8(c, object + ObjectRecord::kind) != kind_not_counted_b) {
      c.eax = L::group_table + u32{rd8(c, object + ObjectRecord::group_index)} * GROUP_RECORD_SIZE;
      GUEST_CALL(c, L::refresh_unit_record, return_point(self, 2));
      GUEST_CALL(c, L::jitter_by_reaction_rate, return_point(self, 3));
      // The strength comes back in EAX, whose low half is about to be overwritten by the x
      // coordinate for the territory lookup. It is kept here and put back afterwards.
      const u32 strength = c.eax;
      recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
      GUEST_CALL(c, L::find_region_at_point, return_point(self, 4));
      c.eax = strength;
      // Carry clear means a territory was found and ESI holds its address. A unit outside every
      // territory is left out of the side's total too, not just out of the territory words.
      if (!c.cf) {
        const u32 region = c.esi;
        GUEST_CALL(c, L::jitter_outside_exempt_region, return_point(self, 5));
        // The cap comes after the second jitter, so it applies to the final amount.
        if (c.eax > strength_cap) c.eax = strength_cap;
        // The low two bits of side_flags are the side, 0 to 3, which picks a word in the territory
        // and a dword in the totals.
        const u32 side = rd8(c, object + ObjectRecord::side_flags) & 3u;
        const u32 word = region + Region::side_strength + 2 * side;
        wr16(c, word, rd16(c, word) + recomp::ax(c));
        const u32 total = L::side_strength_totals + 4 * side;
        wr32(c, total, rd32(c, total) + c.eax);
      }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Recomputes the worth of each territory that qualifies: its left edge must be positive, and
// either bit 0 of rate_all_regions or bit 0 of its own mark must be set. The others keep the worth
// they had.
template <class L>
void run_ai_region_steps(CpuState& c) {
  constexpr recomp::Routine self = L::run_ai_region_steps;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < REGION_COUNT; ++i) {
    const u32 region = ai_region<L>(i);
    c.esi = region;
    c.ecx = REGION_COUNT - i;
    // A left edge of 0 or below as a signed word: not in use, or at column 0.
    if (static_cast<i16>(rd16(c, region + Region::left)) > 0 &&
        ((get(c, L::rate_all_regions) & 1) != 0 || (rd8(c, region + Region::mark) & 1) != 0)) {
      // This step must come first, because it overwrites the worth while the three after it add to
      // it.
      GUEST_CALL(c, L::start_region_worth, return_point(self, 1));
      // The steps take their territory in ESI, so it is loaded again before each one rather than
      // relying on the previous step to keep it.
      c.esi = region;
      GUEST_CALL(c, L::add_region_bonus_worth, return_point(self, 2));
      c.esi = region;
      GUEST_CALL(c, L::add_map_item_worth, return_point(self, 3));
      c.esi = region;
      GUEST_CALL(c, L::add_structure_worth, return_point(self, 4));
      c.esi = region;
      c.ecx = REGION_COUNT - i;
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Starts the worth at minus side 0's strength in the territory, so a strong side 0 presence lowers
// it. A strength of 300 negates to the word 0xFED4, which sign-extends to 0xFFFFFED4, or -300.
template <class L>
void start_region_worth(CpuState& c) {
  recomp::function_entry(c, L::start_region_worth);
  const u16 negated = static_cast<u16>(0u - rd16(c, c.esi + Region::side_strength));
  c.eax = static_cast<u32>(static_cast<i32>(static_cast<i16>(negated)));
  wr32(c, c.esi + Region::worth, c.eax);
  recomp::guest_return(c);
}

// Adds 16 times the product of the global weight and the territory's threat byte: weight 10 and
// byte 3 give 30, then 480.
template <class L>
void add_region_bonus_worth(CpuState& c) {
  recomp::function_entry(c, L::add_region_bonus_worth);
  const u32 product = u32{get(c, L::region_bonus_weight)} * rd8(c, c.esi + Region::threat);
  // The product is cut to 16 bits before the shift, so this step never adds more than 0xFFFF0.
  c.eax = (product & 0xFFFF) << 4;
  add_worth(c, c.esi, c.eax);
  recomp::guest_return(c);
}

// Adds the jittered strength of each valued map item standing in the territory in ESI. The whole
// item table is walked once per rated territory, so each item remembers its territory to spare
// repeated point lookups.
template <class L>
void add_map_item_worth(CpuState& c) {
  constexpr recomp::Routine self = L::add_map_item_worth;
  recomp::function_entry(c, self);
  const u32 rated = c.esi;
  for (u32 n = 0; n < MAP_ITEM_COUNT; ++n) {
    const u32 item = map_item_record<L>(n);
    c.edi = item;
    c.ecx = MAP_ITEM_COUNT - n;
    const u16 x = rd16(c, item + MapItem::x);
    const u32 offset = rd32(c, item + MapItem::descriptor) - L::map_item_descriptors;
    // An x with its top bit set rules the item out before any lookup.
    if ((x & 0x8000) == 0 && valued_item(offset)) {
      c.ebp = rd32(c, item + MapItem::cached_region);
      bool found = true;
      if (c.ebp == uncached_region) {
        recomp::set_ax(c, x);
        recomp::set_bx(c, rd16(c, item + MapItem::y));
        GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
        // An item outside every territory stays uncached, so it is looked up again on the next
        // walk. Structures behave differently in add_structure_worth.
        found = !c.cf;
        if (found) c.ebp = c.esi;
        // The lookup returns its answer in ESI, which also holds the territory being rated, so
        // that has to be put back.
        c.esi = rated;
      }
      if (found) {
        wr32(c, item + MapItem::cached_region, c.ebp);
        if (c.ebp == rated) {
          c.eax = offset;
          // Turns the byte offset into the descriptor's index, which compute_map_item_strength
          // reads from AL as the kind.
          recomp::divide_u8(c, MAP_ITEM_DESCRIPTOR_SIZE);
          GUEST_CALL(c, L::compute_map_item_strength, return_point(self, 2));
          // Only the low 16 bits of the strength go into the jitter and the worth.
          c.eax &= 0xFFFF;
          GUEST_CALL(c, L::jitter_by_reaction_rate, return_point(self, 3));
          add_worth(c, rated, c.eax);
        }
      }
    }
    c.esi = rated;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Adds the jittered value of each structure in the territory in ESI. The value is read straight
// from the structure's record and used at full 32-bit width.
template <class L>
void add_structure_worth(CpuState& c) {
  constexpr recomp::Routine self = L::add_structure_worth;
  recomp::function_entry(c, self);
  const u32 rated = c.esi;
  for (u32 n = 0; n < STRUCTURE_COUNT; ++n) {
    const u32 structure = L::structure_records + n * STRUCTURE_RECORD_SIZE;
    c.edi = structure;
    c.ecx = STRUCTURE_COUNT - n;
    if (rd8(c, structure + StructureRecord::type_index) != free_structure) {
      c.eax = rd32(c, structure + StructureRecord::region);
      if (c.eax == uncached_region) {
        recomp::set_ax(c, rd16(c, structure + StructureRecord::x));
        recomp::set_bx(c, rd16(c, structure + StructureRecord::y));
        GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
        // A structure outside every territory caches the table's end and
        // so never counts.
        c.eax = c.esi;
        c.esi = rated;
      }
      // Stored whether or not the lookup succeeded, so each structure is looked up at most once
      // while its slot keeps this entry.
      wr32(c, structure + StructureRecord::region, c.eax);
      if (c.eax == rated) {
        c.eax = rd32(c, structure + StructureRecord::value);
        GUEST_CALL(c, L::jitter_by_reaction_rate, return_point(self, 2));
        add_worth(c, rated, c.eax);
      }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Takes a kind in AL and the item record in EDI, and returns in EAX the weighted sum times the
// descriptor's multiplier, divided by the number of terms used. Terms of 100 and 240 with
// multiplier 5 give 340 x 5 / 2 = 850.
template <class L>
void compute_map_item_strength(CpuState& c) {
  recomp::function_entry(c, L::compute_map_item_strength);
  const u8 kind = recomp::al(c);
  u32 strength_class = 0;
  for (const KindClass k : kind_classes)
    if (k.kind == kind) {
      strength_class = k.strength_class;
      break;
    }
  // Kinds without a strength class come back with EAX as they went in.
  if (strength_class == 0) return recomp::guest_return(c);
  // The table holds 4-byte descriptor pointers indexed by class, so class 2 reads the one at +8.
  c.ebp = rd32(c, L::second_strength_descriptors + 4 * strength_class);
  u32 sum = 0;
  u32 count = 0;
  put(c, L::strength_sum, sum);
  put(c, L::strength_term_count, count);
  for (const StrengthTerm t : strength_terms) {
    const u8 weight = rd8(c, c.ebp + t.weight);
    // A weight of 255 drops the term from both sum and count. A weight of 0 still counts and so
    // pulls the average down.
    if (weight == weight_unused) continue;
    // The product is cut to 16 bits before the factor applies: weight 3, item byte 20 and factor
    // 25 give 60, then 1500.
    const u32 product = (u32{weight} * rd8(c, c.edi + t.item_byte)) & 0xFFFF;
    sum += product * t.factor;
    ++count;
    put(c, L::strength_sum, sum);
    put(c, L::strength_term_count, count);
  }
  // Also covers a descriptor with every weight unused. A nonzero sum means at least one term was
  // counted, so the division below can't be by zero.
  if (sum == 0) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  const u64 scaled = u64{sum} * rd8(c, c.ebp + descriptor_multiplier);
  c.eax = static_cast<u32>(scaled / count);
  c.edx = static_cast<u32>(scaled % count);
  recomp::guest_return(c);
}

// The header only declares these templates, so both releases' versions have to be instantiated
// here for registration.cpp to link against them.
KOLV_FOR_BOTH_RELEASES(clear_region_strengths)
KOLV_FOR_BOTH_RELEASES(scan_side_units_by_kind)
KOLV_FOR_BOTH_RELEASES(run_ai_region_steps)
KOLV_FOR_BOTH_RELEASES(start_region_worth)
KOLV_FOR_BOTH_RELEASES(add_region_bonus_worth)
KOLV_FOR_BOTH_RELEASES(add_map_item_worth)
KOLV_FOR_BOTH_RELEASES(add_structure_worth)
KOLV_FOR_BOTH_RELEASES(compute_map_item_strength)

}  // namespace kolv
