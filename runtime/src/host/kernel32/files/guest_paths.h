// Where the game's paths land on the host, and the guest file handles.
//
// Every guest path lands inside one host folder: the game folder for the
// Windows release's drives and the DOS release's hard disk, the disc folder
// for the DOS release's CD drive when one is known. A ".." goes back one
// component and stops at that folder's root, so no path leaves it. Only
// reading may fall back to the game folder's parent for the CD drive (the
// files of a CD copied beside the game folder); whatever creates, writes or
// removes stays inside the game folder.
//
// Each component is looked up without regard to ASCII case by listing its
// folder, anew on every call: nothing is cached.
#pragma once

#include <filesystem>
#include <string_view>

#include "cpu/types.h"
#include "host/machine_state.h"

namespace recomp {

struct CpuState;

// What the caller will do with the path.
enum class GuestPathUse {
  read,    // open for reading, attributes, listing: may fall back to the game folder's parent
  change,  // create, write, truncate, delete, rename, make or remove folders: never leaves the game folder
};

// The host path of a guest path; never fails. A path that names nothing on the
// host still maps to where the file would be, spelled as the guest wrote the
// missing components.
std::filesystem::path map_guest_path(CpuState& c, std::string_view guest_path, GuestPathUse use);

// The root joined with the components of `relative` ("/" between them), each
// replaced by the host's name where the folder holds one that matches without
// regard to ASCII case. Empty components, "." and drive parts (ending in ":")
// are skipped; ".." removes the component before it and is dropped at the root.
std::filesystem::path resolve_path_case_insensitive(const std::filesystem::path& root, std::string_view relative);

// Opens a host file for the guest with the Win32 access mask and creation
// disposition of CreateFile (GENERIC_WRITE is bit 30; 1 CREATE_NEW, 2
// CREATE_ALWAYS, 3 OPEN_EXISTING, 4 OPEN_ALWAYS, 5 TRUNCATE_EXISTING). Gives a
// new guest handle, or 0xFFFFFFFF with last_error 2 for every failure; a path
// of 260 bytes or more is refused before the host sees it.
//
// A create that empties or makes a file (CREATE_ALWAYS, the DOS create,
// TRUNCATE_EXISTING) writes the new file beside its target, which takes its
// place when the handle is closed whole (see `HostFile`): a full disk, a
// failed write or a process ended on the way leaves the old file. A symbolic
// link is followed to the file it names. The file is emptied in place, as
// the host's create would, where it is not a plain file (a device, say), or
// where another handle has it open: that handle goes on with the file its
// path names.
u32 open_guest_file(CpuState& c, std::string_view guest_path, u32 access, u32 disposition);

// Closes a guest handle's file (see `HostFile::close`); false when the handle
// is unknown or a replacement did not happen.
bool close_guest_file(MachineState& machine, u32 handle);

// Removes the replacing files that a process ended on the way left in a host
// folder of the game's (the game folder, the disc folder, and the folders in
// them), the first time in the run that the folder is opened in or searched;
// one that this process or another copy of the program is writing stays.
void sweep_replacement_leftovers(MachineState& machine, const std::filesystem::path& folder);

// While one lives, every create that empties or makes a file replaces it,
// also where another handle has the file open.
class ReplacingCreates {
 public:
  explicit ReplacingCreates(MachineState& machine) : machine_(machine), before_(machine.replace_created_files) {
    machine.replace_created_files = true;
  }
  ~ReplacingCreates() { machine_.replace_created_files = before_; }
  ReplacingCreates(const ReplacingCreates&) = delete;
  ReplacingCreates& operator=(const ReplacingCreates&) = delete;

 private:
  MachineState& machine_;
  bool before_;
};

// Reads up to `count` bytes of the handle's file into guest memory at
// `address` (cut where the guest space ends) and gives the number read; 0 for
// an unknown handle.
u32 read_guest_file(CpuState& c, u32 handle, u32 address, u32 count);

inline constexpr u32 generic_write = 0x40000000u;
inline constexpr u32 invalid_handle_value = 0xFFFFFFFFu;

}  // namespace recomp
