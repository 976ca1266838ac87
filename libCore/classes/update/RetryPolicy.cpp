#include "update/RetryPolicy.h"

#include <algorithm>
#include <cmath>

double RetryPolicy::delaySeconds(int attempt, int retryAfterSeconds, double unitRandom) const {
    const double random = std::clamp(unitRandom, 0.0, 1.0);
    const double ceiling =
        std::min(maxSeconds, baseSeconds * std::ldexp(1.0, std::clamp(attempt, 0, 30)));
    const double backOff = ceiling / 2 + random * ceiling / 2;
    if (retryAfterSeconds < 0) return backOff;
    // At least what the server asked, spread so that its clients do not return together.
    return std::min(maxRetryAfterSeconds, retryAfterSeconds + random * ceiling / 2);
}
