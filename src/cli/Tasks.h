#pragma once
#include <functional>
#include <memory>
#include <vector>

namespace Vrkctl {

// Several commands at once on the one thread. Each runs as a task with a stack of its own; a
// task that waits (CConsoleView::WaitUntil) hands the thread back to the group instead of
// running an event loop of its own. The group runs the event loop while a task is unfinished
// and gives every unfinished task a turn at each tick, so the tasks' waits overlap and their
// sessions' timers and port events run as they would for one command.
class CTaskGroup
{
public:
    CTaskGroup();
    ~CTaskGroup();
    CTaskGroup(const CTaskGroup&) = delete;
    CTaskGroup& operator=(const CTaskGroup&) = delete;

    void Add(std::function<void()> body);
    // Runs every task to its end; eachTick runs once a tick, after the tasks' turns.
    void Run(const std::function<void()>& eachTick);

    // The index of the task the caller runs in (in the order added), -1 outside any task.
    static int CurrentTask();
    // From a task: back to the group until the task's next turn.
    static void Yield();

    struct Task; // a task's body, stack and saved context

private:
    void Resume(Task& task);

    std::vector<std::unique_ptr<Task>> m_tasks;
};

} // namespace Vrkctl
