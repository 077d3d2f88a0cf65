/*
 * Gives the link's waits a millisecond steady clock and a poll that waits toward one absolute
 * deadline.
 */
#include "link/Deadline.h"

#include <cerrno>
#include <chrono>
#include <poll.h>

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int PollUntil(int fd, short events, int64_t deadlineMs)
{
    for (;;) {
        const int64_t left = deadlineMs - NowMs();
        if (left <= 0) return 0;
        pollfd pfd{fd, events, 0};
        const int n = ::poll(&pfd, 1, int(left));
        // A signal interruption retries with only the time still left, not the whole wait again.
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : (n > 0 ? 1 : 0);
    }
}
