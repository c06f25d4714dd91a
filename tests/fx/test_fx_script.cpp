// The effect-script lexer, the script grammar and the trees it builds, and the effect table of a
// part: frames checked on the part, effect frames selected in the model's order.
#include "fx_fixture.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

using namespace fxtest;
using tools::SesScript;

// Lexer.

struct Token {
    // The kind is compared for each token, the number only when the kind is kNumber and the line
    // only when it is not zero, so rows can leave out what does not matter to them.
    int32_t kind;
    std::string text;
    int32_t number = 0;
    int32_t line = 0; // 0: not checked
};

struct LexCase {
    const char *what;
    // A std::string and not a C string, because one row holds a zero byte in the middle and the
    // lexer is given the length separately.
    std::string text;
    std::vector<Token> tokens;
};

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, ScansTheTokensWithTheirKindsTextsNumbersAndLines) {
    const LexCase &c = GetParam();
    CFXScriptLexer lexer;
    // Setting the text already scans the first token, so the loop reads before it calls Next.
    lexer.SetText(c.text.data(), static_cast<int32_t>(c.text.size()));
    for (const Token &expected : c.tokens) {
        EXPECT_EQ(lexer.TokenKind(), expected.kind) << c.what << ": " << expected.text;
        EXPECT_EQ(std::string(lexer.TokenText()), expected.text) << c.what;
        if (expected.kind == CFXScriptLexer::kNumber) {
            EXPECT_EQ(lexer.TokenNumber(), expected.number) << c.what;
        }
        if (expected.line) {
            EXPECT_EQ(lexer.TokenLine(), expected.line) << c.what << ": " << expected.text;
        }
        lexer.Next();
    }
    // After the listed tokens the lexer must stand at the end, so a row also fails when the text
    // yields more tokens than expected.
    EXPECT_EQ(lexer.TokenKind(), CFXScriptLexer::kEnd) << c.what;
}

using Lx = CFXScriptLexer;

INSTANTIATE_TEST_SUITE_P(
    Cases, LexerTable,
    ::testing::Values(
        LexCase{"comments and blank lines only count lines",
                "! a comment\r\n\n  MAPPING ! another\n\t{ !\n}",
                {{Lx::kMapping, "MAPPING", 0, 3}, {Lx::kOpenBrace, "{", 0, 4}, {Lx::kCloseBrace, "}", 0, 5}}},
        LexCase{"keywords ignore case",
                "mapping Transparency PALETTE particles MAIN Loop PARALLELEFFECTS frame",
                {{Lx::kMapping, "mapping"},
                 {Lx::kTransparency, "Transparency"},
                 {Lx::kPalette, "PALETTE"},
                 {Lx::kParticles, "particles"},
                 {Lx::kMain, "MAIN"},
                 {Lx::kLoop, "Loop"},
                 {Lx::kParallelEffects, "PARALLELEFFECTS"},
                 {Lx::kFrame, "frame"}}},
        LexCase{"punctuation",
                "{}()=:;,",
                {{Lx::kOpenBrace, "{"},
                 {Lx::kCloseBrace, "}"},
                 {Lx::kOpenParen, "("},
                 {Lx::kCloseParen, ")"},
                 {Lx::kEquals, "="},
                 {Lx::kColon, ":"},
                 {Lx::kSemicolon, ";"},
                 {Lx::kComma, ","}}},
        LexCase{"a quoted number is a number and a quoted text beginning with a letter a word",
                "'42' 'fire and smoke' '7up'",
                {{Lx::kNumber, "42", 42}, {Lx::kWord, "fire and smoke"}, {Lx::kNumber, "7up", 7}}},
        LexCase{"names run over letters, digits, underscores and dashes; numbers have no sign",
                "a-b_c9 12ab -3",
                {{Lx::kWord, "a-b_c9"},
                 {Lx::kNumber, "12", 12},
                 {Lx::kWord, "ab"},
                 {Lx::kWord, "-"},
                 {Lx::kNumber, "3", 3}}},
        LexCase{"an underscore name and a stray character keep the previous kind",
                "main _x ( - ?",
                {{Lx::kMain, "main"},
                 {Lx::kMain, "_x"},
                 {Lx::kOpenParen, "("},
                 {Lx::kOpenParen, "-"},
                 {Lx::kOpenParen, "?"}}},
        LexCase{"a number past 32 bits is held at the largest",
                "99999999999",
                {{Lx::kNumber, "99999999999", INT32_MAX}}},
        LexCase{"an unterminated quote runs to the end", "'abc", {{Lx::kWord, "abc"}}},
        LexCase{"a zero byte ends the text", std::string("ab\0cd", 5), {{Lx::kWord, "ab"}}},
        LexCase{"an empty text is at its end", "", {}}));

TEST(FXScriptLexer, ATokenLongerThanItsBufferIsCutWithAWarning) {
    // Has to exist before SetText, which scans the long token and gives the warning at once.
    DebugCapture debug;
    const std::string text = std::string(60, 'a') + " b";
    CFXScriptLexer lexer;
    lexer.SetText(text.data(), static_cast<int32_t>(text.size()));
    EXPECT_EQ(std::string(lexer.TokenText()), std::string(51, 'a'));
    // The nine characters past the cut are dropped with their token and do not come back as a
    // second word, so the next token is "b".
    EXPECT_EQ(lexer.Next(), Lx::kWord);
    EXPECT_STREQ(lexer.TokenText(), "b");
    EXPECT_NE(DebugCapture::Text().find("a token of 60 characters at line 1 is cut to 51"),
              std::string::npos);
}

TEST(FXScriptLexer, OpensAFileFromTheDataRootsAndAnswersFalseForAMissingOne) {
    test_support::DataRootFolder root("tbo_fxlex");
    root.Put("Effects/Scripts/fire.ses", "MAPPING");
    CFXScriptLexer lexer;
    EXPECT_FALSE(lexer.Open("Effects\\Scripts\\", "nothing.ses"));
    // The file was written as "fire.ses" under a path with forward slashes; capitals and
    // backslashes must still find it. The lexer is also usable again after the failed Open before
    // it.
    ASSERT_TRUE(lexer.Open("Effects\\Scripts\\", "FIRE.SES"));
    EXPECT_EQ(lexer.TokenKind(), Lx::kMapping);
    EXPECT_EQ(lexer.Next(), Lx::kEnd);
}

// Grammar and trees.

SesScript TwoComponents() {
    // Declares a mapping "flame" and a variation "glow" but no main block, so each test adds its
    // own statements and can tell the two calls apart by type.
    SesScript script;
    script.components.push_back(tools::SesMapping("flame", 2, 7));
    script.components.push_back(
        tools::SesTransparency("glow", "additive", "LINEAR", {{0, 0, 0, 0}, {30, 9, 9, 9}}));
    return script;
}

// Steps past the root, a sequence whose single child is the main block, to reach the node that
// holds the statements.
const CFXNode &Block(const CFXTableEntry &entry) {
    EXPECT_EQ(entry.Root->Kind, CFXNode::kSequence);
    EXPECT_EQ(entry.Root->Children.size(), 1u);
    return *entry.Root->Children.front();
}

TEST(FXScriptGrammar, AMainBlockGivesOneEntryPerFrameSharingItsTreeAndListingEveryCall) {
    SesScript script = TwoComponents();
    script.mains.push_back(
        {{"fire", "smoke"}, {tools::SesCall("flame"), tools::SesCall("glow"), tools::SesCall("flame")}});
    auto reader = Read(script);
    const CFXTable &table = reader->ScriptTable();
    ASSERT_EQ(table.size(), 2u);
    EXPECT_STREQ(table[0].FrameName, "fire");
    EXPECT_STREQ(table[1].FrameName, "smoke");
    // The frames of one main block point to the same tree, so a change made through one entry is
    // seen by the other.
    EXPECT_EQ(table[0].Root, table[1].Root);
    // No model is involved in this reading, so the frame is known by name only.
    EXPECT_EQ(table[0].FrameRef, nullptr);
    // One entry for each call and not for each component: flame, glow, flame gives three, and the
    // first and third refer to the same declared component.
    ASSERT_EQ(table[0].Components.size(), 3u);
    EXPECT_STREQ(table[0].Components[0].Name.Text(), "flame");
    EXPECT_EQ(table[0].Components[1].Type, kFXVariation);
    EXPECT_EQ(table[0].Components[2].Component, table[0].Components[0].Component);
    const CFXNode &block = Block(table[0]);
    ASSERT_EQ(block.Children.size(), 3u);
    EXPECT_EQ(block.Children[1]->Kind, CFXNode::kCall);
    EXPECT_EQ(block.Children[1]->Target, Declared(*reader, "glow"));
}

TEST(FXScriptGrammar, EmptyLoopParenthesesRepeatEndlesslyAndANumberCountsTheRepetitions) {
    SesScript script = TwoComponents();
    script.mains.push_back(
        {{"fire"},
         {tools::SesLoop(-1, {tools::SesCall("flame")}), tools::SesLoop(3, {tools::SesCall("glow")})}});
    auto reader = Read(script);
    const CFXNode &block = Block(reader->ScriptTable().at(0));
    ASSERT_EQ(block.Children.size(), 2u);
    EXPECT_EQ(block.Children[0]->Kind, CFXNode::kLoop);
    // Empty parentheses are stored as the special count kEndless, whereas the second loop keeps
    // its 3 in both Count and InitialCount.
    EXPECT_EQ(block.Children[0]->Count, CFXNode::kEndless);
    EXPECT_EQ(block.Children[1]->Count, 3u);
    EXPECT_EQ(block.Children[1]->InitialCount, 3u);
    EXPECT_EQ(block.Children[1]->Children.at(0)->Kind, CFXNode::kSequence);
    // The answer covers the whole tree: the loop lies two levels below the root and is still
    // found.
    EXPECT_TRUE(reader->ScriptTable()[0].Root->HoldsEndlessLoop());
}

TEST(FXScriptGrammar, ParallelBranchesRecordTheirStartFramesDownToTheirStatements) {
    SesScript script = TwoComponents();
    script.mains.push_back(
        {{"fire"}, {tools::SesParallel({{0, {tools::SesCall("flame")}}, {10, {tools::SesCall("glow")}}})}});
    auto reader = Read(script);
    const CFXNode &group = *Block(reader->ScriptTable().at(0)).Children.at(0);
    EXPECT_EQ(group.Kind, CFXNode::kParallel);
    // The group has no start frame after parsing; only its branches do. The second branch passes
    // its 10 on to the call inside it, so a statement can be asked for its start without going
    // through its parent.
    EXPECT_EQ(group.Start, CFXNode::kNotStarted);
    ASSERT_EQ(group.Children.size(), 2u);
    EXPECT_EQ(group.Children[1]->Start, 10u);
    EXPECT_EQ(group.Children[1]->Children.at(0)->Start, 10u);
    EXPECT_EQ(group.Children[0]->Start, 0u);
    EXPECT_FALSE(reader->ScriptTable()[0].Root->HoldsEndlessLoop());
}

struct BlockCase {
    const char *what;
    std::string statements; // the body of "main : Frames fire { ... }"
    bool parses;
};

class BlockTable : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTable, ABlockParsesOrTheWholeParseAnswersFalseWithEmptyTables) {
    const BlockCase &c = GetParam();
    const std::string head = tools::SesText(TwoComponents()) + "main : Frames fire\n{\n";
    // The head ends with a line break, so the statements stand on the line after all of its
    // breaks. Every row fits on one line, which makes this the expected error line for each
    // failing row.
    const int32_t statementsLine = static_cast<int32_t>(std::count(head.begin(), head.end(), '\n')) + 1;
    auto reader = Read(head + c.statements + "\n}\n", c.parses);
    EXPECT_EQ(reader->ScriptTable().size(), c.parses ? 1u : 0u) << c.what;
    // Zero means that there was no error.
    EXPECT_EQ(reader->ErrorLine(), c.parses ? 0 : statementsLine) << c.what;
    // Stays empty even for rows that parse. The script table is filled by the grammar alone, while
    // the effects need a part whose frames can be matched.
    EXPECT_TRUE(reader->GetEffects().empty());
}

// Some rows differ only slightly: a word alone is a valid argument but a comma must be followed by
// a number, and an undeclared name is refused unless it begins with "x_" in either case, which
// makes it a sub-effect.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockTable,
    ::testing::Values(
        BlockCase{"a word in a call's parentheses", "flame(fast);", true},
        BlockCase{"a word and a number", "flame(fast, 12);", true}, BlockCase{"an empty block", "", true},
        BlockCase{"a sub-effect", "x_smoke; X_Spark;", true},
        BlockCase{"empty call parentheses", "flame();", false},
        BlockCase{"a comma without a number", "flame(1,);", false},
        BlockCase{"a missing semicolon", "flame(1) glow(1);", false},
        BlockCase{"a missing closing parenthesis", "flame(1;", false},
        BlockCase{"an undeclared call", "flame(1); smoke(1);", false},
        BlockCase{"a loop without parentheses", "loop { flame(1); };", false},
        BlockCase{"a frame header without its colon", "parallelEffects { Frame 3 { flame(1); } };", false},
        BlockCase{"a frame header without its number", "parallelEffects { Frame : { flame(1); } };", false}));

TEST(FXScriptGrammar, AMainWithoutAColonIsSkippedAloneAndStrayTokensAreSkipped) {
    const std::string text = tools::SesText(TwoComponents()) +
                             "PALETTE = stray main { flame(1); } main : Frames fire { glow(2); }";
    auto reader = Read(text);
    ASSERT_EQ(reader->ScriptTable().size(), 1u);
    // The remaining entry calls glow, a variation, which shows that the block skipped was the one
    // calling flame. Scripts of character effects do accept a main without a colon and play it on
    // every effect frame.
    EXPECT_EQ(reader->ScriptTable()[0].Components.at(0).Type, kFXVariation);
}

TEST(FXScriptGrammar, ADeclarationReachingTheEndAndParticlesAreDroppedWithAWarning) {
    DebugCapture debug;
    // The first declaration is complete and is dropped for its kind; the second lacks its closing
    // brace and is dropped because the text ends. Neither makes the parse fail.
    auto reader =
        Read("PARTICLES : Component sparks { Rate = 3 }\nMAPPING : Component flame { NumberOfTextures = 2");
    EXPECT_TRUE(reader->DeclaredComponents().empty());
    const std::string &text = DebugCapture::Text();
    EXPECT_NE(text.find("PARTICLES 'sparks' at line 1"), std::string::npos) << text;
    EXPECT_NE(text.find("the declaration of 'flame' at line 2 reaches the end of the script, dropped"),
              std::string::npos)
        << text;
}

TEST(FXScriptGrammar, LongNamesAreCutWithAWarningAndStillMatch) {
    DebugCapture debug;
    // At 55 and 60 characters both names pass two limits: the lexer cuts a token to 51 and the
    // stored name keeps 49. The call still finds its component because both are cut in the same
    // way.
    const std::string component(55, 'c');
    const std::string frame(60, 'f');
    SesScript script;
    script.components.push_back(tools::SesMapping(component, 2, 7));
    script.mains.push_back({{frame}, {tools::SesCall(component)}});
    auto reader = Read(script);
    ASSERT_EQ(reader->DeclaredComponents().size(), 1u);
    EXPECT_EQ(std::string(reader->DeclaredComponents()[0].Name.Text()), component.substr(0, 49));
    ASSERT_EQ(reader->ScriptTable().size(), 1u);
    EXPECT_EQ(std::string(reader->ScriptTable()[0].FrameName), frame.substr(0, 49));
    EXPECT_EQ(reader->ScriptTable()[0].Components.size(), 1u);
    EXPECT_NE(DebugCapture::Text().find("is cut to 49 characters"), std::string::npos);
}

// Builds a script with one call inside the given number of loops. The main block is a level of its
// own, so the nesting is one deeper than the number passed.
std::string Nested(int depth) {
    std::string text = tools::SesText(TwoComponents()) + "main : Frames fire {";
    for (int i = 0; i < depth; ++i)
        text += "loop(1) {";
    text += "flame(1);";
    for (int i = 0; i < depth; ++i)
        text += "};";
    return text + "}";
}

TEST(FXScriptGrammar, BlocksNestedBeyondTheLimitDoNotParse) {
    // One loop fewer than the limit, plus the main block, just reaches it and parses. One loop
    // more is refused with an empty table, and so is a nesting far beyond it.
    EXPECT_EQ(Read(Nested(kFXMaxBlockDepth - 1))->ScriptTable().size(), 1u);
    EXPECT_TRUE(Read(Nested(kFXMaxBlockDepth), false)->ScriptTable().empty());
    EXPECT_TRUE(Read(Nested(5000), false)->ScriptTable().empty());
}

// The effect table of a part.

class PartScript : public EffectModel {
protected:
    // Parses under the name "flame", which the warnings then show as 'flame.ses'. The reader must
    // have been made with a part, because this is where the script's frames are checked against
    // it.
    bool Parse(CObjetEffets &reader, const SesScript &script) {
        const std::string text = tools::SesText(script);
        return reader.Parse(text.data(), static_cast<int32_t>(text.size()), "flame");
    }
};

TEST_F(PartScript, KeepsTheEffectFramesInModelOrderAndWarnsOfTheOnesTheScriptDoesNotName) {
    DebugCapture debug;
    SesScript script = TwoComponents();
    // "base" is a frame of the part but no effect frame, so it is dropped without an error. The
    // sub-effect "x_smoke" does not count as naming the frame "smoke", which is why the warning is
    // still given.
    script.mains.push_back({{"base", "fire"}, {tools::SesCall("flame"), "x_smoke"}});
    CObjetEffets reader(part_.get(), "Fx\\");
    ASSERT_TRUE(Parse(reader, script));
    EXPECT_EQ(Declared(reader, "flame")->Owner(), part_.get());
    // Takes the table out of the reader: a second call answers an empty one, as checked further
    // down, so the result has to be kept.
    CFXTable effects = reader.GetEffects();
    ASSERT_EQ(effects.size(), 1u); // "base" is no effect frame
    EXPECT_STREQ(effects[0].FrameName, "fire");
    // Only calls of declared components are listed. The sub-effect appears in the tree alone,
    // which is why the block has two children and the list one entry.
    EXPECT_EQ(effects[0].Components.size(), 1u);
    const CFXNode &block = Block(effects[0]);
    ASSERT_EQ(block.Children.size(), 2u);
    EXPECT_EQ(block.Children[1]->Kind, CFXNode::kSubEffect);
    EXPECT_STREQ(block.Children[1]->Name.Text(), "x_smoke");
    EXPECT_TRUE(reader.GetEffects().empty());
    // The literal is split after each \xE9 because a hex escape takes in every hex digit that
    // follows, and the next letters, "f" and "e", are such digits.
    EXPECT_EQ(DebugCapture::Text(), "Warning!!!! la frame 'smoke' de l'objet 'flame_3'\n n'est pas r\xE9"
                                    "f\xE9renc\xE9"
                                    "e dans le script 'flame.ses'\n");
}

TEST_F(PartScript, AFrameThePartLacksIsFatal) {
    SesScript script = TwoComponents();
    // "fire" exists on the part, so a single unknown name is enough to make the whole script fail,
    // with an error that names the frame and the object.
    script.mains.push_back({{"fire", "nowhere"}, {tools::SesCall("flame")}});
    CObjetEffets reader(part_.get(), "Fx\\");
    try {
        Parse(reader, script);
        FAIL() << "no error";
    } catch (const std::domain_error &e) {
        EXPECT_STREQ(e.what(), "CObjetEffets : La frame nowhere n'existe pas dans l'objet flame_3 !!");
    }
}

TEST_F(PartScript, EveryPartGetsAMaterialRecordFromItsModelAndAZeroTextureOffset) {
    ASSERT_EQ(part_->partMaterials.size(), 3u);
    ASSERT_EQ(part_->partOffsets.size(), 3u);
    // Parts in mesh-frame order: fire ("hot"), base and smoke ("grey"); each record holds its
    // part's saved material values.
    EXPECT_EQ(part_->partMaterials[0].blendWord, 0x1000000u);
    EXPECT_EQ(part_->partMaterials[2].blendWord, 0x1000002u);
    EXPECT_EQ(part_->partMaterials[0].colour.r, 1.0f);
    for (uint32_t k = 0; k < 3; ++k) {
        // Starts at a value the model is not expected to give, so a call that answered true
        // without writing would show in the comparison.
        float transparency = -1.0f;
        ColourRGBA colour;
        ASSERT_TRUE(model_->GetPartTransparency(k, transparency));
        ASSERT_TRUE(model_->GetPartColour(k, colour));
        // Compared with what the model itself reports for the same index, which ties the order of
        // the records to the order of the model's parts.
        EXPECT_EQ(part_->partMaterials[k].blendValue, transparency);
        EXPECT_EQ(part_->partMaterials[k].colour.r, colour.r);
        EXPECT_EQ(part_->partMaterials[k].colour.a, colour.a);
    }
    for (const CPartTextureOffset &offset : part_->partOffsets) {
        EXPECT_EQ(offset.u, 0.0f);
        EXPECT_EQ(offset.v, 0.0f);
    }
    EXPECT_EQ(part_->textureScale[0], 1.0f);
    EXPECT_EQ(part_->textureScale[1], 1.0f);
    EXPECT_EQ(part_->depthTest, 1);
}

} // namespace
