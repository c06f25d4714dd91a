/*
 * Checks two loaders of game data by writing small texts into a temporary data root and reading
 * them back: the entity script reader and the list of automaton event names. Entity tests load a
 * whole script through the fixture, then query the reader's sections and records, either directly
 * or through its argument, VFX and sound helpers. Malformed input is covered by parameterised
 * tests that compare the full text of the fatal error. The entity fixture also resets the global
 * 3D sound switch, because the sound helpers choose their keywords by it.
 */
#include "entities/auto_events.h"
#include "entities/entity_script.h"

#include "media/sound_flags.h"
#include "support/test_support.h"
#include "tools/entity_cfg_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using test_support::DataRootFolder;

// Runs the action and returns the text of the std::domain_error it throws, which is how a fatal
// error shows up in these tests. Any other exception passes through and fails the test. When
// nothing is thrown, the fixed text makes the comparison fail with a readable message.
std::string FatalText(const std::function<void()> &action) {
    try {
        action();
    } catch (const std::domain_error &e) {
        return e.what();
    }
    return "(no error)";
}

class EntityScriptTest : public ::testing::Test {
protected:
    // The switch is a global, so it is cleared on both sides of each test. Otherwise a test that
    // sets it to 1 would change which sound lines later tests count.
    void SetUp() override { Sound3DSoftware = 0; }
    void TearDown() override { Sound3DSoftware = 0; }

    // Loads the text as Entite.cfg from the only data root.
    bool Load(const std::string &text) {
        // A further Load in the same test rewrites the file and replaces the reader, so take
        // record pointers again after each call.
        root_.Put("Entite.cfg", text);
        reader_ = std::make_unique<CEntityScriptReader>("Entite.cfg");
        return reader_->Load();
    }

    // Declared before the reader so that it is destroyed after it: the folder outlives whatever
    // reads from it.
    DataRootFolder root_{"tbo_entscript"};
    std::unique_ptr<CEntityScriptReader> reader_;
};

// Builds a script with exactly one record in each section the first test counts. The type's id 20
// and the definition's id 400 differ on purpose, so a lookup in the wrong section finds nothing.
tools::EntityCfg SmallCfg() {
    tools::EntityCfg cfg;
    cfg.mesh = "Mesh\\";
    cfg.automaton = "Auto\\";
    cfg.unit = 12;
    cfg.families.push_back({"Humain", 3, "humain", {}});
    tools::EntityCfgType type;
    type.name = "Garde";
    type.id = 20;
    type.family = "Humain";
    type.taille = 110;
    type.radius = 450;
    cfg.types.push_back(type);
    tools::EntityCfgDefinition def;
    def.name = "Garde1";
    def.id = 400;
    def.type = "Garde";
    def.alter = 401;
    cfg.definitions.push_back(def);
    cfg.effects.push_back({"Feu", 9, 2, 75});
    return cfg;
}

TEST_F(EntityScriptTest, RecordsGoToTheirSectionsInFileOrder) {
    ASSERT_TRUE(Load(tools::EntityCfgText(SmallCfg())));
    EXPECT_EQ(reader_->sections[ES_PATH].GetCount(), 1);
    EXPECT_EQ(reader_->sections[ES_CONFIG].GetCount(), 1);
    EXPECT_EQ(reader_->sections[ES_SQUELETTE].GetCount(), 1);
    EXPECT_EQ(reader_->sections[ES_TYPE].GetCount(), 1);
    // This count is asserted, not just expected, because the head record is dereferenced below.
    ASSERT_EQ(reader_->sections[ES_ENTITE].GetCount(), 1);
    EXPECT_EQ(reader_->sections[ES_VFX].GetCount(), 1);
    // The record keeps the whole bracket text as its name.
    EXPECT_STREQ(reader_->sections[ES_ENTITE].GetHead()->GetName(), "Entite 400");
}

TEST_F(EntityScriptTest, SectionIsTheFirstNameTheBracketTextBeginsWithIgnoringCase) {
    // Matching is by prefix: "types of guards" lands in the type section, "vfxBig" in VFX and
    // "pathological" in the path section. Blanks after the opening bracket are dropped from the
    // stored name, while the rest of the text stays as written.
    ASSERT_TRUE(Load("SCRIPT_ENTITE\n"
                     "[  types of guards]\n"
                     "[ENTITE 12]\n"
                     "[vfxBig]\n"
                     "[pathological]\n"
                     "[End]\n"));
    EXPECT_EQ(reader_->sections[ES_TYPE].GetCount(), 1);
    EXPECT_STREQ(reader_->sections[ES_TYPE].GetHead()->GetName(), "types of guards");
    EXPECT_EQ(reader_->sections[ES_ENTITE].GetCount(), 1);
    EXPECT_EQ(reader_->sections[ES_VFX].GetCount(), 1);
    EXPECT_EQ(reader_->sections[ES_PATH].GetCount(), 1);
}

TEST_F(EntityScriptTest, RecordsAreFoundByIndexAndById) {
    ASSERT_TRUE(Load(tools::EntityCfgText(SmallCfg())));
    CStr name;
    int32_t id = 0;
    CEntityScriptRecord *type = reader_->GetRecord(0, ES_TYPE, name, id);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(name.Text(), "Garde");
    EXPECT_EQ(id, 20);
    // The lookup by id must give the same record object as the lookup by index, and it searches
    // only the section it is given.
    EXPECT_EQ(reader_->FindRecordById(ES_TYPE, 20), type);
    EXPECT_EQ(reader_->FindRecordById(ES_TYPE, 21), nullptr);
    EXPECT_EQ(reader_->FindRecordById(ES_ENTITE, 20), nullptr);
    // Past the last record: null, empty name, id -1.
    EXPECT_EQ(reader_->GetRecord(1, ES_TYPE, name, id), nullptr);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(id, -1);
}

TEST_F(EntityScriptTest, RecordWithoutNomOrIdIsNotGiven) {
    ASSERT_TRUE(Load("SCRIPT_ENTITE\n"
                     "[Type]\n"
                     "ID 4\n"
                     "[Type]\n"
                     "Nom \"SansId\"\n"
                     "[END]\n"));
    CStr name;
    int32_t id = 0;
    // The outputs are filled even when the result is null: here the id 4 was found but no name.
    // Callers must therefore test the returned pointer, not the name or id.
    EXPECT_EQ(reader_->GetRecord(0, ES_TYPE, name, id), nullptr);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(id, 4);
    EXPECT_EQ(reader_->GetRecord(1, ES_TYPE, name, id), nullptr);
    EXPECT_STREQ(name.Text(), "SansId");
    EXPECT_EQ(id, -1);
    // A record without an ID line has id 0.
    EXPECT_EQ(reader_->sections[ES_TYPE].GetAt(1)->id, 0);
}

TEST_F(EntityScriptTest, RecordIdIsTheLastIdLineAndGetRecordGivesTheFirst) {
    ASSERT_TRUE(Load("SCRIPT_ENTITE\n"
                     "[Squelette]\n"
                     "Nom \"A\"\n"
                     "ID 5\n"
                     "ID 6\n"
                     "[END]\n"));
    CStr name;
    int32_t id = 0;
    // GetRecord reads the first ID line, giving 5, while the record's own id field holds the last
    // one, 6. FindRecordById goes by the field, so 6 finds this record.
    CEntityScriptRecord *record = reader_->GetRecord(0, ES_SQUELETTE, name, id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(id, 5);
    EXPECT_EQ(record->id, 6);
    EXPECT_EQ(reader_->FindRecordById(ES_SQUELETTE, 6), record);
}

TEST_F(EntityScriptTest, ArgumentsByLineAndPositionWithMissingLinesGivingMinusOneOrEmpty) {
    ASSERT_TRUE(Load("SCRIPT_ENTITE\n"
                     "[Type]\n"
                     "Nom \"T\"   // a comment\n"
                     "ID 1\n"
                     "Anim \"first\"\n"
                     "Anim \"second\"\n"
                     "Taille 120\n"
                     "StatSound 7 \"marche\" \"pas.wav\" 80 50 3\n"
                     "[END]\n"));
    auto *record = static_cast<CEntityScriptRecord *>(reader_->sections[ES_TYPE].GetHead());
    CStr text;
    EXPECT_TRUE(record->GetStringArg(EK_ANIM, text, 1, 0));
    EXPECT_STREQ(text.Text(), "second");
    EXPECT_TRUE(CEntityScriptReader::GetStringArg(record, EK_NOM, text, 0, 0));
    EXPECT_STREQ(text.Text(), "T");
    EXPECT_FALSE(CEntityScriptReader::GetStringArg(record, EK_ANIM, text, 2, 0));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(CEntityScriptReader::GetStringArg(record, EK_ICON, text, 0, 0));

    int32_t number = 0;
    EXPECT_TRUE(CEntityScriptReader::GetUIntArg(record, EK_TAILLE, number, 0, 0));
    EXPECT_EQ(number, 120);
    // Positions on the StatSound line count numbers and texts together: 0 is 7, 1 is "marche", 2
    // is "pas.wav", 3 is 80, 4 is 50 and 5 is 3.
    EXPECT_TRUE(CEntityScriptReader::GetUIntArg(record, EK_STATSOUND, number, 0, 5));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(CEntityScriptReader::GetStringArg(record, EK_STATSOUND, text, 0, 2));
    EXPECT_STREQ(text.Text(), "pas.wav");
    EXPECT_FALSE(CEntityScriptReader::GetUIntArg(record, EK_RADIUS, number, 0, 0));
    EXPECT_EQ(number, -1);
    // A text position asked for as a number, or an argument past the line's end, is missing.
    EXPECT_FALSE(CEntityScriptReader::GetUIntArg(record, EK_STATSOUND, number, 0, 1));
    EXPECT_EQ(number, -1);
    EXPECT_FALSE(CEntityScriptReader::GetUIntArg(record, EK_TAILLE, number, 0, 1));
    EXPECT_FALSE(CEntityScriptReader::GetUIntArg(nullptr, EK_TAILLE, number, 0, 0));
}

// A wrong or absent header and a missing file make Load return false. Only faults after a valid
// header are fatal, so an exception here would fail the test.
TEST_F(EntityScriptTest, FileWithoutTheHeaderOrMissingIsRefusedQuietly) {
    EXPECT_FALSE(Load("SCRIPT_DECOR\n[END]\n"));
    EXPECT_FALSE(Load("// only a comment\n"));
    CEntityScriptReader missing("Nowhere.cfg");
    EXPECT_FALSE(missing.Load());
}

TEST_F(EntityScriptTest, EachEndSpellingEndsTheParseAndIgnoresWhatFollows) {
    // The line after the end record would be a syntax error if it were parsed, so a true result
    // proves that reading stopped. Other mixtures of case, such as "eNd", are refused in the
    // syntax cases below.
    for (const char *end : {"end", "END", "End", "  END"}) {
        SCOPED_TRACE(end);
        EXPECT_TRUE(Load(std::string("SCRIPT_ENTITE\n[Type]\nNom \"A\"\n[") + end +
                         "]\nthis is not a keyword line\n"));
        EXPECT_EQ(reader_->sections[ES_TYPE].GetCount(), 1);
    }
}

// One malformed script. The name becomes part of the test's name, so it must be unique and hold
// only letters, digits or underscores.
struct SyntaxCase {
    const char *name;
    const char *text;
    uint32_t line;
};

class EntityScriptSyntax : public EntityScriptTest, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(EntityScriptSyntax, IsFatalWithTheLineNumber) {
    // Load's result is ignored because the call is expected to throw before returning.
    const std::string message = FatalText([&] { Load(GetParam().text); });
    EXPECT_EQ(message,
              "Script entites,\n\n[ligne " + std::to_string(GetParam().line) + "]: Erreur de syntaxe.");
}

// Each script has a valid header, so the fault lies in what follows. In MissingArgument the
// GlobSound line stops after three arguments, whereas GetGlobSound reads five values.
INSTANTIATE_TEST_SUITE_P(
    Faults, EntityScriptSyntax,
    ::testing::Values(SyntaxCase{"UnknownSection", "SCRIPT_ENTITE\n[Type]\n[Objet]\n[END]\n", 3},
                      SyntaxCase{"MixedCaseEnd", "SCRIPT_ENTITE\n[Type]\n[eNd]\n", 3},
                      SyntaxCase{"KeywordBeforeAnyRecord", "SCRIPT_ENTITE\n\nNom \"A\"\n[END]\n", 3},
                      SyntaxCase{"NoClosingBracket", "SCRIPT_ENTITE\n[Type\n[END]\n", 2},
                      SyntaxCase{"EmptyBracket", "SCRIPT_ENTITE\n[Type]\n[ ]\n[END]\n", 3},
                      SyntaxCase{"UnknownKeyword", "SCRIPT_ENTITE\n[Type]\nCouleur 3\n[END]\n", 3},
                      SyntaxCase{"UnquotedText", "SCRIPT_ENTITE\n[Type]\nNom Garde\n[END]\n", 3},
                      SyntaxCase{"MissingArgument", "SCRIPT_ENTITE\n[Type]\nGlobSound 1 \"a\" 3\n[END]\n", 3},
                      SyntaxCase{"NoEndLine", "SCRIPT_ENTITE\n[Type]\nID 3\n", 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EntityScriptTest, VfxRecordGivesSizeMinusOneWithoutTailleAndFailsWithoutFlags) {
    ASSERT_TRUE(Load("SCRIPT_ENTITE\n"
                     "[VFX]\nNom \"Feu\"\nID 9\nFlags 2\n"
                     "[VFX]\nNom \"Eau\"\nID 10\nTaille 40\n"
                     "[VFX]\nNom \"Air\"\nID 11\nFlags 1\nTaille 60\n"
                     "[END]\n"));
    CStr name;
    int32_t id = 0, flags = 0, size = 0;
    // Flags is required and Taille is optional. Record 0 has no Taille and gives size -1, record 1
    // has no Flags and fails, and index 3 is past the last record and fails too.
    ASSERT_TRUE(reader_->GetVFXRecord(0, name, id, flags, size));
    EXPECT_STREQ(name.Text(), "Feu");
    EXPECT_EQ(id, 9);
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(size, -1);
    EXPECT_FALSE(reader_->GetVFXRecord(1, name, id, flags, size));
    ASSERT_TRUE(reader_->GetVFXRecord(2, name, id, flags, size));
    EXPECT_EQ(size, 60);
    EXPECT_FALSE(reader_->GetVFXRecord(3, name, id, flags, size));
}

// One type with sounds of two kinds, 0 and 4. Kind 0 has two plain lines and one flagged true,
// which is read only while 3D sound is emulated; kind 4 has one plain line, whose final two values
// are the start and loop settings.
tools::EntityCfg SoundCfg() {
    tools::EntityCfg cfg;
    tools::EntityCfgType type;
    type.name = "Chien";
    type.id = 2;
    type.sounds.push_back({0, false, 1, "", "aboie.wav", 90, 40, 12});
    type.sounds.push_back({0, false, 2, "", "grogne.wav", 80, 30, 5});
    type.sounds.push_back({0, true, 3, "", "aboie_e.wav", 70, 20, 4});
    type.sounds.push_back({4, false, 5, "court", "pas.wav", 60, 100, 0, 1, 1});
    cfg.types.push_back(type);
    return cfg;
}

TEST_F(EntityScriptTest, SoundLinesAreCountedAndReadByKind) {
    ASSERT_TRUE(Load(tools::EntityCfgText(SoundCfg())));
    // The arguments are the section, the sound kind and the record's index in that section.
    EXPECT_EQ(reader_->CountSoundLines(ES_TYPE, 0, 0), 2);
    EXPECT_EQ(reader_->CountSoundLines(ES_TYPE, 4, 0), 1);
    EXPECT_EQ(reader_->CountSoundLines(ES_TYPE, 2, 0), 0);
    EXPECT_EQ(reader_->CountSoundLines(ES_TYPE, 0, 1), 0);      // no such record
    EXPECT_EQ(reader_->CountSoundLines(ES_VFX, 0, 0), 0);       // not a sound section
    EXPECT_EQ(reader_->CountSoundLines(ES_SQUELETTE, 0, 0), 0); // no families

    auto *record = static_cast<CEntityScriptRecord *>(reader_->sections[ES_TYPE].GetHead());
    int32_t voice = 0, volume = 0, probability = 0, period = 0, atStart = 0, loop = 0;
    CStr sound, state;
    // Index 1 counts only plain GlobSound lines, so it gives "grogne.wav", the second of them.
    EXPECT_TRUE(CEntityScriptReader::GetGlobSound(record, 1, voice, sound, volume, probability, period));
    EXPECT_EQ(voice, 2);
    EXPECT_STREQ(sound.Text(), "grogne.wav");
    EXPECT_EQ(volume, 80);
    EXPECT_EQ(probability, 30);
    EXPECT_EQ(period, 5);
    EXPECT_TRUE(CEntityScriptReader::GetSyncSound(record, 0, voice, state, sound, volume, probability,
                                                  atStart, loop));
    EXPECT_EQ(voice, 5);
    EXPECT_STREQ(state.Text(), "court");
    EXPECT_STREQ(sound.Text(), "pas.wav");
    EXPECT_EQ(atStart, 1);
    EXPECT_EQ(loop, 1);
    // A line that is not there: numbers -1, texts empty, still true.
    EXPECT_TRUE(
        CEntityScriptReader::GetStatSound(record, 0, voice, state, sound, volume, probability, period));
    // Since the call returns true even for an absent line, the voice of -1 or a prior count is
    // what tells the caller that nothing was there.
    EXPECT_EQ(voice, -1);
    EXPECT_TRUE(sound.IsEmpty());
    EXPECT_EQ(period, -1);
}

TEST_F(EntityScriptTest, EmulatedThreeDSoundCountsAndReadsTheUnderscoreEKeywords) {
    ASSERT_TRUE(Load(tools::EntityCfgText(SoundCfg())));
    // Set after loading on purpose: the parse keeps both variants, and the switch is consulted on
    // each query. Kind 4 then counts 0, as there is no fallback to the plain lines.
    Sound3DSoftware = 1;
    EXPECT_EQ(reader_->CountSoundLines(ES_TYPE, 0, 0), 1);
    EXPECT_EQ(reader_->CountSoundLines(ES_TYPE, 4, 0), 0);
    auto *record = static_cast<CEntityScriptRecord *>(reader_->sections[ES_TYPE].GetHead());
    int32_t voice = 0, volume = 0, probability = 0, period = 0;
    CStr sound;
    CEntityScriptReader::GetGlobSound(record, 0, voice, sound, volume, probability, period);
    EXPECT_EQ(voice, 3);
    EXPECT_STREQ(sound.Text(), "aboie_e.wav");
}

// The automaton event names.

class AutoEventsTest : public ::testing::Test {
protected:
    DataRootFolder root_{"tbo_autoevents"};
};

TEST_F(AutoEventsTest, NamesTakeTheirPositionAsCodeUpToTag) {
    // Codes start at 0, so "Ouvre" gets 1 and "ouvre" gets 3. "Apres" stands behind the generated
    // text, and its absence from the list shows that reading stops at the closing tag.
    root_.Put("events.txt", tools::AutoEventText({"Marche", "Ouvre", "Ferme", "ouvre"}) + "\"Apres\"\r\n");
    CAutoEventList events("events.txt");
    ASSERT_EQ(events.GetCount(), 4);
    EXPECT_STREQ(events.GetAt(2)->GetName(), "Ferme");
    EXPECT_EQ(events.GetAt(2)->id, 2);
    // Duplicate names are kept; the lookup by name finds the first, ignoring case.
    EXPECT_EQ(events.FindByName("OUVRE", nullptr, true, true)->id, 1);
    EXPECT_EQ(events.FindByName("Apres", nullptr, true, true), nullptr);
}

TEST_F(AutoEventsTest, BlanksAroundQuotesAndEmptyLinesAreSkippedBlanksInsideKept) {
    // Blank lines use up no code, but empty names do: " pas lent " gets 0, the lone quote 1 and
    // the empty pair 2. The list also ends without a closing tag, at the end of the file.
    root_.Put("events.txt", "\r\n  \"#EVENT\"  \n\n\t\" pas lent \"\n\"\n\"\"\n");
    CAutoEventList events("events.txt");
    ASSERT_EQ(events.GetCount(), 3);
    EXPECT_STREQ(events.GetAt(0)->GetName(), " pas lent ");
    EXPECT_STREQ(events.GetAt(1)->GetName(), ""); // a lone quote
    EXPECT_STREQ(events.GetAt(2)->GetName(), "");
    EXPECT_EQ(events.GetAt(2)->id, 2);
}

TEST_F(AutoEventsTest, OnlyTheEventLineGivesAnEmptyList) {
    root_.Put("events.txt", "\"#EVENT\"");
    CAutoEventList events("events.txt");
    EXPECT_EQ(events.GetCount(), 0);
}

// One faulty event file with the exact message expected. As above, the name becomes part of the
// test's name.
struct EventFault {
    const char *name;
    const char *text; // null: no file
    const char *message;
};

class AutoEventsFault : public AutoEventsTest, public ::testing::WithParamInterface<EventFault> {};

TEST_P(AutoEventsFault, IsFatal) {
    if (GetParam().text)
        root_.Put("events.txt", GetParam().text);
    // The constructor itself reads the file, so creating the list is enough to raise the error.
    EXPECT_EQ(FatalText([] { CAutoEventList events("events.txt"); }), GetParam().message);
}

// Each names the file.
constexpr const char *kMissing = "Script \xE9v\xE9nements automate (events.txt):\nfichier introuvable...";
// The escapes are single bytes for the accented letter, not UTF-8. A hex escape swallows every hex
// digit after it, so it works here only because "v" and "n" are not hex digits.
constexpr const char *kSyntax = "Script \xE9v\xE9nements automate (events.txt):\nerreur de syntaxe...";

// Unlike section names in the entity script, the header must match in case as well as carry its
// quotes. A name with only an opening quote is fatal, although a quote alone on its line is
// accepted as an empty name.
INSTANTIATE_TEST_SUITE_P(Faults, AutoEventsFault,
                         ::testing::Values(EventFault{"MissingFile", nullptr, kMissing},
                                           EventFault{"EmptyFile", "", kSyntax},
                                           EventFault{"UnquotedHeader", "#EVENT\n\"a\"\n", kSyntax},
                                           EventFault{"HeaderInAnotherCase", "\"#event\"\n\"a\"\n", kSyntax},
                                           EventFault{"UnquotedName", "\"#EVENT\"\n\"a\"\nb\n", kSyntax},
                                           EventFault{"HalfQuotedName", "\"#EVENT\"\n\"a\n", kSyntax}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
