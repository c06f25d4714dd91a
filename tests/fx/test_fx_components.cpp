// Effect components: the texture sequence's step table, cells, random starts and offsets, the
// colour variation's keys, colours and blend words, inert components, and played copies.
#include "fx_fixture.h"

#include "framework/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

using namespace fxtest;
using tools::SesComponent;
using tools::SesKey;
using tools::SesParam;
using tools::SesScript;

// Checks effect components from script text to what they write into an owner's material slots. A
// test builds a script in memory, reads it into a reader that holds the declared components, and
// then looks at the declaration itself or plays a copy bound to a part or a character. Update
// moves a copy by elapsed seconds, or by the owner's animation time when the owner is animated,
// and the tests then read its cell, colour and Started and Finished flags. The owner must outlive
// the copies that write to it.
SesScript OneComponent(const SesComponent &component) {
    SesScript script;
    script.components.push_back(component);
    return script;
}

// The name must be declared in the script that was read. The component type is checked before the
// downcast, and the reference points at the declaration the reader holds, not at a played copy, so
// changes made through it alter the declaration.
CFXTextureSequence &Sequence(const CObjetEffets &reader, const std::string &name = "seq") {
    CFXComponent *component = Declared(reader, name);
    EXPECT_NE(component, nullptr);
    EXPECT_EQ(component->ComponentType(), kFXTextureSequence);
    return static_cast<CFXTextureSequence &>(*component);
}

// Steps per cell.

struct StepsCase {
    int32_t duree;
    int32_t textures;
    // Expected steps for each cell in order; they add up to duree, and a cell may get 0.
    std::vector<int32_t> steps;
};

class StepsPerCell : public ::testing::TestWithParam<StepsCase> {};

// Each cell ends at the whole part of its running total of duree / textures. For 10 steps over 3
// cells the totals are 3.33, 6.67 and 10, so the cells get 3, 3 and 4. For 3 steps over 7 cells
// the total passes a whole number at cells 2, 4 and 6, and the others get none.
TEST_P(StepsPerCell, TheFractionalStepsAddUpOnTheLaterCellsAndTheTableListsEachCellInTurn) {
    const StepsCase &c = GetParam();
    auto reader = Read(OneComponent(tools::SesMapping("seq", c.textures, c.duree)));
    CFXTextureSequence &sequence = Sequence(*reader);
    EXPECT_EQ(sequence.StepsPerTexture, c.steps);
    std::vector<int32_t> table;
    // Lists each cell index as often as it has steps: {3, 4} becomes 0 0 0 1 1 1 1. A cell with 0
    // steps does not appear in the table.
    for (size_t cell = 0; cell < c.steps.size(); ++cell)
        table.insert(table.end(), static_cast<size_t>(c.steps[cell]), static_cast<int32_t>(cell));
    EXPECT_EQ(sequence.StepTable, table);
    EXPECT_FALSE(sequence.IsInert());
}

INSTANTIATE_TEST_SUITE_P(Table, StepsPerCell,
                         ::testing::Values(StepsCase{7, 2, {3, 4}}, StepsCase{12, 3, {4, 4, 4}},
                                           StepsCase{10, 3, {3, 3, 4}},
                                           StepsCase{3, 7, {0, 0, 1, 0, 1, 0, 1}}));

// Inert components: nothing sound to play.

struct InertCase {
    // Also becomes the test's name, so two cases must not have the same text.
    const char *what;
    SesComponent component;
};

// Replaces the whole parameter list, which allows lists that contradict themselves, such as three
// keys announced and two given.
SesComponent WithParams(SesComponent component, std::vector<SesParam> params) {
    component.params = std::move(params);
    return component;
}

// Each case spoils one thing in a component that would otherwise play, so a failure points at a
// single check. All are named c, the name the test looks up.
std::vector<InertCase> InertCases() {
    const SesComponent mapping = tools::SesMapping("c", 2, 7);
    // Copies the sound mapping and overwrites the value of the named parameter, leaving the order
    // of the parameters as it was. A key that matches nothing would return a component that still
    // plays.
    auto replaced = [&](const std::string &key, int32_t value) {
        SesComponent c = mapping;
        for (SesParam &p : c.params)
            if (p.key == key)
                p.numbers = {value};
        return c;
    };
    SesComponent dureeFirst = mapping;
    // Rotating through reverse iterators by one moves the last parameter, Duree, to the front and
    // keeps the others in order. The step table needs the texture count first, so the order alone
    // makes this component inert.
    std::rotate(dureeFirst.params.rbegin(), dureeFirst.params.rbegin() + 1, dureeFirst.params.rend());
    SesComponent randomAnim = mapping;
    // Asks for a random sequence while no NumberOfSequences is given, so there is nothing to
    // choose from.
    randomAnim.params.push_back({"RandomAnim", {}, "true"});
    return {
        {"duree before the texture count", dureeFirst},
        {"no textures", replaced("NumberOfTextures", 0)},
        {"no steps", replaced("Duree", 0)},
        {"cells of width 0", replaced("SizeTextureX", 0)},
        {"a sheet of height 0", replaced("SizeY", 0)},
        {"a sheet narrower than a cell", replaced("SizeX", 8)},
        {"too many textures", replaced("NumberOfTextures", 100000)},
        {"random sequences without sequences", randomAnim},
        {"no keys", tools::SesTransparency("c", "additive", "LINEAR", {})},
        {"keys ending at time 0",
         tools::SesTransparency("c", "additive", "LINEAR", {{0, 9, 9, 9}, {0, 1, 1, 1}})},
        {"keys not all given",
         WithParams(tools::SesTransparency("c", "additive", "LINEAR", {}),
                    {{"NbKeys", {3}, ""}, {"Degree0", {1, 2, 3}, ""}, {"Degree9", {1, 2, 3}, ""}})},
    };
}

class InertComponent : public ::testing::TestWithParam<InertCase> {};

// Plays one copy for a part and one for a character on the same owner, because the two kinds end
// their cycles differently. Neither may write to the slot.
TEST_P(InertComponent, NeverWritesAndReportsFinishedAtItsFirstUpdate) {
    const InertCase &c = GetParam();
    DebugCapture debug;
    auto reader = Read(OneComponent(c.component));
    CFXComponent *declared = Declared(*reader, "c");
    ASSERT_NE(declared, nullptr);
    EXPECT_TRUE(declared->IsInert());
    auto owner = Owner(1);
    // An arbitrary marker: if it is still there at the end, neither copy wrote a blend word, not
    // even the plain one a character's slot gets when its cycle ends.
    owner->partMaterials[0].blendWord = 0x1234;
    std::vector<std::unique_ptr<CFXComponent>> copies;
    copies.push_back(PartCopy(*reader, "c", owner.get()));
    copies.push_back(CharacterCopy(*reader, "c", owner.get()));
    for (auto &copy : copies) {
        CFXNode call(CFXNode::kCall, 0);
        call.Target = copy.get();
        // The call node must answer true at once; otherwise a sequence would wait for a component
        // that has nothing to play.
        EXPECT_TRUE(call.Evaluate(CFXNode::kInSequence, 0, 0, nullptr, 0, 0.1, true));
        EXPECT_EQ(copy->Finished, 1);
        EXPECT_EQ(copy->Started, 0);
        // Starting from 1 shows that GetOffset really stores 0 and does not just leave its
        // arguments alone.
        float u = 1.0f, v = 1.0f;
        copy->GetOffset(u, v);
        EXPECT_EQ(u, 0.0f);
        EXPECT_EQ(v, 0.0f);
    }
    EXPECT_EQ(owner->partMaterials[0].blendWord, 0x1234u);
}

INSTANTIATE_TEST_SUITE_P(Cases, InertComponent, ::testing::ValuesIn(InertCases()),
                         [](const ::testing::TestParamInfo<InertCase> &info) {
                             // Google Test accepts only letters, digits and underscores in a
                             // parameterised name, so spaces are replaced. The cast to unsigned
                             // char is needed because isalnum is undefined for negative values.
                             std::string name = info.param.what;
                             for (char &ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Parameters take effect in the order they are written. A Duree that comes before the texture
// count is dropped and not kept for later, so it stays 0 and no table is built.
TEST(FXComponentParameters, DureeBeforeTheTextureCountIsIgnoredWithAWarning) {
    DebugCapture debug;
    SesComponent c = tools::SesMapping("seq", 2, 7);
    std::rotate(c.params.rbegin(), c.params.rbegin() + 1, c.params.rend());
    auto reader = Read(OneComponent(c));
    EXPECT_EQ(Sequence(*reader).Duree, 0);
    EXPECT_TRUE(Sequence(*reader).StepTable.empty());
    EXPECT_NE(DebugCapture::Text().find("Duree before NumberOfTextures"), std::string::npos);
}

// Sequence numbers start at 0, so with 2 sequences the valid ones are 0 and 1, and SequenceEnd2 is
// already one too far. Sequence 0 is never given and keeps its zeros. The lower-case sequenceend1
// checks that parameter names match whatever their case.
TEST(FXComponentParameters, SequenceIndicesOutsideTheSequencesAreIgnoredWithAWarning) {
    DebugCapture debug;
    SesComponent c = tools::SesMapping("seq", 4, 8);
    c.params.push_back({"NumberOfSequences", {2}, ""});
    c.params.push_back({"SequenceBegin1", {2}, ""});
    c.params.push_back({"sequenceend1", {3}, ""});
    c.params.push_back({"SequenceBegin7", {1}, ""});
    c.params.push_back({"SequenceEnd2", {1}, ""});
    auto reader = Read(OneComponent(c));
    const CFXTextureSequence &sequence = Sequence(*reader);
    EXPECT_EQ(sequence.SequenceBegin, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(sequence.SequenceEnd, (std::vector<int32_t>{0, 3}));
    const std::string &text = DebugCapture::Text();
    EXPECT_NE(text.find("SequenceBegin7 is outside the 2 sequences, ignored"), std::string::npos) << text;
    EXPECT_NE(text.find("SequenceEnd2 is outside the 2 sequences, ignored"), std::string::npos) << text;
}

TEST(FXComponentParameters, DegreeLinesBeyondTheKeyCountAreIgnoredWithAWarning) {
    DebugCapture debug;
    // Two keys, three "Degree" lines: the third has no key to go to.
    SesComponent c = tools::SesTransparency("var", "additive", "LINEAR", {{0, 255, 0, 0}, {40, 0, 255, 0}});
    c.params.push_back({"Degree80", {0, 0, 255}, ""});
    auto reader = Read(OneComponent(c));
    auto &variation = static_cast<CFXVariation &>(*Declared(*reader, "var"));
    EXPECT_EQ(variation.KeyTimes, (std::vector<int32_t>{0, 40}));
    // Full green on the last key shows that the blue of the surplus line did not overwrite it.
    EXPECT_EQ(variation.KeyColours[1].g, 1.0f);
    EXPECT_NE(DebugCapture::Text().find("Degree80 is beyond the 2 keys, ignored"), std::string::npos);
}

// Texture sequence playing.

TEST(FXTextureSequence, StepsThroughItsCellsAtThirtyStepsASecondAndAPartsCycleEndsWhenThePositionWraps) {
    auto reader = Read(OneComponent(tools::SesMapping("seq", 2, 7)));
    auto owner = Owner(1);
    auto copy = PartCopy(*reader, "seq", owner.get());
    auto &sequence = static_cast<CFXTextureSequence &>(*copy);
    // The tiny excess carries each update just past a whole step, so that rounding in the sum of
    // the times cannot leave the position one step short.
    const double step = 1.0 / 30.0 + 1e-9;
    std::vector<int32_t> cells;
    for (int i = 0; i < 7; ++i) {
        sequence.Update(nullptr, 0, step);
        cells.push_back(sequence.Cell);
    }
    // The first update already moves to position 1, so the list shows positions 1 to 6 of the
    // table 0 0 0 1 1 1 1 and then the wrap to 0.
    EXPECT_EQ(cells, (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 0}));
    // The seventh step wrapped to position 0: the cycle is over and the cell goes back to 0.
    EXPECT_EQ(sequence.Finished, 1);
    EXPECT_EQ(sequence.Started, 0);
}

// Twenty steps pass the end of the 7-step table twice. Unlike a part's copy, a character's copy
// goes on playing, so whatever waits for Finished does not get it from a wrap.
TEST(FXTextureSequence, ACharactersSequenceWrapsWithoutEndingItsCycle) {
    auto reader = Read(OneComponent(tools::SesMapping("seq", 2, 7)));
    auto owner = Owner(1);
    auto copy = CharacterCopy(*reader, "seq", owner.get());
    for (int i = 0; i < 20; ++i)
        copy->Update(nullptr, 0, 1.0 / 30.0 + 1e-9);
    EXPECT_EQ(copy->Finished, 0);
    EXPECT_EQ(copy->Started, 1);
}

TEST(FXTextureSequence, AnAnimatedPartDrivesThePositionWithItsAnimationTime) {
    auto reader = Read(OneComponent(tools::SesMapping("seq", 2, 7)));
    auto owner = Owner(1);
    owner->animated = 1;
    // The time is cut down to position 4, which is cell 1 in the table 0 0 0 1 1 1 1. The 10
    // seconds passed to Update have no effect while the owner is animated.
    owner->animTime = 4.9;
    auto copy = PartCopy(*reader, "seq", owner.get());
    copy->Update(nullptr, 0, 10.0);
    EXPECT_EQ(copy->Position, 4);
    EXPECT_EQ(static_cast<CFXTextureSequence &>(*copy).Cell, 1);
    // An animation time that goes back, here from 4.9 to 1.0, means that the animation has started
    // again, and this ends the cycle.
    owner->animTime = 1.0;
    copy->Update(nullptr, 0, 0.0);
    EXPECT_EQ(copy->Finished, 1);
}

TEST(FXTextureSequence, TheOffsetDividesTheCellAsAnUnsignedNumber) {
    auto reader = Read(OneComponent(tools::SesMapping("seq", 16, 16, 4, 2)));
    auto &sequence = Sequence(*reader);
    EXPECT_EQ(sequence.Columns, 4);
    EXPECT_EQ(sequence.Rows, 2);
    EXPECT_EQ(sequence.CellWidth, 0.25f);
    EXPECT_EQ(sequence.CellHeight, 0.5f);
    float u = 0.0f, v = 0.0f;
    // Cell 6 on a sheet of 4 columns is column 6 % 4 = 2 and row 6 / 4 = 1, which gives 2 * 0.25
    // and 1 * 0.5.
    sequence.Cell = 6;
    sequence.GetOffset(u, v);
    EXPECT_EQ(u, 0.5f);
    EXPECT_EQ(v, 0.5f);
    // Signed arithmetic would give column -1 and row 0 here, and so an offset of -0.25 and 0.
    sequence.Cell = -1; // 0xFFFFFFFF: column 3, row 1073741823
    sequence.GetOffset(u, v);
    EXPECT_EQ(u, 0.75f);
    EXPECT_EQ(v, static_cast<float>(1073741823u) * 0.5f);
}

TEST(FXTextureSequence, ARandomStartDrawsEachCopysOffsetFromTheGeneratorSeededAtSetUp) {
    // The seed must be set before the copies draw, and nothing may draw in between, or the numbers
    // expected below would no longer line up.
    FixedSeed seed(4242);
    SesComponent c = tools::SesMapping("seq", 5, 10);
    c.params.push_back({"Start", {}, "rAnDoM"});
    auto reader = Read(OneComponent(c));
    EXPECT_EQ(Sequence(*reader).RandomStart, 1);
    auto owner = Owner(1);
    auto first = PartCopy(*reader, "seq", owner.get());
    auto second = PartCopy(*reader, "seq", owner.get());
    // No time passes, so both copies stay at position 0 and the cell shown is the offset alone.
    first->Update(nullptr, 0, 0.0);
    second->Update(nullptr, 0, 0.0);

    // Seeding again replays the same numbers. The two draws must stay in the order in which the
    // copies were made and updated, and the remainder by 5 keeps an offset within the 5 cells.
    EngineSrand(4242);
    const int32_t a = EngineRand() % 5;
    const int32_t b = EngineRand() % 5;
    auto &one = static_cast<CFXTextureSequence &>(*first);
    auto &two = static_cast<CFXTextureSequence &>(*second);
    EXPECT_EQ(one.StartOffset, a);
    EXPECT_EQ(two.StartOffset, b);
    // The copy clears its flag once it has drawn, so later updates keep the same offset; the
    // declaration keeps its flag for the next copy.
    EXPECT_EQ(one.RandomStart, 0);
    // Position 0 shows cell 0 of the table, moved by the offset.
    EXPECT_EQ(one.Cell, a);
    EXPECT_EQ(two.Cell, b);
}

TEST(FXTextureSequence, AFixedStartMovesEveryCell) {
    SesComponent c = tools::SesMapping("seq", 4, 4);
    c.params.push_back({"Start", {3}, ""});
    auto reader = Read(OneComponent(c));
    auto owner = Owner(1);
    auto copy = PartCopy(*reader, "seq", owner.get());
    copy->Update(nullptr, 0, 1.0 / 30.0 + 1e-9);
    // With 4 cells in 4 steps, one step shows cell 1; the offset of 3 makes 4, which wraps to cell
    // 0.
    EXPECT_EQ(static_cast<CFXTextureSequence &>(*copy).Cell, (1 + 3) % 4);
}

// Colour variation.

TEST(FXVariation, ALinearVariationIsMidGreyHalfWayFromBlackToWhiteWithAlphaEqualToIt) {
    auto reader = Read(OneComponent(
        tools::SesTransparency("var", "additive", "LINEAR", {{0, 0, 0, 0}, {100, 255, 255, 255}})));
    auto owner = Owner(2);
    owner->animated = 1;
    owner->animTime = 50.0;
    auto copy = PartCopy(*reader, "var", owner.get());
    // The second argument is the material slot to write, so the result is expected in record 1 and
    // not in record 0.
    copy->Update(nullptr, 1, 0.0);
    const auto &variation = static_cast<CFXVariation &>(*copy);
    EXPECT_EQ(variation.Colour.r, 0.5f);
    EXPECT_EQ(variation.Colour.g, 0.5f);
    EXPECT_EQ(variation.Colour.b, 0.5f);
    // Alpha is the mean of the three colours. The comparison is exact, so the expected value is
    // computed in float with the same factor.
    EXPECT_EQ(variation.Colour.a, (0.5f + 0.5f + 0.5f) * 0.33333334f);
    const CPartMaterialRecord &record = owner->partMaterials[1];
    EXPECT_EQ(record.colour.r, 0.5f);
    EXPECT_EQ(record.colour.a, variation.Colour.a);
    EXPECT_EQ(record.blendWord, 0x1000002u);
    // The other slot is not touched.
    EXPECT_EQ(owner->partMaterials[0].blendWord, 0u);
}

struct BlendCase {
    const char *type;
    // Expected blend word, compared in full.
    uint32_t word;
    // Expected blend value; of the types tested, variable alone gives one other than 0.
    float value;
};

class VariationBlend : public ::testing::TestWithParam<BlendCase> {};

TEST_P(VariationBlend, EachTypeWritesItsBlendWordAndValueWithTheColour) {
    const BlendCase &c = GetParam();
    auto reader = Read(
        OneComponent(tools::SesTransparency("var", c.type, "LINEAR", {{0, 0, 0, 0}, {100, 255, 255, 255}})));
    auto owner = Owner(1);
    // A value that no case expects, so that an expected 0 proves the field was written.
    owner->partMaterials[0].blendValue = 9.0f;
    auto copy = PartCopy(*reader, "var", owner.get());
    copy->Update(nullptr, 0, 0.5);
    EXPECT_EQ(owner->partMaterials[0].blendWord, c.word);
    EXPECT_EQ(owner->partMaterials[0].blendValue, c.value);
}

INSTANTIATE_TEST_SUITE_P(Types, VariationBlend,
                         ::testing::Values(BlendCase{"additive", 0x1000002, 0.0f},
                                           BlendCase{"ADDITIVE_variable", 0x3000002, 0.0f},
                                           BlendCase{"variable", 0x3000000, 0.25f},
                                           BlendCase{"substractive", 0x1000004, 0.0f},
                                           BlendCase{"substractive_variable", 0x3000004, 0.0f}));

// Both keys are the same red, so the colour does not depend on the position. At 30 steps a second,
// 0.5 s reaches step 15 and a further 0.6 s reaches 33, past the last key at 30. The character's
// slot is then reset, while the part's slot still holds the red and its blend word.
TEST(FXVariation, ACharactersCycleEndReturnsItsSlotToPlainWhiteAndAPartsKeepsItsColour) {
    auto reader = Read(
        OneComponent(tools::SesTransparency("var", "variable", "LINEAR", {{0, 255, 0, 0}, {30, 255, 0, 0}})));
    auto character = Owner(1);
    auto part = Owner(1);
    auto onCharacter = CharacterCopy(*reader, "var", character.get());
    auto onPart = PartCopy(*reader, "var", part.get());
    for (auto *copy : {onCharacter.get(), onPart.get()}) {
        copy->Update(nullptr, 0, 0.5);
        EXPECT_EQ(copy->Finished, 0);
        // Past the last key's time the position wraps: the cycle is over.
        copy->Update(nullptr, 0, 0.6);
        EXPECT_EQ(copy->Finished, 1);
        EXPECT_EQ(copy->Started, 0);
    }
    const CPartMaterialRecord &white = character->partMaterials[0];
    EXPECT_EQ(white.blendWord, 0x1000000u);
    EXPECT_EQ(white.blendValue, 0.0f);
    EXPECT_EQ(white.colour.r, 1.0f);
    EXPECT_EQ(white.colour.g, 1.0f);
    EXPECT_EQ(white.colour.b, 1.0f);
    EXPECT_EQ(white.colour.a, 0.0f);
    const auto &variation = static_cast<CFXVariation &>(*onCharacter);
    EXPECT_EQ(variation.Colour.r, 1.0f);
    EXPECT_EQ(variation.Colour.a, 0.0f);
    EXPECT_EQ(part->partMaterials[0].blendWord, 0x3000000u);
    EXPECT_EQ(part->partMaterials[0].colour.r, 1.0f);
    EXPECT_EQ(part->partMaterials[0].colour.g, 0.0f);
}

TEST(FXVariation, ASineVariationSwingsAboutTheFirstKeyAndAnAmplitudeOfZeroHoldsIt) {
    // The first "Variation" value counts only while the variation is still linear: declared
    // after "VariationType = SINUS", red keeps an amplitude of 0.
    SesComponent c = tools::SesTransparency("var", "additive", "SINUS", {{0, 51, 51, 51}, {1000, 0, 0, 0}});
    // Red is ignored, green gets 51/255 = 0.2 and blue gets 0. The three channels thus cover an
    // amplitude that is not taken, one that swings and one given as zero.
    c.params.push_back({"Variation", {255, 51, 0}, ""});
    auto reader = Read(OneComponent(c));
    auto &declared = static_cast<CFXVariation &>(*Declared(*reader, "var"));
    EXPECT_EQ(declared.Amplitude[0], 0.0f);
    EXPECT_EQ(declared.Amplitude[1], 51.0f / 255.0f);
    auto owner = Owner(1);
    owner->animated = 1;
    owner->animTime = 3.0;
    auto copy = PartCopy(*reader, "var", owner.get());
    copy->Update(nullptr, 0, 0.0);
    const auto &variation = static_cast<CFXVariation &>(*copy);
    const float key = 51.0f / 255.0f;
    EXPECT_EQ(variation.Colour.r, key);
    const float amplitude = 51.0f / 255.0f;
    // With amplitude 0.2, key 0.2 and time 3 this is 0.2 * sin(15) + 0.2, about 0.33. The
    // amplitude also divides the time, so a channel with amplitude 0 has to keep its key and
    // cannot use this formula.
    EXPECT_FLOAT_EQ(variation.Colour.g, std::clamp(amplitude * std::sin(3.0f / amplitude) + key, 0.0f, 1.0f));
    EXPECT_EQ(variation.Colour.b, key);
}

TEST(FXVariation, AnAnimationDrivenVariationFinishesWhenItReachesTheLastKey) {
    auto reader = Read(OneComponent(
        tools::SesTransparency("var", "additive", "LINEAR", {{0, 0, 0, 0}, {10, 255, 255, 255}})));
    auto owner = Owner(1);
    owner->animated = 1;
    owner->animTime = 9.0;
    auto copy = PartCopy(*reader, "var", owner.get());
    copy->Update(nullptr, 0, 0.0);
    EXPECT_EQ(copy->Finished, 0);
    // Reaching the last key's time exactly is enough; the animation need not go past it or start
    // again.
    owner->animTime = 10.0;
    copy->Update(nullptr, 0, 0.0);
    EXPECT_EQ(copy->Finished, 1);
}

// Copies.

TEST(FXComponentCopies, TakeEverySetUpValueButPlayAtThirtyStepsUnstartedAndWithoutOwner) {
    SesScript script = OneComponent(tools::SesMapping("seq", 2, 7));
    // The call's second argument sets the rate on the declaration itself, which is why a copy has
    // to go back to 30.
    script.mains.push_back({{"fire"}, {tools::SesCall("seq", 5)}});
    auto reader = Read(script);
    CFXComponent *declared = Declared(*reader, "seq");
    EXPECT_EQ(declared->Rate, 5);
    auto owner = Owner(1);
    // Gives the declaration an owner and plays it a little, so that a copy taking over that state
    // would fail the checks below.
    declared->SetPartOwner(owner.get());
    declared->Update(nullptr, 0, 0.1);
    auto copy = declared->Copy();
    EXPECT_EQ(copy->Rate, 30);
    EXPECT_EQ(copy->Started, 0);
    EXPECT_EQ(copy->Finished, 0);
    EXPECT_EQ(copy->Owner(), nullptr);
    EXPECT_EQ(static_cast<CFXTextureSequence &>(*copy).StepTable, Sequence(*reader).StepTable);
}

} // namespace
