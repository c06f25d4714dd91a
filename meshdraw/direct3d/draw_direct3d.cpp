// The 3D device's mesh draw: face groups set up by their material, drawn faces into the scene's
// triangle batch (clipped at the near and far planes where they cross them), translucent faces
// set aside, and the set-aside faces drawn far to near at the end of the pass.
#include "framework/clock.h"
#include "meshdraw/direct3d/d3d_material.h"
#include "meshdraw/direct3d/deferred_sort.h"
#include "meshdraw/software/variant_scheme.h"
#include "scene3d/d3d_render_state.h"
#include "scene3d/d3d_triangle_batch.h"
#include "scene3d/geometry_pipeline.h"

namespace {

using namespace meshdraw;

// Writes the attributes the attribute set carries into the batch slot about to be committed; a
// colour it does not carry gets white diffuse and no highlight, since the slot would otherwise keep
// whatever an earlier polygon left there and tint the texture under MODULATE. The colour rule of
// the batch then applies.
template <class A> void EmitBatch(CD3DTriangleBatch &batch, const OutVertex &v) {
    // Colours and coordinates must be in the slot before AddVertex, which supplies the position
    // and completes the vertex.
    host::TLVertex &slot = *batch.writePosition;
    slot.diffuse = A::kDiffuse ? v.packedDiffuse : 0xFFFFFFFFu;
    slot.specular = A::kSpecular ? v.packedSpecular : 0u;
    // The test is settled at compile time; a set without this stage leaves the slot's coordinates
    // as they were.
    if constexpr (A::kStages >= 1) {
        slot.tu0 = v.uv[0].u;
        slot.tv0 = v.uv[0].v;
    }
    if constexpr (A::kStages >= 2) {
        slot.tu1 = v.uv[1].u;
        slot.tv1 = v.uv[1].v;
    }
    batch.AddVertex(v.x, v.y, v.depth, v.w);
}

// CrossingOnScreen supplies the projected vertex; the packed colours, which EmitBatch reads, are
// then filled in from the two corners for the colours the set carries.
template <class A>
OutVertex PackedCrossing(const CCameraView &view, const CornerValues &a, const CornerValues &b, float plane) {
    OutVertex o = CrossingOnScreen<A>(view, a, b, plane);
    // The fraction of the way from a to b at which the edge meets the plane: depths 2 and 10 with
    // the plane at 4 give 0.25. The two depths must differ, or this divides by zero.
    const float t = (plane - a.view.z) / (b.view.z - a.view.z);
    // Packed colours cannot be interpolated as whole integers, so each is unpacked, blended by
    // channel and packed again. At 0.25, a channel going from 0 to 200 becomes 50.
    if constexpr (A::kDiffuse)
        o.packedDiffuse = ColourARGB::FromRGBA(Lerp(Unpack(a.diffuse), Unpack(b.diffuse), t)).value;
    if constexpr (A::kSpecular)
        o.packedSpecular = ColourARGB::FromRGBA(Lerp(Unpack(a.specular), Unpack(b.specular), t)).value;
    return o;
}

// A drawn face crossing the near or far plane, cut at both and emitted as one fan.
template <class A>
void ClipEmit(CGeometryPipeline &p, CD3DTriangleBatch &batch, const CCameraView &view,
              const FaceInputs &face) {
    CornerValues c[3];
    for (int k = 0; k < 3; ++k)
        c[k] = ReadCorner<A>(p, face, k);
    // One corner that is not finite drops the whole face, before its values can spread into the
    // crossings.
    if (!CornersFinite(c))
        return;
    // Each plane can add at most one corner to a convex polygon, so a triangle cut by two planes
    // has at most five; six slots are enough.
    OutVertex out[6];
    // The callback makes the corners that the cut creates, so they carry packed colours like the
    // original ones.
    const int n = CutNearFar<A>(view, c, out, [&view](const CornerValues &P, const CornerValues &X, float z) {
        return PackedCrossing<A>(view, P, X, z);
    });
    // Fewer than three corners enclose no area, as when the face lies wholly beyond a plane.
    if (n < 3)
        return;
    // All corners are tested before the fan is begun, so a bad one never leaves a partial fan in
    // the batch.
    for (int k = 0; k < n; ++k)
        if (!Finite(out[k]))
            return;
    batch.BeginFan();
    for (int k = 0; k < n; ++k)
        EmitBatch<A>(batch, out[k]);
}

// The common case: the projected corners and the stored packed colours and coordinates go into
// the batch slots as they are, with no conversion, as one whole triangle while the list has room.
template <class A> void DrawFaceD3D(CGeometryPipeline &p, CD3DTriangleBatch &batch, const FaceInputs &face) {
    // The indices are used unchecked here; RunD3DVariant calls IndicesInRange before it builds the
    // face. All three corners are collected and tested before any slot is written, so a rejected
    // face leaves the batch untouched.
    const ProjectedVertex *corner[3];
    for (int k = 0; k < 3; ++k) {
        corner[k] = &p.projectedVertices[face.index[k]];
        if (!Finite(corner[k]->sx, corner[k]->sy, corner[k]->depth, corner[k]->w))
            return;
    }
    // With room, the three slots are filled in place and committed together. Otherwise the face
    // goes in as a three-corner fan, one AddVertex per corner. The choice is made once, since both
    // ways must not mix within a face.
    const bool whole = batch.HasRoomForTriangle();
    if (!whole)
        batch.BeginFan();
    for (int k = 0; k < 3; ++k) {
        // The whole triangle indexes ahead from a write position that stays put until the commit.
        // The fan reads the write position afresh for each corner.
        host::TLVertex &slot = whole ? batch.writePosition[k] : *batch.writePosition;
        slot.diffuse = A::kDiffuse ? ColourAt(p.diffusePointer, face.colour, k, p.colourCapacity, 0xFFFFFFFFu)
                                   : 0xFFFFFFFFu;
        slot.specular = A::kSpecular ? ColourAt(p.specularPointer, face.colour, k, p.colourCapacity, 0u) : 0u;
        if constexpr (A::kStages >= 1) {
            slot.tu0 = face.uv[0][k].u;
            slot.tv0 = face.uv[0][k].v;
        }
        if constexpr (A::kStages >= 2) {
            slot.tu1 = face.uv[1][k].u;
            slot.tv1 = face.uv[1][k].v;
        }
        // The direct path has to write the position itself, as CommitTriangle is given no
        // coordinates.
        if (whole) {
            slot.x = corner[k]->sx;
            slot.y = corner[k]->sy;
            slot.z = corner[k]->depth;
            slot.rhw = corner[k]->w;
        } else {
            batch.AddVertex(corner[k]->sx, corner[k]->sy, corner[k]->depth, corner[k]->w);
        }
    }
    if (whole)
        batch.CommitTriangle();
}

// Every face group of the mesh: skipped, drawn now or set aside, as its material says.
template <class A> void RunD3DVariant(CGeometryPipeline &p, CCameraView &view, const CMeshGeometry &mesh) {
    // Batch and render state are dereferenced without a test; DrawDirect3D returns early when
    // either is null.
    CD3DTriangleBatch &batch = *p.batch;
    CD3DRenderState &state = *p.renderState;
    FaceWalk<A> walk(p, mesh);
    for (uint32_t g = 0; g < walk.groups; ++g) {
        // Groups beyond the end of the material list get a null material, which the set-up answers
        // with the counter colour and a skip.
        CModelMaterial *material = g < p.materials.size() ? p.materials[g] : nullptr;
        // The set-up changes device states at once, so the batch must hold no triangles of an
        // earlier drawn group; the flush at the end of the loop sees to that.
        const int32_t mode = SetupD3DMaterial(state, batch, material);
        const uint32_t count = walk.TakeGroup(mesh, g);
        for (uint32_t f = 0; f < count; ++f) {
            ++p.facesConsidered;
            const uint8_t code = *p.faceCodeCursor;
            // The index test comes last, so it is spared for skipped groups and culled faces.
            if (mode != kD3DGroupSkip && !(code & CLIP_CULLED) && IndicesInRange(p, p.positionCursor)) {
                // Counts deferred faces as well, and also those that the clipping or the finite
                // tests drop afterwards.
                ++p.facesDrawn;
                const FaceInputs face = CurrentFace<A>(p);
                // Only the near and far bits lead to a cut; a face with any other bits apart from
                // the culled one is passed on whole.
                const bool crossing = (code & (CLIP_NEAR | CLIP_FAR)) != 0;
                if (mode == kD3DGroupDraw) {
                    if (crossing)
                        ClipEmit<A>(p, batch, view, face);
                    else
                        DrawFaceD3D<A>(p, batch, face);
                } else if (crossing) {
                    // The clipping happens now, while the view and the face's corners are at hand,
                    // so the later flush only copies finished vertices. The null tag leaves the
                    // material alone to separate the runs of faces deferred here.
                    ClipAndDefer<A>(p, view, face, material, nullptr);
                } else {
                    DeferFace<A>(p, face, material, nullptr);
                }
            }
            // Runs for every face, skipped or not, because the cursors must stay in step with the
            // face list; moving on only after drawn faces would pair later faces with the wrong
            // codes and indices.
            walk.Next();
        }
        // Sends the triangles out while this group's states are still set. Skipped and deferred
        // groups put nothing into the batch.
        if (mode == kD3DGroupDraw)
            batch.Flush();
    }
}

} // namespace

// This and the eleven methods below differ only in the attribute set given to RunD3DVariant, so
// the choice of colours and texture stages is compiled in and not tested for each vertex.
void CGeometryPipeline::DrawD3DDefault(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<Untextured>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex1(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<SingleTexture>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex2(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<TwoStage>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DDiffuse(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<UntexturedDiffuse>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex1Diffuse(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<SingleTextureDiffuse>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex2Diffuse(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<TwoStageDiffuse>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<UntexturedSpecular>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex1Specular(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<SingleTextureSpecular>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex2Specular(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<TwoStageSpecular>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DDiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<UntexturedDiffuseSpecular>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex1DiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<SingleTextureDiffuseSpecular>(*this, view, mesh);
}
void CGeometryPipeline::DrawD3DTex2DiffuseSpecular(CCameraView &view, const CMeshGeometry &mesh) {
    RunD3DVariant<TwoStageDiffuseSpecular>(*this, view, mesh);
}

void CGeometryPipeline::DrawDirect3D(CCameraView &view, const CMeshGeometry &mesh, uint32_t flags,
                                     int32_t level) {
    // Leaves the texture level, the variant name and the draw time unchanged.
    if (!batch || !renderState)
        return;
    textureLevel = level;
    const double start = GetClockSeconds();
    // The low bits give the texture stages (1 for one, 3 for two), 0x20000 adds diffuse and
    // 0x40000 specular. The mask drops bit 8 and bits 12 to 16, among others, so 0x20101 becomes
    // 0x20001 and draws with one texture and diffuse.
    switch (flags & 0x60EFF) {
    case 0x00001:
        d3dVariant = "DrawD3DTex1";
        DrawD3DTex1(view, mesh);
        break;
    case 0x00003:
        d3dVariant = "DrawD3DTex2";
        DrawD3DTex2(view, mesh);
        break;
    case 0x20000:
        d3dVariant = "DrawD3DDiffuse";
        DrawD3DDiffuse(view, mesh);
        break;
    case 0x20001:
        d3dVariant = "DrawD3DTex1Diffuse";
        DrawD3DTex1Diffuse(view, mesh);
        break;
    case 0x20003:
        d3dVariant = "DrawD3DTex2Diffuse";
        DrawD3DTex2Diffuse(view, mesh);
        break;
    case 0x40000:
        d3dVariant = "DrawD3DSpecular";
        DrawD3DSpecular(view, mesh);
        break;
    case 0x40001:
        d3dVariant = "DrawD3DTex1Specular";
        DrawD3DTex1Specular(view, mesh);
        break;
    case 0x40003:
        d3dVariant = "DrawD3DTex2Specular";
        DrawD3DTex2Specular(view, mesh);
        break;
    case 0x60000:
        d3dVariant = "DrawD3DDiffuseSpecular";
        DrawD3DDiffuseSpecular(view, mesh);
        break;
    case 0x60001:
        d3dVariant = "DrawD3DTex1DiffuseSpecular";
        DrawD3DTex1DiffuseSpecular(view, mesh);
        break;
    case 0x60003:
        d3dVariant = "DrawD3DTex2DiffuseSpecular";
        DrawD3DTex2DiffuseSpecular(view, mesh);
        break;
    // Takes plain zero and also every combination not listed: 0x20005 keeps its stray bit 2,
    // matches no case and is drawn without its diffuse colours.
    default:
        d3dVariant = "DrawD3DDefault";
        DrawD3DDefault(view, mesh);
        break;
    }
    // Accumulates over calls, in seconds. The time of FlushTranslucentD3D is not part of it.
    drawTime += GetClockSeconds() - start;
}

// Leaves the deferred triangles and vertices in place, so a second call before they are emptied
// draws them again.
void CGeometryPipeline::FlushTranslucentD3D() {
    if (deferredTriangles.empty() || !batch || !renderState)
        return;
    sortList.clear();
    // The list points into deferredTriangles, which must not grow or shrink until the loop below
    // is done. Sorting pointers leaves the records where they are.
    for (CDeferredTriangle &t : deferredTriangles)
        sortList.push_back(&t);
    // Sorts by ascending key, so the farthest triangle must carry the smallest one. Equal keys
    // keep the order of deferral.
    StableSortDeferredTriangles(sortList.data(), sortList.data() + sortList.size(), 0);
    CModelMaterial *previous = nullptr;
    const void *previousTag = nullptr;
    bool first = true;
    for (const CDeferredTriangle *t : sortList) {
        // Runs are formed only from neighbours in depth order: materials A, A, B, A need three
        // set-ups, as joining the last A to the first would break the order. The first flag is
        // needed because an opening record with null material and null tag equals the initial
        // values and would get no set-up.
        if (first || t->material != previous || t->tag != previousTag) {
            // Triangles already batched belong to the previous run and must go out before its
            // states are replaced.
            batch->Flush();
            previous = t->material;
            previousTag = t->tag;
            first = false;
            SetupD3DTranslucent(*renderState, *batch, previous);
        }
        // Comparing with the remainder avoids a sum that could overflow, and the first test keeps
        // the subtraction from wrapping. With 100 vertices, a record starting at 98 with 3
        // vertices exceeds the 2 left and is passed over before a fan is begun.
        if (t->firstVertex > deferredVertices.size() ||
            t->vertexCount > deferredVertices.size() - t->firstVertex)
            continue;
        // A clipped record may have more than three vertices, so each one is drawn as its own fan.
        batch->BeginFan();
        const CDeferredVertex *v = deferredVertices.data() + t->firstVertex;
        for (uint32_t k = 0; k < t->vertexCount; ++k, ++v) {
            // A colour the record does not carry takes the deferred vertex's default rather than
            // what the store last held.
            host::TLVertex &slot = *batch->writePosition;
            slot.diffuse = (t->attributeFlags & kDeferDiffuse) ? v->diffuse : 0xFFFFFFFFu;
            slot.specular = (t->attributeFlags & kDeferSpecular) ? v->specular : 0u;
            // The record's own flags decide at run time what is copied, since triangles deferred
            // by different variants are mixed in one list.
            if (t->attributeFlags & kDeferStage1) {
                slot.tu0 = v->u1;
                slot.tv0 = v->v1;
            }
            if (t->attributeFlags & kDeferStage2) {
                slot.tu1 = v->u2;
                slot.tv1 = v->v2;
            }
            batch->AddVertex(v->x, v->y, v->depth, v->w);
        }
    }
    // The last run has no change of material after it to send it out.
    batch->Flush();
}
