/*
 * Exercises a tree of CFrame3D nodes, each with a placement local to its parent and a cached world
 * placement that UpdateWorld refreshes and Invalidate marks stale through the valid field.
 * Reference-relative operations are checked by hanging a probe frame under the reference and
 * comparing world placements, and CFrameTransform is checked against the same tree. The world
 * frame is shared by the tests, and frames link themselves into its child list, so parents are
 * declared before their children and outlive them unless a test ends one on purpose.
 */
#include "geometry/frame.h"
#include "geometry/scale_factor.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTol = 1e-5f;

CFrame3D *World() {
    return CFrame3D::WorldFrame();
}

// A tolerance of 0 asks for exact equality, used where a value should be stored or returned
// without arithmetic that rounds.
void ExpectVec(const Vec3 &v, const Vec3 &e, float tol = kTol) {
    EXPECT_NEAR(v.x, e.x, tol);
    EXPECT_NEAR(v.y, e.y, tol);
    EXPECT_NEAR(v.z, e.z, tol);
}

// Same rotation: q and −q are equal.
void ExpectSameRotation(const Quaternion &q, const Quaternion &e, float tol = kTol) {
    // A negative dot product means the two quaternions have opposite signs for nearly the same
    // rotation. With q = (0, 0, 0, -1) and e = (0, 0, 0, 1) the dot is -1, so e is flipped before
    // the comparison.
    const float sign = (q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w) < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(q.x, sign * e.x, tol);
    EXPECT_NEAR(q.y, sign * e.y, tol);
    EXPECT_NEAR(q.z, sign * e.z, tol);
    EXPECT_NEAR(q.w, sign * e.w, tol);
}

// Lists children from head to tail. New children are linked at the head, so the youngest comes
// first.
std::vector<CFrame3D *> Children(const CFrame3D &f) {
    std::vector<CFrame3D *> out;
    for (CFrame3D *c = f.firstChild; c; c = c->nextSibling)
        out.push_back(c);
    return out;
}

// Holds copies of the values, so a placement taken before an operation can be compared with the
// frame afterwards.
struct Placement {
    Vec3 p;
    Quaternion q;
    float s;
};

// UpdateWorld has to come first: the world fields are stale while valid is 0.
Placement WorldPlacement(CFrame3D &f) {
    f.UpdateWorld();
    return {f.worldPosition, f.worldOrientation, f.worldScale};
}

// The world placement of a frame hung under ref with the given local placement: what a placement
// "relative to ref" means.
Placement WorldOf(CFrame3D *ref, const Vec3 &p, const Quaternion &q = Quaternion(), float s = 1.0f) {
    // The probe is a real child of ref only until this function returns; its destructor takes it
    // out of ref's child list again, so later checks of the tree do not see it.
    CFrame3D probe = CFrame3D::CFrame3DInParent(ref, p, q, s);
    return WorldPlacement(probe);
}

void ExpectPlacement(const Placement &a, const Placement &b) {
    ExpectVec(a.p, b.p);
    ExpectSameRotation(a.q, b.q);
    EXPECT_NEAR(a.s, b.s, kTol);
}

TEST(Frame3D, WorldFrameIsAValidIdentityRoot) {
    CFrame3D *w = World();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->parent, nullptr);
    EXPECT_EQ(w->valid, 1);
    EXPECT_EQ(w->worldScale, 1.0f);
    EXPECT_EQ(w->localOrientation.w, 1.0f);
}

TEST(Frame3D, NewFramesHangAtTheHeadOfTheWorldFrameInvalid) {
    // Declarators are constructed from left to right, so b is linked after a and ends up in front
    // of it.
    CFrame3D a, b;
    EXPECT_EQ(a.parent, World());
    EXPECT_EQ(World()->firstChild, &b);
    EXPECT_EQ(b.nextSibling, &a);
    EXPECT_EQ(a.previousSibling, &b);
    EXPECT_EQ(a.valid, 0);
}

// Covers three references with simple answers: the world and the parent, here the same frame,
// return the stored position, and a frame seen from itself sits at its own origin.
TEST(Frame3D, PositionUnderTheWorldAgainstWorldParentAndItself) {
    CFrame3D f;
    f.SetPosition(World(), Vec3(1, 2, 3));
    Vec3 out;
    ExpectVec(f.GetPosition(out, World()), Vec3(1, 2, 3), 0);
    ExpectVec(f.GetPosition(out, f.parent), Vec3(1, 2, 3), 0);
    ExpectVec(f.GetPosition(out, &f), Vec3(0, 0, 0), 0);
}

TEST(Frame3D, RotatedScaledParentPlacesItsChild) {
    CFrame3D parent = CFrame3D::CFrame3DInParent(World(), Vec3(10, 0, 0),
                                                 Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2), 2.0f);
    CFrame3D child = CFrame3D::CFrame3DInParent(&parent, Vec3(1, 0, 0), Quaternion(), 1.5f);
    child.UpdateWorld();
    // The parent's scale, rotation and offset apply in that order: (1, 0, 0) becomes (2, 0, 0), a
    // quarter turn about z makes it (0, 2, 0), and adding (10, 0, 0) gives (10, 2, 0). The scales
    // multiply to 2 * 1.5 = 3.
    ExpectVec(child.worldPosition, Vec3(10, 2, 0));
    EXPECT_EQ(child.worldScale, 3.0f);
    EXPECT_EQ(parent.valid, 1) << "the parent is made current first";
}

TEST(Frame3D, ZeroProductOfScalesIsOneInTheWorld) {
    float zero = 0.0f;
    CFrame3D parent = CFrame3D::CFrame3DInParent(World(), Vec3(), Quaternion(), 2.0f);
    CFrame3D child = CFrame3D::CFrame3DInParent(&parent, Vec3(), Quaternion(), zero);
    child.UpdateWorld();
    // The product 2 * 0 is replaced as a whole, so the result is 1 and not the parent's 2.
    EXPECT_EQ(child.worldScale, 1.0f);
}

TEST(Frame3D, SetScaleStoresZeroAgainstTheParentAndOneAgainstTheWorld) {
    CFrame3D parent = CFrame3D::CFrame3DInParent(World(), Vec3(), Quaternion(), 2.0f);
    CFrame3D child = CFrame3D::CFrame3DInParent(&parent, Vec3(), Quaternion(), 1.0f);
    child.SetScale(&parent, 0.0f);
    EXPECT_EQ(child.localScale, 0.0f);
    // The world is not this child's parent, so the value goes through the conversion to local
    // scale, where a zero result becomes 1. Against the parent the value is stored as given.
    child.SetScale(World(), 0.0f);
    EXPECT_EQ(child.localScale, 1.0f);
    // Directly under the world, the parent column comes first and stores 0 too.
    CFrame3D top;
    top.SetScale(World(), 0.0f);
    EXPECT_EQ(top.localScale, 0.0f);
}

TEST(Frame3D, SettersInvalidateTheSubtreeAndAGrandchildFollows) {
    CFrame3D a, b = CFrame3D::CFrame3DInParent(&a, Vec3(1, 0, 0), Quaternion(), 1.0f);
    CFrame3D c = CFrame3D::CFrame3DInParent(&b, Vec3(0, 1, 0), Quaternion(), 1.0f);
    // Updating the deepest frame also makes its ancestors current, which is why all three are
    // valid afterwards.
    c.UpdateWorld();
    ASSERT_TRUE(a.valid && b.valid && c.valid);
    ExpectVec(c.worldPosition, Vec3(1, 1, 0));
    a.SetPosition(World(), Vec3(5, 5, 5));
    EXPECT_FALSE(a.valid || b.valid || c.valid);
    c.UpdateWorld();
    // The offsets of b and c add up to (1, 1, 0), and a now contributes (5, 5, 5). A cached
    // placement left in b or c would still give (1, 1, 0).
    ExpectVec(c.worldPosition, Vec3(6, 6, 5));
}

TEST(Frame3D, InvalidateDoesNotDescendBelowAnInvalidFrame) {
    CFrame3D a, b = CFrame3D::CFrame3DInParent(&a, Vec3(), Quaternion(), 1.0f);
    CFrame3D c = CFrame3D::CFrame3DInParent(&b, Vec3(), Quaternion(), 1.0f);
    // Updating works upwards to the ancestors and not down to the children, so b and c stay
    // invalid here.
    a.UpdateWorld();
    c.valid = 1; // only to observe the walk; the invariant never allows this under an invalid b
    a.Invalidate();
    EXPECT_EQ(a.valid, 0);
    // The walk reaches b, finds it already invalid and stops. That is enough as long as a valid
    // frame has only valid ancestors, so code that sets valid must keep this rule or stale
    // placements survive below.
    EXPECT_EQ(c.valid, 1);
}

// The name becomes part of the test's name, so it must be unique among the cases and hold only
// letters, digits or underscores.
struct ParentCase {
    const char *name;
    uint8_t keepWorld;
};

class SetParentTest : public ::testing::TestWithParam<ParentCase> {};

TEST_P(SetParentTest, KeepsWorldOrLocalPlacement) {
    // The two parents differ in offset, rotation and scale, so keeping the world placement forces
    // a change in each part of the local one.
    CFrame3D oldParent = CFrame3D::CFrame3DInParent(World(), Vec3(3, -1, 2),
                                                    Quaternion::FromAxisAngle(Vec3(1, 1, 0), 0.9f), 2.0f);
    CFrame3D newParent = CFrame3D::CFrame3DInParent(World(), Vec3(-4, 2, 7),
                                                    Quaternion::FromAxisAngle(Vec3(0, 1, -1), 2.1f), 0.5f);
    CFrame3D f = CFrame3D::CFrame3DInParent(&oldParent, Vec3(1, 2, 3),
                                            Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.4f), 1.5f);
    // Taken before the move, while the old parent still determines the world placement.
    const Placement before = WorldPlacement(f);
    const Placement local{f.localPosition, f.localOrientation, f.localScale};
    f.SetParent(&newParent, GetParam().keepWorld);
    EXPECT_EQ(f.parent, &newParent);
    EXPECT_EQ(newParent.firstChild, &f);
    EXPECT_EQ(oldParent.firstChild, nullptr);
    // The frame is left stale in both modes, even when its world placement is meant to stay the
    // same; WorldPlacement below recomputes it from the new parent.
    EXPECT_EQ(f.valid, 0);
    if (GetParam().keepWorld) {
        ExpectPlacement(WorldPlacement(f), before);
    } else {
        // Without keepWorld the local values must be untouched, hence no tolerance; the world
        // placement changes with the parent.
        ExpectVec(f.localPosition, local.p, 0);
        ExpectSameRotation(f.localOrientation, local.q, 0);
        EXPECT_EQ(f.localScale, local.s);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SetParentTest,
                         ::testing::Values(ParentCase{"KeepWorld", 1}, ParentCase{"KeepLocal", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Frame3D, SetParentToItselfOrTheSameParentDoesNothing) {
    // The declaration order gives the world's list c, then a, with b below a.
    CFrame3D a, b = CFrame3D::CFrame3DInParent(&a, Vec3(1, 2, 3), Quaternion(), 1.0f), c;
    b.UpdateWorld();
    b.SetParent(&a, 1);
    b.SetParent(&b, 1);
    EXPECT_EQ(b.parent, &a);
    // A valid flag that is still 1 shows that neither call got as far as invalidating, and c at
    // the head shows that b was not linked under the world.
    EXPECT_EQ(b.valid, 1);
    EXPECT_EQ(World()->firstChild, &c);
}

TEST(Frame3D, DyingFrameHandsItsChildrenToItsParentInReverseOrder) {
    CFrame3D grand = CFrame3D::CFrame3DInParent(World(), Vec3(1, 0, 0), Quaternion(), 2.0f);
    CFrame3D existing = CFrame3D::CFrame3DInParent(&grand, Vec3(), Quaternion(), 1.0f);
    // Heap storage lets this frame die while its children live on. The object is constructed from
    // a temporary, which must leave grand's list when it ends, or the list checked below would
    // hold a stray entry.
    auto dying = std::make_unique<CFrame3D>(CFrame3D::CFrame3DInParent(
        &grand, Vec3(0, 5, 0), Quaternion::FromAxisAngle(Vec3(0, 1, 0), 1.0f), 3.0f));
    CFrame3D c1 = CFrame3D::CFrame3DInParent(dying.get(), Vec3(1, 0, 0), Quaternion(), 1.0f);
    CFrame3D c2 = CFrame3D::CFrame3DInParent(dying.get(), Vec3(0, 1, 0), Quaternion(), 0.5f);
    CFrame3D c3 = CFrame3D::CFrame3DInParent(dying.get(), Vec3(0, 0, 1), Quaternion(), 2.0f);
    ASSERT_EQ(Children(*dying), (std::vector<CFrame3D *>{&c3, &c2, &c1}));
    // The three placements are recorded while the dying frame still contributes its offset,
    // rotation and scale of 3.
    const Placement w1 = WorldPlacement(c1), w2 = WorldPlacement(c2), w3 = WorldPlacement(c3);
    dying.reset();
    // The children are taken from the head, c3 first, and each is put at the head of grand's list,
    // so c1, moved last, ends up in front. The frame that was there before stays behind them.
    EXPECT_EQ(Children(grand), (std::vector<CFrame3D *>{&c1, &c2, &c3, &existing}));
    // Equal world placements mean that the children's local values have absorbed the part the dead
    // frame used to add.
    ExpectPlacement(WorldPlacement(c1), w1);
    ExpectPlacement(WorldPlacement(c2), w2);
    ExpectPlacement(WorldPlacement(c3), w3);
}

TEST(Frame3D, CopyTakesParentAndLocalPlacementButNoChildren) {
    CFrame3D parent;
    CFrame3D src = CFrame3D::CFrame3DInParent(&parent, Vec3(1, 2, 3), Quaternion(0, 1, 0, 0), 4.0f);
    // Gives the source a child, so the check for an empty child list on the copy has something to
    // catch.
    CFrame3D kid = CFrame3D::CFrame3DInParent(&src, Vec3(), Quaternion(), 1.0f);
    CFrame3D copy = CFrame3D::CFrame3DCopy(src);
    EXPECT_EQ(copy.parent, &parent);
    // The copy is linked as a new child of the same parent and therefore stands ahead of the
    // source.
    EXPECT_EQ(parent.firstChild, &copy);
    EXPECT_EQ(copy.firstChild, nullptr);
    EXPECT_EQ(copy.valid, 0);
    ExpectVec(copy.localPosition, Vec3(1, 2, 3), 0);
    EXPECT_EQ(copy.localOrientation.y, 1.0f);
    EXPECT_EQ(copy.localScale, 4.0f);
}

TEST(Frame3D, AssignmentKeepsItsOwnChildren) {
    CFrame3D src = CFrame3D::CFrame3DInParent(World(), Vec3(7, 0, 0), Quaternion(), 2.0f);
    CFrame3D other, dst;
    dst.SetParent(&other, 0);
    CFrame3D kid = CFrame3D::CFrame3DInParent(&dst, Vec3(1, 0, 0), Quaternion(), 1.0f);
    kid.UpdateWorld();
    // The assignment moves dst out of other's child list and under the parent of src, and takes
    // over the local placement. The children of dst stay and become stale because their parent
    // moved.
    dst = src;
    EXPECT_EQ(dst.parent, World());
    EXPECT_EQ(other.firstChild, nullptr);
    EXPECT_EQ(dst.firstChild, &kid);
    EXPECT_EQ(kid.valid, 0);
    kid.UpdateWorld();
    // The offset of dst is 7 and its scale 2, so the child's x of 1 lands at 7 + 2 * 1 = 9.
    ExpectVec(kid.worldPosition, Vec3(9, 0, 0));
}

TEST(Frame3D, CopyPlacementFromTheWorldGivesIdentityUnderTheWorld) {
    CFrame3D parent;
    CFrame3D f = CFrame3D::CFrame3DInParent(&parent, Vec3(1, 2, 3), Quaternion(1, 0, 0, 0), 4.0f);
    // The world frame has no parent to copy, so f goes under the world frame itself and takes its
    // identity placement.
    f.CopyPlacement(*World());
    EXPECT_EQ(f.parent, World());
    EXPECT_EQ(parent.firstChild, nullptr);
    ExpectVec(f.localPosition, Vec3(0, 0, 0), 0);
    EXPECT_EQ(f.localOrientation.w, 1.0f);
    EXPECT_EQ(f.localOrientation.x, 0.0f);
    EXPECT_EQ(f.localScale, 1.0f);
}

// The world frame is the root that other tests build on, so a change to it would leak into them.
// Here other is its child, so accepting it as the parent would also close a loop in the tree.
TEST(Frame3D, SettersOnTheWorldFrameChangeNothing) {
    CFrame3D *w = World();
    CFrame3D other = CFrame3D::CFrame3DInParent(World(), Vec3(1, 1, 1), Quaternion(0, 0, 1, 0), 2.0f);
    w->SetPosition(World(), Vec3(1, 2, 3));
    w->Translate(w, Vec3(1, 2, 3));
    w->SetOrientation(&other, Quaternion(1, 0, 0, 0));
    w->Rotate(w, Quaternion(0, 1, 0, 0));
    w->SetScale(World(), 5.0f);
    w->SetParent(&other, 1);
    w->CopyPlacement(other);
    *w = other;
    EXPECT_EQ(w->parent, nullptr);
    EXPECT_EQ(w->valid, 1);
    ExpectVec(w->localPosition, Vec3(0, 0, 0), 0);
    ExpectVec(w->worldPosition, Vec3(0, 0, 0), 0);
    EXPECT_EQ(w->localOrientation.w, 1.0f);
    EXPECT_EQ(w->worldOrientation.w, 1.0f);
    EXPECT_EQ(w->localScale, 1.0f);
    EXPECT_EQ(w->worldScale, 1.0f);
}

// --- Every operation against every kind of reference frame ---

enum class Op {
    SetPosition,
    GetPosition,
    Translate,
    SetOrientation,
    GetOrientation,
    Rotate,
    SetScale,
    GetScale
};
enum class Ref { Self, Parent, World, Other };
// Indexed by the integer value of Op, so the entries must keep the order of the enumerators; a
// mismatch would mislabel tests without failing them.
const char *const kOpNames[] = {"SetPosition",    "GetPosition", "Translate", "SetOrientation",
                                "GetOrientation", "Rotate",      "SetScale",  "GetScale"};
// Indexed by the integer value of Ref, in the same way.
const char *const kRefNames[] = {"Itself", "Parent", "World", "Other"};

// Builds two separate branches below the world, so that Other shares no ancestor with f except the
// root. The members are constructed in declaration order and destroyed in reverse, which lets f
// take the address of a, and r that of b, and makes children die before their parents. Each case
// gets a fresh fixture, so changes to f do not carry over.
class ReferenceFrameTest : public ::testing::TestWithParam<std::tuple<Op, Ref>> {
protected:
    // W → A → F, and W → B → R, each with a rotation, an offset and a scale.
    CFrame3D a = CFrame3D::CFrame3DInParent(World(), Vec3(10, 0, 0),
                                            Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2), 2.0f);
    CFrame3D f = CFrame3D::CFrame3DInParent(&a, Vec3(1, -2, 0.5f),
                                            Quaternion::FromAxisAngle(Vec3(1, 1, 0), 0.7f), 3.0f);
    CFrame3D b = CFrame3D::CFrame3DInParent(World(), Vec3(0, 5, 0),
                                            Quaternion::FromAxisAngle(Vec3(1, 0, 0), kPi / 2), 0.5f);
    CFrame3D r =
        CFrame3D::CFrame3DInParent(&b, Vec3(1, 1, 1), Quaternion::FromAxisAngle(Vec3(0, 1, 0), -1.1f), 1.5f);

    CFrame3D *RefFrame(Ref ref) {
        switch (ref) {
        case Ref::Self:
            return &f;
        case Ref::Parent:
            return &a;
        case Ref::World:
            return World();
        case Ref::Other:
            return &r;
        }
        // Not reached for the four enumerators; it gives the function a return value on the path
        // after the switch.
        return nullptr;
    }
};

// Setters are compared with a placement computed beforehand by WorldOf, and the parts of the
// placement they should not touch are compared with the state before the call. Getters are checked
// the other way round: a probe given the returned value under the same reference has to land where
// f is.
TEST_P(ReferenceFrameTest, AgreesWithAFrameHungUnderTheReference) {
    const auto [op, refKind] = GetParam();
    CFrame3D *ref = RefFrame(refKind);
    const Placement before = WorldPlacement(f);
    const Vec3 p(0.5f, -1.5f, 2.0f);
    const Quaternion q = Quaternion::FromAxisAngle(Vec3(-1, 2, 0.5f), 1.3f);
    const float s = 0.75f;
    switch (op) {
    case Op::SetPosition: {
        // Must be computed before the call. With Ref::Self the reference is f itself, and the
        // given position is meant in the axes f had before it moved.
        const Vec3 expected = WorldOf(ref, p).p;
        f.SetPosition(ref, p);
        ExpectPlacement(WorldPlacement(f), {expected, before.q, before.s});
        break;
    }
    case Op::GetPosition: {
        Vec3 out;
        ExpectVec(WorldOf(ref, f.GetPosition(out, ref)).p, before.p);
        break;
    }
    case Op::Translate: {
        Vec3 start;
        f.GetPosition(start, ref);
        // The offset is measured in the reference's axes and units. Against itself f starts at
        // zero and has a world scale of 2 * 3 = 6, so p.z = 2 moves it 12 units along its own z
        // axis.
        const Vec3 expected = WorldOf(ref, start + p).p;
        f.Translate(ref, p);
        ExpectPlacement(WorldPlacement(f), {expected, before.q, before.s});
        break;
    }
    case Op::SetOrientation: {
        // The probe's position does not affect its orientation, so zero will do.
        const Quaternion expected = WorldOf(ref, Vec3(), q).q;
        f.SetOrientation(ref, q);
        ExpectPlacement(WorldPlacement(f), {before.p, expected, before.s});
        break;
    }
    case Op::GetOrientation: {
        Quaternion out;
        ExpectSameRotation(WorldOf(ref, Vec3(), f.GetOrientation(out, ref)).q, before.q);
        break;
    }
    case Op::Rotate: {
        // r given in ref's axes turns the orientation relative to ref into r·orientation.
        Quaternion start, turned;
        f.GetOrientation(start, ref);
        // The product goes into the first argument, with q on the left. Swapping the factors would
        // turn about the frame's own axes instead of the reference's.
        q.Multiply(turned, start);
        const Quaternion expected = WorldOf(ref, Vec3(), turned).q;
        f.Rotate(ref, q);
        ExpectPlacement(WorldPlacement(f), {before.p, expected, before.s});
        break;
    }
    case Op::SetScale: {
        // The expected value is the reference's world scale times 0.75: 4.5 for f itself (6), 1.5
        // for the parent (2), 0.75 for the world and 0.5625 for r (0.5 * 1.5 = 0.75). Scaling
        // against itself thus multiplies the current scale.
        const float expected = WorldOf(ref, Vec3(), Quaternion(), s).s;
        f.SetScale(ref, s);
        ExpectPlacement(WorldPlacement(f), {before.p, before.q, expected});
        break;
    }
    case Op::GetScale: {
        float out;
        // The world scale of f is 6, so the getter should give 1 against itself, 3 against the
        // parent, 6 against the world and 6 / 0.75 = 8 against r.
        EXPECT_NEAR(WorldOf(ref, Vec3(), Quaternion(), f.GetScale(out, ref)).s, before.s, kTol);
        break;
    }
    }
}

// Combines the 8 operations with the 4 references into 32 tests, with names such as
// SetPositionRelativeToWorld.
INSTANTIATE_TEST_SUITE_P(
    Table, ReferenceFrameTest,
    ::testing::Combine(::testing::Values(Op::SetPosition, Op::GetPosition, Op::Translate, Op::SetOrientation,
                                         Op::GetOrientation, Op::Rotate, Op::SetScale, Op::GetScale),
                       ::testing::Values(Ref::Self, Ref::Parent, Ref::World, Ref::Other)),
    [](const auto &info) {
        std::string name = kOpNames[int(std::get<0>(info.param))];
        name += "RelativeTo";
        name += kRefNames[int(std::get<1>(info.param))];
        return name;
    });

TEST(Frame3D, GettersOfTheWorldFrameAgainstAnotherFrame) {
    CFrame3D b = CFrame3D::CFrame3DInParent(World(), Vec3(0, 5, 0),
                                            Quaternion::FromAxisAngle(Vec3(1, 0, 0), kPi / 2), 0.5f);
    CFrame3D r =
        CFrame3D::CFrame3DInParent(&b, Vec3(1, 1, 1), Quaternion::FromAxisAngle(Vec3(0, 1, 0), -1.1f), 1.5f);
    Vec3 p;
    Quaternion q;
    float s;
    World()->GetPosition(p, &r);
    World()->GetOrientation(q, &r);
    World()->GetScale(s, &r);
    // The getters describe the world as seen from r, which is the inverse of r's placement, with a
    // scale of 1 / 0.75. Hanging a frame under r with these values must therefore lead back to the
    // identity.
    ExpectPlacement(WorldOf(&r, p, q, s), {Vec3(), Quaternion(), 1.0f});
    ExpectVec(World()->GetPosition(p, World()), Vec3(), 0);
    EXPECT_EQ(World()->GetScale(s, World()), 1.0f);
}

TEST(Frame3D, RotatingAndScalingNeverMoveTheOrigin) {
    CFrame3D a = CFrame3D::CFrame3DInParent(World(), Vec3(3, 0, 0),
                                            Quaternion::FromAxisAngle(Vec3(0, 0, 1), 1.0f), 2.0f);
    CFrame3D f = CFrame3D::CFrame3DInParent(&a, Vec3(1, 2, 3), Quaternion(), 1.0f);
    // The origin depends on the parent and on localPosition alone. A frame's own rotation and
    // scale act on what hangs below it, so none of the three calls may touch the position.
    const Vec3 before = WorldPlacement(f).p;
    f.Rotate(World(), Quaternion::FromAxisAngle(Vec3(1, 0, 0), 0.5f));
    f.SetOrientation(&a, Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.5f));
    f.SetScale(World(), 7.0f);
    ExpectVec(WorldPlacement(f).p, before);
}

// --- CFrameTransform ---

TEST(FrameTransform, Kind7OfAFrameWithItselfIsIdentity) {
    CFrame3D f = CFrame3D::CFrame3DInParent(World(), Vec3(4, 5, 6),
                                            Quaternion::FromAxisAngle(Vec3(1, 2, 3), 0.8f), 2.5f);
    CFrameTransform t;
    t.Set(&f, &f, 7);
    // A small tolerance is needed because rotating by a quaternion and back again rounds.
    ExpectVec(t.translation, Vec3(0, 0, 0), 1e-6f);
    const Matrix3 &m = t.matrix;
    const float e[9] = {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(e[i], id[i], 1e-6f);
    EXPECT_EQ(t.scale, 1.0f);
}

TEST(FrameTransform, Kind7MapsSourcePointsIntoTargetCoordinates) {
    CFrame3D target = CFrame3D::CFrame3DInParent(World(), Vec3(1, 2, 3),
                                                 Quaternion::FromAxisAngle(Vec3(0, 1, 0), 0.6f), 2.0f);
    CFrame3D source = CFrame3D::CFrame3DInParent(World(), Vec3(-3, 0, 5),
                                                 Quaternion::FromAxisAngle(Vec3(1, 0, 1), 1.4f), 3.0f);
    CFrameTransform t;
    t.Set(&target, &source, 7);
    // The scale is the source's world scale over the target's, 3 / 2.
    EXPECT_NEAR(t.scale, 1.5f, 1e-6f);
    for (const Vec3 &v : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(-2, 3, 0.5f)}) {
        // A child of the source at v is the same point expressed through the tree, and its
        // position against the target is what the transform has to reproduce.
        CFrame3D point = CFrame3D::CFrame3DInParent(&source, v, Quaternion(), 1.0f);
        Vec3 expected;
        point.GetPosition(expected, &target);
        // The scale is not applied separately here, so the matrix must already contain the factor
        // 1.5 along with the rotation. Multiplying by t.scale as well would apply it twice.
        ExpectVec(t.matrix * v + t.translation, expected);
    }
}

TEST(FrameTransform, Kind2FillsTheRotationOnly) {
    CFrame3D target = CFrame3D::CFrame3DInParent(World(), Vec3(1, 2, 3), Quaternion(), 2.0f);
    CFrame3D source = CFrame3D::CFrame3DInParent(World(), Vec3(-3, 0, 5),
                                                 Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2), 3.0f);
    CFrameTransform t;
    t.Set(&target, &source, 2);
    // The frames differ in position and scale, yet both fields keep their defaults.
    ExpectVec(t.translation, Vec3(0, 0, 0), 0);
    EXPECT_EQ(t.scale, 1.0f);
    // The unit vector keeps its length, so the matrix of this kind holds no scale, unlike that of
    // kind 7.
    ExpectVec(t.matrix * Vec3(1, 0, 0), Vec3(0, 1, 0), 1e-6f);
}

TEST(FrameTransform, OtherKindsLeaveTheDefault) {
    CFrame3D target = CFrame3D::CFrame3DInParent(World(), Vec3(1, 2, 3), Quaternion(), 2.0f);
    CFrame3D source = CFrame3D::CFrame3DInParent(World(), Vec3(-3, 0, 5), Quaternion(0, 1, 0, 0), 3.0f);
    CFrameTransform t;
    // Fills every part with other values first, so that the defaults checked below can only come
    // from the second call resetting them.
    t.Set(&target, &source, 7);
    t.Set(&target, &source, 3);
    ExpectVec(t.translation, Vec3(0, 0, 0), 0);
    EXPECT_EQ(t.scale, 1.0f);
    EXPECT_EQ(t.matrix.m00, 1.0f);
    EXPECT_EQ(t.matrix.m11, 1.0f);
    EXPECT_EQ(t.matrix.m01, 0.0f);
    EXPECT_EQ(source.valid, 1) << "both frames are made current";
}

} // namespace
