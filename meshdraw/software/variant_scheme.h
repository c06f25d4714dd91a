#pragma once
// The scheme every software mesh variant follows, written once and instantiated per attribute set
// so that the face loops ask no per-face question about which attributes exist: face groups with
// their material set-up and release, the face cursors and counters, immediate drawing, clipping
// at the near and far planes, deferral of translucent faces and their one-plane clipping.
// Private to the mesh back-ends.
#include "meshdraw/software/soft_draw_options.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/geometry_pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <emmintrin.h>
#include <optional>

namespace meshdraw {

// One attribute set: per-vertex diffuse and specular colours, and the texture stages carried.
template <bool Diffuse, bool Specular, int Stages> struct Attributes {
    static constexpr bool kDiffuse = Diffuse;
    static constexpr bool kSpecular = Specular;
    static constexpr int kStages = Stages;
    static constexpr uint32_t kFlags = (Diffuse ? kDeferDiffuse : 0u) | (Specular ? kDeferSpecular : 0u) |
                                       (Stages >= 1 ? kDeferStage1 : 0u) | (Stages >= 2 ? kDeferStage2 : 0u);
};

// Where the face under the cursors finds its corners' attributes.
struct FaceInputs {
    const uint16_t *index = nullptr;  // three vertex indices
    const uint16_t *colour = nullptr; // three colour indices, or null
    uint8_t code = 0;
    const Vec2 *uv[2] = {nullptr, nullptr}; // three pairs per stage
};

inline uint32_t ColourAt(const uint32_t *colours, const uint16_t *colourIndex, int corner, uint32_t capacity,
                         uint32_t fallback) {
    if (colours == nullptr || colourIndex == nullptr)
        return fallback;
    const uint16_t i = colourIndex[corner];
    return i < capacity ? colours[i] : fallback;
}

inline ColourRGBA Unpack(uint32_t packed) {
    ColourARGB c;
    c.value = packed;
    return c.ToRGBA();
}

inline ColourRGBA Lerp(const ColourRGBA &a, const ColourRGBA &b, float t) {
    return a + (b - a) * t;
}

inline bool Finite(float a, float b, float c, float d) {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// One corner of the face with everything a variant may carry.
struct CornerValues {
    ViewSpaceVertex view;
    ProjectedVertex projected;
    uint8_t code = 0;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
    Vec2 uv[2];
};

template <class A> CornerValues ReadCorner(const CGeometryPipeline &p, const FaceInputs &face, int corner) {
    CornerValues c;
    const uint16_t i = face.index[corner];
    c.view = p.viewVertices[i];
    c.projected = p.projectedVertices[i];
    c.code = p.vertexCodes[i];
    if constexpr (A::kDiffuse)
        c.diffuse = ColourAt(p.diffusePointer, face.colour, corner, p.colourCapacity, 0xFFFFFFFF);
    if constexpr (A::kSpecular)
        c.specular = ColourAt(p.specularPointer, face.colour, corner, p.colourCapacity, 0);
    for (int s = 0; s < A::kStages; ++s)
        c.uv[s] = face.uv[s] ? face.uv[s][corner] : Vec2();
    return c;
}

// A vertex ready for the screen or the store.
struct OutVertex {
    float x, y, depth, w;
    ColourRGBA diffuse;
    uint32_t packedDiffuse, packedSpecular;
    Vec2 uv[2];
};

inline bool Finite(const OutVertex &v) {
    return Finite(v.x, v.y, v.depth, v.w);
}

// Writes one vertex into the shared screen vertices. What the variant does not carry gets fixed
// values (u = v = 0, white), so that the spans never read what an earlier polygon left there.
template <class A> void EmitScreen(CSoftRasterizer &r, const OutVertex &v) {
    if (vertexCursor < screenVertices || vertexCursor >= screenVertices + kScreenVertexCount)
        return;
    ScreenVertex &s = *vertexCursor;
    if constexpr (A::kDiffuse) {
        s.r = v.diffuse.r;
        s.g = v.diffuse.g;
        s.b = v.diffuse.b;
    } else {
        s.r = s.g = s.b = 1.0f;
    }
    if constexpr (A::kStages >= 1) {
        s.u = v.uv[0].u;
        s.v = v.uv[0].v;
    } else {
        s.u = s.v = 0.0f;
    }
    r.EmitVertex(v.x, v.y, v.depth, v.w);
}

template <class A> OutVertex CornerOut(const CornerValues &c) {
    OutVertex o{};
    o.x = c.projected.sx;
    o.y = c.projected.sy;
    o.depth = c.projected.depth;
    o.w = c.projected.w;
    if constexpr (A::kDiffuse)
        o.diffuse = Unpack(c.diffuse);
    o.packedDiffuse = c.diffuse;
    o.packedSpecular = c.specular;
    for (int s = 0; s < A::kStages; ++s)
        o.uv[s] = c.uv[s];
    return o;
}

// The point where the edge from a to b meets z = plane, t measured from a.
template <class A>
OutVertex CrossingOnScreen(const CCameraView &view, const CornerValues &a, const CornerValues &b,
                           float plane) {
    const float t = (plane - a.view.z) / (b.view.z - a.view.z);
    const float x = a.view.x + (b.view.x - a.view.x) * t;
    const float y = a.view.y + (b.view.y - a.view.y) * t;
    float projected[4];
    view.ProjectVertex(projected, Vec3(x, y, plane));
    OutVertex o{};
    o.x = projected[0];
    o.y = projected[1];
    o.depth = projected[2];
    o.w = projected[3];
    if constexpr (A::kDiffuse)
        o.diffuse = Lerp(Unpack(a.diffuse), Unpack(b.diffuse), t);
    for (int s = 0; s < A::kStages; ++s)
        o.uv[s] = Vec2(a.uv[s].u + (b.uv[s].u - a.uv[s].u) * t, a.uv[s].v + (b.uv[s].v - a.uv[s].v) * t);
    return o;
}

// The deferred form of a crossing: from the inside corner a toward the outside corner b, the
// reciprocal of the plane distance computed once per face, colours packed again.
template <class A>
OutVertex CrossingForStore(const CCameraView &view, const CornerValues &a, const CornerValues &b, float plane,
                           float r) {
    const float t = (plane - a.view.z) / (b.view.z - a.view.z);
    const float x = a.view.x + t * (b.view.x - a.view.x);
    const float y = a.view.y + t * (b.view.y - a.view.y);
    OutVertex o{};
    o.x = view.centreX + r * (x * view.focalX);
    o.y = view.centreY + r * (y * view.focalY);
    o.depth = view.depthA - r * view.depthB;
    o.w = r;
    o.packedDiffuse = 0xFFFFFFFF;
    o.packedSpecular = 0;
    if constexpr (A::kDiffuse)
        o.packedDiffuse = ColourARGB::FromRGBA(Lerp(Unpack(a.diffuse), Unpack(b.diffuse), t)).value;
    if constexpr (A::kSpecular)
        o.packedSpecular = ColourARGB::FromRGBA(Lerp(Unpack(a.specular), Unpack(b.specular), t)).value;
    for (int s = 0; s < A::kStages; ++s)
        o.uv[s] = Vec2(a.uv[s].u + (b.uv[s].u - a.uv[s].u) * t, a.uv[s].v + (b.uv[s].v - a.uv[s].v) * t);
    return o;
}

inline bool CornersFinite(const CornerValues c[3]) {
    for (int k = 0; k < 3; ++k)
        if (!Finite(c[k].view.x, c[k].view.y, c[k].view.z, 0.0f))
            return false;
    return true;
}

// Immediate drawing of an unclipped face: the common case, so it goes straight from the projected
// vertices and the colour array to the shared screen vertices. Each corner is one register of its
// projected record: a value is finite when its exponent bits are not all set, three corners tested
// at once; the colour's bytes become floats lane by lane (the same conversion and product as one
// channel at a time), and each screen vertex is written as two runs of four floats (x y w u, then
// v r g b).
template <class A> void DrawFace(CGeometryPipeline &p, const FaceInputs &face) {
    static_assert(offsetof(ScreenVertex, y) == 4 && offsetof(ScreenVertex, w) == 8 &&
                  offsetof(ScreenVertex, u) == 12 && offsetof(ScreenVertex, v) == 16 &&
                  offsetof(ScreenVertex, r) == 20 && offsetof(ScreenVertex, g) == 24 &&
                  offsetof(ScreenVertex, b) == 28);
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    __m128 corner[3];
    __m128i infinite = _mm_setzero_si128();
    for (int k = 0; k < 3; ++k) {
        corner[k] = _mm_loadu_ps(&p.projectedVertices[face.index[k]].sx);
        const __m128i bits = _mm_and_si128(_mm_castps_si128(corner[k]), exponent);
        infinite = _mm_or_si128(infinite, _mm_cmpeq_epi32(bits, exponent));
    }
    if (_mm_movemask_epi8(infinite) != 0)
        return;
    const __m128 byteToUnit = _mm_set1_ps(1.0f / 255.0f);
    ScreenVertex *s = screenVertices;
    for (int k = 0; k < 3; ++k, ++s) {
        // (r, g, b) in lanes 1 to 3.
        __m128 colour;
        if constexpr (A::kDiffuse) {
            const uint32_t c = ColourAt(p.diffusePointer, face.colour, k, p.colourCapacity, 0xFFFFFFFF);
            const __m128i zero = _mm_setzero_si128();
            const __m128i bytes = _mm_unpacklo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(c)), zero), zero); // b g r a
            const __m128 bgra = _mm_mul_ps(_mm_cvtepi32_ps(bytes), byteToUnit);
            colour = _mm_shuffle_ps(bgra, bgra, _MM_SHUFFLE(0, 1, 2, 0));
        } else {
            colour = _mm_set1_ps(1.0f);
        }
        __m128 uv = _mm_setzero_ps();
        if constexpr (A::kStages >= 1) {
            if (face.uv[0])
                uv = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(&face.uv[0][k])));
        }
        // (w, w, u, u), then (x, y, w, u); (v, r, g, b).
        const __m128 wu = _mm_shuffle_ps(corner[k], uv, _MM_SHUFFLE(0, 0, 3, 3));
        _mm_storeu_ps(&s->x, _mm_shuffle_ps(corner[k], wu, _MM_SHUFFLE(2, 0, 1, 0)));
        _mm_storeu_ps(&s->v, _mm_move_ss(colour, _mm_shuffle_ps(uv, uv, _MM_SHUFFLE(1, 1, 1, 1))));
    }
    vertexCursor = s;
    p.rasterizer->DrawPolygon();
}

// The cut of a face's three corners at the near and far planes in one pass: edges (2, 0), (0, 1),
// (1, 2), each crossing measured from the edge's start and made by cross(P, X, plane z). Gives the
// fan's vertex count (at most 6). Both back-ends cut the same way; only their crossing differs.
template <class A, class Cross>
int CutNearFar(const CCameraView &view, const CornerValues (&c)[3], OutVertex (&out)[6], Cross cross) {
    int n = 0;
    const float nearZ = view.nearDist;
    const float farZ = view.farDist;
    for (int k = 0; k < 3; ++k) {
        const CornerValues &P = c[(k + 2) % 3];
        const CornerValues &X = c[k];
        const bool xNear = X.code & CLIP_NEAR, xFar = !xNear && (X.code & CLIP_FAR);
        const bool pNear = P.code & CLIP_NEAR, pFar = !pNear && (P.code & CLIP_FAR);
        if (xNear) {
            if (pFar) {
                out[n++] = cross(P, X, farZ);
                out[n++] = cross(P, X, nearZ);
            } else if (!pNear) {
                out[n++] = cross(P, X, nearZ);
            }
        } else if (xFar) {
            if (pNear) {
                out[n++] = cross(P, X, nearZ);
                out[n++] = cross(P, X, farZ);
            } else if (!pFar) {
                out[n++] = cross(P, X, farZ);
            }
        } else {
            if (pNear)
                out[n++] = cross(P, X, nearZ);
            else if (pFar)
                out[n++] = cross(P, X, farZ);
            out[n++] = CornerOut<A>(X);
        }
    }
    return n;
}

// Clipping of a drawn face against the near and far planes in one pass: edges (2, 0), (0, 1),
// (1, 2), each crossing measured from the edge's start.
template <class A> void ClipFace(CGeometryPipeline &p, const CCameraView &view, const FaceInputs &face) {
    CornerValues c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = ReadCorner<A>(p, face, k);
    if (!CornersFinite(c))
        return;
    OutVertex out[6];
    const int n = CutNearFar<A>(view, c, out, [&view](const CornerValues &P, const CornerValues &X, float z) {
        return CrossingOnScreen<A>(view, P, X, z);
    });
    if (n < 3)
        return;
    for (int k = 0; k < n; ++k)
        if (!Finite(out[k]))
            return;
    vertexCursor = screenVertices;
    for (int k = 0; k < n; ++k)
        EmitScreen<A>(*p.rasterizer, out[k]);
    p.rasterizer->DrawPolygon();
}

inline CDeferredVertex StoreVertex(const OutVertex &o, int stages) {
    CDeferredVertex d;
    d.x = o.x;
    d.y = o.y;
    d.depth = o.depth;
    d.w = o.w;
    if (stages >= 1) {
        d.u1 = o.uv[0].u;
        d.v1 = o.uv[0].v;
    }
    if (stages >= 2) {
        d.u2 = o.uv[1].u;
        d.v2 = o.uv[1].v;
    }
    d.diffuse = o.packedDiffuse;
    d.specular = o.packedSpecular;
    return d;
}

inline CDeferredTriangle NewRecord(const CGeometryPipeline &p, uint32_t code, uint32_t attributes,
                                   CModelMaterial *material, const void *tag) {
    CDeferredTriangle t;
    t.faceCode = code;
    t.attributeFlags = attributes;
    t.material = material;
    t.tag = tag;
    t.firstVertex = static_cast<uint32_t>(p.deferredVertices.size());
    t.textureLevel = p.textureLevel;
    return t;
}

// Deferral of an unclipped face of a translucent material.
template <class A>
void DeferFace(CGeometryPipeline &p, const FaceInputs &face, CModelMaterial *material, const void *tag) {
    CornerValues c[3];
    OutVertex out[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = ReadCorner<A>(p, face, k);
        out[k] = CornerOut<A>(c[k]);
        if constexpr (!A::kDiffuse)
            out[k].packedDiffuse = 0xFFFFFFFF;
        if constexpr (!A::kSpecular)
            out[k].packedSpecular = 0;
        if (!Finite(out[k]))
            return;
    }
    CDeferredTriangle t = NewRecord(p, face.code, A::kFlags, material, tag);
    t.vertexCount = 3;
    t.depthKey = (out[0].w + out[1].w + out[2].w) * 0.33333334f;
    for (const OutVertex &v : out)
        p.deferredVertices.push_back(StoreVertex(v, A::kStages));
    p.deferredTriangles.push_back(t);
}

// One-plane clipping of a deferred face: the near plane when its code has CLIP_NEAR, else the far
// plane; corners visited 0, 1, 2 after corner 2, each crossing measured from its inside corner.
template <class A>
void ClipAndDefer(CGeometryPipeline &p, const CCameraView &view, const FaceInputs &face,
                  CModelMaterial *material, const void *tag) {
    CornerValues c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = ReadCorner<A>(p, face, k);
    if (!CornersFinite(c))
        return;
    const bool nearPlane = (face.code & CLIP_NEAR) != 0;
    const uint8_t bit = nearPlane ? CLIP_NEAR : CLIP_FAR;
    const float plane = nearPlane ? view.nearDist : view.farDist;
    const float r = 1.0f / plane;
    OutVertex out[4];
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        const CornerValues &cur = c[k];
        const CornerValues &prev = c[(k + 2) % 3];
        const bool curOut = (cur.code & bit) != 0;
        const bool prevOut = (prev.code & bit) != 0;
        if (curOut && !prevOut) {
            out[n++] = CrossingForStore<A>(view, prev, cur, plane, r);
        } else if (!curOut) {
            if (prevOut)
                out[n++] = CrossingForStore<A>(view, cur, prev, plane, r);
            OutVertex o = CornerOut<A>(cur);
            if constexpr (!A::kDiffuse)
                o.packedDiffuse = 0xFFFFFFFF;
            if constexpr (!A::kSpecular)
                o.packedSpecular = 0;
            out[n++] = o;
        }
    }
    if (n < 3)
        return;
    float key = 0.0f;
    for (int k = 0; k < n; ++k) {
        if (!Finite(out[k]))
            return;
        key += out[k].w;
    }
    CDeferredTriangle t = NewRecord(p, face.code, A::kFlags, material, tag);
    t.vertexCount = static_cast<uint32_t>(n);
    t.depthKey = key / static_cast<float>(n);
    for (int k = 0; k < n; ++k)
        p.deferredVertices.push_back(StoreVertex(out[k], A::kStages));
    p.deferredTriangles.push_back(t);
}

// The face under the pipeline's cursors.
template <class A> FaceInputs CurrentFace(const CGeometryPipeline &p) {
    FaceInputs f;
    f.index = p.positionCursor;
    f.colour = p.colourCursor;
    f.code = p.faceCodeCursor ? *p.faceCodeCursor : uint8_t{CLIP_CULLED};
    for (int s = 0; s < A::kStages; ++s)
        f.uv[s] = p.stageCoords[s];
    return f;
}

// A face whose indices reach past the pipeline's vertex arrays is never read.
inline bool IndicesInRange(const CGeometryPipeline &p, const uint16_t *index) {
    return index[0] < p.vertexCapacity && index[1] < p.vertexCapacity && index[2] < p.vertexCapacity;
}

// The walk over a mesh's faces that both back-ends share: the faces the mesh and the pipeline can
// hold, in material groups, with the pipeline's cursors on the current face. A stage without
// coordinates reads (0, 0) rather than nothing; its cursor stays, and is cleared again at the end.
template <class A> class FaceWalk {
public:
    FaceWalk(CGeometryPipeline &p, const CMeshGeometry &mesh) : p_(p) {
        facesLeft_ = std::min<uint32_t>(mesh.faceCount, static_cast<uint32_t>(mesh.indices.Size() / 3));
        facesLeft_ = std::min(facesLeft_, p.faceCapacity);
        const bool colours = mesh.cornerRenderVertex.Size() >= 3u * static_cast<size_t>(facesLeft_);
        p.positionCursor = mesh.indices.Data();
        p.colourCursor = colours ? mesh.cornerRenderVertex.Data() : nullptr;
        p.faceCodeCursor = p.finalFaceCodes ? p.finalFaceCodes : p.faceCodes.Data();
        static const Vec2 kNoCoordinates[3];
        for (int s = 0; s < A::kStages; ++s)
            if (p.stageCoords[s] == nullptr) {
                p.stageCoords[s] = kNoCoordinates;
                stageStep_[s] = 0;
            }
        groups = std::min<uint32_t>(mesh.materialGroupCount, static_cast<uint32_t>(mesh.materialFaceCounts.Size()));
    }
    FaceWalk(const FaceWalk &) = delete;
    FaceWalk &operator=(const FaceWalk &) = delete;
    ~FaceWalk() {
        for (int s = 0; s < A::kStages; ++s)
            if (stageStep_[s] == 0)
                p_.stageCoords[s] = nullptr;
    }
    // The face count of group g, at most the faces left.
    uint32_t TakeGroup(const CMeshGeometry &mesh, uint32_t g) {
        const uint32_t count = std::min<uint32_t>(mesh.materialFaceCounts[g], facesLeft_);
        facesLeft_ -= count;
        return count;
    }
    // The cursors onto the next face.
    void Next() {
        p_.positionCursor += 3;
        if (p_.colourCursor)
            p_.colourCursor += 3;
        ++p_.faceCodeCursor;
        for (int s = 0; s < A::kStages; ++s)
            p_.stageCoords[s] += stageStep_[s];
    }

    // How far stage s's coordinates move from one face to the next (0 for a stage without any).
    size_t StageStep(int s) const { return stageStep_[s]; }

    uint32_t groups = 0;

private:
    CGeometryPipeline &p_;
    uint32_t facesLeft_ = 0;
    size_t stageStep_[2] = {3, 3};
};

// The whole variant: face groups, set-up and release, the four ways of a face, the cursors.
template <class A, class ClipRoutine, class DeferRoutine>
void RunVariant(CGeometryPipeline &p, CCameraView &view, const CMeshGeometry &mesh, ClipRoutine clip,
                DeferRoutine clipAndDefer) {
    if (p.rasterizer == nullptr || p.drawOptions == nullptr)
        return;
    const CSoftDrawOptions &options = *p.drawOptions;
    CSoftRasterizer &rasterizer = *p.rasterizer;
    FaceWalk<A> walk(p, mesh);
    for (uint32_t g = 0; g < walk.groups; ++g) {
        CModelMaterial *material = g < p.materials.size() ? p.materials[g] : nullptr;
        const int32_t result = options.SetupMaterial(rasterizer, material, nullptr, p.textureLevel);
        const uint32_t count = walk.TakeGroup(mesh, g);
        // The cursors live in registers through the group (a drawn polygon is a call the compiler
        // cannot see through), and go back into the pipeline before a clip routine reads them
        // and at the group's end; the counters likewise.
        const uint16_t *const indexStart = p.positionCursor;
        const uint16_t *const colourStart = p.colourCursor;
        const Vec2 *uvStart[2] = {nullptr, nullptr};
        for (int s = 0; s < A::kStages; ++s)
            uvStart[s] = p.stageCoords[s];
        FaceInputs face;
        // The cursors onto face f of the group.
        auto seek = [&](uint32_t f) {
            face.index = indexStart + 3 * size_t{f};
            face.colour = colourStart ? colourStart + 3 * size_t{f} : nullptr;
            for (int s = 0; s < A::kStages; ++s)
                face.uv[s] = uvStart[s] + walk.StageStep(s) * f;
        };
        auto publish = [&] {
            p.positionCursor = face.index;
            p.colourCursor = face.colour;
            for (int s = 0; s < A::kStages; ++s)
                p.stageCoords[s] = face.uv[s];
        };
        const uint8_t *codes = p.faceCodeCursor;
        // Nothing but the faces' polygons reaches the rasteriser until the release: one run.
        std::optional<CPolygonRun> run;
        if (result == kMaterialDrawNow)
            run.emplace();
        auto drawFace = [&](uint32_t f) {
            const uint8_t code = codes[f];
            seek(f);
            if (!IndicesInRange(p, face.index))
                return;
            face.code = code;
            const bool crossing = (code & (CLIP_NEAR | CLIP_FAR)) != 0;
            if (crossing) {
                publish();
                p.faceCodeCursor = codes + f;
            }
            if (result == kMaterialDrawNow) {
                if (crossing)
                    (p.*clip)(view);
                else
                    DrawFace<A>(p, face);
            } else {
                if (crossing)
                    (p.*clipAndDefer)(view, material, nullptr);
                else
                    DeferFace<A>(p, face, material, nullptr);
            }
        };
        // The drawn faces found sixteen codes at a time (the culled bit shifted up to each byte's
        // sign), in order: turned-away faces come between drawn ones with no pattern for a branch
        // per face to learn.
        static_assert(CLIP_CULLED == 0x40);
        uint32_t drawn = 0, f = 0;
        for (; f + 16 <= count; f += 16) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i *>(codes + f));
            uint32_t bits = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_slli_epi16(sixteen, 1))) & 0xFFFFu;
            drawn += static_cast<uint32_t>(__builtin_popcount(bits));
            for (; bits != 0; bits &= bits - 1)
                drawFace(f + static_cast<uint32_t>(__builtin_ctz(bits)));
        }
        for (; f < count; ++f) {
            if (codes[f] & CLIP_CULLED)
                continue;
            ++drawn;
            drawFace(f);
        }
        seek(count);
        run.reset();
        publish();
        p.faceCodeCursor = codes + count;
        p.facesConsidered += count;
        p.facesDrawn += drawn;
        if (result == kMaterialDrawNow)
            options.ReleaseMaterial(rasterizer, material, nullptr);
    }
}

using Untextured = Attributes<false, false, 0>;
using UntexturedDiffuse = Attributes<true, false, 0>;
using UntexturedSpecular = Attributes<false, true, 0>;
using UntexturedDiffuseSpecular = Attributes<true, true, 0>;
using SingleTexture = Attributes<false, false, 1>;
using SingleTextureDiffuse = Attributes<true, false, 1>;
using SingleTextureSpecular = Attributes<false, true, 1>;
using SingleTextureDiffuseSpecular = Attributes<true, true, 1>;
using TwoStage = Attributes<false, false, 2>;
using TwoStageDiffuse = Attributes<true, false, 2>;
using TwoStageSpecular = Attributes<false, true, 2>;
using TwoStageDiffuseSpecular = Attributes<true, true, 2>;

} // namespace meshdraw
