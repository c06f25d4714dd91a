#include "geometry/model_build.h"

#include "framework/exceptions.h"
#include "geometry/matrix3.h"
#include "geometry/mesh_object.h"
#include "geometry/model_lib.h"
#include "geometry/node_walk.h"
#include "platform/display_format.h"
#include "scene3d/texture_lib.h"

#include <bit>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// 1/255 in single precision; every channel of a packed colour is scaled by it.
constexpr float kChannelScale = std::bit_cast<float>(0x3B808081u);

ColourRGBA UnpackColour(uint32_t argb) {
    return ColourRGBA(static_cast<float>((argb >> 16) & 0xFF) * kChannelScale,
                      static_cast<float>((argb >> 8) & 0xFF) * kChannelScale,
                      static_cast<float>(argb & 0xFF) * kChannelScale,
                      static_cast<float>((argb >> 24) & 0xFF) * kChannelScale);
}

// Flag of a material whose texture the loader gives a mip chain.
constexpr uint32_t kMaterialMipMapped = 0x40000;
// The exporter's own bits 28 to 30 mean nothing to the renderers.
constexpr uint32_t kMaterialFlagMask = 0x8FFFFFFF;

void LoadModelTextures(const CModelDbContent &content, const CTextureLib &lib,
                       std::map<std::string, CModelTexture> &textures) {
    for (const auto &[key, material] : content.materials) {
        if (material.maps[2].empty())
            continue;
        auto [entry, isNew] = textures.try_emplace(material.maps[2]);
        if (isNew)
            lib.LoadMaterialTexture(material, entry->second);
    }
}

void FillModelMaterial(const DbMaterial &source, CModelMaterial &material,
                       std::map<std::string, CModelTexture> &textures) {
    material.name = source.maps[0];
    material.colourA = UnpackColour(source.diffuseColour);
    material.colourA.a = 1.0f - source.transparency;
    material.colourB = UnpackColour(source.colour4);
    material.colourC = UnpackColour(source.colour1);
    material.colourD = UnpackColour(source.colour3);
    material.value5 = static_cast<uint32_t>(source.value5[0]) | static_cast<uint32_t>(source.value5[1]) << 8 |
                      static_cast<uint32_t>(source.value5[2]) << 16 |
                      static_cast<uint32_t>(source.value5[3]) << 24;
    material.value8 = source.value8;
    material.flags = source.flags & kMaterialFlagMask;
    material.opacityByte = OpacityByte(source.transparency);
    material.word = 0;
    auto texture = source.maps[2].empty() ? textures.end() : textures.find(source.maps[2]);
    material.texture = texture == textures.end() ? nullptr : &texture->second;
}

void FillModelMesh(const DbMeshNode &source, CModelMesh &mesh,
                   std::map<std::string, CModelMaterial> &materials) {
    CompileMeshGeometry(source, mesh, kModelMeshCompileBits);
    for (const std::string &name : source.materialNames) {
        auto material = materials.find(name);
        mesh.materials.push_back(material == materials.end() ? nullptr : &material->second);
    }
    // Material group g uses entry g: a file with more groups than material names gets null
    // entries for the rest, which every consumer skips.
    if (mesh.materials.size() < mesh.materialGroupCount)
        mesh.materials.resize(mesh.materialGroupCount, nullptr);
}

void AppendNamedFrame(std::list<CNamedFrame> &frames, CFrame3D *parent, const DbNode &node,
                      std::map<std::string, CModelMesh> &meshes) {
    // Through a matrix and back, which normalises the stored quaternion.
    const Quaternion orientation = Quaternion::FromMatrix(Matrix3::FromQuaternion(node.orientation));
    CNamedFrame &named = frames.emplace_back();
    named.frame = CFrame3D::CFrame3DInParent(parent, node.position, orientation, node.scale);
    named.name = node.name;
    named.word = 0;
    named.kind = node.kind;
    auto mesh = meshes.find(node.meshName);
    named.mesh = mesh == meshes.end() ? nullptr : &mesh->second;
}

// The walk of one frame list: every node of the file whose parent name is the given name, in key
// order, depth first; a node of the list's kind gets its frame under the first frame of the list
// named like its parent (the list's root when none is), and the children of every node are walked
// whatever its kind. A node is taken once at most, so a damaged file whose parent names loop or
// repeat cannot make the walk run away; the walk keeps its own stack.
class CFrameWalk {
public:
    CFrameWalk(const CModelDbContent &content, std::list<CNamedFrame> &frames, CFrame3D &root, bool bones,
               std::map<std::string, CModelMesh> &meshes)
        : walk_(content), frames_(frames), root_(root), bones_(bones), meshes_(meshes) {}

    // A node without a parent: its frame under the root when it is of the list's kind, then its
    // children.
    void Root(const DbNode &node) {
        walk_.Root(node, [this](const DbNode &n, bool isRoot) {
            if (OfKind(n))
                AppendNamedFrame(frames_, isRoot ? &root_ : ParentFrame(n.parentName), n, meshes_);
        });
    }

private:
    bool OfKind(const DbNode &node) const { return bones_ ? IsSkeletonNode(node) : IsMeshNode(node); }

    CFrame3D *ParentFrame(const std::string &parentName) {
        for (CNamedFrame &named : frames_)
            if (named.name == parentName)
                return &named.frame;
        return &root_;
    }

    CDbNodeWalk walk_;
    std::list<CNamedFrame> &frames_;
    CFrame3D &root_;
    bool bones_;
    std::map<std::string, CModelMesh> &meshes_;
};

void BuildFrames(const CModelDbContent &content, std::list<CNamedFrame> &frames, CFrame3D &root, bool bones,
                 std::map<std::string, CModelMesh> &meshes) {
    CFrameWalk walk(content, frames, root, bones, meshes);
    for (const auto &[key, node] : content.nodes)
        if (node.parentName.empty())
            walk.Root(node);
}

void BuildMeshFrames(const CModelDbContent &content, CMeshFrameList &list,
                     std::map<std::string, CModelMesh> &meshes) {
    BuildFrames(content, list.frames, list.root, false, meshes);
}

void BuildBoneFrames(const CModelDbContent &content, CBoneFrameList &list,
                     std::map<std::string, CModelMesh> &meshes) {
    BuildFrames(content, list.frames, list.root, true, meshes);
}

bool IsMarkerName(const std::string &name) {
    return name.starts_with("_repere") || name.starts_with("_REPERE") || name.starts_with("_Repere");
}

// Sets the marker and pivot bytes; returns the largest mesh radius met before a pivot node.
float ScanNames(std::list<CNamedFrame> &frames, uint8_t &markerFound, uint8_t &pivotFound) {
    float largest = 0.0f;
    for (const CNamedFrame &named : frames) {
        if (IsMarkerName(named.name)) {
            markerFound = 1;
        } else if (named.name.starts_with("_pivot")) {
            pivotFound = 1;
            break;
        }
        if (named.mesh && named.mesh->box.radius > largest)
            largest = named.mesh->box.radius;
    }
    return largest;
}

// Brings the first frame of the list to the world origin.
void PlaceAtOrigin(std::list<CNamedFrame> &frames) {
    if (frames.empty())
        return;
    CFrame3D *world = CFrame3D::WorldFrame();
    Vec3 origin;
    world->GetPosition(origin, world);
    frames.front().frame.SetPosition(world, origin);
}

} // namespace

bool IsMeshNode(const DbNode &node) {
    return !IsSkeletonNode(node);
}

int32_t OpacityByte(float transparency) {
    const float opacity = (1.0f - transparency) * 127.5f;
    if (std::isnan(opacity))
        return 0;
    if (opacity >= 2147483648.0f)
        return INT32_MAX;
    if (opacity <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(opacity);
}

bool CMeshObject3D::BuildFromDb(const char *folder, const char *textureFolder) {
    const std::string path = std::string(folder ? folder : "") + (name ? name : "") + ".db";
    CModelDbContent content;
    if (!OpenModelDatabase(path.c_str(), content))
        return false;

    try {
        const CTextureLib lib(ScreenFormat, Alpha16TextureFormat, textureFolder ? textureFolder : folder,
                              flagD);
        LoadModelTextures(content, lib, textures);

        for (const auto &[key, source] : content.materials) {
            auto [entry, isNew] = materials.try_emplace(source.maps[0]);
            if (isNew)
                FillModelMaterial(source, entry->second, textures);
        }
        const float one = 255.0f * kChannelScale;
        for (auto &[key, material] : materials) {
            material.colourC = ColourRGBA(one, one, one, one);
            material.colourA = ColourRGBA(one, one, one, one);
            // Mip chains are made for the memory textures the software back-end draws from.
            if ((material.flags & kMaterialMipMapped) && Software3D) {
                thirdFlag = 1;
                if (material.texture) {
                    valueA = static_cast<int32_t>(material.texture->surface.levelCount);
                    valueB = material.texture->surface.height;
                }
            }
        }

        for (const auto &[key, source] : content.meshes) {
            auto [entry, isNew] = meshes.try_emplace(source.name);
            if (isNew)
                FillModelMesh(source, entry->second, materials);
        }

        BuildMeshFrames(content, meshFrames, meshes);
        BuildBoneFrames(content, boneFrames, meshes);

        if (modelScale < 1)
            modelScale = 100;
        float scale = static_cast<float>(modelScale * 0.01);
        if (scale == 0.0f)
            scale = 1.0f;

        float largest = 0.0f;
        if (!boneFrames.frames.empty()) {
            for (CNamedFrame &named : meshFrames.frames)
                if (named.mesh)
                    BindMeshToSkeleton(*named.mesh, named.frame, boneFrames);
            boneFrames.root.SetScale(&boneFrames.root, scale);
            largest = ScanNames(boneFrames.frames, markerFound, pivotFound);
            PlaceAtOrigin(boneFrames.frames);
        } else {
            meshFrames.root.SetScale(&meshFrames.root, scale);
            largest = ScanNames(meshFrames.frames, markerFound, pivotFound);
            PlaceAtOrigin(meshFrames.frames);
        }

        int32_t count = 0;
        for (const CNamedFrame &named : meshFrames.frames) {
            if (!named.mesh)
                continue;
            ++count;
            if (named.name.starts_with("x_spr"))
                spritePartFound = 1;
        }
        partCount = count;
        if (count) {
            partMaterialOverrides = new CObjList[count];
            parts = new CNamedFrame *[count];
            int32_t k = 0;
            for (CNamedFrame &named : meshFrames.frames) {
                if (!named.mesh)
                    continue;
                parts[k] = &named;
                const CModelMesh &mesh = *named.mesh;
                for (uint32_t j = 0; j < mesh.materialGroupCount && j < mesh.materials.size(); ++j) {
                    const CModelMaterial *material = mesh.materials[j];
                    if (!material)
                        continue;
                    auto *entry = new CPartMaterialEntry(
                        material->name.empty() ? nullptr : material->name.c_str(), static_cast<int32_t>(j));
                    entry->value = material->flags;
                    entry->colour = material->colourB;
                    entry->transparency = 1.0f - material->colourA.a;
                    partMaterialOverrides[k].Insert(entry);
                }
                ++k;
            }
        }

        // Thousandths, with the factor in double precision so that 1500 gives exactly 1.5.
        if (size > 0.0f)
            size = static_cast<float>(size * 0.001);
        else if (largest > 0.0f)
            size = largest;
    } catch (const Zarnex::CException &error) {
        throw Zarnex::CException(path + "\nLoad, corrupt .db file: " + error.what());
    }

    materialsCurrent = 1;
    built = 1;
    return true;
}

bool CMeshObject3D::LoadModel(const char *folder, const char *textureFolder, const char *animationSet) {
    if (!BuildFromDb(folder, textureFolder))
        return false;
    // Only a static mesh object keeps a default animation; the model library supplies it.
    auto *staticObject = dynamic_cast<CStaticMeshObject *>(this);
    if (staticObject && model) {
        uint32_t length = 0;
        staticObject->defaultAnimation =
            model->LoadAnimation("pause", animationSet ? animationSet : (name ? name : ""), id + 100, length,
                                 !boneFrames.frames.empty());
    }
    return true;
}
