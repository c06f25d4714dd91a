/*
 * Exercises the scene object classes and the aligned storage type, mainly for what cloning copies
 * and what destruction releases. Placed and mesh objects carry frames linked into a tree under the
 * shared world frame, so the tests follow parent, firstChild and nextSibling to see where frames
 * end up when an object is cloned or dies. The aligned vector tests look behind the array for the
 * stored block address and, under AddressSanitizer, ask the allocator whether that block is live.
 * In the other builds those ownership checks drop out and only the pointer arithmetic is tested.
 */
#include "geometry/aligned_vector.h"
#include "geometry/mesh_object.h"
#include "geometry/scene_object.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator queries, declared here because the compiler ships no header.
extern "C" int __sanitizer_get_ownership(const volatile void *p);
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void *p);
#endif

namespace {

// An absolute tolerance: the positions compared here stay below 16, where neighbouring floats are
// at most about 1e-6 apart.
constexpr float kTol = 1e-5f;

CFrame3D *World() {
    return CFrame3D::WorldFrame();
}

void ExpectVec(const Vec3 &v, const Vec3 &e, float tol = kTol) {
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

// Counts direct children only; grandchildren are not visited.
int ChildCount(const CFrame3D &f) {
    int n = 0;
    for (CFrame3D *c = f.firstChild; c; c = c->nextSibling)
        ++n;
    return n;
}

bool IsChildOf(const CFrame3D &child, const CFrame3D &parent) {
    for (CFrame3D *c = parent.firstChild; c; c = c->nextSibling)
        if (c == &child)
            return true;
    return false;
}

TEST(SceneObject, StartsWithZeroUseCountAndCopiesItsNameOnClone) {
    CSceneObject object("anim", 12, 3);
    object.useCount = 4;
    object.flags = 0x81;
    std::unique_ptr<CSceneObject> copy(object.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "anim");
    // Equal text at a different address: the clone has its own copy of the name, so either object
    // can be destroyed first.
    EXPECT_NE(copy->GetName(), object.GetName());
    EXPECT_EQ(copy->id, 12);
    EXPECT_EQ(copy->key, 3);
    EXPECT_EQ(copy->flags, 0x81);
    // The use count is copied along with the other fields, not restarted at zero as it is for a
    // newly constructed object.
    EXPECT_EQ(copy->useCount, 4);
    EXPECT_EQ(copy->previous, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_EQ(CSceneObject(nullptr, 1, 0).useCount, 0);
    EXPECT_EQ(CSceneObject(nullptr, 1, 0).GetName(), nullptr);
}

TEST(SceneNode, ConstructorWritesTheFlagByteAndSetActiveTheWholeSlot) {
    CSceneNode node("C01", 1, 0, 1, 42);
    EXPECT_EQ(node.active, 1);
    EXPECT_TRUE(node.IsActive());
    // 0x100 makes the slot non-zero while its low byte is 0, so testing the whole slot and testing
    // the flag byte give different answers.
    node.SetActive(0x100);
    EXPECT_EQ(node.active, 0x100);
    EXPECT_FALSE(node.IsActive()); // the flag is the low byte only
    std::unique_ptr<CSceneNode> copy(node.Clone());
    EXPECT_EQ(copy->active, 0x100);
    EXPECT_EQ(copy->owner, 42);
}

TEST(PlacedObject, CloneHangsUnderTheSameParentWithTheSameLocalPlacementAndNoChildren) {
    // The offset of 5 and scale of 2 make local and world placement differ, so a clone that stored
    // world values as local ones would be caught. Locals are destroyed in reverse order, which
    // takes the copy and the child out of the tree before the object and the entity above them.
    CFrame3D entity = CFrame3D::CFrame3DInParent(World(), Vec3(5, 0, 0), Quaternion(), 2.0f);
    CPlacedObject object("obj", 7, 2, 1, 9, 1);
    object.frame.SetParent(&entity, 0);
    object.frame.SetPosition(&entity, Vec3(1, 2, 3));
    CFrame3D child = CFrame3D::CFrame3DInParent(&object.frame, Vec3(0, 1, 0), Quaternion(), 1.0f);

    std::unique_ptr<CPlacedObject> copy(object.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->frame.parent, &entity);
    ExpectVec(copy->frame.localPosition, Vec3(1, 2, 3));
    EXPECT_EQ(copy->frame.localScale, 1.0f);
    EXPECT_EQ(copy->frame.firstChild, nullptr);
    EXPECT_EQ(copy->placement, 1);
    EXPECT_EQ(copy->owner, 9);
    EXPECT_EQ(copy->id, 7);
    EXPECT_EQ(copy->GetFrame(), &copy->frame);
    // The child stays with the original; cloning neither copies it nor moves it across.
    EXPECT_TRUE(IsChildOf(child, object.frame));
}

TEST(PlacedObject, DestructionHandsChildFramesToTheParentAtTheSameWorldPlacement) {
    CFrame3D entity = CFrame3D::CFrame3DInParent(World(), Vec3(10, 0, 0), Quaternion(), 1.0f);
    auto object = std::make_unique<CPlacedObject>("obj", 1, 0, 1, 0, 0);
    object->frame.SetParent(&entity, 0);
    object->frame.SetPosition(&entity, Vec3(0, 5, 0));
    // The turn and the offset make a plain change of parent visible. The child's world x is 10 + 2
    // cos 1, about 11.08, and its y is 5; keeping its local (2, 0, 0) under the entity would put
    // it at (12, 0, 0).
    object->frame.SetOrientation(&entity, Quaternion::FromAxisAngle(Vec3(0, 1, 0), 1.0f));
    CFrame3D child = CFrame3D::CFrame3DInParent(&object->frame, Vec3(2, 0, 0), Quaternion(), 1.0f);
    Vec3 before;
    child.GetPosition(before, World());

    // The object has to die while the entity and the child are still alive, hence the heap
    // allocation and explicit reset.
    object.reset();

    EXPECT_EQ(child.parent, &entity);
    Vec3 after;
    child.GetPosition(after, World());
    ExpectVec(after, before);
}

TEST(MeshObject, StartsEmptyWithTheCreatorsValues) {
    CMeshObject3D mesh("barrel", 4, 250, nullptr, 1500, 3, 1, 7, 1, 1);
    // Neither key nor the marker, value and part fields below are taken from an argument; the
    // constructor sets them itself.
    EXPECT_EQ(mesh.key, 0);
    EXPECT_EQ(mesh.modelScale, 250);
    EXPECT_EQ(mesh.size, 1500.0f);
    EXPECT_EQ(mesh.owner, 3);
    EXPECT_EQ(mesh.placement, 1);
    EXPECT_EQ(mesh.flagC, 7);
    EXPECT_EQ(mesh.flagD, 1);
    EXPECT_EQ(mesh.active, 1);
    EXPECT_EQ(mesh.markerOverride, -1);
    EXPECT_EQ(mesh.valueA, 1);
    EXPECT_EQ(mesh.valueB, 256);
    EXPECT_EQ(mesh.built, 0);
    EXPECT_EQ(mesh.partCount, 0);
    EXPECT_EQ(mesh.parts, nullptr);
    // Both frame lists start with their roots directly under the world, not under the object's own
    // frame.
    EXPECT_EQ(mesh.meshFrames.root.parent, World());
    EXPECT_EQ(mesh.boneFrames.root.parent, World());
    EXPECT_TRUE(mesh.meshFrames.frames.empty());
    EXPECT_TRUE(mesh.textures.empty() && mesh.materials.empty() && mesh.meshes.empty());
}

TEST(MeshObject, VirtualAnswersOfAPlainMeshObject) {
    CMeshObject3D mesh("m", 5, 100, nullptr, 0, 0, 1, 0, 1, 0);
    EXPECT_TRUE(mesh.HasNoDefaultAnimation());
    EXPECT_FALSE(mesh.IsSkeletal());
    EXPECT_EQ(mesh.GetAutomaton(), nullptr);
    EXPECT_EQ(mesh.GetDefaultAnimationId(), -1);
    // The two speeds are pi / 2 and pi / 6 rounded to float, compared exactly.
    EXPECT_EQ(mesh.GetTurnSpeed(), 1.5707964f);
    EXPECT_EQ(mesh.GetSlowTurnSpeed(), 0.5235988f);
}

TEST(MeshObject, CloneCopiesOnlyThePlacedObjectPart) {
    CStaticMeshObject mesh("m", 5, 100, nullptr, 0, 0, 1, 0, 1, 0);
    std::unique_ptr<CPlacedObject> copy(mesh.Clone());
    ASSERT_NE(copy, nullptr);
    // Clone yields a plain CPlacedObject even when called on a derived mesh, so callers cannot
    // cast the copy back to a mesh type.
    EXPECT_EQ(dynamic_cast<CMeshObject3D *>(copy.get()), nullptr);
    EXPECT_EQ(copy->id, 5);
    EXPECT_EQ(copy->placement, 1);
}

TEST(StaticMeshObject, DefaultAnimationDecidesSlotFourAndSlotSevenIsIdPlusHundred) {
    CStaticMeshObject mesh("fx", 17, 100, nullptr, 0, 0, 1, 0, 1, 0);
    EXPECT_TRUE(mesh.HasNoDefaultAnimation());
    // 17 + 100, with or without a default animation, as the repeated check below shows.
    EXPECT_EQ(mesh.GetDefaultAnimationId(), 117);
    mesh.defaultAnimation = reinterpret_cast<CAnimation *>(&mesh); // any non-null animation
    EXPECT_FALSE(mesh.HasNoDefaultAnimation());
    EXPECT_EQ(mesh.GetDefaultAnimationId(), 117);
    EXPECT_EQ(mesh.GetTurnSpeed(), 1.5707964f);
    mesh.defaultAnimation = nullptr;
}

TEST(MeshObject, DestructionFreesTablesPartsAndNestedFrameLists) {
    auto mesh = std::make_unique<CMeshObject3D>("m", 1, 100, nullptr, 0, 0, 1, 0, 1, 0);
    CNamedFrame &body = mesh->meshFrames.frames.emplace_back();
    body.name = "body";
    body.frame.SetParent(&mesh->meshFrames.root, 0);
    // The body reference is used again after this second emplace_back, so the container must keep
    // references to earlier elements valid, as a list does.
    CNamedFrame &arm = mesh->meshFrames.frames.emplace_back();
    arm.name = "arm";
    // Hung under body rather than the root, so destroying the list also has to cope with one of
    // its frames being the parent of another.
    arm.frame.SetParent(&body.frame, 0);
    CNamedFrame &bone = mesh->boneFrames.frames.emplace_back();
    bone.frame.SetParent(&mesh->boneFrames.root, 0);
    mesh->materials["wood"].name = "wood";
    // The mesh and the body frame only point at entries held in the tables, so those entries must
    // be freed once, by the tables.
    mesh->meshes["body"].materials.push_back(&mesh->materials["wood"]);
    body.mesh = &mesh->meshes["body"];
    mesh->partCount = 2;
    // Nothing in the test frees the two arrays or the inserted object, so that falls to the mesh's
    // destructor. The frames that parts points at belong to meshFrames, so only the pointer array
    // itself may be deleted.
    mesh->partMaterialOverrides = new CObjList[2];
    mesh->partMaterialOverrides[1].Insert(new CNamedObject("wood", 0, 0));
    mesh->parts = new CNamedFrame *[2] { &body, &arm };
    // An outside frame hung under a part must survive the object, under the world.
    CFrame3D attached = CFrame3D::CFrame3DInParent(&arm.frame, Vec3(1, 0, 0), Quaternion(), 1.0f);
    EXPECT_EQ(ChildCount(mesh->meshFrames.root), 1);

    mesh.reset(); // AddressSanitizer reports any double or mismatched free here

    // The arm, the body and the list's root are all gone, so the outside frame has passed up to
    // the first surviving ancestor.
    EXPECT_EQ(attached.parent, World());
}

struct Block16 {
    float v[4];
};
struct Block48 {
    float v[12];
};
struct Block64 {
    float v[16];
};

// Reads the block address kept straight after the last element of the capacity. The capacity must
// be the allocated one, or element bytes are read instead. The copy goes through memcpy because
// the address may be unaligned, as after five one-byte elements.
template <class T> char *StoredBlock(T *array, std::size_t capacity) {
    char *block;
    std::memcpy(&block, reinterpret_cast<char *>(array) + capacity * sizeof(T), sizeof(block));
    return block;
}

// Up to 63 bytes of alignment plus an 8-byte pointer need 71 bytes, rounded up to whole elements:
// 71 / 16 gives 5, 71 / 48 and 71 / 64 give 2, and 71 / 2 gives 36.
TEST(AlignedVector, ReservesEnoughExtraElementsForAlignmentAndAnEightBytePointer) {
    EXPECT_EQ(AlignedVector<Block16>::kExtra, 5u);
    EXPECT_EQ(AlignedVector<Block48>::kExtra, 2u);
    EXPECT_EQ(AlignedVector<Block64>::kExtra, 2u);
    EXPECT_EQ(AlignedVector<uint8_t>::kExtra, 71u);
    EXPECT_EQ(AlignedVector<uint16_t>::kExtra, 36u);
}

template <class T> void CheckAllocation(T *array, std::size_t n) {
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array) % 64, 0u);
    char *block = StoredBlock(array, n);
    // Bytes skipped at the front of the block to reach a multiple of 64. For three 48-byte
    // elements the worst case is 63 + 144 + 8 = 215 bytes, within the (3 + 2) * 48 = 240
    // requested.
    const std::ptrdiff_t slack = reinterpret_cast<char *>(array) - block;
    EXPECT_GE(slack, 0);
    EXPECT_LT(slack, 64);
    // Every element and the stored pointer lie inside the block.
    EXPECT_LE(slack + static_cast<std::ptrdiff_t>(n * sizeof(T) + sizeof(char *)),
              static_cast<std::ptrdiff_t>((n + AlignedVector<T>::kExtra) * sizeof(T)));
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__sanitizer_get_ownership(block));
    EXPECT_EQ(__sanitizer_get_allocated_size(block), (n + AlignedVector<T>::kExtra) * sizeof(T));
#endif
}

TEST(AlignedVector, AllocationsStartOnSixtyFourBytesAndRememberTheirBlock) {
    // A count of zero still gets a real block: the array is non-null and the stored address sits
    // right at its start.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
        Block48 *a48 = AlignedVector<Block48>::Allocate48(n);
        CheckAllocation(a48, n);
        AlignedVector<Block48>::Deallocate48(a48, n);
        Block16 *a16 = AlignedVector<Block16>::Allocate16(n);
        CheckAllocation(a16, n);
        AlignedVector<Block16>::Deallocate16(a16, n);
        Block64 *a64 = AlignedVector<Block64>::Allocate64(n);
        CheckAllocation(a64, n);
        AlignedVector<Block64>::Deallocate64(a64, n);
    }
}

TEST(AlignedVector, ReleaseFreesTheBlockAndEmptiesTheVector) {
    AlignedVector<Block48> v;
    v.begin = AlignedVector<Block48>::Allocate48(1);
    v.end = v.begin + 1;
    v.capacityEnd = v.begin + 1;
    v.begin[0] = Block48{};
    // Must be read before the release, which frees this memory and clears begin.
    char *block = StoredBlock(v.begin, 1);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(__sanitizer_get_ownership(block));
#endif
    v.Release48();
    EXPECT_EQ(v.begin, nullptr);
    EXPECT_EQ(v.end, nullptr);
    EXPECT_EQ(v.capacityEnd, nullptr);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(__sanitizer_get_ownership(block));
#endif
    (void)block;
    v.Release48(); // an empty vector frees nothing
}

TEST(AlignedVector, OddElementSizesKeepTheirBlockPointerInBounds) {
    AlignedVector<uint8_t> bytes;
    // The tightest case: 63 + 5 + 8 = 76 bytes, exactly the 5 + 71 requested.
    bytes.begin = AlignedVector<uint8_t>::Allocate(5);
    bytes.end = bytes.capacityEnd = bytes.begin + 5;
    CheckAllocation(bytes.begin, 5);
    bytes.Release1();
    AlignedVector<std::array<char, 12>> twelve;
    twelve.begin = AlignedVector<std::array<char, 12>>::Allocate(3);
    twelve.end = twelve.capacityEnd = twelve.begin + 3;
    CheckAllocation(twelve.begin, 3);
    twelve.Release12();
    AlignedVector<uint16_t>::Deallocate2(nullptr, 10); // a null array frees nothing
}

TEST(AlignedVector, DestructionReleasesTheStorage) {
    auto v = std::make_unique<AlignedVector<Block16>>();
    v->begin = AlignedVector<Block16>::Allocate16(8);
    // No elements but room for eight, so destruction has to find the block from capacityEnd, 128
    // bytes on, and not from end.
    v->end = v->begin;
    v->capacityEnd = v->begin + 8;
    char *block = StoredBlock(v->begin, 8);
    v.reset();
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_FALSE(__sanitizer_get_ownership(block));
#endif
    (void)block;
}

TEST(AlignedVector, AnImpossibleSizeThrowsInsteadOfWrapping) {
    // This count is 2^58 - 1. With the two extra elements the byte size would be 2^64 + 64, which
    // wraps to 64, so an unchecked multiplication would ask for a tiny block and succeed.
    EXPECT_THROW(AlignedVector<Block64>::Allocate(std::numeric_limits<std::size_t>::max() / 64),
                 std::bad_alloc);
}

} // namespace
