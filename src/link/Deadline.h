#pragma once
#include <cstdint>

// The steady clock in milliseconds: deadlines of the link's waits are points on it.
int64_t NowMs();

// Waits until fd is ready for `events` (poll's POLLIN, POLLOUT) or the deadline has passed,
// through interruptions by signals: 1 when ready, 0 at the deadline, -1 on an error (errno).
int PollUntil(int fd, short events, int64_t deadlineMs);
