// Level and object-type names in the game's language. The data files hold
// them in language 1; each load of the level records and of the object-type
// data rewrites them (after the loaders took their checksums) from lists of
// the game's data image.
#include "data_files/language.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

constexpr u32 level_record_size = 240;
constexpr u32 level_name_size = 20;
constexpr u32 listed_levels = 20;
// At most 16 bytes leave room in the 20-byte name for a space, a digit and a zero.
constexpr u32 world_name_limit = 16;
constexpr u32 first_world_name = 251;  // entries 251-255 of the text table
constexpr u32 numbered_level_entries = 15;
// Upper bound of the Windows level list, which may end earlier at an entry of 0xFFFFFFFF.
constexpr u32 world_level_list_room = 57;
constexpr u32 object_type_record_size = 82;
constexpr u32 object_types_offset = 18000;
constexpr u32 object_name_size = 26;
constexpr u32 object_text_limit = 128;

// "Dese", "Volc", "Arct", "Jung", "City" read as little-endian words.
constexpr u32 word_of(const char (&w)[5]) {
  // The first letter goes into the lowest byte, matching what rd32 reads from the start of a name.
  return u32(u8(w[0])) | u32(u8(w[1])) << 8 | u32(u8(w[2])) << 16 | u32(u8(w[3])) << 24;
}
// The order must match text entries 251 to 255, since the index found here selects the entry.
constexpr u32 world_words[5] = {word_of("Dese"), word_of("Volc"), word_of("Arct"), word_of("Jung"),
                                word_of("City")};

// Zero means that there is no list, as for language 1, and localise_level_names then skips the
// copy.
template <class L>
u32 level_name_list(u8 language) {
  switch (language) {
    case 2: return L::level_names_2;
    case 3: return L::level_names_3;
    case 4: return L::level_names_4;
    case 5: return L::level_names_5;
    case 6: return L::level_names_6;
    case 7: return L::level_names_7;
    default: return 0;
  }
}

template <class L>
u32 level_name(u32 record) {
  return L::level_records + record * level_record_size;
}

// Copies the zero-terminated text at `source` to `destination`, the zero
// included, at most `limit` bytes; gives the position of the last byte
// written.
u32 copy_bounded(CpuState& c, u32 source, u32 destination, u32 limit) {
  // For a six-letter text the result is 6, the position of its zero, so a suffix written there
  // continues the name. If the limit is reached first, no zero is written and the result is the
  // last character's position, 15 for a limit of 16.
  u32 i = 0;
  for (;; ++i) {
    const u8 byte = rd8(c, source + i);
    wr8(c, destination + i, byte);
    if (byte == 0 || i + 1 == limit) break;
    recomp::service_check(c);
  }
  return i;
}

// The world the name's first four bytes name, or -1.
int world_of(CpuState& c, u32 name) {
  // Only the first four bytes count, and upper and lower case must match.
  const u32 word = rd32(c, name);
  for (int w = 0; w < 5; ++w)
    if (word == world_words[w]) return w;
  return -1;
}

template <class L>
u32 world_name(CpuState& c, int world) {
  // The table holds text addresses: world 3 uses entry 254, at +1016.
  return rd32(c, L::language_text_table + (first_world_name + static_cast<u32>(world)) * 4);
}

// Appends `text` and a zero byte at `position` while the position lies
// before byte 19; gives whether the whole text and its zero fit.
bool append_below_19(CpuState& c, u32 name, u32& position, const char* text) {
  for (const char* p = text;; ++p) {
    // Byte 19 is left for the caller's closing zero. Appending "EXP" at 16 fills 16 to 18, and its
    // zero no longer fits, so the result is false with position at 19.
    if (position >= 19) return false;
    wr8(c, name + position, static_cast<u8>(*p));
    ++position;
    if (*p == 0) break;
  }
  return true;
}

template <class L>
u32 object_name_list(u8 language) {
  switch (language) {
    case 2: return L::object_type_names_2;
    case 3: return L::object_type_names_3;
    case 4: return L::object_type_names_4;
    case 5: return L::object_type_names_5;
    case 6: return L::object_type_names_6;
    case 7: return L::object_type_names_7;
    default: return 0;
  }
}

template <class L>
u32 object_text_list(u8 language) {
  switch (language) {
    case 2: return L::object_texts_2;
    case 3: return L::object_texts_3;
    case 4: return L::object_texts_4;
    case 5: return L::object_texts_5;
    case 6: return L::object_texts_6;
    case 7: return L::object_texts_7;
    default: return 0;
  }
}

}  // namespace

// Copies the language's name list first and then renames the world levels. The second step runs
// for each language and returns by itself for language 1.
template <class L>
void localise_level_names(CpuState& c) {
  recomp::function_entry(c, L::localise_level_names);
  const u8 language = get(c, L::game_language);
  if (const u32 list = level_name_list<L>(language); list != 0 && language <= L::supported_languages) {
    c.esi = list;
    GUEST_CALL(c, L::copy_level_name_list, recomp::return_point(L::localise_level_names, 1));
    if constexpr (!L::is_dos) {
      // This depends on the call before it: copy_level_name_list leaves ESI just past its 20
      // entries, where the numbered entries are read from.
      if (language == 3) GUEST_CALL(c, L::copy_numbered_level_names, recomp::return_point(L::localise_level_names, 2));
    }
  }
  GUEST_CALL(c, L::rename_world_levels, recomp::return_point(L::localise_level_names, 3));
  recomp::guest_return(c);
}

// Fills records 1 to 20 and leaves record 0 alone. ESI moves on by 4 per entry and is not
// restored.
template <class L>
void copy_level_name_list(CpuState& c) {
  recomp::function_entry(c, L::copy_level_name_list);
  for (u32 n = 1; n <= listed_levels; ++n) {
    // A name of 20 or more characters fills the field without a closing zero.
    copy_bounded(c, rd32(c, c.esi), level_name<L>(n), level_name_size);
    c.esi += 4;
    recomp::service_check(c);
  }
  c.ecx = 0;
  recomp::guest_return(c);
}

void copy_numbered_level_names(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::copy_numbered_level_names);
  for (u32 k = 0; k < numbered_level_entries; ++k) {
    const u32 entry = rd32(c, c.esi);
    // Each entry starts with a byte giving the level record, and the text follows it, so the
    // entries may come in any order.
    c.edx = rd8(c, entry);
    copy_bounded(c, entry + 1, level_name<L>(c.edx), level_name_size);
    c.esi += 4;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Replaces a name that begins with a known world word by the translated world name. A renamed
// level no longer matches unless the new name starts with the same four letters.
template <class L>
void rename_world_levels(CpuState& c) {
  recomp::function_entry(c, L::rename_world_levels);
  if (get(c, L::game_language) == 1) return recomp::guest_return(c);
  if constexpr (L::is_dos) {
    // The counter lives in guest memory and ends at 40. Values 20 to 39 stand for records 21 to
    // 40.
    for (put(c, L::working_point_x, 20); get(c, L::working_point_x) < 40;
         put(c, L::working_point_x, get(c, L::working_point_x) + 1)) {
      const u32 counter = get(c, L::working_point_x);
      const u32 name = level_name<L>(counter + 1);
      if (const int world = world_of(c, name); world >= 0) {
        const u32 last = copy_bounded(c, world_name<L>(c, world), name, world_name_limit);
        // Records 31 and 32 get " 1" and " 2". With the name's zero at 6, the space goes to 6, the
        // digit to 7 and the new zero to 8.
        if (counter == 30 || counter == 31) {
          wr8(c, name + last, ' ');
          wr8(c, name + last + 1, counter == 30 ? '1' : '2');
          wr8(c, name + last + 2, 0);
        }
      }
      recomp::service_check(c);
    }
  } else {
    // Only the starting value is stored; the loop itself counts with k.
    put(c, L::working_point_x, 20);
    for (u32 k = 0; k < world_level_list_room; ++k) {
      const u32 level = rd32(c, L::world_level_numbers + 4 * k);
      if (level == 0xFFFFFFFFu) break;
      // The two lists run in parallel: entry k of one gives the level, entry k of the other its
      // suffix bits.
      const u32 flags = rd32(c, L::world_level_suffixes + 4 * k);
      const u32 name = level_name<L>(level);
      if (const int world = world_of(c, name); world >= 0) {
        u32 last = copy_bounded(c, world_name<L>(c, world), name, world_name_limit);
        // The low two bits are the digit itself, 1 to 3, and 0 means none. last then moves on to
        // the new zero so that further suffixes join there.
        if (const u32 digit = flags & 3; digit != 0) {
          wr8(c, name + last, ' ');
          wr8(c, name + last + 1, '0' + digit);
          wr8(c, name + last + 2, 0);
          last += 2;
        }
        bool room = true;
        if (flags & 0x80) {
          wr8(c, name + last, ' ');
          u32 position = last + 1;
          // With last at 8 the space goes to 8, "EXP" to 9 to 11 and the zero to 12; position is
          // then 13 and last 12. A suffix that ends at the limit turns room off, which keeps the
          // next one out.
          room = append_below_19(c, name, position, "EXP") && position < 19;
          last = position - 1;
        }
        if (room && (flags & 0x40)) {
          wr8(c, name + last, ' ');
          u32 position = last + 1;
          // The result is not needed: a suffix cut at byte 18 is closed by the zero written below.
          append_below_19(c, name, position, "TAVIR");
        }
      }
      // Written for each listed level, also when no world word matched, so these names end within
      // their 20 bytes.
      wr8(c, name + 19, 0);
      recomp::service_check(c);
    }
  }
  recomp::guest_return(c);
}

// Languages outside 2 to supported_languages leave names and texts as they are, so the list
// lookups below are not used with them.
template <class L>
void localise_object_names(CpuState& c) {
  recomp::function_entry(c, L::localise_object_names);
  const u8 language = get(c, L::game_language);
  if (language < 2 || language > L::supported_languages) return recomp::guest_return(c);
  c.esi = object_name_list<L>(language);
  GUEST_CALL(c, L::copy_object_type_names, recomp::return_point(L::localise_object_names, 1));
  c.esi = object_text_list<L>(language);
  GUEST_CALL(c, L::load_object_text_table, recomp::return_point(L::localise_object_names, 2));
  recomp::guest_return(c);
}

// Takes the list of text addresses in ESI, which stays unchanged because entries are indexed by t.
template <class L>
void copy_object_type_names(CpuState& c) {
  recomp::function_entry(c, L::copy_object_type_names);
  for (u32 t = 0; t < L::localised_object_types; ++t) {
    u32 source = rd32(c, c.esi + 4 * t);
    // The name starts 2 bytes into its record: type 3 is at 18000 + 3 * 82 + 2 = 18248 from the
    // block's start.
    u32 name = get(c, L::object_type_block_pointer) + object_types_offset + t * object_type_record_size + 2;
    for (u32 stored = 0; stored < object_name_size; ++stored) {
      const u8 byte = rd8(c, source++);
      // A byte of 0xFF ends the text without being stored, so the rest of the old name stays. A
      // zero is stored and closes the name.
      if (byte == 0xFF) break;
      wr8(c, name++, byte);
      if (byte == 0) break;
      recomp::service_check(c);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Copies the entries themselves, not the texts they stand for.
template <class L>
void load_object_text_table(CpuState& c) {
  recomp::function_entry(c, L::load_object_text_table);
  c.edi = L::object_text_table;
  for (u32 copied = 0; copied < object_text_limit; ++copied) {
    const u32 entry = rd32(c, c.esi);
    // The end mark is not copied, so table entries behind the last one copied keep their former
    // values.
    if (entry == 0xFFFFFFFFu) break;
    recomp::wr32(c, c.edi, entry);
    c.esi += 4, c.edi += 4;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// copy_numbered_level_names has no entry here, as it is a plain function for Windows.
template void localise_level_names<Dos>(CpuState&);
template void localise_level_names<Win>(CpuState&);
template void copy_level_name_list<Dos>(CpuState&);
template void copy_level_name_list<Win>(CpuState&);
template void rename_world_levels<Dos>(CpuState&);
template void rename_world_levels<Win>(CpuState&);
template void localise_object_names<Dos>(CpuState&);
template void localise_object_names<Win>(CpuState&);
template void copy_object_type_names<Dos>(CpuState&);
template void copy_object_type_names<Win>(CpuState&);
template void load_object_text_table<Dos>(CpuState&);
template void load_object_text_table<Win>(CpuState&);

}  // namespace kolv
