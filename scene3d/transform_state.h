#pragma once
// The state the SSE transform routines of the geometry pipeline run under: the bit-spread table
// they turn four-lane comparison masks into clip-code bytes with, and the SSE control word they
// need (every exception masked, rounding toward zero). The control word is only ever in force
// inside a CSseTransformScope, so the rest of the program keeps its own rounding. Main thread
// only.
#include <cstdint>

// The SSE control and status word of the transform routines: all six exceptions masked, rounding
// toward zero, flush-to-zero off.
constexpr uint32_t kSseTransformControl = 0x7F80;

// Entry i holds bit k of i in byte k (0 or 1).
extern uint8_t BitSpreadTable[256][8];

// Loads kSseTransformControl for its lifetime and restores the previous control word when it
// ends; scopes nest. On a build without SSE it does nothing.
class CSseTransformScope {
public:
    CSseTransformScope();
    ~CSseTransformScope();
    CSseTransformScope(const CSseTransformScope &) = delete;
    CSseTransformScope &operator=(const CSseTransformScope &) = delete;

private:
    uint32_t saved_ = 0;
};

// The SSE start-up that the pipeline runs before its SSE routines: fills BitSpreadTable (each
// call writes the same values) under the transform control word, which is restored before it
// returns. The SSE routines hold their own CSseTransformScope while they run.
void InitSseTransformState();

// The SSE control and status register as it is now (0 on a build without SSE).
uint32_t GetSseControl();
