// Which entries of a host folder listing a guest file search keeps.
//
// The file search lists the host folder that the guest's search path maps to
// and asks `folder_entry_filter` about each entry with the last component of
// the search path as the pattern ("*.*" already turned into "*"). The entry's
// name is taken as UTF-8 (ill-formed bytes become U+FFFD) and matched with
// `match_wildcard_pattern`. Neither keeps state; both only read.
#pragma once

#include <filesystem>
#include <string_view>

namespace recomp {

// True when the whole name fits the whole pattern, byte by byte: "*" fits any
// run of bytes (also none), "?" exactly one byte (never the end of the name),
// every other byte itself, the ASCII letters A-Z counting as a-z on both sides.
// No escapes, no character classes. Time grows with the product of the two
// lengths at worst, whatever the number of stars.
bool match_wildcard_pattern(std::string_view pattern, std::string_view name);

// True when the entry's name, as the file system stores its bytes, fits the pattern.
bool folder_entry_filter(std::string_view pattern, std::string_view entry_name);
bool folder_entry_filter(std::string_view pattern, const std::filesystem::directory_entry& entry);

}  // namespace recomp
