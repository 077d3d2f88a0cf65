/*
 * A process-wide flag records Ctrl+C. CatchInterrupt installs a SIGINT handler that only sets the
 * flag, and does so only after LetSessionsCatchInterrupt allowed it. Commands poll the flag with
 * Interrupted, and tests raise or reset it with Interrupt and ClearInterrupt.
 */
#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<bool> g_interrupted{false};
bool g_sessionsCatch = false;
bool g_caught = false;
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int)
{
    g_interrupted.store(true, std::memory_order_relaxed);
}

} // namespace

void LetSessionsCatchInterrupt()
{
    g_sessionsCatch = true;
}

void CatchInterrupt()
{
    // The handler is installed once per process, so a later session does not re-arm a handler that
    // a first Ctrl+C has already reset to the default.
    if (!g_sessionsCatch || g_caught) return;
    g_caught = true;
    struct sigaction action
    {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler is taken back as it runs: the second Ctrl+C has its default effect.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

bool Interrupted()
{
    return g_interrupted.load(std::memory_order_relaxed);
}

void Interrupt()
{
    g_interrupted.store(true, std::memory_order_relaxed);
}

void ClearInterrupt()
{
    g_interrupted.store(false, std::memory_order_relaxed);
}
