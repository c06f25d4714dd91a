#include "warp/warp_view_table.h"

#include "geometry/camera_view.h"
#include "geometry/frame.h"
#include "geometry/quaternion.h"
#include "warp/warp_cube.h"
#include "warp/warp_rasterizer.h"
#include "warp/warp_spans_core.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// The point-sampling colour spans of each family and their index-writing twins: the same member
// of the span template with the copying texel kind, which reads a face of texel indices and
// writes the index it finds instead of the texel. The forms are those of the families' spans;
// the view's tests hold the two pictures equal bit for bit.
constexpr WarpSpanForm IndexForm(WarpRunRule rule, WarpAddressing addressing, bool estimate, int32_t f,
                                 bool doubles) {
    return WarpSpanForm{rule, addressing, estimate, f, WarpTexelKind::Copy, doubles};
}

void IndexSpanC(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<IndexForm(WarpRunRule::Portable, WarpAddressing::Fixed24_8, false, -1, false)>(x0, x1, *left);
}

void IndexSpanP5(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<IndexForm(WarpRunRule::EndPixel, WarpAddressing::Fixed24_8, false, -1, true)>(x0, x1, *left);
}

void IndexSpanMMX(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<IndexForm(WarpRunRule::EndPixel, WarpAddressing::Word, false, -1, true)>(x0, x1, *left);
}

void IndexSpanK63D(int32_t x0, int32_t x1, ScanEdge *left, ScanEdge *) {
    WarpSpanOf<IndexForm(WarpRunRule::EndPixel, WarpAddressing::Word, true, 6, false)>(x0, x1, *left);
}

SpanRoutine IndexTwin(SpanRoutine span) {
    if (span == &WarpSpanC)
        return &IndexSpanC;
    if (span == &WarpSpanP5)
        return &IndexSpanP5;
    if (span == &WarpSpanMMX)
        return &IndexSpanMMX;
    if (span == &WarpSpanK63D)
        return &IndexSpanK63D;
    return nullptr;
}

// The face number goes in the upper byte of an entry, the texel index below it.
constexpr int32_t kFaceShift = 24;
constexpr uint32_t kTexelMask = (1u << kFaceShift) - 1;

// While the table is made: the faces of texel indices, the span the rasteriser selected and
// whether a face had a span without an index-writing twin; the face whose indices are written
// when the cube first draws from it, and the draw routine that then goes on.
struct BuildState {
    uint32_t *const *indexFaces = nullptr;
    const size_t *indexCounts = nullptr;
    bool *indexFilled = nullptr;
    SpanRoutine selected = nullptr;
    bool failed = false;
    int32_t pendingFace = -1;
    DrawRoutine pendingDraw = nullptr;
};

// The draw routine takes no context: the table being made, main thread only.
BuildState *Building = nullptr;

// Stands in for the draw routine of a face whose indices are not written yet: the cube calls it
// only for a face it draws, so a face out of sight is never written.
void FillFaceThenDraw() {
    BuildState &state = *Building;
    const int32_t face = state.pendingFace;
    uint32_t *indices = state.indexFaces[face];
    const size_t count = state.indexCounts[face];
    const uint32_t faceBits = static_cast<uint32_t>(face) << kFaceShift;
    for (size_t i = 0; i < count; ++i)
        indices[i] = faceBits | static_cast<uint32_t>(i);
    state.indexFilled[face] = true;
    SpanGlobals.drawRoutine = state.pendingDraw;
    state.pendingFace = -1;
    state.pendingDraw();
}

// The offsets from base of the entries from x on, eight at a time while all eight are of the face
// and within 2^16 texels from base (the very test of the pixel loop that follows): the entries
// done, a multiple of eight.
__attribute__((target("avx2"))) int32_t WholeEights(const uint32_t *in, int32_t x, int32_t columns, uint32_t face,
                                                    uint32_t base, uint16_t *offsets) {
    const __m256i faceBits = _mm256_set1_epi32(static_cast<int32_t>(face << kFaceShift));
    const __m256i faceMask = _mm256_set1_epi32(static_cast<int32_t>(~kTexelMask));
    const __m256i texelMask = _mm256_set1_epi32(static_cast<int32_t>(kTexelMask));
    const __m256i bases = _mm256_set1_epi32(static_cast<int32_t>(base));
    const __m256i window = _mm256_set1_epi32(0xFFFF);
    int32_t done = 0;
    for (; x + done + 8 <= columns; done += 8) {
        const __m256i entries = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + x + done));
        const __m256i sameFace = _mm256_cmpeq_epi32(_mm256_and_si256(entries, faceMask), faceBits);
        const __m256i texels = _mm256_and_si256(entries, texelMask);
        // Below base, or 2^16 or more above it: the unsigned difference exceeds 0xFFFF.
        const __m256i offset = _mm256_sub_epi32(texels, bases);
        const __m256i inWindow = _mm256_cmpeq_epi32(_mm256_min_epu32(offset, window), offset);
        if (_mm256_movemask_epi8(_mm256_and_si256(sameFace, inWindow)) != -1)
            break;
        // Offsets under 2^16 pack without saturating; the pack works within each 128-bit half.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(offset, offset), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(offsets + done), _mm256_castsi256_si128(packed));
    }
    return done;
}

// Whether the table can describe a face: texel indices must be the same non-negative numbers the
// spans compute, below the face number.
bool FaceFits(int32_t width, int32_t height, int32_t pitch, uint32_t bits) {
    return bits == 16 && width > 0 && height > 0 && pitch >= width &&
           static_cast<int64_t>(pitch) * height <= static_cast<int64_t>(kTexelMask);
}

} // namespace

CWarpViewTable::Key CWarpViewTable::MakeKey(const CWarpRasterizer &rasterizer, CCameraView &camera,
                                            CSurfaceDesc *const faces[6]) {
    const SpanGlobalsRecord &g = SpanGlobals;
    Key key{};
    Quaternion q;
    camera.frame.GetOrientation(q, CFrame3D::WorldFrame());
    key.orientation[0] = q.x;
    key.orientation[1] = q.y;
    key.orientation[2] = q.z;
    key.orientation[3] = q.w;
    key.focalX = camera.focalX;
    key.focalY = camera.focalY;
    key.centreX = camera.centreX;
    key.centreY = camera.centreY;
    key.clipTop = g.clipTop;
    key.clipBottomEnd = g.clipBottomEnd;
    key.clipLeft = g.clipLeft;
    key.clipRightEnd = g.clipRightEnd;
    key.boundRows = g.warp.boundRows;
    key.boundColumns = g.warp.boundColumns;
    key.classWord = rasterizer.classWord;
    for (int face = 0; face < 6; ++face) {
        const CSurfaceDesc *s = faces[face];
        if (s == nullptr)
            continue;
        key.faces[face][0] = s->width;
        key.faces[face][1] = s->height;
        key.faces[face][2] = s->pitch;
        key.faces[face][3] = static_cast<int32_t>(s->format.bitCount);
    }
    return key;
}

bool CWarpViewTable::SameKey(const Key &a, const Key &b) {
    // Bit for bit, as the picture is: the same inputs give the same pixels, whatever they are.
    static_assert(std::is_trivially_copyable_v<Key> && sizeof(Key) % sizeof(uint32_t) == 0);
    return std::memcmp(&a, &b, sizeof(Key)) == 0;
}

bool CWarpViewTable::Usable(const Key &key) {
    const SpanGlobalsRecord &g = SpanGlobals;
    if (g.targetPixels == nullptr || g.targetSurface == nullptr || g.targetSurface->format.bitCount != 16)
        return false;
    for (const auto &face : key.faces)
        if (face[3] != 0 && !FaceFits(face[0], face[1], face[2], face[3]))
            return false;
    return true;
}

void CWarpViewTable::Reset() {
    seen_ = false;
    built_ = false;
    buildFailed_ = false;
    pictureKept_ = false;
}

CWarpViewTable::Outcome CWarpViewTable::Draw(CWarpCube &cube, CWarpRasterizer &rasterizer,
                                             CCameraView &camera, CSurfaceDesc *const faces[6],
                                             bool bilinear, uint64_t faceChanges) {
    last_ = Choose(cube, rasterizer, camera, faces, bilinear);
    copied_ = false;
    if (last_ == Outcome::Spans) {
        cube.DrawColour(camera, faces);
    } else if (last_ == Outcome::Gathered && PictureKept(faces, faceChanges)) {
        CopyPicture();
        copied_ = true;
    } else {
        Gather(faces);
        KeepPicture(faces, faceChanges);
    }
    return last_;
}

CWarpViewTable::Outcome CWarpViewTable::Choose(CWarpCube &cube, CWarpRasterizer &rasterizer,
                                               CCameraView &camera, CSurfaceDesc *const faces[6],
                                               bool bilinear) {
    // Bilinear pixels blend four texels by the coordinates' fractions: no single index holds one.
    if (bilinear) {
        Reset();
        return Outcome::Spans;
    }
    const Key key = MakeKey(rasterizer, camera, faces);
    if (!seen_ || !SameKey(key, key_)) {
        key_ = key;
        seen_ = true;
        built_ = false;
        buildFailed_ = false;
        pictureKept_ = false;
        return Outcome::Spans;
    }
    if (built_)
        return Outcome::Gathered;
    if (buildFailed_ || !Usable(key))
        return Outcome::Spans;
    if (!Build(cube, camera, faces)) {
        buildFailed_ = true;
        return Outcome::Spans;
    }
    built_ = true;
    return Outcome::Built;
}

void CWarpViewTable::SwapSpan(int32_t face, void *context) {
    auto &state = *static_cast<BuildState *>(context);
    SpanGlobalsRecord &g = SpanGlobals;
    if (g.drawRoutine == nullptr)
        return;
    state.selected = g.spanRoutine;
    const SpanRoutine twin = IndexTwin(g.spanRoutine);
    uint32_t *const indices = state.indexFaces[face];
    if (twin == nullptr || indices == nullptr) {
        // A span the table has no twin for: nothing is drawn, and the frame goes to the spans.
        state.failed = true;
        g.drawRoutine = nullptr;
        return;
    }
    g.spanRoutine = twin;
    g.warp.depthFacePixels = reinterpret_cast<const uint8_t *>(indices);
    if (!state.indexFilled[face]) {
        state.pendingFace = face;
        state.pendingDraw = g.drawRoutine;
        g.drawRoutine = &FillFaceThenDraw;
    }
}

bool CWarpViewTable::Build(CWarpCube &cube, CCameraView &camera, CSurfaceDesc *const faces[6]) {
    SpanGlobalsRecord &g = SpanGlobals;
    // The pixels any span may write: the clip rows and columns inside the bound surfaces.
    top_ = std::max(g.clipTop, 0);
    left_ = std::max(g.clipLeft, 0);
    rows_ = std::max(std::min(g.clipBottomEnd, g.warp.boundRows) - top_, 0);
    columns_ = std::max(std::min(g.clipRightEnd, g.warp.boundColumns) - left_, 0);
    runs_.clear();
    stretches_.clear();
    offsets_.clear();
    pictureKept_ = false;
    // The buffers keep their memory from one table to the next: a camera that stops again makes
    // its table without allocating.
    auto &entries = entries_;
    entries.assign(static_cast<size_t>(rows_) * static_cast<size_t>(columns_), kNoTexel);
    if (entries.empty())
        return true;

    // The key takes a face of no bits per pixel for a missing one, whatever its size: a face the
    // table cannot describe is refused here, before its size makes a block of indices.
    for (int face = 0; face < 6; ++face) {
        const CSurfaceDesc *s = faces[face];
        if (s != nullptr && !FaceFits(s->width, s->height, s->pitch, s->format.bitCount))
            return false;
    }
    for (int face = 0; face < 6; ++face) {
        const CSurfaceDesc *s = faces[face];
        const size_t count = s == nullptr ? 0 : static_cast<size_t>(s->pitch) * static_cast<size_t>(s->height);
        if (count == indexCounts_[face] && (count == 0) == (indexFaces_[face] == nullptr))
            continue;
        // Left unwritten (and so untouched) until the cube draws from the face.
        indexFaces_[face].reset(count == 0 ? nullptr
                                            : static_cast<uint32_t *>(host::AllocateBlock(count * 4, false)));
        indexCounts_[face] = count;
        indexFilled_[face] = false;
    }

    // The index-writing spans write 32-bit entries through the depth row: the table stands in for
    // a z-buffer whose first entry is pixel (left_, top_).
    uint8_t *const savedZPixels = g.zPixels;
    const int32_t savedZPitch = g.zPitch;
    const uint8_t *const savedDepthFace = g.warp.depthFacePixels;
    const int32_t pitch = columns_ * static_cast<int32_t>(sizeof(uint32_t));
    const uintptr_t origin = reinterpret_cast<uintptr_t>(entries.data()) -
                             static_cast<uintptr_t>(top_) * static_cast<uintptr_t>(pitch) -
                             static_cast<uintptr_t>(left_) * sizeof(uint32_t);
    g.zPixels = reinterpret_cast<uint8_t *>(origin);
    g.zPitch = pitch;

    uint32_t *indexFaces[6];
    for (int face = 0; face < 6; ++face)
        indexFaces[face] = indexFaces_[face].get();
    BuildState state;
    state.indexFaces = indexFaces;
    state.indexCounts = indexCounts_;
    state.indexFilled = indexFilled_;
    Building = &state;
    cube.colourFaceHook = &CWarpViewTable::SwapSpan;
    cube.colourFaceHookContext = &state;
    cube.DrawColour(camera, faces);
    cube.colourFaceHook = nullptr;
    cube.colourFaceHookContext = nullptr;
    // The last face may have been out of sight: its stand-in was never called.
    if (g.drawRoutine == &FillFaceThenDraw)
        g.drawRoutine = state.pendingDraw;
    Building = nullptr;

    g.zPixels = savedZPixels;
    g.zPitch = savedZPitch;
    g.warp.depthFacePixels = savedDepthFace;
    if (state.selected != nullptr)
        g.spanRoutine = state.selected;
    if (state.failed)
        return false;
    MakeRuns(entries);
    return true;
}

void CWarpViewTable::MakeRuns(const std::vector<uint32_t, host::BlockAllocator<uint32_t>> &entries) {
    offsets_.resize(entries.size());
    uint16_t *offsets = offsets_.data();
    size_t used = 0;
    const bool wide = warp_detail::WideSpans();
    for (int32_t r = 0; r < rows_; ++r) {
        const uint32_t *in = entries.data() + static_cast<size_t>(r) * static_cast<size_t>(columns_);
        for (int32_t x = 0; x < columns_;) {
            if (in[x] == kNoTexel) {
                ++x;
                continue;
            }
            const uint32_t face = in[x] >> kFaceShift;
            // The run's window of 2^16 texels is centred on its first one: a row of pixels walks
            // the face in one direction or the other.
            const uint32_t first = in[x] & kTexelMask;
            const uint32_t base = first > 0x8000u ? first - 0x8000u : 0u;
            Run run{top_ + r, left_ + x, 0, static_cast<int32_t>(face), base, used};
            if (wide) {
                const int32_t whole = WholeEights(in, x, columns_, face, base, offsets + used);
                x += whole;
                used += static_cast<size_t>(whole);
            }
            for (; x < columns_ && (in[x] >> kFaceShift) == face; ++x) {
                const uint32_t texel = in[x] & kTexelMask;
                if (texel < base || texel - base > 0xFFFFu)
                    break;
                offsets[used++] = static_cast<uint16_t>(texel - base);
            }
            run.count = static_cast<int32_t>(used - run.first);
            runs_.push_back(run);
            if (!stretches_.empty() && stretches_.back().row == run.row &&
                stretches_.back().column + stretches_.back().count == run.column)
                stretches_.back().count += run.count;
            else
                stretches_.push_back(Stretch{run.row, run.column, run.count, run.first});
        }
    }
    offsets_.resize(used);
}

void CWarpViewTable::Gather(CSurfaceDesc *const faces[6]) const {
    const SpanGlobalsRecord &g = SpanGlobals;
    if (runs_.empty() || g.targetPixels == nullptr)
        return;
    const uint16_t *texels[6] = {};
    for (int face = 0; face < 6; ++face) {
        CSurfaceDesc *s = faces[face];
        if (s == nullptr)
            continue;
        s->Lock(kSurfaceLockWrite, 0);
        texels[face] = reinterpret_cast<const uint16_t *>(s->data);
    }
    for (const Run &run : runs_) {
        if (texels[run.face] == nullptr)
            continue;
        const uint16_t *from = texels[run.face] + run.base;
        auto *out =
            reinterpret_cast<uint16_t *>(g.targetPixels + static_cast<int64_t>(run.row) * g.targetPitch) +
            run.column;
        const uint16_t *offset = offsets_.data() + run.first;
        int32_t i = 0;
        for (; i + 4 <= run.count; i += 4) {
            const uint16_t a = from[offset[i]], b = from[offset[i + 1]], c = from[offset[i + 2]],
                           d = from[offset[i + 3]];
            out[i] = a;
            out[i + 1] = b;
            out[i + 2] = c;
            out[i + 3] = d;
        }
        for (; i < run.count; ++i)
            out[i] = from[offset[i]];
    }
    for (int face = 0; face < 6; ++face) {
        CSurfaceDesc *s = faces[face];
        if (s == nullptr)
            continue;
        s->flags &= kSurfaceUnlockMask;
        s->Unlock();
    }
}

void CWarpViewTable::KeepPicture(CSurfaceDesc *const faces[6], uint64_t faceChanges) {
    const SpanGlobalsRecord &g = SpanGlobals;
    pictureKept_ = false;
    if (g.targetPixels == nullptr)
        return;
    // A run over a face that was missing when gathered wrote nothing: no picture to keep.
    for (const Run &run : runs_)
        if (faces[run.face] == nullptr)
            return;
    picture_.resize(offsets_.size());
    for (const Stretch &stretch : stretches_) {
        const auto *from =
            reinterpret_cast<const uint16_t *>(g.targetPixels + static_cast<int64_t>(stretch.row) * g.targetPitch) +
            stretch.column;
        std::memcpy(picture_.data() + stretch.first, from, static_cast<size_t>(stretch.count) * sizeof(uint16_t));
    }
    for (int face = 0; face < 6; ++face)
        pictureFaces_[face] = faces[face];
    pictureChanges_ = faceChanges;
    pictureKept_ = true;
}

bool CWarpViewTable::PictureKept(CSurfaceDesc *const faces[6], uint64_t faceChanges) const {
    if (!pictureKept_ || faceChanges != pictureChanges_ || SpanGlobals.targetPixels == nullptr)
        return false;
    for (int face = 0; face < 6; ++face)
        if (faces[face] != pictureFaces_[face])
            return false;
    return true;
}

void CWarpViewTable::CopyPicture() const {
    const SpanGlobalsRecord &g = SpanGlobals;
    for (const Stretch &stretch : stretches_) {
        auto *to = reinterpret_cast<uint16_t *>(g.targetPixels + static_cast<int64_t>(stretch.row) * g.targetPitch) +
                   stretch.column;
        std::memcpy(to, picture_.data() + stretch.first, static_cast<size_t>(stretch.count) * sizeof(uint16_t));
    }
}
