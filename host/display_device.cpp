/*
 * Answers DirectDraw and Direct3D style calls with reference-counted objects whose pixels live in
 * ordinary memory. DirectDrawCreate picks a driver from the shared settings and yields the object
 * that makes surfaces, palettes and the 3D object. Copies and flips that reach a primary surface
 * end in Present, which passes the picture to the host display and may leave its copy waiting.
 * Code that changes a surface's pixels must therefore settle that copy first. The settings can
 * also script failures, and the log records calls when it is switched on.
 */
#include "host/display_device.h"

#include "host/display.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace host {

// The driver and device lookups below find their entries by comparing these values, so they must
// stay different from one another.
const Guid kNullDeviceGuid = {
    {0x4E, 0x55, 0x4C, 0x4C, 0x2D, 0x44, 0x45, 0x56, 0x49, 0x43, 0x45, 0, 0, 0, 0, 1}};
const Guid kHalDeviceGuid = {{0x48, 0x41, 0x4C, 0x2D, 0x44, 0x45, 0x56, 0x49, 0x43, 0x45, 0, 0, 0, 0, 0, 2}};
const Guid kSoftwareDriverGuid = {{0x53, 0x4F, 0x46, 0x54, 0x57, 0x41, 0x52, 0x45, 0, 0, 0, 0, 0, 0, 0, 3}};

namespace {

// Far beyond any mode or texture; keeps a wrong size from asking for gigabytes.
constexpr uint32_t kMaxSide = 16384;

// Upper case without padding: 2016 becomes 0x7E0. The longest result, ten characters and the
// terminator, fits the buffer.
std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// Lines pile up until ResetDisplayDevice clears them.
void Log(const std::string &line) {
    if (DisplayDeviceSettings().logCalls)
        DisplayDeviceLog().push_back(line);
}

// The first character lands in the lowest byte, so 'D','X','T','1' gives 0x31545844. The casts
// through uint8_t keep a negative char from spreading its sign over the higher bytes.
uint32_t FourCC(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

// The green mask matters beyond description: Present tells a 555 source from a 565 one by it.
DDPIXELFORMAT Rgb565() {
    DDPIXELFORMAT format;
    format.flags = DDPF_RGB;
    format.bitCount = 16;
    format.redMask = 0xF800;
    format.greenMask = 0x7E0;
    format.blueMask = 0x1F;
    return format;
}

// Bytes of one row of a surface `pixels` wide, or of its whole block for compressed formats.
uint64_t RowBytes(const DDPIXELFORMAT &format, uint64_t pixels) {
    // Rounds up to whole bytes: 3 pixels of 4 bits are 12 bits and take 2 bytes. The 64-bit width
    // keeps the product from overflowing before the division.
    return (pixels * format.bitCount + 7) / 8;
}

// Counts 4x4 blocks, with partial ones rounded up: a 10x6 DXT1 surface has 3 x 2 blocks of 8
// bytes, 48 in all. The other formats take 16 bytes a block.
uint64_t LinearSize(const DDPIXELFORMAT &format, uint32_t width, uint32_t height) {
    uint64_t blocks = uint64_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4);
    return blocks * (format.fourCC == FourCC('D', 'X', 'T', '1') ? 8 : 16);
}

// Counts below 8 can be created and locked, but the Blt methods refuse them because they address
// whole bytes per pixel.
bool ValidBitCount(uint32_t bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The width is in pixels, not bytes. The default branch serves 24-bit pixels and copies the first
// three bytes of the value as they lie in memory.
void FillPixels(uint8_t *row, uint32_t width, uint32_t bytesPerPixel, uint32_t value) {
    switch (bytesPerPixel) {
    case 1:
        std::memset(row, int(value & 0xFF), width);
        break;
    case 2: // every row starts on a whole pixel
        std::fill_n(reinterpret_cast<uint16_t *>(row), width, uint16_t(value));
        break;
    case 4:
        std::fill_n(reinterpret_cast<uint32_t *>(row), width, value);
        break;
    default:
        for (uint32_t x = 0; x < width; ++x)
            std::memcpy(row + x * bytesPerPixel, &value, bytesPerPixel);
        break;
    }
}

} // namespace

// Only DXT1 to DXT5 count as compressed. The code is looked at only when the flag says it is
// valid, so a leftover value in an RGB format does no harm.
bool IsBlockCompressed(const DDPIXELFORMAT &format) {
    if (!(format.flags & DDPF_FOURCC))
        return false;
    for (char n = '1'; n <= '5'; ++n)
        if (format.fourCC == FourCC('D', 'X', 'T', n))
            return true;
    return false;
}

DDObjectBase::DDObjectBase(const char *kind) : kind_(kind) {}

// Dropping the last reference deletes the object, so the caller must not touch it after a result
// of 0. The log line comes before the delete because it reads a member.
uint32_t DDObjectBase::Release() {
    if (--refs_ > 0)
        return refs_;
    Log(std::string("Release ") + kind_);
    delete this;
    return 0;
}

// Reads count entries from the pointer, so the caller must supply that many. CreatePalette derives
// the count from the caps.
DDPaletteObject::DDPaletteObject(uint32_t caps, uint32_t count, const uint32_t *entries)
    : DDObjectBase("palette"), caps_(caps), entries_(entries, entries + count) {}

// The room left is found by subtraction so that first + count cannot wrap. With 256 entries and
// first 250, a count of 6 passes and 7 is refused. An entry is 4 bytes.
int32_t DDPaletteObject::SetEntries(uint32_t, uint32_t first, uint32_t count, const void *entries) {
    if (!entries || first > entries_.size() || count > entries_.size() - first)
        return DDERR_INVALIDPARAMS;
    std::memcpy(entries_.data() + first, entries, size_t(count) * 4);
    Log("SetEntries " + std::to_string(count));
    return DD_OK;
}

// The size comes separately because the levels of a mipmap chain share one description. Padding
// widens rows by whole pixels: 640 pixels of 16 bits with a padding of 4 give a pitch of 1288
// bytes. A negative padding counts as 0.
DDSurfaceObject::DDSurfaceObject(const DDSURFACEDESC2 &desc, uint32_t width, uint32_t height,
                                 int32_t pitchPadding)
    : DDObjectBase("surface"), desc_(desc) {
    desc_.width = width;
    desc_.height = height;
    desc_.surface = nullptr;
    if (IsBlockCompressed(desc_.pixelFormat)) {
        // For compressed formats the pitch is the size of the whole pixel block, not of a row, so
        // code that steps by rows must rule these formats out first.
        pitchBytes_ = int32_t(LinearSize(desc_.pixelFormat, width, height));
        pixels_.assign(size_t(pitchBytes_), 0);
    } else {
        pitchBytes_ =
            int32_t(RowBytes(desc_.pixelFormat, uint64_t(width) + uint32_t(std::max(0, pitchPadding))));
        pixels_.assign(size_t(pitchBytes_) * height, 0);
    }
}

// The waiting copy reads this surface's pixels through a bare pointer, so it has to run before
// they are freed. The releases after it give up the references held on attached objects, and
// releasing next_ carries on down the mipmap chain.
DDSurfaceObject::~DDSurfaceObject() {
    SettlePresentation();
    if (next_)
        next_->Release();
    if (backBuffer_)
        backBuffer_->Release();
    if (zBuffer_)
        zBuffer_->Release();
    if (clipper_)
        clipper_->Release();
    if (palette_)
        palette_->Release();
}

// The flags are rebuilt rather than copied, and they say whether pitch means bytes per row or the
// size of the compressed block. The pixel pointer stays null here; only Lock gives it out.
int32_t DDSurfaceObject::GetSurfaceDesc(DDSURFACEDESC2 *desc) const {
    if (!desc)
        return DDERR_INVALIDPARAMS;
    *desc = desc_;
    desc->flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT |
                  (IsBlockCompressed(desc_.pixelFormat) ? DDSD_LINEARSIZE : DDSD_PITCH);
    desc->pitch = pitchBytes_;
    desc->surface = nullptr;
    return DD_OK;
}

// The checks run from bad argument to busy to the scripted failures, so a refused call does not
// use up the one-time loss. The description is not written on a failure.
int32_t DDSurfaceObject::Lock(DDSURFACEDESC2 *desc, uint32_t) {
    DisplayDeviceConfig &config = DisplayDeviceSettings();
    if (!desc)
        return DDERR_INVALIDPARAMS;
    if (locked_ || dc_)
        return DDERR_SURFACEBUSY;
    // One shot for the whole process: the first surface to get this far takes the loss, and the
    // next Lock goes on normally.
    if (config.surfaceLostOnce) {
        config.surfaceLostOnce = false;
        Log("Lock lost");
        return DDERR_SURFACELOST;
    }
    // Textures in system memory stay lockable, which leaves a way to fill one and pass it on with
    // D3DTextureObject::Load.
    if (config.textureLockUnsupported && (desc_.caps & DDSCAPS_TEXTURE) &&
        !(desc_.caps & DDSCAPS_SYSTEMMEMORY)) {
        Log("Lock refused");
        return DDERR_UNSUPPORTED;
    }
    GetSurfaceDesc(desc);
    desc->flags |= DDSD_LPSURFACE;
    // From here the caller can write through the pointer, so a picture already presented must
    // reach the screen's buffer first.
    SettlePresentation();
    desc->surface = pixels_.data();
    locked_ = true;
    Log("Lock " + std::to_string(desc_.width) + "x" + std::to_string(desc_.height));
    return DD_OK;
}

// Clears the mark that makes Blt, BltFast, Flip, GetDC and a second Lock answer busy.
int32_t DDSurfaceObject::Unlock() {
    if (!locked_)
        return DDERR_NOTLOCKED;
    locked_ = false;
    Log("Unlock " + std::to_string(desc_.width) + "x" + std::to_string(desc_.height));
    return DD_OK;
}

// The result carries a new reference that the caller must release. A back buffer is found only
// when its cap is asked for alone; texture and mipmap caps lead to the next smaller level. The
// attached depth surface is not reachable this way.
int32_t DDSurfaceObject::GetAttachedSurface(uint32_t caps, DDSurfaceObject **level) {
    if (!level)
        return DDERR_INVALIDPARAMS;
    *level = nullptr;
    if (caps == DDSCAPS_BACKBUFFER) {
        if (!backBuffer_)
            return DDERR_NOTFOUND;
        backBuffer_->AddRef();
        *level = backBuffer_;
        return DD_OK;
    }
    if (!next_ || (caps & ~(DDSCAPS_TEXTURE | DDSCAPS_MIPMAP)) != 0)
        return DDERR_NOTFOUND;
    next_->AddRef();
    *level = next_;
    return DD_OK;
}

// Copies from the top left corner without scaling, cut to the smaller of the two sizes: 800x600
// onto 640x480 moves the first 640 pixels of the first 480 rows. A colour fill ignores the source.
int32_t DDSurfaceObject::Blt(DDSurfaceObject *source, uint32_t flags, const DDBLTFX *fx) {
    if (locked_ || dc_ || (source && (source->locked_ || source->dc_)))
        return DDERR_SURFACEBUSY;
    if (IsBlockCompressed(desc_.pixelFormat) || desc_.pixelFormat.bitCount < 8)
        return DDERR_UNSUPPORTED;
    uint32_t bytesPerPixel = desc_.pixelFormat.bitCount / 8;
    // This surface is about to change. The source is only read, so a copy waiting from it may go
    // on waiting.
    SettlePresentation();
    // A fill changes only the stored pixels, on a primary surface too; it presents nothing and
    // uses up no scripted answer.
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        // One row filled, the others copied from it.
        FillPixels(pixels_.data(), desc_.width, bytesPerPixel, fx->fillColour);
        for (uint32_t y = 1; y < desc_.height; ++y)
            std::memcpy(pixels_.data() + size_t(y) * pitchBytes_, pixels_.data(),
                        size_t(desc_.width) * bytesPerPixel);
        Log("Blt fill " + Hex(fx->fillColour));
        return DD_OK;
    }
    if (!source)
        return DDERR_INVALIDPARAMS;
    // Only the bit counts are compared. Pixels move as raw bytes, with no conversion between
    // channel masks.
    if (source->desc_.pixelFormat.bitCount != desc_.pixelFormat.bitCount ||
        IsBlockCompressed(source->desc_.pixelFormat))
        return DDERR_INVALIDPIXELFORMAT;
    uint32_t rows = std::min(desc_.height, source->desc_.height);
    size_t bytes = size_t(std::min(desc_.width, source->desc_.width)) * bytesPerPixel;
    if (desc_.caps & DDSCAPS_PRIMARYSURFACE) {
        // A copy onto the screen is a presentation, answered as one.
        DisplayDeviceConfig &config = DisplayDeviceSettings();
        // Each presentation takes one answer from the front of the list. DD_OK lets it through,
        // while another value ends the call before any pixel is copied. An empty list means
        // success.
        if (!config.presentAnswers.empty()) {
            int32_t answer = config.presentAnswers.front();
            config.presentAnswers.erase(config.presentAnswers.begin());
            if (answer != DD_OK) {
                Log("Blt lost");
                return answer;
            }
        }
    }
    Log("Blt copy");
    // A whole back buffer onto the screen is shown as it is, without a copy into the primary.
    if ((desc_.caps & DDSCAPS_PRIMARYSURFACE) && source->desc_.width == desc_.width &&
        source->desc_.height == desc_.height)
        return Present(*source);
    // Source and destination are stepped by their own pitches, because padding or a different
    // width can make them differ.
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(pixels_.data() + size_t(y) * pitchBytes_,
                    source->pixels_.data() + size_t(y) * source->pitchBytes_, bytes);
    if (desc_.caps & DDSCAPS_PRIMARYSURFACE)
        return Present(*this);
    return DD_OK;
}

namespace {

// The rectangle (null: the whole surface) cut to a surface of that size; false when nothing stays.
bool ClipRect(const BltRect *rect, uint32_t width, uint32_t height, BltRect &out) {
    // A left of -5 and a right of 20 on a surface 10 wide become 0 and 10. The output is written
    // even when nothing stays, so callers must go by the result.
    out = rect ? *rect : BltRect{0, 0, int32_t(width), int32_t(height)};
    out.left = std::max(out.left, 0);
    out.top = std::max(out.top, 0);
    out.right = std::min(out.right, int32_t(width));
    out.bottom = std::min(out.bottom, int32_t(height));
    return out.left < out.right && out.top < out.bottom;
}

} // namespace

// A screen that shows what is copied onto it: the presentation answers as a flip does.
int32_t DDSurfaceObject::PresentAnswer(const char *failure) {
    // Other surfaces return before the list is looked at, so offscreen copies use up no answers.
    // Callers test the result as a condition, which works because DD_OK is zero.
    if (!(desc_.caps & DDSCAPS_PRIMARYSURFACE))
        return DD_OK;
    DisplayDeviceConfig &config = DisplayDeviceSettings();
    if (config.presentAnswers.empty())
        return DD_OK;
    int32_t answer = config.presentAnswers.front();
    config.presentAnswers.erase(config.presentAnswers.begin());
    if (answer != DD_OK)
        Log(failure);
    return answer;
}

// Stretches one rectangle onto another by picking the nearest source pixel, without blending. A
// null rectangle stands for the whole surface. What falls outside either surface is skipped, not
// treated as an error.
int32_t DDSurfaceObject::Blt(const BltRect *destination, DDSurfaceObject *source, const BltRect *sourceRect,
                             uint32_t flags, const DDBLTFX *fx) {
    if (locked_ || dc_ || (source && (source->locked_ || source->dc_)))
        return DDERR_SURFACEBUSY;
    if (IsBlockCompressed(desc_.pixelFormat) || desc_.pixelFormat.bitCount < 8)
        return DDERR_UNSUPPORTED;
    const uint32_t bytesPerPixel = desc_.pixelFormat.bitCount / 8;
    SettlePresentation();
    BltRect to;
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        // A rectangle wholly outside the surface fills nothing and still succeeds.
        if (ClipRect(destination, desc_.width, desc_.height, to))
            for (int32_t y = to.top; y < to.bottom; ++y)
                FillPixels(pixels_.data() + size_t(y) * pitchBytes_ + size_t(to.left) * bytesPerPixel,
                           uint32_t(to.right - to.left), bytesPerPixel, fx->fillColour);
        Log("Blt fill rect " + Hex(fx->fillColour));
        return DD_OK;
    }
    if (!source)
        return DDERR_INVALIDPARAMS;
    if (source->desc_.pixelFormat.bitCount != desc_.pixelFormat.bitCount ||
        IsBlockCompressed(source->desc_.pixelFormat))
        return DDERR_INVALIDPIXELFORMAT;
    // The scale is that of the rectangles as given; clipping then cuts the destination.
    const BltRect fullTo = destination ? *destination : BltRect{0, 0, int32_t(desc_.width), int32_t(desc_.height)};
    const BltRect fullFrom =
        sourceRect ? *sourceRect : BltRect{0, 0, int32_t(source->desc_.width), int32_t(source->desc_.height)};
    // Widened to 64 bits so that far apart corners cannot overflow the subtraction. Empty and
    // reversed rectangles are refused, which also keeps the divisions below from dividing by zero.
    const int64_t toW = int64_t(fullTo.right) - fullTo.left, toH = int64_t(fullTo.bottom) - fullTo.top;
    const int64_t fromW = int64_t(fullFrom.right) - fullFrom.left, fromH = int64_t(fullFrom.bottom) - fullFrom.top;
    if (toW <= 0 || toH <= 0 || fromW <= 0 || fromH <= 0)
        return DDERR_INVALIDPARAMS;
    // Asked only after the arguments have passed, so an invalid call does not use up a scripted
    // answer.
    if (int32_t answer = PresentAnswer("Blt lost"))
        return answer;
    Log("Blt rect");
    // When nothing is visible the copying is skipped, but a primary surface is still presented at
    // the end.
    if (ClipRect(&fullTo, desc_.width, desc_.height, to)) {
        // The source column of every destination column, found once (-1: outside the source).
        std::vector<int32_t> columns(size_t(to.right - to.left));
        bool allInside = true;
        for (int32_t x = to.left; x < to.right; ++x) {
            // Stretching 320 source columns over 640, column 101 takes 101 * 320 / 640 = 50.
            // Clipping can only move x to the right of fullTo.left, so the difference is not
            // negative and the division rounds down.
            const int64_t sx = fullFrom.left + (int64_t(x) - fullTo.left) * fromW / toW;
            columns[size_t(x - to.left)] = sx < 0 || sx >= int64_t(source->desc_.width) ? -1 : int32_t(sx);
            // One column outside the source is enough to send 16-bit rows through the slower loop
            // that tests each column.
            allInside = allInside && columns[size_t(x - to.left)] >= 0;
        }
        for (int32_t y = to.top; y < to.bottom; ++y) {
            // The same scaling as for columns. A row without a source is left as it was on the
            // destination, as is a column marked -1.
            const int64_t sy = fullFrom.top + (int64_t(y) - fullTo.top) * fromH / toH;
            if (sy < 0 || sy >= int64_t(source->desc_.height))
                continue;
            uint8_t *row = pixels_.data() + size_t(y) * pitchBytes_ + size_t(to.left) * bytesPerPixel;
            const uint8_t *from = source->pixels_.data() + size_t(sy) * source->pitchBytes_;
            if (bytesPerPixel == 2 && allInside) {
                // A movie frame stretched onto the screen: every column has its source.
                for (size_t i = 0; i < columns.size(); ++i) {
                    uint16_t pixel;
                    std::memcpy(&pixel, from + size_t(columns[i]) * 2, 2);
                    std::memcpy(row + i * 2, &pixel, 2);
                }
                continue;
            }
            // Same copy with the test for missing columns. The fixed size of 2 bytes keeps it
            // apart from the general loop below, which handles 8, 24 and 32 bits.
            if (bytesPerPixel == 2) {
                for (size_t i = 0; i < columns.size(); ++i)
                    if (columns[i] >= 0)
                        std::memcpy(row + i * 2, from + size_t(columns[i]) * 2, 2);
                continue;
            }
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i] >= 0)
                    std::memcpy(row + i * bytesPerPixel, from + size_t(columns[i]) * bytesPerPixel, bytesPerPixel);
        }
    }
    // The whole surface is presented, even if the rectangle covered a small part of it.
    return (desc_.caps & DDSCAPS_PRIMARYSURFACE) ? Present(*this) : DD_OK;
}

// Copies without scaling. The position is where the corner of the source rectangle lands after
// that rectangle has been cut to the source, and the part that falls off this surface is trimmed.
int32_t DDSurfaceObject::BltFast(int32_t x, int32_t y, DDSurfaceObject *source, const BltRect *sourceRect,
                                 uint32_t) {
    if (!source)
        return DDERR_INVALIDPARAMS;
    if (locked_ || dc_ || source->locked_ || source->dc_)
        return DDERR_SURFACEBUSY;
    if (IsBlockCompressed(desc_.pixelFormat) || desc_.pixelFormat.bitCount < 8)
        return DDERR_UNSUPPORTED;
    if (source->desc_.pixelFormat.bitCount != desc_.pixelFormat.bitCount ||
        IsBlockCompressed(source->desc_.pixelFormat))
        return DDERR_INVALIDPIXELFORMAT;
    // Comes before the settling and the copy, so a scripted failure leaves both surfaces
    // untouched.
    if (int32_t answer = PresentAnswer("BltFast lost"))
        return answer;
    SettlePresentation();
    Log("BltFast " + std::to_string(x) + "," + std::to_string(y));
    const uint32_t bytesPerPixel = desc_.pixelFormat.bitCount / 8;
    BltRect from;
    if (ClipRect(sourceRect, source->desc_.width, source->desc_.height, from)) {
        // What lands on this surface.
        const int64_t left = from.left + std::max<int64_t>(0, -int64_t(x));
        const int64_t top = from.top + std::max<int64_t>(0, -int64_t(y));
        // Example: a source 100 wide placed at x = -10 on a surface 50 wide. Left becomes 10 and
        // right min(100, 0 + 60) = 60, so 50 columns are copied, starting at destination column 0.
        const int64_t right = std::min<int64_t>(from.right, from.left + (int64_t(desc_.width) - x));
        const int64_t bottom = std::min<int64_t>(from.bottom, from.top + (int64_t(desc_.height) - y));
        // The test of left against right belongs in the condition: a picture wholly beside the
        // surface would otherwise turn a negative width into a huge byte count.
        for (int64_t sy = top; left < right && sy < bottom; ++sy) {
            const int64_t dy = y + (sy - from.top), dx = x + (left - from.left);
            std::memcpy(pixels_.data() + size_t(dy) * pitchBytes_ + size_t(dx) * bytesPerPixel,
                        source->pixels_.data() + size_t(sy) * source->pitchBytes_ + size_t(left) * bytesPerPixel,
                        size_t(right - left) * bytesPerPixel);
        }
    }
    return (desc_.caps & DDSCAPS_PRIMARYSURFACE) ? Present(*this) : DD_OK;
}

// Accepts depth surfaces only, and one at most. The reference taken here is held until this
// surface is destroyed; attaching a surface to itself is refused, as it would keep itself alive.
int32_t DDSurfaceObject::AddAttachedSurface(DDSurfaceObject *surface) {
    if (!surface || surface == this || !(surface->desc_.caps & DDSCAPS_ZBUFFER))
        return DDERR_INVALIDPARAMS;
    if (zBuffer_)
        return DDERR_SURFACEBUSY;
    surface->AddRef();
    zBuffer_ = surface;
    Log("AddAttachedSurface");
    return DD_OK;
}

// The new clipper gains its reference before the old one loses its own, so setting the same
// clipper again cannot destroy it in between. Null detaches. The copying methods here do not
// consult the clipper.
int32_t DDSurfaceObject::SetClipper(DDClipperObject *clipper) {
    if (clipper)
        clipper->AddRef();
    if (clipper_)
        clipper_->Release();
    clipper_ = clipper;
    Log("SetClipper");
    return DD_OK;
}

// The window is only remembered; the flags are ignored.
int32_t DDClipperObject::SetHWnd(uint32_t, void *window) {
    window_ = window;
    return DD_OK;
}

// Gives direct access to the pixels, so it excludes Lock, the copies and Flip until ReleaseDC. A
// second GetDC has its own error, distinct from the busy answer for a locked surface.
int32_t DDSurfaceObject::GetDC(SurfaceDC *dc) {
    if (!dc)
        return DDERR_INVALIDPARAMS;
    if (dc_)
        return DDERR_DCALREADYCREATED;
    if (locked_)
        return DDERR_SURFACEBUSY;
    const DDPIXELFORMAT &format = desc_.pixelFormat;
    // The text drawing writes 16-bit pixels only.
    if (!(format.flags & DDPF_RGB) || format.bitCount != 16)
        return DDERR_UNSUPPORTED;
    // Text drawn through the pointer must not show up in a picture presented earlier.
    SettlePresentation();
    dc->pixels = reinterpret_cast<uint16_t *>(pixels_.data());
    dc->width = int32_t(desc_.width);
    dc->height = int32_t(desc_.height);
    dc->pitchBytes = pitchBytes_;
    dc->redMask = format.redMask;
    dc->greenMask = format.greenMask;
    dc->blueMask = format.blueMask;
    dc_ = true;
    Log("GetDC");
    return DD_OK;
}

int32_t DDSurfaceObject::ReleaseDC() {
    if (!dc_)
        return DDERR_NODC;
    dc_ = false;
    Log("ReleaseDC");
    return DD_OK;
}

// Takes the new reference before dropping the old, as SetClipper does, so the same palette may be
// set twice. Null removes the palette.
int32_t DDSurfaceObject::SetPalette(DDPaletteObject *palette) {
    if (palette)
        palette->AddRef();
    if (palette_)
        palette_->Release();
    palette_ = palette;
    return DD_OK;
}

// Each call makes a new texture object, which the caller must release. It holds a reference to
// this surface, so the pixels outlive the caller's own reference to the surface.
int32_t DDSurfaceObject::QueryTexture(D3DTextureObject **texture) {
    if (!texture)
        return DDERR_INVALIDPARAMS;
    *texture = nullptr;
    if (!(desc_.caps & DDSCAPS_TEXTURE))
        return DDERR_INVALIDCAPS;
    *texture = new D3DTextureObject(this);
    return DD_OK;
}

// The buffers are not exchanged: the back buffer remains the same object, and the surface argument
// and flags are ignored. Without a back buffer the primary shows its own pixels.
int32_t DDSurfaceObject::Flip(DDSurfaceObject *, uint32_t) {
    if (!(desc_.caps & DDSCAPS_PRIMARYSURFACE))
        return DDERR_NOTFLIPPABLE;
    if (locked_ || dc_ || (backBuffer_ && (backBuffer_->locked_ || backBuffer_->dc_)))
        return DDERR_SURFACEBUSY;
    DisplayDeviceConfig &config = DisplayDeviceSettings();
    // Looked at after the busy test, so a flip refused for a lock leaves the scripted answer for
    // the next try.
    if (!config.presentAnswers.empty()) {
        int32_t answer = config.presentAnswers.front();
        config.presentAnswers.erase(config.presentAnswers.begin());
        if (answer != DD_OK) {
            Log("Flip failed");
            return answer;
        }
    }
    Log("Flip");
    // The screen shows the back buffer: one copy per frame at most.
    return Present(backBuffer_ ? *backBuffer_ : *this);
}

// Passes a finished picture to the host display and counts it as a frame. Equal layouts take the
// path with a waiting copy; padded rows and 555 pixels are copied at once.
int32_t DDSurfaceObject::Present(const DDSurfaceObject &source) {
    Display &display = GetDisplay();
    // The display may have been closed or reopened at another size since the surface was made, and
    // the copies below rely on equal sizes.
    if (!display.IsOpen() || uint32_t(display.Width()) != source.desc_.width ||
        uint32_t(display.Height()) != source.desc_.height)
        return DDERR_WRONGMODE;
    const DDPIXELFORMAT &format = source.desc_.pixelFormat;
    bool r5g5b5 = format.bitCount == 16 && format.greenMask == 0x3E0;
    if (!r5g5b5 && source.pitchBytes_ == display.Pitch()) {
        // The copy waits until the screen's pixels are read or the source's change; a source
        // overwritten whole next (WillOverwrite) hands its pixels over instead.
        const DDSurfaceObject *from = &source;
        const size_t bytes = size_t(display.Pitch()) * source.desc_.height;
        // The closure keeps a bare pointer and takes no reference. It stays valid because the
        // destructor and the methods that change pixels call SettlePresentation first, and new
        // code that writes pixels_ must do the same. With a window, Flip reads the buffer and so
        // runs the copy straight away.
        display.DeferCopy(from, [from, bytes](uint16_t *to) { std::memcpy(to, from->pixels_.data(), bytes); });
        display.Flip();
        return DD_OK;
    }
    auto *screen = reinterpret_cast<uint8_t *>(display.BackBuffer());
    for (uint32_t y = 0; y < source.desc_.height; ++y) {
        uint8_t *to = screen + size_t(y) * size_t(display.Pitch());
        const uint8_t *from = source.pixels_.data() + size_t(y) * source.pitchBytes_;
        if (!r5g5b5) {
            std::memcpy(to, from, size_t(source.desc_.width) * 2);
            continue;
        }
        // The window shows r5g6b5: a 555 screen widens its green on the way.
        for (uint32_t x = 0; x < source.desc_.width; ++x) {
            uint16_t p;
            std::memcpy(&p, from + x * 2, 2);
            // Red and green move up one bit, and green's top bit is repeated in the new lowest
            // place. Example: 0x0200, green 16 of 31, becomes 0x0420, green 33 of 63; white 0x7FFF
            // becomes 0xFFFF.
            auto q = uint16_t(((p & 0x7FE0) << 1) | ((p >> 4) & 0x20) | (p & 0x1F));
            std::memcpy(to + x * 2, &q, 2);
        }
    }
    display.Flip();
    return DD_OK;
}

// Cheap when nothing waits from this surface: the display compares one pointer without locking.
void DDSurfaceObject::SettlePresentation() const {
    GetDisplay().SettleFrom(this);
}

// Call it only when every pixel will be replaced next: after an exchange this surface holds an old
// screen picture. It does nothing while a lock or DC is out, since the pointer given to the caller
// would then lead into the screen's storage. If no exchange is possible, the waiting copy stays
// and is settled by the next writer.
void DDSurfaceObject::WillOverwrite() {
    if (!locked_ && !dc_)
        GetDisplay().HandOver(this, pixels_);
}

// Keeps the surface alive as long as the texture; the destructor gives the reference back.
D3DTextureObject::D3DTextureObject(DDSurfaceObject *surface) : DDObjectBase("texture"), surface_(surface) {
    surface_->AddRef();
}

D3DTextureObject::~D3DTextureObject() {
    surface_->Release();
}

// Copies the source texture's pixels into this one without scaling, cut to the smaller size. Only
// the two surfaces themselves are copied, not the smaller levels chained behind them.
int32_t D3DTextureObject::Load(D3DTextureObject *source) {
    if (!source)
        return DDERR_INVALIDPARAMS;
    DDSurfaceObject &to = *surface_;
    const DDSurfaceObject &from = *source->surface_;
    if (&to == &from) {
        Log("Load self");
        return DD_OK;
    }
    if (to.locked_ || from.locked_)
        return DDERR_SURFACEBUSY;
    to.SettlePresentation();
    // Both must be compressed or neither, because one branch copies a single block and the other
    // steps by rows.
    if (to.desc_.pixelFormat.bitCount != from.desc_.pixelFormat.bitCount ||
        IsBlockCompressed(to.desc_.pixelFormat) != IsBlockCompressed(from.desc_.pixelFormat))
        return DDERR_INVALIDPIXELFORMAT;
    if (IsBlockCompressed(to.desc_.pixelFormat)) {
        std::memcpy(to.pixels_.data(), from.pixels_.data(), std::min(to.pixels_.size(), from.pixels_.size()));
    } else {
        uint32_t rows = std::min(to.desc_.height, from.desc_.height);
        // Measured in bits and rounded up, so formats with less than a byte per pixel work here,
        // unlike in Blt.
        size_t bytes = RowBytes(to.desc_.pixelFormat, std::min(to.desc_.width, from.desc_.width));
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(to.pixels_.data() + size_t(y) * to.pitchBytes_,
                        from.pixels_.data() + size_t(y) * from.pitchBytes_, bytes);
    }
    Log("Load " + std::to_string(to.desc_.width) + "x" + std::to_string(to.desc_.height));
    return DD_OK;
}

// Holds its own driver description, so later changes to the settings do not reach an existing
// object.
D3DObject::D3DObject(DriverSetup driver) : DDObjectBase("3D"), driver_(std::move(driver)) {}

int32_t D3DObject::EnumDevices(DeviceEnumCallback callback, void *context) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    for (const DeviceSetup &device : driver_.devices) {
        // Parts that a device lacks are passed as null. The pointers lead into this object's
        // driver data, so a callback that wants them for longer should copy the values. A false
        // answer ends the listing, which still counts as success.
        if (!callback(device.guid ? &*device.guid : nullptr, device.description.c_str(), device.name.c_str(),
                      device.hardware ? &*device.hardware : nullptr,
                      device.emulation ? &*device.emulation : nullptr, context))
            break;
    }
    return DD_OK;
}

int32_t D3DObject::EnumZBufferFormats(const Guid &device, PixelFormatEnumCallback callback, void *context) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // The device only has to exist: the formats belong to the driver and are the same for each of
    // its devices.
    bool known = std::any_of(driver_.devices.begin(), driver_.devices.end(),
                             [&](const DeviceSetup &setup) { return setup.guid && *setup.guid == device; });
    if (!known)
        return DDERR_INVALIDPARAMS;
    for (const DDPIXELFORMAT &format : driver_.zBufferFormats)
        if (!callback(&format, context))
            break;
    return DD_OK;
}

DDrawObject::DDrawObject(DriverSetup driver) : DDObjectBase("DirectDraw"), driver_(std::move(driver)) {}

// Makes either the screen surface, with an optional back buffer, or an offscreen surface with its
// mipmap levels. The output is null after a failure, and on success the caller owns the surface
// returned.
int32_t DDrawObject::CreateSurface(const DDSURFACEDESC2 &desc, DDSurfaceObject **surface) {
    if (!surface)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    DDSURFACEDESC2 made = desc;
    if (desc.caps & DDSCAPS_PRIMARYSURFACE) {
        // The screen itself: the host display's size and format, whatever was asked.
        const Display &display = GetDisplay();
        if (!display.IsOpen())
            return DDERR_WRONGMODE;
        made.flags |= DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        made.width = uint32_t(display.Width());
        made.height = uint32_t(display.Height());
        // Taking the display's size here is what lets Present accept the surface later.
        made.pixelFormat = DisplayDeviceSettings().screenFormat;
        made.caps &= ~DDSCAPS_MIPMAP;
        bool chain = (desc.caps & DDSCAPS_FLIP) != 0;
        if (chain) {
            DisplayDeviceConfig &config = DisplayDeviceSettings();
            // A flip chain needs a stated back buffer count above zero and the complex cap. This
            // is tested before the scripted refusal, so a malformed request does not use one up.
            if (!(desc.flags & DDSD_BACKBUFFERCOUNT) || desc.backBufferCount == 0 ||
                !(desc.caps & DDSCAPS_COMPLEX))
                return DDERR_INVALIDCAPS;
            // Counts down, so a setting of 2 refuses two chains and lets the third through.
            if (config.flipChainFailures > 0) {
                --config.flipChainFailures;
                Log("CreateSurface flip chain refused");
                return DDERR_OUTOFMEMORY;
            }
        }
        Log(chain ? "CreateSurface primary chain " + std::to_string(desc.backBufferCount)
                  : std::string("CreateSurface primary"));
        auto *primary =
            new DDSurfaceObject(made, made.width, made.height, DisplayDeviceSettings().pitchPadding);
        if (chain) {
            // The host keeps one back buffer whatever the count: flips copy it.
            DDSURFACEDESC2 back = made;
            // The back buffer drops the screen caps; otherwise drawing into it would count as a
            // presentation. The primary owns it and releases it in its destructor.
            back.caps =
                (made.caps & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX)) | DDSCAPS_BACKBUFFER;
            primary->backBuffer_ =
                new DDSurfaceObject(back, made.width, made.height, DisplayDeviceSettings().pitchPadding);
        }
        *surface = primary;
        return DD_OK;
    }
    // Both sides must be given, not zero and within the limit, checked before any memory is asked
    // for.
    if ((desc.flags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT) || desc.width == 0 ||
        desc.height == 0 || desc.width > kMaxSide || desc.height > kMaxSide)
        return DDERR_INVALIDPARAMS;
    if (!(desc.flags & DDSD_PIXELFORMAT))
        made.pixelFormat = DisplayDeviceSettings().screenFormat;
    // Compressed formats are judged by their code, so their bit count is not looked at.
    if (!IsBlockCompressed(made.pixelFormat) && !ValidBitCount(made.pixelFormat.bitCount))
        return DDERR_INVALIDPIXELFORMAT;
    uint32_t levels = 1;
    // Extra levels need the cap, the flag and a count above 1; otherwise the surface stands alone.
    if ((desc.caps & DDSCAPS_MIPMAP) && (desc.flags & DDSD_MIPMAPCOUNT) && desc.mipMapCount > 1)
        levels = desc.mipMapCount;
    int32_t padding = DisplayDeviceSettings().pitchPadding;
    Log("CreateSurface " + std::to_string(desc.width) + "x" + std::to_string(desc.height) + " caps " +
        Hex(desc.caps) + " " + Hex(desc.caps2) + " levels " + std::to_string(levels));
    made.mipMapCount = levels;
    auto *top = new DDSurfaceObject(made, desc.width, desc.height, padding);
    DDSurfaceObject *last = top;
    for (uint32_t level = 1; level < levels; ++level) {
        // Each level halves both sides and stops at 1. A 64x16 surface with 3 levels gets 32x8 and
        // 16x4 behind it, and their counts read 3, 2, 1: the levels left from there on. Each level
        // owns the next, so the caller releases only the top.
        uint32_t w = std::max(1u, desc.width >> level), h = std::max(1u, desc.height >> level);
        made.mipMapCount = levels - level;
        last->next_ = new DDSurfaceObject(made, w, h, padding);
        last = last->next_;
    }
    *surface = top;
    return DD_OK;
}

int32_t DDrawObject::CreatePalette(uint32_t caps, const uint32_t *entries, DDPaletteObject **palette) {
    if (!palette || !entries)
        return DDERR_INVALIDPARAMS;
    *palette = nullptr;
    // When several size caps are set the largest wins. The caller's array must hold that many
    // entries, 256 for the 8-bit cap.
    uint32_t count = (caps & DDPCAPS_8BIT)   ? 256
                     : (caps & DDPCAPS_4BIT) ? 16
                     : (caps & DDPCAPS_2BIT) ? 4
                     : (caps & DDPCAPS_1BIT) ? 2
                                             : 0;
    if (count == 0)
        return DDERR_INVALIDPARAMS;
    *palette = new DDPaletteObject(caps, count, entries);
    Log("CreatePalette " + Hex(caps));
    return DD_OK;
}

// Reports modes in the driver's order until the callback answers false. The description passed as
// a filter is ignored.
int32_t DDrawObject::EnumDisplayModes(uint32_t flags, const DDSURFACEDESC2 *, ModeEnumCallback callback,
                                      void *context) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    for (size_t i = 0; i < driver_.modes.size(); ++i) {
        const DisplayModeSetup &mode = driver_.modes[i];
        // Without refresh rates a size is reported once, whatever its rates.
        if (!(flags & DDEDM_REFRESHRATES)) {
            // Only earlier entries are searched, so the first of equal sizes and formats is
            // reported and the later ones skipped. With 640x480 at two rates, one call is made,
            // with a refresh rate of 0.
            bool seen = std::any_of(
                driver_.modes.begin(), driver_.modes.begin() + long(i), [&](const DisplayModeSetup &m) {
                    return m.width == mode.width && m.height == mode.height && m.format == mode.format;
                });
            if (seen)
                continue;
        }
        DDSURFACEDESC2 desc;
        desc.flags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc.width = mode.width;
        desc.height = mode.height;
        desc.pitch = int32_t(RowBytes(mode.format, mode.width));
        desc.refreshRate = (flags & DDEDM_REFRESHRATES) ? mode.refreshRate : 0;
        desc.pixelFormat = mode.format;
        if (!callback(&desc, context))
            break;
    }
    return DD_OK;
}

// Either pointer may be null, but not both.
int32_t DDrawObject::GetCaps(DDCAPS *hardware, DDCAPS *emulation) {
    if (!hardware && !emulation)
        return DDERR_INVALIDPARAMS;
    if (hardware)
        *hardware = driver_.hardware;
    if (emulation)
        *emulation = driver_.emulation;
    return DD_OK;
}

// The 3D object receives a copy of the driver description and holds no reference to this object,
// so the two can be released in either order.
int32_t DDrawObject::QueryDirect3D(D3DObject **direct3d) {
    if (!direct3d)
        return DDERR_INVALIDPARAMS;
    *direct3d = nullptr;
    if (!driver_.direct3d)
        return DDERR_NO3D;
    *direct3d = new D3DObject(driver_);
    Log("QueryDirect3D " + driver_.name);
    return DD_OK;
}

// The level is stored and logged; no request is refused.
int32_t DDrawObject::SetCooperativeLevel(void *, uint32_t flags) {
    level_ = flags;
    Log("SetCooperativeLevel " + Hex(flags));
    return DD_OK;
}

// Only checks that the driver lists this size and depth. The host display is not resized, and the
// refresh rate and flags are ignored.
int32_t DDrawObject::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount, uint32_t, uint32_t) {
    Log("SetDisplayMode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
        std::to_string(bitCount));
    for (const DisplayModeSetup &mode : driver_.modes)
        if (mode.width == width && mode.height == height && mode.format.bitCount == bitCount)
            return DD_OK;
    return DDERR_INVALIDPARAMS;
}

// A closed display answers as a wrong mode, an open but inactive one as lost exclusive access.
int32_t DDrawObject::TestCooperativeLevel() const {
    const Display &display = GetDisplay();
    if (!display.IsOpen())
        return DDERR_WRONGMODE;
    return display.IsActive() ? DD_OK : DDERR_NOEXCLUSIVEMODE;
}

// Returns at once, so it cannot be used to pace a loop.
int32_t DDrawObject::WaitForVerticalBlank(uint32_t) {
    Log("WaitForVerticalBlank");
    return DD_OK;
}

// Surfaces keep their pixels in ordinary memory, so there is nothing to bring back.
int32_t DDrawObject::RestoreAllSurfaces() {
    Log("RestoreAllSurfaces");
    return DD_OK;
}

int32_t DDrawObject::FlipToGDISurface() {
    Log("FlipToGDISurface");
    return DD_OK;
}

int32_t DDrawObject::CreateClipper(uint32_t, DDClipperObject **clipper) {
    if (!clipper)
        return DDERR_INVALIDPARAMS;
    *clipper = new DDClipperObject;
    Log("CreateClipper");
    return DD_OK;
}

// The device is looked up before the target's caps are tested, so an unknown identifier gives the
// parameter error even for an unsuitable target. An entry without an identifier cannot be chosen.
int32_t D3DObject::CreateDevice(const Guid &device, DDSurfaceObject *target, D3DDeviceObject **made) {
    if (!made || !target)
        return DDERR_INVALIDPARAMS;
    *made = nullptr;
    for (const DeviceSetup &setup : driver_.devices) {
        if (!setup.guid || !(*setup.guid == device))
            continue;
        if (!(target->Caps() & DDSCAPS_3DDEVICE))
            return DDERR_INVALIDCAPS;
        Log("CreateDevice " + setup.name);
        *made = new D3DDeviceObject(target, setup.textureFormats);
        return DD_OK;
    }
    return DDERR_INVALIDPARAMS;
}

int32_t D3DObject::CreateViewport(D3DViewportObject **made) {
    if (!made)
        return DDERR_INVALIDPARAMS;
    *made = new D3DViewportObject;
    Log("CreateViewport");
    return DD_OK;
}

// Builds the settings afresh from fixed values and two environment variables. The result is a
// plain value; DisplayDeviceSettings holds the copy in use.
DisplayDeviceConfig DefaultDisplayDeviceConfig() {
    DisplayDeviceConfig config;
    config.screenFormat = Rgb565();
    // Read as hexadecimal, with or without a 0x prefix: 700 means 0x700, or 1792. Text that is not
    // a number gives 0.
    if (const char *version = std::getenv("TBO_TEST_DIRECTX_VERSION"); version && *version)
        config.directXVersion = uint32_t(std::strtoul(version, nullptr, 16));
    // The test hook for a machine without a display.
    if (const char *none = std::getenv("TBO_TEST_NO_DISPLAY_DRIVER"); none && *none)
        return config;
    DriverSetup display;
    display.description = "Host display";
    display.name = "display";
    display.hardware.caps2 = DDCAPS2_CANRENDERWINDOWED;
    display.emulation.caps2 = DDCAPS2_CANRENDERWINDOWED;
    for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
        display.modes.push_back({w, h, 60, Rgb565()});
    // Copied at this point on purpose of order: it shares the caps and modes set so far, but not
    // the 3D device and depth formats added to the first driver below.
    DriverSetup software = display;
    DeviceSetup hal;
    hal.guid = kHalDeviceGuid;
    hal.description = "Direct3D HAL";
    hal.name = "Direct3D HAL";
    // The values are matched to the fields by position, so their order must follow the declaration
    // of D3DDEVICEDESC.
    hal.hardware = D3DDEVICEDESC{0x7FF,
                                 D3DDEVCAPS_TEXTUREVIDEOMEMORY,
                                 DDBD_16 | DDBD_32,
                                 0,
                                 D3DPCMPCAPS_ALL,
                                 1024,
                                 1024,
                                 0,
                                 0,
                                 D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                                     D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X};
    hal.emulation = D3DDEVICEDESC{};
    auto rgb = [](uint32_t bits, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
        DDPIXELFORMAT format;
        // A format without an alpha mask does not claim alpha pixels.
        format.flags = DDPF_RGB | (a ? uint32_t{DDPF_ALPHAPIXELS} : 0u);
        format.bitCount = bits;
        format.redMask = r;
        format.greenMask = g;
        format.blueMask = b;
        format.alphaMask = a;
        return format;
    };
    hal.textureFormats = {Rgb565(), rgb(16, 0x8000, 0x7C00, 0x3E0, 0x1F), rgb(16, 0xF000, 0xF00, 0xF0, 0xF),
                          rgb(32, 0xFF000000u, 0xFF0000, 0xFF00, 0xFF)};
    display.devices.push_back(hal);
    for (uint32_t bits : {16u, 32u}) {
        DDPIXELFORMAT depth;
        depth.flags = DDPF_ZBUFFER;
        depth.bitCount = bits;
        // For depth formats the green field carries the depth mask, here covering every bit of the
        // value.
        depth.greenMask = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        display.zBufferFormats.push_back(depth);
    }
    // The first driver is given no identifier, and that is how DirectDrawCreate finds it when
    // called with null. This one must have its own to be reachable.
    software.guid = kSoftwareDriverGuid;
    software.description = "Host software display";
    software.name = "software";
    config.drivers = {display, software};
    return config;
}

DisplayDeviceConfig &DisplayDeviceSettings() {
    // Created on first use and left undeleted, so surfaces destroyed among the static objects at
    // exit can still read the settings and write the log.
    static auto *config = new DisplayDeviceConfig(DefaultDisplayDeviceConfig());
    return *config;
}

std::vector<std::string> &DisplayDeviceLog() {
    static auto *log = new std::vector<std::string>;
    return *log;
}

void ResetDisplayDevice() {
    // Assigned in place, so references to the settings and the log stay valid. The environment
    // variables are read again.
    DisplayDeviceSettings() = DefaultDisplayDeviceConfig();
    DisplayDeviceLog().clear();
}

bool DirectDrawEnumerateEx(DriverEnumCallback callback, void *context, uint32_t) {
    const DisplayDeviceConfig &config = DisplayDeviceSettings();
    if (!config.libraryPresent || !callback)
        return false;
    // A copy: a callback may create drivers, and tests may change the settings meanwhile.
    std::vector<DriverSetup> drivers = config.drivers;
    for (const DriverSetup &driver : drivers)
        if (!callback(driver.guid ? &*driver.guid : nullptr, driver.description.c_str(), driver.name.c_str(),
                      context, nullptr))
            break;
    // True even if a callback ended the listing early or there were no drivers; false is kept for
    // a missing library or callback.
    return true;
}

int32_t DirectDrawCreate(const Guid *guid, DDrawObject **object) {
    if (!object)
        return DDERR_INVALIDPARAMS;
    *object = nullptr;
    for (const DriverSetup &driver : DisplayDeviceSettings().drivers) {
        // A null identifier selects the driver that has none. The first match settles the call,
        // even when that driver then refuses to be created.
        bool match = guid ? (driver.guid && *driver.guid == *guid) : !driver.guid;
        if (!match)
            continue;
        Log("DirectDrawCreate " + driver.name);
        if (!driver.creatable)
            return DDERR_NODIRECTDRAWHW;
        *object = new DDrawObject(driver);
        return DD_OK;
    }
    return DDERR_INVALIDDIRECTDRAWGUID;
}

} // namespace host
