#pragma once
#include <functional>

class CPanelLogic;

// Runs the event loop until the processor has answered the message the pump wrote last, the
// link is gone, or `noAnswerComing` says so (a guard of 5 s stops a broken test); then lets what
// the answer posted run.
void AwaitPumpAnswer(const CPanelLogic& panel, const std::function<bool()>& noAnswerComing = {});
