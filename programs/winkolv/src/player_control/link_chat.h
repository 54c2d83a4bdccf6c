// The chat line of linked play: the typed text's display line, the chat
// frame sent to the other players, its reset, and the arrived frame shown as
// a screen message.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void convert_chat_text_for_display(CpuState& c);
template <class L> void update_chat_line_display(CpuState& c);
template <class L> void reset_link_packet_state(CpuState& c);
template <class L> void clear_chat_after_send(CpuState& c);
template <class L> void build_and_send_link_packet(CpuState& c);
template <class L> void show_received_chat_message(CpuState& c);

}  // namespace kolv
