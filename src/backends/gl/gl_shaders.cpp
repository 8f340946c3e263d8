/*
 * Supplies the GLSL text of the renderer's programs and turns lists of such texts into linked GL
 * programs. A vertex and a fragment stage meet through the names and types of their outputs and
 * inputs, so a change to one side has to be made on the other. The skin and flesh mains call
 * noise, bumped and finish, which stand in strings of their own and must come earlier in the list
 * given to buildProgram. Each fragment shader sends its colour through a copy of washed; the
 * copies have to stay alike, or passes would differ under the same wash.
 */
#include "backends/gl/gl_shaders.h"

#include "backends/gl/gl_api.h"

#include <algorithm>
#include <vector>

namespace mv {

// None of the strings below holds a #version line, and GLSL accepts one only ahead of all other
// code, so the text that carries it has to be the first part of a stage's list.
const char* const glslVersion = kGlslPreamble;

// The four components of xs and ys are the corners (0,0), (1,0), (0,1) and (1,1) of the cell in x
// and y, with lo for the near z and hi for the far one. The mixes therefore have to run z, then y,
// then x. The curve f * f * (3 - 2f) is flat at both ends of a cell (0.25 becomes 0.156, 0.5 stays
// 0.5), so the slope does not jump between cells; bumped takes derivatives of heights made from
// this noise, and a jump would show as a crease. On a lattice point f is 0 and the result is that
// corner's own hash.
const char* const glslNoise = R"(
float hash1(float n) { return fract(sin(n) * 43758.5453); }
// Value noise in 0..1. Each lattice corner hashes as h(c) = fract(q.x q.y q.z (q.x + q.y + q.z))
// with q = fract(c * 0.3183099 + 0.1) * 17; the corners share q's per-axis values.
float noise(vec3 x) {
    vec3 i = floor(x), f = fract(x);
    f = f * f * (3.0 - 2.0 * f);
    vec3 a = fract(i * 0.3183099 + 0.1) * 17.0;
    vec3 b = fract((i + 1.0) * 0.3183099 + 0.1) * 17.0;
    vec4 xs = vec4(a.x, b.x, a.x, b.x), ys = vec4(a.y, a.y, b.y, b.y);
    vec4 xy = xs * ys, sxy = xs + ys;
    vec4 lo = fract(xy * a.z * (sxy + a.z)), hi = fract(xy * b.z * (sxy + b.z));
    vec4 z = mix(lo, hi, f.z);
    vec2 y = mix(z.xy, z.zw, f.y);
    return mix(y.x, y.y, f.x);
}
)";

// ---- board -------------------------------------------------------------------------------

const char* const boardVertexShader = R"(
// A grid over the screen: the light pool and the vignette vary slowly, so they are worked out
// per vertex and the fragments only fetch the wood.
uniform vec2 uHalfView;   // half the view in world units
uniform vec2 uCamera;     // camera x, y
uniform vec2 uBoardSize;  // board in world units
uniform float uAspect;
uniform int uColumns;
uniform int uCopy;        // 1: copy uBoard, a shaded board of the screen's size, as it is
out vec2 vUv;
out float vShade;
out float vWarm;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID % 6;
    int cx = cell % uColumns, cy = cell / uColumns;
    ivec2 offs[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 0), ivec2(1, 1),
                             ivec2(0, 1));
    vec2 p = vec2(ivec2(cx, cy) + offs[corner]) / vec2(uColumns, uColumns) * 2.0 - 1.0;
    vec2 world = uCamera + p * uHalfView;
    vUv = vec2(0.5 + world.x / uBoardSize.x, 0.5 - world.y / uBoardSize.y);
    // A warm pool of light from the top left and a vignette towards the corners.
    vec2 q = p * vec2(uAspect, 1.0);
    vec2 d = q - vec2(-0.5 * uAspect, 0.75);
    float pool = exp(-dot(d, d) * 0.35);
    float vignette = smoothstep(2.6, 0.4, length(q * vec2(0.8, 1.0)));
    vShade = (0.55 + 0.5 * pool) * mix(0.45, 1.05, vignette);
    vWarm = pool;
    if (uCopy == 1) {
        vUv = p * 0.5 + 0.5;
        vShade = 1.0;
        vWarm = 0.0;
    }
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const boardFragmentShader = R"(
in vec2 vUv;
in float vShade;
in float vWarm;
uniform sampler2D uBoard;
out vec4 fragColor;
uniform vec4 uWash;  // a see-through layer over the whole screen, drawn later: folded in
// Clamped first, as the screen would clamp the colour had the wash been blended over it.
vec4 washed(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    return vec4(c.rgb * (1.0 - uWash.a) + c.a * uWash.rgb, c.a);
}
void main() {
    fragColor = washed(vec4(texture(uBoard, vUv).rgb * vShade + vec3(0.03, 0.015, 0.0) * vWarm, 1.0));
}
)";

// ---- meshes ------------------------------------------------------------------------------

const char* const meshVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec4 aSurface;
layout(location = 4) in vec3 aCut;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform float uInflate;   // glow shell: push the surface out along its normal (object units)
out vec3 vNormal;    // object space; the fragment shaders turn it with uNormalMat
out vec3 vColor;
out vec3 vSurface;   // material, bump strength, gloss
out vec3 vCut;
out vec3 vObj;
void main() {
    vNormal = aNormal;
    vColor = aColor;
    vSurface = aSurface.xyw;
    vCut = aCut;
    vObj = aPos;
    gl_Position = uViewProj * (uModel * vec4(aPos + aNormal * uInflate, 1.0));
}
)";

// Inputs, bump mapping and lighting shared by the skin and flesh programs.
const char* const glslMeshLighting = R"(
in vec3 vNormal;
in vec3 vColor;
in vec3 vSurface;
in vec3 vCut;
in vec3 vObj;
uniform vec4 uTint;
uniform mat3 uNormalMat;
uniform vec4 uGlow;
uniform float uTime;
out vec4 fragColor;
uniform vec4 uWash;  // a see-through layer over the whole screen, drawn later: folded in
// Clamped first, as the screen would clamp the colour had the wash been blended over it.
vec4 washed(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    return vec4(c.rgb * (1.0 - uWash.a) + c.a * uWash.rgb, c.a);
}
const vec3 V = vec3(0.0, 0.0, -1.0);                  // towards the camera
const vec3 L = vec3(-0.5241, 0.6194, -0.5241);        // the key light, top left, in front
const vec3 H = vec3(-0.2796, 0.3304, -0.9015);        // normalize(L + V)
const vec3 keyColor = vec3(2.3, 2.185, 1.978);
// Bump mapping from screen derivatives, in object space; n: object-space normal.
vec3 bumped(vec3 n, float h) {
    vec3 dpdx = dFdx(vObj), dpdy = dFdy(vObj);
    float dhx = dFdx(h), dhy = dFdy(h);
    vec3 r1 = cross(dpdy, n), r2 = cross(n, dpdx);
    float det = dot(dpdx, r1);
    vec3 b = abs(det) * n - sign(det) * (dhx * r1 + dhy * r2);
    return dot(b, b) > 1e-20 ? normalize(b) : n;
}
// sRGB-ish to linear with gamma 2, and back with a soft shoulder above 0.6.
vec3 toLinear(vec3 c) { c = clamp(c, 0.0, 1.0); return c * c; }
vec4 finish(vec3 col) {
    vec3 over = max(col - 0.6, 0.0);
    col = min(col, 0.6) + 0.4 * over / (over + 0.4);
    return washed(vec4(sqrt(col) * uTint.a, uTint.a));
}
)";

// Needs glslNoise and glslMeshLighting ahead of it. The material number arrives as an interpolated
// float and is rounded; the patterns are then computed for every material and masked, not branched
// over. The peel's height is multiplied by isSkin before the twist of material 5 and the grain of
// material 2 are added, or those would lose their bumps. Stripe and scale counts (uSkin[4].x,
// uSkin[6].x) should be whole: atan jumps by a full turn at its seam, and only a whole count
// brings sin and fract back to the same value there. Gloss 0.5 gives the highlight an exponent of
// 76 and a strength of 0.43.
const char* const skinFragmentShader = R"(
// Per-fruit peel look (see SkinLook): noise, spots, stripes around x, diamond scales.
uniform vec4 uSkin[9];
uniform int uHasDecal;      // the timed-mode bomb's "-10" mark

float box(vec2 p, vec2 b) {
    vec2 d = abs(p) - b;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}

// "-10" as a distance (negative inside), in units of the mark's height (1 tall, 2.2 wide).
float minusTen(vec2 p) {
    float minus = box(p - vec2(-0.72, 0.0), vec2(0.26, 0.07));
    float one = min(box(p - vec2(-0.08, 0.0), vec2(0.08, 0.42)),
                    box(p - vec2(-0.16, 0.3), vec2(0.1, 0.06)));
    vec2 q = (p - vec2(0.52, 0.0)) / vec2(0.3, 0.42);
    float zero = (abs(length(q) - 0.78) - 0.22) * 0.3;
    return min(minus, min(one, zero));
}

void main() {
    vec3 n = normalize(vNormal);
    int material = int(vSurface.x + 0.5);
    float isSkin = material == 0 ? 1.0 : 0.0;
    vec3 p = vObj;
    vec3 albedo = vColor;
    float gloss = vSurface.z;

    vec3 pn = mix(p * uSkin[0].x, vec3(normalize(p.xz + 1e-4) * uSkin[1].x, p.y * uSkin[1].y),
                  uSkin[0].w);
    float n1 = noise(pn);
    float n2 = noise(p * uSkin[2].x + 17.0);
    vec3 peel = albedo * (1.0 + uSkin[0].y * (n1 - 0.5) * 2.0);
    float height = n1 * uSkin[0].z;
    float spot = smoothstep(uSkin[2].y, uSkin[2].y + uSkin[2].z, n2) * uSkin[2].w;
    peel = mix(peel, uSkin[3].rgb, spot);
    float peelGloss = gloss * uSkin[1].w * (1.0 - uSkin[3].w * spot);
    height += spot * uSkin[4].w;
    // One angle serves both patterns: around x for stripes, around y for scales.
    float onScales = step(0.5, uSkin[6].x);
    float angle = atan(p.z, mix(p.y, p.x, onScales));
    // Wavy stripes around the x axis.
    float onStripes = step(0.5, uSkin[4].x);
    float stripe = smoothstep(-0.15, 0.3, sin(angle * uSkin[4].x +
                                              (n1 * 2.2 + n2 * 0.7) * uSkin[4].y)) * onStripes;
    peel = mix(peel * (1.0 + uSkin[4].z), uSkin[5].rgb, stripe);
    height += stripe * 0.3;
    // Diamond scales with a spike in each.
    float around = angle / 6.2831853 * uSkin[6].x;
    vec2 f = fract(vec2(around + p.y * uSkin[6].y, around - p.y * uSkin[6].y)) - 0.5;
    float groove = smoothstep(0.34, 0.5, max(abs(f.x), abs(f.y))) * onScales;
    float spike = smoothstep(0.16, 0.04, length(f)) * onScales;
    peel = mix(peel * (1.0 + onScales * (0.1 - 0.4 * length(f))), uSkin[7].rgb, groove);
    peel = mix(peel, uSkin[8].rgb, spike * 0.7);
    height += onScales * ((1.0 - groove) * 0.8 + spike * 0.6);

    albedo = mix(albedo, peel, isSkin);
    gloss = mix(gloss, peelGloss, isSkin);
    float sheen = uSkin[1].z * isSkin;
    height *= isSkin;

    vec3 emit = vec3(0.0);
    float isShell = material == 2 ? 1.0 : 0.0;
    // The mark on both faces of the shell, reading left to right from either side.
    float mark = minusTen(vec2(p.z < 0.0 ? p.x : -p.x, p.y) / 0.3);
    float aa = fwidth(mark);
    float onMark = isShell * float(uHasDecal) * step(0.15, abs(p.z));
    float fillMark = smoothstep(aa, -aa, mark) * onMark;
    float edgeMark = smoothstep(aa, -aa, mark - 0.07) * onMark;
    vec3 red = vec3(1.0, 0.1, 0.08);
    albedo = mix(mix(albedo, vec3(0.95, 0.9, 0.85), edgeMark), red, fillMark);
    emit += red * fillMark * 0.35 * (0.8 + 0.2 * sin(uTime * 8.0));
    gloss = mix(gloss, 0.6, edgeMark);
    float isFuse = material == 5 ? 1.0 : 0.0;
    float twist = sin(p.y * 160.0 + p.x * 50.0) * isFuse;
    albedo *= 1.0 + 0.25 * twist;
    height += twist * 0.3 + n2 * 0.05 * isShell;
    n = normalize(uNormalMat * bumped(n, height * vSurface.y * 0.0045));

    vec3 base = toLinear(albedo * uTint.rgb);
    float ndl = dot(n, L);
    float diffuse = mix(max(ndl, 0.0), max((ndl + 0.4) / 1.4, 0.0), 0.45);
    vec3 ambient = mix(vec3(0.3, 0.18, 0.1), vec3(0.38, 0.42, 0.55), n.y * 0.5 + 0.5) * 0.5;
    float fill = max(dot(n, vec3(0.7609, -0.2536, -0.6087)), 0.0) * 0.3;
    vec3 col = base * (ambient + keyColor * diffuse + vec3(1.0, 0.75, 0.55) * fill);
    float fres = 1.0 - max(dot(n, V), 0.0);
    fres *= fres * fres;
    vec3 rim = mix(mix(vec3(1.0, 0.86, 0.7), base * 2.0, 0.35) * (0.45 + sheen),
                   vec3(0.16, 0.18, 0.24), isShell);
    rim += uGlow.rgb * uGlow.a * 1.2;
    col += rim * fres * smoothstep(-0.6, 0.3, n.y - 0.3 * n.x);
    float nh = max(dot(n, H), 0.0);
    float shininess = mix(12.0, 140.0, gloss);
    float shine = pow(nh, shininess) * mix(0.04, 1.6, gloss * gloss);
    col += keyColor * shine * step(0.0, ndl);
    // A dim room and a window on the upper left, mirrored in lacquer and metal.
    float mirror = isShell + (material == 6 ? 6.0 : 0.0);
    vec3 r = reflect(-V, n);
    vec3 room = mix(vec3(0.004, 0.003, 0.003), vec3(0.03, 0.034, 0.045), smoothstep(-0.2, 0.6, r.y)) +
                vec3(0.5, 0.52, 0.6) * smoothstep(0.9, 0.97, dot(r, vec3(-0.6, 0.5, -0.62) / 0.9998));
    col += room * mirror + emit;
    fragColor = finish(col);
}
)";

// vCut.xy gives only a direction and vCut.z the radius; the floor under the square root makes q
// zero, not NaN, at the centre. Later mixes cover earlier ones: segment walls, core, seeds, then
// the four outer layers. A count of 0 is raised to 1 to avoid dividing by zero, and step(0.5,
// count) then masks the result. seedRing rounds to the nearest sector: with 8 seeds an angle of
// 100 degrees gives floor(2.72) = 2, the seed at 90. mod(k, n) gives a seed the same jitter when
// the angle is a whole turn off, as the second ring's shifted angle can be.
const char* const fleshFragmentShader = R"(
// Per-fruit cut-face look (see FleshLook): gradient, layers towards the peel, core or stone,
// citrus segments, radial streaks and two rings of seeds.
uniform vec4 uFlesh[16];

// Distance to the nearest of `n` seeds on a ring at radius r0, in seed sizes (< 1 inside);
// `angle` is q's angle, give or take whole turns.
float seedRing(vec2 q, float angle, float n, float r0, vec2 size, float jitter) {
    float sector = 6.2831853 / n;
    float k = floor(angle / sector + 0.5);
    float a0 = k * sector + jitter * (hash1(mod(k, n) * 7.31) - 0.5) * sector;
    vec2 dir = vec2(cos(a0), sin(a0));
    vec2 s = q - dir * r0;
    vec2 l = vec2(dot(s, dir), dot(s, vec2(-dir.y, dir.x)));
    l.y *= 1.0 + 0.6 * clamp(-l.x / size.x, 0.0, 1.0);   // teardrop: narrow towards the middle
    return length(l / size);
}

void main() {
    float rho = vCut.z;
    float a = atan(vCut.y, vCut.x);
    vec2 q = vCut.xy * (rho * inversesqrt(max(dot(vCut.xy, vCut.xy), 1e-24)));
    float grain = noise(vec3(q * uFlesh[1].w, rho * 5.0));
    vec3 albedo = mix(uFlesh[0].rgb, uFlesh[1].rgb, smoothstep(0.0, 0.85, rho)) *
                  (1.0 + uFlesh[0].w * (grain - 0.5) * 2.0);
    albedo *= 1.0 + uFlesh[11].w * sin(a * uFlesh[10].w + grain * 4.0) * smoothstep(0.2, 0.5, rho);
    float sector = 6.2831853 / max(uFlesh[10].x, 1.0);
    float mem = smoothstep(uFlesh[10].y, uFlesh[10].y * 0.3,
                           (0.5 - abs(fract(a / sector) - 0.5)) * sector * rho) *
                step(0.5, uFlesh[10].x) * uFlesh[10].z;
    albedo = mix(albedo, uFlesh[11].rgb, mem);
    albedo = mix(albedo, uFlesh[9].rgb,
                 smoothstep(uFlesh[7].x + uFlesh[7].w, uFlesh[7].x, rho) * uFlesh[9].w);
    float edge = uFlesh[7].x * (1.0 + uFlesh[7].y * cos(5.0 * a + 1.57));
    float core = smoothstep(edge + 0.015, edge - 0.015, rho) * step(0.001, uFlesh[7].x);
    albedo = mix(albedo, uFlesh[8].rgb * (1.0 + uFlesh[7].z * (grain - 0.5) * 2.0), core);
    float s0 = smoothstep(1.0, 0.75, seedRing(q, a, max(uFlesh[12].x, 1.0), uFlesh[12].y,
                                              uFlesh[12].zw, uFlesh[14].w)) * step(0.5, uFlesh[12].x);
    // The second ring turned by atan(0.31, 0.95) against the first.
    float s1 = smoothstep(1.0, 0.75, seedRing(mat2(0.95, 0.31, -0.31, 0.95) * q, a + 0.3154215,
                                              max(uFlesh[13].x, 1.0), uFlesh[13].y,
                                              uFlesh[13].zw, uFlesh[14].w)) * step(0.5, uFlesh[13].x);
    float seed = max(s0, s1);
    albedo = mix(albedo, uFlesh[14].rgb, seed);
    for (int i = 0; i < 4; ++i)
        albedo = mix(albedo, uFlesh[3 + i].rgb,
                     smoothstep(uFlesh[2][i], uFlesh[2][i] + uFlesh[3 + i].w, rho));
    float height = grain * 0.3 + seed + core * uFlesh[7].z * 2.0 - mem;
    float gloss = uFlesh[8].w >= 0.0 ? mix(0.9, uFlesh[8].w, core) : 0.9;

    vec3 n = normalize(uNormalMat * bumped(normalize(vNormal), height * 0.35 * 0.0045));
    vec3 base = toLinear(albedo * uTint.rgb);
    float ndl = dot(n, L);
    float diffuse = mix(max(ndl, 0.0), max((ndl + 0.4) / 1.4, 0.0), 0.45);
    // Cut flesh glows from within and is flat: light it softly and keep the highlight to a
    // sheen, or the whole face would mirror it.
    vec3 col = base * (0.45 + 0.75 * diffuse + uFlesh[15].x);
    float shine = pow(max(dot(n, H), 0.0), mix(12.0, 140.0, gloss)) * mix(0.04, 1.6, gloss * gloss);
    col += keyColor * shine * 0.05 * step(0.0, ndl);
    fragColor = finish(col);
}
)";

// Pairs with meshVertexShader but declares its own inputs and washed, so it must not be joined
// with glslMeshLighting, which declares the same names. Taking abs of the normal's z makes the
// sign of the normal irrelevant, as back faces need: k is 1 where the normal lies along the view
// axis, 0.38 at z = 0.5 and 0 at the silhouette. The pulse swings between 0.7 and 1. Alpha is 0,
// so under premultiplied blending the shell only adds light and hides nothing; in washed the wash
// colour then drops out and the glow is merely dimmed by 1 - uWash.a.
const char* const glowFragmentShader = R"(
in vec3 vNormal;
uniform mat3 uNormalMat;
uniform vec4 uGlow;
uniform float uTime;
out vec4 fragColor;
uniform vec4 uWash;  // a see-through layer over the whole screen, drawn later: folded in
// Clamped first, as the screen would clamp the colour had the wash been blended over it.
vec4 washed(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    return vec4(c.rgb * (1.0 - uWash.a) + c.a * uWash.rgb, c.a);
}
void main() {
    // Back faces of an inflated shell: bright next to the body, fading to its silhouette.
    float k = pow(clamp(abs(normalize(uNormalMat * vNormal).z), 0.0, 1.0), 1.4);
    float pulse = 0.85 + 0.15 * sin(uTime * 6.0);
    fragColor = washed(vec4(uGlow.rgb * (k * uGlow.a * pulse * 1.3), 0.0));
}
)";

// ---- sprites -----------------------------------------------------------------------------

const char* const spriteVertexShader = R"(
layout(location = 0) in vec2 aCorner;   // -0.5 .. 0.5
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform vec2 uQuadScale;
uniform vec4 uCell;       // picture's rectangle in the texture; (0, 1, 1, -1) for text
// An octagon's half extents (a, b), its corners at (±a, ±b) and (±b, ±a), when the picture
// lies within one (a fan of 8 vertices without a buffer); zero for the whole quad.
uniform vec2 uOctagon;
out vec2 vTex;
void main() {
    vec2 l = aCorner;
    if (uOctagon.x > 0.0) {
        int k = gl_VertexID;
        vec2 m = (k == 1 || k == 2 || k == 5 || k == 6) ? uOctagon.yx : uOctagon.xy;
        l = vec2(k < 2 || k > 5 ? 1.0 : -1.0, k < 4 ? 1.0 : -1.0) * m;
    }
    vTex = uCell.xy + (l + 0.5) * uCell.zw;
    gl_Position = uViewProj * uModel * vec4(l * uQuadScale, 0.0, 1.0);
}
)";

// What the texture's channels mean depends on uMode. In the plain case red is coverage, green
// shades the tint, blue pulls it to white and alpha is the glow. Colour is multiplied by alpha +
// glow while only alpha is written, so alpha 0.5 with glow 0.3 and a red of 1 writes 0.8 red at
// alpha 0.5, and the surplus 0.3 adds light. Mode 2 returns early because its sum is already
// premultiplied; the last line would multiply it by alpha again. Mode 3 turns fill and outline
// into one black silhouette, and mode 4 ignores the texture and paints the whole shape in uColor.
const char* const spriteFragmentShader = R"(
in vec2 vTex;
uniform int uMode;        // SpriteMode
uniform vec4 uColor;
uniform float uGlowScale;
uniform vec4 uOutline;    // text: outline colour (the texture's green channel)
uniform sampler2D uTex;
out vec4 fragColor;
uniform vec4 uWash;  // a see-through layer over the whole screen, drawn later: folded in
// Clamped first, as the screen would clamp the colour had the wash been blended over it.
vec4 washed(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    return vec4(c.rgb * (1.0 - uWash.a) + c.a * uWash.rgb, c.a);
}
// Premultiplied output; light beyond the alpha adds (glows).
void main() {
    vec4 t = texture(uTex, vTex);
    vec3 rgb = mix(uColor.rgb * t.g, vec3(1.0), t.b);
    float alpha = t.r * uColor.a;
    float glow = t.a * uGlowScale * uColor.a;
    if (uMode == 1) {
        // Confetti: a colour per piece from its palette index, leaning towards the tint.
        vec3 piece = 0.55 + 0.45 * cos(6.2831853 * (t.g * 1.3 + vec3(0.0, 0.33, 0.67)));
        rgb = mix(piece, uColor.rgb, 0.3) * (0.8 + 0.4 * t.b);
        glow = 0.0;
    } else if (uMode == 2) {
        // Text: fill over outline.
        float oa = t.g * uOutline.a * (1.0 - alpha);
        fragColor = washed(vec4(uColor.rgb * alpha + uOutline.rgb * oa, alpha + oa));
        return;
    } else if (uMode == 3) {
        rgb = vec3(0.0);
        alpha = max(t.r, t.g) * uColor.a;
        glow = 0.0;
    } else if (uMode == 4) {
        rgb = uColor.rgb;
        alpha = uColor.a;
        glow = 0.0;
    }
    fragColor = washed(vec4(rgb * (alpha + glow), alpha));
}
)";

// ---- trails ------------------------------------------------------------------------------

const char* const trailVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aLocal;   // across the ribbon: y in -1..1; x > 0 past the head
layout(location = 2) in float aAlpha;
uniform mat4 uViewProj;
out vec2 vLocal;
out float vAlpha;
void main() {
    vLocal = aLocal;
    vAlpha = aAlpha;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The distance is taken over both coordinates: along the ribbon, where x is 0, it is just |y|, and
// past the head the growing x rounds the end into a cap. Alpha is half the halo, so the trail
// covers what is behind it by half at most and otherwise adds light. The sum can pass 1: where
// halo, core and a are all 1, a channel of 0.5 gives 0.575 + 1.05 = 1.625. Hence the clamp before
// the wash: a wash of alpha 0.5 must halve the 1 the screen would show, not leave 0.81.
const char* const trailFragmentShader = R"(
in vec2 vLocal;
in float vAlpha;
uniform vec4 uColor;
out vec4 fragColor;
uniform vec4 uWash;  // a see-through layer over the whole screen, drawn later: folded in
// Clamped first, as the screen would clamp the colour had the wash been blended over it.
vec4 washed(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    return vec4(c.rgb * (1.0 - uWash.a) + c.a * uWash.rgb, c.a);
}
void main() {
    float d = length(vLocal);
    float core = smoothstep(0.42, 0.08, d);
    float halo = exp(-d * d * 3.0) * smoothstep(1.0, 0.8, d);
    float a = clamp(vAlpha, 0.0, 1.0) * uColor.a;
    vec3 rgb = uColor.rgb * halo * 1.15 + mix(uColor.rgb, vec3(1.0), 0.75) * core * 1.2;
    fragColor = washed(vec4(rgb * a, halo * a * 0.5));
}
)";

// ---- screen text ---------------------------------------------------------------------------

// A string of the UI in one quad: its drop shadow is a second fetch of the same texture, not a
// second blended quad, so each covered pixel is blended once. The quad covers only the inked
// texels, and reaches `uDrop` pixels below them to hold the shadow. The shadow's coordinate is
// the fill's moved by a constant, worked out per pixel: with one vec2 as its only input the text
// program's triangles are set up by the code llvmpipe makes for the sprites' and the UI's, which
// take one vec2 too, and not by code of its own, made (a few milliseconds, kept in no cache) on
// its first draw, the menu's first frame.
const char* const textVertexShader = R"(
layout(location = 0) in vec2 aCorner;   // -0.5 .. 0.5
uniform vec2 uScreen;   // pixels
uniform vec2 uCenter;   // centre of the text's box, pixels
uniform vec2 uSize;     // the text's box (its texture), pixels
uniform vec4 uInk;      // the texels with coverage: x0, y0, x1, y1, rows from the top
uniform float uDrop;    // the shadow's offset below the text, pixels
uniform float uRotation;
out vec2 vFill;
void main() {
    vec2 texel = uInk.xy + vec2(aCorner.x + 0.5, 0.5 - aCorner.y) *
                               (uInk.zw - uInk.xy + vec2(0.0, uDrop));
    vFill = texel / uSize;
    vec2 l = vec2(texel.x - 0.5 * uSize.x, 0.5 * uSize.y - texel.y);
    float c = cos(uRotation), s = sin(uRotation);
    vec2 p = uCenter + vec2(c * l.x - s * l.y, s * l.x + c * l.y);
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Rows count from the top, so subtracting uDrop / uSize.y reads the texel uDrop rows higher, which
// puts the shadow below the text. With a height of 40 and a drop of 4, a pixel at row 42 lies off
// the texture: its fill is cut to nothing by the step, while its shadow comes from row 38. Without
// those steps a clamped edge row would be smeared downwards. The shadow goes under the rest
// through 1 - c.a, so opaque text hides it. uSize and uDrop are also declared in the vertex stage
// and are one uniform each in the linked program, so their types must agree.
const char* const textFragmentShader = R"(
in vec2 vFill;
uniform vec2 uSize;     // the text's box (its texture), pixels
uniform float uDrop;    // the shadow's offset below the text, pixels
uniform vec4 uColor;
uniform vec4 uOutline;  // the texture's green channel
uniform float uShadow;  // opacity of the drop shadow
uniform sampler2D uTex;
out vec4 fragColor;
uniform vec4 uWash;  // a see-through layer over the whole screen, drawn later: folded in
// Clamped first, as the screen would clamp the colour had the wash been blended over it.
vec4 washed(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    return vec4(c.rgb * (1.0 - uWash.a) + c.a * uWash.rgb, c.a);
}
// Coverage at uv, none above or below the texture (it is clamped, not bordered).
vec2 coverage(vec2 uv) {
    return texture(uTex, uv).rg * step(0.0, uv.y) * step(uv.y, 1.0);
}
void main() {
    vec2 t = coverage(vFill);
    vec2 d = coverage(vFill - vec2(0.0, uDrop / uSize.y));
    float alpha = t.r * uColor.a;
    float oa = t.g * uOutline.a * (1.0 - alpha);
    vec4 c = vec4(uColor.rgb * alpha + uOutline.rgb * oa, alpha + oa);
    fragColor = washed(c + vec4(0.0, 0.0, 0.0, max(d.r, d.g) * uShadow) * (1.0 - c.a));
}
)";

// ---- user interface ----------------------------------------------------------------------

const char* const uiVertexShader = R"(
layout(location = 0) in vec2 aCorner;   // -0.5 .. 0.5
uniform vec2 uScreen;   // pixels
uniform vec2 uCenter;   // pixels
uniform vec2 uQuad;     // quad size in pixels (the item's box plus room for shadow and edge)
uniform float uRotation;
out vec2 vLocal;
void main() {
    vec2 l = aCorner * uQuad;
    vLocal = l;
    float c = cos(uRotation), s = sin(uRotation);
    vec2 p = uCenter + vec2(c * l.x - s * l.y, s * l.x + c * l.y);
    gl_Position = vec4(p / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Goes into the fragment list after the version text and before uiFragmentShader, since #ifdef
// sees only what precedes it. The newline is needed because the parts are joined with nothing
// between them, and the directive would otherwise swallow whatever follows on its line. The box
// variant fetches no texture and reads neither uKind, uCell nor uTex; the compiler may drop these,
// giving them location -1, which glUniform calls ignore.
const char* const uiBoxDefine = "#define UI_BOX\n";

// Box and icon both end up as a distance d in pixels, so the fill, border and halo below serve
// either. For a box of 200 by 80 with radius 10, the centre has b = (-90, -30) and d = -30 - 10 =
// -40, the way to the nearest edge; the square corner has b = (10, 10) and d = 4.1, outside the
// rounding. An icon's edge lies where red is 0.5. Fill ramps over one pixel around d = 0. The
// border is 0.06 of the shorter side, held to 1.5 to 6 pixels (4.8 here); outline alpha 0 skips
// it, so the item's colour reaches the edge.
const char* const uiFragmentShader = R"(
in vec2 vLocal;
uniform int uKind;        // UiKind: Box or Icon
uniform vec2 uSize;       // the item's box, pixels
uniform float uRadius;    // corner radius of a box, pixels
uniform vec4 uCell;       // icon's rectangle in the atlas
uniform vec2 uIcon;       // icon cell span and distance range, in icon sizes
uniform vec4 uColor;
uniform vec4 uOutline;
uniform vec4 uAccent;     // colour of the icon's accent region
uniform float uShadow;    // opacity of the soft dark halo that lifts it off the board
uniform sampler2D uTex;
out vec4 fragColor;
uniform vec4 uWash;  // a see-through layer over the whole screen, drawn later: folded in
// Clamped first, as the screen would clamp the colour had the wash been blended over it.
vec4 washed(vec4 c) {
    c = clamp(c, 0.0, 1.0);
    return vec4(c.rgb * (1.0 - uWash.a) + c.a * uWash.rgb, c.a);
}

void main() {
    float s = min(uSize.x, uSize.y);
    vec2 p = vLocal;
    // Signed distance in pixels (negative inside) of a box or an atlas icon.
    vec2 b = abs(p) - (uSize * 0.5 - uRadius);
    float box = length(max(b, 0.0)) + min(max(b.x, b.y), 0.0) - uRadius;
#ifdef UI_BOX
    const bool icon = false;
    vec4 t = vec4(0.0);
#else
    bool icon = uKind == 1;
    vec4 t = texture(uTex, uCell.xy + clamp(p / (s * uIcon.x) + 0.5, 0.0, 1.0) * uCell.zw);
#endif
    float d = icon ? (0.5 - t.r) * 2.0 * uIcon.y * s : box;
    float accent = icon ? t.g : 0.0;

    float fill = clamp(0.5 - d, 0.0, 1.0);
    vec3 rgb = mix(uColor.rgb, uAccent.rgb, accent * uAccent.a);
    if (icon) rgb *= 1.0 + 0.12 * clamp(p.y / (0.5 * s), -1.0, 1.0);
    vec4 c = vec4(rgb, 1.0) * (fill * uColor.a);
    float bw = clamp(0.06 * s, 1.5, 6.0);
    float inner = clamp(0.5 - (d + bw), 0.0, 1.0);
    c = mix(vec4(uOutline.rgb, 1.0) * (uOutline.a * fill), c, uOutline.a > 0.0 ? inner : 1.0);
    float blur = max(3.0, 0.09 * s);
    float halo = smoothstep(blur, -0.5 * blur, d - 0.03 * s) * uShadow;
    fragColor = washed(c + vec4(0.0, 0.0, 0.0, halo) * (1.0 - c.a));
}
)";

// Compiles both stages and links them, returning a program the caller owns and must delete, or 0
// with the stage and the driver's log in error. On success error is left as it was. The parts of
// each list are joined in order, so a function or define must come before the part that uses it.
// Needs a current GL context on the calling thread. The program is not made current.
uint32_t buildProgram(const char* name, std::initializer_list<const char*> vertex,
                      std::initializer_list<const char*> fragment, std::string& error) {
    // Returns a compiled shader, or 0 after writing error and deleting the shader, so a failed
    // call leaves its caller nothing to free.
    auto compile = [&](GLenum type, std::initializer_list<const char*> parts) -> GLuint {
        GLuint shader = glCreateShader(type);
        std::vector<const char*> sources(parts);
        // The null lengths say that each part ends in a NUL. GL copies the text during this call,
        // so sources may go out of scope afterwards.
        glShaderSource(shader, static_cast<GLsizei>(sources.size()), sources.data(), nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        // Bad source raises no GL error; the failure shows only in this status.
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            GLint length = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // The reported length counts the closing NUL and is 0 when there is no log. Keeping at
            // least one zeroed byte makes log.data() a valid, empty string in that case.
            std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
            glGetShaderInfoLog(shader, length, nullptr, log.data());
            // For a name of "ui" this reads "ui fragment shader: " followed by the log.
            error = std::string(name) + (type == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                    " shader: " + log.data();
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    // A vertex failure ends the build before the fragment stage is tried, so error describes one
    // stage at a time.
    GLuint vs = compile(GL_VERTEX_SHADER, vertex);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        // Not attached to any program yet, so nothing else would free the vertex shader.
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program holding it is gone.
    // This has to come after the attach calls, and from here on the program is the one object left
    // to clean up on either path.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    // Stages that compile alone can still fail here, for instance when the fragment stage reads an
    // input the vertex stage does not write or declares with another type.
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        // Sized as for the shader log: one zero byte at least, so an empty log still reads as a
        // string.
        std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = std::string(name) + " program: " + log.data();
        // Also releases the two shaders marked for deletion above.
        glDeleteProgram(program);
        return 0;
    }
    // Uniforms are zero after linking. A zero uWash makes washed a plain clamp, but a zero uTint
    // makes finish write nothing visible, so a draw has to set the uniforms it depends on first.
    return program;
}

} // namespace mv
