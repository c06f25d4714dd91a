#pragma once
// Effect components: one animated effect applied to one frame slot of a model. A texture sequence
// ("MAPPING") steps through the cells of a texture sheet; a colour variation ("TRANSPARENCY")
// changes the slot's colour and blend mode along key colours. Components are declared in effect
// scripts, copied for every slot that plays them, stepped by the effect timeline, and write into
// their owner entity's part records. Main thread only.
//
// A component whose parameters leave it nothing sound to play (no step table, a sheet or a count
// of 0, keys whose last time is 0) is inert: it never writes and reports its cycle finished at its
// first update.
#include "framework/str.h"
#include "geometry/colour.h"

#include <cstdint>
#include <memory>
#include <vector>

class CFrame3D;
class Entite;

// One parameter line of a declaration: the key and either the numbers of the line, in order, or
// a word.
struct CFXParam {
    static constexpr int32_t kMaxNumbers = 64;
    static constexpr int32_t kTextSize = 256;

    CStr Key;
    int32_t Numbers[kMaxNumbers] = {};
    int32_t Count = 0; // numbers held
    char Text[kTextSize] = {};
    uint8_t IsWord = 0;
};

// Component types as script references name them.
enum : int32_t { kFXTextureSequence = 0, kFXVariation = 1 };

// Counts, durations and key counts above this are refused like a count of 0: a script cannot make
// the engine allocate without bound.
constexpr int32_t kFXMaxCount = 65536;

class CFXComponent {
public:
    CFXComponent() = default;
    CFXComponent(const CFXComponent &) = default;
    CFXComponent &operator=(const CFXComponent &) = delete;
    virtual ~CFXComponent() = default;

    // The slot's texture offset; (0, 0) unless the component moves the texture.
    virtual void GetOffset(float &u, float &v) const;
    // Ends the current cycle: not started, finished.
    virtual void EndCycle(int32_t slot);
    // One timeline step on the slot (frame and index of the owner's slot) with the frame's seconds.
    virtual void Update(CFrame3D *frame, int32_t slot, double seconds) = 0;
    // A played copy: every set-up value, rate 30, neither started nor finished, no owner yet.
    virtual std::unique_ptr<CFXComponent> Copy() const = 0;
    virtual int32_t ComponentType() const = 0;
    virtual bool IsInert() const = 0;

    // The owner is an autonomous part (its animation can drive the position) or a character.
    void SetPartOwner(Entite *part);
    void SetCharacterOwner(Entite *character);
    Entite *Owner() const { return OwnerIsPart ? PartOwner : CharacterOwner; }

    int32_t Position = 0;
    int32_t LastPosition = 0; // a smaller new position means one cycle is over
    uint8_t Started = 0;
    uint8_t Finished = 0;
    int32_t OwnerIsPart = 0;
    Entite *PartOwner = nullptr;      // not owned
    Entite *CharacterOwner = nullptr; // not owned
    int32_t Rate = 30;                // steps per second
    double Elapsed = 0.0;             // seconds since the first update

protected:
    // The position of this update: the part's animation time when an animated part owns the
    // component, else the steps elapsed at Rate, modulo the cycle when it is positive. Never
    // negative.
    int32_t StepPosition(double seconds, int32_t cycle);
};

class CFXTextureSequence : public CFXComponent {
public:
    // Applies the parameter records in order and sets the sequence up (reseeding the random
    // generator). The name is for the warnings on ignored parameters.
    CFXTextureSequence(const std::vector<CFXParam> &params, const char *name);

    void GetOffset(float &u, float &v) const override;
    void Update(CFrame3D *frame, int32_t slot, double seconds) override;
    std::unique_ptr<CFXComponent> Copy() const override;
    int32_t ComponentType() const override { return kFXTextureSequence; }
    bool IsInert() const override;

    int32_t NumberOfTextures = 0;
    std::vector<int32_t> StepsPerTexture;
    std::vector<int32_t> StepTable; // Duree entries: the cell of each step
    int32_t Cell = 0;
    int32_t Sequence = 0;
    int32_t NumberOfSequences = 0;
    std::vector<int32_t> SequenceBegin;
    std::vector<int32_t> SequenceEnd;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t Duree = 0;
    float CellWidth = 0.0f;
    float CellHeight = 0.0f;
    uint8_t RandomAnim = 0;
    uint8_t RandomStart = 0;
    int32_t StartOffset = 0;
    int32_t SizeX = 0, SizeY = 0, SizeTextureX = 0, SizeTextureY = 0;

private:
    CFXTextureSequence(const CFXTextureSequence &) = default;
    void Apply(const CFXParam &param, const char *name);
    void SetUp();
};

class CFXVariation : public CFXComponent {
public:
    // Type values.
    enum : int32_t { kAdditive, kAdditiveVariable, kVariable, kSubstractive, kSubstractiveVariable };
    // VariationType values.
    enum : int32_t { kSinus = 0, kLinear = 1 };

    CFXVariation(const std::vector<CFXParam> &params, const char *name);

    // A character's slot goes back to plain white, normally blended; a part's keeps its colour.
    void EndCycle(int32_t slot) override;
    void Update(CFrame3D *frame, int32_t slot, double seconds) override;
    std::unique_ptr<CFXComponent> Copy() const override;
    int32_t ComponentType() const override { return kFXVariation; }
    bool IsInert() const override;

    // The blend word and blend value a type writes with its colour.
    static void BlendOf(int32_t type, uint32_t &word, float &value);

    std::vector<ColourRGBA> KeyColours; // channels 0..1, alpha 0
    float Amplitude[3] = {0.0f, 0.0f, 0.0f};
    int32_t Speed = 0;
    int32_t NbKeys = 0;
    std::vector<int32_t> KeyTimes;
    int32_t Type = kAdditive;
    int32_t VariationType = kLinear;
    ColourRGBA Colour;

private:
    CFXVariation(const CFXVariation &) = default;
    void Apply(const CFXParam &param, const char *name);
    // Writes the colour, blend word and blend value into the owner's material record of the slot.
    void WriteSlot(int32_t slot, const ColourRGBA &colour, uint32_t word, float value) const;

    int32_t keysGiven_ = 0; // "Degree" lines taken so far
};
