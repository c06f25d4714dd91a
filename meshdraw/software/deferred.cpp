// The translucent flush: the stored polygons drawn far to near, each blended with what lies behind
// it, the material set up again only where the run of records changes.
#include "meshdraw/software/deferred.h"

#include "framework/clock.h"
#include "meshdraw/direct3d/deferred_sort.h"
#include "meshdraw/software/soft_draw_options.h"
#include "raster/soft_rasterizer.h"
#include "scene3d/geometry_pipeline.h"

void SortDeferredTriangles(CDeferredTriangle **first, CDeferredTriangle **last, int32_t order) {
    if (first != last)
        StableSortDeferredTriangles(first, last, order);
}

void CGeometryPipeline::FlushTranslucentSoftware() {
    if (deferredTriangles.empty() || rasterizer == nullptr || drawOptions == nullptr)
        return;
    sortList.clear();
    for (CDeferredTriangle &t : deferredTriangles)
        sortList.push_back(&t);
    SortDeferredTriangles(sortList.data(), sortList.data() + sortList.size(), 0);

    const double start = GetClockSeconds();
    CSoftRasterizer &r = *rasterizer;
    CModelMaterial *current = nullptr;
    const void *currentTag = nullptr;
    int32_t currentLevel = 0;
    for (const CDeferredTriangle *t : sortList) {
        if (t->material == nullptr)
            continue;
        // A change of texture level sets up again too: a run of one material at two levels would
        // otherwise draw at the first one's.
        if (t->material != current || t->tag != currentTag || t->textureLevel != currentLevel) {
            drawOptions->ReleaseMaterial(r, current, currentTag);
            current = t->material;
            currentTag = t->tag;
            currentLevel = t->textureLevel;
            SetUpTranslucentMaterial(*drawOptions, r, current, currentTag, currentLevel);
        }
        if (t->firstVertex > deferredVertices.size() ||
            t->vertexCount > deferredVertices.size() - t->firstVertex)
            continue;
        vertexCursor = screenVertices;
        const CDeferredVertex *v = deferredVertices.data() + t->firstVertex;
        for (uint32_t k = 0; k < t->vertexCount && k < kScreenVertexCount; ++k, ++v) {
            ScreenVertex &s = *vertexCursor;
            if (t->attributeFlags & kDeferDiffuse) {
                ColourARGB packed;
                packed.value = v->diffuse;
                const ColourRGBA c = packed.ToRGBA();
                s.r = c.r;
                s.g = c.g;
                s.b = c.b;
            } else {
                s.r = s.g = s.b = 1.0f;
            }
            if (t->attributeFlags & kDeferStage1) {
                s.u = v->u1;
                s.v = v->v1;
            } else {
                s.u = s.v = 0.0f;
            }
            r.EmitVertex(v->x, v->y, v->depth, v->w);
        }
        r.DrawPolygon();
    }
    drawOptions->ReleaseMaterial(r, current, currentTag);
    drawTime += GetClockSeconds() - start;
}
