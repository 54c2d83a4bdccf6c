// Files written whole in place of another: the bytes go to a file beside the
// target, which is flushed and renamed over it, and then the folder is
// flushed, so that through a full disk, a kill or a power cut the target
// holds either its earlier file or the whole new one.
#pragma once

#include <filesystem>
#include <string_view>

namespace recomp {

// Writes every byte to the open file. 0 when all went; else the errno of the
// write that failed (EIO for one that wrote nothing).
int write_whole(int descriptor, std::string_view bytes);

// Makes a rename in the folder last through a power cut. The file is in
// place already when this fails, so a failure isn't reported (some file
// systems can't flush a folder at all).
void flush_folder(const std::filesystem::path& folder);

// Writes the bytes to `beside` (made or emptied; a link there is not
// followed), flushes it, renames it over `path` and flushes the folder. 0
// when it went through; else the errno of the step that failed, with
// `beside` removed and `path` as it was.
int replace_file(const std::filesystem::path& path, const std::filesystem::path& beside, std::string_view bytes);

}  // namespace recomp
