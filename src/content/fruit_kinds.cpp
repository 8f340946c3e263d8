/*
 * Holds the table of fruit and makes the template paths from it. Each path function fills its own
 * list on the first call, in the table's order, and later finds a fruit's path at the index of its
 * kind.
 */
#include "content/fruit_kinds.h"

#include <array>
#include <iterator>

namespace content {

namespace {
using mv::FruitKind;
// Paths takes its length from this table, so a new row gets its paths without further changes.
// Each kind may stand here once: pathOf stops at the first match.
constexpr FruitKindInfo kFruits[] = {
    {"Apple", FruitKind::Apple, 1.30f, {0.98f, 0.93f, 0.72f, 1.0f}, {1.00f, 0.84f, 0.36f, 0.85f}},
    {"Orange", FruitKind::Orange, 1.30f, {1.00f, 0.58f, 0.10f, 1.0f}, {1.00f, 0.56f, 0.06f, 0.85f}},
    {"Watermelon",
     FruitKind::Watermelon,
     1.85f,
     {0.93f, 0.16f, 0.22f, 1.0f},
     {1.00f, 0.20f, 0.32f, 0.85f}},
    {"Lemon", FruitKind::Lemon, 1.10f, {1.00f, 0.93f, 0.30f, 1.0f}, {1.00f, 0.93f, 0.18f, 0.85f}},
    {"Peach", FruitKind::Peach, 1.25f, {1.00f, 0.70f, 0.35f, 1.0f}, {1.00f, 0.62f, 0.30f, 0.85f}},
    {"Pear", FruitKind::Pear, 1.30f, {0.94f, 0.95f, 0.72f, 1.0f}, {0.84f, 1.00f, 0.36f, 0.85f}},
    {"Coconut",
     FruitKind::Coconut,
     1.40f,
     {0.97f, 0.97f, 0.94f, 1.0f},
     {1.00f, 0.99f, 0.96f, 0.92f}},
    {"Kiwi", FruitKind::Kiwi, 1.00f, {0.55f, 0.85f, 0.20f, 1.0f}, {0.52f, 1.00f, 0.24f, 0.85f}},
    {"Plum", FruitKind::Plum, 1.00f, {0.76f, 0.14f, 0.30f, 1.0f}, {0.95f, 0.18f, 0.52f, 0.85f}},
    {"Pineapple",
     FruitKind::Pineapple,
     1.60f,
     {1.00f, 0.86f, 0.25f, 1.0f},
     {1.00f, 0.80f, 0.10f, 0.85f}},
};
} // namespace

std::span<const FruitKindInfo> fruitKinds() {
    return kFruits;
}

namespace {
using Paths = std::array<std::string, std::size(kFruits)>;

// "<folder><name>" of each fruit, in the table's order.
Paths pathsIn(const char* folder) {
    Paths p;
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = std::string(folder) + kFruits[i].name;
    return p;
}

// Matches by kind and not by address, so a copy of a row works too. A kind that is not in the
// table gives an empty view.
std::string_view pathOf(const Paths& paths, const FruitKindInfo& f) {
    for (size_t i = 0; i < paths.size(); ++i)
        if (kFruits[i].kind == f.kind) return paths[i];
    return {};
}
} // namespace

std::string_view fruitPath(const FruitKindInfo& f) {
    // Static, because the view returned points into these strings and has to stay valid after the
    // call.
    static const Paths paths = pathsIn("Fruits/");
    return pathOf(paths, f);
}

std::string_view frenzyFruitPath(const FruitKindInfo& f) {
    static const Paths paths = pathsIn("Frenzy/");
    return pathOf(paths, f);
}

} // namespace content
