// The UI's allocation-free stable sort orders as std::stable_sort does: equal keys keep
// their order, whatever the list.

#include "engine/ui/stable_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {

TEST(StableOrderTest, OrdersAsTheStandardStableSort) {
    using Item = std::pair<int, int>;  // key, place in the input
    const std::vector<std::vector<int>> keys = {
        {}, {5}, {1, 2, 3}, {3, 2, 1}, {2, 2, 2, 2}, {1, 3, 1, 3, 2, 1}, {9, 0, 9, 0, 9, 0, 4},
    };
    const auto byKey = [](const Item& a, const Item& b) { return a.first < b.first; };
    for (const std::vector<int>& k : keys) {
        std::vector<Item> items;
        for (int i = 0; i < static_cast<int>(k.size()); ++i) items.emplace_back(k[i], i);
        std::vector<Item> expected = items;
        std::stable_sort(expected.begin(), expected.end(), byKey);
        StableOrder(items.begin(), items.end(), byKey);
        EXPECT_EQ(items, expected) << "keys of " << k.size();
    }
}

}  // namespace
}  // namespace engine
