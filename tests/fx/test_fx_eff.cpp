// Effect descriptor files: the part lines and character lines of ".eff" files, the folders of
// "fxauto.cfg", and tables shared between lines naming one script.
#include "fx_effet_fixture.h"

namespace {

using fxtest::EffetFolder;

// Checks how effect descriptors are read and how instances are created from them. A test writes
// files into the fixture's folder, loads a descriptor into part or character records, and may then
// create instances, which bring in the scripts and models those records name. Loading has to come
// first, since the instances are built from the records. Failures show as a false answer and as
// text in the message log.
struct PartLineCase {
    const char *name;
    const char *line; // after the three names
    // 1 keeps the depth test on, 0 turns it off.
    uint8_t zbuffer;
    const char *frame;
    const char *sound;
    // 100 when the line gives no volume.
    int32_t volume;
    // 1 for the word 1 alone; another number such as 2 counts as no loop.
    uint8_t loop;
};

// The word nozbuffer is taken out wherever it stands, in either case, and the words left are read
// in order as frame, sound, volume and loop. So "fire NOZBUFFER whoosh 7" gives frame fire, sound
// whoosh and volume 7.
const PartLineCase kPartLines[] = {
    {"NozbufferAloneTurnsTheDepthTestOff", "nozbuffer", 0, "", "", 100, 0},
    {"FrameSoundAndVolumeGiveThatVolumeWithoutLoop", "fire whoosh 50", 1, "fire", "whoosh", 50, 0},
    {"LoopOneLoops", "fire whoosh 50 1", 1, "fire", "whoosh", 50, 1},
    {"LoopTwoDoesNotLoop", "fire whoosh 50 2", 1, "fire", "whoosh", 50, 0},
    {"SoundWordAloneKeepsVolumeHundred", "fire whoosh", 1, "fire", "whoosh", 100, 0},
    {"NozbufferAnywhereAmongTheExtras", "fire NOZBUFFER whoosh 7", 0, "fire", "whoosh", 7, 0},
    {"ThreeNamesAloneHaveNoExtras", "", 1, "", "", 100, 0},
};

// The folder fixture is already a test class, so the parameter comes from the interface class and
// not from a second test base.
class EffPartLine : public EffetFolder, public ::testing::WithParamInterface<PartLineCase> {};

TEST_P(EffPartLine, ReadsTheExtrasOfTheLine) {
    const PartLineCase &c = GetParam();
    // The second part line follows directly, so extras read past the end of the line would swallow
    // its words. This matters most in the case without extras, where flame could be taken for a
    // frame.
    Put("Effects/t.eff", std::string("EFFET 1\nAUTONOME\nflame glow glow ") + c.line + "\nflame x_b b\n");
    auto effet = Load("t");
    ASSERT_EQ(effet->Kind, CFXEffet::kAutonome);
    ASSERT_EQ(effet->PartDefs.size(), 2u);
    const CFXPartDef &def = *effet->PartDefs[0];
    EXPECT_EQ(def.Model, "flame");
    EXPECT_EQ(def.PartName, "glow");
    EXPECT_EQ(def.ZBuffer, c.zbuffer);
    EXPECT_EQ(def.Frame, c.frame);
    EXPECT_EQ(def.Sound, c.sound);
    EXPECT_EQ(def.Volume, c.volume);
    EXPECT_EQ(def.Loop, c.loop);
    // The next line is a part of its own.
    EXPECT_EQ(effet->PartDefs[1]->PartName, "x_b");
    EXPECT_EQ(effet->PartDefs[1]->Frame, "");
}

// The first line fills script, sound, volume and loop, so aura cannot belong to it and opens a new
// record. The empty sound and the volume of 100 show that nothing of the first record carries over
// to the second.
TEST_F(EffetFolder, ACharacterFileKeepsTheLastRecordItReads) {
    // A word after a script is its sound: a second record begins after a full first one.
    Put("Effects/aura.eff", "EFFET 1 PERSO\nfirst hum 40 1\naura\n");
    auto effet = Load("aura");
    ASSERT_NE(effet->PersoDef, nullptr);
    EXPECT_EQ(effet->PersoDef->Script, "aura");
    EXPECT_EQ(effet->PersoDef->Sound, "");
    EXPECT_EQ(effet->PersoDef->Volume, 100);
}

INSTANTIATE_TEST_SUITE_P(Lines, EffPartLine, ::testing::ValuesIn(kPartLines),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EffetFolder, ACharacterFileGivesItsScriptAndSound) {
    tools::EffFile file;
    file.kind = "perso";
    file.persos = {{"aura", "hum", 40, 1}};
    PutEff("aura", file);
    auto effet = Load("aura");
    EXPECT_EQ(effet->Kind, CFXEffet::kPerso);
    ASSERT_NE(effet->PersoDef, nullptr);
    EXPECT_EQ(effet->PersoDef->Script, "aura");
    EXPECT_EQ(effet->PersoDef->Sound, "hum");
    EXPECT_EQ(effet->PersoDef->Volume, 40);
    EXPECT_EQ(effet->PersoDef->Loop, 1);
}

TEST_F(EffetFolder, NamesLongerThanFortyNineCharactersAreKeptWhole) {
    // 51 characters, two more than the limit in the test's name, used for each name on the line
    // except the script.
    const std::string longName(51, 'm');
    Put("Effects/t.eff",
        "EFFET 1 AUTONOME\n" + longName + " " + longName + " s " + longName + " " + longName + "\n");
    auto effet = Load("t");
    ASSERT_EQ(effet->PartDefs.size(), 1u);
    EXPECT_EQ(effet->PartDefs[0]->Model, longName);
    EXPECT_EQ(effet->PartDefs[0]->PartName, longName);
    EXPECT_EQ(effet->PartDefs[0]->Frame, longName);
    EXPECT_EQ(effet->PartDefs[0]->Sound, longName);
}

// The caller learns of a missing descriptor from the answer alone, unlike a missing script or
// model, which is logged when an instance is created.
TEST_F(EffetFolder, AMissingFileAnswersFalseWithoutAMessage) {
    CFXEffet effet(nullptr, nullptr, "Effects\\", "nothing");
    EXPECT_FALSE(effet.LoadEff());
    EXPECT_EQ(BoxLog(), "");
}

TEST_F(EffetFolder, TheConfigurationGivesTheFolders) {
    // No descriptor is loaded here: the constructor alone fills the folders, from the
    // configuration of the effect folder it is given. A folder without one, such as the second,
    // leaves them empty.
    CFXEffet effet(nullptr, nullptr, "Effects\\", "none");
    EXPECT_STREQ(effet.MeshFolder.Text(), "Mesh\\");
    EXPECT_STREQ(effet.TextureFolder.Text(), "Mesh\\");
    EXPECT_STREQ(effet.AnimFolder.Text(), "Anim\\");
    EXPECT_TRUE(effet.ScriptFolder.IsEmpty());
    CFXEffet bare(nullptr, nullptr, "Elsewhere\\", "none");
    EXPECT_TRUE(bare.MeshFolder.IsEmpty());
}

TEST_F(EffetFolder, TwoLinesNamingOneScriptShareOneTable) {
    PutScript("glow", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {tools::SesCall("g")}));
    tools::EffFile file;
    // The same script in two spellings, because the sharing must not depend on case.
    file.parts = {{"flame", "a", "glow"}, {"flame", "b", "GLOW"}};
    PutEff("pair", file);
    auto effet = Load("pair");
    ASSERT_TRUE(effet->CreateAutonomes(5, nullptr, 0, 100));
    ASSERT_NE(effet->PartDefs[0]->Table, nullptr);
    EXPECT_EQ(effet->PartDefs[0]->Table, effet->PartDefs[1]->Table);
    // One model: one shared mesh and one library for both parts.
    EXPECT_EQ(effet->SharedMeshes.GetCount(), 1);
    EXPECT_EQ(effet->ModelLibs.GetCount(), 1);
    // A second instance takes the same table again; the descriptor frees it once when it goes.
    ASSERT_TRUE(effet->CreateAutonomes(6, nullptr, 0, 100));
    // One reference for each of the two part records. The instances add none, so the table lasts
    // as long as the descriptor's records.
    EXPECT_EQ(effet->PartDefs[0]->Table.use_count(), 2);
    EXPECT_EQ(effet->InstanceCount, 2);
    // Destroys the descriptor inside the test, so that a table released twice would show up here.
    effet.reset();
}

struct NoRecordCase {
    const char *name;
    const char *text;
};

const NoRecordCase kNoRecord[] = {
    {"OtherKindWord", "EFFET 1\nPARTICULES\nflame glow glow\n"},
    {"PersoWithNothingAfterIt", "EFFET 1\nPERSO\n"},
    {"AutonomeWithoutLines", "EFFET 1\nAUTONOME\n"},
};

class EffNoRecord : public EffetFolder, public ::testing::WithParamInterface<NoRecordCase> {};

// These files load, but they yield no record to build from. Both ways of creating an instance must
// refuse and leave the count at 0.
TEST_P(EffNoRecord, CreatingAnInstanceAnswersFalseWithAWarning) {
    Put("Effects/t.eff", GetParam().text);
    auto effet = Load("t");
    EXPECT_FALSE(effet->CreateAutonomes(5, nullptr, 0, 100));
    EXPECT_FALSE(effet->CreateLinked(5, character_.get(), nullptr, true, 100));
    EXPECT_EQ(effet->InstanceCount, 0);
    EXPECT_NE(BoxLog().find("t.eff ne d"), std::string::npos) << BoxLog();
}

INSTANTIATE_TEST_SUITE_P(Files, EffNoRecord, ::testing::ValuesIn(kNoRecord),
                         [](const auto &info) { return std::string(info.param.name); });

// The instance is refused as a whole: its number stays unknown and no part remains in the list.
TEST_F(EffetFolder, AMissingPartScriptCreatesNoInstance) {
    tools::EffFile file;
    file.parts = {{"flame", "a", "absent"}};
    PutEff("lost", file);
    auto effet = Load("lost");
    EXPECT_FALSE(effet->CreateAutonomes(5, nullptr, 0, 100));
    EXPECT_FALSE(effet->HasInstance(5));
    EXPECT_EQ(effet->AllParts.GetCount(), 0);
    EXPECT_NE(BoxLog().find("Effects\\absent.ses Fichier script introuvable !!"), std::string::npos)
        << BoxLog();
}

TEST_F(EffetFolder, AMissingPartModelCreatesNoInstance) {
    PutScript("glow", fxtest::Script({fxtest::OneSecondGlow("g")}, {"fire"}, {tools::SesCall("g")}));
    tools::EffFile file;
    // The first part is sound and the second names a missing model, so the empty list below shows
    // that a part is not kept when a later one fails.
    file.parts = {{"flame", "a", "glow"}, {"nomodel", "b", "glow"}};
    PutEff("lost", file);
    auto effet = Load("lost");
    EXPECT_FALSE(effet->CreateAutonomes(5, nullptr, 0, 100));
    EXPECT_EQ(effet->AllParts.GetCount(), 0);
    EXPECT_EQ(effet->InstanceCount, 0);
    EXPECT_NE(BoxLog().find("nomodel.db"), std::string::npos) << BoxLog();
}

// A script that exists but does not parse is treated more mildly than a missing one: the instance
// is created, and its part simply has no slots to play.
TEST_F(EffetFolder, AScriptThatDoesNotParseLeavesThePartAnEmptyTable) {
    Put("Effects/broken.ses", "TRANSPARENCY a b g { NbKeys = 1 }\nmain : x fire { g( ; }\n");
    tools::EffFile file;
    file.parts = {{"flame", "a", "broken"}};
    PutEff("broken", file);
    auto effet = Load("broken");
    ASSERT_TRUE(effet->CreateAutonomes(5, nullptr, 0, 100));
    EXPECT_TRUE(effet->Autonomes[0].Parts[0]->Slots.empty());
}

} // namespace
