// The program's one list of the link's listeners, on its own.

#include "app/link_listeners.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mivo::app {
namespace {

using link::PhoneLinkState;

// Records what it hears as "name:what" into a shared log; `onReply` runs inside a reply.
struct Recorder final : operations::OperationHooks {
  Recorder(std::string who, std::vector<std::string>& heard) : name(std::move(who)), log(heard) {}
  void OnPhoneReply(const PhoneReply& reply) override {
    log.push_back(name + ":" + reply.Line());
    if (onReply) onReply();
  }
  void OnTftpEvent(TransferKind kind) override {
    log.push_back(name + ":tftp " + std::to_string(static_cast<int>(kind)));
  }
  void OnLinkStateChanged(PhoneLinkState state) override {
    log.push_back(name + ":state " + std::to_string(static_cast<int>(state)));
  }
  void OnTimer(int) override {}

  std::string name;
  std::vector<std::string>& log;
  std::function<void()> onReply;
};

PhoneLinkState Online() { return PhoneLinkState::Online; }

// Every listener hears the link's hints in the order it was added, once however often it
// was added; the document's own hints are none of theirs.
TEST(LinkListeners, HearTheLinksHintsInTheOrderAdded) {
  std::vector<std::string> log;
  Recorder a("a", log), b("b", log), c("c", log);
  LinkListeners listeners;
  listeners.Add(b);
  listeners.Add(a);
  listeners.Add(b);
  listeners.Add(c);
  listeners.Remove(c);
  listeners.Remove(c);
  listeners.Notify(UpdateHint::kPhoneReply, PhoneReply("CNF probe"), Online);
  listeners.Notify(UpdateHint::kTftpEvent, TransferKind::SendSettings, Online);
  listeners.Notify(UpdateHint::kLinkStateChanged, {}, Online);
  listeners.Notify(UpdateHint::kSettingsReplaced, {}, Online);
  const std::vector<std::string> heard = {"b:CNF probe", "a:CNF probe", "b:tftp 2",
                                          "a:tftp 2",    "b:state 4",   "a:state 4"};
  EXPECT_EQ(log, heard);
  EXPECT_TRUE(listeners.Contains(a));
  EXPECT_FALSE(listeners.Contains(c));
}

// A hook may change the list (a window closes, a run starts or ends, inside a box): one
// removed meanwhile hears nothing more, also when it is added again at once; one added
// hears from the next notification on.
TEST(LinkListeners, ChangesMadeByAHookTakeEffectAtOnce) {
  std::vector<std::string> log;
  Recorder first("first", log), removed("removed", log), readded("readded", log),
      added("added", log);
  LinkListeners listeners;
  listeners.Add(first);
  listeners.Add(removed);
  listeners.Add(readded);
  bool changed = false;
  first.onReply = [&] {
    if (changed) return;
    changed = true;
    listeners.Remove(removed);
    listeners.Remove(readded);
    listeners.Add(readded);
    listeners.Add(added);
  };
  listeners.Notify(UpdateHint::kPhoneReply, PhoneReply("CNF login 0"), Online);
  EXPECT_EQ(log, std::vector<std::string>{"first:CNF login 0"});
  log.clear();
  listeners.Notify(UpdateHint::kPhoneReply, PhoneReply("CNF getmac x"), Online);
  const std::vector<std::string> next = {"first:CNF getmac x", "readded:CNF getmac x",
                                         "added:CNF getmac x"};
  EXPECT_EQ(log, next);
}

}  // namespace
}  // namespace mivo::app
