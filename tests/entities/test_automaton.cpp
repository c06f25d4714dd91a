/*
 * Checks what a new automaton and a new state record hold, and how an automaton gives back its
 * uses of the library's animations. States and animations are tied by name alone: on destruction,
 * each state lowers the use count of the first animation of its name in the list that
 * libraryAnimations points to. The fixture fills such a list and builds an automaton that is not
 * yet linked to it, so each test decides whether the destructor has anything to lower.
 */
#include "entities/automaton.h"
#include "geometry/scene_object.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Automaton, StartsWithItsNameFolderIdBaseAndAnEmptyTable) {
    CObjList events;
    CAutomaton automaton("guard", "Perso\\Garde\\", 3012, &events);
    EXPECT_STREQ(automaton.name.Text(), "guard");
    EXPECT_STREQ(automaton.folder.Text(), "Perso\\Garde\\");
    EXPECT_EQ(automaton.idBase, 3012);
    EXPECT_EQ(automaton.eventNames, &events);
    EXPECT_TRUE(automaton.states.empty());
    EXPECT_EQ(automaton.defaultState, nullptr);
    EXPECT_EQ(automaton.library, nullptr);
    EXPECT_EQ(automaton.libraryAnimations, nullptr);
}

TEST(Automaton, NewStateRecordIsValidAndGoesThroughPause) {
    CAutomatonState state;
    EXPECT_EQ(state.valid, 1);
    EXPECT_EQ(state.viaPause, 1);
    EXPECT_EQ(state.breakFlag, 0);
    EXPECT_EQ(state.staticFlag, 0);
    EXPECT_EQ(state.rotation, 0);
    EXPECT_TRUE(state.transitions.empty());
}

// The library's animation list as the model library keeps it: scene objects named like the states.
class AutomatonRelease : public testing::Test {
protected:
    void SetUp() override {
        walk_ = Add("Walk", 2);
        pause_ = Add("pause", 1);
        walkAgain_ = Add("walk", 5); // same name in another case: only the first one is lowered
        other_ = Add("run", 1);
    }
    CSceneObject *Add(const char *name, int32_t uses) {
        auto *animation = new CSceneObject(name, 0, 0);
        animation->useCount = uses;
        animations_.Insert(animation);
        return animation;
    }
    std::unique_ptr<CAutomaton> MakeAutomaton() {
        auto automaton = std::make_unique<CAutomaton>("a", "", 0, nullptr);
        automaton->states["walk"].name = "walk";
        automaton->states["pause"].name = "pause";
        automaton->states["jump"].name = "jump"; // no animation of that name
        automaton->defaultState = &automaton->states["pause"];
        return automaton;
    }

    // Outlives the automatons, which are locals of the test bodies; their destructor reads this
    // list through a plain pointer.
    CObjList animations_;
    CSceneObject *walk_ = nullptr;
    CSceneObject *pause_ = nullptr;
    CSceneObject *walkAgain_ = nullptr;
    CSceneObject *other_ = nullptr;
};

// "walk" finds "Walk" and takes it from 2 to 1, and "pause" goes from 1 to 0. "jump" finds nothing
// and is passed over.
TEST_F(AutomatonRelease, DestructionLowersTheFirstAnimationOfEachStateIgnoringCase) {
    auto automaton = MakeAutomaton();
    automaton->libraryAnimations = &animations_;
    automaton.reset();
    EXPECT_EQ(walk_->useCount, 1);
    EXPECT_EQ(pause_->useCount, 0);
    EXPECT_EQ(walkAgain_->useCount, 5);
    EXPECT_EQ(other_->useCount, 1);
}

TEST_F(AutomatonRelease, AnAutomatonNeverLoadedTouchesNoAnimation) {
    MakeAutomaton().reset();
    EXPECT_EQ(walk_->useCount, 2);
    EXPECT_EQ(pause_->useCount, 1);
}

TEST_F(AutomatonRelease, NamedRecordsThatAreNotSceneObjectsAreSkipped) {
    CObjList plain;
    plain.Insert(new CNamedObject("walk", 0, 0));
    auto automaton = MakeAutomaton();
    automaton->ReleaseStateAnimations(plain); // nothing to lower, nothing to crash on
    automaton->ReleaseStateAnimations(animations_);
    // Lowered once, from 2 to 1. libraryAnimations was left null, so the destructor will not lower
    // it a second time after this explicit call.
    EXPECT_EQ(walk_->useCount, 1);
}

} // namespace
