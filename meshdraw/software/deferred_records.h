#pragma once
// The translucent store's records, shared by both mesh back-ends: faces set aside while their mesh
// is drawn, already projected, and drawn far to near once the pass's opaque objects are done.
#include <cstdint>

struct CModelMaterial;

// Which vertex fields of a deferred polygon carry data.
enum : uint32_t {
    kDeferDiffuse = 0x1,
    kDeferSpecular = 0x2,
    kDeferStage1 = 0x4,
    kDeferStage2 = 0x8,
};

struct CDeferredVertex {
    // The first four fields are the projected vertex copied as it is.
    float x = 0.0f;
    float y = 0.0f;
    float depth = 0.0f; // A - B/z
    float w = 0.0f;     // 1/z
    float u1 = 0.0f, v1 = 0.0f;
    float u2 = 0.0f, v2 = 0.0f;
    uint32_t diffuse = 0xFFFFFFFF;
    uint32_t specular = 0;
};

struct CDeferredTriangle {
    uint32_t faceCode = 0;       // its low six bits become the polygon clip flags
    uint32_t attributeFlags = 0; // kDefer* bits
    uint32_t vertexCount = 0;
    float depthKey = 0.0f; // mean 1/z: larger is nearer
    CModelMaterial *material = nullptr;
    const void *tag = nullptr;
    uint32_t firstVertex = 0; // index into the deferred vertices; the polygon's follow it
    int32_t textureLevel = 0;
};
