#pragma once
// The effect tree that a "main" block of an effect script builds, and the timeline that plays it:
// each update, the owner of a frame slot evaluates the slot's tree with its frame counter; the
// evaluation steps the components that are due and tells whether the slot's timeline is over.
// Main thread only.
#include "framework/str.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFrame3D;
class CFXComponent;

// What a sub-effect statement needs of the autonomous part it starts (another part of the same
// effect).
class CFXSubEffectPart {
public:
    virtual ~CFXSubEffectPart() = default;
    virtual bool IsActivePart() const = 0;
    virtual bool IsFinishedPart() const = 0;
    virtual void StartPart() = 0;
    virtual void ClearPartFinished() = 0;
};

class CFXNode {
public:
    enum : int32_t { kParallel = 0, kSequence = 1, kCall = 2, kSubEffect = 3, kLoop = 4 };
    // Evaluation modes: a branch of a parallel group, or any other place.
    enum : int32_t { kBranch = 0, kInSequence = 1, kInLoop = 4 };
    // A parallel group that has not begun.
    static constexpr uint32_t kNotStarted = 0xFFFF;
    // The repetition count of an endless loop.
    static constexpr uint32_t kEndless = 0xFFFFFF;

    CFXNode() = default;
    CFXNode(int32_t kind, uint32_t start) : Kind(kind), Start(start) {}
    CFXNode(const CFXNode &) = delete;
    CFXNode &operator=(const CFXNode &) = delete;

    // A copy of the whole tree, node by node (targets still point where the original's do).
    std::unique_ptr<CFXNode> Clone() const;

    // One timeline step. Mode kBranch: the node is a branch of a parallel group begun at base;
    // it waits until its start frame after base. An autonomous part (forPart) compares its counter
    // and the base modulo 65536; a character effect compares the full values. True when done.
    bool Evaluate(int32_t mode, uint32_t counter, uint32_t base, CFrame3D *frame, int32_t slot,
                  double seconds, bool forPart);
    // Makes the subtree playable again (between loop repetitions).
    void Reset();
    // Whether some loop with children, anywhere in the tree, repeats endlessly.
    bool HoldsEndlessLoop() const;

    int32_t Kind = kSequence;
    uint32_t Start = 0;                    // the start frame of the block; kNotStarted in a waiting group
    uint32_t Count = 0;                    // loop repetitions left
    uint32_t InitialCount = 0;             // loop repetitions in all
    CStr Name;                             // the sub-effect's name
    CFXComponent *Target = nullptr;        // a call's component; not owned
    CFXSubEffectPart *SubEffect = nullptr; // a sub-effect's part; not owned
    std::vector<std::unique_ptr<CFXNode>> Children;
};
