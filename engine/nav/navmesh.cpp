/*
 * Holds a non-owning pointer to the installed backend and forwards triangulation to it, giving an
 * empty result when there is none.
 */
#include "engine/nav/navmesh.h"

namespace engine {

namespace {
const NavMeshBackend* installed = nullptr;
}

NavMeshTriangulation NavMesh::CalculateTriangulation() {
    return installed ? installed->CalculateTriangulation() : NavMeshTriangulation{};
}

void NavMesh::SetBackend(const NavMeshBackend* backend) {
    installed = backend;
}

const NavMeshBackend* NavMesh::backend() {
    return installed;
}

}  // namespace engine
