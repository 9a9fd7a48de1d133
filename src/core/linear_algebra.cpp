/*
 * Solves, inverts and decomposes small dense matrices held as arrays of rows. One template does
 * the singular value decomposition, and the public double and extended routines only choose its
 * arithmetic, iteration limit and failure message. SolveSVD and InvertMatrixSVD decompose a
 * working copy, drop the singular values that are small against the largest, and only then combine
 * the factors, since dividing by a tiny value would swamp the result. The Jacobi and Gauss-Jordan
 * routines stand apart and overwrite the matrices given to them. Nothing is remembered between
 * calls.
 */
#include "core/linear_algebra.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/prompt.h"

// Because -0.0 >= 0.0 holds, a negative zero in b also gives the positive result.
double SignTransfer(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

long double SignTransferExtended(long double a, long double b) {
  return b >= 0.0L ? std::fabs(a) : -std::fabs(a);
}

double MaxOfTwo(double a, double b) { return a > b ? a : b; }

long double MaxOfTwoExtended(long double a, long double b) { return a > b ? a : b; }

long double PythagExtended(long double a, long double b) {
  const long double absa = std::fabs(a);
  const long double absb = std::fabs(b);
  const long double p = std::max(absa, absb);
  const long double q = std::min(absa, absb);
  if (p == 0.0L) return 0.0L;
  const long double r = q / p;
  // Taking the larger side out keeps r at or below 1, so its square cannot overflow. Sides 3 and 4
  // give p = 4, r = 0.75 and 4 * 1.25 = 5.
  return p * std::sqrt(1.0L + r * r);
}

namespace {

// The overloads of SignOf and Hypotenuse let the template pick the double or the extended helper
// from T alone.
long double SignOf(long double a, long double b) { return SignTransferExtended(a, b); }
double SignOf(double a, double b) { return SignTransfer(a, b); }

// The double decomposition takes the hypotenuse of a rotation directly; the
// extended one guards against overflow.
double Hypotenuse(double f, double g) { return std::sqrt(f * f + g * g); }
long double Hypotenuse(long double f, long double g) { return PythagExtended(f, g); }

// Makes every row of a exactly n long (missing entries 0) and adds zero rows up
// to n when a has fewer rows than columns; returns the caller's row count.
template <typename T>
size_t SquareUpRows(std::vector<std::vector<T>>& a, size_t n) {
  const size_t m = a.size();
  for (auto& row : a) row.resize(n, T(0));
  // The steps that follow need at least as many rows as columns; the zero rows provide them and
  // the caller's count is used at the end to cut them off again.
  if (m < n) a.resize(n, std::vector<T>(n, T(0)));
  return m;
}

// Golub-Reinsch singular value decomposition, shared by the double and the
// extended routine. T is the arithmetic of every step, including the
// negligibility tests x + anorm = anorm. maxIts is the QR iteration limit per
// singular value; reportFailure shows "no convergence" when it is used up.
template <typename T>
void GolubReinsch(std::vector<std::vector<T>>& a, std::vector<T>& w, std::vector<std::vector<T>>& v,
                  int maxIts, bool reportFailure) {
  // The first row decides the column count for the whole matrix. With nothing to decompose, w and
  // v come back empty and a is left alone.
  if (a.empty() || a[0].empty()) {
    w.clear();
    v.clear();
    return;
  }
  const size_t n = a[0].size();
  const size_t callerRows = SquareUpRows(a, n);
  const int m = static_cast<int>(a.size());
  const int nn = static_cast<int>(n);
  w.assign(n, T(0));
  v.assign(n, std::vector<T>(n, T(0)));
  std::vector<T> rv1(n, T(0));
  T g = 0, scale = 0, anorm = 0, s = 0, f = 0, h = 0;
  int l = 0;

  // Householder reduction to bidiagonal form.
  for (int i = 0; i < nn; ++i) {
    l = i + 1;
    // g and scale still hold the row step of the previous pass, so this stores the element above
    // the diagonal. In the first pass both are 0, which makes rv1[0] = 0, and the search in the QR
    // phase depends on that.
    rv1[i] = scale * g;
    g = s = scale = 0;
    if (i < m) {
      // Dividing by the sum of magnitudes keeps the squares below from overflowing or
      // underflowing. A column that is entirely 0 needs no reflection and gives w[i] = 0.
      for (int k = i; k < m; ++k) scale += std::fabs(a[k][i]);
      if (scale != 0) {
        for (int k = i; k < m; ++k) {
          a[k][i] /= scale;
          s += a[k][i] * a[k][i];
        }
        f = a[i][i];
        // g takes the sign opposite to f, so f - g adds two magnitudes and loses no digits. For a
        // column (3, 4): scale = 7, f = 3/7, s = 25/49, g = -5/7, and w[i] becomes -5, the column
        // length with its sign turned.
        g = -SignOf(std::sqrt(s), f);
        h = f * g - s;
        a[i][i] = f - g;
        for (int j = l; j < nn; ++j) {
          s = 0;
          for (int k = i; k < m; ++k) s += a[k][i] * a[k][j];
          f = s / h;
          for (int k = i; k < m; ++k) a[k][j] += f * a[k][i];
        }
        // The reflection vector stays in the column, scaled back, because the accumulation of U
        // reads it later.
        for (int k = i; k < m; ++k) a[k][i] *= scale;
      }
    }
    w[i] = scale * g;
    g = s = scale = 0;
    if (i < m && i != nn - 1) {
      for (int k = l; k < nn; ++k) scale += std::fabs(a[i][k]);
      if (scale != 0) {
        for (int k = l; k < nn; ++k) {
          a[i][k] /= scale;
          s += a[i][k] * a[i][k];
        }
        f = a[i][l];
        g = -SignOf(std::sqrt(s), f);
        h = f * g - s;
        a[i][l] = f - g;
        // rv1 serves as scratch space here for the entries from l on; each is overwritten with its
        // real value at the start of its own pass.
        for (int k = l; k < nn; ++k) rv1[k] = a[i][k] / h;
        for (int j = l; j < m; ++j) {
          s = 0;
          for (int k = l; k < nn; ++k) s += a[j][k] * a[i][k];
          for (int k = l; k < nn; ++k) a[j][k] += s * rv1[k];
        }
        for (int k = l; k < nn; ++k) a[i][k] *= scale;
      }
    }
    // anorm ends as the largest sum of a diagonal element and its neighbour. It is the yardstick
    // against which later elements count as negligible.
    anorm = std::max(anorm, T(std::fabs(w[i]) + std::fabs(rv1[i])));
  }

  // Accumulation of the right-hand transformations.
  for (int i = nn - 1; i >= 0; --i) {
    // g and l still hold rv1[i + 1] and i + 1 from the pass before, so this loop has to run
    // downwards. The first pass only sets the last diagonal element of V.
    if (i < nn - 1) {
      if (g != 0) {
        // Divided twice as a protection against underflow.
        for (int j = l; j < nn; ++j) v[j][i] = (a[i][j] / a[i][l]) / g;
        for (int j = l; j < nn; ++j) {
          s = 0;
          for (int k = l; k < nn; ++k) s += a[i][k] * v[k][j];
          for (int k = l; k < nn; ++k) v[k][j] += s * v[k][i];
        }
      }
      for (int j = l; j < nn; ++j) v[i][j] = v[j][i] = 0;
    }
    v[i][i] = 1;
    g = rv1[i];
    l = i;
  }

  // Accumulation of the left-hand transformations; U overwrites a.
  for (int i = std::min(m, nn) - 1; i >= 0; --i) {
    l = i + 1;
    g = w[i];
    for (int j = l; j < nn; ++j) a[i][j] = 0;
    if (g != 0) {
      g = 1 / g;
      for (int j = l; j < nn; ++j) {
        s = 0;
        for (int k = l; k < m; ++k) s += a[k][i] * a[k][j];
        f = (s / a[i][i]) * g;
        for (int k = i; k < m; ++k) a[k][j] += f * a[k][i];
      }
      for (int j = i; j < m; ++j) a[j][i] *= g;
    } else {
      // With w[i] = 0 there is no scale to divide by; the column is cleared and the 1 added below
      // turns it into a unit column.
      for (int j = i; j < m; ++j) a[j][i] = 0;
    }
    a[i][i] += 1;
  }

  // Diagonalisation of the bidiagonal form by implicitly shifted QR steps.
  for (int k = nn - 1; k >= 0; --k) {
    for (int its = 1; its <= maxIts; ++its) {
      bool cancel = true;
      int nm = 0;
      // Looks upwards from k for a place where the bidiagonal matrix splits. A negligible rv1[l]
      // means that the block l..k stands alone; a negligible w[l - 1] means that rv1[l] must first
      // be rotated away.
      for (l = k; l >= 0; --l) {
        nm = l - 1;
        // rv1[0] is always 0, so the search stops at l = 0 at the latest.
        if (T(std::fabs(rv1[l]) + anorm) == anorm) {
          cancel = false;
          break;
        }
        if (T(std::fabs(w[nm]) + anorm) == anorm) break;
      }
      if (cancel) {
        T c = 0;
        s = 1;
        // Rotates rv1[l] out of the block, mixing column nm of U with columns l to k. The loop
        // ends early once the element being pushed along no longer changes anorm.
        for (int i = l; i <= k; ++i) {
          f = s * rv1[i];
          rv1[i] = c * rv1[i];
          if (T(std::fabs(f) + anorm) == anorm) break;
          g = w[i];
          h = Hypotenuse(f, g);
          w[i] = h;
          h = 1 / h;
          c = g * h;
          s = -f * h;
          for (int j = 0; j < m; ++j) {
            const T y = a[j][nm];
            const T z = a[j][i];
            a[j][nm] = y * c + z * s;
            a[j][i] = z * c - y * s;
          }
        }
      }
      T z = w[k];
      // The block has shrunk to one element, so w[k] is final. A negative value is turned positive
      // together with its column of V, which leaves the product U diag(w) V^T unchanged.
      if (l == k) {
        if (z < 0) {
          w[k] = -z;
          for (int j = 0; j < nn; ++j) v[j][k] = -v[j][k];
        }
        break;
      }
      if (its == maxIts && reportFailure) CurrentPrompt().ShowMessage("no convergence");
      T x = w[l];
      nm = k - 1;
      T y = w[nm];
      g = rv1[nm];
      h = rv1[k];
      // Takes the shift from the last two rows of the block; it speeds up the decay of rv1[k] and
      // is never subtracted from the matrix explicitly.
      f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2 * h * y);
      g = Hypotenuse(f, T(1));
      f = ((x - z) * (x + z) + h * ((y / (f + SignOf(g, f))) - h)) / x;
      // Starting with c = s = 1 makes the first pass use rv1[l + 1] unrotated, both as g and as h.
      T c = 1;
      s = 1;
      for (int j = l; j <= nm; ++j) {
        const int i = j + 1;
        g = rv1[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = Hypotenuse(f, h);
        rv1[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        for (int jj = 0; jj < nn; ++jj) {
          x = v[jj][j];
          z = v[jj][i];
          v[jj][j] = x * c + z * s;
          v[jj][i] = z * c - x * s;
        }
        z = Hypotenuse(f, h);
        w[j] = z;
        // When z is 0 any rotation will do, so the c and s of the right-hand rotation are kept and
        // no division by zero occurs.
        if (z != 0) {
          z = 1 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        for (int jj = 0; jj < m; ++jj) {
          y = a[jj][j];
          z = a[jj][i];
          a[jj][j] = y * c + z * s;
          a[jj][i] = z * c - y * s;
        }
      }
      // Cuts the block off from the rows above and stores what is left beside w[k]; the next
      // iteration tests whether that remainder has become negligible.
      rv1[l] = 0;
      rv1[k] = f;
      w[k] = x;
    }
  }
  a.resize(callerRows);
}

// Square copy of the first n columns of the first n rows of a (missing entries 0).
ararofdoubleM SquareCopy(const ararofdoubleM& a, size_t n) {
  ararofdoubleM c(n, arofdoubleM(n, 0.0));
  for (size_t i = 0; i < n && i < a.size(); ++i)
    for (size_t j = 0; j < n && j < a[i].size(); ++j) c[i][j] = a[i][j];
  return c;
}

double LargestOf(const arofdoubleM& w) {
  // Starting from 0 gives an empty w the result 0, and a NaN entry is passed over because its
  // comparison fails.
  double wmax = 0.0;
  for (double x : w) wmax = std::max(wmax, x);
  return wmax;
}

}  // namespace

void SVDecompose(ararofdoubleM& a, arofdoubleM& w, ararofdoubleM& v) { GolubReinsch(a, w, v, 130, false); }

void SVDecomposeExtended(araroffloatM& a, aroffloatM& w, araroffloatM& v) {
  const int n = a.empty() ? 0 : static_cast<int>(a[0].size());
  GolubReinsch(a, w, v, 2 * n, true);
}

void SVBackSubstitute(const ararofdoubleM& u, const arofdoubleM& w, const ararofdoubleM& v,
                      const arofdoubleM& b, arofdoubleM& x) {
  const size_t n = w.size();
  // Rows beyond the shorter of u and b are ignored, as if the missing entries of b were 0.
  const size_t m = std::min(u.size(), b.size());
  arofdoubleM tmp(n, 0.0);
  for (size_t j = 0; j < n; ++j) {
    if (w[j] == 0.0) continue;
    double s = 0.0;
    for (size_t i = 0; i < m; ++i) s += u[i][j] * b[i];
    tmp[j] = s / w[j];
  }
  x.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) {
    double s = 0.0;
    for (size_t j = 0; j < n; ++j) s += v[i][j] * tmp[j];
    x[i] = s;
  }
}

void SolveSVD(const ararofdoubleM& a, const arofdoubleM& b, double relCut, arofdoubleM& x) {
  const size_t n = a.size();
  ararofdoubleM u = SquareCopy(a, n);
  arofdoubleM w;
  ararofdoubleM v;
  SVDecompose(u, w, v);
  const double threshold = relCut * LargestOf(w);
  // The comparison is strict, so relCut = 0 drops nothing here. With relCut = 1e-6 and a largest
  // value of 200, values under 2e-4 are set to 0 and SVBackSubstitute then skips them.
  for (double& wj : w)
    if (wj < threshold) wj = 0.0;
  arofdoubleM rhs(b);
  rhs.resize(n, 0.0);
  SVBackSubstitute(u, w, v, rhs, x);
}

void InvertMatrixSVD(const ararofdoubleM& a, ararofdoubleM& result) {
  // The result is emptied before a is read, so the two must be different matrices.
  result.clear();
  if (a.empty() || a[0].empty()) return;
  ararofdoubleM u(a);
  arofdoubleM w;
  ararofdoubleM v;
  SVDecompose(u, w, v);
  const double threshold = 1e-10 * LargestOf(w);
  // From here on w holds reciprocals: (4, 2, 1e-12) has the threshold 4e-10 and becomes (0.25,
  // 0.5, 0). The test against 0 matters for an all-zero matrix, where the threshold is 0 too and 0
  // >= 0 would lead to 1/0.
  for (double& wj : w) wj = (wj != 0.0 && wj >= threshold) ? 1.0 / wj : 0.0;
  const size_t n = w.size();
  const size_t m = u.size();
  result.assign(n, arofdoubleM(m, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < m; ++j) {
      double s = 0.0;
      for (size_t k = 0; k < n; ++k) s += v[i][k] * w[k] * u[j][k];
      result[i][j] = s;
    }
}

void JacobiEigen(ararofdoubleM& a, arofdoubleM& d, ararofdoubleM& v, int& rotations) {
  const int n = static_cast<int>(a.size());
  for (auto& row : a) row.resize(n, 0.0);
  v.assign(n, arofdoubleM(n, 0.0));
  d.assign(n, 0.0);
  // b keeps the starting diagonal and z sums up its changes. They rebuild d only when the sweeps
  // run out; on the normal return d holds its running updates.
  arofdoubleM b(n, 0.0), z(n, 0.0);
  for (int p = 0; p < n; ++p) {
    v[p][p] = 1.0;
    b[p] = d[p] = a[p][p];
  }
  rotations = 0;
  // Rotates the pair (x, y) of one row or column pair.
  auto rotate = [](double& x, double& y, double s, double tau) {
    const double g = x;
    const double h = y;
    // Same as x = c*g - s*h and y = s*g + c*h, since 1 - s*tau equals c. Written as small
    // corrections it loses less to rounding.
    x = g - s * (h + g * tau);
    y = h + s * (g - h * tau);
  };
  for (int sweep = 1; sweep <= 50; ++sweep) {
    double sm = 0.0;
    for (int p = 0; p < n - 1; ++p)
      for (int q = p + 1; q < n; ++q) sm += std::fabs(a[p][q]);
    // The normal way out. It also returns for n = 0 or 1, before the threshold below would divide
    // by (n - 1) squared.
    if (sm == 0.0) return;
    // The first three sweeps rotate only the larger elements: with n = 3 and sm = 6 the limit is
    // 0.2 * 6 / 4 = 0.3.
    const double threshold = sweep < 4 ? 0.2 * sm / (double(n - 1) * double(n - 1)) : 0.0;
    for (int p = 0; p < n - 1; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const long double g = 100.0L * std::fabs(a[p][q]);
        const long double adp = std::fabs(d[p]);
        const long double adq = std::fabs(d[q]);
        // From the fifth sweep on, an element is set to 0 without a rotation if even a hundred
        // times its size would not change either diagonal value.
        if (sweep > 4 && adp + g == adp && adq + g == adq) {
          a[p][q] = 0.0;
        } else if (std::fabs(a[p][q]) > threshold) {
          double h = d[q] - d[p];
          double t;
          const long double absh = std::fabs(h);
          // Here theta would be so large that its square might overflow; t = 1 / (2 * theta) is
          // then accurate enough and equals a[p][q] / h.
          if (absh + g == absh) {
            t = a[p][q] / h;
          } else {
            const double theta = 0.5 * h / a[p][q];
            // The smaller of the two possible tangents, so no rotation exceeds 45 degrees. For the
            // matrix (2 1; 1 2) theta is 0 and t is 1, and d becomes 1 and 3.
            t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
            if (theta < 0.0) t = -t;
          }
          const double c = 1.0 / std::sqrt(1.0 + t * t);
          const double s = t * c;
          const double tau = s / (1.0 + c);
          h = t * a[p][q];
          z[p] -= h;
          z[q] += h;
          d[p] -= h;
          d[q] += h;
          a[p][q] = 0.0;
          // Three loops are needed because only elements above the diagonal are kept up to date;
          // each picks the index order that stays in that triangle.
          for (int j = 0; j < p; ++j) rotate(a[j][p], a[j][q], s, tau);
          for (int j = p + 1; j < q; ++j) rotate(a[p][j], a[j][q], s, tau);
          for (int j = q + 1; j < n; ++j) rotate(a[p][j], a[q][j], s, tau);
          for (int j = 0; j < n; ++j) rotate(v[j][p], v[j][q], s, tau);
          ++rotations;
        }
      }
    }
  }
  for (int p = 0; p < n; ++p) {
    d[p] = b[p] + z[p];
    z[p] = 0.0;
  }
  CurrentPrompt().ShowMessage("pause in routine JACOBI 50 iterations should not happen");
}

void SymmetricEigen(ararofdoubleM& a, arofdoubleM& d, ararofdoubleM& v) {
  int rotations = 0;
  JacobiEigen(a, d, v, rotations);
}

void GaussJordanSolve(ararofdoubleM& a, arofdoubleM& b, arofdoubleM& x) {
  const int n = static_cast<int>(a.size());
  // This comes before the checks, so after a return without a solution x has n entries: the old
  // ones that fit, and 0 for new ones.
  x.resize(n, 0.0);
  // A matrix that is not square or a right-hand side that is too short cannot
  // be solved; it is treated like a singular one.
  if (static_cast<int>(b.size()) < n) return;
  for (const auto& row : a)
    if (static_cast<int>(row.size()) != n) return;
  // The elimination overwrites b, while the final product needs the values passed in.
  const arofdoubleM savedB(b);
  arofintM used(n, 0), rowOf(n, 0), colOf(n, 0);
  for (int step = 0; step < n; ++step) {
    double big = 0.0;
    int irow = -1, icol = -1;
    for (int j = 0; j < n; ++j) {
      if (used[j]) continue;
      for (int k = 0; k < n; ++k) {
        if (used[k]) continue;
        // With >= a remaining block of zeros still yields a pivot, which the zero test below then
        // rejects. A NaN never passes this comparison.
        if (std::fabs(a[j][k]) >= big) {
          big = std::fabs(a[j][k]);
          irow = j;
          icol = k;
        }
      }
    }
    if (icol < 0) return;  // only NaN left: as singular
    // One mark covers both row and column, because the swap moves the pivot row to index icol.
    used[icol] = 1;
    if (irow != icol) {
      std::swap(a[irow], a[icol]);
      std::swap(b[irow], b[icol]);
    }
    rowOf[step] = irow;
    colOf[step] = icol;
    if (a[icol][icol] == 0.0) return;
    const double pivinv = 1.0 / a[icol][icol];
    // Putting 1 in place of the pivot before scaling builds the inverse in the same storage. For
    // the 1 x 1 system 4x = 8, a becomes 0.25 and b becomes 2.
    a[icol][icol] = 1.0;
    for (double& e : a[icol]) e *= pivinv;
    b[icol] *= pivinv;
    for (int r = 0; r < n; ++r) {
      if (r == icol) continue;
      const double factor = a[r][icol];
      a[r][icol] = 0.0;
      for (int c = 0; c < n; ++c) a[r][c] -= a[icol][c] * factor;
      b[r] -= b[icol] * factor;
    }
  }
  // Row swaps of the matrix turn into column swaps of its inverse and have to be undone last to
  // first.
  for (int step = n - 1; step >= 0; --step)
    if (rowOf[step] != colOf[step])
      for (int k = 0; k < n; ++k) std::swap(a[k][rowOf[step]], a[k][colOf[step]]);
  for (int j = 0; j < n; ++j) {
    double s = 0.0;
    for (int c = 0; c < n; ++c) s += a[j][c] * savedB[c];
    x[j] = s;
  }
}

void CovarianceToCorrelation(const ararofdoubleM& c, ararofdoubleM& r) {
  const size_t n = c.size();
  // r is zeroed before c is read, so the two must not be the same matrix.
  r.assign(n, arofdoubleM(n, 0.0));
  auto at = [&c](size_t i, size_t j) { return j < c[i].size() ? c[i][j] : 0.0; };
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      if (i == j) {
        r[i][j] = 1.0;
      } else {
        const double ci = at(i, i), cj = at(j, j);
        // A covariance of 3 with variances 4 and 9 gives 3 / 6 = 0.5. The diagonal is 1 even where
        // the variance is 0.
        r[i][j] = (ci != 0.0 && cj != 0.0) ? at(i, j) / std::sqrt(ci * cj) : 0.0;
      }
    }
}
