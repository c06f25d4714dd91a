// The colour variation.
#include "entities/entite.h"
#include "framework/debug_stream.h"
#include "fx/fx_component.h"
#include "fx/fx_params.h"

#include <algorithm>
#include <cmath>

namespace {

// A NaN fails both comparisons and is returned unchanged.
float Clamp01(float value) {
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

} // namespace

// Parameters take effect in the order given, and that order matters: NbKeys has to come before the
// Degree keys it makes room for, and VariationType before the Variation it affects.
CFXVariation::CFXVariation(const std::vector<CFXParam> &params, const char *name) {
    for (const CFXParam &param : params)
        Apply(param, name);
}

void CFXVariation::Apply(const CFXParam &param, const char *name) {
    const char *key = param.Key.Text();
    int32_t time = 0;
    if (fxparams::Is(key, "Degree", &time)) {
        // Until a positive NbKeys has sized the arrays there is nowhere to store a key, so it is
        // dropped.
        if (NbKeys <= 0 || param.IsWord)
            return;
        if (keysGiven_ >= NbKeys) {
            DebugStream << "CFXVariation " << name << ": " << key << " is beyond the " << NbKeys
                        << " keys, ignored\n";
            return;
        }
        ColourRGBA &colour = KeyColours[static_cast<size_t>(keysGiven_)];
        float *channels[3] = {&colour.r, &colour.g, &colour.b};
        // Bytes become fractions: 255 gives 1.0 and 51 gives 0.2. With fewer than three numbers,
        // the remaining channels keep the value NbKeys assigned.
        for (int32_t c = 0; c < 3 && c < param.Count; ++c)
            *channels[c] = static_cast<float>(param.Numbers[c]) / 255.0f;
        // Keys are kept in file order and not sorted, so the last one given must also be the
        // latest: its time is the length of the cycle.
        KeyTimes[static_cast<size_t>(keysGiven_)] = time;
        ++keysGiven_;
        return;
    }
    if (fxparams::Is(key, "Type")) {
        static const char *const kTypes[] = {"additive", "additive_variable", "variable", "substractive",
                                             "substractive_variable"};
        // The position in the table becomes Type, so its order must stay in step with the
        // constants BlendOf switches on. An unknown word leaves Type as it was.
        for (int32_t t = 0; param.IsWord && t < 5; ++t)
            if (CompareNoCase(param.Text, kTypes[t]) == 0)
                Type = t;
        return;
    }
    if (fxparams::Is(key, "VariationType")) {
        if (param.IsWord && CompareNoCase(param.Text, "SINUS") == 0)
            VariationType = kSinus;
        else if (param.IsWord && CompareNoCase(param.Text, "LINEAR") == 0)
            VariationType = kLinear;
        return;
    }
    if (param.IsWord || param.Count < 1)
        return;
    if (fxparams::Is(key, "Variation")) {
        // The first amplitude is taken only while the variation is linear at this point of the
        // file, as scripts have always been read.
        if (VariationType == kLinear)
            Amplitude[0] = static_cast<float>(param.Numbers[0]) / 255.0f;
        // The second and third amplitudes are taken in either mode, unlike the first.
        for (int32_t c = 1; c < 3 && c < param.Count; ++c)
            Amplitude[c] = static_cast<float>(param.Numbers[c]) / 255.0f;
    } else if (fxparams::Is(key, "Speed")) {
        Speed = param.Numbers[0];
    } else if (fxparams::Is(key, "NbKeys")) {
        NbKeys = fxparams::CheckedCount(param.Numbers[0], name, key);
        // A repeated NbKeys discards the keys read so far and starts filling from the first again.
        KeyColours.assign(static_cast<size_t>(NbKeys), ColourRGBA());
        KeyTimes.assign(static_cast<size_t>(NbKeys), 0);
        keysGiven_ = 0;
    }
}

// Update relies on this test before it reads the first and last key. Keys announced but not given
// keep time 0, so a script with NbKeys 3 and only two Degree lines counts as inert.
bool CFXVariation::IsInert() const {
    return NbKeys <= 0 || KeyTimes.size() != static_cast<size_t>(NbKeys) || KeyTimes.back() <= 0;
}

// Only kVariable sets a value other than 0. The default case serves plain additive as well as any
// type outside the list.
void CFXVariation::BlendOf(int32_t type, uint32_t &word, float &value) {
    value = 0.0f;
    switch (type) {
    case kAdditiveVariable:
        word = 0x3000002;
        break;
    case kVariable:
        word = 0x3000000;
        value = 0.25f;
        break;
    case kSubstractive:
        word = 0x1000004;
        break;
    case kSubstractiveVariable:
        word = 0x3000004;
        break;
    default:
        word = 0x1000002;
        break;
    }
}

void CFXVariation::WriteSlot(int32_t slot, const ColourRGBA &colour, uint32_t word, float value) const {
    Entite *owner = Owner();
    // Without an owner, or with a slot outside its material records, the colour is dropped
    // silently.
    if (!owner || slot < 0 || static_cast<size_t>(slot) >= owner->partMaterials.size())
        return;
    CPartMaterialRecord &record = owner->partMaterials[static_cast<size_t>(slot)];
    record.colour = colour;
    record.blendWord = word;
    record.blendValue = value;
}

void CFXVariation::EndCycle(int32_t slot) {
    // Puts white with zero alpha in the slot so that the last animated colour does not remain on
    // the material. An owner that is a part keeps its last record.
    if (!OwnerIsPart) {
        Colour = ColourRGBA(1.0f, 1.0f, 1.0f, 0.0f);
        WriteSlot(slot, Colour, 0x1000000, 0.0f);
    }
    CFXComponent::EndCycle(slot);
}

void CFXVariation::Update(CFrame3D *frame, int32_t slot, double seconds) {
    if (IsInert()) {
        // With nothing to animate, the effect reports itself finished at once, so a timeline node
        // waiting for it can move on.
        Started = 0;
        Finished = 1;
        return;
    }
    if (!Started) {
        Started = 1;
        Finished = 0;
        Elapsed = 0.0;
        // Position is compared with this value below, so it has to be cleared here or a second run
        // would look like a step backwards and end immediately.
        LastPosition = 0;
        Colour = KeyColours[0];
    }
    const int32_t lastTime = KeyTimes.back();
    Position = StepPosition(seconds, lastTime);
    // A position that falls back, say from 900 to 20, means the cycle has come round, and it ends
    // instead of replaying.
    if (Position < LastPosition) {
        EndCycle(slot);
        return;
    }
    LastPosition = Position;
    // The end time itself is not drawn: with a last key at 1000, position 999 is the last that can
    // be.
    if (Position >= lastTime) {
        EndCycle(slot);
        return;
    }

    float *channels[3] = {&Colour.r, &Colour.g, &Colour.b};
    const ColourRGBA &first = KeyColours[0];
    const float firstChannels[3] = {first.r, first.g, first.b};
    if (VariationType == kLinear) {
        // A position before the first key (or keys out of order) holds the first key's colour.
        ColourRGBA colour = first;
        for (int32_t k = 0; k + 1 < NbKeys; ++k) {
            const int32_t from = KeyTimes[static_cast<size_t>(k)];
            const int32_t to = KeyTimes[static_cast<size_t>(k) + 1];
            // The interval is half open, so two keys with equal times never match and the division
            // below cannot be by zero. With keys at 0 and 200, position 50 gives t = 0.25, and a
            // channel going from 0.2 to 0.6 becomes 0.3.
            if (from <= Position && Position < to) {
                const float t = static_cast<float>(Position - from) / static_cast<float>(to - from);
                const ColourRGBA &a = KeyColours[static_cast<size_t>(k)];
                const ColourRGBA &b = KeyColours[static_cast<size_t>(k) + 1];
                colour =
                    ColourRGBA(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 0.0f);
                break;
            }
        }
        Colour.r = colour.r;
        Colour.g = colour.g;
        Colour.b = colour.b;
    } else {
        // The amplitude sets both the height and the period of the wave. At amplitude 0.5,
        // position 1 and a first key of 0.2, the channel is 0.5 * sin(2) + 0.2, about 0.65.
        for (int32_t c = 0; c < 3; ++c) {
            // An amplitude of 0 leaves the channel at the first key (the limit of the sine term)
            // rather than dividing by zero.
            const float amplitude = Amplitude[c];
            *channels[c] =
                amplitude != 0.0f
                    ? amplitude * std::sin(static_cast<float>(Position) / amplitude) + firstChannels[c]
                    : firstChannels[c];
        }
    }
    // The sine can leave the range 0 to 1. Clamping before the mean is taken keeps alpha in range
    // too.
    for (float *channel : channels)
        *channel = Clamp01(*channel);
    Colour.a = (Colour.r + Colour.g + Colour.b) * 0.33333334f;

    uint32_t word = 0;
    float value = 0.0f;
    BlendOf(Type, word, value);
    if (Started && !Finished)
        WriteSlot(slot, Colour, word, value);
}

std::unique_ptr<CFXComponent> CFXVariation::Copy() const {
    std::unique_ptr<CFXVariation> copy(new CFXVariation(*this));
    fxparams::ResetCopy(*copy);
    return copy;
}
