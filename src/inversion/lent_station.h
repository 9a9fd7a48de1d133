#pragma once

#include <type_traits>
#include <utility>

#include "core/station_data.h"

// A station record lent to a computation that works on it in its place in
// the project (the analyses that re-fit or re-compute the current station
// read it from there). The record is copied when the loan begins, the one
// step that may fail, and it does so before anything has changed; whatever
// the computation then does to the record, the copy goes back when the loan
// ends: at the normal end, after a Stop, or when an exception (an allocation
// that failed) unwinds through. Going back is a move, which cannot fail
// itself, so nothing is left half put back.
class LentStation {
 public:
  explicit LentStation(StationData& Slot) : slot_(Slot), kept_(Slot) {}
  ~LentStation() { slot_ = std::move(kept_); }
  LentStation(const LentStation&) = delete;
  LentStation& operator=(const LentStation&) = delete;
  // The record as it was lent (what goes back).
  const StationData& Original() const { return kept_; }

 private:
  StationData& slot_;
  StationData kept_;
};

static_assert(std::is_nothrow_move_assignable_v<StationData>,
              "a lent station goes back by a move that must not throw");
