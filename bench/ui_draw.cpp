// An interface's step and draw with nothing dirty: CWidgetInterface::Run then DrawTo of a
// full-screen template (800 x 600, nine-part patterns and a few captioned static controls) onto
// an 800 x 600 16-bit target, which leaves only the magenta-keyed copy of the surface (target: at
// most 3). The counter vs_memcpy is the median over batches of one step-and-draw's thread time
// over one warm 800 x 600 x 16-bit frame memcpy's, both measured back to back in the same run.
#include "bench_clock.h"
#include "framework/data_roots.h"
#include "gfx2d/pixel_format.h"
#include "gfx2d/surface.h"
#include "tools/catalog_writer.h"
#include "tools/demo_interface.h"
#include "tools/ui_template_writer.h"
#include "ui/interfaces.h"
#include "ui/widget_interface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 2;

void Put(const fs::path &path, const std::string &bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

// A data root holding the interface folder of the benchmark.
const fs::path &Root() {
    static const fs::path root = [] {
        fs::path dir = fs::temp_directory_path() / ("tbo_bench_ui_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        for (int k = 1; k <= 9; ++k)
            Put(dir / "Interface" / "800X600" / ("pat" + std::to_string(k) + ".spr"), tools::DemoPatternSprBytes(k));
        Put(dir / "Interface" / "tales.cat",
            tools::EncodeCatalogLines(tools::CatalogLines({{1, "Objects"}, {7, "Menu"}}),
                                      tools::CatalogEncoding::Utf16));
        Put(dir / "Interface" / "Intbench.txt",
            tools::TemplateBytes(
                {"MAIN screen 0 0 800 600 PATTERNS pat1 pat2 pat3 pat4 pat5 pat6 pat7 pat8 pat9",
                 "STATIQUE a 1 20 20 300 30 TEXTE 1 255 255 255 arial 20 0 0 0 0 0 0 1 1 0 0 0 2 BORDER 255 0 0 2",
                 "STATIQUE b 2 20 60 300 30 TEXTE 7 255 200 100 arial 16 0 0 0 0 0 0 1 0 0 1 0 2", "END"},
                tools::TemplateEncoding::Ansi));
        return dir;
    }();
    return root;
}

struct Screen {
    Screen() {
        ScreenPixelFormat = CPixelFormat::FromCode(138);
        SetBigFileMode(false);
        ClearDataRoots();
        AddDataRoot((Root().string() + "/").c_str());
        InitInterfaces("Interface\\", ".txt", "Interface\\", "Interface\\tales.cat", "arial", 16);
        SetResolution(800);
        screen = std::make_unique<CWidgetInterface>("bench");
        screen->Init();
        target.Create(kWidth, kHeight, CPixelFormat::FromCode(138));
        screen->Run();
        screen->DrawTo(&target); // the first draw paints everything
    }
    std::unique_ptr<CWidgetInterface> screen;
    CMipSurface target;
};

void BM_UiStepAndDrawNothingDirty(benchmark::State &state) {
    static Screen s;
    std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    constexpr int kBatch = 20;
    std::vector<double> ratios;
    for (auto _ : state) {
        double copy = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) {
            from[size_t(i)] = uint8_t(i);
            std::memcpy(to.data(), from.data(), kFrameBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        }
        copy = ThreadSeconds() - copy;
        double draw = ThreadSeconds();
        for (int i = 0; i < kBatch; ++i) {
            s.screen->Run();
            s.screen->DrawTo(&s.target);
            benchmark::ClobberMemory();
        }
        draw = ThreadSeconds() - draw;
        if (copy > 0)
            ratios.push_back(draw / copy);
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["vs_memcpy"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}
BENCHMARK(BM_UiStepAndDrawNothingDirty)->Iterations(50);

} // namespace
