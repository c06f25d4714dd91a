#pragma once
// Requests as the adventure tests compare them: the kind and the first three values (a trace taken
// with two values leaves the third at 0).
#include <cstdint>
#include <ostream>

namespace advtest {

struct Req {
    int32_t kind = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    bool operator==(const Req &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Req &r) {
    return out << "{" << r.kind << ", " << r.a << ", " << r.b << ", " << r.c << "}";
}

} // namespace advtest
