// The effect timeline: evaluation, reset and the endless-loop test of effect trees.
#include "fx/fx_component.h"
#include "fx/fx_node.h"

// Clones the children recursively, so each copy holds a tree of nodes of its own. Start and Count
// are taken at their present values: a tree cloned halfway through stays halfway through until
// Reset.
std::unique_ptr<CFXNode> CFXNode::Clone() const {
    auto copy = std::make_unique<CFXNode>(Kind, Start);
    copy->Count = Count;
    copy->InitialCount = InitialCount;
    copy->Name = Name;
    copy->Target = Target;
    copy->SubEffect = SubEffect;
    copy->Children.reserve(Children.size());
    for (const auto &child : Children)
        copy->Children.push_back(child->Clone());
    return copy;
}

// Returns true once the node is done. The start delay is tested in kBranch mode only, so children
// of a sequence or loop begin as soon as they are reached, whatever their Start.
bool CFXNode::Evaluate(int32_t mode, uint32_t counter, uint32_t base, CFrame3D *frame, int32_t slot,
                       double seconds, bool forPart) {
    if (mode == kBranch) {
        if (forPart) {
            counter %= 65536;
            base %= 65536;
        }
        // The sum is made in 64 bits so that it cannot wrap. With Start 30 and base 100 the node
        // waits until the counter reaches 130.
        if (static_cast<uint64_t>(Start) + base > counter)
            return false;
    }
    switch (Kind) {
    case kSequence: {
        // Children that finished earlier answer done at once, so the first unfinished one runs.
        bool done = true;
        for (const auto &child : Children) {
            done = child->Evaluate(kInSequence, counter, 0, frame, slot, seconds, forPart);
            if (!done)
                break;
        }
        return done;
    }
    case kParallel: {
        // The first evaluation stamps the counter here, and the children's own Start values then
        // count as delays from that stamp.
        if (Start == kNotStarted)
            Start = counter;
        bool all = true;
        // There is no early exit: an unfinished child must not keep the later ones from being
        // evaluated in this update.
        for (const auto &child : Children)
            if (!child->Evaluate(kBranch, counter, Start, frame, slot, seconds, forPart))
                all = false;
        return all;
    }
    case kLoop: {
        if (Count == 0 || Children.empty())
            return true;
        CFXNode &body = *Children.front();
        if (!body.Evaluate(kInLoop, counter, 0, frame, slot, seconds, forPart))
            return false;
        // An initial Count of 3 runs the body three times. An endless count is never lowered,
        // which HoldsEndlessLoop relies on.
        if (Count != kEndless)
            --Count;
        if (Count == 0)
            return true;
        // The next repetition begins in the update that ended the previous one.
        body.Reset();
        return body.Evaluate(kInLoop, counter, 0, frame, slot, seconds, forPart);
    }
    case kCall:
        if (!Target)
            return true;
        // A finished target is not updated again, so a sequence that walks past it on each update
        // does not set it running anew.
        if (!Target->Finished) {
            Target->Update(frame, slot, seconds);
            return Target->Finished != 0;
        }
        return true;
    case kSubEffect:
        if (!forPart || !SubEffect)
            return true;
        // The call that starts the part answers not done; a later call that finds it active or
        // finished answers done.
        if (!SubEffect->IsActivePart() && !SubEffect->IsFinishedPart()) {
            SubEffect->StartPart();
            return false;
        }
        return true;
    default:
        return true;
    }
}

void CFXNode::Reset() {
    switch (Kind) {
    case kCall:
        if (Target)
            Target->Finished = 0;
        return;
    case kSubEffect:
        if (SubEffect)
            SubEffect->ClearPartFinished();
        return;
    case kParallel:
        // In a parallel, Start is a running stamp and has to be cleared; in other kinds it is the
        // delay and is kept.
        Start = kNotStarted;
        break;
    case kLoop:
        Count = InitialCount;
        break;
    case kSequence:
        break;
    default:
        return;
    }
    for (const auto &child : Children)
        child->Reset();
}

bool CFXNode::HoldsEndlessLoop() const {
    if (Children.empty())
        return false;
    // A loop without children was ruled out above, since Evaluate reports it done at once.
    if (Kind == kLoop && Count == kEndless)
        return true;
    for (const auto &child : Children)
        if (child->HoldsEndlessLoop())
            return true;
    return false;
}
