// Every processor form of the pipeline against the portable form on the same meshes and poses:
// codes equal away from the planes, projections within each form's estimate, and the edge
// decisions each form makes on purpose.
#include "pipeline_paths_fixture.h"
#include "scene3d/pipeline_paths.h"

#include <gtest/gtest.h>

#include <limits>

using namespace pipeline_paths_test;

namespace {

// One processor form: the feature bits that select it, the path they must lead to, and how far its
// projections may lie from the portable ones.
struct Form {
    const char *name;
    uint32_t features;
    PipelinePath path;
    double relative; // of |x - cx| for screen positions, of 1/z and depth terms
    double absolute; // pixels
};

// The tolerances follow the precision of each form's reciprocal. With 1/2048, a vertex 400 pixels
// from the view centre may be off by about 0.196 pixels, including the absolute part. Compare
// asserts that the feature bits really choose the listed path.
const Form kForms[] = {
    {"P6", 0x808000u, PipelinePath::P6, 1e-6, 1e-3},
    {"ThreeDNow", 0x80800000u, PipelinePath::K6, 1.0 / 8192.0, 1e-3},
    {"Sse", 0x2C08000u, PipelinePath::Sse, 1.0 / 2048.0, 1e-3},
};

// Rigid and Deformed place the whole mesh with one frame; PerFrame moves runs of vertices with the
// frames in the list.
enum class Mode { Rigid, Deformed, PerFrame };

// One pipeline object serves the portable run and the processor run, so a result that is needed
// later must be taken before the next run. The processor features are global and are restored
// after each test.
class PathsTest : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override {
        saved_ = gProcessorFeatures;
        SetUpView(view);
    }
    void TearDown() override { ForceProcessorFeatures(saved_); }

    // Forces the features first, since they decide which form the transform uses, and takes the
    // snapshot at once, before another run reuses the buffers. Features of 0 give the portable
    // form.
    Snapshot Run(uint32_t features, const CMeshGeometry &mesh, Mode mode, uint32_t extra = 0) {
        ForceProcessorFeatures(features);
        const uint8_t *codes;
        // The per-frame call takes the frame list in place of the single object and has the
        // deformed flag set in every case.
        if (mode == Mode::PerFrame)
            codes = pipe.TransformMeshPerFrame(view, frames, mesh, PIPE_TRANSFORM | PIPE_DEFORMED | extra);
        else
            codes = pipe.TransformMesh(view, object, mesh,
                                       PIPE_TRANSFORM | (mode == Mode::Deformed ? uint32_t(PIPE_DEFORMED) : 0u) | extra);
        return Take(pipe, mesh, codes);
    }

    // A vertex within 1e-3 of its depth from a plane may be coded either way; one behind the
    // eye may carry both side bits in the processor forms.
    bool Uncertain(const ViewSpaceVertex &v) const {
        // The margin grows with depth, as rounding does: 0.05 at a depth of 50, but never below
        // 0.001 near the eye.
        const float m = 1e-3f * std::max(1.0f, std::fabs(v.z));
        // Written as a negation so that a NaN depth also counts as uncertain.
        if (!(v.z > 0.0f))
            return true;
        return std::fabs(v.z - view.nearDist) < m || std::fabs(v.z - view.farDist) < m ||
               std::fabs(v.x - v.z * view.edgeLeft) < m || std::fabs(v.x - v.z * view.edgeRight) < m ||
               std::fabs(v.y - v.z * view.edgeTop) < m || std::fabs(v.y - v.z * view.edgeBottom) < m;
    }

    // Runs both forms on one mesh and compares only what rounding cannot change. Doubt spreads in
    // order: a vertex near a plane makes its faces unsure, and an unsure face makes the used bits
    // of its three vertices unsure.
    void Compare(const Form &form, const CMeshGeometry &mesh, Mode mode, const std::string &where) {
        const Snapshot ref = Run(0, mesh, mode);
        // The portable view-space records exist only where the portable step wrote them.
        const Snapshot got = Run(form.features, mesh, mode);
        // The path must be read after the processor run, because the portable run before it used
        // the same pipeline. A wrong path would make the comparison meaningless, so this check is
        // fatal.
        ASSERT_EQ(pipe.Path(), form.path);
        // A plane bit in clipAnd means that all vertices lie outside that one plane. There is
        // nothing to compare per vertex or per face for such a mesh.
        if ((ref.clipAnd & CLIP_PLANES) || (got.clipAnd & CLIP_PLANES)) {
            // Rejected by one form: the box was decisive in both.
            EXPECT_EQ(ref.clipAnd & CLIP_PLANES, got.clipAnd & CLIP_PLANES) << where;
            return;
        }
        const uint32_t nv = mesh.vertexCount, nf = mesh.faceCount;
        // With no plane bit on any vertex all of them count as sure, and the view-space records,
        // which may not have been written, are not used to judge them.
        const bool wholeInside = ref.clipOr == 0;
        std::vector<bool> vertexSure(nv, true), faceSure(nf, true);
        if (!wholeInside)
            for (uint32_t i = 0; i < nv; ++i)
                vertexSure[i] = !Uncertain(ref.view[i]);
        for (uint32_t f = 0; f < nf; ++f) {
            const uint16_t *t = &mesh.indices[3 * f];
            bool sure = true;
            for (int k = 0; k < 3; ++k)
                sure = sure && vertexSure[t[k]];
            // A rigid face is culled by the side of its plane on which the eye lies. Within 1e-4
            // of the plane the forms may disagree on the sign.
            if (mode == Mode::Rigid) {
                const DbPlane &p = mesh.facePlanes[f];
                sure = sure && std::fabs(Vec3::Dot(p.normal, ref.eye) - p.distance) > 1e-4f;
            } else {
                // A deformed face is judged in view space, where the eye is the origin. The test
                // is relative: the sine of the angle between the face and the line of sight must
                // exceed 0.001. A face with no area has a zero normal, fails the strict comparison
                // and is left unsure.
                const ViewSpaceVertex &a = ref.view[t[0]], &b = ref.view[t[1]], &c = ref.view[t[2]];
                const Vec3 p0(a.x, a.y, a.z);
                const Vec3 n = CrossOf(Vec3(b.x, b.y, b.z) - p0, Vec3(c.x, c.y, c.z) - p0);
                sure = sure && std::fabs(Vec3::Dot(n, p0)) >
                                   1e-3f * std::sqrt(n.LengthSquared()) * std::sqrt(p0.LengthSquared());
            }
            faceSure[f] = sure;
            if (sure) {
                // Bit 0x80 of the face code is masked out; the forms need not agree on it.
                EXPECT_EQ(ref.faceCodes[f] & 0x7F, got.faceCodes[f] & 0x7F) << where << " face " << f;
            }
        }
        // Starts from the sure vertices and drops those of unsure faces: if one form keeps such a
        // face and the other culls it, its corners may be marked as used in one form only.
        std::vector<bool> usedSure(vertexSure);
        for (uint32_t f = 0; f < nf; ++f)
            if (!faceSure[f])
                for (int k = 0; k < 3; ++k)
                    usedSure[mesh.indices[3 * f + k]] = false;
        for (uint32_t i = 0; i < nv; ++i) {
            if (vertexSure[i]) {
                EXPECT_EQ(ref.vertexCodes[i] & CLIP_PLANES, got.vertexCodes[i] & CLIP_PLANES)
                    << where << " v" << i;
            }
            if (usedSure[i]) {
                EXPECT_EQ(ref.vertexCodes[i] & CLIP_USED, got.vertexCodes[i] & CLIP_USED)
                    << where << " v" << i;
            }
            // Projections are compared only if both codes have bit 0x80 set and bit 0x10 clear;
            // for other vertices a form may leave the projected record unwritten.
            const bool both = (ref.vertexCodes[i] & 0x90) == 0x80 && (got.vertexCodes[i] & 0x90) == 0x80;
            if (!both)
                continue;
            const ProjectedVertex &r = ref.projected[i], &g = got.projected[i];
            // An error in 1/z scales the distance from the view centre, not the whole coordinate,
            // so the tolerance is measured from there. At the centre only the absolute part is
            // left.
            EXPECT_NEAR(g.sx, r.sx, form.relative * std::fabs(r.sx - view.centreX) + form.absolute)
                << where << i;
            EXPECT_NEAR(g.sy, r.sy, form.relative * std::fabs(r.sy - view.centreY) + form.absolute)
                << where << i;
            // Twice the relative bound is allowed for w itself, plus a small floor for values near
            // 0.
            EXPECT_NEAR(g.w, r.w, 2.0 * form.relative * std::fabs(r.w) + 1e-9) << where << i;
            // The error of w reaches the depth multiplied by depthB; the other two terms cover
            // float rounding.
            EXPECT_NEAR(g.depth, r.depth,
                        2.0 * form.relative * std::fabs(view.depthB * r.w) + 1e-6 * std::fabs(r.depth) + 1e-7)
                << where << i;
        }
    }

    uint32_t saved_ = 0;
    CCameraView view;
    CFrame3D object;
    CMeshFrameList list;
    // Another name for the list inside the frame list object, so the frames a test adds here are
    // the ones Run passes to the per-frame transform.
    std::list<CNamedFrame> &frames = list.frames;
    CGeometryPipeline pipe{2048, 4096, 0};
};

TEST_P(PathsTest, AgreesWithThePortableFormOnEveryMeshAndPose) {
    const Form &form = GetParam();
    const CMeshGeometry cube = WithBlocks(MakeCube()), sphere = MakeSphere(50, 40), five = MakeFive();
    // Fatal, because the checks below are meant to run on a mesh of 50 x 40 vertices.
    ASSERT_EQ(sphere.vertexCount, 2000u);
    const std::vector<Pose> poses = MakePoses(50, 51);
    for (size_t k = 0; k < poses.size(); ++k) {
        Place(object, poses[k]);
        for (Mode mode : {Mode::Rigid, Mode::Deformed}) {
            // The text names form, pose, mode and mesh, since one test makes many comparisons and
            // a failure would otherwise not show which one it was.
            const std::string where = std::string(form.name) + " pose " + std::to_string(k) +
                                      (mode == Mode::Rigid ? " rigid" : " deformed");
            Compare(form, cube, mode, where + " cube");
            Compare(form, sphere, mode, where + " sphere");
            Compare(form, five, mode, where + " five");
        }
    }
}

TEST_P(PathsTest, PerFrameRunsAgreeWithThePortableForm) {
    const Form &form = GetParam();
    const CMeshGeometry strip = MakeStrip();
    // The strip needs one frame per run of vertices, including the empty run, so three are added
    // before any transform.
    for (int k = 0; k < 3; ++k)
        frames.emplace_back();
    const std::vector<Pose> poses = MakePoses(60, 7);
    // Poses are used three at a time, one per frame; the bound skips a remainder of fewer than
    // three.
    for (size_t k = 0; k + 3 <= poses.size(); k += 3) {
        auto it = frames.begin();
        for (int j = 0; j < 3; ++j, ++it)
            Place(it->frame, poses[k + j]);
        Compare(form, strip, Mode::PerFrame, std::string(form.name) + " strip " + std::to_string(k));
        // The view-space records themselves: exact arithmetic but for the camera-scale estimate.
        const Snapshot ref = Run(0, strip, Mode::PerFrame), got = Run(form.features, strip, Mode::PerFrame);
        // Only the SSE form has an estimate coarse enough to show up in the view-space records;
        // the others must match to 1e-5.
        const double tolerance = form.path == PipelinePath::Sse ? 1.0 / 2048.0 : 1e-5;
        for (uint32_t i = 0; i < strip.vertexCount; ++i) {
            // The largest coordinate sets the scale for all three, with a floor of 1 so that a
            // vertex near the origin does not get a tolerance close to 0.
            const float scale = std::max(
                {1.0f, std::fabs(ref.view[i].x), std::fabs(ref.view[i].y), std::fabs(ref.view[i].z)});
            EXPECT_NEAR(got.view[i].x, ref.view[i].x, tolerance * scale) << i;
            EXPECT_NEAR(got.view[i].y, ref.view[i].y, tolerance * scale) << i;
            EXPECT_NEAR(got.view[i].z, ref.view[i].z, tolerance * scale) << i;
        }
    }
}

TEST_P(PathsTest, ARunOfLengthZeroChangesNothing) {
    const Form &form = GetParam();
    CMeshGeometry strip = MakeStrip();
    for (int k = 0; k < 3; ++k)
        frames.emplace_back();
    const std::vector<Pose> poses = MakePoses(3, 11, 5.0f);
    auto it = frames.begin();
    for (int j = 0; j < 3; ++j, ++it)
        Place(it->frame, poses[j]);
    // Must run before the middle frame is erased below.
    const Snapshot withEmpty = Run(form.features, strip, Mode::PerFrame);
    // The same frames without the empty run's frame.
    frames.erase(std::next(frames.begin()));
    // The counts are rebuilt as 3 and 5 to match the two frames left, so each vertex is still
    // moved by the same frame as before.
    strip.boneVertexCounts.AssignZero(0);
    for (uint16_t n : {3, 5})
        strip.boneVertexCounts.PushBack(n);
    const Snapshot without = Run(form.features, strip, Mode::PerFrame);
    // Both runs use the same form on the same numbers, so the results must be equal exactly, with
    // no tolerance.
    EXPECT_EQ(withEmpty.vertexCodes, without.vertexCodes);
    EXPECT_EQ(withEmpty.faceCodes, without.faceCodes);
    EXPECT_EQ(withEmpty.clipAnd, without.clipAnd);
    EXPECT_EQ(withEmpty.clipOr, without.clipOr);
    for (uint32_t i = 0; i < strip.vertexCount; ++i)
        EXPECT_EQ(withEmpty.view[i].z, without.view[i].z) << i;
}

// The unit normals of the deformed vertex-normal step. Every face holding a used vertex reaches
// its slot in every form, so the slot must be the exact unit sum of those faces' unit normals,
// within the form's reciprocal square root (the 3DNow! estimate holds 15 bits, the table 12, the
// SSE estimate 11).
TEST_P(PathsTest, VertexNormalsOfUsedVerticesAreUnitSumsOfTheirFaces) {
    const Form &form = GetParam();
    const CMeshGeometry sphere = MakeSphere(50, 40);
    const std::vector<Pose> poses = MakePoses(10, 3);
    const double tolerance = form.path == PipelinePath::K6 ? 1.0 / 16384.0 + 1e-6 : 1.0 / 1024.0;
    for (const Pose &pose : poses) {
        Place(object, pose);
        // The deformed run leaves the face normals and vertex codes in the pipeline, and the
        // vertex-normal step called next builds on them. The snapshot itself is not needed.
        Run(form.features, sphere, Mode::Deformed);
        // The table is indexed by the path's enum value, so its entries must stay in the order of
        // PipelinePath.
        gPipelinePathForms[int(form.path)].computeVertexNormals(pipe, sphere);
        std::vector<double> sum(3 * sphere.vertexCount, 0.0);
        for (uint32_t f = 0; f < sphere.faceCount; ++f) {
            const FaceNormal &n = pipe.faceNormals[f];
            // Dividing by the length gives every face the same weight whatever its area. The sums
            // are in double, so their own rounding is far below the tolerance.
            const double length = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
            for (int k = 0; k < 3; ++k) {
                const uint16_t v = sphere.indices[3 * f + k];
                sum[3 * v] += n.x / length;
                sum[3 * v + 1] += n.y / length;
                sum[3 * v + 2] += n.z / length;
            }
        }
        for (uint32_t i = 0; i < sphere.vertexCount; ++i) {
            // Only slots of used vertices are sure to have received all their faces, so the others
            // are skipped.
            if (!(pipe.vertexCodes[i] & CLIP_USED))
                continue;
            const double length = std::sqrt(sum[3 * i] * sum[3 * i] + sum[3 * i + 1] * sum[3 * i + 1] +
                                            sum[3 * i + 2] * sum[3 * i + 2]);
            EXPECT_NE(pipe.lightingNormals[i].used, 0u);
            EXPECT_NEAR(pipe.lightingNormals[i].x, sum[3 * i] / length, tolerance) << i;
            EXPECT_NEAR(pipe.lightingNormals[i].y, sum[3 * i + 1] / length, tolerance) << i;
            EXPECT_NEAR(pipe.lightingNormals[i].z, sum[3 * i + 2] / length, tolerance) << i;
        }
    }
}

// A mesh wholly inside the view: the face and projection steps are done by the vertex step, the
// view-space records stay as they were, and only used vertices (or, in the rigid SSE form, the
// groups of four holding one) get projected records.
TEST_P(PathsTest, AMeshWhollyInsideIsTransformedAndProjectedInOnePass) {
    // Vertices 0 to 2 make the only face; the other six are loose points inside the view that no
    // face uses.
    const Form &form = GetParam();
    std::vector<Vec3> p = {{-1, -1, 10}, {1, -1, 10}, {0, 1, 10},   {0, 0, 11}, {5, 5, 12},
                           {-5, 5, 12},  {5, -5, 12}, {-5, -5, 12}, {0, 2, 12}};
    CMeshGeometry mesh = WithBlocks(MakeMesh(p, {FacingOrigin(p, {0, 1, 2})}));
    ForceProcessorFeatures(form.features);
    // NaN marks a record as untouched: any real result written over it can be recognised without
    // knowing its value.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (ViewSpaceVertex &v : pipe.viewVertices)
        v = ViewSpaceVertex{nan, nan, nan, nan};
    for (ProjectedVertex &v : pipe.projectedVertices)
        v = ProjectedVertex{nan, nan, nan, nan};
    TransformCacheFlags = 0;
    uint32_t flags = PIPE_TRANSFORM;
    // Called straight from the table, so only the form's own vertex step runs. It reports through
    // the flags that the face and projection steps are already done.
    gPipelinePathForms[int(form.path)].transformRigid(pipe, view, object, mesh, flags);
    EXPECT_EQ(flags, PIPE_TRANSFORM | PIPE_FACES_DONE | PIPE_PROJECTION_DONE);
    EXPECT_EQ(pipe.clipOr, 0u);
    EXPECT_EQ(pipe.clipAnd, 0u);
    EXPECT_EQ(pipe.faceCodes[0], 0);
    for (uint32_t i = 0; i < mesh.vertexCount; ++i) {
        EXPECT_TRUE(std::isnan(pipe.viewVertices[i].z)) << i;
        EXPECT_EQ(pipe.vertexCodes[i], i < 3 ? CLIP_USED : 0) << i;
        const bool projected = !std::isnan(pipe.projectedVertices[i].w);
        // The SSE form projects groups of four: vertex 3 shares a group with the face's corners
        // and is written too, while vertices 4 to 8 are in groups without a used vertex.
        const bool expected = form.path == PipelinePath::Sse ? i < 4 : i < 3;
        EXPECT_EQ(projected, expected) << i;
    }
    // Vertex 2 is (0, 1, 10), so y/z is 0.1; at a scale of 400 that is 40 pixels from the centre
    // line at 300.
    EXPECT_NEAR(pipe.projectedVertices[2].sy, 300.0f + 40.0f, 0.5);
}

// Vertex count not a multiple of 8, face count not of 4: the filler lanes change neither the
// mesh's codes nor the faces beyond the count.
TEST_P(PathsTest, FillerLanesRepeatRealVerticesAndKeepExtraFacesCulled) {
    const Form &form = GetParam();
    CMeshGeometry five = MakeFive();
    object.SetPosition(CFrame3D::WorldFrame(), Vec3(0.5f, 0, 1.2f)); // across the near and right planes
    // Fills the first face codes with a value that is not the culled code, so the slot past the
    // last face cannot pass the final check by chance.
    std::memset(pipe.faceCodes.Data(), 0x11, 8);
    const Snapshot ref = Run(0, five, Mode::Rigid);
    // The processor run comes last because the final check reads the pipeline itself, not a
    // snapshot.
    const Snapshot got = Run(form.features, five, Mode::Rigid);
    EXPECT_EQ(got.clipAnd, ref.clipAnd);
    EXPECT_EQ(got.clipOr, ref.clipOr);
    // Makes sure the pose really crosses a plane; with a mesh wholly inside, equal codes would
    // prove little.
    EXPECT_NE(got.clipOr, 0u);
    if (form.path == PipelinePath::Sse) {
        // The mesh has three faces and this form codes four at a time, so index 3 is the filler
        // lane, which must be culled or it would count as a real face.
        EXPECT_EQ(pipe.faceCodes[3], CLIP_CULLED);
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, PathsTest, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form> &info) {
                             // The form's name becomes the test's suffix, so it may hold only
                             // letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
