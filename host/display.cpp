/*
 * Keeps the presented picture in memory and carries each flip through to the window, the clock and
 * the PNG screenshots. A presentation may leave its pixel copy waiting, and whatever reads the
 * picture goes through BackBuffer, which runs that copy first. The waiting copy and its source are
 * changed together under deferLock_. Open must come before drawing, and Close saves the last
 * picture before the pixels go.
 */
#include "host/display.h"

#include "framework/utf8.h"
#include "host/clock.h"
#include "host/process.h"
#include "host/sdl_window.h"

#include <cstdio>
#include <filesystem>
#include <png.h>
#include <stdexcept>

namespace host {

Display &GetDisplay() {
    static Display display;
    return display;
}

Display::~Display() {
    // Surfaces released after the display at exit (the window's own static objects) settle their
    // presentation on their way out: with nothing left waiting they find nothing to copy into the
    // freed pixels.
    DropDeferredCopy();
    if (window_)
        CloseWindow();
}

uint16_t *Display::BackBuffer() {
    Settle();
    return reinterpret_cast<uint16_t *>(pixels_.data());
}

const uint16_t *Display::BackBuffer() const {
    Settle();
    return reinterpret_cast<const uint16_t *>(pixels_.data());
}

// The source is also an atomic so that SettleFrom can test it without taking the lock. A copy
// already waiting is dropped unrun.
void Display::DeferCopy(const void *source, std::function<void(uint16_t *)> copy) {
    std::lock_guard<std::mutex> guard(deferLock_);
    deferred_ = std::move(copy);
    deferredSource_.store(source, std::memory_order_release);
}

void Display::Settle() const {
    std::lock_guard<std::mutex> guard(deferLock_);
    if (!deferred_)
        return;
    // Taken out before it runs, so it runs once. The lock is still held during the call, so the
    // copy must not call back into Settle, DeferCopy or HandOver: the mutex is not recursive.
    std::function<void(uint16_t *)> copy = std::move(deferred_);
    deferred_ = nullptr;
    deferredSource_.store(nullptr, std::memory_order_release);
    copy(reinterpret_cast<uint16_t *>(pixels_.data()));
}

void Display::DropDeferredCopy() {
    std::lock_guard<std::mutex> guard(deferLock_);
    deferred_ = nullptr;
    deferredSource_.store(nullptr, std::memory_order_release);
}

// Works only while the waiting copy is from this source and the byte counts match, 614400 for
// 640x480. After the swap, pointers obtained earlier from BackBuffer belong to the source's
// storage.
bool Display::HandOver(const void *source, Storage &storage) {
    std::lock_guard<std::mutex> guard(deferLock_);
    if (!deferred_ || deferredSource_.load(std::memory_order_relaxed) != source || storage.size() != pixels_.size())
        return false;
    pixels_.swap(storage);
    deferred_ = nullptr;
    deferredSource_.store(nullptr, std::memory_order_release);
    return true;
}

void Display::Open(int width, int height) {
    // A copy still waiting was sized for the old buffer and must not run into the new one.
    DropDeferredCopy();
    width_ = width;
    height_ = height;
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 2, 0);
    open_ = true;
    active_ = true;
    if (window_ && !windowed_)
        CloseWindow();
    window_ = windowed_ && OpenWindow(width, height);
}

bool Display::KeepLastPicture() {
    if (!open_ || frames_ <= lastShot_ || screenshotDir_.empty())
        return true;
    return WriteScreenshot();
}

void Display::Close() {
    // Needs the pixels, the size and open_ as they still are, so it comes before the teardown.
    KeepLastPicture();
    if (window_)
        CloseWindow();
    window_ = false;
    open_ = false;
    DropDeferredCopy();
    pixels_.clear();
}

void Display::Flip() {
    if (FrameLimitReached()) {
        AdvanceFrameClock();
        return;
    }
    if (window_)
        PresentWindow(BackBuffer(), width_, height_, Pitch());
    // Counted before the limit test and the file name, so the first picture is frame_000001.png.
    ++frames_;
    AdvanceFrameClock();
    const bool last = FrameLimitReached();
    if (!screenshotDir_.empty() && (frames_ == 1 || frames_ % 100 == 0 || last)) {
        // The engine's messages are Windows-1252 until they leave it, and the path is the
        // system's UTF-8: converted here, it comes out of the error hook whole.
        if (!WriteScreenshot())
            throw ScreenshotError(Utf8ToAnsi("cannot write the screenshot " + ScreenshotPath()));
    }
    if (last)
        PostQuitMessage(0);
}

std::string Display::ScreenshotPath() const {
    char name[64];
    std::snprintf(name, sizeof name, "/frame_%06llu.png", static_cast<unsigned long long>(frames_));
    return screenshotDir_ + name;
}

bool Display::WriteScreenshot() {
    // A folder named on the command line that does not exist yet is made, parents and all.
    std::error_code made;
    std::filesystem::create_directories(screenshotDir_, made);
    // Marked before the write, so KeepLastPicture does not try the same frame again after a
    // failure. A folder that could not be made shows up as a failed open in WritePng565.
    lastShot_ = frames_;
    return WritePng565(ScreenshotPath(), BackBuffer(), width_, height_, Pitch());
}

bool WritePng565(const std::string &path, const uint16_t *pixels, int width, int height, int pitchBytes) {
    if (width <= 0 || height <= 0)
        return false;
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    std::vector<png_byte> row(static_cast<size_t>(width) * 3);
    // libpng reports errors by jumping back here. The row buffer is built before this point, so
    // the early return still frees it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const auto *base = reinterpret_cast<const uint8_t *>(pixels);
    for (int y = 0; y < height; ++y) {
        const auto *src = reinterpret_cast<const uint16_t *>(base + static_cast<size_t>(y) * pitchBytes);
        for (int x = 0; x < width; ++x) {
            uint16_t p = src[x];
            uint8_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            // The top bits are repeated below, so full scale stays full: red 31 gives 248 | 7 =
            // 255, and 16 gives 128 | 4 = 132.
            row[x * 3 + 0] = static_cast<png_byte>((r << 3) | (r >> 2));
            row[x * 3 + 1] = static_cast<png_byte>((g << 2) | (g >> 4));
            row[x * 3 + 2] = static_cast<png_byte>((b << 3) | (b >> 2));
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only here, so a failed close counts as a failed write.
    bool ok = std::fclose(f) == 0;
    return ok;
}

} // namespace host
