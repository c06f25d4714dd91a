#pragma once
// The warp view's gather table: for a camera that stays still, which is most frames, the colour
// pass is drawn once more as a table of (face, texel) per pixel of the viewport, and every
// following frame with the same orientation, projection, viewport and processor family only
// gathers texels through it. The table is made by the selected family's own draw, set-up and
// span arithmetic (the span template writing the texel's index instead of the texel), so the
// gathered picture is bit for bit the picture the spans draw. A bilinear pass, a change of
// anything the picture depends on, or surfaces the table cannot describe draw with the spans.
// The gathered picture is kept with the faces' change count it was gathered under: while neither
// the camera nor the faces change, a frame is that picture copied back, row by row.
// Main thread only.
#include "gfx2d/surface.h"
#include "host/memory.h"
#include "raster/raster_context.h"

#include <cstdint>
#include <memory>
#include <vector>

class CCameraView;
class CWarpCube;
class CWarpRasterizer;

class CWarpViewTable {
public:
    // What Draw did.
    enum class Outcome : uint8_t {
        Spans,    // drawn with the spans (a first frame, a change, or a pass the table cannot take)
        Built,    // the table was made for this frame, then gathered
        Gathered, // drawn from the table made before
    };

    // The caller has set the rasteriser's target (16-bit), clip and BeginDraw, as for
    // CWarpCube::DrawColour; the faces are the cube's colour faces. faceChanges is the owner's
    // count of writes to the faces: any change of it means their texels may differ.
    Outcome Draw(CWarpCube &cube, CWarpRasterizer &rasterizer, CCameraView &camera,
                 CSurfaceDesc *const faces[6], bool bilinear, uint64_t faceChanges);
    // Forgets the table, the kept picture and the frame before: the next draw uses the spans.
    void Reset();

    bool Built() const { return built_; }
    Outcome Last() const { return last_; }
    // The last Gathered draw copied the picture kept from the gather before instead of reading
    // the faces.
    bool Copied() const { return copied_; }
    // The table's area on the target: first row and column, rows and columns.
    int32_t Top() const { return top_; }
    int32_t Left() const { return left_; }
    int32_t Rows() const { return rows_; }
    int32_t Columns() const { return columns_; }
    // The runs of pixels drawn from one face, row by row.
    size_t RunCount() const { return runs_.size(); }

    static constexpr uint32_t kNoTexel = 0xFFFFFFFFu;

private:
    // Everything the colour pass's pixels depend on apart from the texels themselves.
    struct Key {
        float orientation[4] = {};
        float focalX = 0, focalY = 0, centreX = 0, centreY = 0;
        int32_t clipTop = 0, clipBottomEnd = 0, clipLeft = 0, clipRightEnd = 0;
        int32_t boundRows = 0, boundColumns = 0;
        uint32_t classWord = 0;
        int32_t faces[6][4] = {}; // width, height, pitch, bits per pixel (0: no face)
    };

    Outcome Choose(CWarpCube &cube, CWarpRasterizer &rasterizer, CCameraView &camera,
                   CSurfaceDesc *const faces[6], bool bilinear);
    static Key MakeKey(const CWarpRasterizer &rasterizer, CCameraView &camera, CSurfaceDesc *const faces[6]);
    static bool SameKey(const Key &a, const Key &b);
    static bool Usable(const Key &key);
    bool Build(CWarpCube &cube, CCameraView &camera, CSurfaceDesc *const faces[6]);
    void Gather(CSurfaceDesc *const faces[6]) const;
    void KeepPicture(CSurfaceDesc *const faces[6], uint64_t faceChanges);
    bool PictureKept(CSurfaceDesc *const faces[6], uint64_t faceChanges) const;
    void CopyPicture() const;
    static void SwapSpan(int32_t face, void *context);

    Key key_{};
    Outcome last_ = Outcome::Spans;
    bool seen_ = false;  // key_ holds the frame before
    bool built_ = false; // the table holds key_'s picture
    bool buildFailed_ = false;
    bool copied_ = false;
    int32_t top_ = 0, left_ = 0, rows_ = 0, columns_ = 0;
    // Pixels next to each other on a row drawn from one face whose texel indices lie within 2^16
    // of base: the offsets from base start at first in offsets_. Half the bytes of whole indices,
    // which is most of what a gather reads.
    struct Run {
        int32_t row;
        int32_t column;
        int32_t count;
        int32_t face;
        uint32_t base;
        size_t first;
    };
    void MakeRuns(const std::vector<uint32_t, host::BlockAllocator<uint32_t>> &entries);

    std::vector<Run> runs_;
    // Runs that follow each other on a row joined: what a kept picture is copied back as.
    struct Stretch {
        int32_t row;
        int32_t column;
        int32_t count;
        size_t first;
    };
    std::vector<Stretch> stretches_;
    // The pixels of the stretches in order, as the table gathered them from the faces below under
    // the change count below.
    std::vector<uint16_t, host::BlockAllocator<uint16_t>> picture_;
    bool pictureKept_ = false;
    uint64_t pictureChanges_ = 0;
    const CSurfaceDesc *pictureFaces_[6] = {};
    std::vector<uint16_t, host::BlockAllocator<uint16_t>> offsets_;
    // (face << 24) | texel index per pixel of the area, kNoTexel where no face is drawn: what the
    // index-writing spans fill while the table is made.
    std::vector<uint32_t, host::BlockAllocator<uint32_t>> entries_;
    // Per face, each texel's own index (with the face in the upper byte): what the index-writing
    // spans read in place of the texels. Filled the first time a table draws from the face, so
    // that faces no camera has looked at yet cost no memory.
    struct BlockFree {
        void operator()(uint32_t *p) const { host::FreeBlock(p); }
    };
    std::unique_ptr<uint32_t[], BlockFree> indexFaces_[6];
    size_t indexCounts_[6] = {};
    bool indexFilled_[6] = {};
};
