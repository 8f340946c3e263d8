/*
 * Holds fixed tables of the numbers that describe each fruit's skin and cut flesh, and turns an
 * entry into a flat array of four-component vectors. Two builder functions fill the constant
 * tables once, starting from default entries and writing each kind at its own enum value. The
 * lookups bring a kind into range through one shared helper and return references into those
 * tables. The pack functions then copy the fields of a look into fixed slots, so whatever reads
 * the arrays has to agree with that slot order.
 */
#include "art/looks.h"

namespace mv {

namespace {

using glm::vec3;

// Count has to stay the last enumerator and the others have to run from 0 without gaps, because
// their values serve directly as array indices and this one as the array size.
constexpr int fruitCount = static_cast<int>(FruitKind::Count);

// Starts from default entries and assigns by enum value, so the order of the assignments doesn't
// matter. A kind that is given no entry here still compiles and keeps the plain defaults. The
// extra slot at the end is for the one thing that is not a fruit.
std::array<SkinLook, fruitCount + 1> makeSkins() {
    std::array<SkinLook, fruitCount + 1> s{};
    // Designated initialisers have to follow the order in which SkinLook declares its fields. A
    // field left out, such as noiseFreq here, takes the default the struct gives it, so changing a
    // default there changes every entry that doesn't name the field.
    s[static_cast<int>(FruitKind::Apple)] = {.noiseColor = 0.175f,
                                             .noiseBump = 0.2f,
                                             .streaks = 1.0f,
                                             .streakAround = 7.0f,
                                             .streakAlong = 1.2f,
                                             .spotFreq = 60.0f,
                                             .spotLevel = 0.8f,
                                             .spotAmount = 0.3f,
                                             .spotColor = {1.0f, 0.85f, 0.55f},
                                             .spotBump = 0.2f};
    s[static_cast<int>(FruitKind::Orange)] = {
        .noiseFreq = 46.0f, .noiseColor = 0.08f, .noiseBump = 1.0f};
    // The one skin that sets the stripe fields; the others leave them at their defaults.
    s[static_cast<int>(FruitKind::Watermelon)] = {.noiseFreq = 3.0f,
                                                  .noiseColor = 0.0f,
                                                  .spotFreq = 16.0f,
                                                  .stripes = 8.0f,
                                                  .stripeWobble = 1.0f,
                                                  .stripeLighten = 0.4f,
                                                  .stripeColor = {0.05f, 0.2f, 0.06f}};
    s[static_cast<int>(FruitKind::Lemon)] = {
        .noiseFreq = 58.0f, .noiseColor = 0.08f, .noiseBump = 1.0f};
    s[static_cast<int>(FruitKind::Peach)] = {
        .noiseFreq = 90.0f, .noiseColor = 0.07f, .noiseBump = 0.15f, .sheen = 0.55f};
    s[static_cast<int>(FruitKind::Pear)] = {.noiseFreq = 8.0f,
                                            .noiseColor = 0.05f,
                                            .spotFreq = 48.0f,
                                            .spotLevel = 0.76f,
                                            .spotAmount = 0.55f,
                                            .spotColor = {0.5f, 0.36f, 0.12f},
                                            .spotBump = 0.4f};
    s[static_cast<int>(FruitKind::Coconut)] = {.noiseColor = 0.45f,
                                               .noiseBump = 1.5f,
                                               .streaks = 1.0f,
                                               .streakAround = 34.0f,
                                               .streakAlong = 3.0f,
                                               .sheen = 0.25f,
                                               .spotFreq = 20.0f,
                                               .spotLevel = 0.45f,
                                               .spotSoft = 0.4f,
                                               .spotAmount = 0.45f,
                                               .spotColor = {0.2f, 0.11f, 0.05f},
                                               .spotBump = 0.5f};
    s[static_cast<int>(FruitKind::Kiwi)] = {
        .noiseFreq = 75.0f, .noiseColor = 0.17f, .noiseBump = 0.6f, .sheen = 0.45f};
    s[static_cast<int>(FruitKind::Plum)] = {.noiseFreq = 10.0f,
                                            .noiseColor = 0.04f,
                                            .spotFreq = 5.0f,
                                            .spotLevel = 0.35f,
                                            .spotSoft = 0.5f,
                                            .spotAmount = 0.3f,
                                            .spotColor = {0.55f, 0.45f, 0.7f},
                                            .spotGlossLoss = 0.45f};
    // The one skin that sets the scale, groove and spike fields. They travel together in the last
    // three vectors of packSkinLook.
    s[static_cast<int>(FruitKind::Pineapple)] = {.noiseColor = 0.05f,
                                                 .scales = 14.0f,
                                                 .scaleRows = 11.0f,
                                                 .grooveColor = {0.28f, 0.16f, 0.05f},
                                                 .spikeColor = {0.35f, 0.42f, 0.1f}};
    s[static_cast<int>(FruitKind::Banana)] = {.noiseFreq = 12.0f,
                                              .noiseColor = 0.04f,
                                              .spotFreq = 28.0f,
                                              .spotLevel = 0.8f,
                                              .spotAmount = 0.6f,
                                              .spotColor = {0.4f, 0.26f, 0.08f},
                                              .spotBump = 0.2f};
    // This slot lies one past the last fruit, at the index that index() also returns for values
    // out of range, so an unknown kind gets this skin too.
    s[fruitCount] = {.noiseColor = 0.0f}; // the bomb
    return s;
}

// Works like makeSkins but has no slot for the bomb; fleshLook covers that case. Here too a kind
// without an entry would silently keep the defaults.
std::array<FleshLook, fruitCount> makeFlesh() {
    std::array<FleshLook, fruitCount> f{};
    // In layers and seeds the outer two pairs of braces belong to the std::array and the array
    // inside it, and the next pair to one element. Elements not listed keep their defaults: this
    // entry fills one layer of the four that packFleshLook reads. Where a fruit has several
    // layers, their leading numbers rise from one to the next, as with 0.8, 0.88 and 0.94 for the
    // watermelon.
    f[static_cast<int>(FruitKind::Apple)] = {.inner = {1.0f, 0.96f, 0.8f},
                                             .outer = {0.96f, 0.88f, 0.62f},
                                             .grain = 0.07f,
                                             .grainFreq = 22.0f,
                                             .layers = {{{0.955f, {0.75f, 0.06f, 0.08f}}}},
                                             .coreRadius = 0.3f,
                                             .coreStar = 0.28f,
                                             .coreColor = {0.9f, 0.86f, 0.62f},
                                             .seeds = {{{5.0f, 0.15f, 0.07f, 0.035f}}},
                                             .seedColor = {0.3f, 0.15f, 0.06f}};
    // Kept as a named variable because the lemon starts as a copy of it.
    FleshLook orange{
        .inner = {1.0f, 0.64f, 0.1f},
        .outer = {1.0f, 0.56f, 0.08f},
        .grain = 0.1f,
        .grainFreq = 16.0f,
        .layers = {{{0.87f, {1.0f, 0.95f, 0.82f}, 0.03f}, {0.95f, {1.0f, 0.5f, 0.03f}}}},
        .coreRadius = 0.085f,
        .coreColor = {1.0f, 0.96f, 0.86f},
        .segments = 10.0f,
        .membraneColor = {1.0f, 0.95f, 0.8f}};
    f[static_cast<int>(FruitKind::Orange)] = orange;
    // Copies the whole orange, then replaces both flesh colours, the colour of the second layer
    // and the segment count, 9 instead of 10. The grain, pale first layer, core and membrane
    // colour stay shared, so an edit to the orange's values for those changes the lemon as well.
    FleshLook lemon = orange;
    lemon.inner = {1.0f, 0.97f, 0.55f};
    lemon.outer = {1.0f, 0.93f, 0.42f};
    lemon.layers[1].color = {1.0f, 0.85f, 0.1f};
    lemon.segments = 9.0f;
    f[static_cast<int>(FruitKind::Lemon)] = lemon;
    f[static_cast<int>(FruitKind::Watermelon)] = {
        .inner = {1.0f, 0.26f, 0.3f},
        .outer = {0.95f, 0.08f, 0.16f},
        .grain = 0.08f,
        .layers = {{{0.8f, {0.92f, 0.96f, 0.72f}, 0.04f},
                    {0.88f, {0.45f, 0.7f, 0.25f}, 0.03f},
                    {0.94f, {0.1f, 0.3f, 0.08f}, 0.03f}}},
        .seeds = {{{12.0f, 0.58f, 0.06f, 0.032f}, {7.0f, 0.34f, 0.055f, 0.03f}}},
        .seedColor = {0.09f, 0.05f, 0.04f},
        .seedJitter = 0.5f};
    // The inner and outer colours are equal here; the plum copied from this entry sets them apart.
    FleshLook peach{
        .inner = {1.0f, 0.74f, 0.32f},
        .outer = {1.0f, 0.74f, 0.32f},
        .grain = 0.06f,
        .layers = {{{0.85f, {1.0f, 0.55f, 0.25f}, 0.11f}, {0.96f, {0.9f, 0.25f, 0.15f}}}},
        .coreRadius = 0.38f,
        .coreTexture = 0.25f,
        .coreColor = {0.55f, 0.28f, 0.16f},
        .coreGloss = 0.3f,
        .haloWidth = 0.18f,
        .haloAmount = 0.7f,
        .haloColor = {0.95f, 0.4f, 0.22f}};
    f[static_cast<int>(FruitKind::Peach)] = peach;
    // A red plum: wine-red flesh, paler round the stone and darkest under the skin.
    FleshLook plum = peach;
    plum.inner = {0.93f, 0.42f, 0.45f};
    plum.outer = {0.74f, 0.09f, 0.26f};
    plum.coreRadius = 0.3f;
    plum.coreColor = {0.72f, 0.45f, 0.28f};
    plum.haloColor = {1.0f, 0.62f, 0.55f};
    // Only the colours of the two layers change. Their starts at 0.85 and 0.96 and the 0.11 given
    // with the first still come from the peach, as do the grain, the core's texture and gloss, and
    // the halo's width and amount.
    plum.layers[0].color = {0.55f, 0.04f, 0.22f};
    plum.layers[1].color = {0.3f, 0.04f, 0.26f};
    f[static_cast<int>(FruitKind::Plum)] = plum;
    f[static_cast<int>(FruitKind::Pear)] = {.inner = {0.99f, 0.97f, 0.84f},
                                            .outer = {0.99f, 0.97f, 0.84f},
                                            .grain = 0.05f,
                                            .layers = {{{0.96f, {0.72f, 0.78f, 0.2f}}}},
                                            .coreRadius = 0.24f,
                                            .coreColor = {0.95f, 0.91f, 0.72f},
                                            .seeds = {{{2.0f, 0.13f, 0.06f, 0.032f}}},
                                            .seedColor = {0.3f, 0.16f, 0.06f}};
    // The one entry that sets glow, which packFleshLook puts alone in its last vector.
    f[static_cast<int>(FruitKind::Coconut)] = {.inner = {0.76f, 0.78f, 0.8f},
                                               .outer = {0.84f, 0.86f, 0.88f},
                                               .grain = 0.05f,
                                               .layers = {{{0.6f, {1.0f, 0.99f, 0.95f}, 0.03f},
                                                           {0.87f, {0.2f, 0.1f, 0.05f}},
                                                           {0.9f, {0.42f, 0.25f, 0.12f}}}},
                                               .glow = 0.2f};
    f[static_cast<int>(FruitKind::Kiwi)] = {
        .inner = {0.8f, 0.92f, 0.45f},
        .outer = {0.38f, 0.7f, 0.08f},
        .grain = 0.08f,
        .layers = {{{0.955f, {0.5f, 0.36f, 0.18f}}}},
        .coreRadius = 0.21f,
        .coreColor = {0.98f, 0.97f, 0.82f},
        .streaks = 60.0f,
        .streakAmount = 0.08f,
        .seeds = {{{30.0f, 0.33f, 0.04f, 0.015f}, {24.0f, 0.41f, 0.035f, 0.013f}}},
        .seedColor = {0.05f, 0.04f, 0.02f},
        .seedJitter = 0.8f};
    f[static_cast<int>(FruitKind::Pineapple)] = {.inner = {1.0f, 0.86f, 0.28f},
                                                 .outer = {1.0f, 0.82f, 0.22f},
                                                 .grain = 0.12f,
                                                 .layers = {{{0.92f, {0.8f, 0.55f, 0.15f}, 0.03f}}},
                                                 .coreRadius = 0.2f,
                                                 .coreColor = {1.0f, 0.95f, 0.62f},
                                                 .streaks = 28.0f,
                                                 .streakAmount = 0.1f};
    f[static_cast<int>(FruitKind::Banana)] = {
        .inner = {0.99f, 0.95f, 0.74f},
        .outer = {0.99f, 0.95f, 0.74f},
        .grain = 0.06f,
        .layers = {{{0.8f, {0.98f, 0.98f, 0.88f}, 0.03f}, {0.88f, {1.0f, 0.84f, 0.15f}}}},
        .seeds = {{{3.0f, 0.1f, 0.05f, 0.03f}}},
        .seedColor = {0.72f, 0.6f, 0.4f}};
    return f;
}

// Both tables are filled during static initialisation, so a static initialiser in another source
// file can't count on them being ready. After that they never change, and references into them
// stay valid until the program ends.
const std::array<SkinLook, fruitCount + 1> skins = makeSkins();
const std::array<FleshLook, fruitCount> fleshes = makeFlesh();

// Maps a negative value, or one above Count, to fruitCount, while Count itself passes through
// unchanged. The result therefore lies in 0..fruitCount inclusive: a valid index for skins, but
// one too many for fleshes.
int index(FruitKind fruit) {
    int i = static_cast<int>(fruit);
    return i < 0 || i > fruitCount ? fruitCount : i;
}

} // namespace

const SkinLook& skinLook(FruitKind fruit) {
    return skins[static_cast<size_t>(index(fruit))];
}

const FleshLook& fleshLook(FruitKind fruit) {
    int i = index(fruit);
    // fleshes ends at fruitCount - 1, so the bomb and unknown kinds borrow the flesh of the kind
    // whose value is 0. Without this the read would run past the end of the array.
    return fleshes[static_cast<size_t>(i == fruitCount ? 0 : i)];
}

// Slots are positional: moving a field means changing the code that reads the array too. A colour
// fills three components and the fourth takes a related number or a zero; spotBump sits beside the
// stripe numbers because both spot vectors are full. Rows beyond skinLookSize don't compile, but a
// row missing at the end would.
std::array<glm::vec4, skinLookSize> packSkinLook(const SkinLook& s) {
    return {{
        {s.noiseFreq, s.noiseColor, s.noiseBump, s.streaks},
        {s.streakAround, s.streakAlong, s.sheen, s.glossScale},
        {s.spotFreq, s.spotLevel, s.spotSoft, s.spotAmount},
        {s.spotColor, s.spotGlossLoss},
        {s.stripes, s.stripeWobble, s.stripeLighten, s.spotBump},
        {s.stripeColor, 0.0f},
        {s.scales, s.scaleRows, 0.0f, 0.0f},
        {s.grooveColor, 0.0f},
        {s.spikeColor, 0.0f},
    }};
}

// The four layer starts share vector 2, and layer k has its colour and softness in vector 3 + k.
// For the orange, vector 2 begins 0.87, 0.95 and vector 4 holds the second layer's colour 1.0,
// 0.5, 0.03. Counts such as segments and seeds are floats so that they fit these vectors without
// conversion. A third set of seeds or a fifth layer would need new slots here and a larger
// fleshLookSize.
std::array<glm::vec4, fleshLookSize> packFleshLook(const FleshLook& f) {
    return {{
        {f.inner, f.grain},
        {f.outer, f.grainFreq},
        {f.layers[0].from, f.layers[1].from, f.layers[2].from, f.layers[3].from},
        {f.layers[0].color, f.layers[0].soft},
        {f.layers[1].color, f.layers[1].soft},
        {f.layers[2].color, f.layers[2].soft},
        {f.layers[3].color, f.layers[3].soft},
        {f.coreRadius, f.coreStar, f.coreTexture, f.haloWidth},
        {f.coreColor, f.coreGloss},
        {f.haloColor, f.haloAmount},
        {f.segments, f.membraneWidth, f.membraneAmount, f.streaks},
        {f.membraneColor, f.streakAmount},
        {f.seeds[0].count, f.seeds[0].radius, f.seeds[0].length, f.seeds[0].width},
        {f.seeds[1].count, f.seeds[1].radius, f.seeds[1].length, f.seeds[1].width},
        {f.seedColor, f.seedJitter},
        {f.glow, 0.0f, 0.0f, 0.0f},
    }};
}

} // namespace mv
