/*
 * Stores owner and value unchecked; name, id and key go to CNamedObject.
 */
#include "app/named_callback.h"

CNamedCallback::CNamedCallback(const char *name_, int32_t id_, int32_t key_, void *owner_, int32_t value_)
    : CNamedObject(name_, id_, key_), owner(owner_), value(value_) {}
