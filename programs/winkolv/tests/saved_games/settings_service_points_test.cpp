// The service point of the DOS release's settings reader: a missing file
// prints its message and passes the service point once, so that the text
// reaches the screen before the game goes on; a switched-off file passes none.
#include "../core_services/release_harness.h"
#include "saved_games/settings_file.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

class SettingsServicePoints : public ReleaseHarness<Dos> {
 public:
  SettingsServicePoints() {
    stub(Dos::init_mouse_dos);
    stub(Dos::select_next_com_port);
    // No file of that name.
    stub(Dos::data_file_exists_dos, {.body = [](CpuState& c) { c.eax = 0xFFFFFFFFu; }});
    for (recomp::Routine r : {Dos::open_data_file_dos, Dos::read_open_data_file_dos, Dos::close_file_dos})
      stub(r, {.body = [](CpuState& c) { c.eax = 0xFFFFFFFFu; }});
    t.interrupt(0x21);
  }
  std::size_t count_read() {
    return service_points_during(t, [&] { run(Dos::read_settings_file); });
  }
};

TEST_F(SettingsServicePoints, AMissingFilePassesOneAndASwitchedOffFileNone) {
  struct Case {
    u8 enabled;
    std::size_t points;
    bool missing;
  };
  for (const Case& k : {Case{1, 1, true}, Case{0, 0, false}}) {
    SCOPED_TRACE(int{k.enabled});
    put(Dos::settings_file_enabled, k.enabled);
    put(Dos::settings_missing, 0);
    t.forget_calls();
    EXPECT_EQ(count_read(), k.points);
    EXPECT_TRUE(t.c.cf == (k.missing ? 1 : 0));
    EXPECT_EQ(get(Dos::settings_missing), k.missing ? 1 : 0);
    EXPECT_TRUE(calls_of(Dos::open_data_file_dos).empty());
  }
}

}  // namespace
}  // namespace kolv::testing
