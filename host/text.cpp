#include "host/text.h"

#include "host/ascii.h"
#include "host/files.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>
#include <memory>
#include <unordered_map>
#include <vector>

namespace host {

namespace {

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            lib = nullptr;
        return lib;
    }();
    return library;
}

bool FontConfigReady() {
    static bool ready = FcInit() == FcTrue;
    return ready;
}

struct Registration {
    std::string file; // path on disk
    int count = 0;
    bool bold = false; // the face's own style, read when it was registered
    bool italic = false;
};

FontWork gWork;

std::map<std::string, Registration> &Registrations() {
    static std::map<std::string, Registration> registrations;
    return registrations;
}

struct Glyph {
    int32_t advance = 0;
    int32_t left = 0; // bitmap origin relative to the pen
    int32_t top = 0;  // rows above the baseline
    int32_t width = 0;
    int32_t rows = 0;
    std::vector<uint8_t> coverage; // width * rows, 0..255
};

// A channel of a 16-bit pixel layout.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    explicit Channel(uint32_t m) : mask(m) {
        if (!m)
            return;
        while (!((m >> shift) & 1))
            ++shift;
        while ((m >> (shift + bits)) & 1)
            ++bits;
    }
    uint32_t Expand(uint32_t pixel) const {
        if (!bits)
            return 0;
        uint32_t v = (pixel & mask) >> shift;
        if (bits >= 8)
            return v >> (bits - 8);
        uint32_t max = (1u << bits) - 1;
        return (v * 255 + max / 2) / max;
    }
    uint32_t Pack(uint32_t v8) const {
        if (!bits)
            return 0;
        uint32_t v = bits >= 8 ? v8 << (bits - 8) : v8 >> (8 - bits);
        return (v << shift) & mask;
    }
};

// An opened face at one size and rendering, with every glyph it rendered. Kept after its last
// font is closed (as a desktop font mapper keeps them): a text box made anew every frame finds its
// face opened and its glyphs rendered.
struct SizedFace {
    ~SizedFace() {
        if (face)
            FT_Done_Face(face);
    }

    const Glyph &GetGlyph(char32_t codePoint) {
        if (codePoint < kDirect && direct[codePoint])
            return *direct[codePoint];
        auto it = glyphs.find(codePoint);
        if (it != glyphs.end())
            return it->second;
        ++gWork.glyphsRendered;
        Glyph g;
        FT_UInt index = FT_Get_Char_Index(face, codePoint);
        FT_Int32 flags =
            antialiased ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO);
        if (FT_Load_Glyph(face, index, flags) == 0) {
            FT_GlyphSlot slot = face->glyph;
            if (emboldenSynthetic)
                FT_GlyphSlot_Embolden(slot);
            if (obliqueSynthetic)
                FT_GlyphSlot_Oblique(slot);
            g.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
            if (FT_Render_Glyph(slot, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) == 0) {
                const FT_Bitmap &bm = slot->bitmap;
                g.left = slot->bitmap_left;
                g.top = slot->bitmap_top;
                g.width = static_cast<int32_t>(bm.width);
                g.rows = static_cast<int32_t>(bm.rows);
                g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
                for (int32_t y = 0; y < g.rows; ++y) {
                    const unsigned char *row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                    for (int32_t x = 0; x < g.width; ++x) {
                        uint8_t c;
                        if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                            c = ((row[x >> 3] >> (7 - (x & 7))) & 1) ? 255 : 0;
                        else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                            c = row[x];
                        else
                            c = 0;
                        g.coverage[static_cast<size_t>(y) * g.width + x] = c;
                    }
                }
            }
        }
        const Glyph &kept = glyphs.emplace(codePoint, std::move(g)).first->second;
        // The map's nodes never move: the first code points are found without hashing.
        if (codePoint < kDirect)
            direct[codePoint] = &kept;
        return kept;
    }

    static constexpr char32_t kDirect = 256;

    FT_Face face = nullptr;
    std::string family;
    FontMetrics metrics;
    bool antialiased = true;
    bool emboldenSynthetic = false;
    bool obliqueSynthetic = false;
    int32_t underlinePosition = 1; // rows below the baseline
    int32_t underlineThickness = 1;
    int32_t strikeoutPosition = 0; // rows above the baseline
    int32_t strikeoutThickness = 1;
    std::unordered_map<char32_t, Glyph> glyphs;
    const Glyph *direct[kDirect] = {};
    uint64_t lastUse = 0;
    // Told apart from every face opened before or after it, even one at the same address.
    uint64_t serial = 0;
};

} // namespace

// What the callers hold: a sized face and the lines drawn with its text.
class TextFont {
public:
    const Glyph &GetGlyph(char32_t codePoint) { return sized->GetGlyph(codePoint); }

    std::shared_ptr<SizedFace> sized;
    std::string file;
    bool underline = false;
    bool strikeout = false;
};

namespace {

// Where a face was found: its file, the face's index in it and the face's own style.
struct Match {
    bool found = false;
    std::string file;
    int index = 0;
    bool bold = false;
    bool italic = false;
};

bool MatchThroughFontConfig(const FontRequest &request, Match &m) {
    if (!FontConfigReady())
        return false;
    ++gWork.fontMatches;
    FcPattern *pattern = FcPatternCreate();
    if (!pattern)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(request.face.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    FcChar8 *path = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
    if (ok) {
        m.file = reinterpret_cast<const char *>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &m.index) != FcResultMatch)
            m.index = 0;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        m.bold = weight >= FC_WEIGHT_DEMIBOLD;
        m.italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return ok;
}

// The faces the game's data names, those of its time, are opened from the metric-compatible
// families the project installs, never from whatever the system's configuration prefers for the
// name (another installed family can take a few pixels more or less per word, and a subtitle or
// a card page then breaks its lines elsewhere): the same text is laid out the same on every
// machine.
constexpr struct {
    const char *name;
    const char *family;
} kProjectFamilies[] = {
    {"Arial", "Liberation Sans"},
    {"Times", "Liberation Serif"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
};

const char *ProjectFamily(const std::string &face) {
    for (const auto &f : kProjectFamilies)
        if (EqualNoCaseAscii(face, f.name))
            return f.family;
    return nullptr;
}

// The installed face of that family closest to the style asked for, taken from the fonts listed
// under that exact family name (a list applies none of the configuration's substitutions). A face
// is never bolder or more slanted than asked; what it lacks is synthesised when drawn. Among equal
// faces, the newest version, then the first file by name, so that two copies of a family give the
// same answer every time. False when the family is not installed.
bool FindProjectFace(const FontRequest &request, Match &m) {
    const char *family = ProjectFamily(request.face);
    if (!family || !FontConfigReady())
        return false;
    ++gWork.fontMatches;
    FcPattern *pattern = FcPatternCreate();
    FcObjectSet *objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_FONTVERSION, nullptr);
    FcFontSet *fonts = nullptr;
    if (pattern && objects) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        fonts = FcFontList(nullptr, pattern, objects);
    }
    int bestMissing = INT_MAX, bestVersion = 0;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern *font = fonts->fonts[i];
        FcChar8 *path = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path)
            continue;
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, index = 0, version = 0;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_FONTVERSION, 0, &version);
        const bool bold = weight >= FC_WEIGHT_DEMIBOLD, italic = slant != FC_SLANT_ROMAN;
        if ((bold && !request.bold) || (italic && !request.italic))
            continue;
        const int missing = (request.bold != bold) + (request.italic != italic);
        const std::string file = reinterpret_cast<const char *>(path);
        // Fewer synthesised styles first, then the newer version (hence the negated one), then the
        // file's name.
        if (m.found &&
            std::make_tuple(missing, -version, file) >= std::make_tuple(bestMissing, -bestVersion, m.file))
            continue;
        m = Match{true, file, index, bold, italic};
        bestMissing = missing;
        bestVersion = version;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return m.found;
}

// The answers, kept: the font configuration does not change while the game runs, and a match
// costs far more than the text it is for.
struct MatchKey {
    std::string face;
    bool bold = false;
    bool italic = false;
    bool operator<(const MatchKey &o) const {
        return std::tie(face, bold, italic) < std::tie(o.face, o.bold, o.italic);
    }
};

const Match &FindFace(const FontRequest &request) {
    static std::map<MatchKey, Match> matches;
    const MatchKey key{request.face, request.bold, request.italic};
    auto it = matches.find(key);
    if (it == matches.end()) {
        Match m;
        m.found = FindProjectFace(request, m) || MatchThroughFontConfig(request, m);
        it = matches.emplace(key, std::move(m)).first;
    }
    return it->second;
}

// Opened faces by what makes their glyphs differ. The unused ones are kept up to a bound, the
// least recently used closed first.
struct FaceKey {
    std::string file;
    int index = 0;
    int32_t height = 0;
    bool antialiased = true;
    bool embolden = false;
    bool oblique = false;
    bool operator<(const FaceKey &o) const {
        return std::tie(file, index, height, antialiased, embolden, oblique) <
               std::tie(o.file, o.index, o.height, o.antialiased, o.embolden, o.oblique);
    }
};
constexpr size_t kUnusedFacesKept = 16;

std::map<FaceKey, std::shared_ptr<SizedFace>> &Faces() {
    static std::map<FaceKey, std::shared_ptr<SizedFace>> faces;
    return faces;
}

uint64_t gUseClock = 0;

// Closes the least recently used faces no font holds while more than the bound are kept.
void TrimFaces() {
    auto &faces = Faces();
    for (;;) {
        size_t unused = 0;
        auto oldest = faces.end();
        for (auto it = faces.begin(); it != faces.end(); ++it)
            if (it->second.use_count() == 1) {
                ++unused;
                if (oldest == faces.end() || it->second->lastUse < oldest->second->lastUse)
                    oldest = it;
            }
        if (unused <= kUnusedFacesKept)
            return;
        faces.erase(oldest);
    }
}

int32_t RoundDiv(double value) {
    return static_cast<int32_t>(std::lround(value));
}

// Sizes the face the way the original's font mapper did: a positive height is the cell height,
// ascent plus descent of the font's Windows metrics; a negative one the em height.
bool SizeFace(SizedFace &font, int32_t height) {
    FT_Face face = font.face;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return false;
    double upem = face->units_per_EM;
    double ascentUnits = face->ascender, descentUnits = -face->descender;
    if (const TT_OS2 *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            ascentUnits = os2->usWinAscent;
            descentUnits = os2->usWinDescent;
        }
    }
    double cellUnits = ascentUnits + descentUnits;
    if (cellUnits <= 0)
        cellUnits = upem;
    if (height == 0)
        height = 12;
    // Heights come from data (interface templates among them): one past the widest screen's 1024
    // pixels is held there, since its glyphs would never be seen whole and each one's bitmap would
    // take megabytes and many milliseconds.
    constexpr int32_t kLargest = 1024;
    height = std::clamp(height, -kLargest, kLargest);
    int32_t ppem;
    if (height > 0) {
        ppem = std::max(1, RoundDiv(height * upem / cellUnits));
        font.metrics.ascent = RoundDiv(ascentUnits * height / cellUnits);
        font.metrics.descent = height - font.metrics.ascent;
    } else {
        ppem = -height;
        font.metrics.ascent = RoundDiv(ascentUnits * ppem / upem);
        font.metrics.descent = RoundDiv(descentUnits * ppem / upem);
    }
    font.metrics.height = font.metrics.ascent + font.metrics.descent;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0)
        return false;
    double scale = ppem / upem;
    font.underlinePosition = std::max(1, RoundDiv(-face->underline_position * scale));
    font.underlineThickness = std::max(1, RoundDiv(face->underline_thickness * scale));
    font.strikeoutPosition = RoundDiv(font.metrics.ascent / 3.0);
    font.strikeoutThickness = font.underlineThickness;
    if (const TT_OS2 *os2 = static_cast<const TT_OS2 *>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        if (os2->yStrikeoutSize > 0) {
            font.strikeoutPosition = RoundDiv(os2->yStrikeoutPosition * scale);
            font.strikeoutThickness = std::max(1, RoundDiv(os2->yStrikeoutSize * scale));
        }
    }
    return true;
}

// Calls `f` with each code point of a UTF-16 text; a lone surrogate becomes U+FFFD.
template <typename F> void ForEachCodePoint(const char16_t *text, size_t length, F f) {
    for (size_t i = 0; i < length; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        f(c);
    }
}

TextRect Intersect(const TextRect &a, const TextRect &b) {
    TextRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    return r;
}

// The blended levels of one text colour over one pixel layout: per partial coverage, the packed
// result for every level of each channel. Kept between calls (a subtitle and its outline are
// drawn in two colours, line after line, frame after frame), for the last few colours used on
// this thread; a row is made when first asked for.
struct BlendLevels {
    static constexpr uint32_t kLevels = 64;
    static bool Fits(const Channel &ch) { return ch.bits >= 1 && (1u << ch.bits) <= kLevels; }

    uint32_t rgb = 0, redMask = 0, greenMask = 0, blueMask = 0;
    uint64_t lastUse = 0;
    bool made[256] = {};
    uint16_t rows[256][3 * kLevels] = {};
};

BlendLevels &BlendLevelsFor(uint32_t rgb, const TextTarget &target) {
    struct Kept {
        std::vector<std::unique_ptr<BlendLevels>> tables;
        uint64_t clock = 0;
    };
    thread_local Kept kept;
    constexpr size_t kKept = 4;
    ++kept.clock;
    BlendLevels *oldest = nullptr;
    for (auto &t : kept.tables) {
        if (t->rgb == rgb && t->redMask == target.redMask && t->greenMask == target.greenMask &&
            t->blueMask == target.blueMask) {
            t->lastUse = kept.clock;
            return *t;
        }
        if (!oldest || t->lastUse < oldest->lastUse)
            oldest = t.get();
    }
    if (kept.tables.size() < kKept) {
        kept.tables.push_back(std::make_unique<BlendLevels>());
        oldest = kept.tables.back().get();
    }
    std::fill(std::begin(oldest->made), std::end(oldest->made), false);
    oldest->rgb = rgb;
    oldest->redMask = target.redMask;
    oldest->greenMask = target.greenMask;
    oldest->blueMask = target.blueMask;
    oldest->lastUse = kept.clock;
    return *oldest;
}

uint16_t *PixelAt(const TextTarget &target, int32_t x, int32_t y) {
    return reinterpret_cast<uint16_t *>(reinterpret_cast<uint8_t *>(target.pixels) +
                                        static_cast<ptrdiff_t>(y) * target.pitch) +
           x;
}

// One text colour over one 16-bit layout: the channels' places, the solid pixel of a whole
// coverage and the blend of a partial one.
class Ink {
public:
    Ink(uint32_t rgb, const TextTarget &target)
        : red_(target.redMask), green_(target.greenMask), blue_(target.blueMask), sr_((rgb >> 16) & 0xFF),
          sg_((rgb >> 8) & 0xFF), sb_(rgb & 0xFF), expandRed_(red_), expandGreen_(green_),
          expandBlue_(blue_) {
        solid_ = static_cast<uint16_t>(red_.Pack(sr_) | green_.Pack(sg_) | blue_.Pack(sb_));
    }

    uint16_t Solid() const { return solid_; }
    // Whether every channel's levels fit the rows of BlendLevels.
    bool HasLevels() const {
        return BlendLevels::Fits(red_) && BlendLevels::Fits(green_) && BlendLevels::Fits(blue_);
    }
    const Channel &Red() const { return red_; }
    const Channel &Green() const { return green_; }
    const Channel &Blue() const { return blue_; }

    // A partial coverage (1..254) of the colour over the pixel.
    uint16_t Blend(uint32_t pixel, uint32_t coverage) const {
        return static_cast<uint16_t>(Mix(red_, expandRed_, pixel, sr_, coverage) |
                                     Mix(green_, expandGreen_, pixel, sg_, coverage) |
                                     Mix(blue_, expandBlue_, pixel, sb_, coverage));
    }
    // Each channel's blended level for one partial coverage: the red levels, then the green ones
    // from BlendLevels::kLevels, then the blue ones from twice that.
    void MakeLevelRow(uint32_t coverage, uint16_t *row) const {
        for (uint32_t v = 0; v < (1u << red_.bits); ++v)
            row[v] = static_cast<uint16_t>(Mix(red_, expandRed_, v << red_.shift, sr_, coverage));
        for (uint32_t v = 0; v < (1u << green_.bits); ++v)
            row[BlendLevels::kLevels + v] =
                static_cast<uint16_t>(Mix(green_, expandGreen_, v << green_.shift, sg_, coverage));
        for (uint32_t v = 0; v < (1u << blue_.bits); ++v)
            row[2 * BlendLevels::kLevels + v] =
                static_cast<uint16_t>(Mix(blue_, expandBlue_, v << blue_.shift, sb_, coverage));
    }

private:
    // Each channel's 8-bit expansion looked up rather than divided out per pixel: a subtitle
    // with its outline blends tens of thousands of edge pixels a frame.
    struct Expansion {
        Channel channel;
        uint8_t table[256] = {};
        bool tabled = false;
        explicit Expansion(const Channel &ch) : channel(ch) {
            if (ch.bits == 0 || ch.bits > 8)
                return;
            for (uint32_t v = 0; v < (1u << ch.bits); ++v)
                table[v] = static_cast<uint8_t>(ch.Expand(v << ch.shift));
            tabled = true;
        }
        uint32_t operator()(uint32_t pixel) const {
            return tabled ? table[(pixel & channel.mask) >> channel.shift] : channel.Expand(pixel);
        }
    };
    static uint32_t Mix(const Channel &ch, const Expansion &expand, uint32_t pixel, uint32_t source,
                        uint32_t coverage) {
        int32_t d = static_cast<int32_t>(expand(pixel));
        int32_t v = d + ((static_cast<int32_t>(source) - d) * static_cast<int32_t>(coverage) + 127) / 255;
        return ch.Pack(static_cast<uint32_t>(std::clamp(v, 0, 255)));
    }

    Channel red_, green_, blue_;
    uint32_t sr_, sg_, sb_;
    Expansion expandRed_, expandGreen_, expandBlue_;
    uint16_t solid_ = 0;
};

// A pixel through one level row of Ink::MakeLevelRow.
struct LevelPlaces {
    uint32_t redMask, greenMask, blueMask, redShift, greenShift, blueShift;
    explicit LevelPlaces(const Ink &ink)
        : redMask(ink.Red().mask), greenMask(ink.Green().mask), blueMask(ink.Blue().mask),
          redShift(static_cast<uint32_t>(ink.Red().shift)), greenShift(static_cast<uint32_t>(ink.Green().shift)),
          blueShift(static_cast<uint32_t>(ink.Blue().shift)) {}
    uint16_t Apply(uint32_t pixel, const uint16_t *row) const {
        return static_cast<uint16_t>(row[(pixel & redMask) >> redShift] |
                                     row[BlendLevels::kLevels + ((pixel & greenMask) >> greenShift)] |
                                     row[2 * BlendLevels::kLevels + ((pixel & blueMask) >> blueShift)]);
    }
};

// Where a text lands inside the area: each glyph's rows and columns inside it, in drawing order
// (glyphs may overlap: a pixel is then written by each), then the rows of the underline and of
// the strikeout with their columns inside it.
template <typename OnGlyph, typename OnLine>
void WalkText(SizedFace &sized, bool underline, bool strikeout, const TextRect &area, int32_t x, int32_t y,
              const char16_t *text, size_t length, OnGlyph onGlyph, OnLine onLine) {
    const int32_t baseline = y + sized.metrics.ascent;
    int32_t pen = x;
    ForEachCodePoint(text, length, [&](char32_t c) {
        const Glyph &g = sized.GetGlyph(c);
        const int32_t gx = pen + g.left, gy = baseline - g.top;
        if (gx < area.right && gx + g.width > area.left && gy < area.bottom && gy + g.rows > area.top) {
            const int32_t rowBegin = std::max(0, area.top - gy), rowEnd = std::min(g.rows, area.bottom - gy);
            const int32_t colBegin = std::max(0, area.left - gx), colEnd = std::min(g.width, area.right - gx);
            onGlyph(g, gx, gy, rowBegin, rowEnd, colBegin, colEnd);
        }
        pen += g.advance;
    });
    auto line = [&](int32_t top, int32_t thickness) {
        const int32_t left = std::max(x, area.left), right = std::min(pen, area.right);
        for (int32_t row = std::max(top, area.top); row < std::min(top + thickness, area.bottom); ++row)
            if (left < right)
                onLine(row, left, right);
    };
    if (underline)
        line(baseline + sized.underlinePosition - sized.underlineThickness / 2, sized.underlineThickness);
    if (strikeout)
        line(baseline - sized.strikeoutPosition, sized.strikeoutThickness);
}

// Draws a text straight into the target; the area is inside the target and not empty.
void DrawTextNow(SizedFace &sized, bool underline, bool strikeout, const TextTarget &target, const TextRect &area,
                 int32_t x, int32_t y, const char16_t *text, size_t length, uint32_t rgb) {
    const Ink ink(rgb, target);
    const uint16_t solid = ink.Solid();
    BlendLevels *levels = ink.HasLevels() ? &BlendLevelsFor(rgb, target) : nullptr;
    // Each channel's blended level for one partial coverage, made the first time a glyph edge
    // asks for that coverage in this colour and layout.
    auto levelsOf = [&](uint32_t coverage) -> const uint16_t * {
        uint16_t *row = levels->rows[coverage];
        if (!levels->made[coverage]) {
            ink.MakeLevelRow(coverage, row);
            levels->made[coverage] = true;
        }
        return row;
    };
    const LevelPlaces places(ink);
    WalkText(
        sized, underline, strikeout, area, x, y, text, length,
        [&](const Glyph &g, int32_t gx, int32_t gy, int32_t rowBegin, int32_t rowEnd, int32_t colBegin,
            int32_t colEnd) {
            for (int32_t row = rowBegin; row < rowEnd; ++row) {
                const uint8_t *cov = g.coverage.data() + static_cast<size_t>(row) * g.width;
                uint16_t *out = PixelAt(target, gx + colBegin, gy + row);
                for (int32_t col = colBegin; col < colEnd; ++col, ++out) {
                    const uint32_t coverage = cov[col];
                    if (coverage == 0)
                        continue;
                    if (coverage >= 255)
                        *out = solid;
                    else if (levels)
                        *out = places.Apply(*out, levelsOf(coverage));
                    else
                        *out = ink.Blend(*out, coverage);
                }
            }
        },
        [&](int32_t row, int32_t left, int32_t right) {
            uint16_t *out = PixelAt(target, left, row);
            std::fill(out, out + (right - left), solid);
        });
}

// One text drawn while a batch was open.
struct TextCall {
    std::shared_ptr<SizedFace> face; // held until the batch is drawn; not kept with a composed batch
    uint64_t faceSerial = 0;
    bool underline = false;
    bool strikeout = false;
    int32_t x = 0, y = 0;
    std::u16string text;
    uint32_t rgb = 0;
    TextRect area; // the clip inside the target

    bool SameAs(const TextCall &o) const {
        return faceSerial == o.faceSerial && underline == o.underline && strikeout == o.strikeout && x == o.x &&
               y == o.y && rgb == o.rgb && area.left == o.area.left && area.top == o.area.top &&
               area.right == o.area.right && area.bottom == o.area.bottom && text == o.text;
    }
};

// The pixels a batch of texts writes, composed once: those whose last whole coverage makes them
// the same whatever lay under them hold their final value; the others keep, in drawing order, the
// level rows of the partial coverages that reach them after it.
struct ComposedText {
    struct Run { // constant pixels side by side on a row
        int32_t x, y, count;
        uint32_t first; // in values
    };
    struct Mixed { // a pixel that depends on what lies under it
        int32_t x, y;
        uint32_t first, count; // in steps
    };
    std::vector<Run> runs;
    std::vector<uint16_t> values;
    std::vector<Mixed> mixed;
    std::vector<uint32_t> steps; // offsets of level rows in levels
    std::vector<uint16_t> levels;
};

// One pixel write of a batch being composed.
struct ComposeWrite {
    int32_t x, y;
    uint32_t ink;      // index in inks
    uint32_t coverage; // 1..255
};

// The composition's working lists, kept from one batch to the next on the thread: a subtitle's
// outlined lines make megabytes of writes, and lists made afresh for every new line would take
// fresh pages from the system each time.
struct ComposeScratch {
    std::vector<ComposeWrite> writes;
    std::vector<ComposeWrite> sorted;
    std::vector<uint32_t> start;
};

// Composes a batch of calls drawn into one layout in which every colour has level rows.
std::unique_ptr<ComposedText> Compose(const std::vector<TextCall> &calls, const TextTarget &layout) {
    using Write = ComposeWrite;
    thread_local ComposeScratch scratch;
    std::vector<Write> &writes = scratch.writes;
    writes.clear();
    std::vector<Ink> inks;
    std::vector<uint32_t> inkColours;
    for (const TextCall &call : calls) {
        // One ink per colour: an outline's passes share their level rows.
        uint32_t ink = 0;
        while (ink < inkColours.size() && inkColours[ink] != call.rgb)
            ++ink;
        if (ink == inkColours.size()) {
            inkColours.push_back(call.rgb);
            inks.emplace_back(call.rgb, layout);
        }
        WalkText(
            *call.face, call.underline, call.strikeout, call.area, call.x, call.y, call.text.data(),
            call.text.size(),
            [&](const Glyph &g, int32_t gx, int32_t gy, int32_t rowBegin, int32_t rowEnd, int32_t colBegin,
                int32_t colEnd) {
                for (int32_t row = rowBegin; row < rowEnd; ++row) {
                    const uint8_t *cov = g.coverage.data() + static_cast<size_t>(row) * g.width;
                    for (int32_t col = colBegin; col < colEnd; ++col)
                        if (cov[col] != 0)
                            writes.push_back(Write{gx + col, gy + row, ink, cov[col]});
                }
            },
            [&](int32_t row, int32_t left, int32_t right) {
                for (int32_t col = left; col < right; ++col)
                    writes.push_back(Write{col, row, ink, 255});
            });
    }
    // Each pixel's writes together, in the order they were made: sorted by column, then by row,
    // each pass keeping the order of the writes it does not tell apart (every write lies inside
    // the target).
    {
        std::vector<Write> &sorted = scratch.sorted;
        sorted.resize(writes.size());
        auto pass = [&](std::vector<Write> &from, std::vector<Write> &to, int32_t size, auto key) {
            std::vector<uint32_t> &start = scratch.start;
            start.assign(static_cast<size_t>(size) + 1, 0);
            for (const Write &w : from)
                ++start[static_cast<size_t>(key(w)) + 1];
            for (size_t k = 1; k < start.size(); ++k)
                start[k] += start[k - 1];
            for (const Write &w : from)
                to[start[static_cast<size_t>(key(w))]++] = w;
        };
        pass(writes, sorted, layout.width, [](const Write &w) { return w.x; });
        pass(sorted, writes, layout.height, [](const Write &w) { return w.y; });
    }

    auto composed = std::make_unique<ComposedText>();
    // Room for every level row the inks can need, reserved untouched: the rows then land in place
    // instead of being copied into fresh pages at every growth.
    composed->levels.reserve(inks.size() * 256 * 3 * BlendLevels::kLevels);
    const LevelPlaces places(Ink(0, layout));
    std::vector<uint32_t> rowOf(inks.size() * 256, UINT32_MAX);
    auto levelRow = [&](uint32_t ink, uint32_t coverage) {
        uint32_t &row = rowOf[ink * 256 + coverage];
        if (row == UINT32_MAX) {
            // The row drawing the batch one text at a time made (or will make) for this colour.
            BlendLevels &kept = BlendLevelsFor(inkColours[ink], layout);
            if (!kept.made[coverage]) {
                inks[ink].MakeLevelRow(coverage, kept.rows[coverage]);
                kept.made[coverage] = true;
            }
            row = static_cast<uint32_t>(composed->levels.size());
            composed->levels.insert(composed->levels.end(), std::begin(kept.rows[coverage]),
                                    std::end(kept.rows[coverage]));
        }
        return row;
    };
    const Ink channels(0, layout);
    std::vector<uint32_t> stepRows;
    for (size_t i = 0; i < writes.size();) {
        size_t end = i + 1;
        while (end < writes.size() && writes[end].x == writes[i].x && writes[end].y == writes[i].y)
            ++end;
        // From the last whole coverage on, the pixel is known.
        size_t from = i;
        for (size_t k = i; k < end; ++k)
            if (writes[k].coverage >= 255)
                from = k;
        const Write &first = writes[from];
        stepRows.clear();
        for (size_t k = first.coverage >= 255 ? from + 1 : from; k < end; ++k)
            stepRows.push_back(levelRow(writes[k].ink, writes[k].coverage)); // may grow the rows
        bool known = first.coverage >= 255;
        uint16_t value = 0;
        if (known) {
            value = inks[first.ink].Solid();
            for (uint32_t row : stepRows)
                value = places.Apply(value, composed->levels.data() + row);
        } else {
            // Partial coverages only: the pixel is still known when every level of each channel
            // under it comes out the same (dark enough outline passes crush every level to one).
            // A blend never gives a lower level for a higher one under it, so the lowest and the
            // highest levels coming out the same is enough.
            auto through = [&](uint32_t pixel) {
                for (uint32_t row : stepRows)
                    pixel = places.Apply(pixel, composed->levels.data() + row);
                return pixel;
            };
            const uint32_t all = channels.Red().mask | channels.Green().mask | channels.Blue().mask;
            value = static_cast<uint16_t>(through(0));
            known = value == through(all);
        }
        if (known) {
            ComposedText::Run *run = composed->runs.empty() ? nullptr : &composed->runs.back();
            if (!run || run->y != first.y || run->x + run->count != first.x)
                run = &composed->runs.emplace_back(
                    ComposedText::Run{first.x, first.y, 0, static_cast<uint32_t>(composed->values.size())});
            composed->values.push_back(value);
            ++run->count;
        } else {
            composed->mixed.push_back(ComposedText::Mixed{first.x, first.y,
                                                          static_cast<uint32_t>(composed->steps.size()),
                                                          static_cast<uint32_t>(stepRows.size())});
            composed->steps.insert(composed->steps.end(), stepRows.begin(), stepRows.end());
        }
        i = end;
    }
    return composed;
}

void DrawComposed(const ComposedText &composed, const TextTarget &target) {
    for (const ComposedText::Run &run : composed.runs)
        std::memcpy(PixelAt(target, run.x, run.y), composed.values.data() + run.first,
                    static_cast<size_t>(run.count) * sizeof(uint16_t));
    const LevelPlaces places(Ink(0, target));
    const uint16_t *levels = composed.levels.data();
    for (const ComposedText::Mixed &m : composed.mixed) {
        uint16_t *out = PixelAt(target, m.x, m.y);
        uint32_t pixel = *out;
        for (uint32_t k = m.first; k < m.first + m.count; ++k)
            pixel = places.Apply(pixel, levels + composed.steps[k]);
        *out = static_cast<uint16_t>(pixel);
    }
}

// The texts drawn while batches are open on this thread, and the batches seen last: a batch
// drawn again the same way (the same faces, texts, places, colours, clips and layout) draws the
// pixels composed the first time it came back.
struct BatchState {
    int depth = 0;
    std::vector<TextCall> calls;
    TextTarget target;

    struct Kept {
        std::vector<TextCall> calls; // without their faces
        uint32_t redMask = 0, greenMask = 0, blueMask = 0;
        std::unique_ptr<ComposedText> composed; // made when the batch comes back
        uint64_t lastUse = 0;
    };
    std::vector<Kept> kept;
    uint64_t clock = 0;
};
constexpr size_t kBatchesKept = 4;

BatchState &Batch() {
    thread_local BatchState state;
    return state;
}

bool SameTarget(const TextTarget &a, const TextTarget &b) {
    return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.pitch == b.pitch &&
           a.redMask == b.redMask && a.greenMask == b.greenMask && a.blueMask == b.blueMask;
}

void DrawCalls(const std::vector<TextCall> &calls, const TextTarget &target) {
    for (const TextCall &call : calls)
        DrawTextNow(*call.face, call.underline, call.strikeout, target, call.area, call.x, call.y,
                    call.text.data(), call.text.size(), call.rgb);
}

// Draws the texts recorded since the batch opened or was last drawn.
void FlushBatch() {
    BatchState &state = Batch();
    if (state.calls.empty())
        return;
    std::vector<TextCall> calls = std::move(state.calls);
    state.calls.clear();
    const TextTarget target = state.target;
    if (!Ink(0, target).HasLevels()) {
        DrawCalls(calls, target);
        return;
    }
    ++state.clock;
    auto same = [&](const BatchState::Kept &k) {
        if (k.redMask != target.redMask || k.greenMask != target.greenMask || k.blueMask != target.blueMask ||
            k.calls.size() != calls.size())
            return false;
        for (size_t i = 0; i < calls.size(); ++i)
            if (!k.calls[i].SameAs(calls[i]))
                return false;
        return true;
    };
    auto found = std::find_if(state.kept.begin(), state.kept.end(), same);
    if (found != state.kept.end()) {
        found->lastUse = state.clock;
        if (!found->composed) {
            found->composed = Compose(calls, target);
            ++gWork.textBatchesComposed;
        }
        DrawComposed(*found->composed, target);
        return;
    }
    // Seen for the first time: drawn as it comes, remembered in case it comes back.
    DrawCalls(calls, target);
    BatchState::Kept *slot = nullptr;
    if (state.kept.size() < kBatchesKept) {
        slot = &state.kept.emplace_back();
    } else {
        slot = &*std::min_element(state.kept.begin(), state.kept.end(),
                                  [](const auto &a, const auto &b) { return a.lastUse < b.lastUse; });
    }
    for (TextCall &call : calls)
        call.face.reset();
    slot->calls = std::move(calls);
    slot->redMask = target.redMask;
    slot->greenMask = target.greenMask;
    slot->blueMask = target.blueMask;
    slot->composed.reset();
    slot->lastUse = state.clock;
}

} // namespace

bool AddFontFile(const std::string &name) {
    auto &regs = Registrations();
    auto it = regs.find(name);
    if (it != regs.end()) {
        ++it->second.count;
        return true;
    }
    FT_Library lib = Library();
    if (!lib)
        return false;
    std::string path = ResolvePath(name);
    FT_Face face = nullptr;
    if (path.empty() || FT_New_Face(lib, path.c_str(), 0, &face) != 0)
        return false;
    ++gWork.facesOpened;
    const bool bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const bool italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    FT_Done_Face(face);
    regs[name] = Registration{path, 1, bold, italic};
    return true;
}

bool RemoveFontFile(const std::string &name) {
    auto &regs = Registrations();
    auto it = regs.find(name);
    if (it == regs.end())
        return false;
    if (--it->second.count == 0) {
        // The file may be replaced before it is registered again: its faces no font holds go.
        auto &faces = Faces();
        for (auto face = faces.begin(); face != faces.end();)
            face = face->first.file == it->second.file && face->second.use_count() == 1 ? faces.erase(face)
                                                                                        : std::next(face);
        regs.erase(it);
    }
    return true;
}

TextFont *OpenFont(const FontRequest &request) {
    FT_Library lib = Library();
    if (!lib)
        return nullptr;
    std::string file;
    int index = 0;
    bool bold = false, italic = false;
    auto reg = Registrations().find(request.face);
    if (reg != Registrations().end()) {
        file = reg->second.file;
        bold = reg->second.bold;
        italic = reg->second.italic;
    } else {
        const Match &m = FindFace(request);
        if (!m.found)
            return nullptr;
        file = m.file;
        index = m.index;
        bold = m.bold;
        italic = m.italic;
    }
    const FaceKey key{file, index, request.height, request.antialiased, request.bold && !bold,
                      request.italic && !italic};
    auto &faces = Faces();
    auto found = faces.find(key);
    std::shared_ptr<SizedFace> sized;
    if (found != faces.end()) {
        sized = found->second;
    } else {
        sized = std::make_shared<SizedFace>();
        static uint64_t serials = 0;
        sized->serial = ++serials;
        ++gWork.facesOpened;
        if (FT_New_Face(lib, file.c_str(), index, &sized->face) != 0) {
            sized->face = nullptr;
            return nullptr;
        }
        sized->family = sized->face->family_name ? sized->face->family_name : "";
        sized->antialiased = key.antialiased;
        sized->emboldenSynthetic = key.embolden;
        sized->obliqueSynthetic = key.oblique;
        if (!SizeFace(*sized, request.height))
            return nullptr;
        faces.emplace(key, sized);
    }
    sized->lastUse = ++gUseClock;
    auto font = std::make_unique<TextFont>();
    font->sized = std::move(sized);
    font->file = file;
    font->underline = request.underline;
    font->strikeout = request.strikeout;
    return font.release();
}

void CloseFont(TextFont *font) {
    delete font;
    TrimFaces();
}

FontWork GetFontWork() {
    return gWork;
}

FontMetrics GetFontMetrics(const TextFont *font) {
    return font ? font->sized->metrics : FontMetrics{};
}
std::string GetFontFile(const TextFont *font) {
    return font ? font->file : std::string();
}
std::string GetFontFamily(const TextFont *font) {
    return font ? font->sized->family : std::string();
}

int32_t MeasureText(TextFont *font, const char16_t *text, size_t length) {
    if (!font || !text)
        return 0;
    int32_t width = 0;
    ForEachCodePoint(text, length, [&](char32_t c) { width += font->GetGlyph(c).advance; });
    return width;
}

bool GetGlyphAbc(TextFont *font, char32_t codePoint, GlyphAbc &abc) {
    if (!font)
        return false;
    const Glyph &g = font->GetGlyph(codePoint);
    abc.a = g.left;
    abc.b = static_cast<uint32_t>(g.width);
    abc.c = g.advance - g.left - g.width;
    return true;
}

void FillRectangle(const TextTarget &target, const TextRect &rect, uint32_t rgb) {
    if (!target.pixels)
        return;
    // What a batch holds is drawn first: the fill goes over it.
    FlushBatch();
    TextRect r = Intersect(rect, TextRect{0, 0, target.width, target.height});
    Channel red(target.redMask), green(target.greenMask), blue(target.blueMask);
    uint16_t value = static_cast<uint16_t>(red.Pack((rgb >> 16) & 0xFF) | green.Pack((rgb >> 8) & 0xFF) |
                                           blue.Pack(rgb & 0xFF));
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint16_t *p = PixelAt(target, r.left, y);
        std::fill(p, p + (r.right - r.left), value);
    }
}

void DrawText(TextFont *font, const TextTarget &target, int32_t x, int32_t y, const char16_t *text,
              size_t length, uint32_t rgb, const TextRect &clip) {
    if (!font || !target.pixels || !text)
        return;
    const TextRect area = Intersect(clip, TextRect{0, 0, target.width, target.height});
    if (area.left >= area.right || area.top >= area.bottom)
        return;
    BatchState &batch = Batch();
    if (batch.depth == 0) {
        DrawTextNow(*font->sized, font->underline, font->strikeout, target, area, x, y, text, length, rgb);
        return;
    }
    if (!batch.calls.empty() && !SameTarget(batch.target, target))
        FlushBatch();
    batch.target = target;
    TextCall &call = batch.calls.emplace_back();
    call.face = font->sized;
    call.faceSerial = font->sized->serial;
    call.underline = font->underline;
    call.strikeout = font->strikeout;
    call.x = x;
    call.y = y;
    call.text.assign(text, length);
    call.rgb = rgb;
    call.area = area;
}

TextBatch::TextBatch() {
    ++Batch().depth;
}

TextBatch::~TextBatch() {
    if (--Batch().depth == 0)
        FlushBatch();
}

} // namespace host
