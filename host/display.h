#pragma once
// The display the engine draws into: a 16-bit (RGB 565) back buffer in memory. When a window is
// asked for (not headless) and one can be opened, a flip also shows the buffer in it. A flip counts
// the frame, advances the fixed-step clock, writes the requested screenshots and, once the frame
// limit is reached, posts the quit message.
#include "host/memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// A flip whose screenshot could not be written (the folder cannot be made, the file name is taken,
// the disk is full). The run's own result: whoever catches a failed flip to go on must let it pass.
class ScreenshotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Display {
public:
    Display() = default;
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;
    ~Display();

    // Asks for a real window at the next Open (off by default: headless, and tests, never start
    // the window system).
    void SetWindowed(bool windowed) { windowed_ = windowed; }
    bool IsWindowed() const { return windowed_; }
    // True while the back buffer is shown in a window.
    bool HasWindow() const { return window_; }

    // Opens (or reopens) the display with a back buffer of that size.
    void Open(int width, int height);
    void Close();
    bool IsOpen() const { return open_; }
    // Usable for drawing and flipping (a real window could be minimised).
    bool IsActive() const { return open_ && active_; }
    void SetActive(bool active) { active_ = active; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    // Bytes per row of the back buffer.
    int Pitch() const { return width_ * 2; }
    uint16_t* BackBuffer();
    const uint16_t* BackBuffer() const;

    // Pixel storage of the back buffer; a presented surface of the same size can hand its own over.
    using Storage = std::vector<uint8_t, BlockAllocator<uint8_t>>;
    // A presentation of `source` whose copy waits until the pixels are read (BackBuffer, the
    // window, a screenshot) or the source is about to change: `copy` then writes the picture
    // into the back buffer. A later presentation replaces it, as it replaces the whole picture.
    void DeferCopy(const void* source, std::function<void(uint16_t*)> copy);
    // Runs the waiting copy, if any (of that source only, for the second form).
    void Settle() const;
    void SettleFrom(const void* source) const {
        if (deferredSource_.load(std::memory_order_acquire) == source)
            Settle();
    }
    // When the waiting copy is from `source` and `storage` is the back buffer's size: exchanges
    // the two storages instead of copying (the source's pixels become the screen's, the
    // screen's old ones the source's) and answers true.
    bool HandOver(const void* source, Storage& storage);

    // Presents the back buffer. Throws ScreenshotError when a requested screenshot cannot be
    // written.
    void Flip();
    uint64_t FramesFlipped() const { return frames_; }

    // Frame limit: after that many flips the quit message is posted (-1: none). The run ends
    // there: a flip after it (from a loop that takes no messages and has not yet seen the quit)
    // shows, counts and saves nothing, and only moves the fixed-step clock on, so that a loop
    // timed by the clock still ends.
    void SetFrameLimit(int64_t frames) { frameLimit_ = frames; }
    // A limit of 0 lets one frame through, as 1 does.
    bool FrameLimitReached() const {
        return frameLimit_ >= 0 && static_cast<int64_t>(frames_.load()) >= std::max<int64_t>(frameLimit_, 1);
    }
    // Screenshots go to this folder: the first frame, every 100th, the last of the limit, and the
    // last one flipped when the run ends in any other way (KeepLastPicture, Close).
    void SetScreenshotDir(const std::string& dir) { screenshotDir_ = dir; }
    // Writes the picture of the frame last flipped, unless it was written already: the program's
    // end calls it before anything draws into the back buffer again. False when it cannot be
    // written.
    bool KeepLastPicture();

private:
    std::string ScreenshotPath() const;
    // The picture of the frame last flipped; false when it cannot be written.
    bool WriteScreenshot();

    bool open_ = false;
    bool active_ = true;
    bool windowed_ = false;
    bool window_ = false;
    int width_ = 0;
    int height_ = 0;
    // Huge-page storage, as the surfaces': it changes hands with the presented surface.
    mutable Storage pixels_;
    mutable std::mutex deferLock_;
    mutable std::function<void(uint16_t*)> deferred_;
    mutable std::atomic<const void*> deferredSource_{nullptr};
    void DropDeferredCopy();
    // Flips can come from a movie's presentation thread while the main thread reads the count.
    std::atomic<uint64_t> frames_{0};
    uint64_t lastShot_ = 0; // the frame of the last screenshot written
    int64_t frameLimit_ = -1;
    std::string screenshotDir_;
};

// The process's display.
Display& GetDisplay();

// Writes 16-bit RGB 565 pixels as a PNG file; false on failure.
bool WritePng565(const std::string& path, const uint16_t* pixels, int width, int height, int pitchBytes);

} // namespace host
