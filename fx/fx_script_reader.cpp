// The grammar of effect scripts and the effect table of an autonomous part.
#include "entities/entite.h"
#include "framework/debug_stream.h"
#include "framework/errors.h"
#include "fx/fx_script.h"

#include <cstring>

using Lx = CFXScriptLexer;

bool IsEffectFrame(const CNamedFrame &frame) {
    return frame.kind == kFXEffectFrameKind;
}

CObjetEffets::CObjetEffets(Entite *part, const char *folder) : part_(part), folder_(folder) {}

// Calls and declarations are cut alike, so a 60-character component name still matches itself by
// its first 49, while two names that differ only after that count as one. A cut name and its
// terminator fit the 52 bytes of FrameName.
CStr CObjetEffets::TokenName(const char *what) {
    const char *text = lexer_.TokenText();
    if (static_cast<int32_t>(std::strlen(text)) <= kFXMaxNameLength)
        return CStr(text);
    DebugStream << "CObjetEffets: the " << what << " name '" << text << "' at line " << lexer_.TokenLine()
                << " is cut to " << kFXMaxNameLength << " characters\n";
    return CStr(text, kFXMaxNameLength);
}

// The match is case-sensitive and the first declaration of a name wins. The pointer leads into
// declared_, so it holds only until the next declaration is added; ReadStatement is done with it
// before the statement ends.
const CFXComponentRef *CObjetEffets::FindDeclared(const char *name) const {
    for (const CFXComponentRef &ref : declared_)
        if (std::strcmp(ref.Name.Text(), name) == 0)
            return &ref;
    return nullptr;
}

// Reads the script in one pass, so a component must be declared before the "main" block that calls
// it. Each case moves the lexer on by at least one token, which is what ends the loop; a new case
// has to do the same.
bool CObjetEffets::Parse(const char *text, int32_t length, const char *scriptName) {
    lexer_.SetText(text, length);
    scriptTable_.clear();
    result_.clear();
    mainRefs_.clear();
    params_.clear();
    errorLine_ = 0;
    cutDeclarationLine_ = 0;
    while (lexer_.TokenKind() != Lx::kEnd) {
        switch (lexer_.TokenKind()) {
        case Lx::kMapping:
        case Lx::kTransparency:
        case Lx::kParticles:
            ReadDeclaration();
            break;
        case Lx::kMain:
            if (!ReadMain()) {
                // The block readers stop on the token they refuse, so the lexer still stands on
                // the line to report. The entries of earlier, well-formed "main" blocks are
                // dropped too: the tables hold a whole script or nothing.
                errorLine_ = lexer_.TokenLine();
                scriptTable_.clear();
                result_.clear();
                mainRefs_.clear();
                return false;
            }
            break;
        default:
            lexer_.Next();
            break;
        }
    }
    // The assignment copies entries but shares their trees and components, so ScriptTable stays
    // usable after GetEffects has handed the result over.
    if (character_)
        result_ = scriptTable_;
    else
        SelectEffectFrames(scriptName);
    return true;
}

// Empties the result, so a second call without a new Parse gives an empty table.
CFXTable CObjetEffets::GetEffects() {
    CFXTable handed = std::move(result_);
    result_.clear();
    return handed;
}

void CObjetEffets::ReadDeclaration() {
    const int32_t keyword = lexer_.TokenKind();
    const int32_t line = lexer_.TokenLine();
    params_.clear();
    // The keyword, two tokens that are not read, the name, the opening brace.
    lexer_.Next();
    lexer_.Next();
    lexer_.Next();
    const CStr name = TokenName("component");
    if (lexer_.TokenKind() != Lx::kEnd)
        lexer_.Next();
    if (lexer_.TokenKind() != Lx::kEnd)
        lexer_.Next();
    // Each pass reads a key, the "=" and a value. The end of the script has to be tested inside
    // the loop, because a cut file never brings the closing brace.
    while (lexer_.TokenKind() != Lx::kCloseBrace) {
        if (lexer_.TokenKind() == Lx::kEnd) {
            DebugStream << "CObjetEffets: the declaration of '" << name.Text() << "' at line " << line
                        << " reaches the end of the script, dropped\n";
            if (cutDeclarationLine_ == 0)
                cutDeclarationLine_ = line;
            params_.clear();
            return;
        }
        CFXParam &param = params_.emplace_back();
        param.Key = lexer_.TokenText();
        lexer_.Next();
        // A key right before the brace is kept as a parameter without a value. The brace is not
        // consumed here, so that the loop's own test ends the declaration, or reports the cut one.
        if (lexer_.TokenKind() == Lx::kCloseBrace || lexer_.TokenKind() == Lx::kEnd)
            continue;
        lexer_.Next(); // past the "="
        if (lexer_.TokenKind() == Lx::kNumber) {
            param.Numbers[param.Count++] = lexer_.TokenNumber();
            lexer_.Next();
            // A list such as "1, 2, 3" fills Numbers with 1, 2, 3 and leaves Count at 3. Numbers
            // beyond kMaxNumbers are still consumed, or the next one would be read as a key.
            while (lexer_.TokenKind() == Lx::kComma) {
                lexer_.Next();
                if (lexer_.TokenKind() != Lx::kNumber)
                    break;
                if (param.Count < CFXParam::kMaxNumbers)
                    param.Numbers[param.Count++] = lexer_.TokenNumber();
                else
                    DebugStream << "CObjetEffets: more than " << CFXParam::kMaxNumbers << " numbers for "
                                << param.Key.Text() << " at line " << lexer_.TokenLine() << ", ignored\n";
                lexer_.Next();
            }
        } else if (lexer_.TokenKind() == Lx::kWord) {
            std::strncpy(param.Text, lexer_.TokenText(), CFXParam::kTextSize - 1);
            param.IsWord = 1;
            lexer_.Next();
        } else if (lexer_.TokenKind() != Lx::kCloseBrace && lexer_.TokenKind() != Lx::kEnd) {
            lexer_.Next();
        }
    }
    lexer_.Next(); // past the "}"

    // The test comes after the body has been read, so that parsing goes on behind the closing
    // brace. Since nothing enters declared_, a later call of this name counts as undeclared.
    if (keyword == Lx::kParticles) {
        DebugStream << "CObjetEffets: PARTICLES '" << name.Text() << "' at line " << line
                    << " is not an effect of this engine, dropped\n";
        params_.clear();
        return;
    }
    CFXComponentRef ref;
    ref.Name = name;
    if (keyword == Lx::kMapping) {
        ref.Type = kFXTextureSequence;
        ref.Component = std::make_shared<CFXTextureSequence>(params_, name.Text());
    } else {
        ref.Type = kFXVariation;
        ref.Component = std::make_shared<CFXVariation>(params_, name.Text());
    }
    // Without a part or a character the component stays without an owner; BindFXSlots sets one on
    // every copy it makes.
    if (part_)
        ref.Component->SetPartOwner(part_);
    else if (character_)
        ref.Component->SetCharacterOwner(character_);
    declared_.push_back(std::move(ref));
    params_.clear();
}

// Reads the frame list first, then one block, and adds one table entry per frame. When no frame
// was collected the block is still parsed, so its errors count, but it leaves no entry.
bool CObjetEffets::ReadMain() {
    std::vector<CStr> frames;
    bool named = true;
    if (lexer_.Next() != Lx::kColon) {
        // In a part's script "main" not followed by ":" is skipped alone; in a character's, its
        // block goes on every effect frame of the character's model.
        if (!character_)
            return true;
        named = false;
        std::list<CNamedFrame> &modelFrames =
            character_->HasBones() ? character_->boneFrames.frames : character_->meshFrames.frames;
        for (const CNamedFrame &frame : modelFrames) {
            if (!IsEffectFrame(frame))
                continue;
            const bool tooLong = frame.name.size() > static_cast<size_t>(kFXMaxNameLength);
            frames.emplace_back(frame.name.c_str(), tooLong ? kFXMaxNameLength : -1);
        }
    } else {
        lexer_.Next(); // a token that is not read
        lexer_.Next();
    }
    while (named && lexer_.TokenKind() != Lx::kOpenBrace && lexer_.TokenKind() != Lx::kEnd) {
        CStr frame = TokenName("frame");
        // The check needs a bound part; a reader without one takes the names as they stand, and
        // BindFXSlots later leaves FrameRef to whatever its owner's FindFrame answers.
        if (part_ && !part_->FindFrame(frame.Text())) {
            const char *partName = part_->name ? part_->name : "";
            ShowWarning("CObjetEffets : La frame %s n'existe pas dans l'objet %s !!", frame.Text(), partName);
            ThrowError("CObjetEffets : La frame %s n'existe pas dans l'objet %s !!", frame.Text(), partName);
        }
        frames.push_back(frame);
        if (lexer_.Next() != Lx::kComma)
            break;
        lexer_.Next();
    }
    auto root = std::make_shared<CFXNode>(CFXNode::kSequence, 0);
    std::unique_ptr<CFXNode> block = ReadBlock(0, 0);
    if (!block)
        return false;
    root->Children.push_back(std::move(block));
    // All frames of the block share one root and the same components, so playing straight from the
    // table would mix their states. BindFXSlots clones the tree and copies the components for each
    // slot.
    for (const CStr &frame : frames) {
        CFXTableEntry &entry = scriptTable_.emplace_back();
        std::strncpy(entry.FrameName, frame.Text(), kFXMaxNameLength);
        entry.Root = root;
        entry.Components = mainRefs_;
    }
    // The references belong to the block just read; left in place, they would also show up in the
    // entries of the next one.
    mainRefs_.clear();
    return true;
}

// Every statement needs its own ";", the last one and those ending in "}" included: "{ a(30); }"
// parses, "{ a(30) }" does not. An empty "{ }" gives a sequence without children.
std::unique_ptr<CFXNode> CObjetEffets::ReadBlock(uint32_t start, int32_t depth) {
    if (lexer_.TokenKind() != Lx::kOpenBrace)
        return nullptr;
    // Depth starts at 0 for the block of "main", so 64 levels parse and the 65th is refused before
    // its contents are read.
    if (depth >= kFXMaxBlockDepth) {
        DebugStream << "CObjetEffets: blocks nested deeper than " << kFXMaxBlockDepth << " at line "
                    << lexer_.TokenLine() << "\n";
        return nullptr;
    }
    lexer_.Next();
    auto block = std::make_unique<CFXNode>(CFXNode::kSequence, start);
    for (;;) {
        bool isStatement = false;
        std::unique_ptr<CFXNode> node;
        if (!ReadStatement(start, depth, isStatement, node))
            return nullptr;
        if (!isStatement)
            break;
        // A sub-effect read without a part is a valid statement that yields no node.
        if (node)
            block->Children.push_back(std::move(node));
        if (lexer_.TokenKind() != Lx::kSemicolon)
            return nullptr;
        lexer_.Next();
    }
    if (lexer_.TokenKind() != Lx::kCloseBrace)
        return nullptr;
    lexer_.Next();
    return block;
}

bool CObjetEffets::ReadStatement(uint32_t start, int32_t depth, bool &isStatement,
                                 std::unique_ptr<CFXNode> &node) {
    isStatement = true;
    switch (lexer_.TokenKind()) {
    case Lx::kLoop: {
        if (lexer_.Next() != Lx::kOpenParen)
            return false;
        // Empty parentheses leave the count at kEndless; a number in them replaces it.
        uint32_t count = CFXNode::kEndless;
        if (lexer_.Next() == Lx::kNumber) {
            count = static_cast<uint32_t>(lexer_.TokenNumber());
            lexer_.Next();
        }
        if (lexer_.TokenKind() != Lx::kCloseParen)
            return false;
        lexer_.Next();
        std::unique_ptr<CFXNode> body = ReadBlock(start, depth + 1);
        if (!body)
            return false;
        node = std::make_unique<CFXNode>(CFXNode::kLoop, start);
        // Both counts start equal: Count and InitialCount take the number read, or kEndless.
        node->Count = node->InitialCount = count;
        node->Children.push_back(std::move(body));
        return true;
    }
    case Lx::kParallelEffects: {
        if (lexer_.Next() != Lx::kOpenBrace)
            return false;
        lexer_.Next();
        // The node itself gets kNotStarted, while each branch carries the number after its frame
        // keyword. That number passes down as the start of everything in the branch: under frame
        // 12, calls and nested loops record 12. Branches follow one another without ";".
        node = std::make_unique<CFXNode>(CFXNode::kParallel, CFXNode::kNotStarted);
        while (lexer_.TokenKind() == Lx::kFrame) {
            if (lexer_.Next() != Lx::kNumber)
                return false;
            const uint32_t frame = static_cast<uint32_t>(lexer_.TokenNumber());
            if (lexer_.Next() != Lx::kColon)
                return false;
            lexer_.Next();
            std::unique_ptr<CFXNode> branch = ReadBlock(frame, depth + 1);
            if (!branch)
                return false;
            node->Children.push_back(std::move(branch));
        }
        if (lexer_.TokenKind() != Lx::kCloseBrace)
            return false;
        lexer_.Next();
        return true;
    }
    // The token is left in place: ReadBlock accepts the brace as its end and refuses the end of
    // the script.
    case Lx::kCloseBrace:
    case Lx::kEnd:
        isStatement = false;
        return true;
    default:
        break;
    }

    const CStr name = TokenName("component");
    if (const CFXComponentRef *declared = FindDeclared(name.Text())) {
        if (lexer_.Next() != Lx::kOpenParen)
            return false;
        // One token, then optionally "," and a number: the declared component's rate, which the
        // played copies do not take.
        const int32_t first = lexer_.Next();
        if (first == Lx::kEnd || (character_ && first != Lx::kNumber))
            return false;
        // The second number wins over the first: "(15)" gives 15, "(15, 20)" gives 20, and in a
        // part's script a first token that is no number gives 30. The value goes to the shared
        // declaration, so the last call read decides it.
        int32_t rate = first == Lx::kNumber ? lexer_.TokenNumber() : 30;
        if (lexer_.Next() == Lx::kComma) {
            if (lexer_.Next() != Lx::kNumber)
                return false;
            rate = lexer_.TokenNumber();
            lexer_.Next();
        }
        if (lexer_.TokenKind() != Lx::kCloseParen)
            return false;
        lexer_.Next();
        declared->Component->Rate = rate;
        node = std::make_unique<CFXNode>(CFXNode::kCall, start);
        // Target is a plain pointer that does not keep the component alive; the reference added to
        // mainRefs_, and from there to the table entries, does.
        node->Target = declared->Component.get();
        mainRefs_.push_back(*declared);
        return true;
    }
    const char *text = lexer_.TokenText();
    // Declared names are looked up first, so a declared component whose name begins with "x_" is a
    // call and not a sub-effect.
    if (!character_ && lexer_.TokenKind() == Lx::kWord && CompareNoCaseN(text, "x_", 2) == 0) {
        // A sub-effect: another part of the same effect, found when the tree is bound.
        if (part_) {
            node = std::make_unique<CFXNode>(CFXNode::kSubEffect, start);
            node->Name = name;
        }
        lexer_.Next();
        return true;
    }
    // Anything else (an undeclared call among them) ends the statements.
    isStatement = false;
    return true;
}

// Walks the model's frames rather than the script's entries, which gives the result the model's
// order. When several entries name one frame, the first in the script is taken. Without a part the
// result stays empty and only ScriptTable is filled.
void CObjetEffets::SelectEffectFrames(const char *scriptName) {
    if (!part_)
        return;
    std::list<CNamedFrame> &frames = part_->HasBones() ? part_->boneFrames.frames : part_->meshFrames.frames;
    for (const CNamedFrame &frame : frames) {
        if (!IsEffectFrame(frame))
            continue;
        const CFXTableEntry *found = nullptr;
        for (const CFXTableEntry &entry : scriptTable_) {
            if (frame.name == entry.FrameName) {
                found = &entry;
                break;
            }
        }
        if (found) {
            CFXTableEntry &copy = result_.emplace_back();
            std::memcpy(copy.FrameName, found->FrameName, sizeof copy.FrameName);
            copy.Root = found->Root;
            copy.Components = found->Components;
        } else {
            // The literal is broken after the escapes because a hex escape takes in every hex
            // digit that follows, and the letters "f" and "e" are such digits.
            DebugStream << "Warning!!!! la frame '" << frame.name << "' de l'objet '"
                        << (part_->name ? part_->name : "")
                        << "'\n n'est pas r\xE9"
                           "f\xE9"
                           "renc\xE9"
                        << "e dans le script '" << (scriptName ? scriptName : "") << ".ses'\n";
        }
    }
}
