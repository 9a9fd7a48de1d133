#pragma once

// A bounded nonlinear least-squares solver: the trust-region
// Levenberg-Marquardt method of Moré ("The Levenberg-Marquardt algorithm:
// implementation and theory", 1978) with the rules of MINPACK's lmder (the
// scaling, the Levenberg-Marquardt parameter for a radius, the ratio of the
// actual to the predicted reduction, the shrink and growth of the radius, the
// acceptance and the convergence tests), and box bounds on the variables by
// one mechanism: a variable at a bound whose gradient points out of the box
// is held there for the iteration (released as soon as the gradient points
// back inside), and a trial is projected onto the box, the ratio then judging
// the projected step against the same linear model.
//
// It knows nothing of soundings: the station run and the tests on classic
// problems drive it through LeastSquaresProblem.

#include <functional>
#include <limits>
#include <string>
#include <vector>

// Minimise 0.5 |f(x)|^2 over lower <= x <= upper.
class LeastSquaresProblem {
 public:
  virtual ~LeastSquaresProblem() = default;
  virtual int Variables() const = 0;
  virtual int Residuals() const = 0;
  // f(x); false when x cannot be evaluated (the trial is then rejected).
  virtual bool Evaluate(const std::vector<double>& x, std::vector<double>& f) = 0;
  // J[i][j] = d f_i / d x_j at x, the last point evaluated.
  virtual bool Jacobian(const std::vector<double>& x, std::vector<std::vector<double>>& J) = 0;
  // The bounds (infinite where none).
  virtual double Lower(int) const { return -std::numeric_limits<double>::infinity(); }
  virtual double Upper(int) const { return std::numeric_limits<double>::infinity(); }
  // Moves a point already within the bounds onto the feasible set where the
  // problem has limits that a box cannot state (for example one variable's
  // range depending on another's); the identity by default.
  virtual void Project(std::vector<double>&) {}
};

struct BoundedLeastSquaresOptions {
  int MaxIterations = 100;   // Jacobians
  int MaxEvaluations = 0;    // residual evaluations (0: 100 (n + 1), MINPACK's default)
  double FTolerance = 1e-10;  // relative reduction of the sum of squares (actual and predicted)
  double XTolerance = 1e-10;  // relative radius
  double GTolerance = 0;      // cosine of the angle between f and the columns of J (projected)
  double StepBound = 100;     // MINPACK's factor: the first radius is StepBound |D x|
  // Called after every iteration (a Jacobian and the step it led to) with the
  // iteration count and the sum of squares |f|^2; false stops the run.
  std::function<bool(int, double)> Progress;
};

enum class LeastSquaresEnd {
  Converged,        // a relative-reduction, radius or gradient test holds
  IterationLimit,   // MaxIterations Jacobians
  EvaluationLimit,  // MaxEvaluations residual evaluations
  NoProgress,       // the tolerances are too small: no step can lower the sum any more
  Stopped,          // Progress returned false
  Failed            // the start cannot be evaluated
};

struct BoundedLeastSquaresResult {
  std::vector<double> x;
  double SumOfSquares = 0;  // |f(x)|^2
  int Iterations = 0;
  int Evaluations = 0;
  int Jacobians = 0;
  LeastSquaresEnd End = LeastSquaresEnd::Failed;
  // The last accepted step's relative reduction of the sum of squares.
  double LastReduction = 0;
};

BoundedLeastSquaresResult SolveBoundedLeastSquares(LeastSquaresProblem& Problem, std::vector<double> x,
                                                   const BoundedLeastSquaresOptions& Options = {});

// Text of an end for diagnostics.
std::string LeastSquaresEndName(LeastSquaresEnd End);
