#include "host/device3d.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {

namespace {

struct Rgb {
    uint32_t r = 255, g = 255, b = 255;
};

// Bits of a mask as an 8-bit channel (the top bits repeated into the low ones).
uint32_t Channel(uint32_t value, uint32_t mask) {
    if (!mask)
        return 255;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    uint32_t bits = 0;
    while ((mask >> (shift + bits)) & 1)
        ++bits;
    uint32_t v = (value & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    uint32_t out = v << (8 - bits);
    for (uint32_t filled = bits; filled < 8; filled += bits)
        out |= out >> bits;
    return out & 0xFF;
}

uint32_t Pack(uint32_t channel, uint32_t mask) {
    if (!mask)
        return 0;
    uint32_t shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    uint32_t bits = 0;
    while ((mask >> (shift + bits)) & 1)
        ++bits;
    uint32_t v = bits >= 8 ? channel << (bits - 8) : channel >> (8 - bits);
    return (v << shift) & mask;
}

uint32_t ReadPixel(const uint8_t *row, uint32_t x, uint32_t bytes) {
    uint32_t v = 0;
    std::memcpy(&v, row + size_t(x) * bytes, bytes);
    return v;
}

int Address(int index, int size, uint32_t mode) {
    switch (mode) {
    case D3DTADDRESS_CLAMP:
        return std::clamp(index, 0, size - 1);
    case D3DTADDRESS_MIRROR: {
        int period = 2 * size;
        int m = ((index % period) + period) % period;
        return m < size ? m : period - 1 - m;
    }
    default:
        return ((index % size) + size) % size;
    }
}

bool DepthPasses(uint32_t func, uint32_t incoming, uint32_t stored) {
    switch (func) {
    case 1:
        return false;
    case 2:
        return incoming < stored;
    case 3:
        return incoming == stored;
    case 5:
        return incoming > stored;
    case 6:
        return incoming != stored;
    case 7:
        return incoming >= stored;
    case 8:
        return true;
    default:
        return incoming <= stored;
    }
}

// Edge function of p against the edge from (ax, ay) to (bx, by).
double Edge(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// With the triangle's positive orientation, the top edge runs to the right along a row and the
// left edges run upward.
bool TopLeft(double dx, double dy) {
    return (dy == 0 && dx > 0) || dy < 0;
}

struct Texture {
    const DDSurfaceObject *surface = nullptr;
    Rgb Texel(int x, int y) const {
        uint32_t bytes = surface->Format().bitCount / 8;
        const uint8_t *row = surface->Pixels() + size_t(y) * size_t(surface->PitchBytes());
        uint32_t v = ReadPixel(row, uint32_t(x), bytes);
        const DDPIXELFORMAT &f = surface->Format();
        return {Channel(v, f.redMask), Channel(v, f.greenMask), Channel(v, f.blueMask)};
    }
};

} // namespace

D3DDeviceObject::D3DDeviceObject(DDSurfaceObject *target, std::vector<DDPIXELFORMAT> textureFormats)
    : DDObjectBase("3D device"), target_(target), textureFormats_(std::move(textureFormats)) {
    if (target_)
        target_->AddRef();
    renderStates_[D3DRENDERSTATE_ZENABLE] = target_ && target_->AttachedZBuffer() ? 1 : 0;
    renderStates_[D3DRENDERSTATE_ZWRITEENABLE] = 1;
    renderStates_[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    stageStates_[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
    for (auto &stage : stageStates_) {
        stage.emplace(D3DTSS_COLOROP, D3DTOP_DISABLE);
        stage[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        stage[D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
        stage[D3DTSS_ADDRESSU] = D3DTADDRESS_WRAP;
        stage[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        stage[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        stage[D3DTSS_MINFILTER] = D3DTFN_POINT;
    }
}

D3DDeviceObject::~D3DDeviceObject() {
    for (D3DTextureObject *texture : textures_)
        if (texture)
            texture->Release();
    if (viewport_) {
        viewport_->device_ = nullptr;
        viewport_->Release();
    }
    if (target_)
        target_->Release();
}

int32_t D3DDeviceObject::EnumTextureFormats(PixelFormatEnumCallback callback, void *context) {
    if (!callback)
        return DDERR_INVALIDPARAMS;
    Record({"EnumTextureFormats"});
    for (const DDPIXELFORMAT &format : textureFormats_)
        if (!callback(&format, context))
            break;
    return DD_OK;
}

int32_t D3DDeviceObject::SetRenderState(uint32_t state, uint32_t value) {
    renderStates_[state] = value;
    Record({"SetRenderState", state, value});
    return DD_OK;
}

int32_t D3DDeviceObject::SetTextureStageState(uint32_t stage, uint32_t state, uint32_t value) {
    if (stage >= stageStates_.size())
        return DDERR_INVALIDPARAMS;
    if (state == D3DTSS_ADDRESS) {
        stageStates_[stage][D3DTSS_ADDRESSU] = value;
        stageStates_[stage][D3DTSS_ADDRESSV] = value;
    }
    stageStates_[stage][state] = value;
    Record({"SetTextureStageState", stage, state, value});
    return DD_OK;
}

int32_t D3DDeviceObject::SetTexture(uint32_t stage, D3DTextureObject *texture) {
    if (stage >= textures_.size())
        return DDERR_INVALIDPARAMS;
    if (texture)
        texture->AddRef();
    if (textures_[stage])
        textures_[stage]->Release();
    textures_[stage] = texture;
    Record({"SetTexture", stage, reinterpret_cast<uintptr_t>(texture)});
    return DD_OK;
}

int32_t D3DDeviceObject::AddViewport(D3DViewportObject *viewport) {
    if (!viewport)
        return DDERR_INVALIDPARAMS;
    if (viewport_ == viewport)
        return DD_OK;
    viewport->AddRef();
    if (viewport_) {
        viewport_->device_ = nullptr;
        viewport_->Release();
    }
    viewport_ = viewport;
    viewport->device_ = this;
    Record({"AddViewport"});
    return DD_OK;
}

int32_t D3DDeviceObject::SetCurrentViewport(D3DViewportObject *viewport) {
    if (!viewport || viewport != viewport_)
        return DDERR_INVALIDPARAMS;
    Record({"SetCurrentViewport"});
    return DD_OK;
}

int32_t D3DDeviceObject::BeginScene() {
    Record({"BeginScene"});
    return DD_OK;
}

int32_t D3DDeviceObject::EndScene() {
    Record({"EndScene"});
    return DD_OK;
}

uint32_t D3DDeviceObject::RenderState(uint32_t state) const {
    auto it = renderStates_.find(state);
    return it == renderStates_.end() ? 0 : it->second;
}

uint32_t D3DDeviceObject::StageState(uint32_t stage, uint32_t state) const {
    if (stage >= stageStates_.size())
        return 0;
    auto it = stageStates_[stage].find(state);
    return it == stageStates_[stage].end() ? 0 : it->second;
}

int32_t D3DDeviceObject::DrawPrimitive(uint32_t type, uint32_t vertexFormat, const void *vertices,
                                       uint32_t count, uint32_t) {
    if (!vertices && count)
        return DDERR_INVALIDPARAMS;
    Device3DCall call{"DrawPrimitive", type, vertexFormat, count};
    if (vertexFormat == D3DFVF_TLVERTEX2) {
        call.vertices.resize(count);
        if (count)
            std::memcpy(call.vertices.data(), vertices, size_t(count) * sizeof(TLVertex));
    }
    Record(call);
    if (vertexFormat != D3DFVF_TLVERTEX2)
        return DDERR_INVALIDPARAMS;
    if (type != D3DPT_TRIANGLELIST)
        return DD_OK; // recorded only
    const std::vector<TLVertex> &v = calls_.back().vertices;
    for (uint32_t i = 0; i + 2 < count; i += 3)
        DrawTriangle(v[i], v[i + 1], v[i + 2]);
    return DD_OK;
}

void D3DDeviceObject::ClearRect(const D3DRECT &rect, uint32_t flags, uint32_t colour, float z) {
    if (!target_)
        return;
    auto clip = [](DDSurfaceObject *s, const D3DRECT &r, int32_t &x1, int32_t &y1, int32_t &x2, int32_t &y2) {
        x1 = std::clamp(r.x1, 0, int32_t(s->Width()));
        y1 = std::clamp(r.y1, 0, int32_t(s->Height()));
        x2 = std::clamp(r.x2, 0, int32_t(s->Width()));
        y2 = std::clamp(r.y2, 0, int32_t(s->Height()));
    };
    auto fill = [&](DDSurfaceObject *s, uint32_t value) {
        int32_t x1, y1, x2, y2;
        clip(s, rect, x1, y1, x2, y2);
        uint32_t bytes = s->Format().bitCount / 8;
        if (bytes == 0 || bytes > 4)
            return;
        for (int32_t y = y1; y < y2; ++y) {
            uint8_t *row = s->MutablePixels() + size_t(y) * size_t(s->PitchBytes());
            for (int32_t x = x1; x < x2; ++x)
                std::memcpy(row + size_t(x) * bytes, &value, bytes);
        }
    };
    if (flags & D3DCLEAR_TARGET) {
        const DDPIXELFORMAT &f = target_->Format();
        fill(target_, Pack((colour >> 16) & 0xFF, f.redMask) | Pack((colour >> 8) & 0xFF, f.greenMask) |
                          Pack(colour & 0xFF, f.blueMask) | Pack(colour >> 24, f.alphaMask));
    }
    if ((flags & D3DCLEAR_ZBUFFER) && target_->AttachedZBuffer()) {
        DDSurfaceObject *depth = target_->AttachedZBuffer();
        double scale = depth->Format().bitCount == 32 ? 4294967295.0 : 65535.0;
        fill(depth, uint32_t(std::clamp(double(z), 0.0, 1.0) * scale));
    }
}

void D3DDeviceObject::DrawTriangle(const TLVertex &a, const TLVertex &b0, const TLVertex &c0) {
    if (!target_ || target_->Format().bitCount != 16)
        return;
    const TLVertex *b = &b0, *c = &c0;
    double area = Edge(a.x, a.y, b->x, b->y, c->x, c->y);
    if (!(std::fabs(area) > 0) || !std::isfinite(area))
        return;
    if (area < 0) {
        std::swap(b, c);
        area = -area;
    }
    const TLVertex *v[3] = {&a, b, c};
    for (const TLVertex *p : v)
        if (!std::isfinite(p->x) || !std::isfinite(p->y) || !std::isfinite(p->rhw))
            return;
    const int width = int(target_->Width()), height = int(target_->Height());
    double minX = std::min({a.x, b->x, c->x}), maxX = std::max({a.x, b->x, c->x});
    double minY = std::min({a.y, b->y, c->y}), maxY = std::max({a.y, b->y, c->y});
    int x0 = std::max(0, int(std::ceil(std::max(minX, -1.0)))),
        x1 = std::min(width - 1, int(std::floor(std::min(maxX, double(width)))));
    int y0 = std::max(0, int(std::ceil(std::max(minY, -1.0)))),
        y1 = std::min(height - 1, int(std::floor(std::min(maxY, double(height)))));
    if (x0 > x1 || y0 > y1)
        return;

    const std::map<uint32_t, uint32_t> &stage = stageStates_[0];
    auto state = [&](uint32_t s) { return stage.at(s); };
    uint32_t op = state(D3DTSS_COLOROP), arg1 = state(D3DTSS_COLORARG1), arg2 = state(D3DTSS_COLORARG2);
    bool linear = state(D3DTSS_MAGFILTER) == D3DTFG_LINEAR;
    uint32_t addressU = state(D3DTSS_ADDRESSU), addressV = state(D3DTSS_ADDRESSV);
    Texture texture;
    if (textures_[0] && textures_[0]->Surface()) {
        const DDSurfaceObject *s = textures_[0]->Surface();
        uint32_t bits = s->Format().bitCount;
        if ((bits == 16 || bits == 32) && !IsBlockCompressed(s->Format()))
            texture.surface = s;
    }
    DDSurfaceObject *depth = target_->AttachedZBuffer();
    bool zEnable = RenderState(D3DRENDERSTATE_ZENABLE) && depth && depth->Format().bitCount == 16;
    bool zWrite = RenderState(D3DRENDERSTATE_ZWRITEENABLE) != 0;
    uint32_t zFunc = RenderState(D3DRENDERSTATE_ZFUNC);
    const DDPIXELFORMAT &out = target_->Format();

    auto sample = [&](double u, double vv) -> Rgb {
        if (!texture.surface)
            return {};
        int tw = int(texture.surface->Width()), th = int(texture.surface->Height());
        double su = u * tw, sv = vv * th;
        if (!linear) {
            int ix = int(std::floor(su)), iy = int(std::floor(sv));
            return texture.Texel(Address(ix, tw, addressU), Address(iy, th, addressV));
        }
        su -= 0.5;
        sv -= 0.5;
        double fx = std::floor(su), fy = std::floor(sv);
        double wx = su - fx, wy = sv - fy;
        int ix = int(fx), iy = int(fy);
        Rgb t00 = texture.Texel(Address(ix, tw, addressU), Address(iy, th, addressV));
        Rgb t10 = texture.Texel(Address(ix + 1, tw, addressU), Address(iy, th, addressV));
        Rgb t01 = texture.Texel(Address(ix, tw, addressU), Address(iy + 1, th, addressV));
        Rgb t11 = texture.Texel(Address(ix + 1, tw, addressU), Address(iy + 1, th, addressV));
        auto mix = [&](uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11) {
            double top = p00 + (double(p10) - p00) * wx, bottom = p01 + (double(p11) - p01) * wx;
            return uint32_t(std::lround(top + (bottom - top) * wy));
        };
        return {mix(t00.r, t10.r, t01.r, t11.r), mix(t00.g, t10.g, t01.g, t11.g),
                mix(t00.b, t10.b, t01.b, t11.b)};
    };

    for (int y = y0; y <= y1; ++y) {
        uint8_t *row = target_->MutablePixels() + size_t(y) * size_t(target_->PitchBytes());
        uint8_t *zRow = depth ? depth->MutablePixels() + size_t(y) * size_t(depth->PitchBytes()) : nullptr;
        for (int x = x0; x <= x1; ++x) {
            double px = x, py = y;
            double w0 = Edge(b->x, b->y, c->x, c->y, px, py);
            double w1 = Edge(c->x, c->y, a.x, a.y, px, py);
            double w2 = Edge(a.x, a.y, b->x, b->y, px, py);
            if (w0 < 0 || w1 < 0 || w2 < 0)
                continue;
            if ((w0 == 0 && !TopLeft(c->x - b->x, c->y - b->y)) ||
                (w1 == 0 && !TopLeft(a.x - c->x, a.y - c->y)) ||
                (w2 == 0 && !TopLeft(b->x - a.x, b->y - a.y)))
                continue;
            double l0 = w0 / area, l1 = w1 / area, l2 = w2 / area;
            double z = l0 * a.z + l1 * b->z + l2 * c->z;
            uint32_t z16 = uint32_t(std::clamp(z, 0.0, 1.0) * 65535.0);
            if (zEnable) {
                uint16_t stored;
                std::memcpy(&stored, zRow + size_t(x) * 2, 2);
                if (!DepthPasses(zFunc, z16, stored))
                    continue;
            }
            double p0 = l0 * a.rhw, p1 = l1 * b->rhw, p2 = l2 * c->rhw, q = p0 + p1 + p2;
            if (!(q != 0)) {
                p0 = l0, p1 = l1, p2 = l2, q = 1;
            }
            auto at = [&](double va, double vb, double vc) { return (p0 * va + p1 * vb + p2 * vc) / q; };
            auto colour = [&](int shift) {
                double value = at((a.diffuse >> shift) & 0xFF, (b->diffuse >> shift) & 0xFF,
                                  (c->diffuse >> shift) & 0xFF);
                return uint32_t(std::clamp(std::lround(value), 0l, 255l));
            };
            Rgb diffuse{colour(16), colour(8), colour(0)};
            bool needTexture = op != D3DTOP_DISABLE && (arg1 == D3DTA_TEXTURE || arg2 == D3DTA_TEXTURE);
            Rgb texel = needTexture ? sample(at(a.tu0, b->tu0, c->tu0), at(a.tv0, b->tv0, c->tv0)) : Rgb{};
            auto arg = [&](uint32_t which) { return (which & 0xF) == D3DTA_TEXTURE ? texel : diffuse; };
            Rgb result;
            switch (op) {
            case D3DTOP_SELECTARG1:
                result = arg(arg1);
                break;
            case D3DTOP_SELECTARG2:
                result = arg(arg2);
                break;
            case D3DTOP_MODULATE: {
                Rgb s1 = arg(arg1), s2 = arg(arg2);
                result = {s1.r * s2.r / 255, s1.g * s2.g / 255, s1.b * s2.b / 255};
                break;
            }
            default:
                result = diffuse;
                break;
            }
            auto pixel = uint16_t(Pack(result.r, out.redMask) | Pack(result.g, out.greenMask) |
                                  Pack(result.b, out.blueMask) | out.alphaMask);
            std::memcpy(row + size_t(x) * 2, &pixel, 2);
            if (zEnable && zWrite) {
                auto stored = uint16_t(z16);
                std::memcpy(zRow + size_t(x) * 2, &stored, 2);
            }
        }
    }
}

int32_t D3DViewportObject::SetViewport2(const D3DVIEWPORT2 *parameters) {
    if (!parameters || parameters->size != 44)
        return DDERR_INVALIDPARAMS;
    parameters_ = *parameters;
    if (device_)
        device_->Record({"SetViewport2", parameters->width, parameters->height});
    return DD_OK;
}

int32_t D3DViewportObject::Clear2(uint32_t count, const D3DRECT *rects, uint32_t flags, uint32_t colour,
                                  float z, uint32_t) {
    if (!device_)
        return DDERR_NOTINITIALIZED;
    if (count && !rects)
        return DDERR_INVALIDPARAMS;
    device_->Record({"Clear2", flags, colour, count});
    for (uint32_t i = 0; i < count; ++i)
        device_->ClearRect(rects[i], flags, colour, z);
    return DD_OK;
}

} // namespace host
