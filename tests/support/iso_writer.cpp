/*
 * Builds an ISO 9660 image in memory in two passes. The first gives the directories, then the
 * files, their sectors and notes them in a map from path to place; the second writes the
 * descriptors, the directory records and the file contents from that map. Placing has to be
 * complete before writing, since a record names the sectors of children that lie further on. A
 * finished image can then be wrapped into another stored sector layout, given the text of a sheet
 * that describes it, and saved to disk.
 */
#include "iso_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace recomp::testing {

namespace {

constexpr u32 sector_bytes = 2048;
constexpr u32 first_directory_sector = 18;  // after the volume descriptor (16) and the set terminator (17)

// Rounds up: 1 and 2048 bytes take one sector, 2049 take two. Zero bytes take none, so an empty
// file has the same first sector as the file placed after it.
u32 sectors_for(u64 bytes) { return static_cast<u32>((bytes + sector_bytes - 1) / sector_bytes); }

// 33 fixed bytes, the identifier, and a pad byte after an even-length identifier, which keeps the
// record length even: 1 byte gives 34, 12 bytes give 46. The longest identifier that fits is 221
// bytes.
std::size_t record_length(std::size_t name_length) {
  const std::size_t length = 33 + name_length + (name_length % 2 == 0 ? 1 : 0);
  if (length > 255) std::abort();  // a record's length is one byte
  return length;
}

// The bytes a directory's records take, "." and ".." first, none crossing a
// sector boundary.
u32 directory_bytes(const IsoEntry& directory) {
  // "." and ".." have one-byte identifiers, 34 bytes each, so 68 bytes are taken before the first
  // child.
  std::size_t used = 2 * record_length(1);
  u32 sectors = 1;
  for (const IsoEntry& child : directory.children) {
    const std::size_t length = record_length(child.name.size());
    // Has to break sectors just as append in write_directory does, or the space set aside here
    // would not match what is written. With 2040 bytes used, a 46-byte record opens a new sector
    // and leaves 46 used there.
    if (used + length > sector_bytes) ++sectors, used = 0;
    used += length;
  }
  return sectors * sector_bytes;
}

// Little-endian in the first four bytes, big-endian in the next four: 18 is stored as 12 00 00 00
// 00 00 00 12 in hex.
void put_both_endian32(std::vector<u8>& out, std::size_t at, u32 value) {
  for (int i = 0; i < 4; ++i) {
    out[at + i] = static_cast<u8>(value >> (8 * i));
    out[at + 7 - i] = static_cast<u8>(value >> (8 * i));
  }
}

// The same in two and two bytes: 2048 is stored as 00 08 08 00.
void put_both_endian16(std::vector<u8>& out, std::size_t at, u16 value) {
  out[at] = out[at + 3] = static_cast<u8>(value);
  out[at + 1] = out[at + 2] = static_cast<u8>(value >> 8);
}

// The vector starts out zeroed, so the fields not set here and the pad byte after an even-length
// identifier stay zero. Extent and size go in unchecked, which lets a record claim a false place.
std::vector<u8> make_record(std::string_view identifier, u32 extent, u32 size, bool directory, u8 attribute_length) {
  std::vector<u8> record(record_length(identifier.size()));
  record[0] = static_cast<u8>(record.size());
  record[1] = attribute_length;
  put_both_endian32(record, 2, extent);
  put_both_endian32(record, 10, size);
  record[18] = 98;  // 1998-01-01 00:00:00 GMT
  record[19] = 1;
  record[20] = 1;
  // Bit 1 of the file flags marks a directory.
  record[25] = directory ? 2 : 0;
  put_both_endian16(record, 28, 1);
  record[32] = static_cast<u8>(identifier.size());
  std::copy(identifier.begin(), identifier.end(), record.begin() + 33);
  return record;
}

// The root's path is empty and adds no slash: "" and "DATA" give "DATA", which with "MAP.DAT;1"
// gives "DATA/MAP.DAT;1".
std::string child_path(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "/" + name;
}

// Holds the state of one image. The order is place_directories, place_files, sizing the image from
// next_sector, then write_directory.
struct Writer {
  IsoLayout places;
  // The first sector not yet given out; once both placing passes are done, the number of sectors
  // the image needs before padding.
  u32 next_sector = first_directory_sector;
  std::vector<u8> image;

  // A directory takes its sectors before its children do, so the root lands at 18 and, if it fits
  // one sector, its first subdirectory at 19. Places are keyed by path, so names within a
  // directory need to be unique.
  void place_directories(const IsoEntry& directory, const std::string& path) {
    const u32 size = directory_bytes(directory);
    places[path] = {next_sector, size};
    next_sector += sectors_for(size);
    for (const IsoEntry& child : directory.children)
      if (child.directory) place_directories(child, child_path(path, child.name));
  }

  // Runs after place_directories, so that file contents begin behind the last directory.
  // Subdirectories are only walked through here, as they have their sectors already.
  void place_files(const IsoEntry& directory, const std::string& path) {
    for (const IsoEntry& child : directory.children) {
      const std::string here = child_path(path, child.name);
      if (child.directory) {
        place_files(child, here);
      } else {
        places[here] = {next_sector, static_cast<u32>(child.data.size())};
        next_sector += sectors_for(child.data.size());
      }
    }
  }

  // What the parent's record says about an entry. The order matters: same_as replaces both halves,
  // then extent and size each override one, so same_as "" with size 10 gives sector 18 and 10
  // bytes. A same_as path that was never placed makes at() throw.
  std::pair<u32, u32> claimed(const IsoEntry& entry, const std::string& path) const {
    std::pair<u32, u32> place = places.at(path);
    if (entry.same_as) place = places.at(*entry.same_as);
    if (entry.extent) place.first = *entry.extent;
    if (entry.size) place.second = *entry.size;
    return place;
  }

  // Works from the true place in the map, whatever the parent's record claims; `parent` is what
  // ".." points to.
  void write_directory(const IsoEntry& directory, const std::string& path, std::pair<u32, u32> parent) {
    const auto [extent, size] = places.at(path);
    std::size_t at = std::size_t{extent} * sector_bytes;
    const std::size_t end = at + size;
    auto append = [&](const std::vector<u8>& record) {
      // Skips to the next sector when the record would cross the boundary; the gap stays zero from
      // the image's first fill. At byte 2040 of sector 18, a 46-byte record moves to the start of
      // sector 19.
      if (at % sector_bytes + record.size() > sector_bytes) at = (at / sector_bytes + 1) * sector_bytes;
      if (at + record.size() > end) std::abort();
      std::copy(record.begin(), record.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
      at += record.size();
    };
    // Built by count because the literal "\0" would convert to an empty string.
    append(make_record(std::string(1, '\0'), extent, size, true, 0));
    append(make_record(std::string(1, '\1'), parent.first, parent.second, true, 0));
    for (const IsoEntry& child : directory.children) {
      const std::string here = child_path(path, child.name);
      const auto [child_extent, child_size] = claimed(child, here);
      append(make_record(child.name, child_extent, child_size, child.directory, child.extended_attribute_length));
    }
    // Contents go to their true places even where the record claims another. The recursion follows
    // the entry tree and not the claimed extents, so an image with a directory loop is still
    // written in finite time.
    for (const IsoEntry& child : directory.children) {
      const std::string here = child_path(path, child.name);
      if (child.directory) {
        write_directory(child, here, {extent, size});
      } else {
        const u32 file_extent = places.at(here).first;
        std::copy(child.data.begin(), child.data.end(),
                  image.begin() + static_cast<std::ptrdiff_t>(std::size_t{file_extent} * sector_bytes));
      }
    }
  }
};

// Needs an image of at least 18 sectors, which holds because placing starts at sector 18.
void write_volume_descriptors(std::vector<u8>& image, u32 volume_sectors, std::pair<u32, u32> root) {
  const std::size_t pvd = 16 * sector_bytes;
  image[pvd] = 1;
  std::copy_n("CD001", 5, image.begin() + pvd + 1);
  image[pvd + 6] = 1;
  std::fill_n(image.begin() + pvd + 8, 32, ' ');   // system identifier
  std::fill_n(image.begin() + pvd + 40, 32, ' ');  // volume identifier
  // Overwrites the first 8 of the 32 spaces, leaving the rest as padding.
  std::copy_n("TESTDISC", 8, image.begin() + pvd + 40);
  put_both_endian32(image, pvd + 80, volume_sectors);
  put_both_endian16(image, pvd + 120, 1);  // volume set size
  put_both_endian16(image, pvd + 124, 1);  // volume sequence number
  put_both_endian16(image, pvd + 128, static_cast<u16>(sector_bytes));
  // With its one-byte identifier this record is 34 bytes long, the size of the descriptor's root
  // record field.
  const std::vector<u8> root_record = make_record(std::string(1, '\0'), root.first, root.second, true, 0);
  std::copy(root_record.begin(), root_record.end(), image.begin() + pvd + 156);
  image[pvd + 881] = 1;  // file structure version

  const std::size_t terminator = 17 * sector_bytes;
  image[terminator] = 255;
  std::copy_n("CD001", 5, image.begin() + terminator + 1);
  image[terminator + 6] = 1;
}

// One decimal digit per half byte, for values up to 99: 59 becomes 0x59.
u8 bcd(u32 value) { return static_cast<u8>((value / 10) << 4 | value % 10); }

// Sync pattern and address header of raw sector `n` (the address counts the
// two-second lead-in, as discs do).
void put_sync_and_header(u8* sector, u32 n, u8 mode) {
  sector[0] = 0;
  std::fill_n(sector + 1, 10, 0xFF);
  sector[11] = 0;
  const u32 address = n + 150;
  // Minute, second and frame, at 75 frames a second. Sector 16 has address 166, which is 00:02:16.
  sector[12] = bcd(address / (60 * 75));
  sector[13] = bcd(address / 75 % 60);
  sector[14] = bcd(address % 75);
  sector[15] = mode;
}

// The four bytes are stored twice in a row, eight in all, as CD-ROM XA sectors have them.
void put_form1_subheader(u8* subheader) {
  constexpr u8 data_submode = 0x08;
  const u8 header[4] = {0, 0, data_submode, 0};
  std::copy_n(header, 4, subheader);
  std::copy_n(header, 4, subheader + 4);
}

const char* track_mode(IsoSectorLayout layout) {
  switch (layout) {
    case IsoSectorLayout::plain_2048: return "MODE1/2048";
    case IsoSectorLayout::raw_mode1_2352: return "MODE1/2352";
    case IsoSectorLayout::raw_mode2_form1_2352: return "MODE2/2352";
    case IsoSectorLayout::mode2_form1_2336: return "MODE2/2336";
  }
  return "MODE1/2048";
}

}  // namespace

IsoEntry iso_file(std::string name, std::string_view text) {
  return iso_file(std::move(name), std::vector<u8>(text.begin(), text.end()));
}

// Leaves the claim fields unset, so the record tells the truth unless the test changes the entry
// afterwards.
IsoEntry iso_file(std::string name, std::vector<u8> data) {
  IsoEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  return entry;
}

IsoEntry iso_directory(std::string name, std::vector<IsoEntry> children) {
  IsoEntry entry;
  entry.name = std::move(name);
  entry.directory = true;
  entry.children = std::move(children);
  return entry;
}

std::vector<u8> write_iso_image(const IsoImageSpec& spec, IsoLayout* layout) {
  IsoEntry root = iso_directory("", spec.root);
  Writer writer;
  writer.place_directories(root, "");
  writer.place_files(root, "");
  const u32 volume_sectors = writer.next_sector + spec.padding_sectors;
  // Allocated between placing and writing: the size is known only now, and the writing functions
  // index straight into it.
  writer.image.assign(std::size_t{volume_sectors} * sector_bytes, 0);
  const std::pair<u32, u32> root_place = writer.places.at("");
  write_volume_descriptors(writer.image, volume_sectors, root_place);
  // The root is its own parent, so its ".." points back to itself.
  writer.write_directory(root, "", root_place);
  // Hands out the true places, not the ones that records claim.
  if (layout) *layout = writer.places;
  return std::move(writer.image);
}

std::vector<u8> to_sector_layout(std::span<const u8> iso, IsoSectorLayout layout) {
  if (layout == IsoSectorLayout::plain_2048) return std::vector<u8>(iso.begin(), iso.end());
  const std::size_t stored = layout == IsoSectorLayout::mode2_form1_2336 ? 2336 : 2352;
  // Where the data starts: 12 sync and 4 header bytes make 16, the 8-byte subheader makes it 24,
  // and the subheader alone is 8.
  const std::size_t offset = layout == IsoSectorLayout::raw_mode1_2352 ? 16
                             : layout == IsoSectorLayout::raw_mode2_form1_2352 ? 24
                                                                               : 8;
  const u32 sectors = sectors_for(iso.size());
  std::vector<u8> out(std::size_t{sectors} * stored, 0xEE);  // the error-code filler
  for (u32 n = 0; n < sectors; ++n) {
    u8* sector = out.data() + std::size_t{n} * stored;
    switch (layout) {
      case IsoSectorLayout::raw_mode1_2352:
        put_sync_and_header(sector, n, 1);
        break;
      case IsoSectorLayout::raw_mode2_form1_2352:
        put_sync_and_header(sector, n, 2);
        put_form1_subheader(sector + 16);
        break;
      case IsoSectorLayout::mode2_form1_2336:
        put_form1_subheader(sector);
        break;
      case IsoSectorLayout::plain_2048:
        break;
    }
    const std::size_t from = std::size_t{n} * sector_bytes;
    const std::size_t count = std::min<std::size_t>(sector_bytes, iso.size() - from);
    // Clears the data area first, so a short last sector ends in zeros and not in filler: 100
    // remaining bytes are followed by 1948 zeros.
    std::fill_n(sector + offset, sector_bytes, 0);
    std::copy_n(iso.begin() + static_cast<std::ptrdiff_t>(from), count, sector + offset);
  }
  return out;
}

std::string cue_sheet_text(std::string_view data_file_name, IsoSectorLayout layout) {
  return "FILE \"" + std::string(data_file_name) + "\" BINARY\n  TRACK 01 " + track_mode(layout) +
         "\n    INDEX 01 00:00:00\n";
}

// The sector count becomes the PLBA of the 0xa2 entry, the lead-out, which is the first sector
// after the track.
std::string ccd_sheet_text(u32 sectors) {
  return "[CloneCD]\nVersion=3\n[Disc]\nTocEntries=4\nSessions=1\nDataTracksScrambled=0\nCDTextLength=0\n"
         "[Session 1]\nPreGapMode=1\nPreGapSubC=0\n[Entry 0]\nSession=1\nPoint=0xa0\nControl=0x04\n"
         "[Entry 1]\nSession=1\nPoint=0xa2\nControl=0x04\nPLBA=" +
         std::to_string(sectors) + "\n[TRACK 1]\nMODE=1\nINDEX 1=0\n";
}

void write_test_file(const std::filesystem::path& path, std::span<const u8> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check covers both steps: a failed open leaves the stream in a failed state, and the write
  // then does nothing.
  if (!out) std::abort();
}

void write_test_file(const std::filesystem::path& path, std::string_view text) {
  write_test_file(path, std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size()));
}

}  // namespace recomp::testing
