// The component base and the texture sequence.
#include "fx/fx_component.h"

#include "entities/entite.h"
#include "framework/debug_stream.h"
#include "framework/random.h"
#include "fx/fx_params.h"
#include "fx/fx_seed.h"

#include <cmath>
#include <string_view>

// Holds the state and clock shared by effect components, and the component that steps through the
// cells of a texture sheet. Parameters are applied in order, then SetUp derives the grid and a
// table giving the cell for each step of a cycle. In Update, StepPosition turns time into a step
// and the table turns the step into a cell, which GetOffset converts to texture coordinates. The
// owner decides how a cycle ends: a part's sequence finishes when its position goes back, a
// character's wraps and continues.
void CFXComponent::GetOffset(float &u, float &v) const {
    u = 0.0f;
    v = 0.0f;
}

// With Started cleared, the texture sequence's next Update begins a new cycle from zero elapsed
// time.
void CFXComponent::EndCycle(int32_t slot) {
    Started = 0;
    Finished = 1;
}

// The two owners exclude each other: setting one clears the other, and OwnerIsPart tells which
// applies.
void CFXComponent::SetPartOwner(Entite *part) {
    OwnerIsPart = 1;
    PartOwner = part;
    CharacterOwner = nullptr;
}

void CFXComponent::SetCharacterOwner(Entite *character) {
    OwnerIsPart = 0;
    PartOwner = nullptr;
    CharacterOwner = character;
}

int32_t CFXComponent::StepPosition(double seconds, int32_t cycle) {
    double steps;
    if (OwnerIsPart && PartOwner && PartOwner->animated) {
        // An animated part's own frame is the clock, so seconds is ignored and the result is not
        // reduced to the cycle; the caller has to do that.
        steps = std::trunc(PartOwner->animTime);
    } else {
        Elapsed += seconds;
        // At a Rate of 15, 2.5 seconds give 37 steps, which a cycle of 30 reduces to 7.
        steps = std::trunc(static_cast<double>(Rate) * Elapsed);
        if (cycle > 0 && std::isfinite(steps))
            steps = std::fmod(steps, static_cast<double>(cycle));
    }
    if (!(steps > 0.0)) // negative, or not a number
        return 0;
    return steps >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(steps);
}

CFXTextureSequence::CFXTextureSequence(const std::vector<CFXParam> &params, const char *name) {
    for (const CFXParam &param : params)
        Apply(param, name);
    SetUp();
}

// Order matters: sequence bounds given before NumberOfSequences are dropped silently, and Duree
// before NumberOfTextures is dropped with a message. Repeating a count resets its tables to zero.
void CFXTextureSequence::Apply(const CFXParam &param, const char *name) {
    const char *key = param.Key.Text();
    int32_t index = 0;
    if (fxparams::Is(key, "SequenceBegin", &index) || fxparams::Is(key, "SequenceEnd", &index)) {
        if (param.IsWord || param.Count < 1 || NumberOfSequences <= 0)
            return;
        if (index < 0 || index >= NumberOfSequences) {
            DebugStream << "CFXTextureSequence " << name << ": " << key << " is outside the "
                        << NumberOfSequences << " sequences, ignored\n";
            return;
        }
        // Both keys share the checks above; this second match only picks the table to write.
        const bool begin = fxparams::Is(key, "SequenceBegin", &index);
        (begin ? SequenceBegin : SequenceEnd)[static_cast<size_t>(index)] = param.Numbers[0];
        return;
    }
    if (fxparams::Is(key, "RandomAnim")) {
        if (param.IsWord && std::string_view(param.Text) == "true")
            RandomAnim = 1;
        return;
    }
    if (fxparams::Is(key, "Start")) {
        if (param.IsWord) {
            if (CompareNoCase(param.Text, "Random") == 0)
                RandomStart = 1;
        } else if (param.Count >= 1) {
            StartOffset = param.Numbers[0];
        }
        return;
    }
    // The keys below all take a number, so a word or an empty value leaves their fields unchanged.
    if (param.IsWord || param.Count < 1)
        return;
    const int32_t n = param.Numbers[0];
    if (fxparams::Is(key, "NumberOfTextures")) {
        NumberOfTextures = fxparams::CheckedCount(n, name, key);
        StepsPerTexture.assign(static_cast<size_t>(NumberOfTextures), 0);
    } else if (fxparams::Is(key, "SizeX")) {
        SizeX = n;
    } else if (fxparams::Is(key, "SizeY")) {
        SizeY = n;
    } else if (fxparams::Is(key, "SizeTextureX")) {
        SizeTextureX = n;
    } else if (fxparams::Is(key, "SizeTextureY")) {
        SizeTextureY = n;
    } else if (fxparams::Is(key, "NumberOfSequences")) {
        NumberOfSequences = fxparams::CheckedCount(n, name, key);
        SequenceBegin.assign(static_cast<size_t>(NumberOfSequences), 0);
        SequenceEnd.assign(static_cast<size_t>(NumberOfSequences), 0);
    } else if (fxparams::Is(key, "Duree")) {
        if (NumberOfTextures <= 0) {
            DebugStream << "CFXTextureSequence " << name << ": Duree before NumberOfTextures, ignored\n";
            return;
        }
        Duree = fxparams::CheckedCount(n, name, key);
        StepTable.assign(static_cast<size_t>(Duree), 0);
    }
}

void CFXTextureSequence::SetUp() {
    ReseedFXRandom();
    // Whole cells only: a 256 wide sheet with 64 wide cells has 4 columns, each 0.25 wide in
    // texture units. A missing size gives 0 columns, which IsInert catches.
    Columns = SizeTextureX > 0 ? SizeX / SizeTextureX : 0;
    Rows = SizeTextureY > 0 ? SizeY / SizeTextureY : 0;
    CellWidth = SizeX > 0 ? static_cast<float>(SizeTextureX) / static_cast<float>(SizeX) : 0.0f;
    CellHeight = SizeY > 0 ? static_cast<float>(SizeTextureY) / static_cast<float>(SizeY) : 0.0f;
    if (NumberOfTextures <= 0 || Duree <= 0)
        return;
    // The fractional steps are carried exactly (as a remainder over the cell count), so that the
    // cells always add up to the whole cycle.
    const int32_t whole = Duree / NumberOfTextures;
    // Duree 10 over 4 textures gives 2 steps each and a remainder of 2, so the cells last 2, 3, 2
    // and 3 steps. If Duree is smaller than the texture count, some cells get no step and are
    // skipped.
    const int32_t fraction = Duree % NumberOfTextures;
    int32_t carried = 0;
    for (int32_t k = 0; k < NumberOfTextures; ++k) {
        StepsPerTexture[static_cast<size_t>(k)] = whole;
        carried += fraction;
        if (carried >= NumberOfTextures) {
            ++StepsPerTexture[static_cast<size_t>(k)];
            carried -= NumberOfTextures;
        }
    }
    size_t step = 0;
    for (int32_t k = 0; k < NumberOfTextures; ++k)
        for (int32_t i = 0; i < StepsPerTexture[static_cast<size_t>(k)] && step < StepTable.size(); ++i)
            StepTable[step++] = k;
}

// Update relies on this check for its divisors and table indexes, so a new division or lookup
// there needs its condition here.
bool CFXTextureSequence::IsInert() const {
    return NumberOfTextures <= 0 || Duree <= 0 || StepTable.size() != static_cast<size_t>(Duree) ||
           SizeX <= 0 || SizeY <= 0 || SizeTextureX <= 0 || SizeTextureY <= 0 || Columns <= 0 ||
           (RandomAnim && NumberOfSequences <= 0);
}

void CFXTextureSequence::GetOffset(float &u, float &v) const {
    if (Columns <= 0) {
        u = v = 0.0f;
        return;
    }
    // The cell is divided as an unsigned number.
    const uint32_t cell = static_cast<uint32_t>(Cell);
    const uint32_t columns = static_cast<uint32_t>(Columns);
    // With 4 columns, cell 6 is column 2 of row 1.
    u = static_cast<float>(cell % columns) * CellWidth;
    v = static_cast<float>(cell / columns) * CellHeight;
}

void CFXTextureSequence::Update(CFrame3D *frame, int32_t slot, double seconds) {
    if (IsInert()) {
        Started = 0;
        Finished = 1;
        return;
    }
    if (!Started) {
        Elapsed = 0.0;
        Position = LastPosition = 0;
        if (RandomStart) {
            StartOffset = EngineRand() % NumberOfTextures;
            // Drawn once: later cycles keep the same offset.
            RandomStart = 0;
        }
        Started = 1;
        Finished = 0;
    }
    Position = StepPosition(seconds, Duree);
    // A character's sequence never ends its cycle: it wraps and goes on.
    if (OwnerIsPart && Position < LastPosition) {
        // A position that went back means the cycle wrapped. Cell 0 shows for this update, and the
        // next one starts over.
        EndCycle(slot);
        Cell = 0;
        return;
    }
    LastPosition = Position;
    // The sum is 64-bit so that a large StartOffset cannot overflow it. With 4 textures over 10
    // steps, position 13 reads entry 3, which is cell 1; an offset of 3 makes it 4, which wraps to
    // cell 0.
    const int64_t cell = static_cast<int64_t>(StepTable[static_cast<size_t>(Position % Duree)]) + StartOffset;
    Cell = static_cast<int32_t>(cell % NumberOfTextures);
    // The jump holds for this update only: the next one computes the cell from the table again.
    if (RandomAnim && Cell > SequenceEnd[static_cast<size_t>(Sequence)]) {
        // The end cell is inclusive: with an end of 7, cell 8 triggers the draw. The same sequence
        // may be drawn again.
        Sequence = EngineRand() % NumberOfSequences;
        Cell = SequenceBegin[static_cast<size_t>(Sequence)];
    }
}

std::unique_ptr<CFXComponent> CFXTextureSequence::Copy() const {
    std::unique_ptr<CFXTextureSequence> copy(new CFXTextureSequence(*this));
    // The copy brings the tables SetUp built, so no parameters are parsed again; it is reset
    // before the caller gets it.
    fxparams::ResetCopy(*copy);
    return copy;
}
