/*
 * Runs a body's pieces in a loop and steers jumps from nested guest calls back to it. Activations
 * and host calls form a linked list through the host stack, innermost first, headed by
 * c.body_activations; an entry without a body marks a host call. A jump leaves its target in the
 * CPU state and returns, and the outermost loop picks it up once the frames between have returned.
 */
#include "cpu/body.h"

#include <cstdio>

#include "base/panic.h"

namespace recomp {
namespace {

// Keeps an activation (or a host call) in the chain while it runs, also
// when a panic unwinds through it.
class ActivationScope {
 public:
  ActivationScope(CpuState& c, const Body* body) : c_(c), self_{body, c.body_activations} {
    c.body_activations = &self_;
  }
  ~ActivationScope() { c_.body_activations = self_.outer; }
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;

  // No activation of the same body runs further out, short of a host call.
  bool outermost() const {
    // The walk ends at a host call's entry, so an activation started inside a callback counts as
    // outermost even when the same body runs beyond it.
    for (const BodyActivation* a = self_.outer; a && a->body; a = a->outer)
      if (a->body == self_.body) return false;
    return true;
  }

 private:
  CpuState& c_;
  BodyActivation self_;
};

[[noreturn, gnu::noinline]] void stop_unknown_label(const Body& body, u32 label) {
  char text[128];
  std::snprintf(text, sizeof text, "the %s has no label at 0x%08x", body.name, label);
  panic(text);
}

[[noreturn, gnu::noinline]] void stop_unwind_across_host_call(const Body& body, u32 label) {
  char text[200];
  std::snprintf(text, sizeof text,
                "a jump to 0x%08x in the %s from guest code that the host called would abandon the host's call", label,
                body.name);
  panic(text);
}

BodyPiece piece_at(const Body& body, u32 label) {
  for (const BodyLabel& l : body.labels)
    if (l.address == label) return l.piece;
  stop_unknown_label(body, label);
}

}  // namespace

void run_body(CpuState& c, const Body& body, u32 label) {
  ActivationScope scope(c, &body);
  for (;;) {
    label = piece_at(body, label)(c);
    if (label == body_leave) {
      // An ordinary leave, an unwind meant for another body and a nested activation all return
      // here with the unwind fields untouched, so a frame further out can still act on them.
      if (c.return_check != body_unwind_mark || c.resume_body != &body || !scope.outermost()) return;
      label = c.resume_label;
      // Cleared before the next piece runs, or its ordinary leave could be taken for this unwind
      // again.
      c.resume_body = nullptr;
      c.return_check = 0;
    }
    service_check(c);
  }
}

void jump_into_body(CpuState& c, const Body& body, u32 label) {
  bool beyond_host_call = false;
  for (const BodyActivation* a = c.body_activations; a; a = a->outer) {
    if (!a->body) {
      beyond_host_call = true;
    } else if (a->body == &body) {
      // Raised only once the body is found further out; with no activation at all, a host call in
      // the chain doesn't matter and the body starts below.
      if (beyond_host_call) stop_unwind_across_host_call(body, label);
      c.resume_body = &body;
      c.resume_label = label;
      c.return_check = body_unwind_mark;
      return;
    }
  }
  run_body(c, body, label);
}

HostCallBoundary::HostCallBoundary(CpuState& c) : c_(c), self_{nullptr, c.body_activations} {
  c.body_activations = &self_;
}

HostCallBoundary::~HostCallBoundary() { c_.body_activations = self_.outer; }

}  // namespace recomp
