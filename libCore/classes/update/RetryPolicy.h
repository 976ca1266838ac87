// How long to wait before trying a failed request again: a back-off that
// doubles with every attempt up to a ceiling, with jitter over its upper half so
// that clients which failed together do not come back together; a server's
// Retry-After is waited out (plus jitter), up to its own ceiling. Plain value; any thread.
#pragma once

struct RetryPolicy {
    double baseSeconds = 2;
    double maxSeconds = 120;
    // A Retry-After longer than this is cut to it: a wrong header must not park
    // the update screen for hours.
    double maxRetryAfterSeconds = 600;

    // The wait before try `attempt` + 1 (attempt 0: after the first failure).
    // unitRandom is in [0, 1); retryAfterSeconds below 0: none given.
    double delaySeconds(int attempt, int retryAfterSeconds, double unitRandom) const;
};
