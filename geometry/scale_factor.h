#pragma once
// Combining the uniform scale factors of frames and views. A combined scale that comes out 0
// (or not a number) is replaced by 1, so a zero never spreads down a hierarchy.

// out = a·b.
inline float &ScaleProduct(float &out, float a, float b) {
    const float r = a * b;
    out = (r == 0.0f || r != r) ? 1.0f : r;
    return out;
}

// out = (1/a)·b.
inline float &ScaleQuotient(float &out, float a, float b) {
    const float r = (1.0f / a) * b;
    out = (r == 0.0f || r != r) ? 1.0f : r;
    return out;
}
