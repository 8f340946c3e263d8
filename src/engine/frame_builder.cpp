/*
 * Copies what the world shows into a RenderFrame of flat draw records. One walk over the world's
 * objects adds meshes, sprites and trails straight to the frame, while UI draws gather in a local
 * list that is sorted by canvas order before being handed over. The focus ring joins that list
 * after the walk but ahead of the sort, so it covers its own canvas and still lies under canvases
 * of higher order.
 */
#include "engine/frame_builder.h"

#include "engine/ad_sdk.h"
#include "engine/camera.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/world.h"

#include <algorithm>

namespace mv {

namespace {

// Fills only what all UI kinds share; shape, text and outline are left to the caller. The centre
// comes from the rect's corner: x 100 and width 40 give 120. Of the rotation only the angle about
// z is kept.
UiDraw uiDraw(const UiElement& e) {
    UiDraw d;
    PixelRect r = e.screenRect();
    d.center = {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    d.size = {r.w, r.h};
    glm::quat q = e.transform().rotation();
    d.rotation = glm::eulerAngles(q).z;
    d.color = e.color;
    return d;
}

} // namespace

void gatherFrame(World& world, RenderFrame& frame) {
    frame.width = world.screenWidth();
    frame.height = world.screenHeight();
    frame.meshes.clear();
    frame.sprites.clear();
    frame.trails.clear();
    frame.ui.clear();
    // With no main camera these fields keep whatever the frame held before the call.
    if (Camera* cam = world.mainCamera()) {
        frame.cameraPosition = cam->transform().position();
        frame.orthoHalfHeight = cam->viewHalfHeight();
        frame.nearPlane = cam->nearPlane;
        frame.farPlane = cam->farPlane;
    }
    struct OrderedUi {
        int canvasOrder;
        size_t seq;
        UiDraw draw;
    };
    std::vector<OrderedUi> ui;
    world.forEachObject([&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& cp : o.components()) {
            Component* c = cp.get();
            if (!c->enabled()) continue;
            if (auto* m = dynamic_cast<MeshRenderer*>(c)) {
                frame.meshes.push_back(
                    {m->mesh, o.transform().localToWorld() * m->placement, m->tint, m->glow});
            } else if (auto* s = dynamic_cast<SpriteRenderer*>(c)) {
                SpriteDraw d;
                d.shape = s->shape;
                d.model = o.transform().localToWorld();
                d.color = s->color;
                d.text = s->text;
                d.font = s->font;
                d.seed = s->seed;
                frame.sprites.push_back(std::move(d));
            } else if (auto* t = dynamic_cast<TrailRenderer*>(c)) {
                // One point spans no segment, so a trail adds nothing until it has two.
                if (t->positionCount() < 2) continue;
                TrailDraw d;
                d.points.assign(t->points().begin(), t->points().end());
                d.life = t->life();
                d.width = t->width;
                d.color = t->material().color;
                frame.trails.push_back(std::move(d));
            } else if (auto* e = dynamic_cast<UiElement*>(c)) {
                Canvas* canvas = e->canvas();
                // The canvas supplies both the sort order and the scale below, so an element
                // without one is not drawn.
                if (!canvas) continue;
                UiDraw d = uiDraw(*e);
                if (auto* text = dynamic_cast<UiText*>(e)) {
                    d.shape = UiShape::Text;
                    d.text = text->text;
                    d.font = text->font;
                    // Dividing by the canvas's scale leaves only the scaling below it. Font size
                    // 20, 2 from canvasUnitPx, element scale 3 and canvas scale 2 give 20 * 2 *
                    // 1.5 = 60.
                    d.fontPx = text->fontSize * canvasUnitPx(frame.width, frame.height) *
                               (e->transform().lossyScale().y / canvas->transform().lossyScale().y);
                    d.align = text->align;
                    d.outline = text->outline;
                } else if (auto* img = dynamic_cast<UiImage*>(e)) {
                    d.shape = img->shape;
                    d.outline = img->outline;
                }
                d.outline.w *= d.color.w; // an outline fades with its element
                ui.push_back({canvas->order, ui.size(), std::move(d)});
            }
        }
    });
    // The keyboard focus: a ring around the focused button, over its canvas.
    if (UiButton* focused = focusedButton(world)) {
        auto* e = focused->gameObject().getComponent<UiElement>();
        Canvas* canvas = e ? e->canvas() : nullptr;
        if (e && canvas) {
            UiDraw ring = uiDraw(*e);
            // The padding grows with the shorter side: a 200 by 60 button gets 0.1 * 60 + 4 = 10,
            // making the ring 220 by 80.
            float pad = 0.1f * std::min(ring.size.x, ring.size.y) + 4.0f;
            ring.size += glm::vec2(2.0f * pad);
            ring.shape = UiShape::RoundRect;
            // Zero alpha keeps the button visible inside the ring. The outline fade used for
            // elements must not be applied here, as it would multiply the ring's outline away.
            ring.color = glm::vec4(1.0f, 0.85f, 0.3f, 0.0f);
            ring.outline = glm::vec4(1.0f, 0.85f, 0.3f, 1.0f);
            ui.push_back({canvas->order, ui.size(), std::move(ring)});
        }
    }
    // Stability matters: within one canvas order, draws keep the order of the walk, and the ring,
    // added last, stays last.
    std::stable_sort(ui.begin(), ui.end(), [](const OrderedUi& a, const OrderedUi& b) {
        return a.canvasOrder < b.canvasOrder;
    });
    for (auto& u : ui)
        frame.ui.push_back(std::move(u.draw));

    // Reset first, so that an ad closed since the last gather leaves no flag or text behind.
    frame.ads = {};
    if (AdSdk* ads = world.services().ads) {
        if (BannerView* b = ads->banner(); b && b->visible()) {
            frame.ads.banner = true;
            frame.ads.bannerText = b->creative();
        }
        if (InterstitialAd* i = ads->interstitial(); i && i->showing()) {
            frame.ads.interstitial = true;
            frame.ads.interstitialText = i->creative();
            frame.ads.interstitialClosable = i->closable();
            frame.ads.interstitialSeconds = static_cast<float>(i->shownFor());
        }
    }
}

} // namespace mv
