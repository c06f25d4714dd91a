// .db model: read from memory, every track converted and sampled across its length; then the
// same file built into a model instance (meshes, materials with their textures, frame trees and
// the default animation) and loaded again as a skeletal animation.
#include "fuzz/fuzz_support.h"
#include "geometry/anim_track.h"
#include "geometry/mesh_object.h"
#include "geometry/model_db_reader.h"
#include "geometry/model_lib.h"
#include "platform/display_format.h"

namespace {

void SampleEveryTrack(const CModelDbContent &content) {
    for (const auto &[name, stored] : content.animTracks) {
        CAnimTrack track;
        CAnimTrack::FromChannel(stored, track);
        CFrame3D frame;
        const float length = static_cast<float>(track.length);
        for (float t : {-1.0f, 0.0f, 0.5f, length / 3, length / 2, length - 1, length, length + 7})
            SampleTrack(track, t, frame, 0);
        SampleTrack(track, 1.0f, frame, kSampleRotation);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::PutFile("Props/model.db", data, size);
    fuzz::Guarded([&] {
        CModelDbContent content;
        LoadModelDatabase(data, size, content, "model.db");
        SampleEveryTrack(content);
    });
    fuzz::Guarded([&] {
        // The software back-end loads the materials' textures (missing ones get the stand-in).
        Software3D = 1;
        CModelLib lib("model", 5, "Props\\", 0);
        {
            CStaticMeshObject object("model", 5, 100, &lib, 0, 0, 1, 0, 1, 0);
            object.LoadModel("Props\\", nullptr, nullptr);
        }
        uint32_t length = 0;
        lib.LoadAnimation("walk", "model", 1, length, true);
    });
    return 0;
}
