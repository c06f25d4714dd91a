#include "scene3d/d3d_triangle_batch.h"

#include "platform/directx_state.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kDrawFlags = 0x18; // do not update extents, do not light

void DrawList(host::D3DDeviceObject *device, const host::TLVertex *first, uint32_t count) {
    if (count > 0 && device)
        device->DrawPrimitive(host::D3DPT_TRIANGLELIST, host::D3DFVF_TLVERTEX2, first, count, kDrawFlags);
}

} // namespace

// Zeroed by calloc: the 2.6 MB come from the system already zero, so only the slots a display
// that draws through the device really fills are ever faulted in (a software display never does).
// The vertex is an aggregate of plain numbers, so zeroed memory holds zeroed vertices.
CD3DTriangleBatch::CD3DTriangleBatch()
    : vertices(static_cast<host::TLVertex *>(std::calloc(kCapacity + 1, sizeof(host::TLVertex)))) {
    if (!vertices)
        throw std::bad_alloc();
    Clear();
}

void CD3DTriangleBatch::AddVertex(float x, float y, float z, float rhw) {
    host::TLVertex *const n = writePosition;
    n->x = x;
    n->y = y;
    n->z = z;
    n->rhw = rhw;
    if (useCurrentColour)
        n->diffuse = currentColour;
    else if (replaceAlpha)
        n->diffuse = (n->diffuse & 0x00FFFFFFu) | currentAlpha;
    // A fan start the caller left past the write position (a flush in between) begins a new fan.
    if (fanStart > n)
        fanStart = n;
    const host::TLVertex *const end = vertices.get() + kCapacity;
    if (n - fanStart <= 2) {
        if (n >= end)
            Restart(n);
        else
            MoveTo(n + 1);
        return;
    }
    if (end - n < 3) {
        Restart(n);
        return;
    }
    const host::TLVertex vertex = *n;
    n[0] = n[-1];
    n[1] = *fanStart;
    n[2] = vertex;
    MoveTo(n + 3);
}

// The list is full and n, just committed, does not fit: the finished triangles are drawn and the
// fan goes on at the start of the array, so every one of its triangles still reaches the device.
void CD3DTriangleBatch::Restart(host::TLVertex *n) {
    host::TLVertex *const first = vertices.get();
    const ptrdiff_t k = n - fanStart;
    if (k <= 2) {
        // The fan has not made a triangle yet: its vertices move to the front.
        DrawList(D3DDevice, first, static_cast<uint32_t>(fanStart - first));
        std::memmove(static_cast<void *>(first), fanStart, sizeof(host::TLVertex) * static_cast<size_t>(k + 1));
        fanStart = first;
        MoveTo(first + k + 1);
        return;
    }
    const host::TLVertex fan = *fanStart;
    const host::TLVertex previous = n[-1];
    const host::TLVertex vertex = *n;
    DrawList(D3DDevice, first, static_cast<uint32_t>(n - first));
    first[0] = fan;
    first[1] = previous;
    first[2] = vertex;
    fanStart = first;
    MoveTo(first + 3);
}

void CD3DTriangleBatch::AddVertex(float x, float y, float z, float rhw, float u, float v) {
    writePosition->diffuse = 0xFFFFFFFF;
    writePosition->specular = 0;
    writePosition->tu1 = 0.0f;
    writePosition->tv1 = 0.0f;
    SetTexCoords(Vec2(u, v));
    AddVertex(x, y, z, rhw);
}

void CD3DTriangleBatch::Flush() {
    Flush(D3DDevice);
}

void CD3DTriangleBatch::Flush(host::D3DDeviceObject *device) {
    DrawList(device, vertices.get(), count);
    MoveTo(vertices.get());
}
