// The effects manager on its own: ids turned into descriptors shared by name, the answers for ids
// that are unknown, not loaded or without an instance, callbacks through it, and its save object.
#include "framework/save_archive.h"
#include "fx/fx_man.h"
#include "fx_effet_fixture.h"
#include "host/sound.h"
#include "media/sound_bank.h"
#include "media/sound_flags.h"
#include "media/sound_front.h"
#include "support/sound_support.h"
#include "tools/wav_writer.h"

#include <functional>

namespace {

// Drives an effects manager over a small folder of scripts and descriptors written for each test.
// A test loads an id, which creates or finds its descriptor and adds an instance, then starts,
// updates or unloads by id and looks at the descriptor list, the first part and the sound bank.
// Setup opens the sound and writes the files before it builds the manager, and teardown goes the
// other way round. The restore test builds a second manager and loads its effect before reading
// the records back.
class FXManTest : public fxtest::EffetFolder {
protected:
    void SetUp() override {
        EffetFolder::SetUp();
        Put("Effects/Sound/hum.wav",
            tools::EncodeWav16(tools::WavFormat{}, tools::ConstantSamples(22050, 1000)));
        // Has to come before the manager is built below: the constructor creates its bank only
        // while the sound is open, and the tests of sound groups need that bank.
        ASSERT_TRUE(sound_support::OpenTestSound(false));
        // A glow of four seconds on a part with a sound; a second descriptor without one.
        PutScript("long", fxtest::Script({tools::SesTransparency("g", "additive", "LINEAR",
                                                                 {{0, 0, 0, 0}, {120, 255, 255, 255}})},
                                         {"fire"}, {tools::SesCall("g")}));
        tools::EffFile pair;
        pair.parts = {{"flame", "p", "long", false, "fire", "hum", 40, 0}};
        PutEff("pair", pair);
        tools::EffFile other;
        other.parts = {{"flame", "q", "long"}};
        PutEff("other", other);
        man_ = std::make_unique<CFXMan>(nullptr, "Effects\\");
        man_->RegisterFX(5, "pair", 0, 100);
        // Differs from id 5 in case alone. The name lookup ignores case, so loading both ids gives
        // one descriptor with two instances.
        man_->RegisterFX(6, "PAIR", 0, 100);
        man_->RegisterFX(7, "other", 0, 100);
        // No descriptor file of this name is written, so the id is known to the manager but its
        // load fails.
        man_->RegisterFX(8, "missing", 0, 100);
    }
    void TearDown() override {
        // The manager goes first, while the sound and the folder it was built on are still there.
        man_.reset();
        sound_support::CloseTestSound();
        EffetFolder::TearDown();
    }

    // Gives null when no descriptor of that name is loaded. The cast relies on the list holding
    // nothing but CFXEffet nodes.
    CFXEffet *Effet(const char *name) const {
        return static_cast<CFXEffet *>(man_->Effets.FindByName(name, nullptr, true, true));
    }
    // Searches in two steps because a descriptor can be loaded through another id: the id first
    // leads to its descriptor, then the instance with that same id is picked. Null means that one
    // of the two is absent.
    CFXAutonome *FirstPart(int32_t fxId) const {
        CFXEffet *effet = man_->FindEffet(fxId);
        if (!effet)
            return nullptr;
        for (const CFXEffet::Instance &instance : effet->Autonomes)
            if (instance.Id == fxId)
                return instance.Parts.front();
        return nullptr;
    }

    std::unique_ptr<CFXMan> man_;
};

TEST_F(FXManTest, TheBankExistsOnlyWithASoundDriver) {
    ASSERT_NE(man_->SoundBank, nullptr);
    EXPECT_STREQ(man_->SoundBank->primaryFolder.Text(), "Effects\\Sound\\");
    // Cleared by hand so that the next manager finds no driver when it is constructed; man_ was
    // built earlier and already has its bank.
    SoundIsOpen = 0;
    CFXMan quiet(nullptr, "Effects\\");
    EXPECT_EQ(quiet.SoundBank, nullptr);
    quiet.RegisterFX(5, "pair", 0, 100);
    // Without a bank the effect loads without its sound.
    ASSERT_TRUE(quiet.LoadFXAtBox(5, nullptr, 0));
    // -1 is the group of an effect that loaded no sound.
    EXPECT_EQ(static_cast<CFXEffet *>(quiet.Effets.GetHead())->SoundGroup, -1);
}

TEST_F(FXManTest, TwoIdsNamingOneDescriptorShareItUntilTheLastIsUnloaded) {
    ASSERT_TRUE(man_->LoadFXAtBox(5, nullptr, 0));
    ASSERT_TRUE(man_->LoadFXAtBox(6, nullptr, 0));
    ASSERT_EQ(man_->Effets.GetCount(), 1);
    CFXEffet *effet = Effet("pair");
    ASSERT_NE(effet, nullptr);
    EXPECT_EQ(effet->InstanceCount, 2);
    // Copied out now because the last unload destroys the descriptor, and the final bank check
    // must not read through effet.
    const int32_t group = effet->SoundGroup;
    ASSERT_NE(man_->SoundBank->FindGroup(group), nullptr);

    EXPECT_TRUE(man_->UnloadFX(5));
    // The same pointer is expected: the first unload removes one of the two instances and does not
    // rebuild the descriptor, so its sound group stays in the bank as well.
    EXPECT_EQ(Effet("pair"), effet);
    EXPECT_FALSE(man_->IsFXLoaded(5));
    EXPECT_TRUE(man_->IsFXLoaded(6));
    EXPECT_NE(man_->SoundBank->FindGroup(group), nullptr);

    EXPECT_TRUE(man_->UnloadFX(6));
    EXPECT_EQ(man_->Effets.GetCount(), 0);
    EXPECT_EQ(man_->SoundBank->FindGroup(group), nullptr);
    EXPECT_FALSE(man_->UnloadFX(6));
}

TEST_F(FXManTest, ASecondLoadOfAnIdIsRefusedAndKeepsTheFirstInstance) {
    ASSERT_TRUE(man_->LoadFXAtBox(5, nullptr, 0));
    CFXAutonome *first = FirstPart(5);
    // Started before the refused loads, so that Active at the end shows the first instance was
    // neither replaced nor reset.
    ASSERT_TRUE(man_->StartFX(5));
    EXPECT_FALSE(man_->LoadFXAtBox(5, nullptr, 0));
    EXPECT_FALSE(man_->LoadFXLinked(5, character_.get(), nullptr, true));
    EXPECT_EQ(FirstPart(5), first);
    EXPECT_TRUE(first->Active);
}

TEST_F(FXManTest, ADescriptorWhoseFileCannotBeReadIsDropped) {
    EXPECT_FALSE(man_->LoadFXAtBox(8, nullptr, 0));
    EXPECT_FALSE(man_->LoadFXOnPerso(8, character_.get()));
    // A failed load must not leave a half-built descriptor in the list, whichever of the two load
    // calls was used.
    EXPECT_EQ(man_->Effets.GetCount(), 0);
    EXPECT_FALSE(man_->LoadFXAtBox(99, nullptr, 0));
}

// What each operation answers for an unregistered id (99), a registered id whose descriptor is not
// loaded (7), and an id of a loaded descriptor without its instance (6, while 5 is loaded).
struct BadIdCase {
    const char *operation;
    // A std::function rather than a plain function pointer, since the LinkFX case captures the
    // fixture to reach its character.
    std::function<bool(CFXMan &, int32_t)> call;
    // Expected answers for ids 99, 7 and 6, in that order.
    bool unknown, notLoaded, withoutInstance;
};

TEST_F(FXManTest, IdsWithoutAnInstanceAnswerAsTheirDescriptorAllows) {
    const BadIdCase cases[] = {
        {"StartFX", [](CFXMan &m, int32_t id) { return m.StartFX(id); }, false, false, false},
        {"StopFX", [](CFXMan &m, int32_t id) { return m.StopFX(id); }, false, false, false},
        {"PauseFX", [](CFXMan &m, int32_t id) { return m.PauseFX(id); }, false, false, false},
        {"ResumeFX", [](CFXMan &m, int32_t id) { return m.ResumeFX(id); }, false, false, false},
        {"IsFXLoaded", [](CFXMan &m, int32_t id) { return m.IsFXLoaded(id); }, false, false, false},
        {"GetFXArea",
         [](CFXMan &m, int32_t id) {
             // The call needs somewhere to write the area; only its answer is compared.
             int32_t area = 0;
             return m.GetFXArea(id, area);
         },
         false, false, false},
        {"UnlinkFX", [](CFXMan &m, int32_t id) { return m.UnlinkFX(id); }, false, false, false},
        {"RemoveFXCallback", [](CFXMan &m, int32_t id) { return m.RemoveFXCallback(1, id); }, false, false,
         false},
        {"IsFXDone", [](CFXMan &m, int32_t id) { return m.IsFXDone(id); }, false, false, true},
        {"LinkFX", [this](CFXMan &m, int32_t id) { return m.LinkFX(id, character_.get(), "fire", true); },
         false, false, true},
        {"UnloadFX", [](CFXMan &m, int32_t id) { return m.UnloadFX(id); }, false, false, true},
    };
    for (const BadIdCase &c : cases) {
        SCOPED_TRACE(c.operation);
        // A new manager for each row keeps one operation from affecting the next; UnloadFX or
        // LinkFX could otherwise change what later rows see.
        man_ = std::make_unique<CFXMan>(nullptr, "Effects\\");
        man_->RegisterFX(5, "pair", 0, 100);
        man_->RegisterFX(6, "pair", 0, 100);
        man_->RegisterFX(7, "other", 0, 100);
        ASSERT_TRUE(man_->LoadFXAtBox(5, nullptr, 0));
        CFXAutonome *part = FirstPart(5);
        EXPECT_EQ(c.call(*man_, 99), c.unknown);
        EXPECT_EQ(c.call(*man_, 7), c.notLoaded);
        // Id 6 leads to the descriptor that id 5 loaded. IsFXDone, LinkFX and UnloadFX answer true
        // on finding that descriptor even though 6 has no instance; the other operations answer
        // false.
        EXPECT_EQ(c.call(*man_, 6), c.withoutInstance);
        // Nothing changed for the id that has its instance.
        EXPECT_EQ(man_->Effets.GetCount(), 1);
        EXPECT_EQ(FirstPart(5), part);
        EXPECT_FALSE(part->Active);
    }
}

TEST_F(FXManTest, CallbacksGoBeforeLowerKeysAndEqualKeysKeepTheirOrder) {
    ASSERT_TRUE(man_->LoadFXAtBox(5, nullptr, 0));
    int32_t fires = 0;
    // Pairs of callback id and key. Ids 2 and 4 have key 5 and go first in the order they were
    // added, then 1 and 3 with key 2.
    const int32_t keys[][2] = {{1, 2}, {2, 5}, {3, 2}, {4, 5}};
    for (const auto &[id, key] : keys)
        ASSERT_TRUE(man_->AddFXCallback(new fxtest::RecordingCallback(id, key, 5, 10.0, 0, &fires)));
    std::vector<int32_t> order;
    for (CNamedObject *node = Effet("pair")->Callbacks.GetHead(); node; node = node->next)
        order.push_back(node->id);
    EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 1, 3}));

    // A callback of an id whose descriptor is not loaded stays the caller's.
    fxtest::RecordingCallback stray(9, 1, 7, 1.0, 0, &fires);
    // The refused callback lives on the stack, so the manager must not keep or delete it.
    EXPECT_FALSE(man_->AddFXCallback(&stray));
    EXPECT_TRUE(man_->RemoveFXCallback(4, 5));
    EXPECT_FALSE(man_->RemoveFXCallback(4, 5));
    EXPECT_EQ(Effet("pair")->Callbacks.GetCount(), 3);
}

TEST_F(FXManTest, ACallbackAtTwoAndAHalfSecondsFiresOnTheFirstUpdatePastIt) {
    ASSERT_TRUE(man_->LoadFXAtBox(5, nullptr, 0));
    int32_t fires = 0;
    auto *callback = new fxtest::RecordingCallback(1, 0, 5, 2.5, 42, &fires);
    ASSERT_TRUE(man_->AddFXCallback(callback));
    ASSERT_TRUE(man_->StartFX(5));
    // Five steps of 0.5 give exactly 2.5, which is not yet past the threshold; the sixth reaches
    // 3.0 and fires. The count is kept outside the callback because firing destroys it.
    for (int k = 0; k < 5; ++k)
        man_->Update(0.5);
    EXPECT_DOUBLE_EQ(FirstPart(5)->ElapsedTime, 2.5);
    EXPECT_EQ(fires, 0);
    man_->Update(0.5);
    EXPECT_EQ(fires, 1);
    // Fired once, then gone.
    EXPECT_EQ(Effet("pair")->Callbacks.GetCount(), 0);
}

TEST_F(FXManTest, WithoutADescriptorTheObjectHoldsOnlyItsClass) {
    const std::string text = SaveEng([&] { EXPECT_TRUE(man_->Save()); });
    // The class key padded to 11 characters, and nothing else in the object.
    EXPECT_NE(text.find("    {\r\n        Class      \t\t\"CFXMan\"\r\n    }\r\n"), std::string::npos)
        << text;
}

TEST_F(FXManTest, TheRestoreSkipsTheRecordsOfDescriptorsNotLoaded) {
    ASSERT_TRUE(man_->LoadFXAtBox(7, nullptr, 0));
    ASSERT_TRUE(man_->LoadFXAtBox(5, nullptr, 0));
    ASSERT_TRUE(man_->StartFX(7));
    ASSERT_TRUE(man_->StartFX(5));
    man_->Update(0.5);
    man_->Update(0.25);
    const std::string text = SaveEng([&] { EXPECT_TRUE(man_->Save()); });
    // Both records have to be in the save, otherwise the restore below would have nothing to skip.
    ASSERT_NE(text.find("\"other\""), std::string::npos) << text;
    ASSERT_NE(text.find("\"pair\""), std::string::npos) << text;

    // Only "pair" is loaded again, not started; "other" is not loaded.
    man_ = std::make_unique<CFXMan>(nullptr, "Effects\\");
    man_->RegisterFX(5, "pair", 0, 100);
    man_->RegisterFX(7, "other", 0, 100);
    ASSERT_TRUE(man_->LoadFXAtBox(5, nullptr, 0));
    // Not finished before the restore, so the finished state checked afterwards can only come from
    // the record.
    ASSERT_FALSE(man_->IsFXDone(5));
    ASSERT_TRUE(OpenSaveArchive("Saves\\", 0, 7, 'C', false));
    ASSERT_TRUE(SaveSeekSection("Eng", false));
    EXPECT_TRUE(man_->Restore());
    // Played already: it counts as finished and is not started again.
    EXPECT_TRUE(FirstPart(5)->WasStarted);
    EXPECT_FALSE(FirstPart(5)->Active);
    EXPECT_TRUE(man_->IsFXDone(5));
    EXPECT_EQ(man_->Effets.GetCount(), 1);
    EXPECT_FALSE(man_->IsFXLoaded(7));
}

} // namespace
