// Character effects: their script, their clock of whole seconds, the character's VFX field, and
// their records; the callbacks and the restore of descriptors shared by several FX ids.
#include "fx_effet_fixture.h"

#include <stdexcept>

namespace {

using fxtest::EffetFolder;
using tools::SesCall;
using tools::SesLoop;
using tools::SesParallel;

// A colour variation of ten seconds.
tools::SesComponent LongGlow(const std::string &name) {
    // Script times run at thirty steps a second, so the last key at 300 falls at 10 s, well after
    // the three seconds of the longest run that uses it.
    return tools::SesTransparency(name, "variable", "LINEAR", {{0, 0, 0, 0}, {300, 255, 255, 255}});
}

// Holds one descriptor, "aura", for the whole test. Several ids can be given an instance on it,
// and each instance is a CFXPerso on the fixture's character.
class Persos : public EffetFolder {
protected:
    // Writes the script and its descriptor, loads the descriptor on the first call and adds an
    // instance for fxId, returning the newest one or null if there is none. A second call reuses
    // the loaded descriptor, so it should pass the same script text; a test that wants a fresh
    // descriptor resets effet_ first.
    CFXPerso *OnPerso(const std::string &scriptText, int32_t fxId = 5) {
        Put("Effects/aura.ses", scriptText);
        tools::EffFile file;
        file.kind = "PERSO";
        file.persos = {{"aura"}};
        PutEff("aura", file);
        if (!effet_)
            effet_ = Load("aura");
        EXPECT_TRUE(effet_->CreateLinked(fxId, character_.get(), nullptr, true, 100));
        return effet_->Persos.empty() ? nullptr : effet_->Persos.back().second.get();
    }
    void TearDown() override {
        // Released before the base class tears down the character and folder that the instances
        // were made with.
        effet_.reset();
        EffetFolder::TearDown();
    }

    std::unique_ptr<CFXEffet> effet_;
};

TEST_F(Persos, BranchesBeginAtWholeSecondsThirtyStepsEach) {
    tools::SesScript script;
    script.components = {LongGlow("a"), LongGlow("b")};
    // Start frame 45 is no multiple of thirty. The counter jumps from 30 to 60, so this branch
    // begins at 2 s and not at 1.5 s.
    script.mains = {{{"fire"}, {SesParallel({{30, {SesCall("a")}}, {45, {SesCall("b")}}})}}};
    CFXPerso *perso = OnPerso(tools::SesText(script));
    ASSERT_NE(perso, nullptr);
    ASSERT_EQ(perso->Slots.size(), 1u);
    // The slot lists its components in the order of the calls, so index 0 is "a" and index 1 is
    // "b".
    const CFXComponent &a = *perso->Slots[0].Components[0].Component;
    const CFXComponent &b = *perso->Slots[0].Components[1].Component;
    ASSERT_TRUE(effet_->StartInstance(5));
    // Steps of a quarter second: the counter is 0 until 1 s, 30 until 2 s, then 60.
    for (int k = 1; k <= 12; ++k) {
        effet_->Update(0.25);
        const double time = k * 0.25;
        // Compared on every step to catch a start that is early as well as late. Quarters add up
        // exactly in binary, so the fourth step is exactly 1.0 and already counts as started.
        EXPECT_EQ(a.Started != 0, time >= 1.0) << time;
        EXPECT_EQ(b.Started != 0, time >= 2.0) << time;
    }
    EXPECT_DOUBLE_EQ(effet_->GetElapsed(5), 3.0);
}

TEST_F(Persos, MainWithoutColonPlaysOnEveryEffectFrame) {
    tools::SesScript script;
    script.components = {LongGlow("a")};
    // The block is appended as text because it has neither colon nor frame list. With no frames
    // named, the effect gets one slot for each effect frame of the character.
    CFXPerso *perso = OnPerso(tools::SesText(script) + "main { a(30); }\n");
    ASSERT_NE(perso, nullptr);
    ASSERT_EQ(perso->Slots.size(), 2u);
    EXPECT_STREQ(perso->Slots[0].FrameName, "fire");
    EXPECT_STREQ(perso->Slots[1].FrameName, "smoke");
    EXPECT_EQ(perso->Slots[1].FrameRef, character_->FindFrame("smoke"));
    EXPECT_EQ(perso->Slots[0].Components[0].Component->CharacterOwner, character_.get());
}

TEST_F(Persos, TheCharactersVFXIsOneWhilePlayingAndMinusOneAfter) {
    CFXPerso *perso =
        OnPerso(tools::SesText(fxtest::Script({fxtest::OneSecondGlow("a")}, {"fire"}, {SesCall("a")})));
    ASSERT_NE(perso, nullptr);
    EXPECT_EQ(character_->VFX, -1);
    ASSERT_TRUE(effet_->StartInstance(5));
    // Set by the start itself, before any update has run.
    EXPECT_EQ(character_->VFX, 1);
    // Fifteen steps make about 1.5 s, which leaves a margin after the one-second glow. Ten
    // additions of 0.1 in double precision end just below 1.0, so stopping there would be too
    // early.
    for (int k = 0; k < 15; ++k)
        effet_->Update(0.1);
    EXPECT_TRUE(perso->PersoFinished);
    EXPECT_FALSE(perso->Active);
    EXPECT_EQ(character_->VFX, -1);
    EXPECT_TRUE(effet_->IsInstanceDone(5));
}

TEST_F(Persos, APausedEffectStopsItsClock) {
    // The endless loop keeps the effect from finishing by itself, so only the pause can hold the
    // clock.
    CFXPerso *perso = OnPerso(tools::SesText(
        fxtest::Script({fxtest::OneSecondGlow("a")}, {"fire"}, {SesLoop(-1, {SesCall("a")})})));
    ASSERT_NE(perso, nullptr);
    ASSERT_TRUE(effet_->StartInstance(5));
    effet_->Update(0.5);
    ASSERT_TRUE(effet_->PauseInstance(5));
    effet_->Update(0.5);
    // The update made during the pause adds nothing; after the resume the clock goes on from 0.5
    // to 1.0.
    EXPECT_DOUBLE_EQ(perso->Time, 0.5);
    ASSERT_TRUE(effet_->ResumeInstance(5));
    effet_->Update(0.5);
    EXPECT_DOUBLE_EQ(perso->Time, 1.0);
}

TEST_F(Persos, AMissingScriptCreatesNoInstance) {
    tools::EffFile file;
    file.kind = "PERSO";
    file.persos = {{"absent"}};
    // Written here instead of through OnPerso, which would also write a script and expect the
    // instance to be created. The descriptor itself loads; the failure comes when the instance is
    // made.
    PutEff("aura", file);
    auto effet = Load("aura");
    EXPECT_FALSE(effet->CreateLinked(5, character_.get(), nullptr, true, 100));
    EXPECT_FALSE(effet->HasInstance(5));
    EXPECT_EQ(effet->InstanceCount, 0);
    EXPECT_NE(BoxLog().find("Effects\\absent.ses Fichier script introuvable !!"), std::string::npos)
        << BoxLog();
}

struct InvalidCase {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    const char *main;
};

// Character scripts are stricter than part scripts: a word alone in a call's parentheses and an
// "x_" sub-effect both parse for a part, but are fatal here.
const InvalidCase kInvalid[] = {
    {"UnclosedCall", "main : x fire { a( ; }"},
    {"CallWithoutNumber", "main : x fire { a(fast); }"},
    {"SubEffect", "main : x fire { x_spark; }"},
};

// Persos already derives from the test base class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in that base a second time.
class PersoInvalid : public Persos, public ::testing::WithParamInterface<InvalidCase> {};

TEST_P(PersoInvalid, IsFatal) {
    tools::SesScript script;
    script.components = {LongGlow("a")};
    Put("Effects/aura.ses", tools::SesText(script) + GetParam().main + "\n");
    tools::EffFile file;
    file.kind = "PERSO";
    file.persos = {{"aura"}};
    PutEff("aura", file);
    effet_ = Load("aura");
    // Caught by hand because the text of the error is checked and not just its type; the text
    // names the script without its extension.
    try {
        effet_->CreateLinked(5, character_.get(), nullptr, true, 100);
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "CFXPerso()\nScript : aura invalide !!");
    }
    // The count is unchanged after the throw, so a failed creation leaves no instance counted.
    EXPECT_EQ(effet_->InstanceCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Scripts, PersoInvalid, ::testing::ValuesIn(kInvalid),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Persos, TheRecordHasItsKeysPaddedToTen) {
    OnPerso(tools::SesText(fxtest::Script({fxtest::OneSecondGlow("a")}, {"fire"}, {SesCall("a")})));
    const std::string text = SaveEng([&] { EXPECT_TRUE(effet_->Save()); });
    // Keys are filled with spaces to ten characters: "ID" gets eight, while "WasStarted" is
    // already ten long and gets none. The manager's own object pads to eleven, so the two widths
    // must not be merged.
    const std::string expected = "        {\r\n"
                                 "            Class     \t\t\"CFXPerso\"\r\n"
                                 "            ID        \t\t5\r\n"
                                 "            WasStarted\t\tfalse\r\n"
                                 "        }\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

TEST_F(Persos, EachIdSharingTheDescriptorGetsItsOwnRecordBack) {
    const std::string scriptText =
        tools::SesText(fxtest::Script({fxtest::OneSecondGlow("a")}, {"fire"}, {SesCall("a")}));
    OnPerso(scriptText, 5);
    OnPerso(scriptText, 6);
    // Only id 6 is started, which makes the two records differ; a restore that mixed up the ids
    // would show in the flags below.
    ASSERT_TRUE(effet_->StartInstance(6));
    SaveEng([&] { EXPECT_TRUE(effet_->Save()); });
    // Dropping the descriptor makes the next OnPerso load a fresh one with nothing started. The
    // ids are then created in the same order, so index 0 is id 5 and index 1 is id 6.
    effet_.reset();
    OnPerso(scriptText, 5);
    OnPerso(scriptText, 6);
    ASSERT_TRUE(OpenEng());
    EXPECT_TRUE(effet_->Restore());
    EXPECT_FALSE(effet_->Persos[0].second->WasStarted);
    EXPECT_TRUE(effet_->Persos[1].second->WasStarted);
    // An effect that was started when saved comes back as finished, not as playing.
    EXPECT_TRUE(effet_->Persos[1].second->PersoFinished);
}

TEST_F(EffetFolder, EachAutonomousIdSharingTheDescriptorGetsItsOwnRecordBack) {
    PutScript("main", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g"), "x_spark"}));
    PutScript("spark", fxtest::Script({fxtest::OneSecondGlow("s")}, {"smoke"}, {SesCall("s")}));
    tools::EffFile file;
    // The first part's script calls "x_spark", the name of the second part, so that part waits for
    // the call and does not start with the instance.
    file.parts = {{"flame", "glow", "main"}, {"flame", "x_spark", "spark"}};
    PutEff("glow", file);
    auto effet = Load("glow");
    ASSERT_TRUE(effet->CreateAutonomes(5, nullptr, 0, 100));
    ASSERT_TRUE(effet->CreateAutonomes(6, nullptr, 0, 100));
    ASSERT_TRUE(effet->StartInstance(6));
    SaveEng([&] { EXPECT_TRUE(effet->Save()); });
    auto restored = Load("glow");
    ASSERT_TRUE(restored->CreateAutonomes(5, nullptr, 0, 100));
    ASSERT_TRUE(restored->CreateAutonomes(6, nullptr, 0, 100));
    ASSERT_TRUE(OpenEng());
    EXPECT_TRUE(restored->Restore());
    // The instance's own record is its first part's: the second part of id 6 had not started.
    EXPECT_FALSE(restored->Autonomes[0].Parts[0]->WasStarted);
    EXPECT_TRUE(restored->Autonomes[1].Parts[0]->WasStarted);
    // Id 6 counts as done although its second part never ran: the restored state of the first part
    // decides.
    EXPECT_TRUE(restored->IsInstanceDone(6));
    EXPECT_FALSE(restored->IsInstanceDone(5));
}

TEST_F(EffetFolder, ARecordOfAnotherClassIsFatal) {
    SaveEng([] {
        // A record built by hand: an outer object for descriptor "glow" and inside it an instance
        // of a class that Restore does not know. Each begin needs its own end. The class and the
        // ID 3 come back in the error text.
        SaveBeginObject();
        SaveWriteString("Class", "CFXEffet");
        SaveWriteString("Name", "glow");
        SaveBeginObject();
        SaveWriteString("Class", "CFXOther");
        SaveWriteInt("ID", 3);
        SaveEndObject();
        SaveEndObject();
    });
    CFXEffet effet(nullptr, nullptr, "Effects\\", "glow");
    ASSERT_TRUE(OpenEng());
    try {
        effet.Restore();
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "CFXEffet::Restore(): instance de type inconnue (CFXOther;3)\n");
    }
}

// Offers two scripts that differ in their end: "end" plays a one-second glow once and finishes,
// "ever" repeats it without limit.
class Callbacks : public EffetFolder {
protected:
    void SetUp() override {
        EffetFolder::SetUp();
        PutScript("end", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
        PutScript("ever",
                  fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesLoop(-1, {SesCall("g")})}));
    }
    // Despite its name it does not start anything. It loads a descriptor named after the script
    // and creates instance 5, so that a test can add its callbacks before calling StartInstance.
    std::unique_ptr<CFXEffet> Playing(const std::string &script) {
        tools::EffFile file;
        file.parts = {{"flame", "p", script}};
        PutEff(script, file);
        auto effet = Load(script);
        EXPECT_TRUE(effet->CreateAutonomes(5, nullptr, 0, 100));
        return effet;
    }
    // Lives in the fixture so that it can still be read after a fired callback has been destroyed.
    int32_t fires_ = 0;
};

TEST_F(Callbacks, AThresholdFiresOnTheFirstUpdateAboveIt) {
    auto effet = Playing("ever");
    auto *callback = new fxtest::RecordingCallback(1, 0, 5, 2.5, 77, &fires_);
    ASSERT_TRUE(effet->AddCallback(callback));
    ASSERT_TRUE(effet->StartInstance(5));
    for (int k = 0; k < 5; ++k)
        effet->Update(0.5);
    ASSERT_DOUBLE_EQ(effet->GetElapsed(5), 2.5);
    EXPECT_EQ(fires_, 0);
    // The callback may be read here because it has not fired. After the next update it no longer
    // exists, and only fires_ can tell what happened.
    EXPECT_EQ(callback->lastUser, 0);
    effet->Update(0.5);
    EXPECT_EQ(fires_, 1);
    // Not kept: it is gone.
    EXPECT_EQ(effet->Callbacks.GetCount(), 0);
}

TEST_F(Callbacks, ANegativeThresholdFiresWhenTheFirstPartFinishes) {
    auto effet = Playing("end");
    // A threshold below zero is not a time: it stands for the end of the instance's first part.
    ASSERT_TRUE(effet->AddCallback(new fxtest::RecordingCallback(1, 0, 5, -1.0, 77, &fires_)));
    ASSERT_TRUE(effet->StartInstance(5));
    int updates = 0;
    // The limit of 100 updates, about ten seconds, ends the loop if the effect never finishes. The
    // check before each update makes sure the callback fires in the very update that finishes the
    // part.
    while (!effet->IsInstanceDone(5) && updates < 100) {
        EXPECT_EQ(fires_, 0);
        effet->Update(0.1);
        ++updates;
    }
    EXPECT_EQ(fires_, 1);
}

TEST_F(Callbacks, AKeptCallbackStaysFiredUntilTheNextStart) {
    auto effet = Playing("ever");
    auto *callback = new fxtest::RecordingCallback(1, 0, 5, 0.0, 77, &fires_);
    // A kept callback is not removed on firing. It stays in the list marked Fired, which stops it
    // from firing again in the following updates.
    callback->keep = 1;
    ASSERT_TRUE(effet->AddCallback(callback));
    ASSERT_TRUE(effet->StartInstance(5));
    for (int k = 0; k < 4; ++k)
        effet->Update(0.5);
    EXPECT_EQ(fires_, 1);
    EXPECT_EQ(callback->lastFx, 5);
    EXPECT_EQ(callback->lastUser, 77);
    EXPECT_TRUE(callback->Fired);
    EXPECT_EQ(effet->Callbacks.GetCount(), 1);
    // Starting the instance again, even while it is playing, clears the mark, so the next update
    // passes the threshold of 0.0 once more and the count becomes 2.
    ASSERT_TRUE(effet->StartInstance(5));
    EXPECT_FALSE(callback->Fired);
    effet->Update(0.5);
    EXPECT_EQ(fires_, 2);
}

TEST_F(Callbacks, HigherKeysGoFirstAndRemovingAnInstanceDestroysItsCallbacks) {
    auto effet = Playing("ever");
    ASSERT_TRUE(effet->AddCallback(new fxtest::RecordingCallback(1, 1, 5, 1.0, 0, &fires_)));
    ASSERT_TRUE(effet->AddCallback(new fxtest::RecordingCallback(2, 3, 5, 1.0, 0, &fires_)));
    // Id 6 has no instance here, yet the descriptor accepts its callback. It therefore survives
    // the removal of instance 5, which takes callback 2 with it.
    ASSERT_TRUE(effet->AddCallback(new fxtest::RecordingCallback(3, 1, 6, 1.0, 0, &fires_)));
    EXPECT_EQ(effet->Callbacks.GetHead()->id, 2);
    EXPECT_EQ(effet->Callbacks.GetHead()->next->id, 1);
    EXPECT_TRUE(effet->RemoveCallback(1));
    EXPECT_FALSE(effet->RemoveCallback(1));
    EXPECT_TRUE(effet->RemoveInstance(5));
    ASSERT_EQ(effet->Callbacks.GetCount(), 1);
    EXPECT_EQ(effet->Callbacks.GetHead()->id, 3);
}

} // namespace
