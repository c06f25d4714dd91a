// The effect timeline: sequences, parallel groups, loops, sub-effects, resets, the endless-loop
// test and the 65536-frame wrap of autonomous parts.
#include "fx_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace fxtest;
using tools::SesScript;

// One step of the components' 30-per-second clock.
constexpr double kStep = 1.0 / 30.0 + 1e-9;

// A script of short ("a", "b": two steps a cycle) and long ("slow": a thousand) sequences with
// one main block on "fire"; the declared components are played directly, owned by a part.
class Timeline : public ::testing::Test {
protected:
    CFXNode &Load(const std::vector<std::string> &statements) {
        SesScript script;
        script.components = {tools::SesMapping("a", 2, 2), tools::SesMapping("b", 2, 2),
                             tools::SesMapping("slow", 2, 1000), tools::SesMapping("slow2", 2, 1000)};
        script.mains.push_back({{"fire"}, statements});
        reader_ = Read(script);
        for (const CFXComponentRef &ref : reader_->DeclaredComponents())
            ref.Component->SetPartOwner(owner_.get());
        return *reader_->ScriptTable().at(0).Root;
    }
    CFXComponent &C(const char *name) { return *Declared(*reader_, name); }
    bool Step(CFXNode &root, uint32_t counter = 0, bool forPart = true) {
        return root.Evaluate(CFXNode::kInSequence, counter, 0, nullptr, 0, kStep, forPart);
    }

    std::unique_ptr<Entite> owner_ = Owner(1);
    std::unique_ptr<CObjetEffets> reader_;
};

TEST_F(Timeline, TheSecondCallOfASequenceGetsItsFirstUpdateInTheUpdateThatEndsTheFirst) {
    CFXNode &root = Load({tools::SesCall("a"), tools::SesCall("b")});
    EXPECT_FALSE(Step(root));
    EXPECT_EQ(C("a").Started, 1);
    EXPECT_EQ(C("b").Started, 0);
    EXPECT_FALSE(Step(root));
    EXPECT_EQ(C("a").Finished, 1);
    EXPECT_EQ(C("b").Started, 1);
    EXPECT_EQ(C("b").Position, 1);
    EXPECT_TRUE(Step(root)); // "a" answers done at once; "b" ends its cycle
    EXPECT_EQ(C("b").Finished, 1);
}

TEST_F(Timeline, ParallelBranchesBeginAtTheirFrameAfterTheCounterTheGroupStartedAt) {
    CFXNode &root =
        Load({tools::SesParallel({{0, {tools::SesCall("slow")}}, {10, {tools::SesCall("slow2")}}})});
    const CFXNode &group = *root.Children[0]->Children[0];
    EXPECT_FALSE(Step(root, 5));
    EXPECT_EQ(group.Start, 5u);
    EXPECT_EQ(C("slow").Started, 1);
    EXPECT_FALSE(Step(root, 14));
    EXPECT_EQ(C("slow2").Started, 0);
    EXPECT_FALSE(Step(root, 15));
    EXPECT_EQ(C("slow2").Started, 1);
}

TEST_F(Timeline, AParallelGroupIsDoneWhenAllItsBranchesAre) {
    CFXNode &root = Load({tools::SesParallel({{0, {tools::SesCall("a")}}, {1, {tools::SesCall("b")}}})});
    EXPECT_FALSE(Step(root, 0)); // "a" at position 1; "b" waits for counter 1
    EXPECT_FALSE(Step(root, 1)); // "a" ends; "b" begins
    EXPECT_TRUE(Step(root, 2));  // "b" ends
}

TEST_F(Timeline, ALoopOfTwoPlaysItsCallTwiceAndStartsTheNextRepetitionInTheSameUpdate) {
    CFXNode &root = Load({tools::SesLoop(2, {tools::SesCall("a")})});
    const CFXNode &loop = *root.Children[0]->Children[0];
    EXPECT_FALSE(Step(root));
    EXPECT_FALSE(Step(root)); // the first cycle ends and the second begins
    EXPECT_EQ(loop.Count, 1u);
    EXPECT_EQ(C("a").Started, 1);
    EXPECT_EQ(C("a").Finished, 0);
    EXPECT_EQ(C("a").Position, 1);
    EXPECT_TRUE(Step(root)); // the second cycle ends
    EXPECT_EQ(loop.Count, 0u);
    EXPECT_TRUE(Step(root));
}

TEST_F(Timeline, AnEndlessLoopNeverReportsDone) {
    CFXNode &root = Load({tools::SesLoop(-1, {tools::SesCall("a")})});
    EXPECT_TRUE(root.HoldsEndlessLoop());
    for (uint32_t i = 0; i < 200; ++i)
        ASSERT_FALSE(Step(root, i)) << i;
    EXPECT_EQ(root.Children[0]->Children[0]->Count, CFXNode::kEndless);
}

TEST_F(Timeline, OnlyLoopsWithTheEndlessCountAreEndless) {
    EXPECT_FALSE(Load({tools::SesLoop(3, {tools::SesCall("a")})}).HoldsEndlessLoop());
    EXPECT_TRUE(
        Load({tools::SesParallel({{4, {tools::SesLoop(-1, {tools::SesCall("a")})}}})}).HoldsEndlessLoop());
    // An endless loop around an empty block has no children below its block: still endless.
    EXPECT_TRUE(Load({tools::SesLoop(-1, {})}).HoldsEndlessLoop());
}

TEST_F(Timeline, ResetStartsGroupsAgainRestoresLoopCountsAndClearsFinishedComponents) {
    CFXNode &root = Load({tools::SesLoop(3, {tools::SesParallel({{0, {tools::SesCall("a")}}})})});
    CFXNode &loop = *root.Children[0]->Children[0];
    Step(root, 7);
    Step(root, 8);
    Step(root, 9);
    loop.Count = 1;
    C("a").Finished = 1;
    root.Reset();
    EXPECT_EQ(loop.Count, 3u);
    EXPECT_EQ(loop.Children[0]->Children[0]->Start, CFXNode::kNotStarted);
    EXPECT_EQ(C("a").Finished, 0);
}

TEST_F(Timeline, TheParallelTestWrapsAt65536FramesOnAPartAndNotOnACharacter) {
    for (bool forPart : {true, false}) {
        CFXNode &root = Load({tools::SesParallel({{10, {tools::SesCall("slow")}}})});
        Step(root, 65530, forPart);
        EXPECT_EQ(C("slow").Started, 0);
        // Full counter 65546: a part compares 10 with 65530 + 10; a character 65546 with 65540.
        Step(root, 65546, forPart);
        EXPECT_EQ(C("slow").Started, forPart ? 0 : 1) << forPart;
    }
    // A part's group begun just after a wrap compares counters modulo 65536.
    CFXNode &root = Load({tools::SesParallel({{10, {tools::SesCall("slow")}}})});
    Step(root, 65536 + 5);
    Step(root, 65536 + 14);
    EXPECT_EQ(C("slow").Started, 0);
    Step(root, 65536 + 15);
    EXPECT_EQ(C("slow").Started, 1);
}

// A part that sub-effect statements start.
class RecordingPart : public CFXSubEffectPart {
public:
    bool IsActivePart() const override { return active; }
    bool IsFinishedPart() const override { return finished; }
    void StartPart() override {
        active = true;
        ++starts;
    }
    void ClearPartFinished() override { finished = false; }

    bool active = false;
    bool finished = false;
    int starts = 0;
};

TEST(TimelineSubEffect, StartsAPartThatIsNeitherActiveNorFinishedThenAnswersDone) {
    RecordingPart part;
    CFXNode node(CFXNode::kSubEffect, 0);
    node.SubEffect = &part;
    EXPECT_FALSE(node.Evaluate(CFXNode::kInSequence, 0, 0, nullptr, 0, kStep, true));
    EXPECT_EQ(part.starts, 1);
    EXPECT_TRUE(node.Evaluate(CFXNode::kInSequence, 1, 0, nullptr, 0, kStep, true));
    part.active = false;
    part.finished = true;
    EXPECT_TRUE(node.Evaluate(CFXNode::kInSequence, 2, 0, nullptr, 0, kStep, true));
    node.Reset();
    EXPECT_FALSE(part.finished);
    EXPECT_EQ(part.starts, 1);
    // A character effect has no sub-effects: done, nothing started.
    EXPECT_TRUE(node.Evaluate(CFXNode::kInSequence, 3, 0, nullptr, 0, kStep, false));
    EXPECT_EQ(part.starts, 1);
}

TEST_F(Timeline, ACloneCopiesEveryNodeAndKeepsItsTargets) {
    CFXNode &root = Load({tools::SesLoop(2, {tools::SesCall("a")})});
    auto copy = root.Clone();
    const CFXNode &loop = *root.Children[0]->Children[0];
    const CFXNode &copiedLoop = *copy->Children.at(0)->Children.at(0);
    EXPECT_NE(&copiedLoop, &loop);
    EXPECT_EQ(copiedLoop.Kind, CFXNode::kLoop);
    EXPECT_EQ(copiedLoop.Count, 2u);
    EXPECT_EQ(copiedLoop.Children.at(0)->Children.at(0)->Target, &C("a"));
    // Playing the copy leaves the original's counts alone.
    Step(*copy);
    Step(*copy);
    EXPECT_EQ(copiedLoop.Count, 1u);
    EXPECT_EQ(loop.Count, 2u);
}

} // namespace
