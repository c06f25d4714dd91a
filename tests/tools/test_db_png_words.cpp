// `tbotool db png` of the demo's Hero under each processor feature word, against the picture drawn
// with the portable transform steps and the SAME span routines. The span families differ from one
// another by design (their own tests hold them to their own tolerances), so each word is compared
// with itself with the geometry pipeline's processor forms taken out: only the transform differs.
// No feature word gives that pairing for the P6, 3DNow! and SSE forms (each span class needs the
// bit that also selects its transform form), hence the emptied table of forms.
#include "framework/clock.h"
#include "platform/display_format.h"
#include "scene3d/geometry_pipeline.h"
#include "support/forced_features.h"
#include "support/png_picture.h"
#include "support/test_support.h"
#include "tools/commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using test_support::Picture;
using test_support::ReadPng;

bool Close(const Picture &a, const Picture &b, size_t pixel, int units) {
    for (size_t c = 0; c < 4; ++c)
        if (std::abs(int(a.rgba[4 * pixel + c]) - int(b.rgba[4 * pixel + c])) > units)
            return false;
    return true;
}

bool Background(const Picture &p, size_t pixel) {
    return std::equal(p.rgba.begin() + 4 * pixel, p.rgba.begin() + 4 * pixel + 4, p.rgba.begin());
}

// How far two pictures of one size agree: the share of all pixels whose every channel lies within
// `units` of the other picture's, and the same share over the pixels where either shows the model
// (the colour of the top-left corner is taken for the background).
struct Agreement {
    double whole = 0.0;
    double model = 0.0;
    size_t modelPixels = 0;
};

Agreement Compare(const Picture &a, const Picture &b, int units) {
    Agreement r;
    const size_t pixels = a.rgba.size() / 4;
    if (pixels == 0 || a.rgba.size() != b.rgba.size())
        return r;
    size_t agree = 0, modelAgree = 0;
    for (size_t i = 0; i < pixels; ++i) {
        const bool close = Close(a, b, i, units);
        agree += close ? 1 : 0;
        if (!Background(a, i) || !Background(b, i)) {
            ++r.modelPixels;
            modelAgree += close ? 1 : 0;
        }
    }
    r.whole = double(agree) / double(pixels);
    r.model = r.modelPixels ? double(modelAgree) / double(r.modelPixels) : 0.0;
    return r;
}

// The pipeline's processor forms taken out for a scope: every word then runs the portable steps,
// while the rasteriser still picks its span routines from the word.
class PortableTransformScope {
public:
    PortableTransformScope() {
        for (int k = 0; k < 4; ++k) {
            saved_[k] = gPipelinePathForms[k];
            gPipelinePathForms[k] = PipelinePathForms{};
        }
    }
    ~PortableTransformScope() {
        for (int k = 0; k < 4; ++k)
            gPipelinePathForms[k] = saved_[k];
    }
    PortableTransformScope(const PortableTransformScope &) = delete;
    PortableTransformScope &operator=(const PortableTransformScope &) = delete;

private:
    PipelinePathForms saved_[4];
};

// The tool sets these process-wide choices; they are put back for the tests that follow.
class DisplayChoicesScope {
public:
    DisplayChoicesScope() : format_(ScreenFormat), software_(Software3D) {}
    ~DisplayChoicesScope() {
        ScreenFormat = format_;
        Software3D = software_;
    }
    DisplayChoicesScope(const DisplayChoicesScope &) = delete;
    DisplayChoicesScope &operator=(const DisplayChoicesScope &) = delete;

private:
    CPixelFormat format_;
    uint8_t software_;
};

struct WordCase {
    const char *form;
    uint32_t word;
};

// The words that select each transform form (and with it a span family): none, MMX+CMOV, 3DNow!+MMX,
// SSE+MMX extensions+MMX+CMOV.
const WordCase kWords[] = {
    {"portable", 0x0},
    {"P6", 0x808000},
    {"3DNow!", 0x80800000},
    {"SSE", 0x2C08000},
};

// The Hero drawn into `out` under `word`, in its material colours or with its texture; false with a
// message when the tool failed or drew nothing.
testing::AssertionResult DrawHero(const std::string &objects, const std::string &out, uint32_t word, bool textured,
                                  Picture &picture) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", word);
    std::vector<std::string> args = {"png", objects + "Hero/hero.db", out, "--cpu-features", hex};
    if (textured)
        args.insert(args.end(), {"--textures", objects});
    const test_support::CommandOutput r = test_support::CaptureCommand(&tools::RunDb, args);
    if (r.code != 0)
        return testing::AssertionFailure() << "db png exit " << r.code << ": " << r.err;
    unsigned considered = 0, drawn = 0;
    if (std::sscanf(r.out.c_str(), "faces considered %u drawn %u", &considered, &drawn) != 2 || drawn == 0)
        return testing::AssertionFailure() << "no face drawn: " << r.out;
    if (!ReadPng(out, picture))
        return testing::AssertionFailure() << "cannot read " << out;
    return testing::AssertionSuccess();
}

// The Hero fills about 3.5 % of the tool's picture, so 97 % of the whole picture would pass with most
// of the Hero wrong: the share is also required over the Hero's own pixels.
TEST(DbPngWords, EachTransformFormAgreesWithThePortableFormOnTheSameSpans) {
    test_support::TempDir dir("tbo_db_png_words");
    const std::string install = dir.Path() + "/install";
    const test_support::CommandOutput made = test_support::CaptureCommand(&tools::RunMkDemo, {install});
    ASSERT_EQ(made.code, 0) << made.err;
    // The demo's models take their textures from the objects folder itself.
    const std::string objects = install + "/Objets/";

    ForcedFeatures keepWord(gProcessorFeatures);
    DisplayChoicesScope keepDisplay;
    for (const bool textured : {false, true}) {
        Picture wordZero;
        for (const WordCase &c : kWords) {
            SCOPED_TRACE(std::string(c.form) + (textured ? ", textured" : ", material colours"));
            char name[40];
            std::snprintf(name, sizeof name, "%08X%s", c.word, textured ? "-textured" : "");
            Picture own, portable;
            ASSERT_TRUE(DrawHero(objects, dir.Path() + "/" + name + ".png", c.word, textured, own));
            {
                PortableTransformScope portableSteps;
                ASSERT_TRUE(
                    DrawHero(objects, dir.Path() + "/" + name + "-portable.png", c.word, textured, portable));
            }
            ASSERT_EQ(own.width, 256);
            ASSERT_EQ(own.height, 256);
            if (c.word == 0)
                wordZero = own;

            const Agreement a = Compare(own, portable, 2);
            EXPECT_GT(a.modelPixels, 1000u);
            EXPECT_GE(a.whole, 0.97);
            EXPECT_GE(a.model, 0.97);
            const Agreement z = Compare(own, wordZero, 2);
            std::printf("word %s (%s): against its portable transform %.2f %% of the picture, %.2f %% of the "
                        "Hero's %zu pixels; against word 0 %.2f %% and %.2f %%\n",
                        name, c.form, 100.0 * a.whole, 100.0 * a.model, a.modelPixels, 100.0 * z.whole,
                        100.0 * z.model);
        }
    }
}

} // namespace
