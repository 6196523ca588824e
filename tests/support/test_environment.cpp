// Points the asset root at the source tree's content before any test runs, so a build
// folder outside the tree still finds it. An explicit KNOCKHAUL_ASSETS wins.

#include <cstdlib>

namespace {

const bool kAssetsNamed = [] {
    return setenv("KNOCKHAUL_ASSETS", KNOCKHAUL_TEST_ASSETS, /*overwrite=*/0) == 0;
}();

}  // namespace
