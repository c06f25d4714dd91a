#pragma once
// The callback an entity fires when one of its automaton states ends (or starts). Each kind (door,
// scenario event, script wait, game sequence) supplies Fire; the entity that takes the callback
// owns it from then on and deletes it once fired unless it is kept. Main thread only.
#include "framework/named_object.h"

#include <cstdint>

class CAnimCallback : public CNamedObject {
public:
    // The name is the automaton state it watches (a prefix of state names when `prefix` is set).
    // The owner is handed to the kind's Fire and never dereferenced here. Keep starts clear: the
    // callback fires once.
    CAnimCallback(int32_t id, const char *stateName, int32_t key, void *owner, int32_t value, uint8_t prefix,
                  uint8_t start);
    ~CAnimCallback() override = default;

    // Whether the callback watches a state of that name: with `prefix`, the state name starts
    // with the callback's name, letter case ignored; without it, the whole names are equal,
    // letter case kept. A callback without a name matches nothing.
    bool Matches(const char *stateName) const;

    // Called with the entity's id, its name and this callback's value.
    virtual void Fire(int32_t entityId, const char *entityName, int32_t value) = 0;

    void *owner = nullptr;
    int32_t value = 0;
    uint8_t prefix = 0; // the name is compared as a prefix of the state name
    uint8_t start = 0;  // fires when the state starts rather than when its animation ends
    uint8_t keep = 0;   // stays registered after firing
};
