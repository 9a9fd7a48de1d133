#pragma once

#include "core/arrays.h"

// Linear weights that turn samples of a function at log-spaced nodes into its
// Hankel transform (orders 0 and 1) at given distances, or into its cosine or
// sine transform at a given time. The samples are fitted by Gaussian-type
// radial basis functions whose transforms are known in closed form, through a
// truncated-SVD pseudo-inverse in extended precision. The pseudo-inverses are
// expensive and kept in module caches for the whole run.

// Weights[r][s] so that sum over s of Weights[r][s] F(Nodes[s]) approximates
// the integral over lambda from 0 to infinity of F(lambda) J_Kind(lambda Offsets[r]).
// Nodes: NodeCount wavenumbers log-spaced from Min to Max, computed anew at every
// call. The pseudo-inverse of each order is cached per NodeCount, Count, ratio
// Max / Min and singular-value cut (the cut of the order-0 fit is coarser
// while TimeDomain is set) and made once; the caches may be used from several
// threads at once. Count is the number of
// fitted samples; callers pass Count = NodeCount (a smaller Count leaves the
// nodes above it out of the fit). NodeCount below 2 or a non-positive Min or
// Max gives empty nodes and empty weight rows.
void HankelTransformWeights(int Kind, int NodeCount, int Count, long double Min, long double Max,
                            const arofdoubleM& Offsets, arofdoubleM& Nodes, ararofdoubleM& Weights);

// Makes the pseudo-inverse that HankelTransformWeights would use for these
// nodes with the time-domain (or frequency-domain) cut, unless it exists: a
// start-up warm-up that may run on another thread.
void PrepareHankelInverse(int Kind, int NodeCount, long double Min, long double Max, bool TimeDomainCut);

// Weights[s] so that sum over s of Weights[s] F(Frequencies[s]) approximates
// -(2/pi) times the integral over omega of F(omega) cos(omega Time) (Sine false)
// or +(2/pi) times the integral of F(omega) sin(omega Time) (Sine true).
// The frequencies are made on the first call (NodeCount log-spaced values from
// Min to Max) and every later call returns them and ignores its own NodeCount,
// Min and Max; the weights always match the frequencies returned. The two
// pseudo-inverses are built on first use and never rebuilt.
void FourierTransformWeights(int NodeCount, int Count, arofdoubleM& Frequencies, long double Min,
                             long double Max, double Time, bool Sine, arofdoubleM& Weights);

// Pseudo-inverse of a square matrix through SVDecomposeExtended: singular
// values below rel times the largest (and zero ones) are dropped. The result
// is indexed [column of a][row of a].
araroffloatM PseudoInverseExtended(const araroffloatM& a, double rel);

// Called at a new data set or project. The cached pseudo-inverses depend on
// their key alone and stay; the cache is emptied only when it has grown past
// any real use.
void ClearHankelBasisCache();
