#pragma once

// The touch-tool pages' distances from a right or bottom edge: a design
// offset N scaled as a negative value is rounded towards zero, so its
// magnitude is floor(N × shorter screen side / 375), which can be one point
// less than dp(N).
double hvTouchEdgeOffset(double designPoints);
