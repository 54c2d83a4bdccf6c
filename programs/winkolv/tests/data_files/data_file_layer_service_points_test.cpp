// The data-file layer has no loop of its own: with the archive reader and
// the platform standing in, none of its routines passes a service point,
// and the marker table's block fill passes none either.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "data_files/data_file_layer.h"
#include "fake_files.h"
#include "guest_harness.h"
#include "release_table.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::service_points_during;
using recomp::testing::GuestHarness;
using testing::FakeFiles;
using testing::put_text;
namespace kept = recomp::testing::kept_registers;

constexpr u32 name_at = 0x00601000;
constexpr u32 destination = 0x00700000;

template <class L>
class DataFileLayerServicePoints : public ::testing::Test {
 protected:
  DataFileLayerServicePoints() : files(t, L::is_dos) {
    files.serve_loaders();
    t.stub(L::abort_on_data_file_error.address);
    t.stub(L::reset_marker_entries.address, {.kept = kept::ebx | kept::esi | kept::ebp});
    // The archive reader answers with the scripted results in turn.
    t.stub(L::archive_open.address, {.body =
                                         [this](CpuState& c) {
                                           c.eax = archive_results.empty() ? 0xFFFFFFFDu : archive_results.front();
                                           if (!archive_results.empty()) archive_results.pop_front();
                                         },
                                     .kept = kept::all & ~kept::eax});
    put_text(t.c, L::main_archive_name, "MAIN.PAC");
    put_text(t.c, L::language_archive_names_1, "L1.PAC");
    put(t.c, L::game_language, 1);
  }
  std::size_t counted(recomp::Routine r) {
    return service_points_during(t, [&] { EXPECT_TRUE(t.run(r.address)) << std::hex << r.address; });
  }

  GuestHarness t;
  testing::InstalledRelease installed{t, L::is_dos};
  FakeFiles files;
  std::deque<u32> archive_results;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(DataFileLayerServicePoints, Releases);

TYPED_TEST(DataFileLayerServicePoints, TheMarkerTableFillPassesNone) {
  using L = TypeParam;
  for (u8 keep : {0, 1}) {
    put(this->t.c, L::marker_table_keep, keep);
    EXPECT_EQ(this->counted(L::reset_marker_table), 0u) << int{keep};
  }
}

TYPED_TEST(DataFileLayerServicePoints, FindingADataFilePassesNone) {
  using L = TypeParam;
  this->files.add("ONDISK.DAT", {1, 2, 3});
  struct Case {
    std::deque<u32> results;  // of the main, then the language archive
    std::string name;
  };
  // In the main archive, in the language archive, on the disk, nowhere.
  for (const Case& k : {Case{{40}, "MAIN.DAT"}, Case{{0xFFFFFFFDu, 12}, "LANG.DAT"},
                        Case{{0xFFFFFFFFu, 0xFFFFFFFEu}, "ONDISK.DAT"}, Case{{0xFFFFFFFDu, 0xFFFFFFFDu}, "NONE.DAT"}}) {
    put(this->t.c, L::missing_data_file_allowed, 1);
    put_text(this->t.c, name_at, k.name);
    this->archive_results = k.results;
    this->t.c.edx = name_at, this->t.c.ebx = destination, this->t.c.ebp = 4;
    EXPECT_EQ(this->counted(L::open_data_file), 0u) << k.name;
    this->archive_results = k.results;
    this->t.c.edx = name_at;
    EXPECT_EQ(this->counted(L::data_file_in_archives), 0u) << k.name;
  }
}

}  // namespace
}  // namespace kolv
