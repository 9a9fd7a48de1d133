#pragma once

// The station run's data fit as a generic least-squares problem for
// SolveBoundedLeastSquares: the variables are the free entries' model values
// on the scale each kind is judged on (the logarithm of a resistivity, time
// constant or thickness, the value itself for the linear kinds), bounded by
// the entries' limits; the residuals are the weighted residuals of the data
// list over sqrt(N - 1), so that their sum of squares is the data objective
// (StationInversion::DataObjective). Working on the values themselves, not on
// the bounded map's free variables, leaves the bounds to the solver alone: the
// map bends flat towards a bound, which shortens every step towards it and
// hides the slope that would carry a value back from it.

#include <vector>

#include "inversion/bounded_least_squares.h"
#include "inversion/station_inversion.h"

class StationLeastSquares : public LeastSquaresProblem {
 public:
  explicit StationLeastSquares(StationInversion& Run);
  int Variables() const override { return static_cast<int>(lo_.size()); }
  int Residuals() const override { return static_cast<int>(run_.Data.size()); }
  bool Evaluate(const std::vector<double>& u, std::vector<double>& f) override;
  bool Jacobian(const std::vector<double>& u, std::vector<std::vector<double>>& J) override;
  double Lower(int j) const override { return lo_[j]; }
  double Upper(int j) const override { return hi_[j]; }
  void Project(std::vector<double>& u) override;

  // The variables of the run's present model.
  std::vector<double> Current() const;
  // Leaves the run at the best point evaluated so far, with its responses
  // (no forward computation).
  void ToBest();
  double BestSumOfSquares() const { return bestSum_; }

 private:
  StationInversion& run_;
  std::vector<double> lo_, hi_;
  std::vector<bool> log_;
  std::vector<double> lastU_, bestU_;
  double bestSum_;
  StationInversion::Snapshot best_;
  bool haveBest_ = false;
  double norm_ = 1;
  void Load(const std::vector<double>& u);
  double ValueOf(size_t j, double u) const;
};
