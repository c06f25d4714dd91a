// The registry is generated from per-family tables (operations, their orders, texture kinds) so
// that the order the search depends on is written down once; names that depart from the naming
// rule come from one table of exceptions.
#include "raster/span_registry.h"

#include "raster/family_binding.h"
#include "raster/portable_family.h"

#include <array>
#include <string>
#include <vector>

// Builds a fixed array of 422 records, each joining a CPU and pixel mask and a mode key to routine
// pointers and a name, plus an index into it by the mask's CPU byte. The first use of the array
// runs the builder, which adds records in search order, derives a textured record's key and name
// from the same operation and kind, and binds portable routines before the processor family's own.
// Names are attached last, once their storage has stopped growing. BuildSpanIndex then scans the
// finished array; until it has run, spanIndex holds only zeros.
uint16_t spanIndex[256];

namespace {

// The bits are ORed into a record's mode key and the words go into its name, so one entry keeps
// the two in step.
struct Operation {
    uint32_t bits;
    const char *words;
};

// The values index kOperations, so both lists must keep the same order: OpAddVar is 8 and picks
// the entry with 0x12000000, which is ModeVarTransparency | ModeAdd.
enum OpId {
    OpPlain,
    OpOpacity,
    OpGouraud,
    OpOpacityGouraud,
    OpAdd,
    OpAddGouraud,
    OpSrcSubDest,
    OpDestSubSrc,
    OpAddVar,
    OpSrcSubDestVar,
    OpDestSubSrcVar,
    OpVarGouraud,
    OpVarOpacityGouraud,
};

const Operation kOperations[] = {
    {0, ""},
    {0x400000, "Opacity"},
    {0x100000, "Gouraudmono"},
    {0x500000, "OpacityGouraudmono"},
    {0x2000000, "AddTransparency"},
    {0x2100000, "AddTransparencyGouraudmono"},
    {0x4000000, "SrcSubDestTransparency"},
    {0x8000000, "DestSubSrcTransparency"},
    {0x12000000, "AddVarTransparency"},
    {0x14000000, "SrcSubDestVarTransparency"},
    {0x18000000, "DestSubSrcVarTransparency"},
    {0x10100000, "VarTransparencyGouraudmono"},
    {0x10500000, "VarTransparencyOpacityGouraudmono"},
};

// The portable family has every operation but add with Gouraud mono.
const OpId kPortableOrder[] = {OpPlain,         OpOpacity,       OpGouraud,    OpOpacityGouraud,
                               OpAdd,           OpSrcSubDest,    OpDestSubSrc, OpAddVar,
                               OpSrcSubDestVar, OpDestSubSrcVar, OpVarGouraud, OpVarOpacityGouraud};
const OpId kSimdDepthOrder[] = {OpGouraud,           OpOpacityGouraud, OpAdd,     OpVarGouraud,
                                OpVarOpacityGouraud, OpPlain,          OpOpacity, OpAddGouraud,
                                OpSrcSubDest,        OpDestSubSrc,     OpAddVar,  OpSrcSubDestVar,
                                OpDestSubSrcVar};
// Must stay as long as kSimdDepthOrder (13 entries): AddSimdTextured chooses between the two with
// a conditional expression, and arrays of different lengths would decay to pointers that a
// range-for cannot walk.
const OpId kSimdPlainOrder[] = {OpAddVar,         OpSrcSubDestVar, OpDestSubSrcVar, OpGouraud,
                                OpOpacityGouraud, OpAdd,           OpVarGouraud,    OpVarOpacityGouraud,
                                OpPlain,          OpOpacity,       OpAddGouraud,    OpSrcSubDest,
                                OpDestSubSrc};

// The values index kSuffix, so a new family needs its suffix at the same position.
enum Family { FamilyC, FamilyK6, FamilyII, FamilyMX };
const char *const kSuffix[] = {"C", "K63D", "II", "MX"};

// The family is part of the match because families share keys: 0x5030810E has a different name in
// each of K6, II and MX. The key must be the complete one AddTextured computes, auto-affine bit
// included, or the entry has no effect.
struct Irregular {
    Family family;
    uint32_t key;
    const char *name;
};

// Names cut or reordered by hand in the original tables.
const Irregular kIrregularNames[] = {
    {FamilyC, 0x1030810E, "Zi32Texture8FastPerspectiveVarTransparency1516C"},
    {FamilyC, 0x1070810E, "Zi32Texture8FastPerspectiveVarTransparencyOpacity1516C"},
    {FamilyC, 0x12000008, "Texture1516LinearAddVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x14000008, "Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x18000008, "Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1220000A, "Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1420000A, "Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1820000A, "Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1200010E, "Zi32Texture1516LinearAddVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1400010E, "Zi32Texture1516LinearSrcSubDestVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1800010E, "Zi32Texture1516LinearDestSubSrcVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1220010E, "Zi32Texture1516FastPerspectiveAddVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1420010E, "Zi32Texture1516FastPerspectiveSrcSubDestVarTransparencyGouraudmono1516C"},
    {FamilyC, 0x1820010E, "Zi32Texture1516FastPerspectiveDestSubSrcVarTransparencyGouraudmono1516C"},
    {FamilyK6, 0x5030810E, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516K63D"},
    {FamilyK6, 0x5070810E, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156K6"},
    {FamilyK6, 0x4230810E, "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516K63D"},
    {FamilyK6, 0x5420810E, "Zi32Texture8FastPerspectiveSrcSubDestVarTransparency1516II"},
    {FamilyK6, 0x5820810E, "Zi32Texture8FastPerspectiveDestSubSrcVarTransparency1516II"},
    {FamilyK6, 0x508008, "Texture8LinearGouraudmonoOpacity1516K63D"},
    {FamilyK6, 0x5070800A, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5K63D"},
    {FamilyK6, 0x5030010E, "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516K63D"},
    {FamilyK6, 0x1050010E, "Zi32Texture16LinearVarTransparencyOpacityGouraudmono1516II"},
    {FamilyK6, 0x5070010E, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156K6"},
    {FamilyK6, 0x4230010E, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II"},
    {FamilyK6, 0x5420010E, "Zi32Texture16FastPerspectiveSrcSubDestVarTransparency1516K6"},
    {FamilyK6, 0x5820010E, "Zi32Texture16FastPerspectiveDestSubSrcVarTransparency1516K6"},
    {FamilyK6, 0x500008, "Texture16LinearGouraudmonoOpacity1516K63D"},
    {FamilyK6, 0x5070000A, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5K63D"},
    {FamilyII, 0x5030810E, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516II"},
    {FamilyII, 0x5070810E, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156II"},
    {FamilyII, 0x4230810E, "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516II"},
    {FamilyII, 0x508008, "Texture8LinearGouraudmonoOpacity1516II"},
    {FamilyII, 0x5070800A, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5II"},
    {FamilyII, 0x5030010E, "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516II"},
    {FamilyII, 0x5070010E, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156II"},
    {FamilyII, 0x4230010E, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516II"},
    {FamilyII, 0x500008, "Texture16LinearGouraudmonoOpacity1516II"},
    {FamilyII, 0x5070000A, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5II"},
    {FamilyMX, 0x5030810E, "Zi32Texture8FastPerspectiveVarTransparencyGoudmono1516MX"},
    {FamilyMX, 0x5070810E, "Zi32Texture8FastPerspectiveVarTransparencyOpacityGoudm156MX"},
    {FamilyMX, 0x4230810E, "Zi32Texture8FastPerspectiveAddTransparencyGoudmono1516MX"},
    {FamilyMX, 0x508008, "Texture8LinearGouraudmonoOpacity1516MX"},
    {FamilyMX, 0x5070800A, "Texture8FastPerspectiveVarTransparencyOpacityGourdmon5MX"},
    {FamilyMX, 0x5030010E, "Zi32Texture16FastPerspectiveVarTransparencyGoudmono1516MX"},
    {FamilyMX, 0x5070010E, "Zi32Texture16FastPerspectiveVarTransparencyOpacitGoudm156MX"},
    {FamilyMX, 0x4230010E, "Zi32Texture16FastPerspectiveAddTransparencyGoudmono1516MX"},
    {FamilyMX, 0x500008, "Texture16LinearGouraudmonoOpacity1516MX"},
    {FamilyMX, 0x5070000A, "Texture16FastPerspectiveVarTransparencyOpacityGourdmon5MX"},
};

struct Kind {
    bool paletted;
    bool depth;
};

// Records point into the strings of names_, so after Finish a builder may be moved, which keeps
// the strings in place, but a copy's records would still point into the source.
class RegistryBuilder {
public:
    RegistryBuilder() { names_.reserve(kSpanRegistrySize); }

    // Appends one record; the position is the order of the calls. The array has no room beyond
    // kSpanRegistrySize, so that constant must change with the tables: 102 portable, 107 K6, 108
    // II and 105 MX records make 422.
    void Add(uint32_t cpuFlags, uint32_t key, const std::string &name, Family family) {
        SpanRoutineRecord r;
        r.cpuFlags = cpuFlags;
        r.modeKey = key;
        std::string stored = name;
        // Shorter processor-family names are filled up to 59 characters, so the 14 of
        // Zi32b15AsmMMX3 gain 45 blanks; SpanRecordName strips them again.
        if (family != FamilyC && stored.size() < kSimdNameWidth)
            stored.append(kSimdNameWidth - stored.size(), ' ');
        names_.push_back(stored);
        // The portable binding comes first as the fallback; in the other order it would overwrite
        // what the family has bound.
        BindPortable(r);
        BindFamily(family, r);
        records_[count_++] = r;
    }

    // Derives key and name together. For K6, paletted, depth, perspective and OpVarGouraud, the
    // key grows from 0x10100008 through 0x10108008 and 0x1010810E to 0x5030810E, which then takes
    // its name from kIrregularNames.
    void AddTextured(uint32_t cpuFlags, Family family, Kind kind, bool perspective, OpId op) {
        const bool simd = family != FamilyC;
        uint32_t key = ModeTexture | kOperations[op].bits;
        if (kind.paletted)
            key |= ModePalette;
        // 0x106 is ModeZ32 | ModeZBuffer | ModeW, so depth records made here are for 32-bit z
        // only.
        if (kind.depth)
            key |= 0x106;
        // Perspective needs ModeW even without depth, hence keys ending in A such as 0x1220000A.
        // Only processor families carry ModeAutoAffine, which BindPortable has to strip again.
        if (perspective)
            key |= ModePerspective | ModeW | (simd ? ModeAutoAffine : 0);
        std::string name = kind.depth ? "Zi32" : "";
        name += kind.paletted ? "Texture8" : (simd ? "Texture16" : "Texture1516");
        name += perspective ? "FastPerspective" : "Linear";
        name += kOperations[op].words;
        name += "1516";
        name += kSuffix[family];
        for (const Irregular &irregular : kIrregularNames)
            if (irregular.family == family && irregular.key == key)
                name = irregular.name;
        Add(cpuFlags, key, name, family);
    }

    // Adds 4 kinds x 13 operations x 2 = 104 records, the linear and perspective forms of an
    // operation side by side, unlike the portable family, which lists all linear forms of a kind
    // first.
    void AddSimdTextured(uint32_t cpuFlags, Family family) {
        const Kind groups[] = {{true, true}, {true, false}, {false, true}, {false, false}};
        for (const Kind &kind : groups)
            for (OpId op : kind.depth ? kSimdDepthOrder : kSimdPlainOrder) {
                AddTextured(cpuFlags, family, kind, false, op);
                AddTextured(cpuFlags, family, kind, true, op);
            }
    }

    // Takes the name pointers only now, because growth of names_ could move the strings and leave
    // earlier pointers dangling. Call it once, after the last Add.
    void Finish() {
        for (size_t i = 0; i < count_; ++i)
            records_[i].name = names_[i].c_str();
    }

    std::array<SpanRoutineRecord, kSpanRegistrySize> records_{};
    size_t count_ = 0;

private:
    static void BindFamily(Family family, SpanRoutineRecord &r) {
        switch (family) {
        case FamilyMX:
            BindMmxRecord(r);
            break;
        case FamilyII:
            BindPentiumIIRecord(r);
            break;
        case FamilyK6:
            BindK6Record(r);
            break;
        case FamilyC:
            break;
        }
    }

    // Until a processor family binds its own routines, each record draws with the portable
    // routines of the same key, or record 0's where the portable family has none.
    void BindPortable(SpanRoutineRecord &r) const {
        // Portable keys lack the auto-affine bit, so 0x5030810E is looked up as 0x1030810E.
        const uint32_t key = r.modeKey & ~ModeAutoAffine;
        if (key == ModeWireframe) {
            r.drawRoutine = &DrawWireframe;
            return;
        }
        if (SpanRoutine span = PortableSpanForKey(key)) {
            r.drawRoutine = &PortableDrawPolygon;
            r.setupRoutine = &PortableSetupTrapezoid;
            r.spanRoutine = span;
            return;
        }
        // No portable span for this key: the record draws as wireframe and its set-up and span
        // pointers stay null unless the family binds them.
        r.drawRoutine = &DrawWireframe;
    }

    std::vector<std::string> names_;
};

// The static is initialised on the first call only. The binding functions run during that
// initialisation, so they must not call SpanRegistry themselves.
const RegistryBuilder &Registry() {
    static const RegistryBuilder built = [] {
        RegistryBuilder b;
        // Portable family.
        b.Add(0x601, ModeWireframe, "wireframe", FamilyC);
        // In 0x601 the low byte is CpuClassNoFpu and the second byte, 6, is PixelClass555 |
        // PixelClass565. The shadow records use 0x20 there instead, PixelClassOther16.
        b.Add(0x601, 0x806, "Zi32b15C", FamilyC);
        b.Add(0x601, 0x106, "Zi32b32C", FamilyC);
        b.Add(0x601, 0x107, "Zi32FlatC", FamilyC);
        b.Add(0x601, ModeFlat, "FlatC", FamilyC);
        b.Add(0x2001, 0x10117, "ShadowFlatC", FamilyC);
        // Each kind stands twice because the loop below makes even positions linear and odd ones
        // perspective: records 6 to 17 are paletted linear, 18 to 29 paletted perspective.
        const Kind portableKinds[] = {{true, false},  {true, false},  {true, true},  {true, true},
                                      {false, false}, {false, false}, {false, true}, {false, true}};
        for (int k = 0; k < 8; ++k)
            for (OpId op : kPortableOrder)
                b.AddTextured(0x601, FamilyC, portableKinds[k], (k & 1) != 0, op);
        // K6-3D.
        b.Add(0x610, 0x806, "Zi32b15AsmMMX3", FamilyK6);
        b.Add(0x610, 0x106, "Zi32b32AsmMMX3", FamilyK6);
        b.Add(0x2010, 0x10117, "ShadowFlatK63D", FamilyK6);
        b.AddSimdTextured(0x610, FamilyK6);
        // SSE shadow, then Pentium II.
        b.Add(0x2020, 0x10117, "ShadowFlatP!!!", FamilyII);
        b.Add(0x628, 0x806, "Zi32b15AsmMMX3", FamilyII);
        b.Add(0x628, 0x106, "Zi32b32AsmMMX3", FamilyII);
        // Low byte 0x08 differs from the 0x28 around it, so this record, number 212, has its own
        // index entry and interrupts the 0x28 run that starts at 210.
        b.Add(0x2008, 0x10117, "ShadowFlatPII", FamilyII);
        b.AddSimdTextured(0x628, FamilyII);
        // MMX.
        b.Add(0x604, 0x806, "Zi32b15AsmMMX3", FamilyMX);
        b.AddSimdTextured(0x604, FamilyMX);
        b.Finish();
        return b;
    }();
    return built;
}

} // namespace

// The pointer refers to the static builder's array, so the caller does not own it and it stays put
// between calls.
const SpanRoutineRecord *SpanRegistry() {
    return Registry().records_.data();
}

void BuildSpanIndex() {
    const SpanRoutineRecord *registry = SpanRegistry();
    // Every entry is reset to the none value first, since the loop below fills only entries that
    // still hold it; this also makes repeated calls give the same result.
    for (uint16_t &entry : spanIndex)
        entry = static_cast<uint16_t>(kSpanRegistrySize);
    for (size_t i = 0; i < kSpanRegistrySize; ++i) {
        // The whole byte is the index, not its single bits: 0x628 fills entry 0x28 and leaves 0x20
        // and 0x08 to other records. The first record wins, giving 0 for 0x01, 102 for 0x10 and
        // 317 for 0x04.
        uint16_t &entry = spanIndex[registry[i].cpuFlags & 0xFF];
        if (entry == kSpanRegistrySize)
            entry = static_cast<uint16_t>(i);
    }
    // A zero byte names no CPU class, so entry 0 means none whatever the records hold.
    spanIndex[0] = static_cast<uint16_t>(kSpanRegistrySize);
}

std::string SpanRecordName(const SpanRoutineRecord &record) {
    std::string name = record.name;
    // The empty check comes first because back() on an empty string is undefined; an all-blank
    // name ends up empty.
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}
