/*
 * Checks the rotation matrix built from a viewing direction and an up vector, reading it back
 * column by column: the second column is the normalised up, the first is perpendicular to it, and
 * the third completes the basis.
 */
#include "geometry/basis.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Vec3 Column(const Matrix3 &m, int c) {
    if (c == 0)
        return Vec3(m.m00, m.m10, m.m20);
    if (c == 1)
        return Vec3(m.m01, m.m11, m.m21);
    return Vec3(m.m02, m.m12, m.m22);
}

void ExpectNear(const Vec3 &a, const Vec3 &b) {
    EXPECT_NEAR(a.x, b.x, 1e-6f);
    EXPECT_NEAR(a.y, b.y, 1e-6f);
    EXPECT_NEAR(a.z, b.z, 1e-6f);
}

// Here f x u = (4, 0, -3) with length 5. The third column is f without its vertical part, (3, 0,
// 4) / 5.
TEST(BuildBasisFromDirection, DownwardUpGivesTheHorizontalDirectionAsThirdColumn) {
    Matrix3 m;
    BuildBasisFromDirection(m, Vec3(3.0f, -5.0f, 4.0f), Vec3(0.0f, -1.0f, 0.0f));
    ExpectNear(Column(m, 0), Vec3(0.8f, 0.0f, -0.6f)); // normalised (f x u)
    ExpectNear(Column(m, 1), Vec3(0.0f, -1.0f, 0.0f));
    ExpectNear(Column(m, 2), Vec3(0.6f, 0.0f, 0.8f));
}

TEST(BuildBasisFromDirection, UpIsNormalisedAndColumnsAreOrthonormal) {
    Matrix3 m;
    BuildBasisFromDirection(m, Vec3(1.0f, 2.0f, -3.0f), Vec3(0.0f, 0.0f, 7.0f));
    ExpectNear(Column(m, 1), Vec3(0.0f, 0.0f, 1.0f));
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(Vec3::Dot(Column(m, a), Column(m, a)), 1.0f, 1e-6f);
        for (int b = a + 1; b < 3; ++b)
            EXPECT_NEAR(Vec3::Dot(Column(m, a), Column(m, b)), 0.0f, 1e-6f);
    }
}

// Direction and up are parallel, so f x u is zero and cannot be normalised; the first column must
// still be a unit vector perpendicular to up.
TEST(BuildBasisFromDirection, DirectionAlongUpStillGivesAFiniteBasis) {
    Matrix3 m;
    BuildBasisFromDirection(m, Vec3(0.0f, -2.0f, 0.0f), Vec3(0.0f, -1.0f, 0.0f));
    for (int c = 0; c < 3; ++c) {
        Vec3 v = Column(m, c);
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(Vec3::Dot(v, v), 1.0f, 1e-6f);
    }
    EXPECT_NEAR(Vec3::Dot(Column(m, 0), Column(m, 1)), 0.0f, 1e-6f);
}

} // namespace
