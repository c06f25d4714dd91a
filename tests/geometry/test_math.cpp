/*
 * Pins down the conventions of the vector, quaternion, matrix and colour types and of the
 * table-based square roots. Exact comparison is used where a result must follow one stated
 * formula, and a tolerance where two routes to the same value round differently. Quaternions are
 * written x, y, z, w and matrices row by row, so the columns of a matrix are the images of the
 * local axes. Degenerate input, such as a zero axis, parallel vectors or NaN, has an expected
 * result as well.
 */
#include "geometry/fast_sqrt.h"
#include "geometry/math3d.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A tolerance of 0 switches to exact equality, which still treats -0 and 0 as equal, so the
// expected values need not state the sign of a zero.
void ExpectQuat(const Quaternion &q, float x, float y, float z, float w, float tol = 0.0f) {
    if (tol == 0.0f) {
        EXPECT_EQ(q.x, x);
        EXPECT_EQ(q.y, y);
        EXPECT_EQ(q.z, z);
        EXPECT_EQ(q.w, w);
    } else {
        EXPECT_NEAR(q.x, x, tol);
        EXPECT_NEAR(q.y, y, tol);
        EXPECT_NEAR(q.z, z, tol);
        EXPECT_NEAR(q.w, w, tol);
    }
}

void ExpectVec(const Vec3 &v, float x, float y, float z, float tol) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void ExpectMatrixNear(const Matrix3 &a, const Matrix3 &b, float tol) {
    const float ea[9] = {a.m00, a.m01, a.m02, a.m10, a.m11, a.m12, a.m20, a.m21, a.m22};
    const float eb[9] = {b.m00, b.m01, b.m02, b.m10, b.m11, b.m12, b.m20, b.m21, b.m22};
    // The message gives row and column as two digits: i = 5 prints "entry 12", row 1, column 2.
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(ea[i], eb[i], tol) << "entry " << i / 3 << i % 3;
}

// --- Quaternion::FromAxisAngle ---

struct AxisAngleCase {
    // Becomes part of the GoogleTest case name, so it has to be unique within the suite and made
    // of letters and digits only.
    const char *name;
    Vec3 axis;
    float angle;
    Quaternion expected;
};

class FromAxisAngleTest : public ::testing::TestWithParam<AxisAngleCase> {};

TEST_P(FromAxisAngleTest, GivesTheStatedQuaternion) {
    const auto &c = GetParam();
    const Quaternion e = c.expected;
    ExpectQuat(Quaternion::FromAxisAngle(c.axis, c.angle), e.x, e.y, e.z, e.w);
}

// Very short axes give the identity instead of being divided by their length; the diagonal one is
// about 8.5e-8 long. In the long-axis case w is written as a cosine because half of the float kPi
// is not exactly a right angle, so the cosine is tiny but not zero, and the comparison is exact.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromAxisAngleTest,
    ::testing::Values(AxisAngleCase{"ZeroAxisIsIdentity", Vec3(0, 0, 0), 1.3f, Quaternion(0, 0, 0, 1)},
                      AxisAngleCase{"TinyAxisIsIdentity", Vec3(1e-8f, 0, 0), kPi, Quaternion(0, 0, 0, 1)},
                      AxisAngleCase{"TinyAxisAnyDirectionIsIdentity", Vec3(0, -6e-8f, 6e-8f), 2.0f,
                                    Quaternion(0, 0, 0, 1)},
                      AxisAngleCase{"LongAxisIsDividedByItsLength", Vec3(0, 0, 2), kPi,
                                    Quaternion(0, 0, 1, std::cos(kPi * 0.5f))},
                      AxisAngleCase{"ZeroAngleIsIdentity", Vec3(3, 4, 0), 0.0f, Quaternion(0, 0, 0, 1)}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Quaternion, QuarterTurnAboutZTakesXToY) {
    // Right-handed, acting on column vectors.
    const Quaternion q = Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2);
    // The opposite handedness would give (0, -1, 0) here.
    ExpectVec(Quaternion::Rotate(q, Vec3(1, 0, 0)), 0, 1, 0, 1e-6f);
    ExpectVec(Quaternion::RotateInverse(q, Vec3(0, 1, 0)), 1, 0, 0, 1e-6f);
}

TEST(Quaternion, ProductBThenAIsRotationAFollowedByB) {
    const Quaternion a = Quaternion::FromAxisAngle(Vec3(1, 2, 3), 0.7f);
    const Quaternion b = Quaternion::FromAxisAngle(Vec3(-2, 0.5f, 1), 1.9f);
    const Vec3 v(0.3f, -1.2f, 2.5f);
    Quaternion ba;
    // The argument on the right is applied first. The two axes differ, so swapping the operands
    // would give another rotation and fail the check.
    b.Multiply(ba, a);
    const Vec3 expected = Quaternion::Rotate(b, Quaternion::Rotate(a, v));
    ExpectVec(Quaternion::Rotate(ba, v), expected.x, expected.y, expected.z, 1e-5f);
}

TEST(Quaternion, MultiplyFollowsTheHamiltonProduct) {
    // i·j = k, j·i = −k
    const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0);
    Quaternion out;
    ExpectQuat(i.Multiply(out, j), 0, 0, 1, 0);
    ExpectQuat(j.Multiply(out, i), 0, 0, -1, 0);
    const Quaternion a(1, 2, 3, 4), b(5, 6, 7, 8);
    // Worked out for x: 4*5 + 1*8 + 2*7 - 3*6 = 24. For w: 4*8 - 1*5 - 2*6 - 3*7 = -6.
    ExpectQuat(a.Multiply(out, b), 24, 48, 48, -6);
}

TEST(Quaternion, MultiplyMayWriteIntoItsOwnOperand) {
    Quaternion a(1, 2, 3, 4);
    const Quaternion b(5, 6, 7, 8);
    // The output is also the left operand, so all four components must be computed before the
    // first is stored. Writing x = 24 early would spoil the terms of y, z and w that still need
    // the old x of 1.
    a.Multiply(a, b);
    ExpectQuat(a, 24, 48, 48, -6);
}

TEST(Quaternion, ConjugateMulExpressesRhsRelativeToThis) {
    const Quaternion a = Quaternion::FromAxisAngle(Vec3(0, 1, 1), 0.8f);
    const Quaternion x = Quaternion::FromAxisAngle(Vec3(1, -1, 0), 1.1f);
    Quaternion ax, back;
    a.Multiply(ax, x);
    // For a unit quaternion the conjugate is the inverse, so conj(a) * (a * x) gives back x
    // itself, with the same sign and not just the same rotation.
    a.ConjugateMul(back, ax);
    ExpectQuat(back, x.x, x.y, x.z, x.w, 1e-6f);
}

TEST(Quaternion, RotateAgreesWithItsMatrix) {
    const Quaternion q = Quaternion::FromAxisAngle(Vec3(0.2f, -0.7f, 0.4f), 2.3f);
    const Vec3 v(1.5f, -0.5f, 4.0f);
    const Vec3 m = Matrix3::FromQuaternion(q) * v;
    ExpectVec(Quaternion::Rotate(q, v), m.x, m.y, m.z, 1e-5f);
}

// --- FromMatrix ---

struct FromMatrixCase {
    const char *name;
    Matrix3 m;
    Quaternion expected;
};

class FromMatrixTest : public ::testing::TestWithParam<FromMatrixCase> {};

TEST_P(FromMatrixTest, TakesTheStatedBranch) {
    const Quaternion e = GetParam().expected;
    ExpectQuat(Quaternion::FromMatrix(GetParam().m), e.x, e.y, e.z, e.w);
}

// Each half turn has trace 1 - 1 - 1 = -1 and w = 0, so w cannot serve as the divisor and the
// largest diagonal entry decides which component is found first. In the tie case x is half the
// root of 1 + 0 - 0 + 1 = 2, and y is the off-diagonal sum 2 times 0.5 / sqrt(2); both are about
// 0.7071.
INSTANTIATE_TEST_SUITE_P(
    Cases, FromMatrixTest,
    ::testing::Values(
        FromMatrixCase{"IdentityTakesTheTrace", Matrix3(), Quaternion(0, 0, 0, 1)},
        FromMatrixCase{"HalfTurnAboutX", Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1), Quaternion(1, 0, 0, 0)},
        FromMatrixCase{"HalfTurnAboutY", Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1), Quaternion(0, 1, 0, 0)},
        FromMatrixCase{"HalfTurnAboutZ", Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), Quaternion(0, 0, 1, 0)},
        // equal diagonal entries keep the lower index: x is chosen, not y
        FromMatrixCase{"TieKeepsLowerIndex", Matrix3(0, 1, 0, 1, 0, 0, 0, 0, -1),
                       Quaternion(std::sqrt(2.0f) * 0.5f, 2.0f * (0.5f / std::sqrt(2.0f)), 0, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

class FromMatrixRoundTripTest : public ::testing::TestWithParam<Quaternion> {};

TEST_P(FromMatrixRoundTripTest, RecoversTheRotation) {
    const Quaternion q = GetParam();
    const Quaternion r = Quaternion::FromMatrix(Matrix3::FromQuaternion(q));
    // q and −q are the same rotation
    const float sign = (r.x * q.x + r.y * q.y + r.z * q.z + r.w * q.w) < 0 ? -1.0f : 1.0f;
    ExpectQuat(r, sign * q.x, sign * q.y, sign * q.z, sign * q.w, 1e-6f);
}

// The trace is 1 + 2 cos(angle): about 2.76 at 0.5 radians, but about -0.98 at 3 radians. The last
// three therefore depend on the largest diagonal entry, which follows the dominant axis component:
// x, then y, then z.
INSTANTIATE_TEST_SUITE_P(EveryBranch, FromMatrixRoundTripTest,
                         ::testing::Values(Quaternion::FromAxisAngle(Vec3(1, 2, 3), 0.5f),
                                           Quaternion::FromAxisAngle(Vec3(1, 0.1f, 0.2f), 3.0f),
                                           Quaternion::FromAxisAngle(Vec3(0.1f, 1, -0.2f), 3.0f),
                                           Quaternion::FromAxisAngle(Vec3(0.2f, 0.1f, -1), 3.0f)));

// --- Slerp ---

TEST(Slerp, OfAQuaternionAndItsNegationGivesTheQuaternion) {
    const Quaternion q = Quaternion::FromAxisAngle(Vec3(0.3f, -0.4f, 0.8f), 1.2f);
    const Quaternion nq(-q.x, -q.y, -q.z, -q.w);
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
        Quaternion out;
        // The dot product here is -1. Without negating one input the angle between them would be a
        // half turn, whose sine is zero, and the usual sine weights would divide by it. After the
        // negation both ends are the same quaternion and every t must return it.
        Quaternion::Slerp(out, q, nq, t);
        EXPECT_FLOAT_EQ(out.x, q.x) << t;
        EXPECT_FLOAT_EQ(out.y, q.y) << t;
        EXPECT_FLOAT_EQ(out.z, q.z) << t;
        EXPECT_FLOAT_EQ(out.w, q.w) << t;
    }
}

TEST(Slerp, EndsAreTheInputsAndTheShortArcNegatesB) {
    const Quaternion a = Quaternion::FromAxisAngle(Vec3(0, 0, 1), 0.2f);
    const Quaternion b = Quaternion::FromAxisAngle(Vec3(0, 1, 0), 1.0f);
    const Quaternion nb(-b.x, -b.y, -b.z, -b.w);
    Quaternion out;
    ExpectQuat(Quaternion::Slerp(out, a, b, 0.0f), a.x, a.y, a.z, a.w, 1e-6f);
    ExpectQuat(Quaternion::Slerp(out, a, b, 1.0f), b.x, b.y, b.z, b.w, 1e-6f);
    // The dot product of a and b is cos(0.1) * cos(0.5), about 0.87, so with nb it is negative.
    // Slerp flips nb first, and even at t = 1 the result is b and not the quaternion passed in.
    ExpectQuat(Quaternion::Slerp(out, a, nb, 1.0f), b.x, b.y, b.z, b.w, 1e-6f);
}

TEST(Slerp, HalfwayIsHalfTheAngle) {
    const Quaternion a;
    const Quaternion b = Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 2);
    // Quaternions hold half angles: the 45 degree result has z = sin(22.5 degrees), about 0.383,
    // and w about 0.924.
    const Quaternion e = Quaternion::FromAxisAngle(Vec3(0, 0, 1), kPi / 4);
    Quaternion out;
    ExpectQuat(Quaternion::Slerp(out, a, b, 0.5f), e.x, e.y, e.z, e.w, 1e-6f);
}

// --- Matrix3 ---

TEST(Matrix3, DefaultIsIdentity) {
    ExpectMatrixNear(Matrix3(), Matrix3(1, 0, 0, 0, 1, 0, 0, 0, 1), 0.0f);
}

TEST(Matrix3, LookRotationWithUpAlongTheDirectionTurnsTheUpVector) {
    // Direction and up are parallel, so their cross product is zero and gives no side axis. A
    // substitute is needed to get a proper rotation: here the first column crossed with the second
    // gives the third, the direction.
    const Matrix3 m = Matrix3::LookRotation(Vec3(0, 1, 0), Vec3(0, 1, 0));
    // columns (0, 0, −1), (−1, 0, 0), (0, 1, 0)
    ExpectMatrixNear(m, Matrix3(0, -1, 0, 0, 0, 1, -1, 0, 0), 0.0f);
}

TEST(Matrix3, LookRotationAlongZWithDownwardYTurnsXAndY) {
    // The second argument ends up opposite to local y: the middle column is (0, -1, 0). With z
    // kept, that leaves a half turn about z, quaternion (0, 0, 1, 0). The direction's length of 5
    // must not affect the result.
    const Matrix3 m = Matrix3::LookRotation(Vec3(0, 0, 5), Vec3(0, 1, 0));
    ExpectMatrixNear(m, Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), 0.0f);
    ExpectQuat(Quaternion::LookRotation(Vec3(0, 0, 5), Vec3(0, 1, 0)), 0, 0, 1, 0);
}

TEST(Matrix3, LookRotationMapsLocalZOntoTheDirection) {
    const Vec3 dir(1, -2, 0.5f);
    const Matrix3 m = Matrix3::LookRotation(dir, Vec3(0, -1, 0));
    const Vec3 n = dir.Normalized();
    ExpectVec(m * Vec3(0, 0, 1), n.x, n.y, n.z, 1e-6f);
    // orthonormal columns
    const Vec3 c0(m.m00, m.m10, m.m20), c1(m.m01, m.m11, m.m21);
    EXPECT_NEAR(Vec3::Dot(c0, c1), 0.0f, 1e-6f);
    EXPECT_NEAR(c0.LengthSquared(), 1.0f, 1e-6f);
    EXPECT_NEAR(c1.LengthSquared(), 1.0f, 1e-6f);
}

class AxisAngleAgreementTest : public ::testing::TestWithParam<std::pair<Vec3, float>> {};

TEST_P(AxisAngleAgreementTest, MatrixOfTheQuaternionEqualsTheAxisAngleMatrix) {
    const auto [axis, angle] = GetParam();
    // The two sides reach the matrix by separate formulas. Axes such as (2, 0, 0) and (1, 2, 3)
    // are not of unit length, so the sides agree only if both divide by the length.
    ExpectMatrixNear(Matrix3::FromQuaternion(Quaternion::FromAxisAngle(axis, angle)),
                     Matrix3::FromAxisAngle(axis, angle), 2e-6f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AxisAngleAgreementTest,
                         ::testing::Values(std::pair{Vec3(0, 0, 1), 0.5f}, std::pair{Vec3(2, 0, 0), -1.0f},
                                           std::pair{Vec3(1, 2, 3), 2.0f},
                                           std::pair{Vec3(-0.3f, 0.1f, 0.9f), 3.1f}));

// --- Vec3, Vec2 ---

TEST(Vec3, ScalarFirstHelpersAndDivisionByReciprocal) {
    const Vec3 v(2, -4, 8);
    // A tolerance of 0 in ExpectVec demands equality; powers of two keep these results free of
    // rounding, even where division is done through a reciprocal.
    ExpectVec(Vec3::ScaleBy(0.5f, v), 1, -2, 4, 0);
    ExpectVec(Vec3::DivideBy(4.0f, v), 0.5f, -1, 2, 0);
    ExpectVec(v / 4.0f, 0.5f, -1, 2, 0);
    ExpectVec(v - Vec3(1, 1, 1), 1, -5, 7, 0);
    EXPECT_EQ(Vec3::Dot(v, Vec3(1, 2, 3)), 18.0f);
    Vec3 w(1, 2, 3);
    // Scale changes the vector in place and returns that same object, so calls can be chained;
    // ScaleBy leaves its argument as it was.
    EXPECT_EQ(&w.Scale(2.0f), &w);
    ExpectVec(w, 2, 4, 6, 0);
    ExpectVec(Vec3(0, 3, 4).Normalized(), 0, 0.6f, 0.8f, 1e-7f);
    const Vec2 t = (Vec2(1, 2) - Vec2(0.5f, 4)) * 2.0f + Vec2(1, 1);
    EXPECT_EQ(t.u, 2.0f);
    EXPECT_EQ(t.v, -3.0f);
}

TEST(Vec3, NormalizedOfZeroIsNotFinite) {
    // Normalized has no special result for a zero vector, so a caller that may hold one has to
    // test the length first.
    const Vec3 n = Vec3::Vec3Zero().Normalized();
    EXPECT_FALSE(std::isfinite(n.x));
}

// --- Colours ---

TEST(ColourARGB, ChannelsOutsideAByteBecome255) {
    // Values below zero also become 255, not 0: -1 gives 0xFF just as 300 does. The arguments run
    // red, green, blue, alpha, while alpha takes the top byte of the packed word.
    EXPECT_EQ(ColourARGB(300, -1, 12, 255).value, 0xFFFFFF0Cu);
    EXPECT_EQ(ColourARGB(1, 2, 3, 4).value, 0x04010203u);
}

struct FromRgbaCase {
    const char *name;
    ColourRGBA colour;
    uint32_t expected;
};

class FromRgbaTest : public ::testing::TestWithParam<FromRgbaCase> {};

TEST_P(FromRgbaTest, TruncatesAndClamps) {
    EXPECT_EQ(ColourARGB::FromRGBA(GetParam().colour).value, GetParam().expected);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, FromRgbaTest,
    ::testing::Values(
        // −25.5 truncates to −25, which is not below 256 when read as unsigned
        FromRgbaCase{"NegativeAndOverRangeBecome255", ColourRGBA(1.0f, 0.5f, -0.1f, 2.0f), 0xFFFF7FFFu},
        FromRgbaCase{"SmallNegativeTruncatesToZero", ColourRGBA(-0.003f, 0, 0, 0), 0x00000000u},
        FromRgbaCase{"JustBelowOneTruncates", ColourRGBA(0.999f, 0.0f, 0.002f, 1.0f), 0xFFFE0000u},
        FromRgbaCase{"HugeAndNotANumberBecome255", ColourRGBA(1e20f, -1e20f, kNaN, 0), 0x00FFFFFFu}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ColourARGB, EveryByteSurvivesToRgbaAndBack) {
    for (int c = 0; c < 256; ++c) {
        const ColourARGB packed(c, 255 - c, c, 255 - c);
        // FromRGBA truncates, so a channel that came back even slightly low would lose one. The
        // factor 0.003921569 lies just above 1 / 255, which keeps the product from falling short.
        EXPECT_EQ(ColourARGB::FromRGBA(packed.ToRGBA()).value, packed.value) << c;
    }
    EXPECT_EQ(ColourARGB(0, 0, 0, 255).ToRGBA().a, 255.0f * 0.003921569f);
}

TEST(ColourRGBA, ArithmeticCoversAllFourChannels) {
    const ColourRGBA c = (ColourRGBA(1, 2, 3, 4) + ColourRGBA(1, 1, 1, 1)) * 2.0f - ColourRGBA(0, 0, 0, 10);
    EXPECT_EQ(c.r, 4.0f);
    EXPECT_EQ(c.g, 6.0f);
    EXPECT_EQ(c.b, 8.0f);
    EXPECT_EQ(c.a, 0.0f);
    const ColourRGBA zero;
    EXPECT_EQ(zero.r + zero.g + zero.b + zero.a, 0.0f);
}

// --- Scale factors ---

TEST(ScaleFactor, ZeroOrNotANumberBecomesOne) {
    float out = 0;
    EXPECT_EQ(ScaleProduct(out, 2.0f, 3.0f), 6.0f);
    EXPECT_EQ(ScaleProduct(out, 0.0f, 3.0f), 1.0f);
    // Zero times infinity is NaN, which an equality test against zero alone would let through.
    EXPECT_EQ(ScaleProduct(out, 0.0f, std::numeric_limits<float>::infinity()), 1.0f);
    // The first argument is the divisor: 2 / 4 = 0.5. Hence (4, 0) is a zero quotient and (0, 0)
    // is NaN, and both become 1, the scale that changes nothing.
    EXPECT_EQ(ScaleQuotient(out, 4.0f, 2.0f), 0.5f);
    EXPECT_EQ(ScaleQuotient(out, 4.0f, 0.0f), 1.0f);
    EXPECT_EQ(ScaleQuotient(out, 0.0f, 0.0f), 1.0f);
}

// --- Fast square roots ---

TEST(FastSqrt, TableEndsHoldTheStatedValues) {
    // Entry 2048 serves the input 1. Its root has an all-zero mantissa after the implied leading
    // 1, while the inverse table holds the largest mantissa instead.
    EXPECT_EQ(FastSqrtTable[2048], 0u);
    EXPECT_EQ(FastInvSqrtTable[2048], 0xFFFFu);
    EXPECT_EQ(FastSqrt(1.0f), 1.0f);
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
    EXPECT_EQ(FastSqrt(0.0f), 0.0f);
    // Zero gives zero here, not the infinity that 1 / sqrt(0) would give.
    EXPECT_EQ(FastInvSqrt(0.0f), 0.0f);
    // 1/sqrt(1) is stored as the largest 16-bit mantissa below 1
    EXPECT_EQ(FastInvSqrt(1.0f), 1.0f - std::ldexp(1.0f, -17));
    EXPECT_EQ(FastInvSqrt(2.0f),
              std::bit_cast<float>(std::bit_cast<uint32_t>(1.0f / std::sqrt(2.0f)) & ~0x7Fu));
}

TEST(FastSqrt, OnTheTableGridResultsAreTheTrueRootCutTo16Bits) {
    // Grid values: only the 11 high mantissa bits set, over both exponent parities.
    for (int e = -20; e <= 20; ++e) {
        for (uint32_t m : {0u, 1u, 700u, 1024u, 2047u}) {
            const float x = std::ldexp(1.0f + float(m) / 2048.0f, e);
            // A float has 23 mantissa bits and the tables keep 16, so the lowest 7 are cleared
            // from the true root before comparing.
            const uint32_t cut = std::bit_cast<uint32_t>(std::sqrt(x)) & ~0x7Fu;
            EXPECT_EQ(std::bit_cast<uint32_t>(FastSqrt(x)), cut) << x;
            // Even powers of two are left out: their inverse root is itself a power of two, which
            // the table stores just below its true value, as with FastInvSqrt(1).
            if (m != 0 || (e & 1)) {
                const uint32_t inv =
                    std::bit_cast<uint32_t>(1.0f / std::sqrt(std::ldexp(1.0f + float(m) / 2048.0f, e & 1))) &
                    ~0x7Fu;
                // The input is first reduced to the range 1 to 4 by keeping only the exponent's
                // parity, and half of the removed even part is then put back negated. For e = -3
                // the parity is 1, the removed part is -4, and the result is scaled by 2 to the
                // power 2.
                const float expected = std::ldexp(std::bit_cast<float>(inv), -(e - (e & 1)) / 2);
                EXPECT_EQ(FastInvSqrt(x), expected) << x;
            }
        }
    }
}

} // namespace
