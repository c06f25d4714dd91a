/*
 * Holds the global task lists, hands out automatic ids and filters input on its way to the tasks.
 * Building a task resolves its id and links its embedded listener into the chain by priority;
 * destroying it unlinks the listener again. Events reach a task through its listener, which checks
 * the gate and then calls the matching virtual slot of the owner. The lists are created on first
 * use.
 */
#include "framework/task.h"

#include "framework/task_registry.h"

namespace {
// A list that links nodes owned elsewhere: it never deletes them.
class CLinkOnlyList : public CObjList {
public:
    // Runs before the base destructor, which then finds an empty list.
    ~CLinkOnlyList() override { UnlinkAll(); }
    void Forget() { UnlinkAll(); }
};

int32_t gAutomaticIdCounter = 20;

// The counter only goes up between resets, so two tasks built before either is registered still
// get different ids. If 21 is registered when the counter stands at 20, the result is 22.
int32_t ResolveTaskId(int32_t id) {
    if (id != -1)
        return id;
    do
        ++gAutomaticIdCounter;
    while (GetTaskRegistry().FindById(gAutomaticIdCounter));
    return gAutomaticIdCounter;
}
} // namespace

// Never destroyed: tasks may outlive static destruction order, and the chain does not own them.
CObjList &GetListenerChain() {
    static CLinkOnlyList *chain = new CLinkOnlyList;
    return *chain;
}

CObjList &GetTaskRegistry() {
    static CLinkOnlyList *registry = new CLinkOnlyList;
    return *registry;
}

CObjList &GetModalStack() {
    static CLinkOnlyList *stack = new CLinkOnlyList;
    return *stack;
}

CObjList &GetDrawList() {
    static CObjList *list = new CObjList;
    return *list;
}

int32_t NextAutomaticTaskId() {
    return gAutomaticIdCounter;
}

void ResetTasksForTests() {
    static_cast<CLinkOnlyList &>(GetTaskRegistry()).Forget();
    static_cast<CLinkOnlyList &>(GetModalStack()).Forget();
    // Draw entries belong to their list, hence Clear here and Forget above. The listener chain is
    // left alone because living tasks still have their listeners linked in it.
    GetDrawList().Clear();
    gTasksActivated = 0;
    gInputBlocked = 0;
    gAutomaticIdCounter = 20;
}

CInputListener::CInputListener(const char *name, int32_t id, int32_t key, CTask *owner)
    : CNamedObject(name, id, key), owner(owner) {
    CObjList &chain = GetListenerChain();
    chain.Insert(this, chain.FindInsertPos(key));
}

CInputListener::~CInputListener() {
    GetListenerChain().Remove(this);
}

bool CInputListener::PassesGate() const {
    if (!enabled)
        return false;
    if (GetModalStack().count != 0 && !owner->background && !owner->modalTop)
        return false;
    // A counter, not a flag: input passes again only when the count is back at zero or below.
    return owner->inputBlockCount <= 0;
}

bool CInputListener::OnKey(int32_t kind, int32_t key, int32_t character, uint32_t flags) {
    if (!PassesGate())
        return false;
    if (kind == 1)
        return owner->OnKeyUp(key, character, flags);
    return owner->OnKeyDown(key, character, flags);
}

bool CInputListener::OnMouse(int32_t type, int32_t kind, int32_t x, int32_t y, uint32_t flags) {
    if (!PassesGate())
        return false;
    bool released = kind == 1;
    switch (type) {
    case 2:
        return released ? owner->OnLButtonUp(x, y, flags) : owner->OnLButtonDown(x, y, flags);
    case 3:
        return released ? owner->OnRButtonUp(x, y, flags) : owner->OnRButtonDown(x, y, flags);
    case 4:
        return released ? owner->OnMButtonUp(x, y, flags) : owner->OnMButtonDown(x, y, flags);
    case 5:
        return owner->OnMouseMove(x, y, flags);
    default:
        return false;
    }
}

// The listener gets `this` before the task is fully built. It only stores the pointer, and its
// `enabled` byte stays 0 until RunTask sets it, so no event reaches a half-built task.
CTask::CTask(const char *name, int32_t id, int32_t runPriority, int32_t drawOrder)
    : CNamedObject(name, ResolveTaskId(id), runPriority), listener(name, id, runPriority, this),
      drawOrder(drawOrder) {}

CTask::~CTask() = default;
