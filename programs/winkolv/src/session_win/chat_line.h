// The message line of a linked game and the hidden message.
#pragma once

#include "layout/layout.h"

namespace kolv {

// EAX = the key as the key reader gives it.
void handle_chat_line_key(CpuState& c);
void draw_hidden_message_step(CpuState& c);

}  // namespace kolv
