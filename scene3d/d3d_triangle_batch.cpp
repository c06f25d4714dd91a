#include "scene3d/d3d_triangle_batch.h"

CD3DTriangleBatch::CD3DTriangleBatch() : vertices(new host::TLVertex[kCapacity]) {
    for (uint32_t i = 0; i < kCapacity; ++i)
        vertices[i] = host::TLVertex{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

bool CD3DTriangleBatch::AddVertex(float x, float y, float z, float rhw, float u, float v) {
    host::TLVertex vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.z = z;
    vertex.rhw = rhw;
    vertex.diffuse = colour;
    vertex.specular = 0;
    vertex.tu0 = u;
    vertex.tv0 = v;
    if (fanLength < 3) {
        if (count + 1 > kCapacity)
            return false;
        if (fanLength == 0) {
            fanStart = count;
            fanFirst_ = vertex;
        }
        vertices[count++] = vertex;
    } else {
        if (count + 3 > kCapacity)
            return false;
        vertices[count++] = fanPrevious_;
        vertices[count++] = fanFirst_;
        vertices[count++] = vertex;
    }
    fanPrevious_ = vertex;
    ++fanLength;
    return true;
}

int32_t CD3DTriangleBatch::Flush(host::D3DDeviceObject *device) {
    int32_t result = 0;
    // A fan cut short of a triangle draws nothing.
    const uint32_t whole = count - count % 3;
    if (whole > 0 && device)
        result = device->DrawPrimitive(host::D3DPT_TRIANGLELIST, host::D3DFVF_TLVERTEX2, vertices.get(),
                                       whole, 0x18);
    Clear();
    return result;
}
