// Lighting of the colour vertices: the light list, its per-mesh work records, vertex normals of
// deformed meshes, and the diffuse and specular passes.
#include "scene3d/pipeline_local.h"

#include "geometry/fast_sqrt.h"
#include "host/cpu.h"
#include "scene3d/pipeline_paths.h"

#include <cmath>

#include <emmintrin.h>
#include <immintrin.h>

// Turns the light list into packed colour words for the colour vertices. PrepareLights converts
// the lights collected by AddLight into work records, in object space for rigid meshes and view
// space for deformed ones. ComputeDiffuse and ComputeSpecular then walk the material groups,
// multiply material and light colours into those records and sum the lights at each vertex.
// PrepareLights and the face step must come first, because the passes read the records and skip
// vertices by their codes. Deformed meshes also need the face normals of the view-space cull, and
// EndMesh resets the per-mesh pointers and modes.
Vec3 NormalizeFast(const Vec3 &v) {
    return v * FastInvSqrt(Vec3::Dot(v, v));
}

namespace {
uint32_t PackChannel(float value) {
    // Written as a negated comparison so that NaN also ends up as 0. Both limits are handled
    // before the cast, which is undefined for values that do not fit; 127.9 becomes 127.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint32_t>(value);
}

ColourRGBA Multiply(const ColourRGBA &a, const ColourRGBA &b) {
    return ColourRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

// A material colour on the 0..1 scale: each channel times 255 truncated, anything outside 0..255
// becoming 255.
uint32_t PackMaterialColour(const ColourRGBA &c) {
    auto channel = [](float v) -> uint32_t {
        const float scaled = v * 255.0f;
        // NaN fails this test and becomes 255, where PackChannel gives 0. A slightly negative
        // channel such as -0.1 becomes 255 as well, not 0.
        if (!(scaled >= 0.0f && scaled < 256.0f))
            return 255;
        return static_cast<uint32_t>(scaled);
    };
    // Alpha sits in the top byte, then red, green and blue: r = 1, g = 0.5, b = 0, a = 1 packs to
    // 0xFFFF7F00. The other packers here use the same layout.
    return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

// Used both to ask whether a light has any attenuation and, by comparing the masked flags with
// LIGHT_ATTEN_CONSTANT, whether it has the constant term alone.
constexpr uint32_t kAttenuationBits = LIGHT_ATTEN_CONSTANT | LIGHT_ATTEN_LINEAR | LIGHT_ATTEN_QUADRATIC;
// The kind bits of which every light kind with a diffuse form (DiffuseFactor) has one.
constexpr uint32_t kDiffuseKindBits = 0x2 | 0x4 | 0x8 | 0x10;
// Size of the list ComputeDiffuse keeps on the stack. With more records than this, that pass asks
// every record directly instead of using the list.
constexpr uint32_t kMaxDiffuseLights = 16;
} // namespace

// Takes channels already on the 0..255 scale and saturates them: (300, 127.9, -5, 255) packs to
// 0xFFFF7F00. PackColourVector has to agree with it on rounding and limits.
uint32_t PackColour255(const ColourRGBA &c) {
    return (PackChannel(c.a) << 24) | (PackChannel(c.r) << 16) | (PackChannel(c.g) << 8) | PackChannel(c.b);
}

// Stores the pointer, not the light, so the light must stay alive as long as PrepareLights may
// walk the list. A null pointer is accepted here and skipped there.
void CGeometryPipeline::AddLight(GLightDesc *light) {
    // Grows the light capacity in steps of eight and passes the other capacities through
    // unchanged.
    if (lights.size() >= lightCapacity)
        Resize(vertexCapacity, faceCapacity, colourCapacity, lightCapacity + 8);
    lights.push_back(light);
}

// Empties only the list; records already prepared, and their count, stay until the next
// PrepareLights.
void CGeometryPipeline::ClearLights() {
    lights.clear();
}

void CGeometryPipeline::PrepareLights(CCameraView &view, CFrame3D &frame, const CMeshGeometry &mesh,
                                      uint32_t flags) {
    // Starting from zero matters even when no light follows, since both colour passes choose their
    // path without lights by this count.
    lightRecordCount = 0;
    const bool deformed = (flags & PIPE_DEFORMED) != 0;
    view.frame.UpdateWorld();
    frame.UpdateWorld();
    const Quaternion &objectOrientation = frame.worldOrientation;
    const Quaternion &cameraOrientation = view.frame.worldOrientation;
    for (GLightDesc *light : lights) {
        // LIGHT_RIGID_SKIP drops a light for rigid meshes only; a deformed mesh still gets it.
        if (!light || (!deformed && (light->flags & LIGHT_RIGID_SKIP)))
            continue;
        // When the record storage is full the remaining lights are left out, so lights added
        // earlier take precedence.
        if (lightRecordCount >= lightRecords.Size())
            break;
        light->frame.UpdateWorld();
        LightWorkRecord r;
        r.flags = light->flags;
        // The colours are brought to the 0..255 scale once here, so the sums at the vertices can
        // be packed without another multiplication.
        r.ambient255 = light->colour1 * 255.0f;
        r.diffuse255 = light->colour2 * 255.0f;
        r.specular255 = light->colour3 * 255.0f;
        r.coneCosine = light->coneCosine;
        r.a3 = light->exponent;
        // This is the direction back towards the light, which shines along its own +z axis. A
        // normal that faces the light therefore gives a positive dot product.
        const Vec3 shine = Quaternion::Rotate(light->frame.worldOrientation, Vec3(0.0f, 0.0f, -1.0f));
        if (!deformed) {
            // The light is moved into the mesh's space once, so that stored positions and normals
            // can be used without transforming each vertex. Distances measured from this position
            // are in object units.
            r.position = Quaternion::RotateInverse(objectOrientation,
                                                   light->frame.worldPosition - frame.worldPosition) *
                         (1.0f / frame.worldScale);
            if (light->flags & (LIGHT_DIRECTIONAL | LIGHT_SPOT))
                r.direction = Quaternion::RotateInverse(objectOrientation, shine);
            // One direction, from the centre of the mesh's box to the light, serves the whole
            // mesh. It replaces a direction set just above if the light has both flags.
            if (light->flags & LIGHT_MESH_DIRECTION)
                r.direction = NormalizeFast(r.position - mesh.box.centre);
            if (light->flags & kAttenuationBits) {
                // Constant-only attenuation is folded into the colour once, so the per-vertex
                // model runs without a denominator.
                if ((light->flags & kAttenuationBits) == LIGHT_ATTEN_CONSTANT) {
                    // With distance1 = 2 a diffuse channel of 200 becomes 100. Clearing the bits
                    // afterwards matters: otherwise the later flag matching would look for an
                    // attenuated kind and use a0 to a2, which are not set here.
                    r.diffuse255 = r.diffuse255 * (1.0f / light->distance1);
                    r.flags &= ~kAttenuationBits;
                } else {
                    r.a0 = light->distance1;
                    r.a1 = light->distance2;
                    r.a2 = light->distance3;
                }
            }
        } else {
            // Constant-only attenuation is not folded on this path, so its bits stay in the flags
            // and the coefficients are copied whatever the kind.
            r.a0 = light->distance1;
            r.a1 = light->distance2;
            r.a2 = light->distance3;
            const float inverseCameraScale = 1.0f / view.frame.worldScale;
            if (light->flags & (LIGHT_MESH_DIRECTION | LIGHT_POINT | LIGHT_SPOT | kAttenuationBits))
                r.position = Quaternion::RotateInverse(cameraOrientation, light->frame.worldPosition -
                                                                              view.frame.worldPosition) *
                             inverseCameraScale;
            if (light->flags & (LIGHT_DIRECTIONAL | LIGHT_SPOT))
                r.direction = Quaternion::RotateInverse(cameraOrientation, shine);
            if (light->flags & LIGHT_MESH_DIRECTION) {
                // In view space the direction is taken from the mesh frame's origin, not from the
                // centre of its box as for rigid meshes.
                const Vec3 origin = Quaternion::RotateInverse(
                                        cameraOrientation, frame.worldPosition - view.frame.worldPosition) *
                                    inverseCameraScale;
                r.direction = NormalizeFast(r.position - origin);
            }
        }
        // Ranged lights give a0 to a3 another meaning than the attenuation coefficients and the
        // exponent, so this block must come last and overwrite what was set above.
        if (light->flags & LIGHT_RANGE) {
            r.a0 = light->distance1;
            r.a1 = light->distance2;
            r.a2 = light->distance3;
            if (light->flags & LIGHT_POINT) {
                // For distances 10 and 20 this is 0.1, the slope of the fade between them. Equal
                // distances give infinity, but then each point nearer than a1 is also within a0
                // and the slope is never used.
                r.a2 = 1.0f / (light->distance2 - light->distance1);
            } else if (light->flags & LIGHT_SPOT) {
                // Here distance3 is the cosine of the inner cone, where full strength begins, and
                // a3 becomes the slope between outer and inner cone in place of the exponent.
                r.a3 = 1.0f / (light->distance3 - light->coneCosine);
                r.inverseRangeEnd = 1.0f / light->distance2;
            }
        }
        lightRecords[lightRecordCount++] = r;
    }
}

// Sums the unit normals of the faces around each slot and normalises the sum. It needs
// faceNormals, faceCodes and the CLIP_USED marks of the current mesh, so a view-space cull step
// has to run first. Slot s serves colour vertex s in the passes below.
void CGeometryPipeline::ComputeVertexNormals(const CMeshGeometry &mesh) {
    const uint32_t slots =
        std::min<uint32_t>(mesh.renderNormalCount, static_cast<uint32_t>(lightingNormals.Size()));
    LightingNormal *acc = lightingNormals.Data();
    for (uint32_t s = 0; s < slots; ++s)
        acc[s] = LightingNormal{};
    // The corner table holds three entries per face, so a short table limits the faces visited
    // instead of being read past its end.
    const uint32_t faces =
        std::min<uint32_t>(PipelineFaceCount(mesh), static_cast<uint32_t>(mesh.cornerNormalIndex.Size() / 3));
    const uint16_t *index = mesh.indices.Data();
    const uint16_t *slotOf = mesh.cornerNormalIndex.Data();
    for (uint32_t f = 0; f < faces; ++f) {
        const FaceNormal &fn = faceNormals[f];
        // Face normals arrive with a length that grows with the area; scaling them to unit length
        // gives small and large faces equal weight.
        const float k = FastInvSqrt(fn.x * fn.x + fn.y * fn.y + fn.z * fn.z);
        const Vec3 n(fn.x * k, fn.y * k, fn.z * k);
        const bool culled = (faceCodes[f] & CLIP_CULLED) != 0;
        for (uint32_t c = 3 * f; c < 3 * f + 3; ++c) {
            const uint32_t slot = slotOf[c];
            // The slot guards the accumulator and the index guards the vertexCodes read that
            // follows.
            if (slot >= slots || index[c] >= vertexCapacity)
                continue;
            // A culled face still counts at a vertex that some drawn face uses. Leaving it out
            // would make the shading along the silhouette depend on which neighbours happen to
            // face the eye.
            if (culled && !(vertexCodes[index[c]] & CLIP_USED))
                continue;
            acc[slot].x += n.x;
            acc[slot].y += n.y;
            acc[slot].z += n.z;
            acc[slot].used = 1;
        }
    }
    for (uint32_t s = 0; s < slots; ++s) {
        // A slot that no face reached keeps its zero normal; normalising it would mean the inverse
        // root of zero.
        if (!acc[s].used)
            continue;
        // Normals (1, 0, 0) and (0, 1, 0) sum to (1, 1, 0), which this scales by about 0.707.
        const float k = FastInvSqrt(acc[s].x * acc[s].x + acc[s].y * acc[s].y + acc[s].z * acc[s].z);
        acc[s].x *= k;
        acc[s].y *= k;
        acc[s].z *= k;
    }
}

// Runs the replacement routine from Forms() when one is set and the plain method otherwise. Its
// timing is nested inside that of the diffuse or specular pass calling it.
void CGeometryPipeline::RunVertexNormals(const CMeshGeometry &mesh) {
    StartTiming(kTimeNormals);
    if (Forms().computeVertexNormals)
        Forms().computeVertexNormals(*this, mesh);
    else
        ComputeVertexNormals(mesh);
    StopTiming(kTimeNormals);
}

namespace {

// The factor one light's diffuse product is added with at a point, false when it adds nothing.
inline bool DiffuseFactor(const LightWorkRecord &r, const Vec3 &p, const Vec3 &n, float &factor) {
    // The masked flags are matched as a whole, so a light that combines kinds in a way not listed
    // below reaches the default case and adds nothing.
    const uint32_t kind = r.flags & 0x2000707Fu;
    // A directional light reads neither the point nor its distance.
    if (kind == 0x2 || kind == 0x4) {
        // The factor is written even when the light is behind the surface, so callers must go by
        // the return value.
        const float cosine = Vec3::Dot(n, r.direction);
        factor = cosine;
        return cosine > 0.0f;
    }
    // Points from the surface to the light and is not normalised; the cases below divide by the
    // distance themselves.
    const Vec3 v = r.position - p;
    bool lit = false;
    auto add = [&](float k) {
        factor = k;
        lit = true;
    };
    auto distance = [&] { return FastSqrt(Vec3::Dot(v, v)); };
    auto spot = [&](float d, float &s) {
        // Cosine between the cone's axis and the line to the light. It grows towards the axis, so
        // being inside the cone means exceeding coneCosine.
        s = Vec3::Dot(r.direction, v) / d;
        return s > r.coneCosine;
    };
    auto power = [&](float s) {
        return static_cast<float>(std::pow(static_cast<double>(s), static_cast<double>(r.a3)));
    };
    switch (kind) {
    case 0x8: {
        const float e = Vec3::Dot(n, v);
        // Dividing by the distance turns the dot product into a cosine, with no falloff: n = (0,
        // 0, 1) and v = (0, 3, 4) give 4 / 5 = 0.8.
        if (e > 0.0f)
            add(e / distance());
        break;
    }
    case 0x10: {
        const float e = Vec3::Dot(n, v);
        float s;
        const float d = distance();
        if (e > 0.0f && spot(d, s))
            add(power(s) * (e / d));
        break;
    }
    case 0x1008:
    case 0x3008:
    case 0x7008:
    case 0x5008: {
        const float e = Vec3::Dot(n, v);
        if (e > 0.0f) {
            const float d = distance();
            // The kind without the linear bit ignores a1, which may still hold a value copied from
            // the light.
            const float linear = kind == 0x5008 ? 0.0f : r.a1 * d;
            // The first d normalises e, the bracket is the attenuation: e = 4, d = 5, a0 = 1, a1 =
            // 0.2 and a2 = 0 give 4 / (5 * 2) = 0.4.
            add(e / (d * (r.a0 + linear + r.a2 * d * d)));
        }
        break;
    }
    case 0x1010:
    case 0x3010:
    case 0x7010:
    case 0x5010: {
        const float e = Vec3::Dot(n, v);
        float s;
        const float d = distance();
        if (e > 0.0f && spot(d, s)) {
            const float linear = kind == 0x5010 ? 0.0f : r.a1 * d;
            add(power(s) * e / (d * (r.a0 + linear + r.a2 * d * d)));
        }
        break;
    }
    case 0x3004:
    case 0x5004:
    case 0x7004: {
        // The angle comes from the fixed direction while the falloff uses the distance to the
        // light's position, so this kind needs both fields of the record.
        const float cosine = Vec3::Dot(n, r.direction);
        if (cosine > 0.0f) {
            const float exact = std::sqrt(Vec3::Dot(v, v));
            add(cosine / (r.a0 + r.a1 * exact + r.a2 * exact * exact));
        }
        break;
    }
    case 0x20000008: {
        const float u = distance();
        const float e = Vec3::Dot(n, v);
        if (u < r.a1 && e > 0.0f) {
            const float k = e / u;
            if (u <= r.a0) {
                add(k);
            } else {
                // A smooth fade from full strength at a0 to nothing at a1. With a0 = 10, a1 = 20
                // and u = 15, t is 0.5 and the factor is k * (1 - 0.25 * 2), half of k.
                const float t = (u - r.a0) * r.a2;
                add(k * (1.0f - t * t * (3.0f - 2.0f * t)));
            }
        }
        break;
    }
    case 0x20000010: {
        const float u = distance();
        const float e = Vec3::Dot(n, v);
        if (u < r.a1 && e > 0.0f) {
            const float s = Vec3::Dot(r.direction, v * (1.0f / u));
            if (s > r.coneCosine) {
                const float k = e / u;
                // Falls linearly from 1 at the light to 0 at the end of the range; the condition u
                // < a1 keeps it from going negative.
                const float g = 1.0f - u * r.inverseRangeEnd;
                if (s > r.a2)
                    add(k * s * g);
                else
                    add(k * s * ((s - r.coneCosine) * r.a3) * g);
            }
        }
        break;
    }
    default:
        break;
    }
    return lit;
}

// Four channels in one register, added and scaled lane by lane as ColourRGBA's operators do.
inline __m128 LoadColour(const ColourRGBA &c) {
    // Reads four floats starting at r, so ColourRGBA must keep r, g, b and a next to each other in
    // that order.
    return _mm_loadu_ps(&c.r);
}

// PackColour255 on a register: NaN and anything not above 0 gives 0, 255 and above 255, the rest
// truncated; alpha, red, green, blue from the top byte down.
inline uint32_t PackColourVector(__m128 c) {
    // The operand order matters: the maximum returns its second operand when the first is NaN,
    // which gives 0. Clamping before the conversion also keeps large values from turning into the
    // integer overflow pattern.
    c = _mm_min_ps(_mm_max_ps(c, _mm_setzero_ps()), _mm_set1_ps(255.0f));
    __m128i v = _mm_cvttps_epi32(c);
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 0, 1, 2)); // b, g, r, a
    // The lanes are already within 0..255, so the two saturating packs only narrow them and change
    // no value.
    v = _mm_packs_epi32(v, v);
    v = _mm_packus_epi16(v, v);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(v));
}

// Widens each byte to a float on the 0..255 scale: 0xFF804000 gives r = 128, g = 64, b = 0, a =
// 255.
inline __m128 UnpackVector(uint32_t word) {
    __m128i v = _mm_cvtsi32_si128(static_cast<int32_t>(word));
    v = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    v = _mm_unpacklo_epi16(v, _mm_setzero_si128()); // b, g, r, a
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 0, 1, 2)); // r, g, b, a
    return _mm_cvtepi32_ps(v);
}

// Whether every light asked at the vertices is directional: its factor reads the normal only.
inline bool OnlyDirectional(const LightWorkRecord *const *lights, uint32_t count) {
    // An empty list counts as directional, so a mesh with nothing but ambient light also takes the
    // lane path. The mask is that of DiffuseFactor, so a directional light with attenuation bits
    // does not qualify.
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t kind = lights[i]->flags & 0x2000707Fu;
        if (kind != 0x2 && kind != 0x4)
            return false;
    }
    return true;
}

// The colours of the vertices first .. end - 1 of one material group under directional lights
// only, four vertices a step with one lane per vertex: each lane sums base, stored colour and the
// lights' products in the order a vertex on its own does, a light behind the vertex adding +0
// instead of nothing (which only turns a -0 channel into +0, and both pack to 0). A vertex no face
// uses keeps its word, as in the one-vertex loop. Returns where the one-vertex loop goes on.
uint32_t DirectionalFours(uint32_t first, uint32_t end, const ColourRGBA &base, const uint32_t *stored,
                          const float *normals, const uint16_t *positions, const uint8_t *codes,
                          uint32_t vertexCapacity, const LightWorkRecord *const *lights, uint32_t lightCount,
                          uint32_t *out) {
    const __m128 baseR = _mm_set1_ps(base.r), baseG = _mm_set1_ps(base.g), baseB = _mm_set1_ps(base.b),
                 baseA = _mm_set1_ps(base.a);
    const __m128 zero = _mm_setzero_ps(), top = _mm_set1_ps(255.0f);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    uint32_t j = first;
    // Up to three vertices at the end of the group are left to the caller's loop.
    for (; j + 4 <= end; j += 4) {
        unsigned usedLanes = 0;
        for (unsigned l = 0; l < 4; ++l) {
            const uint32_t position = positions[j + l];
            // The position is checked before it indexes the codes. Vertices with a near or far
            // code are lit even if no drawn face marked them.
            if (position < vertexCapacity && (codes[position] & (CLIP_USED | CLIP_NEAR | CLIP_FAR)))
                usedLanes |= 1u << l;
        }
        if (usedLanes == 0)
            continue;
        __m128 r = baseR, g = baseG, b = baseB, a = baseA;
        if (stored) {
            const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i *>(stored + j));
            r = _mm_add_ps(r, _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(words, 16), byteMask)));
            g = _mm_add_ps(g, _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(words, 8), byteMask)));
            b = _mm_add_ps(b, _mm_cvtepi32_ps(_mm_and_si128(words, byteMask)));
            // The logical shift leaves just the top byte, so alpha needs no mask.
            a = _mm_add_ps(a, _mm_cvtepi32_ps(_mm_srli_epi32(words, 24)));
        }
        __m128 nx = _mm_loadu_ps(normals + 4 * size_t{j}), ny = _mm_loadu_ps(normals + 4 * size_t{j} + 4),
               nz = _mm_loadu_ps(normals + 4 * size_t{j} + 8), nw = _mm_loadu_ps(normals + 4 * size_t{j} + 12);
        // Turns four normals into one register each of x, y and z. The fourth component of each
        // normal lands in nw, which is not used.
        _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
        for (uint32_t i = 0; i < lightCount; ++i) {
            const LightWorkRecord &light = *lights[i];
            const __m128 cosine =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, _mm_set1_ps(light.direction.x)),
                                      _mm_mul_ps(ny, _mm_set1_ps(light.direction.y))),
                           _mm_mul_ps(nz, _mm_set1_ps(light.direction.z)));
            // The comparison gives all ones or all zeros per lane, so the AND below keeps or
            // zeroes the light's share without a branch. A NaN cosine compares false and adds
            // nothing.
            const __m128 facing = _mm_cmpgt_ps(cosine, zero);
            if (_mm_movemask_ps(facing) == 0)
                continue;
            const ColourRGBA &product = light.diffuseProduct;
            r = _mm_add_ps(r, _mm_and_ps(facing, _mm_mul_ps(_mm_set1_ps(product.r), cosine)));
            g = _mm_add_ps(g, _mm_and_ps(facing, _mm_mul_ps(_mm_set1_ps(product.g), cosine)));
            b = _mm_add_ps(b, _mm_and_ps(facing, _mm_mul_ps(_mm_set1_ps(product.b), cosine)));
            a = _mm_add_ps(a, _mm_and_ps(facing, _mm_mul_ps(_mm_set1_ps(product.a), cosine)));
        }
        // PackColourVector lane by lane: NaN and anything not above 0 gives 0, 255 and above 255.
        auto channel = [&](__m128 c) { return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(c, zero), top)); };
        const __m128i words = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(channel(a), 24), _mm_slli_epi32(channel(r), 16)),
            _mm_or_si128(_mm_slli_epi32(channel(g), 8), channel(b)));
        if (usedLanes == 0xF) {
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), words);
        } else {
            alignas(16) uint32_t lanes[4];
            _mm_store_si128(reinterpret_cast<__m128i *>(lanes), words);
            // Only used lanes are copied out; the others keep the word they had.
            for (unsigned l = 0; l < 4; ++l)
                if (usedLanes & (1u << l))
                    out[j + l] = lanes[l];
        }
    }
    return j;
}

// DirectionalFours on eight vertices a step where the processor has 256-bit lanes: every lane the
// same operations in the same order. Returns where the four-vertex steps go on.
__attribute__((target("avx2"))) uint32_t DirectionalEights(uint32_t first, uint32_t end, const ColourRGBA &base,
                                                          const uint32_t *stored, const float *normals,
                                                          const uint16_t *positions, const uint8_t *codes,
                                                          uint32_t vertexCapacity,
                                                          const LightWorkRecord *const *lights, uint32_t lightCount,
                                                          uint32_t *out) {
    const __m256 baseR = _mm256_set1_ps(base.r), baseG = _mm256_set1_ps(base.g), baseB = _mm256_set1_ps(base.b),
                 baseA = _mm256_set1_ps(base.a);
    const __m256 zero = _mm256_setzero_ps(), top = _mm256_set1_ps(255.0f);
    const __m256i byteMask = _mm256_set1_epi32(0xFF);
    const __m128i step = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i laneBit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    uint32_t j = first;
    for (; j + 8 <= end; j += 8) {
        // A lane's word is written when its vertex is used. Eight colour vertices on eight
        // consecutive vertices (as meshes whose corners have vertices of their own are made) read
        // their codes at once.
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(positions + j));
        const uint32_t start = positions[j];
        __m256i usedMask;
        // The fast read needs eight codes inside the array and positions that rise by one, such as
        // 40 to 47. The limit on start keeps the 16-bit sums from wrapping round to small
        // positions and matching by accident.
        if (start + 8 <= vertexCapacity && start <= 0xFFFFu - 7 &&
            _mm_movemask_epi8(_mm_cmpeq_epi16(
                eight, _mm_add_epi16(_mm_set1_epi16(static_cast<int16_t>(start)), step))) == 0xFFFF) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(codes + start));
            const __m128i unused = _mm_cmpeq_epi8(
                _mm_and_si128(bytes, _mm_set1_epi8(static_cast<char>(CLIP_USED | CLIP_NEAR | CLIP_FAR))),
                _mm_setzero_si128());
            // Sign extension turns a 0xFF byte into a lane of all ones. These mark the unused
            // vertices, so the XOR flips them into a mask of the used ones.
            usedMask = _mm256_xor_si256(_mm256_cvtepi8_epi32(unused), _mm256_set1_epi32(-1));
        } else {
            unsigned usedLanes = 0;
            for (unsigned l = 0; l < 8; ++l) {
                const uint32_t position = positions[j + l];
                if (position < vertexCapacity && (codes[position] & (CLIP_USED | CLIP_NEAR | CLIP_FAR)))
                    usedLanes |= 1u << l;
            }
            // Spreads the bits into lane masks: usedLanes = 5 fills lanes 0 and 2 with ones.
            usedMask = _mm256_cmpeq_epi32(
                _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(usedLanes)), laneBit), laneBit);
        }
        const unsigned usedLanes = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(usedMask)));
        if (usedLanes == 0)
            continue;
        __m256 r = baseR, g = baseG, b = baseB, a = baseA;
        if (stored) {
            const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(stored + j));
            r = _mm256_add_ps(r, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, 16), byteMask)));
            g = _mm256_add_ps(g, _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(words, 8), byteMask)));
            b = _mm256_add_ps(b, _mm256_cvtepi32_ps(_mm256_and_si256(words, byteMask)));
            a = _mm256_add_ps(a, _mm256_cvtepi32_ps(_mm256_srli_epi32(words, 24)));
        }
        // Vertices j .. j + 3 in the low halves, j + 4 .. j + 7 in the high ones.
        const float *n = normals + 4 * size_t{j};
        const __m256 n0 = _mm256_set_m128(_mm_loadu_ps(n + 16), _mm_loadu_ps(n));
        const __m256 n1 = _mm256_set_m128(_mm_loadu_ps(n + 20), _mm_loadu_ps(n + 4));
        const __m256 n2 = _mm256_set_m128(_mm_loadu_ps(n + 24), _mm_loadu_ps(n + 8));
        const __m256 n3 = _mm256_set_m128(_mm_loadu_ps(n + 28), _mm_loadu_ps(n + 12));
        // The unpacks and shuffles work inside each 128-bit half. Pairing vertex j with j + 4
        // above therefore leaves the result in the order j to j + 7, matching the mask and the
        // colour words.
        const __m256 t0 = _mm256_unpacklo_ps(n0, n1), t1 = _mm256_unpacklo_ps(n2, n3);
        const __m256 t2 = _mm256_unpackhi_ps(n0, n1), t3 = _mm256_unpackhi_ps(n2, n3);
        const __m256 nx = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 ny = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
        const __m256 nz = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
        for (uint32_t i = 0; i < lightCount; ++i) {
            const LightWorkRecord &light = *lights[i];
            const __m256 cosine =
                _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(nx, _mm256_set1_ps(light.direction.x)),
                                            _mm256_mul_ps(ny, _mm256_set1_ps(light.direction.y))),
                              _mm256_mul_ps(nz, _mm256_set1_ps(light.direction.z)));
            const __m256 facing = _mm256_cmp_ps(cosine, zero, _CMP_GT_OS);
            if (_mm256_movemask_ps(facing) == 0)
                continue;
            const ColourRGBA &product = light.diffuseProduct;
            r = _mm256_add_ps(r, _mm256_and_ps(facing, _mm256_mul_ps(_mm256_set1_ps(product.r), cosine)));
            g = _mm256_add_ps(g, _mm256_and_ps(facing, _mm256_mul_ps(_mm256_set1_ps(product.g), cosine)));
            b = _mm256_add_ps(b, _mm256_and_ps(facing, _mm256_mul_ps(_mm256_set1_ps(product.b), cosine)));
            a = _mm256_add_ps(a, _mm256_and_ps(facing, _mm256_mul_ps(_mm256_set1_ps(product.a), cosine)));
        }
        const __m256i words = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(a, zero), top)), 24),
                            _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(r, zero), top)), 16)),
            _mm256_or_si256(_mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(g, zero), top)), 8),
                            _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(b, zero), top))));
        // The words of unused vertices are written back as they were.
        __m256i *to = reinterpret_cast<__m256i *>(out + j);
        _mm256_storeu_si256(to, _mm256_blendv_epi8(_mm256_loadu_si256(to), words, usedMask));
    }
    return j;
}

} // namespace

// Adds one light at one point. The record's diffuseProduct must already hold the current
// material's product, and p and n must be in the space the record was prepared in.
void AddDiffuseLight(ColourRGBA &acc, const LightWorkRecord &r, const Vec3 &p, const Vec3 &n) {
    float k;
    if (DiffuseFactor(r, p, n, k))
        acc = acc + r.diffuseProduct * k;
}

void AddSpecularLight(ColourRGBA &acc, const LightWorkRecord &r, const Vec3 &eye, const Vec3 &p,
                      const Vec3 &n) {
    // The light is treated as a point at r.position whatever its kind; its direction and cone are
    // not consulted.
    const Vec3 l = NormalizeFast(r.position - p);
    if (!(Vec3::Dot(n, l) > 0.0f))
        return;
    const Vec3 e = NormalizeFast(eye - p);
    // The half vector between the directions to eye and light. The closer it lies to the normal,
    // the stronger the highlight.
    const Vec3 h = NormalizeFast(e + l);
    const float nh = Vec3::Dot(n, h);
    if (!(nh > 0.0f))
        return;
    float f;
    switch (r.flags & 0x7100u) {
    case 0x100:
        f = 1.0f;
        break;
    case 0x1100:
    case 0x3100:
    case 0x5100:
    case 0x7100: {
        const Vec3 v = r.position - p;
        const float distance = std::sqrt(Vec3::Dot(v, v));
        const float q = r.a0 + r.a1 * distance + r.a2 * distance * distance;
        // A zero denominator counts as no attenuation instead of dividing by zero.
        f = q == 0.0f ? 1.0f : 1.0f / q;
        break;
    }
    default:
        return;
    }
    // A larger exponent narrows the highlight: nh = 0.9 gives about 0.35 with shininess 10 and
    // about 0.005 with 50.
    const float k =
        static_cast<float>(std::pow(static_cast<double>(nh), static_cast<double>(r.shininess))) * f;
    acc = acc + r.specularProduct * k;
}

// Without records the result is the colours already supplied through diffusePointer, or else one
// flat material colour per group. With records each vertex sums a base, its stored colour if there
// is one, and the lights. The returned pointer is therefore not always diffuseColours.
uint32_t *CGeometryPipeline::ComputeDiffuse(CCameraView &, CFrame3D &, const CMeshGeometry &mesh,
                                            uint32_t flags) {
    StartTiming(kTimeDiffuse);
    const uint32_t colours = std::min(PipelineColourCount(mesh), colourCapacity);
    const uint32_t groups = static_cast<uint32_t>(mesh.materialRenderCounts.Size());
    uint32_t *out = diffuseColours.Data();
    if (lightRecordCount == 0) {
        if (diffusePointer) {
            StopTiming(kTimeDiffuse);
            return diffusePointer;
        }
        uint32_t start = 0;
        for (uint32_t g = 0; g < groups; ++g) {
            // Groups lie one after another in the colour vertices and are cut at the capacity:
            // counts 10 and 6 with 12 colours cover 0 to 9 and 10 to 11.
            const uint32_t end = std::min(start + mesh.materialRenderCounts[g], colours);
            const CModelMaterial *material = g < materials.size() ? materials[g] : nullptr;
            if (material) {
                const uint32_t word = PackMaterialColour(material->colourA);
                for (uint32_t j = start; j < end; ++j)
                    out[j] = word;
            }
            start = end;
        }
        StopTiming(kTimeDiffuse);
        return out;
    }
    const bool deformed = (flags & PIPE_DEFORMED) != 0;
    if (deformed)
        RunVertexNormals(mesh);
    ColourRGBA ambient;
    for (uint32_t i = 0; i < lightRecordCount; ++i)
        if (lightRecords[i].flags & LIGHT_AMBIENT)
            ambient = ambient + lightRecords[i].ambient255;
    const uint32_t *stored = diffusePointer;
    uint32_t start = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t end = std::min(start + mesh.materialRenderCounts[g], colours);
        const CModelMaterial *material = g < materials.size() ? materials[g] : nullptr;
        if (!material) {
            start = end;
            continue;
        }
        // Stored vertex colours take the place of the material's colourD term; they are added
        // later, vertex by vertex.
        ColourRGBA base = stored ? ColourRGBA() : material->colourD * 255.0f;
        base = base + Multiply(ambient, material->colourC);
        // The products belong to the current material and are overwritten for each group, so they
        // must be set before any vertex of the group is lit.
        for (uint32_t i = 0; i < lightRecordCount; ++i)
            lightRecords[i].diffuseProduct = Multiply(material->colourA, lightRecords[i].diffuse255);
        // Only the lights of a kind that can add a diffuse term are asked at every vertex: every such
        // kind has a directional, point or spot bit (an ambient light adds its part to the base).
        const LightWorkRecord *diffuseLights[kMaxDiffuseLights];
        uint32_t diffuseLightCount = 0;
        for (uint32_t i = 0; i < lightRecordCount && diffuseLightCount < kMaxDiffuseLights; ++i)
            if (lightRecords[i].flags & kDiffuseKindBits)
                diffuseLights[diffuseLightCount++] = &lightRecords[i];
        // False when the list may have been cut short; the vertex loop then walks all records so
        // that no light is lost.
        const bool everyLightListed = lightRecordCount <= kMaxDiffuseLights;
        const __m128 baseVector = LoadColour(base);
        uint32_t j = start;
        if (everyLightListed && OnlyDirectional(diffuseLights, diffuseLightCount)) {
            const LightingNormal *lit = lightingNormals.Data();
            const RenderNormal *rest = mesh.renderNormals.Data();
            // Both kinds of normal are read as plain floats, four per vertex with x first, which
            // is why their sizes are asserted below.
            const float *normals = deformed ? &lit[0].x : &rest[0].x;
            static_assert(sizeof(LightingNormal) == 16 && sizeof(RenderNormal) == 16);
            // The wide routine may run only on a processor with AVX2. Each stage resumes where the
            // last stopped: for vertices 0 to 22 the eights do 0 to 15, the fours 16 to 19 and the
            // loop below 20 to 22.
            if (host::HasAvx2() && gPipelineWideLanes)
                j = DirectionalEights(j, end, base, stored, normals, mesh.renderVertexPosition.Data(),
                                      vertexCodes.Data(), vertexCapacity, diffuseLights, diffuseLightCount, out);
            j = DirectionalFours(j, end, base, stored, normals, mesh.renderVertexPosition.Data(),
                                 vertexCodes.Data(), vertexCapacity, diffuseLights, diffuseLightCount, out);
        }
        for (; j < end; ++j) {
            const uint32_t position = mesh.renderVertexPosition[j];
            if (position >= vertexCapacity || !(vertexCodes[position] & (CLIP_USED | CLIP_NEAR | CLIP_FAR)))
                continue;
            __m128 acc = baseVector;
            if (stored)
                acc = _mm_add_ps(acc, UnpackVector(stored[j]));
            Vec3 p, n;
            if (deformed) {
                const ViewSpaceVertex &v = viewVertices[position];
                const LightingNormal &a = lightingNormals[j];
                p = Vec3(v.x, v.y, v.z);
                n = Vec3(a.x, a.y, a.z);
            } else {
                const RenderNormal &rn = mesh.renderNormals[j];
                // The check against vertexCapacity does not bound the mesh's own positions, so a
                // vertex beyond them is lit as if at the origin.
                p = position < mesh.positions.Size() ? mesh.positions[position] : Vec3();
                n = Vec3(rn.x, rn.y, rn.z);
            }
            if (everyLightListed) {
                for (uint32_t i = 0; i < diffuseLightCount; ++i) {
                    float k;
                    if (DiffuseFactor(*diffuseLights[i], p, n, k))
                        acc = _mm_add_ps(acc, _mm_mul_ps(LoadColour(diffuseLights[i]->diffuseProduct), _mm_set1_ps(k)));
                }
            } else {
                // Kinds without a diffuse form make DiffuseFactor return false, so asking every
                // record gives the same kind of sum as the filtered list.
                for (uint32_t i = 0; i < lightRecordCount; ++i) {
                    float k;
                    if (DiffuseFactor(lightRecords[i], p, n, k))
                        acc = _mm_add_ps(acc,
                                         _mm_mul_ps(LoadColour(lightRecords[i].diffuseProduct), _mm_set1_ps(k)));
                }
            }
            out[j] = PackColourVector(acc);
        }
        start = end;
    }
    StopTiming(kTimeDiffuse);
    return out;
}

// Returns the specular buffer in every case, but without records its contents are left as they
// were.
uint32_t *CGeometryPipeline::ComputeSpecular(CCameraView &, CFrame3D &, const CMeshGeometry &mesh,
                                             uint32_t flags) {
    uint32_t *out = specularColours.Data();
    if (lightRecordCount == 0)
        return out;
    StartTiming(kTimeSpecular);
    const bool deformed = (flags & PIPE_DEFORMED) != 0;
    // The normals are rebuilt here too, so this pass does not depend on ComputeDiffuse having run.
    if (deformed)
        RunVertexNormals(mesh);
    // A deformed mesh is lit in view space, where the eye is the origin.
    const Vec3 eyePoint = deformed ? Vec3() : eye;
    const uint32_t colours = std::min(PipelineColourCount(mesh), colourCapacity);
    const uint32_t groups = static_cast<uint32_t>(mesh.materialRenderCounts.Size());
    uint32_t start = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        const uint32_t end = std::min(start + mesh.materialRenderCounts[g], colours);
        const CModelMaterial *material = g < materials.size() ? materials[g] : nullptr;
        if (!material) {
            start = end;
            continue;
        }
        for (uint32_t i = 0; i < lightRecordCount; ++i) {
            if (!(lightRecords[i].flags & LIGHT_SPECULAR))
                continue;
            // Like the diffuse products, these values and the shininess hold for the current
            // material group only.
            lightRecords[i].specularProduct = Multiply(material->colourB, lightRecords[i].specular255);
            lightRecords[i].shininess = material->value8;
        }
        if (flags & PIPE_SPECULAR_LIGHTING) {
            for (uint32_t j = start; j < end; ++j) {
                const uint32_t position = mesh.renderVertexPosition[j];
                // Stricter than the diffuse pass: a near or far code alone does not get a vertex
                // lit, it must belong to a drawn face.
                if (position >= vertexCapacity || !(vertexCodes[position] & CLIP_USED))
                    continue;
                Vec3 p, n;
                if (deformed) {
                    const ViewSpaceVertex &v = viewVertices[position];
                    const LightingNormal &a = lightingNormals[j];
                    p = Vec3(v.x, v.y, v.z);
                    n = Vec3(a.x, a.y, a.z);
                } else {
                    const RenderNormal &rn = mesh.renderNormals[j];
                    p = position < mesh.positions.Size() ? mesh.positions[position] : Vec3();
                    n = Vec3(rn.x, rn.y, rn.z);
                }
                ColourRGBA acc;
                for (uint32_t i = 0; i < lightRecordCount; ++i)
                    if (lightRecords[i].flags & LIGHT_SPECULAR)
                        AddSpecularLight(acc, lightRecords[i], eyePoint, p, n);
                // The sum holds highlights only, with no base or ambient part, and is saturated
                // when packed.
                out[j] = PackColour255(acc);
            }
        }
        start = end;
    }
    StopTiming(kTimeSpecular);
    return out;
}

// Touches no colour words; only a colourMode of 1 yields PIPE_DIFFUSE.
uint32_t CGeometryPipeline::StoredColourFlag(CCameraView &, CFrame3D &, const CMeshGeometry &, uint32_t) {
    return colourMode == 1 ? uint32_t{PIPE_DIFFUSE} : 0u;
}

// Keeps one mesh's inputs from reaching the next: a diffusePointer left set would make
// ComputeDiffuse return or add the previous mesh's colours. The light list and the prepared
// records are not touched.
void CGeometryPipeline::EndMesh() {
    diffusePointer = nullptr;
    specularPointer = nullptr;
    texMode[0] = texMode[1] = TEXGEN_SOURCE;
    texSource[0] = texSource[1] = nullptr;
    colourMode = kPipeModeUnset;
    fogMode = kPipeModeUnset;
}
