// The calling thread's view-only flag: set while the code of a card opened only for viewing and
// printing runs, so that every write path of the provider refuses with
// "view-mode-write-forbidden". Nested scopes restore the outer value on exit.
#pragma once

namespace pelmora77::data {

// The calling thread's flag; false on a new thread.
bool& view_only_flag();

// Sets the flag for its lifetime and restores the previous value.
class ViewOnlyScope {
 public:
  explicit ViewOnlyScope(bool value) : saved_(view_only_flag()) { view_only_flag() = value; }
  ~ViewOnlyScope() { view_only_flag() = saved_; }
  ViewOnlyScope(const ViewOnlyScope&) = delete;
  ViewOnlyScope& operator=(const ViewOnlyScope&) = delete;

 private:
  bool saved_;
};

}  // namespace pelmora77::data
