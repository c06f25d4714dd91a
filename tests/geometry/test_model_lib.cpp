/*
 * Tests how the model library finds, reads, shares and lists animations, and how it builds an
 * automaton whose states use them. Helpers build small databases in memory; the base fixture
 * writes them below two data roots and sends message boxes to a log that the tests can search. The
 * automaton fixture extends it with two animation files and one known event. Failures take two
 * forms: a missing or unsuitable file gives null or false, while a refused or corrupt database
 * throws.
 */
#include "entities/automaton.h"
#include "framework/data_roots.h"
#include "framework/exceptions.h"
#include "framework/test_bigfile_util.h"
#include "geometry/model_db_reader.h"
#include "geometry/model_lib.h"
#include "host/message_box.h"
#include "tools/db_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using bftest::TempDir;

struct NodeLayout {
    std::string name;
    std::string parent;
    bool skeleton;
};

// A file with the given hierarchy and one track per named node, each of that length.
tools::DbFile AnimationFile(const std::vector<NodeLayout> &nodes, const std::vector<std::string> &tracks,
                            uint32_t length = 30) {
    tools::DbFile file;
    for (const NodeLayout &layout : nodes) {
        DbNode node;
        node.name = layout.name;
        node.parentName = layout.parent;
        node.typeName = layout.skeleton ? "skeleton" : "mesh";
        file.nodes.push_back({layout.name, 11, node});
    }
    for (const std::string &name : tracks) {
        DbAnimTrack track;
        track.name = name;
        track.length = length;
        DbLinearKey key;
        key.value = Vec3(1, 2, 3);
        track.linearPosKeys = {key};
        file.animTracks.push_back({name, 11, track});
    }
    return file;
}

// hip is the root bone and leg its child, both with a track of the given length; several tests use
// different lengths to tell which file was read.
tools::DbFile Skeleton(uint32_t length = 30) {
    return AnimationFile({{"hip", "", true}, {"leg", "hip", true}}, {"hip", "leg"}, length);
}

// Two data roots, hd/ and cd/, outside big-file mode unless a test switches it on.
class ModelLibrary : public ::testing::Test {
protected:
    // hd is added before cd and so has the lower number, which makes it win when both hold a file.
    // The two keep files make the directories exist before they are added as roots.
    void SetUp() override {
        SetBigFileMode(false);
        ClearDataRoots();
        dir_.Put("hd/keep", "");
        dir_.Put("cd/keep", "");
        ASSERT_TRUE(AddDataRoot(Root("hd").c_str()));
        ASSERT_TRUE(AddDataRoot(Root("cd").c_str()));
        boxLog_ = dir_.Path() + "/boxes.log";
        host::SetBoxLog(boxLog_);
    }
    // The box log, big-file mode and the roots are global and would otherwise carry over into the
    // next test.
    void TearDown() override {
        host::SetBoxLog("");
        SetBigFileMode(false);
        ClearDataRoots();
    }
    std::string Root(const std::string &name) const { return dir_.Path() + "\\" + name + "\\"; }
    void PutDb(const std::string &name, const tools::DbFile &file, const std::string &root = "hd") {
        dir_.Put(root + "/" + name, tools::BuildDbFile(file));
    }
    std::string Boxes() const { return bftest::ReadAll(boxLog_); }

    TempDir dir_;
    std::string boxLog_;
    CModelLib lib_{"hero", 7, "Hero\\", 1};
};

TEST_F(ModelLibrary, AnimationIsSharedByNameIgnoringCaseWhenTheFileNameMatchesExactly) {
    PutDb("Hero/hero.db", Skeleton());
    uint32_t length = 0;
    CAnimation *walk = lib_.LoadAnimation("Walk", "hero", 7, length, true);
    ASSERT_NE(walk, nullptr);
    // A repeated request returns the listed object and raises useCount instead of adding another.
    // The animation name is compared without case, so walk finds Walk, which keeps the name it was
    // first given.
    EXPECT_EQ(lib_.LoadAnimation("Walk", "hero", 7, length, true), walk);
    EXPECT_EQ(walk->useCount, 2);
    EXPECT_EQ(lib_.LoadAnimation("walk", "hero", 7, length, true), walk);
    EXPECT_EQ(walk->useCount, 3);
    EXPECT_EQ(lib_.animations.GetCount(), 1);
    EXPECT_STREQ(walk->fileName.Text(), "hero");
    EXPECT_STREQ(walk->GetName(), "Walk");
    EXPECT_EQ(walk->id, 7);
    EXPECT_EQ(walk->withSkeleton, 1);
}

// Only the first animation of a name is compared, so asking again for the second file loads one
// more copy every time.
TEST_F(ModelLibrary, SameNameFromAFileNamedWithOtherCaseLoadsANewCopyEachTime) {
    PutDb("Hero/hero.db", Skeleton());
    uint32_t length = 0;
    CAnimation *first = lib_.LoadAnimation("Walk", "hero", 7, length, true);
    // HERO still opens hero.db, as the file lookup ignores case, but the comparison with the
    // listed file name hero does not, so nothing is shared. The third call is compared with first
    // again, not with second, and loads once more.
    CAnimation *second = lib_.LoadAnimation("Walk", "HERO", 7, length, true);
    CAnimation *third = lib_.LoadAnimation("Walk", "HERO", 7, length, true);
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(second, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(lib_.animations.GetCount(), 3);
    EXPECT_EQ(first->useCount, 1);
}

struct FileNameCase {
    const char *given;
    const char *onDisk;
};

class AnimationFileNames : public ModelLibrary, public ::testing::WithParamInterface<FileNameCase> {};

TEST_P(AnimationFileNames, DbIsAppendedOnlyWhenTheNameHasNoDotAnywhere) {
    PutDb(GetParam().onDisk, Skeleton());
    uint32_t length = 0;
    EXPECT_NE(lib_.LoadAnimation("pause", GetParam().given, 7, length, true), nullptr);
}

// The dot is searched for in the whole given name, directory included: v1.2\walk has one, so the
// file is opened as walk without an extension. Sub\Walk has none and becomes Sub\Walk.db, found on
// disk as sub/walk.db.
INSTANTIATE_TEST_SUITE_P(Names, AnimationFileNames,
                         ::testing::Values(FileNameCase{"walk", "Hero/walk.db"},
                                           FileNameCase{"walk.db", "Hero/walk.db"},
                                           FileNameCase{"walk.anim", "Hero/walk.anim"},
                                           FileNameCase{"v1.2\\walk", "Hero/v1.2/walk"},
                                           FileNameCase{"Sub\\Walk", "Hero/sub/walk.db"}));

TEST_F(ModelLibrary, LengthIsThatOfTheTrackWithTheSmallestNodeName) {
    tools::DbFile file = Skeleton(12);
    file.animTracks[1].record.length = 99; // "leg"
    // Tracks are ordered by name, so hip comes before leg and its 44 is returned, although leg is
    // longer with 99.
    file.animTracks[0].record.length = 44; // "hip", the smallest
    PutDb("Hero/a.db", file);
    uint32_t length = 0;
    ASSERT_NE(lib_.LoadAnimation("a", "a", 7, length, true), nullptr);
    EXPECT_EQ(length, 44u);
}

// R is a bone with children a (not a bone) and b (a bone); a has the bone c; b has the bone d
// without a track. Bones in walk order: R, c, b, d.
TEST_F(ModelLibrary, BoneTracksFollowTheDepthFirstWalkWithNullForBonesWithoutTrack) {
    PutDb("Hero/tree.db", AnimationFile({{"R", "", true},
                                         {"a", "R", false},
                                         {"b", "R", true},
                                         {"c", "a", true},
                                         {"d", "b", true},
                                         {"m", "", false}},
                                        {"R", "a", "b", "c"}));
    uint32_t length = 0;
    CAnimation *bones = lib_.LoadAnimation("bones", "tree", 7, length, true);
    ASSERT_NE(bones, nullptr);
    ASSERT_EQ(bones->boneTracks.size(), 4u);
    // The walk passes through a without listing it and reaches c, then goes on to b and its child
    // d, so c comes before b although the file lists it after. d keeps its slot as null, so an
    // index still matches the bone's place in the walk.
    EXPECT_EQ(bones->boneTracks[0]->name, "R");
    EXPECT_EQ(bones->boneTracks[1]->name, "c");
    EXPECT_EQ(bones->boneTracks[2]->name, "b");
    EXPECT_EQ(bones->boneTracks[3], nullptr);

    // With false the same walk lists the nodes that are not bones. The new animation name keeps
    // this request from being answered with the animation already listed.
    CAnimation *meshes = lib_.LoadAnimation("meshes", "tree", 7, length, false);
    ASSERT_NE(meshes, nullptr);
    ASSERT_EQ(meshes->boneTracks.size(), 2u); // a, then the root m
    EXPECT_EQ(meshes->boneTracks[0]->name, "a");
    EXPECT_EQ(meshes->boneTracks[1], nullptr);
}

// A node named like its own parent, or named empty at the root, would make the walk endless; each
// node is taken once.
TEST_F(ModelLibrary, LoopingHierarchyIsWalkedOnce) {
    // The node with the empty name is its own parent at the root and is taken once, followed by y
    // and its child z. x hangs from itself alone, so the walk from the root does not reach it:
    // four nodes give three entries.
    PutDb("Hero/loop.db", AnimationFile({{"", "", true}, {"x", "x", true}, {"y", "", true}, {"z", "y", true}},
                                        {"", "y", "z"}));
    uint32_t length = 0;
    CAnimation *animation = lib_.LoadAnimation("loop", "loop", 7, length, true);
    ASSERT_NE(animation, nullptr);
    ASSERT_EQ(animation->boneTracks.size(), 3u);
    EXPECT_EQ(animation->boneTracks[0]->name, "");
    EXPECT_EQ(animation->boneTracks[1]->name, "y");
    EXPECT_EQ(animation->boneTracks[2]->name, "z");
}

TEST_F(ModelLibrary, TracksAreKeyedByTheirRecordsNameAndTheFirstOfTwoIsKept) {
    tools::DbFile file = Skeleton();
    // Records are read in key order, leg before zzz. Both are named leg, so the first, of length
    // 6, is kept and the one of length 5 is dropped.
    file.animTracks[0].key = "zzz";
    file.animTracks[0].record.name = "leg";
    file.animTracks[0].record.length = 5; // read after "leg": ignored
    file.animTracks[1].record.length = 6;
    PutDb("Hero/keys.db", file);
    uint32_t length = 0;
    CAnimation *animation = lib_.LoadAnimation("keys", "keys", 7, length, true);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->tracks.size(), 1u);
    EXPECT_EQ(animation->tracks.at("leg").length, 6u);
    EXPECT_EQ(animation->boneTracks[0], nullptr); // hip has no track any more
}

TEST_F(ModelLibrary, FileWithoutBonesIsRefusedWhenASkeletonIsRequired) {
    PutDb("Hero/prop.db", AnimationFile({{"lid", "", false}}, {"lid"}));
    uint32_t length = 0;
    // lid is not a bone, so requiring a skeleton gives null and leaves the list empty; the same
    // file loads when the flag is false.
    EXPECT_EQ(lib_.LoadAnimation("open", "prop", 7, length, true), nullptr);
    EXPECT_EQ(lib_.animations.GetCount(), 0);
    EXPECT_NE(lib_.LoadAnimation("open", "prop", 7, length, false), nullptr);
}

TEST_F(ModelLibrary, FileWithoutTracksOrMissingGivesNull) {
    PutDb("Hero/still.db", AnimationFile({{"hip", "", true}}, {}));
    uint32_t length = 0;
    EXPECT_EQ(lib_.LoadAnimation("still", "still", 7, length, true), nullptr);
    EXPECT_EQ(lib_.LoadAnimation("gone", "gone", 7, length, true), nullptr);
    EXPECT_EQ(lib_.animations.GetCount(), 0);
}

TEST_F(ModelLibrary, RefusedVersionPassesThroughAndNothingIsListed) {
    tools::DbFile file = Skeleton();
    file.version = 12;
    PutDb("Hero/new.db", file);
    uint32_t length = 0;
    try {
        lib_.LoadAnimation("new", "new", 7, length, true);
        FAIL() << "a version 12 file was loaded";
    } catch (const Zarnex::CException &e) {
        EXPECT_STREQ(e.what(), "Hero\\new.db:\nLoad, invalid .db file: version 12, the highest read is 11");
    }
    EXPECT_EQ(lib_.animations.GetCount(), 0);
}

TEST_F(ModelLibrary, CorruptFileOnDiskIsAnErrorNamingItAsTheDataNamesIt) {
    std::string bytes = tools::BuildDbFile(Skeleton());
    bytes.resize(bytes.size() - 3);
    dir_.Put("hd/Hero/cut.db", bytes);
    CModelDbContent content;
    try {
        OpenModelDatabase("Hero\\cut.db", content);
        FAIL() << "a truncated file was read";
    } catch (const Zarnex::CException &e) {
        // rfind with position 0 tests just the beginning of the text, so the detail after the
        // prefix may vary.
        EXPECT_EQ(std::string(e.what()).rfind("Hero\\cut.db:\nLoad, corrupt .db file: ", 0), 0u) << e.what();
    }
}

TEST_F(ModelLibrary, LowerNumberedRootWins) {
    PutDb("Hero/both.db", Skeleton(11), "cd");
    PutDb("Hero/both.db", Skeleton(10), "hd");
    PutDb("Hero/cdonly.db", Skeleton(20), "cd");
    CModelDbContent content;
    // The copy in hd is 10 long and the one in cd 11, so the length tells which was opened.
    // content is reused for the next file, whose 20 replaces the 10.
    ASSERT_TRUE(OpenModelDatabase("Hero\\both.db", content));
    EXPECT_EQ(content.animTracks.at("hip").length, 10u);
    ASSERT_TRUE(OpenModelDatabase("Hero\\cdonly.db", content));
    EXPECT_EQ(content.animTracks.at("hip").length, 20u);
    EXPECT_FALSE(OpenModelDatabase("Hero\\none.db", content));
}

TEST_F(ModelLibrary, InBigFileModeTheArchiveIsRead) {
    std::string cut = tools::BuildDbFile(Skeleton());
    cut.resize(20);
    dir_.Put("hd/TBO_DD.BF",
             bftest::Archive({{"Hero\\arch.db", tools::BuildDbFile(Skeleton(8))}, {"Hero\\cut.db", cut}}));
    dir_.Put("cd/TBO_CD.BF", bftest::Archive({{"other.txt", "x"}}));
    PutDb("Hero/loose.db", Skeleton()); // on disk only: not seen in big-file mode
    SetBigFileMode(true);
    CModelDbContent content;
    EXPECT_FALSE(OpenModelDatabase("Hero\\loose.db", content));
    EXPECT_THROW(OpenModelDatabase("Hero\\cut.db", content), Zarnex::CException);
    // The entry of the failed read was closed: the archive still serves.
    uint32_t length = 0;
    // Repeating the failed read would make entries left open pile up, so that a leak could show in
    // the load that follows.
    for (int i = 0; i < 300; ++i)
        EXPECT_THROW(OpenModelDatabase("Hero\\cut.db", content), Zarnex::CException);
    ASSERT_NE(lib_.LoadAnimation("arch", "arch", 7, length, true), nullptr);
    EXPECT_EQ(length, 8u);
}

// ---- automata ----

const char *kAutomaton = "perso\n"
                         "pause hero break rotation_2\n"
                         "{\n"
                         "  default pause\n"
                         "  walk_on walk\n"
                         "}\n"
                         "\n"
                         "walk \"hero walk\" direct static nocolli rotation1\n"
                         "{\n"
                         "walk_on walk\n"
                         "default pause\n"
                         "}\n"
                         "end\n"
                         "this line is never read\n";

// Adds hero.db with length 31 and hero walk.db with length 16, and an event list that holds
// WALK_ON with code 4. The base SetUp has to run first, because it clears the data roots and
// registers the ones used here.
class Automata : public ModelLibrary {
protected:
    void SetUp() override {
        ModelLibrary::SetUp();
        PutDb("Hero/hero.db", Skeleton(31));
        PutDb("Hero/hero walk.db", Skeleton(16));
        events_.Insert(new CNamedObject("WALK_ON", 4, 0));
    }
    CObjList events_;
};

TEST_F(Automata, StatesLoadTheirAnimationsAndKeepTheirFlagsAndTransitions) {
    dir_.Put("hd/Auto/hero.aut", kAutomaton);
    ASSERT_TRUE(lib_.LoadAutomaton("hero", "Auto\\", &events_, true));
    CAutomaton *automaton = lib_.automaton;
    ASSERT_NE(automaton, nullptr);
    EXPECT_EQ(automaton->idBase, 7);
    EXPECT_EQ(automaton->library, &lib_);
    ASSERT_EQ(automaton->states.size(), 2u);
    const CAutomatonState &pause = automaton->states.at("pause");
    EXPECT_EQ(automaton->defaultState, &pause);
    EXPECT_EQ(pause.lastFrame, 30);
    // The words after the animation file set these fields: break gives 1 and rotation_2 gives 2.
    // viaPause is 1 because direct is absent; the walk state has that word and gets 0. Its
    // rotation1, without the underscore, leaves the rotation at 0.
    EXPECT_EQ(pause.breakFlag, 1);
    EXPECT_EQ(pause.viaPause, 1);
    EXPECT_EQ(pause.rotation, 2);
    ASSERT_EQ(pause.transitions.size(), 2u);
    EXPECT_EQ(pause.transitions[0].code, 0);
    // default has code 0 without being in the event list, and walk_on finds WALK_ON, code 4,
    // without regard to case.
    EXPECT_EQ(pause.transitions[1].code, 4);
    EXPECT_EQ(pause.transitions[1].target, "walk");
    const CAutomatonState &walk = automaton->states.at("walk");
    EXPECT_EQ(walk.lastFrame, 15);
    EXPECT_EQ(walk.viaPause, 0);
    EXPECT_EQ(walk.staticFlag, 1);
    EXPECT_EQ(walk.noColli, 1);
    EXPECT_EQ(walk.rotation, 0);
    EXPECT_EQ(walk.transitions[0].code, 0); // ordered by code
    EXPECT_EQ(lib_.animations.GetCount(), 2);
    auto *pauseAnimation = static_cast<CAnimation *>(lib_.animations.FindByName("pause"));
    ASSERT_NE(pauseAnimation, nullptr);
    EXPECT_EQ(pauseAnimation->useCount, 1);
    EXPECT_EQ(pauseAnimation->id, 7);
}

TEST_F(Automata, ReplacingTheAutomatonGivesBackItsHoldOnTheAnimations) {
    dir_.Put("hd/Auto/hero.aut", kAutomaton);
    ASSERT_TRUE(lib_.LoadAutomaton("hero", "Auto\\", &events_, true));
    ASSERT_TRUE(lib_.LoadAutomaton("hero", "Auto\\", &events_, true));
    auto *walk = static_cast<CAnimation *>(lib_.animations.FindByName("walk"));
    ASSERT_NE(walk, nullptr);
    // Two loads without a release would leave the count at 2. The use held by the replaced
    // automaton is given back, so 1 remains, and each animation is still listed once.
    EXPECT_EQ(walk->useCount, 1);
    EXPECT_EQ(lib_.animations.GetCount(), 2);
}

struct AutomatonFailure {
    const char *text; // null: no file
    const char *warning;
};

class AutomatonFailures : public Automata, public ::testing::WithParamInterface<AutomatonFailure> {};

TEST_P(AutomatonFailures, WarnAndLeaveNoAutomaton) {
    if (GetParam().text)
        dir_.Put("hd/Auto/bad.aut", GetParam().text);
    EXPECT_FALSE(lib_.LoadAutomaton("bad", "Auto\\", &events_, true));
    EXPECT_EQ(lib_.automaton, nullptr);
    EXPECT_NE(Boxes().find(GetParam().warning), std::string::npos) << Boxes();
}

INSTANTIATE_TEST_SUITE_P(
    Files, AutomatonFailures,
    ::testing::Values(AutomatonFailure{nullptr, "Auto\\bad.aut:\nFile not found..."},
                      AutomatonFailure{"pause hero\n{\n}\n", "Erreur de syntaxe ligne #4..."},
                      AutomatonFailure{"pause hero\n\n\nnot a brace\n", "Erreur de syntaxe ligne #4..."},
                      AutomatonFailure{"pause\n", "Erreur de syntaxe ligne #1..."},
                      AutomatonFailure{"pause hero\n{\nwalk_on\n}\nend\n", "Erreur de syntaxe ligne #3..."},
                      AutomatonFailure{"run sprint\n{\n}\nend\n", "Automate \"bad\":\n"},
                      AutomatonFailure{"run sprint\n{\n}\nend\n", "anim \"sprint\" ("},
                      AutomatonFailure{"run sprint\n{\n}\nend\n", "tat \"run\" )"}));

// The automaton is deleted on the way out (the fuzz replays run with leak detection); here the
// library is left without one and the reader's error comes through.
TEST_F(Automata, ACorruptAnimationThrowsAndLeavesNoAutomaton) {
    // The length 9 is given because the text holds zero bytes; without it the string would end at
    // the first one and be empty.
    dir_.Put("hd/Hero/broken.db", std::string("\0\0\0\0\x0B\0\0\0\x05", 9));
    dir_.Put("hd/Auto/bad.aut", "pause broken\n{\n}\nend\n");
    // A corrupt animation file throws, whereas a missing one, such as sprint in the cases above,
    // is reported in a box and the load returns false.
    EXPECT_THROW(lib_.LoadAutomaton("bad", "Auto\\", &events_, true), std::exception);
    EXPECT_EQ(lib_.automaton, nullptr);
}

TEST_F(Automata, UnknownEventIsWarnedAboutAndSkipped) {
    dir_.Put("hd/Auto/odd.aut", "pause hero\n{\njump pause\ndefault pause\n}\nend\n");
    ASSERT_TRUE(lib_.LoadAutomaton("odd", "Auto\\", &events_, true));
    // events_ holds no jump, so that line alone is left out and the load still succeeds; the one
    // transition that remains is default.
    EXPECT_EQ(lib_.automaton->states.at("pause").transitions.size(), 1u);
    EXPECT_NE(Boxes().find("jump pas enregistr"), std::string::npos) << Boxes();
}

} // namespace
