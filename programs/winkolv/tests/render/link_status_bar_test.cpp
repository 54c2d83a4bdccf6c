/*
 * Runs the link status bar routine with its callees stubbed and checks which icons it asks for,
 * where they go and which call site asked. The fixture writes the routine's inputs into emulated
 * memory, frame() makes one call, and the icon stubs append to two lists that the tests compare.
 * The routine points the status bar canvas at the link bar picture while it draws and puts it back
 * afterwards, so the canvas is read both inside the stubs and after the run.
 */
#include <vector>

#include "render_fixture.h"

namespace kolv {
namespace {

// The bar with its callees as stubs: each icon copy records its image, its
// place and the status bar picture it would draw into.
template <class L>
class LinkStatusBar : public RenderHarness<L> {
 public:
  static constexpr u32 bar_picture = 0x2200000;
  static constexpr u32 link_bar_picture = 0x2300000;
  struct Icon {
    // The image number arrives in eax and the place in edi; the picture is the canvas pointer's
    // value at the moment of the call.
    u32 image, place, picture, return_address;
    bool operator==(const Icon&) const = default;
  };
  std::vector<Icon> icons, wide_icons;

  LinkStatusBar() {
    this->put(L::link_game_flag, 1);
    this->put(L::link_status_mode, 1);
    this->put(L::status_bar_canvas, bar_picture);
    this->put(L::link_status_bar_canvas, link_bar_picture);
    this->put(L::player_count, 2);
    this->put(L::local_player_side, 1);
    for (u32 k = 0; k < 3; ++k) {
      // The two tables differ by 100, so a place alone shows which one was read and for which
      // entry.
      this->set_dword(L::link_icon_positions_low + 4 * k, 100 + k);
      this->set_dword(L::link_icon_positions_high + 4 * k, 200 + k);
    }
    this->stub(L::draw_status_icon, {.body = record(icons)});
    this->stub(L::draw_status_icon_wide, {.body = record(wide_icons)});
    this->stub(L::build_and_send_link_packet, {.body = [](CpuState& c) { c.eax = 0; }});
    this->stub(L::update_link_status_label, keeping(kept::all));
    if constexpr (!L::is_dos) this->stub(Win::select_marker_table, keeping(kept::all));
  }
  // A call is already in the log when its stub's body runs, so back() is the icon call itself. The
  // lambda keeps a reference to `into`, which must therefore live as long as the stub.
  std::function<void(CpuState&)> record(std::vector<Icon>& into) {
    return [this, &into](CpuState& c) {
      const auto& k = this->t.calls().back();
      into.push_back({k.eax, k.edi, this->get(L::status_bar_canvas), k.return_address});
    };
  }
  void set_row(u32 set, u32 table_offset, u8 a, u8 b, u8 c) {
    // A set holds three tables of 3-byte rows, one row per side. With side 1 and offset 21 the row
    // is bytes 24 to 26. The side is read back from memory, so set it before calling this.
    const u32 row = set + table_offset + 3 * this->get(L::local_player_side);
    this->set_byte(row, a);
    this->set_byte(row + 1, b);
    this->set_byte(row + 2, c);
  }
  std::vector<u32> images(const std::vector<Icon>& list) {
    std::vector<u32> out;
    for (const Icon& i : list) out.push_back(i.image);
    return out;
  }
  void frame() {
    icons.clear();
    wide_icons.clear();
    this->t.forget_calls();
    this->run(L::draw_link_status_bar);
  }
};
TYPED_TEST_SUITE(LinkStatusBar, Releases);

TYPED_TEST(LinkStatusBar, NothingIsDrawnOutsideALinkGameOrWithoutTheStatusMode) {
  using L = TypeParam;
  for (const auto& [flag, mode] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 0}}) {
    this->put(L::link_game_flag, flag);
    this->put(L::link_status_mode, mode);
    // A drawn frame would move these counters on, so finding 1 and 2 again shows that the early
    // exit leaves a pending send alone.
    this->put(L::link_send_counter, 1);
    this->put(L::link_button_counter, 2);
    this->frame();
    EXPECT_TRUE(this->calls().empty());
    EXPECT_EQ(this->get(L::link_send_counter), 1);
    EXPECT_EQ(this->get(L::link_button_counter), 2);
    EXPECT_EQ(this->get(L::status_bar_canvas), TestFixture::bar_picture);
  }
}

TYPED_TEST(LinkStatusBar, TheLocalRowBecomesThreeIconsInTheLinkBar) {
  using L = TypeParam;
  using Icon = typename TestFixture::Icon;
  const u32 bar = TestFixture::link_bar_picture;
  struct Case {
    u16 players;
    u32 table;
  };
  // Counts other than 4 and 3 fall to the two-player table at 21, 0 and 7 included.
  for (const Case k : {Case{4, 0}, Case{3, 12}, Case{2, 21}, Case{0, 21}, Case{7, 21}}) {
    SCOPED_TRACE(k.players);
    this->put(L::player_count, k.players);
    // An entry with bit 7 set is drawn as its low bits plus one: 0x85 gives 5 + 1 = 6, and 0xF0
    // gives 0 + 1 = 1 with bits 4 to 6 dropped. 0x7F has bit 7 clear and goes through whole as
    // 127.
    this->set_row(L::link_status_serial_set, k.table, 0x85, 0x7F, 0xF0);
    this->frame();
    const std::vector<Icon> expected = {{116 + 6, 100, bar, L::link_bar_status_icon_return},
                                        {116 + 127, 101, bar, L::link_bar_status_icon_return},
                                        {116 + 1, 102, bar, L::link_bar_status_icon_return},
                                        {39, 1305, bar, L::link_bar_button_icon_return}};
    EXPECT_EQ(this->icons, expected);
    // With neither counter running the button shows 39 and the send icon 126; they become 40 and
    // 127 while theirs runs.
    EXPECT_EQ(this->wide_icons, (std::vector<Icon>{{126, 1328, bar, L::link_bar_send_icon_return}}));
    EXPECT_EQ(this->get(L::status_bar_canvas), TestFixture::bar_picture);
    const auto labels = this->calls_of(L::update_link_status_label);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].return_address, L::link_bar_label_return);
    EXPECT_TRUE(this->calls_of(L::build_and_send_link_packet).empty());
  }
}

TYPED_TEST(LinkStatusBar, HighResolutionTakesItsOwnPlaces) {
  using L = TypeParam;
  this->put(L::high_resolution_flag, 2);
  this->set_row(L::link_status_serial_set, 21, 0, 1, 2);
  this->frame();
  ASSERT_EQ(this->icons.size(), 4u);
  EXPECT_EQ(this->icons[0].place, 200u);
  EXPECT_EQ(this->icons[2].place, 202u);
  EXPECT_EQ(this->icons[3].place, 4786u);
  EXPECT_EQ(this->wide_icons[0].place, 4832u);
}

TYPED_TEST(LinkStatusBar, TheCountersRunThreeFramesAndThePacketGoesOutOnTheThird) {
  using L = TypeParam;
  struct Case {
    u8 send_start;
    std::vector<u32> send_images;
    std::size_t packet_frame;
  };
  // Started at 1, the counter shows 127 for three frames and the packet leaves at index 2. Started
  // at 3 it is on its last step: frame 0 draws 127 and sends, and frame 1 is back to 126.
  const Case cases[] = {{1, {127, 127, 127, 126}, 2}, {3, {127, 126, 126, 126}, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(int{k.send_start});
    this->put(L::link_send_counter, k.send_start);
    this->put(L::link_button_counter, 1);
    std::vector<u32> sends, buttons;
    std::vector<std::size_t> packets;
    for (std::size_t frame = 0; frame < 4; ++frame) {
      this->frame();
      sends.push_back(this->wide_icons.at(0).image);
      buttons.push_back(this->icons.at(3).image);
      const auto p = this->calls_of(L::build_and_send_link_packet);
      if (!p.empty()) {
        packets.push_back(frame);
        EXPECT_EQ(p[0].return_address, L::link_bar_packet_return);
        EXPECT_EQ(p[0].eax, 0u);
      }
      EXPECT_EQ(this->get(L::status_bar_canvas), TestFixture::bar_picture);
    }
    EXPECT_EQ(sends, k.send_images);
    EXPECT_EQ(buttons, (std::vector<u32>{40, 40, 40, 39}));
    EXPECT_EQ(packets, std::vector<std::size_t>{k.packet_frame});
  }
}

TEST(DosLinkStatusBar, TheNetworkBitIsNotLookedAt) {
  LinkStatusBar<Dos> bar;
  // Bit 7 is set on top of the usual mode 1. DOS still reads the serial row, so 2 gives 116 + 2 =
  // 118, and counter 3 still sends the packet.
  bar.put(Dos::link_status_mode, 0x81);
  bar.put(Dos::link_send_counter, 3);
  bar.set_row(Dos::link_status_serial_set, 21, 2, 4, 6);
  bar.frame();
  ASSERT_EQ(bar.icons.size(), 4u);
  EXPECT_EQ(bar.icons[0].image, 118u);
  EXPECT_EQ(bar.calls_of(Dos::build_and_send_link_packet).size(), 1u);
}

class NetworkStatusBar : public LinkStatusBar<Win> {
 public:
  // The base constructor has already written mode 1; this replaces it before a frame runs.
  NetworkStatusBar() { put(Win::link_status_mode, 0x80); }
};

TEST_F(NetworkStatusBar, TheNetworkSetShowsAbsentPlayersAsValueFour) {
  // Value 3 belongs to player 1 (presence byte 1), value 6 to player 3.
  set_byte(Win::link_player_presence.address + 1, 0);
  set_byte(Win::link_player_presence.address + 3, 1);
  struct Case {
    u8 a, b, c;
    std::vector<u32> images;
  };
  // An entry's player is its value halved. Value 3 is player 1, absent, so it draws 116 + 4 = 120;
  // 6 is player 3, present, and stays 122. Value 8 is not replaced and draws 124.
  const Case cases[] = {
      {4, 8, 3, {120, 124, 120, 39}},
      {6, 0x83, 3, {122, 120, 120, 39}},  // 0x83 is value 4
  };
  for (const Case& k : cases) {
    set_row(Win::link_status_network_set, 21, k.a, k.b, k.c);
    // Zeros here would draw image 116, so a read from the wrong set shows.
    set_row(Win::link_status_serial_set, 21, 0, 0, 0);
    frame();
    EXPECT_EQ(images(icons), k.images);
    ASSERT_FALSE(icons.empty());
    EXPECT_EQ(icons[0].return_address, Win::network_bar_status_icon_return);
  }
  set_byte(Win::link_player_presence.address + 1, 1);
  set_row(Win::link_status_network_set, 21, 3, 3, 3);
  frame();
  EXPECT_EQ(images(icons), (std::vector<u32>{119, 119, 119, 39}));
}

TEST_F(NetworkStatusBar, ASendInNetworkPlayOrdersTheMarkerTable) {
  put(Win::link_send_counter, 3);
  frame();
  // Counter 3 is the step that sends; network play calls the marker table routine there and builds
  // no serial packet.
  EXPECT_TRUE(calls_of(Win::build_and_send_link_packet).empty());
  const auto orders = calls_of(Win::select_marker_table);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].return_address, Win::network_bar_marker_table_return);
  const auto bars = calls();
  ASSERT_FALSE(bars.empty());
  EXPECT_EQ(wide_icons.at(0).return_address, Win::network_bar_send_icon_return);
  EXPECT_EQ(wide_icons.at(0).image, 127u);
  EXPECT_EQ(icons.at(3).return_address, Win::network_bar_button_icon_return);
  EXPECT_EQ(calls_of(Win::update_link_status_label).at(0).return_address, Win::network_bar_label_return);
  EXPECT_EQ(get(Win::status_bar_canvas), bar_picture);
}

TEST_F(NetworkStatusBar, TheSerialRoutineHandsNetworkPlayOver) {
  // With the network routine stubbed, a single recorded call proves that the serial routine draws
  // no icon or label of its own.
  stub(Win::draw_network_status_bar);
  frame();
  const auto handed = calls_of(Win::draw_network_status_bar);
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0].return_address, Win::link_bar_network_return);
  EXPECT_EQ(calls().size(), 1u);
}

}  // namespace
}  // namespace kolv
