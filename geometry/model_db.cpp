/*
 * Empties a content's maps for reuse and tells skeleton bones from other nodes.
 */
#include "geometry/model_db.h"

void CModelDbContent::Clear() {
    lights.clear();
    cameras.clear();
    animTracks.clear();
    materials.clear();
    nodes.clear();
    meshes.clear();
    infoStrings.clear();
}

bool IsSkeletonNode(const DbNode &node) {
    return node.kind == 1 || node.typeName == "skeleton";
}
