#pragma once
// A batch of pre-transformed vertices (the 40-byte vertex 0x2C4) drawn by the 3D device as one
// triangle list. Polygons go in as fans, written in place: the caller fills the slot at the write
// position (colours, texture coordinates), then commits it with AddVertex or AddScreenVertex. The
// first three vertices of a fan are its first triangle; each further vertex N is unrolled into
// (previous, first, N), so the batch always holds a triangle list. Main thread only.
#include "geometry/vec3.h"
#include "host/device3d.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

class CD3DTriangleBatch {
public:
    // The most vertices one draw call of the device accepts.
    static constexpr uint32_t kCapacity = 65535;

    // The vertex memory is allocated and zeroed here, once; the batch starts empty.
    CD3DTriangleBatch();
    CD3DTriangleBatch(const CD3DTriangleBatch &) = delete;
    CD3DTriangleBatch &operator=(const CD3DTriangleBatch &) = delete;

    // current colour := colour; current alpha := its alpha byte alone.
    void SetColour(const uint32_t &colour) {
        currentColour = colour;
        currentAlpha = colour & 0xFF000000u;
    }
    // The first texture coordinates of the vertex about to be added.
    void SetTexCoords(const Vec2 &uv) {
        writePosition->tu0 = uv.u;
        writePosition->tv0 = uv.v;
    }
    // Writes the position into the slot at the write position and commits it. When the list is
    // full the batch draws what it holds and goes on with the fan from its first vertex, so no
    // triangle is lost and nothing is written past the array.
    void AddVertex(float x, float y, float z, float rhw);
    // A white vertex with first texture coordinates (u, v), no specular, no second coordinates.
    void AddVertex(float x, float y, float z, float rhw, float u, float v);
    // (x, y, d) with depth 1 - d and rhw d.
    void AddScreenVertex(const Vec3 &v) { AddVertex(v.x, v.y, 1.0f - v.z, v.z); }
    // Draws the batched vertices as one triangle list on the program's 3D device (flags 0x18: no
    // extents, no lighting) when there are any, then empties the batch. The fan start stays.
    void Flush();
    // The same on a given device (none: the vertices are only dropped).
    void Flush(host::D3DDeviceObject *device);

    // A new polygon starts at the write position.
    void BeginFan() { fanStart = writePosition; }
    // Whether a whole triangle still fits in the list.
    bool HasRoomForTriangle() const { return count + 3 <= kCapacity; }
    // The three slots from the write position, filled by the caller (positions included), taken
    // as one polygon of three vertices: what BeginFan and three AddVertex calls make of them.
    void CommitTriangle() {
        host::TLVertex *const n = writePosition;
        if (useCurrentColour) {
            n[0].diffuse = n[1].diffuse = n[2].diffuse = currentColour;
        } else if (replaceAlpha) {
            for (int k = 0; k < 3; ++k)
                n[k].diffuse = (n[k].diffuse & 0x00FFFFFFu) | currentAlpha;
        }
        fanStart = n;
        MoveTo(n + 3);
    }
    // Empties the batch without drawing.
    void Clear() {
        MoveTo(vertices.get());
        fanStart = writePosition;
    }
    uint32_t Count() const { return count; }

    // kCapacity slots of the list, then one slot that only ever receives the vertex a caller
    // fills while the list is full; it is never drawn from.
    struct FreeVertices {
        void operator()(host::TLVertex *v) const { std::free(v); }
    };
    std::unique_ptr<host::TLVertex[], FreeVertices> vertices;
    host::TLVertex *writePosition = nullptr;
    host::TLVertex *fanStart = nullptr;
    // The number of batched vertices: always the write position's distance from the first slot.
    uint32_t count = 0;
    uint32_t currentColour = 0;
    uint32_t currentAlpha = 0;
    uint8_t useCurrentColour = 0;
    uint8_t replaceAlpha = 0;

private:
    void MoveTo(host::TLVertex *position) {
        writePosition = position;
        count = static_cast<uint32_t>(position - vertices.get());
    }
    void Restart(host::TLVertex *committed);
};
