/*
 * Builds screen elements as objects under a parent and returns the component the caller is most
 * likely to adjust. A canvas comes first and sets the scale, so positions and sizes below it are
 * in canvas units. Buttons and shades are put together from the same image and text helpers as
 * everything else.
 */
#include "content/ui_kit.h"

#include "content/content.h"
#include "engine/world.h"

namespace content {

mv::GameObject* canvas(mv::World& w, std::string_view name, int order) {
    mv::GameObject* c = object(w, name);
    c->addComponent<mv::Canvas>()->order = order;
    setScale(*c, mv::kCanvasUnit);
    return c;
}

mv::UiText* text(mv::GameObject& parent, TextDesc d) {
    mv::GameObject* o = child(parent, d.name, glm::vec3(d.pos, 0.0f));
    auto* t = o->addComponent<mv::UiText>();
    t->text = std::move(d.value);
    t->fontSize = d.size;
    t->font = d.font;
    t->align = d.align;
    t->color = d.color;
    t->anchor = d.anchorAt;
    // Measured on t->text because d.value has already been moved from. "Play" at size 48 counts as
    // six characters: 48 * 0.62 * 6 = 178.56 wide and 62.4 high. size() counts bytes, so
    // multi-byte characters widen the box.
    float width = d.width > 0.0f
                      ? d.width
                      : d.size * 0.62f * static_cast<float>(std::max<size_t>(t->text.size(), 6));
    t->size = {width, d.size * 1.3f};
    t->outline = colors::kOutline;
    return t;
}

mv::UiImage* image(mv::GameObject& parent, const ImageDesc& d) {
    mv::GameObject* o = child(parent, d.name, glm::vec3(d.pos, 0.0f));
    auto* i = o->addComponent<mv::UiImage>();
    i->size = d.size;
    i->shape = d.shape;
    i->color = d.color;
    i->anchor = d.anchorAt;
    return i;
}

mv::UiButton* button(mv::GameObject& parent, ButtonDesc d) {
    mv::UiImage* back = image(parent, {.name = d.name,
                                       .pos = d.pos,
                                       .anchorAt = d.anchorAt,
                                       .size = d.size,
                                       .shape = mv::UiShape::RoundRect,
                                       .color = d.color});
    back->outline = colors::kOutline;
    // The button sits on the background's own object, and icon and label become its children, so
    // their positions are offsets from the button.
    mv::GameObject& o = back->gameObject();
    auto* b = o.addComponent<mv::UiButton>();
    b->onClick = std::move(d.onClick);
    b->back = d.back;
    const glm::vec2 size = d.size;
    auto partName = [&d](const char* part) { return d.name + part; };
    if (d.label.empty()) {
        image(o, {.name = partName(" icon"),
                  .anchorAt = d.anchorAt,
                  .size = size * 0.5f,
                  .shape = d.icon,
                  .color = colors::kWhite});
    } else {
        // At the default 380 by 96 the icon is a 48-unit square centred at x = -142, half a button
        // height in from the left edge, and the label is shifted 33.6 to the right to make room.
        image(o, {.name = partName(" icon"),
                  .pos = {-size.x * 0.5f + size.y * 0.5f, 0.0f},
                  .anchorAt = d.anchorAt,
                  .size = glm::vec2(size.y * 0.5f),
                  .shape = d.icon,
                  .color = colors::kWhite});
        text(o, {.name = partName(" label"),
                 .pos = {size.y * 0.35f, 0.0f},
                 .anchorAt = d.anchorAt,
                 .value = std::move(d.label),
                 .size = size.y * 0.42f,
                 .color = colors::kWhite});
    }
    return b;
}

// Centred by default, so it reaches 2000 units to each side of the middle.
mv::UiImage* shade(mv::GameObject& parent, std::pmr::string name, glm::vec4 color) {
    return image(parent, {.name = std::move(name), .size = {4000.0f, 4000.0f}, .color = color});
}

} // namespace content
