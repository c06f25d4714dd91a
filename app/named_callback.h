#pragma once
// A callback node that the world, the interpreter and the entities keep in their listener lists:
// an entity's goto callbacks (the end of a walk) and pulse callbacks (every update while pulsing)
// are its kinds, and so are the game's quest and area listeners. Whoever takes a callback owns it
// from then on; one whose keep byte is clear is deleted once it has fired. Main thread only.
#include "framework/named_object.h"

#include <cstdint>

class CNamedCallback : public CNamedObject {
public:
    // The name may be null. The owner is handed to the kind's Fire and never dereferenced here.
    // Keep starts clear: the callback fires once.
    CNamedCallback(const char *name, int32_t id, int32_t key, void *owner, int32_t value);
    ~CNamedCallback() override = default;

    // The entity kinds pass the entity's id, its name and the user value (third value 0); other
    // kinds give their three values their own meaning and pass no text.
    virtual bool Fire(int32_t first, const char *text, int32_t second, int32_t third) = 0;

    void *owner = nullptr;
    int32_t value = 0; // the user value
    uint8_t keep = 0;  // stays registered after firing
};
