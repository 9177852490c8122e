#pragma once

namespace mivo {

// Marks a buffer as held by a reader that keeps views into it across calls that may run
// a nested event loop (a load or check with its dialogs). Whoever would replace the
// buffer's content asks IsHeld() first and refuses while it is held.
class BufferHold {
 public:
  bool IsHeld() const { return m_holders != 0; }

  // Holds the buffer for the scope's lifetime. Scopes nest.
  class Scope {
   public:
    explicit Scope(BufferHold& hold) : m_hold(hold) { ++m_hold.m_holders; }
    ~Scope() { --m_hold.m_holders; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    BufferHold& m_hold;
  };

 private:
  int m_holders = 0;
};

}  // namespace mivo
