#pragma once
// Effect scripts (".ses"): declarations of components and "main" blocks that give, per frame of a
// model, the timeline by which the components play. CObjetEffets reads a part's script into the
// effect table of that part. Main thread only.
#include "fx/fx_component.h"
#include "fx/fx_lexer.h"
#include "fx/fx_node.h"

#include <cstdint>
#include <memory>
#include <vector>

class Entite;
struct CNamedFrame;

// Frame and component names longer than this are cut (with a warning on the debug stream).
constexpr int32_t kFXMaxNameLength = 49;
// Blocks nested deeper than this do not parse: a script cannot exhaust the stack.
constexpr int32_t kFXMaxBlockDepth = 64;

// A model frame is an effect frame when the exporter gave its node the kind 2.
constexpr uint32_t kFXEffectFrameKind = 2;
bool IsEffectFrame(const CNamedFrame &frame);

// A component as a script names it. The component is shared by the declaration and every entry
// that calls it.
struct CFXComponentRef {
    CStr Name;
    int32_t Type = kFXTextureSequence;
    std::shared_ptr<CFXComponent> Component;
};

// One frame that a "main" block names, with the block's tree (shared by the frames of the block)
// and one reference per call statement of the block, in statement order.
struct CFXTableEntry {
    char FrameName[kFXMaxNameLength + 3] = {};
    CFrame3D *FrameRef = nullptr; // the bound frame; null in a table read from a script
    std::shared_ptr<CFXNode> Root;
    std::vector<CFXComponentRef> Components;
};

using CFXTable = std::vector<CFXTableEntry>;

// The reader of an autonomous part's script. Bound to a part, it checks that every frame a "main"
// block names exists on the part and keeps, in the part's frame order, the entries of the part's
// effect frames. Unbound (null part), it only reads the script.
class CObjetEffets {
public:
    CObjetEffets(Entite *part, const char *folder);
    CObjetEffets(const CObjetEffets &) = delete;

    // Makes this the reader of a character's script (before Parse; the part must be null): the
    // components belong to the character, "main" may stand without ":" (its block then goes on
    // every effect frame of the character's model), a call needs a number right after "(", and
    // there is no sub-effect statement. The frames named are neither checked nor selected: the
    // result table is the script's table.
    void SetCharacter(Entite *character) { character_ = character; }
    CObjetEffets &operator=(const CObjetEffets &) = delete;

    // Reads the script text. False when a block does not parse: the result table is then empty.
    // A frame the part lacks is fatal ("CObjetEffets : La frame %s n'existe pas dans l'objet %s
    // !!"). The script name is for the warning on effect frames the script does not name.
    bool Parse(const char *text, int32_t length, const char *scriptName);
    // Hands the result table over: its trees and components belong to the caller from then on.
    CFXTable GetEffects();

    // The entries of every "main" block, in script order.
    const CFXTable &ScriptTable() const { return scriptTable_; }
    const std::vector<CFXComponentRef> &DeclaredComponents() const { return declared_; }
    // The line of the token at which the last parse failed, 0 when it did not.
    int32_t ErrorLine() const { return errorLine_; }
    // The line of a declaration the last parse dropped because the script ended inside it (a cut
    // file), 0 when none was.
    int32_t CutDeclarationLine() const { return cutDeclarationLine_; }

private:
    void ReadDeclaration();
    bool ReadMain();
    // The block at the current "{", its statements recording the start frame; null when it does
    // not parse.
    std::unique_ptr<CFXNode> ReadBlock(uint32_t start, int32_t depth);
    // False when the statement is malformed; isStatement false when the token begins none.
    bool ReadStatement(uint32_t start, int32_t depth, bool &isStatement, std::unique_ptr<CFXNode> &node);
    const CFXComponentRef *FindDeclared(const char *name) const;
    void SelectEffectFrames(const char *scriptName);
    // The current token's text cut to a name's length.
    CStr TokenName(const char *what);

    CFXScriptLexer lexer_;
    std::vector<CFXParam> params_;
    Entite *part_ = nullptr;      // not owned
    Entite *character_ = nullptr; // not owned
    std::vector<CFXComponentRef> declared_;
    std::vector<CFXComponentRef> mainRefs_;
    CFXTable result_;
    CFXTable scriptTable_;
    CStr folder_;
    int32_t errorLine_ = 0;
    int32_t cutDeclarationLine_ = 0;
};
