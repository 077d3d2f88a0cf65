#include "cli/Tasks.h"

#include <QEventLoop>
#include <QTimer>

#include <sys/mman.h>
#include <ucontext.h>

#include <algorithm>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define VRK_TASKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VRK_TASKS_ASAN 1
#endif
#endif

#ifdef VRK_TASKS_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace Vrkctl {
namespace {

// A session's wait runs on the task's stack, its document too: generous, and only touched
// pages cost memory. A page below it stays unmapped, so an overflow faults at once.
constexpr size_t kStackSize = size_t(8) << 20;
constexpr size_t kGuardSize = 4096;
constexpr int kTickMs = 2;

// The sanitizer is told of every switch of stacks, so that it checks the right one.
void StartSwitch(void** fakeStack, const void* bottom, size_t size)
{
#ifdef VRK_TASKS_ASAN
    __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#else
    (void)fakeStack, (void)bottom, (void)size;
#endif
}

void FinishSwitch(void* fakeStack, const void** bottomOld, size_t* sizeOld)
{
#ifdef VRK_TASKS_ASAN
    __sanitizer_finish_switch_fiber(fakeStack, bottomOld, sizeOld);
#else
    (void)fakeStack, (void)bottomOld, (void)sizeOld;
#endif
}

} // namespace

struct CTaskGroup::Task
{
    std::function<void()> body;
    int index = 0;
    void* memory = nullptr; // guard page, then the stack
    ucontext_t context{};
    bool started = false;
    bool finished = false;

    ~Task()
    {
        if (memory) munmap(memory, kGuardSize + kStackSize);
    }
    void* StackBottom() const { return static_cast<char*>(memory) + kGuardSize; }
};

namespace {
ucontext_t g_group;
CTaskGroup::Task* g_current = nullptr;
const void* g_groupStackBottom = nullptr;
size_t g_groupStackSize = 0;
} // namespace

CTaskGroup::CTaskGroup() = default;
CTaskGroup::~CTaskGroup() = default;

void CTaskGroup::Add(std::function<void()> body)
{
    auto task = std::make_unique<Task>();
    task->body = std::move(body);
    task->index = static_cast<int>(m_tasks.size());
    m_tasks.push_back(std::move(task));
}

int CTaskGroup::CurrentTask()
{
    return g_current ? g_current->index : -1;
}

void CTaskGroup::Yield()
{
    Task* task = g_current;
    if (!task) return;
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, g_groupStackBottom, g_groupStackSize);
    swapcontext(&task->context, &g_group);
    FinishSwitch(fakeStack, &g_groupStackBottom, &g_groupStackSize);
}

namespace {
void RunCurrentTask()
{
    FinishSwitch(nullptr, &g_groupStackBottom, &g_groupStackSize);
    g_current->body();
    g_current->finished = true;
    // The stack is left for good: nothing of it is kept.
    StartSwitch(nullptr, g_groupStackBottom, g_groupStackSize);
    // Returning goes on at the context the task's uc_link names: the group.
}
} // namespace

void CTaskGroup::Resume(Task& task)
{
    if (!task.started) {
        task.memory = mmap(nullptr, kGuardSize + kStackSize, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (task.memory == MAP_FAILED) {
            // Without a stack of its own the task runs here, to its end.
            task.memory = nullptr;
            task.started = task.finished = true;
            task.body();
            return;
        }
        mprotect(task.memory, kGuardSize, PROT_NONE);
        getcontext(&task.context);
        task.context.uc_stack.ss_sp = task.StackBottom();
        task.context.uc_stack.ss_size = kStackSize;
        task.context.uc_link = &g_group;
        makecontext(&task.context, RunCurrentTask, 0);
        task.started = true;
    }
    Task* const outer = g_current;
    g_current = &task;
    void* fakeStack = nullptr;
    StartSwitch(&fakeStack, task.StackBottom(), kStackSize);
    swapcontext(&g_group, &task.context);
    FinishSwitch(fakeStack, nullptr, nullptr);
    g_current = outer;
}

void CTaskGroup::Run(const std::function<void()>& eachTick)
{
    const auto unfinished = [this] {
        return std::any_of(m_tasks.begin(), m_tasks.end(),
                           [](const auto& task) { return !task->finished; });
    };
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (const auto& task : m_tasks)
            if (!task->finished) Resume(*task);
        if (eachTick) eachTick();
        if (!unfinished()) loop.quit();
    });
    tick.start(kTickMs);
    if (unfinished()) loop.exec();
}

} // namespace Vrkctl
