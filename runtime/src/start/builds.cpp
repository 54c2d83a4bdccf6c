/*
 * Splits the flat descriptor list into builds and picks the one whose first file the game folder
 * holds; the returned spans point into the caller's list, which must outlive them.
 */
#include "start/builds.h"

#include "base/find_file.h"

namespace recomp {

std::vector<std::span<const BuildDescriptor>> group_build_files(std::span<const BuildDescriptor> descriptors) {
  std::vector<std::span<const BuildDescriptor>> builds;
  std::size_t start = 0;
  // The extra pass at i == size closes the last build: `first_file` flags 1, 0, 1 give [0, 2) and
  // [2, 3).
  for (std::size_t i = 1; i <= descriptors.size(); ++i) {
    if (i == descriptors.size() || descriptors[i].first_file) {
      builds.push_back(descriptors.subspan(start, i - start));
      start = i;
    }
  }
  return builds;
}

std::span<const BuildDescriptor> pick_build(std::span<const BuildDescriptor> descriptors,
                                            const std::filesystem::path& folder) {
  const auto builds = group_build_files(descriptors);
  if (builds.empty()) return {};
  for (const auto& build : builds)
    if (find_file_case_insensitive(folder, build.front().path)) return build;
  return builds.front();
}

}  // namespace recomp
