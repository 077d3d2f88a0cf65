#pragma once

// Ctrl+C while vrkctl talks to a processor. The first interrupt is only noted: the command
// polls it in its event loop, stops the transfer under way after the message on the line has
// been answered and ends with status 1. A second interrupt ends the program at once, as
// without a handler. Commands that do not talk to a processor keep the default.

// main() lets device sessions take Ctrl+C over; tests that run commands in-process do not.
void LetSessionsCatchInterrupt();
// Called as a device session starts.
void CatchInterrupt();
bool Interrupted();
// As if Ctrl+C had been pressed, and taken back (for tests in-process).
void Interrupt();
void ClearInterrupt();
