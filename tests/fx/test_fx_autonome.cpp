// Autonomous effect parts: their frame counter, their play states, sub-effects, the records they
// write into their part records, and their save record.
#include "fx_effet_fixture.h"

#include <stdexcept>

namespace {

using fxtest::EffetFolder;
using tools::SesCall;
using tools::SesLoop;
using tools::SesParallel;

// A part whose animation moves one frame per update (not by the clock) and wraps at its last frame.
class SteppedPart : public CFXAutonome {
public:
    using CFXAutonome::CFXAutonome;
    bool Update(double seconds) override {
        // The time is tested first, so an update of zero seconds leaves animTime where it is. With
        // lastFrame 10, a step from 9 gives 10, which wraps to 0 in the same update, so 10 itself
        // is not seen afterwards.
        if (seconds > 0.0 && ++animTime >= lastFrame)
            animTime -= lastFrame;
        if (animTime < 0.0)
            animTime = 0.0;
        return true;
    }
};

// Keeps the one descriptor a test plays. The tests reach its parts through borrowed pointers,
// which have to be fetched again once CreateAutonomes has replaced the instance.
class Parts : public EffetFolder {
protected:
    // The descriptor "fx" of one part line playing the script.
    CFXAutonome *OnePart(const tools::SesScript &script) {
        // The names have to agree: the script is stored as "s", the part line refers to "s", and
        // the descriptor is loaded as "fx". Both files are written before Load and CreateAutonomes
        // need them. The instance gets id 5, which the tests then pass to StartInstance and the
        // other calls.
        PutScript("s", script);
        tools::EffFile file;
        file.parts = {{"flame", "p", "s"}};
        PutEff("fx", file);
        effet_ = Load("fx");
        EXPECT_TRUE(effet_->CreateAutonomes(5, nullptr, 0, 100));
        // With no instance there is no part to index, so the result is null. Tests that use the
        // pointer check it first.
        return effet_->Autonomes.empty() ? nullptr : effet_->Autonomes[0].Parts[0];
    }
    void Play(int updates, double seconds) {
        // The script time that passes is updates times seconds: 5 updates of 0.1 stop halfway
        // through a one-second glow, while 15 reach 1.5 seconds and are past its end.
        for (int k = 0; k < updates; ++k)
            effet_->Update(seconds);
    }
    void TearDown() override {
        // The descriptor goes before the base fixture releases the character and its model,
        // because a bound part holds a pointer to that character. Left to the member's destructor,
        // it would outlive both.
        effet_.reset();
        EffetFolder::TearDown();
    }

    std::unique_ptr<CFXEffet> effet_;
};

// The branch is due at step 10 of the part's own frame counter, not at a time. The 60 updates make
// 6 seconds, far beyond step 10 by the clock, yet the counter of a part without animation stays 0.
// The glow is never started and the part stays active, waiting.
TEST_F(Parts, AnUnanimatedPartsCounterStaysZeroSoALaterBranchNeverBegins) {
    CFXAutonome *part = OnePart(
        fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesParallel({{10, {SesCall("g")}}})}));
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->animated, 0);
    ASSERT_TRUE(effet_->StartInstance(5));
    Play(60, 0.1);
    EXPECT_EQ(part->TotalFrames, 0);
    ASSERT_EQ(part->Slots.size(), 1u);
    EXPECT_EQ(part->Slots[0].Components[0].Component->Started, 0);
    EXPECT_TRUE(part->Active);
}

TEST_F(Parts, AnAnimatedLoopingPartsCounterKeepsGrowingAcrossTheWrap) {
    PutScript("s", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesLoop(-1, {SesCall("g")})}));
    // The mesh is declared before the list, so it is destroyed after it and is still there for as
    // long as the list is.
    CStaticMeshObject mesh("flame", 0, 100, &lib_, 0, 0, 1, 0, 1, 0);
    ASSERT_TRUE(mesh.BuildFromDb("Effects\\Mesh\\", nullptr));
    CObjList parts;
    // The part is built by hand because CreateAutonomes would not make a SteppedPart. Setup, the
    // animation fields, the effects table and Start must then follow in this order.
    auto *part = new SteppedPart(nullptr, 5, "p_5", &mesh, &parts, 100);
    parts.Insert(part);
    ASSERT_TRUE(part->Setup(nullptr, nullptr, nullptr, nullptr, nullptr));
    part->animated = 1;
    part->lastFrame = 10;
    CObjetEffets reader(part, "Effects\\");
    const std::string text =
        tools::SesText(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesLoop(-1, {SesCall("g")})}));
    ASSERT_TRUE(reader.Parse(text.data(), static_cast<int32_t>(text.size()), "s"));
    const CFXTable table = reader.GetEffects();
    EXPECT_TRUE(part->SetEffects(table));
    part->Start();
    // 25 updates with a last frame of 10 cross the wrap twice, so a TotalFrames taken from
    // animTime would fall back and fail at k = 10.
    for (int k = 1; k <= 25; ++k) {
        part->FrameUpdate(1.0 / 30.0);
        EXPECT_EQ(part->TotalFrames, k);
    }
    EXPECT_LT(part->animTime, 10.0);
}

// The slot on "fire" ends after one second, while the slot on "smoke" loops without end. The part
// does not wait for the second slot: 1.5 seconds are enough to finish it. Finishing by itself sets
// PartFinished and leaves Stopped false.
TEST_F(Parts, TheFirstSlotThatIsDoneFinishesThePart) {
    tools::SesScript script;
    script.components = {fxtest::OneSecondGlow("g"), fxtest::OneSecondGlow("h")};
    script.mains = {{{"fire"}, {SesCall("g")}}, {{"smoke"}, {SesLoop(-1, {SesCall("h")})}}};
    CFXAutonome *part = OnePart(script);
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(effet_->StartInstance(5));
    EXPECT_EQ(part->VFX, 1);
    Play(15, 0.1);
    EXPECT_TRUE(part->PartFinished);
    EXPECT_FALSE(part->Active);
    EXPECT_FALSE(part->Stopped);
    EXPECT_EQ(part->VFX, -1);
    EXPECT_TRUE(effet_->IsInstanceDone(5));
}

// The component flags are read through part->Slots again after the second start, since the slots
// of the first run are not the ones now playing.
TEST_F(Parts, StartingAgainPlaysFreshSlots) {
    CFXAutonome *part = OnePart(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(effet_->StartInstance(5));
    Play(15, 0.1);
    ASSERT_TRUE(part->PartFinished);
    // Played again on the finished tree, the part would be done at once.
    ASSERT_TRUE(effet_->StartInstance(5));
    EXPECT_TRUE(part->Active);
    EXPECT_FALSE(part->PartFinished);
    EXPECT_TRUE(part->Slots[0].Components[0].Component->Started);
    EXPECT_FALSE(part->Slots[0].Components[0].Component->Finished);
}

// Statements of a block run one after the other, so "x_spark" is reached only when the glow has
// ended: not at 0.5 seconds, but by 1.5. The script uses the name from the part line, whereas the
// created part carries the instance id as well, "x_spark_5".
TEST_F(Parts, StartingAnInstanceStartsItsFirstPartWhoseScriptStartsTheSecond) {
    PutScript("main", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g"), "x_spark"}));
    PutScript("spark",
              fxtest::Script({fxtest::OneSecondGlow("s")}, {"smoke"}, {SesLoop(-1, {SesCall("s")})}));
    tools::EffFile file;
    file.parts = {{"flame", "glow", "main"}, {"flame", "x_spark", "spark"}};
    PutEff("glow", file);
    effet_ = Load("glow");
    ASSERT_TRUE(effet_->CreateAutonomes(5, nullptr, 0, 100));
    CFXAutonome *first = effet_->Autonomes[0].Parts[0];
    CFXAutonome *second = effet_->Autonomes[0].Parts[1];
    EXPECT_STREQ(first->name, "glow_5");
    EXPECT_STREQ(second->name, "x_spark_5");
    ASSERT_TRUE(effet_->StartInstance(5));
    EXPECT_TRUE(first->Active);
    EXPECT_FALSE(second->Active);
    Play(5, 0.1);
    EXPECT_FALSE(second->Active);
    Play(10, 0.1);
    EXPECT_TRUE(second->Active);
    EXPECT_TRUE(second->WasStarted);
}

// The name is resolved while the parts are being created, not when the script reaches it, so the
// error comes before anything plays.
TEST_F(Parts, ASubEffectNamingNoPartIsFatal) {
    PutScript("s", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {"x_nothing"}));
    tools::EffFile file;
    file.parts = {{"flame", "p", "s"}};
    PutEff("fx", file);
    effet_ = Load("fx");
    try {
        effet_->CreateAutonomes(5, nullptr, 0, 100);
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "CFXAutonome::RemplaceObjets()\n : Objet x_nothing inconnu !!");
    }
    // A failed creation leaves nothing behind: neither the part already made nor the instance is
    // counted.
    EXPECT_EQ(effet_->AllParts.GetCount(), 0);
    EXPECT_EQ(effet_->InstanceCount, 0);
}

TEST_F(Parts, PlayingWritesTheSlotsColourIntoItsPartRecord) {
    CFXAutonome *part = OnePart(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
    ASSERT_NE(part, nullptr);
    // A scale other than 1 is set beforehand, so that finding 1 afterwards proves playing wrote
    // it.
    part->textureScale[0] = part->textureScale[1] = 3.0f;
    ASSERT_TRUE(effet_->StartInstance(5));
    Play(5, 0.1);
    // The cast is unchecked and relies on the script's only component being the glow, a colour
    // variation.
    const auto &played = static_cast<const CFXVariation &>(*part->Slots[0].Components[0].Component);
    // Halfway through the glow the colour has left its black first key. Without this check, the
    // comparison below could pass with both sides at zero.
    EXPECT_GT(played.Colour.r, 0.0f);
    EXPECT_EQ(part->partMaterials[0].colour.r, played.Colour.r);
    EXPECT_EQ(part->partMaterials[0].blendWord, 0x1000002u);
    EXPECT_EQ(part->textureScale[0], 1.0f);
    EXPECT_EQ(part->textureScale[1], 1.0f);
}

// A pause leaves the part active, and a stop deactivates it without marking it finished, unlike a
// script that runs out. An id with no instance, here 6, makes StartInstance return false.
TEST_F(Parts, StopPauseAndResumeSetTheirFlags) {
    CFXAutonome *part = OnePart(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
    ASSERT_NE(part, nullptr);
    ASSERT_TRUE(effet_->StartInstance(5));
    ASSERT_TRUE(effet_->PauseInstance(5));
    EXPECT_TRUE(part->Paused);
    EXPECT_TRUE(part->Active);
    ASSERT_TRUE(effet_->ResumeInstance(5));
    EXPECT_FALSE(part->Paused);
    ASSERT_TRUE(effet_->StopInstance(5));
    EXPECT_TRUE(part->Stopped);
    EXPECT_FALSE(part->Active);
    EXPECT_FALSE(part->PartFinished);
    EXPECT_EQ(part->VFX, -1);
    EXPECT_FALSE(effet_->StartInstance(6));
}

// The part's "Class" and "ID" are filled with blanks to eleven characters before the tabs, while
// the descriptor's own "Class" and "Name" are not. The save is read in binary, so the line ends
// are compared too.
TEST_F(Parts, TheRecordHasItsKeysPaddedToEleven) {
    OnePart(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
    ASSERT_TRUE(effet_->StartInstance(5));
    const std::string text = SaveEng([&] { EXPECT_TRUE(effet_->Save()); });
    const std::string expected = "    {\r\n"
                                 "        Class\t\t\"CFXEffet\"\r\n"
                                 "        Name\t\t\"fx\"\r\n"
                                 "\r\n"
                                 "        {\r\n"
                                 "            Class      \t\t\"CFXAutonome\"\r\n"
                                 "            ID         \t\t5\r\n"
                                 "            WasStarted\t\ttrue\r\n"
                                 "        }\r\n"
                                 "    }\r\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

// Save still succeeds, but with its only part looping endlessly not even the descriptor's own
// object is written.
TEST_F(Parts, APartThatLoopsEndlesslyWritesNoRecord) {
    OnePart(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesLoop(-1, {SesCall("g")})}));
    ASSERT_TRUE(effet_->StartInstance(5));
    const std::string text = SaveEng([&] { EXPECT_TRUE(effet_->Save()); });
    EXPECT_EQ(text.find("CFXEffet"), std::string::npos) << text;
}

// The save holds only that the part was started, not how far it had played. It is therefore
// restored as finished, although no update ran before saving, and the instance counts as done at
// once.
TEST_F(Parts, RestoringAStartedPartLeavesItFinishedAndInactive) {
    OnePart(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
    ASSERT_TRUE(effet_->StartInstance(5));
    SaveEng([&] { EXPECT_TRUE(effet_->Save()); });
    // A second descriptor is filled from the save. Its instance 5 must exist before Restore, which
    // sets the state of existing parts, and OpenEng must first place the reader inside the
    // descriptor's object.
    auto restored = Load("fx");
    ASSERT_TRUE(restored->CreateAutonomes(5, nullptr, 0, 100));
    ASSERT_TRUE(OpenEng());
    EXPECT_TRUE(restored->Restore());
    CFXAutonome *part = restored->Autonomes[0].Parts[0];
    EXPECT_TRUE(part->WasStarted);
    EXPECT_TRUE(part->PartFinished);
    EXPECT_FALSE(part->Active);
    EXPECT_TRUE(restored->IsInstanceDone(5));
}

// The module comes from the box and the area from the argument. Without a box the area is -1, even
// though 0 is passed.
TEST_F(Parts, APartOnABoxStandsThereInItsModule) {
    OnePart(fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
    CPlacedObject box("box", 1, 0, 1, 3, 1);
    box.frame.SetPosition(CFrame3D::WorldFrame(), Vec3(10.0f, 0.0f, -5.0f));
    ASSERT_TRUE(effet_->CreateAutonomes(5, &box, 2, 100));
    CFXAutonome *part = effet_->Autonomes[0].Parts[0];
    EXPECT_EQ(part->Mod(), 3);
    EXPECT_EQ(part->Area, 2);
    Vec3 position;
    part->rootFrame->GetPosition(position, CFrame3D::WorldFrame());
    EXPECT_FLOAT_EQ(position.x, 10.0f);
    EXPECT_FLOAT_EQ(position.z, -5.0f);
    int32_t area = 0;
    EXPECT_TRUE(effet_->GetInstanceArea(5, area));
    EXPECT_EQ(area, 2);
    // A new instance of the id replaces the old one.
    ASSERT_TRUE(effet_->CreateAutonomes(5, nullptr, 0, 100));
    // The count stays at 1 because the id is reused, and the part is looked up anew since the
    // earlier pointer belonged to the replaced instance.
    EXPECT_EQ(effet_->InstanceCount, 1);
    EXPECT_EQ(effet_->Autonomes[0].Parts[0]->Area, -1);
}

TEST_F(Parts, ABoundPartFollowsTheCharactersFrame) {
    PutScript("s", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {SesCall("g")}));
    tools::EffFile file;
    // The last field names the character's frame to which the part is bound.
    file.parts = {{"flame", "p", "s", false, "smoke"}};
    PutEff("fx", file);
    effet_ = Load("fx");
    ASSERT_TRUE(effet_->CreateLinked(5, character_.get(), nullptr, true, 100));
    CFXAutonome *part = effet_->Autonomes[0].Parts[0];
    EXPECT_EQ(part->holder, character_.get());
    EXPECT_TRUE(part->Following);
    // Area 4 and module 2 are those the fixture gave the character, not arguments of CreateLinked.
    EXPECT_EQ(part->Area, 4);
    EXPECT_EQ(part->Mod(), 2);
    // Unlinking has to clear both sides, the part's holder and the character's list of attached
    // objects, or one would keep pointing at the other.
    EXPECT_TRUE(effet_->UnlinkInstance(5));
    EXPECT_EQ(part->holder, nullptr);
    EXPECT_EQ(character_->attached.GetCount(), 0);
}

} // namespace
