#include "tools/demo_warps.h"

#include "geometry/model_db_reader.h"
#include "geometry/quaternion.h"
#include "host/files.h"
#include "host/modules.h"
#include "host/process.h"
#include "tools/smc_writer.h"
#include "tools/vkm_writer.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <thread>
#include <vector>


namespace tools {

namespace {

// Per face: the axis, and the screen's down direction (the face cameras' up, reversed).
const Vec3 kForward[6] = {Vec3(0, 0, 1), Vec3(0, 0, -1), Vec3(0, -1, 0),
                          Vec3(0, 1, 0), Vec3(-1, 0, 0), Vec3(1, 0, 0)};
const Vec3 kDown[6] = {Vec3(0, 1, 0),  Vec3(0, 1, 0), Vec3(0, 0, 1),
                       Vec3(0, 0, -1), Vec3(0, 1, 0), Vec3(0, 1, 0)};

Vec3 Cross(const Vec3 &a, const Vec3 &b) {
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// A pixel position across a face of `size` pixels as the face's -1..1 coordinate.
float FaceCoordinate(double pixel, uint32_t size) {
    const double half = size * 0.5;
    return static_cast<float>((pixel - half) / half);
}

// Per face, the screen's right direction.
const Vec3 kRight[6] = {Cross(kDown[0], kForward[0]), Cross(kDown[1], kForward[1]), Cross(kDown[2], kForward[2]),
                        Cross(kDown[3], kForward[3]), Cross(kDown[4], kForward[4]), Cross(kDown[5], kForward[5])};

inline Vec3 FaceDirection(int face, float sx, float sy) {
    return kForward[face] + kRight[face] * sx + kDown[face] * sy;
}

uint32_t SkyColour(const Vec3 &direction) {
    // Deep blue overhead (-y) to pale at the horizon and below.
    const float up = std::clamp(-direction.Normalized().y, 0.0f, 1.0f);
    const auto mix = [&](float low, float high) { return static_cast<uint32_t>(low + (high - low) * up); };
    return mix(200, 60) << 16 | mix(220, 110) << 8 | mix(235, 200);
}

// Daylight from high up and to one side (+y points down).
const Vec3 kSun = Vec3(0.35f, -0.8f, 0.5f).Normalized();
// The light whose direction the characters' shadows fall along: the sun of the warps.
constexpr const char *kShadowLight = "ombre";
// How many checker cells away the ground is half lost in the haze (ln 2 of this).
constexpr float kHazeCells = 400.0f;

// The 4 x 4 ordered dither of the sky: the faces are stored with 5 bits a channel, which bands its
// long gradient; each pixel gets its own fraction of one 5-bit step before the step is cut. (Only
// the sky: on surfaces the renderers' texel rounding would turn it into noise of a whole step.)
constexpr uint8_t kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

uint32_t Dithered(uint32_t colour, uint32_t x, uint32_t y) {
    const uint32_t add = kBayer[y & 3][x & 3] / 2; // 0..7 of a step of 8
    uint32_t out = 0;
    for (int shift : {0, 8, 16})
        out |= std::min<uint32_t>(255, (colour >> shift & 0xFF) + add) << shift;
    return out;
}

// The whole model's triangles in world space, as seen from one centre.
class RayScene {
public:
    RayScene(const CModelDbContent &model, float checkerCell, const Vec3 &centre, uint32_t size)
        : size_(size), tilesAcross_((size + kTile - 1) / kTile), checkerCell_(checkerCell) {
        world_.name = "warp scene";
        for (const auto &[name, node] : model.nodes) {
            auto mesh = model.meshes.find(node.meshName);
            if (mesh == model.meshes.end() || mesh->second.faceCount == 0)
                continue;
            const DbMeshNode &m = mesh->second;
            const uint32_t colour = MeshColour(m.name);
            // A mesh that carries corner colours gives each face its first corner's colour.
            const bool painted = m.cornerColours.size() >= static_cast<size_t>(m.faceCount) * 3;
            const uint32_t faces =
                std::min<uint32_t>(m.faceCount, static_cast<uint32_t>(m.faceIndices.size() / 3));
            for (uint32_t f = 0; f < faces && world_.vertices.size() + 3 < 65535; ++f) {
                Vec3 corner[3];
                bool valid = true;
                for (int k = 0; k < 3; ++k) {
                    const uint16_t index = m.faceIndices[f * 3 + k];
                    valid = valid && index < m.vertices.size();
                    if (valid)
                        corner[k] = ToWorld(model, node, m.vertices[index]);
                }
                if (!valid)
                    continue;
                for (int k = 0; k < 3; ++k) {
                    world_.faceIndices.push_back(static_cast<uint16_t>(world_.vertices.size()));
                    world_.vertices.push_back(corner[k]);
                }
                colours_.push_back(painted ? m.cornerColours[f * 3] & 0xFFFFFFu : colour);
            }
        }
        world_.vertexCount = static_cast<uint32_t>(world_.vertices.size());
        world_.faceCount = static_cast<uint32_t>(colours_.size());
        world_.cornerCount = world_.faceCount * 3;
        // The scene's box, a little larger so that faces on its sides are inside it.
        for (size_t i = 0; i < world_.vertices.size(); ++i) {
            const Vec3 &v = world_.vertices[i];
            low_ = i ? Vec3(std::min(low_.x, v.x), std::min(low_.y, v.y), std::min(low_.z, v.z)) : v;
            high_ = i ? Vec3(std::max(high_.x, v.x), std::max(high_.y, v.y), std::max(high_.z, v.z)) : v;
        }
        const Vec3 margin = (high_ - low_) * 0.001f + Vec3(1e-3f, 1e-3f, 1e-3f);
        low_ = low_ - margin;
        high_ = high_ + margin;
        BuildHorizon(centre);
        BuildSlopes();
        if (!model.lights.empty())
            lamp_ = model.lights.begin()->second.position, hasLamp_ = true;
        FindSun(model);
    }

    // Whether the sun reaches the point (on a face of that normal) past every face that may cast a
    // shadow; true when the model has no shadow light.
    bool Sunlit(const Vec3 &point, const Vec3 &normal) const {
        if (!hasSun_)
            return true;
        const Vec3 from = point + normal * (0.002f * checkerCell_);
        if (!MayMeetCasters(from))
            return true;
        for (uint32_t f : casters_) {
            float t;
            if (Intersect(static_cast<uint16_t>(f), from, sun_, t))
                return false;
        }
        return true;
    }

    // The nearest hit of the ray from the centre through pixel (x, y) of cube face `cubeFace`
    // (parameter 0 to `reach`, cut to the scene's box): the nearest of the faces its tile lists,
    // tried nearest first until the next can only begin beyond the hit.
    bool CastPixel(int cubeFace, uint32_t x, uint32_t y, const Vec3 &direction, float reach, float &t,
                   uint16_t &face) const {
        const Tile &tile = tiles_[cubeFace][(y / kTile) * tilesAcross_ + x / kTile];
        if (tile.count == 0)
            return false;
        float enter = 0.0f, leave = reach;
        if (!ClipToBox(origin_, direction, low_, high_, enter, leave) || AboveHorizon(direction))
            return false;
        // A hit counts when it lies before the box's far side, as a segment cut there would find.
        t = leave;
        bool hit = false;
        const Candidate *candidate = candidates_[cubeFace].data() + tile.first;
        for (uint32_t k = 0; k < tile.count && candidate[k].near <= t; ++k) {
            const uint16_t f = candidate[k].face;
            float s;
            // Where two faces meet the ray at one point, the first face counts.
            if (Intersect(f, origin_, direction, s) && (s < t || (hit && s == t && f < face))) {
                t = s;
                face = f;
                hit = true;
            }
        }
        return hit;
    }

    // `pixelAngle`: the angle a pixel of the face spans at its middle.
    uint32_t Shade(uint16_t face, const Vec3 &point, const Vec3 &direction, float distance, float pixelAngle) const {
        const Vec3 &a = world_.vertices[face * 3], &b = world_.vertices[face * 3 + 1],
                   &c = world_.vertices[face * 3 + 2];
        Vec3 normal = Cross(b - a, c - a).Normalized();
        if (Vec3::Dot(normal, direction) > 0)
            normal = normal * -1.0f;
        const float lamp = hasLamp_ ? std::max(0.0f, Vec3::Dot(normal, (lamp_ - point).Normalized())) : 0.0f;
        float lit;
        if (hasSun_) {
            // The sun the characters' shadows fall from, cut off where the walls shade the ground,
            // over the sky's even light and the lamp as a weak fill: the shade the shadow map
            // marks shows as shade, and the sides the sun does not reach still read.
            const float sun = std::max(0.0f, Vec3::Dot(normal, sun_));
            lit = std::min(1.0f, 0.25f + 0.75f * (sun > 0.0f && Sunlit(point, normal) ? sun : 0.0f) + 0.3f * lamp);
        } else {
            // The lamp's pool, and a high daylight from the side so that slopes and far ground read.
            lit = std::max(0.6f * std::max(0.0f, Vec3::Dot(normal, kSun)), lamp);
        }
        float light = 0.35f + 0.65f * std::max(0.0f, lit);
        // The checker runs over the two axes the surface spans: a floor or wall lying exactly on a
        // cell boundary would otherwise pick its cell by the sign of rounding errors, row by row.
        const float ax = std::fabs(normal.x), ay = std::fabs(normal.y), az = std::fabs(normal.z);
        const int across = ax >= ay && ax >= az ? 0 : ay >= az ? 1 : 2;
        int checker = 0;
        for (int axis = 0; axis < 3; ++axis) {
            const float coordinate = axis == 0 ? point.x : axis == 1 ? point.y : point.z;
            if (axis != across)
                checker += static_cast<int>(std::floor(coordinate / checkerCell_));
        }
        // Where a cell covers fewer than four pixels across (far off, or seen at a grazing angle)
        // the checker fades out instead of beating against the pixel grid.
        const float facing = std::fabs(Vec3::Dot(normal, direction.Normalized()));
        const float cellPixels = checkerCell_ * facing / (distance * pixelAngle);
        if (checker & 1)
            light *= 1.0f - 0.2f * std::clamp((cellPixels - 1.0f) / 3.0f, 0.0f, 1.0f);
        // Distant ground fades into the sky's horizon colour.
        const float haze = 1.0f - std::exp(-distance / (checkerCell_ * kHazeCells));
        const uint32_t base = colours_[face];
        auto channel = [&](int shift) {
            const float near = std::min(255.0f, static_cast<float>(base >> shift & 0xFF) * light);
            const float far = static_cast<float>(hazeColour_ >> shift & 0xFF);
            return static_cast<uint32_t>(near + (far - near) * haze) << shift;
        };
        return channel(16) | channel(8) | channel(0);
    }

private:
    static float Axis(const Vec3 &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

    // Narrows the ray's parameters [enter, leave] to those inside the box; false when none are.
    static bool ClipToBox(const Vec3 &origin, const Vec3 &direction, const Vec3 &low, const Vec3 &high, float &enter,
                          float &leave) {
        for (int axis = 0; axis < 3; ++axis) {
            const float o = Axis(origin, axis), d = Axis(direction, axis);
            const float lo = Axis(low, axis), hi = Axis(high, axis);
            if (std::fabs(d) < 1e-12f) {
                if (o < lo || o > hi)
                    return false;
                continue;
            }
            float a = (lo - o) / d, b = (hi - o) / d;
            if (a > b)
                std::swap(a, b);
            enter = std::max(enter, a);
            leave = std::min(leave, b);
        }
        return enter <= leave;
    }

    // Seen from the centre, each cube face's pixels in tiles of kTile x kTile; a tile lists every
    // face that may show in it, by the nearest depth it may have. Rays from one point through one
    // tile stay inside the four planes through the centre and the tile's edges, so a face whose
    // corners all lie outside one of them (by a margin far above the rounding of the test and of
    // the ray's own intersection, far below the half pixel between an edge and the nearest pixel
    // centre) cannot be met there. The tiles are found by halving the face, each half keeping the
    // faces its parent kept that reach it.
    static constexpr uint32_t kTile = 8;
    struct Candidate {
        float near;
        uint16_t face;
    };
    struct Tile {
        uint32_t first = 0, count = 0;
    };
    // A face's corners in the cube face's frame: across (right), down, and along its axis (the
    // depth t), with each corner's margin.
    struct Corners {
        float right[3], down[3], along[3], margin[3];
    };
    struct Edges {
        float left, right, top, bottom; // in the face's -1..1 coordinates
    };

    static bool Outside(const Corners &c, float sideRight, float sideDown, float sideAlong) {
        for (int k = 0; k < 3; ++k)
            if (sideRight * c.right[k] + sideDown * c.down[k] + sideAlong * c.along[k] >= -c.margin[k])
                return false;
        return true;
    }

    static bool Reaches(const Corners &c, const Edges &e) {
        return !Outside(c, 1.0f, 0.0f, -e.left) && !Outside(c, -1.0f, 0.0f, e.right) &&
               !Outside(c, 0.0f, 1.0f, -e.top) && !Outside(c, 0.0f, -1.0f, e.bottom);
    }

    float Edge(uint32_t tile) const { return FaceCoordinate(std::min<double>(tile * kTile, size_), size_); }

public:
    // The tiles of one cube face; the faces may be prepared at once, each by its own thread.
    void BuildFaceTiles(int cubeFace) {
        const Vec3 forward = kForward[cubeFace], down = kDown[cubeFace], right = kRight[cubeFace];
        const uint32_t faces = world_.faceCount;
        std::vector<Corners> corners(faces);
        std::vector<float> near(faces);
        std::vector<uint16_t> all;
        for (uint32_t f = 0; f < faces; ++f) {
            Corners &c = corners[f];
            float nearest = 1e30f, size = 0.0f;
            for (int k = 0; k < 3; ++k) {
                const Vec3 p = world_.vertices[f * 3 + k] - origin_;
                // The face's axes are axes of the world: these products are exact.
                c.right[k] = Vec3::Dot(right, p);
                c.down[k] = Vec3::Dot(down, p);
                c.along[k] = Vec3::Dot(forward, p);
                const float extent = std::fabs(p.x) + std::fabs(p.y) + std::fabs(p.z);
                c.margin[k] = 1e-4f * extent;
                nearest = std::min(nearest, c.along[k]);
                size = std::max(size, extent);
            }
            // Below the depth of any point of the face, whatever the rounding of a ray's hit.
            near[f] = nearest - 1e-3f * size - 1e-3f;
            if (Reaches(c, Edges{-1.0f, 1.0f, -1.0f, 1.0f}))
                all.push_back(static_cast<uint16_t>(f));
        }
        std::stable_sort(all.begin(), all.end(), [&](uint16_t a, uint16_t b) { return near[a] < near[b]; });
        tiles_[cubeFace].assign(size_t{tilesAcross_} * tilesAcross_, Tile());
        candidates_[cubeFace].clear();
        if (!all.empty())
            Divide(cubeFace, corners, near, all, 0, 0, tilesAcross_, tilesAcross_);
    }

private:
    void Divide(int cubeFace, const std::vector<Corners> &corners, const std::vector<float> &near,
                const std::vector<uint16_t> &faces, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        if (x1 - x0 == 1 && y1 - y0 == 1) {
            Tile &tile = tiles_[cubeFace][y0 * tilesAcross_ + x0];
            tile.first = static_cast<uint32_t>(candidates_[cubeFace].size());
            tile.count = static_cast<uint32_t>(faces.size());
            for (uint16_t f : faces)
                candidates_[cubeFace].push_back({near[f], f});
            return;
        }
        const uint32_t xm = x1 - x0 > 1 ? x0 + (x1 - x0) / 2 : x1, ym = y1 - y0 > 1 ? y0 + (y1 - y0) / 2 : y1;
        const uint32_t xs[3] = {x0, xm, x1}, ys[3] = {y0, ym, y1};
        std::vector<uint16_t> kept;
        for (int j = 0; j < 2; ++j)
            for (int i = 0; i < 2; ++i) {
                if (xs[i] == xs[i + 1] || ys[j] == ys[j + 1])
                    continue;
                const Edges edges{Edge(xs[i]), Edge(xs[i + 1]), Edge(ys[j]), Edge(ys[j + 1])};
                kept.clear();
                for (uint16_t f : faces)
                    if (Reaches(corners[f], edges))
                        kept.push_back(f);
                if (!kept.empty())
                    Divide(cubeFace, corners, near, kept, xs[i], ys[j], xs[i + 1], ys[j + 1]);
            }
    }

    // Seen from the centre, the highest any face rises above the level, per slice of the compass
    // (an upper bound: each face counts with its highest corner at its nearest level distance,
    // over every direction its level box spans). A ray that climbs above it in its slice meets
    // nothing, and the sky above the land costs no search of its tile.
    static constexpr int kCompassSlices = 1024;
    static constexpr float kPi = 3.14159265f;

    static int CompassSlice(float azimuth) {
        const int k = static_cast<int>(std::floor((azimuth + kPi) / (2.0f * kPi) * kCompassSlices));
        return ((k % kCompassSlices) + kCompassSlices) % kCompassSlices;
    }

    void BuildHorizon(const Vec3 &centre) {
        origin_ = centre;
        horizon_.assign(kCompassSlices, -kPi);
        // Margins far beyond the rounding of the angles and of the exact test.
        constexpr float kMargin = 1e-3f;
        for (uint32_t f = 0; f < world_.faceCount; ++f) {
            float up = -1e30f, low[2] = {1e30f, 1e30f}, high[2] = {-1e30f, -1e30f};
            for (int corner = 0; corner < 3; ++corner) {
                const Vec3 p = world_.vertices[f * 3 + corner] - centre;
                up = std::max(up, -p.y); // +y points down
                low[0] = std::min(low[0], p.x), high[0] = std::max(high[0], p.x);
                low[1] = std::min(low[1], p.z), high[1] = std::max(high[1], p.z);
            }
            const float nearX = std::max({low[0], -high[0], 0.0f}), nearZ = std::max({low[1], -high[1], 0.0f});
            const float level = std::sqrt(nearX * nearX + nearZ * nearZ);
            const float size = std::max(high[0] - low[0], high[1] - low[1]);
            // Up to the zenith when the face rises above the centre right beside it.
            const float rise = up <= 0.0f ? 0.0f : level <= 0.0f ? kPi / 2 : std::atan2(up, level);
            if (level <= size * 1e-3f + 1e-6f) {
                for (float &slice : horizon_)
                    slice = std::max(slice, rise + kMargin);
                continue;
            }
            // The level box does not hold the centre: its directions span less than half a turn
            // round the direction of its middle.
            const float middle = std::atan2((low[1] + high[1]) * 0.5f, (low[0] + high[0]) * 0.5f);
            float from = 0.0f, to = 0.0f;
            for (int corner = 0; corner < 4; ++corner) {
                const float x = corner & 1 ? high[0] : low[0], z = corner & 2 ? high[1] : low[1];
                float turn = std::atan2(z, x) - middle;
                turn -= 2.0f * kPi * std::floor((turn + kPi) / (2.0f * kPi));
                from = std::min(from, turn);
                to = std::max(to, turn);
            }
            const int first = CompassSlice(middle + from - kMargin);
            const int count = static_cast<int>(std::ceil((to - from + 2 * kMargin) / (2.0f * kPi) * kCompassSlices)) + 1;
            for (int k = 0; k <= std::min(count, kCompassSlices); ++k) {
                float &slice = horizon_[(first + k) % kCompassSlices];
                slice = std::max(slice, rise + kMargin);
            }
        }
    }

    // The compass as slopes (rise over level distance) for the rays' test, each slice holding the
    // highest of itself and its two neighbours: a ray's slice is then found by a quick arctangent,
    // whose error is a small fraction of a slice.
    void BuildSlopes() {
        slopes_.resize(kCompassSlices);
        for (int k = 0; k < kCompassSlices; ++k) {
            const float rise = std::max({horizon_[(k + kCompassSlices - 1) % kCompassSlices], horizon_[k],
                                         horizon_[(k + 1) % kCompassSlices]});
            slopes_[k] = rise >= kPi / 2 ? std::numeric_limits<float>::infinity()
                         : rise < -kPi / 2 ? -std::numeric_limits<float>::infinity()
                                           : std::tan(rise);
        }
    }

    // atan2(z, x) within 2.1e-4, a thirtieth of a slice.
    static float QuickAzimuth(float z, float x) {
        const float ax = std::fabs(x), az = std::fabs(z);
        const float most = std::max(ax, az);
        if (most == 0.0f)
            return 0.0f;
        const float a = std::min(ax, az) / most, s = a * a;
        float r = ((-0.0464964749f * s + 0.15931422f) * s - 0.327622764f) * s * a + a;
        if (az > ax)
            r = kPi / 2 - r;
        if (x < 0)
            r = kPi - r;
        return z < 0 ? -r : r;
    }

    bool AboveHorizon(const Vec3 &direction) const {
        if (slopes_.empty())
            return false;
        const float level = std::sqrt(direction.x * direction.x + direction.z * direction.z);
        // A slope of either infinity over a vertical ray gives no number: the ray is then walked.
        return -direction.y > slopes_[CompassSlice(QuickAzimuth(direction.z, direction.x))] * level;
    }

    static uint32_t MeshColour(const std::string &name) {
        uint32_t h = 2166136261u;
        for (unsigned char c : name)
            h = (h ^ c) * 16777619u;
        // Keep every channel in the upper half, so that lit colours stay readable.
        return 0x808080u | (h & 0x7F7F7Fu);
    }

public:
    static Vec3 ToWorld(const CModelDbContent &model, const DbNode &node, Vec3 v) {
        const DbNode *at = &node;
        for (int depth = 0; at && depth < 32; ++depth) {
            v = Quaternion::Rotate(at->orientation, v * at->scale) + at->position;
            auto parent = at->parentName.empty() ? model.nodes.end() : model.nodes.find(at->parentName);
            at = parent == model.nodes.end() ? nullptr : &parent->second;
        }
        return v;
    }

private:
    // The sun is the reverse of the shadow light's direction (its frame's +z); the faces that may
    // cast a shadow are the steep ones (walls, rocks), not the ground the shadows fall on.
    void FindSun(const CModelDbContent &model) {
        auto light = model.lights.find(kShadowLight);
        if (light == model.lights.end())
            return;
        sun_ = (Quaternion::Rotate(light->second.orientation, Vec3(0, 0, 1)) * -1.0f).Normalized();
        hasSun_ = true;
        for (uint32_t f = 0; f < world_.faceCount; ++f) {
            const Vec3 &a = world_.vertices[f * 3], &b = world_.vertices[f * 3 + 1], &c = world_.vertices[f * 3 + 2];
            const Vec3 n = Cross(b - a, c - a).Normalized();
            if (std::fabs(n.y) >= 0.7f)
                continue;
            if (casters_.empty())
                casterLow_ = casterHigh_ = a;
            for (const Vec3 &v : {a, b, c}) {
                casterLow_ = Vec3(std::min(casterLow_.x, v.x), std::min(casterLow_.y, v.y), std::min(casterLow_.z, v.z));
                casterHigh_ =
                    Vec3(std::max(casterHigh_.x, v.x), std::max(casterHigh_.y, v.y), std::max(casterHigh_.z, v.z));
            }
            casters_.push_back(f);
        }
    }

    // Whether the ray toward the sun passes through the box of the casters at all.
    bool MayMeetCasters(const Vec3 &from) const {
        const Vec3 margin(1e-3f, 1e-3f, 1e-3f);
        float enter = 0.0f, leave = 1e30f;
        return !casters_.empty() && ClipToBox(from, sun_, casterLow_ - margin, casterHigh_ + margin, enter, leave);
    }

    bool Intersect(uint16_t face, const Vec3 &from, const Vec3 &direction, float &t) const {
        const Vec3 &a = world_.vertices[face * 3], &b = world_.vertices[face * 3 + 1],
                   &c = world_.vertices[face * 3 + 2];
        const Vec3 e1 = b - a, e2 = c - a;
        const Vec3 p = Cross(direction, e2);
        const float det = Vec3::Dot(e1, p);
        if (std::fabs(det) < 1e-12f)
            return false;
        const float inv = 1.0f / det;
        const Vec3 s = from - a;
        const float u = Vec3::Dot(s, p) * inv;
        if (u < 0.0f || u > 1.0f)
            return false;
        const Vec3 q = Cross(s, e1);
        const float v = Vec3::Dot(direction, q) * inv;
        if (v < 0.0f || u + v > 1.0f)
            return false;
        t = Vec3::Dot(e2, q) * inv;
        return t > 1e-3f;
    }

    DbMeshNode world_;
    std::vector<uint32_t> colours_;
    Vec3 origin_;
    std::vector<float> horizon_, slopes_;
    Vec3 lamp_;
    bool hasLamp_ = false;
    Vec3 sun_;
    bool hasSun_ = false;
    std::vector<uint32_t> casters_;
    Vec3 casterLow_, casterHigh_;
    Vec3 low_, high_;
    // What distant ground fades into: the sky's colour at the horizon.
    const uint32_t hazeColour_ = SkyColour(Vec3(0, 0, 1));
    uint32_t size_, tilesAcross_;
    std::vector<Tile> tiles_[6];
    std::vector<Candidate> candidates_[6];
    float checkerCell_;
};

} // namespace

Vec3 WarpPixelDirection(int face, double x, double y, uint32_t size) {
    return FaceDirection(face, FaceCoordinate(x, size), FaceCoordinate(y, size));
}

namespace {

// Casts the warp into `image`, over the storage it already has when its size is the same.
void RenderModelWarpInto(const CModelDbContent &model, const Vec3 &centre, uint32_t size, float checkerCell,
                         WarpImage &image) {
    RayScene scene(model, checkerCell, centre, size);
    image.x = centre.x;
    image.y = centre.y;
    image.z = centre.z;
    image.size = size;
    const size_t count = static_cast<size_t>(size) * size;
    const float pixelAngle = 1.5707964f / static_cast<float>(size);
    // Each thread first prepares whole cube faces (their tiles, their pixels' storage), then takes
    // rows of every face one at a time: the faces cost very differently (the sky's rays meet
    // nothing, the ground's all meet it), so a thread per face would wait for the slowest. The
    // scene is only read while casting.
    const unsigned helpers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
    std::atomic<int> nextFace{0};
    std::barrier prepared(static_cast<std::ptrdiff_t>(helpers) + 1);
    std::atomic<uint32_t> next{0};
    const uint32_t rows = 6 * size;
    // Every face's pixel centres share these coordinates across and down.
    std::vector<float> across(size);
    for (uint32_t x = 0; x < size; ++x)
        across[x] = FaceCoordinate(x + 0.5, size);
    auto render = [&] {
        for (int face = nextFace++; face < 6; face = nextFace++) {
            scene.BuildFaceTiles(face);
            image.faces[face].colours.resize(count);
            image.faces[face].depths.resize(count);
        }
        prepared.arrive_and_wait();
        for (uint32_t job = next++; job < rows; job = next++) {
            const int face = static_cast<int>(job / size);
            const uint32_t y = job % size;
            WarpFace &out = image.faces[face];
            for (uint32_t x = 0; x < size; ++x) {
                const Vec3 direction = FaceDirection(face, across[x], across[y]);
                float t;
                uint16_t hit = 0;
                const size_t i = static_cast<size_t>(y) * size + x;
                if (scene.CastPixel(face, x, y, direction, 100000.0f, t, hit)) {
                    out.colours[i] = scene.Shade(hit, centre + direction * t, direction,
                                                 t * std::sqrt(direction.LengthSquared()), pixelAngle);
                    out.depths[i] = 1.0f / t;
                } else {
                    out.colours[i] = Dithered(SkyColour(direction), x, y);
                    out.depths[i] = 0.0f;
                }
            }
        }
    };
    std::vector<std::thread> threads;
    for (unsigned k = 0; k < helpers; ++k)
        threads.emplace_back(render);
    render();
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

WarpImage RenderModelWarp(const CModelDbContent &model, const Vec3 &centre, uint32_t size, float checkerCell) {
    WarpImage image;
    RenderModelWarpInto(model, centre, size, checkerCell, image);
    return image;
}

std::vector<uint8_t> SunlitFloorBitmap(const CModelDbContent &model, uint32_t width, uint32_t height) {
    std::vector<std::pair<uint32_t, uint32_t>> lit;
    // The main collision mesh: a node name of eight letters beginning "Col_" (the last one counts).
    const DbNode *floor = nullptr;
    for (const auto &[name, node] : model.nodes)
        if (name.size() == 8 && (name.compare(0, 4, "Col_") == 0 || name.compare(0, 4, "COL_") == 0 ||
                                 name.compare(0, 4, "col_") == 0))
            floor = &node;
    auto mesh = floor ? model.meshes.find(floor->meshName) : model.meshes.end();
    if (mesh == model.meshes.end() || mesh->second.vertices.empty())
        return ShadowBitmap(width, height, lit);
    float low = 1e30f, high = -1e30f, lowY = 1e30f, highY = -1e30f;
    for (const Vec3 &v : mesh->second.vertices) {
        low = std::min(low, v.x), high = std::max(high, v.x);
        lowY = std::min(lowY, v.y), highY = std::max(highY, v.y);
    }
    // The engine reads cell (x, y) at local x = (x - width / 2) / scale across and local y =
    // (height / 2 - y) / scale down the map, the scales fitting the mesh's extent to the map.
    const float xScale = static_cast<float>(width) / (high - low), yScale = static_cast<float>(height) / (highY - lowY);
    const RayScene scene(model, 64.0f, Vec3(), 8);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const Vec3 local((static_cast<float>(x) + 0.5f - static_cast<float>(width / 2)) / xScale,
                             (static_cast<float>(height / 2) - static_cast<float>(y) - 0.5f) / yScale, 0.0f);
            const Vec3 point = RayScene::ToWorld(model, *floor, local);
            if (scene.Sunlit(point, Vec3(0, -1, 0)))
                lit.emplace_back(x, y);
        }
    return ShadowBitmap(width, height, lit);
}

bool ReadModelFile(const std::string &path, CModelDbContent &model, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    try {
        LoadModelDatabase(in, model, path.c_str());
    } catch (const std::exception &e) {
        error = e.what();
        return false;
    }
    return true;
}

bool FindModelCamera(const CModelDbContent &model, const std::string &name, Vec3 &position) {
    auto camera = model.cameras.find(name);
    if (camera == model.cameras.end())
        return false;
    position = camera->second.position;
    return true;
}

namespace {

// A folder where rendered warps are kept between processes: the test programs build the demo in
// hundreds of processes, and casting its six warps is much of that work. Only used when the
// environment names one (the test runs do); everyone else renders.
std::string WarpCacheFolder() {
    const char *folder = std::getenv("TBO_WARP_CACHE");
    return folder ? std::string(folder) : std::string();
}

// The key of a rendering: the model's bytes, the centre, the size, and the file and time of the
// code that renders, so that a rebuilt renderer never reads an older picture.
uint64_t RenderKey(const std::string &modelBytes, const Vec3 &centre, uint32_t size, float checkerCell) {
    uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const void *data, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            hash ^= static_cast<const uint8_t *>(data)[i];
            hash *= 1099511628211ull;
        }
    };
    mix(modelBytes.data(), modelBytes.size());
    for (float f : {centre.x, centre.y, centre.z})
        mix(&f, sizeof f);
    mix(&size, sizeof size);
    mix(&checkerCell, sizeof checkerCell);
    const std::string code = host::ModuleFileOf(reinterpret_cast<const void *>(&RenderModelWarp));
    host::PathInfo codeInfo;
    if (!code.empty() && host::GetPathInfo(code, codeInfo)) {
        mix(code.data(), code.size());
        mix(&codeInfo.size, sizeof codeInfo.size);
        mix(&codeInfo.modifiedNanoseconds, sizeof codeInfo.modifiedNanoseconds);
    }
    return hash;
}

constexpr char kCacheMagic[8] = {'T', 'B', 'O', 'W', 'A', 'R', 'P', '1'};

// A kept picture of exactly the expected size, or false.
bool ReadCachedWarp(const std::string &path, uint32_t size, WarpImage &image) {
    std::ifstream in(path, std::ios::binary);
    char magic[8];
    uint32_t storedSize = 0;
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, kCacheMagic, sizeof magic) != 0 ||
        !in.read(reinterpret_cast<char *>(&storedSize), sizeof storedSize) || storedSize != size ||
        !in.read(reinterpret_cast<char *>(&image.x), sizeof image.x) ||
        !in.read(reinterpret_cast<char *>(&image.y), sizeof image.y) ||
        !in.read(reinterpret_cast<char *>(&image.z), sizeof image.z))
        return false;
    image.size = size;
    const size_t pixels = size_t{size} * size;
    for (WarpFace &face : image.faces) {
        face.colours.resize(pixels);
        face.depths.resize(pixels);
        if (!in.read(reinterpret_cast<char *>(face.colours.data()), std::streamsize(pixels * 4)) ||
            !in.read(reinterpret_cast<char *>(face.depths.data()), std::streamsize(pixels * 4)))
            return false;
    }
    return in.peek() == std::char_traits<char>::eof();
}

// Written under a name of its own, then renamed, so a reader never sees half a picture.
void WriteCachedWarp(const std::string &path, const WarpImage &image) {
    const std::string temporary = path + "." + std::to_string(host::ProcessId()) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(kCacheMagic, sizeof kCacheMagic);
        out.write(reinterpret_cast<const char *>(&image.size), sizeof image.size);
        out.write(reinterpret_cast<const char *>(&image.x), sizeof image.x);
        out.write(reinterpret_cast<const char *>(&image.y), sizeof image.y);
        out.write(reinterpret_cast<const char *>(&image.z), sizeof image.z);
        for (const WarpFace &face : image.faces) {
            out.write(reinterpret_cast<const char *>(face.colours.data()), std::streamsize(face.colours.size() * 4));
            out.write(reinterpret_cast<const char *>(face.depths.data()), std::streamsize(face.depths.size() * 4));
        }
        if (!out)
            return (void)std::remove(temporary.c_str());
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec)
        std::remove(temporary.c_str());
}

} // namespace

const WarpImage &CachedModelWarp(const std::string &modelPath, const CModelDbContent &model, const Vec3 &centre,
                                 uint32_t size, float checkerCell) {
    // One picture a thread, its storage reused by the next warp: the six warps of a demo would
    // otherwise each take twelve megabytes of fresh memory, and first touching fresh pages is a
    // large part of what a warp costs.
    thread_local WarpImage image;
    thread_local uint64_t imageKey = 0;
    thread_local bool held = false;
    std::ifstream in(modelPath, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint64_t key = RenderKey(bytes, centre, size, checkerCell);
    if (held && imageKey == key)
        return image;
    held = false;
    const std::string folder = WarpCacheFolder();
    std::string path;
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        char name[32];
        std::snprintf(name, sizeof name, "%016llx.warp", static_cast<unsigned long long>(key));
        path = (std::filesystem::path(folder) / name).string();
        held = ReadCachedWarp(path, size, image);
    }
    if (!held) {
        // Test programs started together all want the same warps: one casts while the others
        // wait on the entry's lock, then read what it kept.
        std::optional<host::FileLock> lock;
        if (!path.empty()) {
            lock.emplace(path + ".lock");
            held = ReadCachedWarp(path, size, image);
        }
        if (!held) {
            RenderModelWarpInto(model, centre, size, checkerCell, image);
            if (!path.empty())
                WriteCachedWarp(path, image);
            held = true;
        }
    }
    imageKey = key;
    return image;
}

bool WriteDemoWarps(const std::string &warpsFolder, const std::string &modulesFolder, std::string &error) {
    namespace fs = std::filesystem;
    CModelDbContent hall, courtyard;
    Vec3 first, second, yard;
    const std::string hallPath = (fs::path(modulesFolder) / "hall.db").string();
    const std::string yardPath = (fs::path(modulesFolder) / "cour.db").string();
    if (!ReadModelFile(hallPath, hall, error) || !ReadModelFile(yardPath, courtyard, error))
        return false;
    if (!FindModelCamera(hall, "C01", first) || !FindModelCamera(hall, "C02", second) ||
        !FindModelCamera(courtyard, "C01", yard)) {
        error = "the demo's decor models lack their cameras";
        return false;
    }
    std::error_code ec;
    fs::create_directories(warpsFolder, ec);

    WarpFaceOptions faces;
    faces.bottomUp[1] = faces.bottomUp[3] = faces.bottomUp[5] = true;
    if (!WriteWarpFaces(warpsFolder, "hall01", CachedModelWarp(hallPath, hall, first), faces, error))
        return false;

    VkmOptions packed;
    for (int face : {1, 3, 5})
        packed.depth[face] = VkmDepthKind::Grid8;
    packed.extraChunks[0] = VkmChunk("NT", std::string("note!", 5)); // 13 bytes: padded to 16
    if (!WriteVkmFile((fs::path(warpsFolder) / "hall02.vkm").string(), CachedModelWarp(hallPath, hall, second),
                      packed, error))
        return false;

    WarpFaceOptions small;
    for (int &bits : small.bits)
        bits = 16;
    return WriteWarpFaces(warpsFolder, "cour01", CachedModelWarp(yardPath, courtyard, yard), small, error);
}

} // namespace tools
