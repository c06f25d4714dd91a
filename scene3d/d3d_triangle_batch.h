#pragma once
// A batch of pre-transformed vertices (the 40-byte vertex 0x2C4) drawn by the 3D device as one
// triangle list. Polygons go in as fans: the first three vertices of a fan make a triangle and
// each further one appends (previous, first, new), so the batch always holds a triangle list.
// Main thread only.
#include "host/device3d.h"

#include <cstdint>
#include <memory>

class CD3DTriangleBatch {
public:
    static constexpr uint32_t kCapacity = 65535;

    // The vertex memory is allocated and zeroed here, once.
    CD3DTriangleBatch();
    CD3DTriangleBatch(const CD3DTriangleBatch &) = delete;
    CD3DTriangleBatch &operator=(const CD3DTriangleBatch &) = delete;

    // The next vertex starts a new fan.
    void BeginFan() { fanLength = 0; }
    // Appends a vertex of the current fan with the current colour; a vertex that would not fit
    // (with the two it repeats) is dropped and false returned.
    bool AddVertex(float x, float y, float z, float rhw, float u, float v);
    // Draws the batched vertices as one triangle list (flags 0x18) when there are any, then
    // empties the batch. Returns the device's answer, 0 when nothing was drawn.
    int32_t Flush(host::D3DDeviceObject *device);
    void Clear() {
        count = 0;
        fanLength = 0;
    }

    std::unique_ptr<host::TLVertex[]> vertices;
    uint32_t count = 0;
    uint32_t colour = 0xFFFFFFFF;
    // Index of the fan's first vertex in the batch, and how many vertices the fan has had.
    uint32_t fanStart = 0;
    uint32_t fanLength = 0;

private:
    host::TLVertex fanFirst_{};
    host::TLVertex fanPrevious_{};
};
