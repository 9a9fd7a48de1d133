#pragma once

// Gauss-Legendre nodes and weights on [0, 1], orders 1 to 7, with the built-in
// 7-decimal values of the modeller; 0 for an order outside 1..7.
double GaussLegendreNode(int order, int i);
double GaussLegendreWeight(int order, int i);

// Order 8, used for the turn-off ramp of the time transform.
inline constexpr double GaussLegendreNodes8[8] = {0.0198551, 0.1016668, 0.2372338, 0.4082827,
                                                  0.5917173, 0.7627662, 0.8983332, 0.9801449};
inline constexpr double GaussLegendreWeights8[8] = {0.0506143, 0.1111905, 0.1568533, 0.1813419,
                                                    0.1813419, 0.1568533, 0.1111905, 0.0506143};
