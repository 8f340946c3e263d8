#include "content/ui_kit.h"

#include "content/content.h"
#include "engine/world.h"

namespace content {

mv::GameObject* canvas(mv::World& w, std::string name, int order) {
    mv::GameObject* c = object(w, std::move(name));
    c->addComponent<mv::Canvas>()->order = order;
    setScale(*c, mv::kCanvasUnit);
    return c;
}

mv::UiText* text(mv::GameObject& parent, std::string name, glm::vec2 pos, glm::vec2 anchorAt,
                 std::string value, float size, mv::FontFace font, mv::Align align,
                 glm::vec4 color) {
    mv::GameObject* o = child(parent, std::move(name), glm::vec3(pos, 0.0f));
    auto* t = o->addComponent<mv::UiText>();
    t->text = std::move(value);
    t->fontSize = size;
    t->font = font;
    t->align = align;
    t->color = color;
    t->anchor = anchorAt;
    t->size = {size * 0.62f * static_cast<float>(std::max<size_t>(t->text.size(), 6)), size * 1.3f};
    t->outline = colors::kOutline;
    return t;
}

mv::UiImage* image(mv::GameObject& parent, std::string name, glm::vec2 pos, glm::vec2 anchorAt,
                   glm::vec2 size, mv::UiShape shape, glm::vec4 color) {
    mv::GameObject* o = child(parent, std::move(name), glm::vec3(pos, 0.0f));
    auto* i = o->addComponent<mv::UiImage>();
    i->size = size;
    i->shape = shape;
    i->color = color;
    i->anchor = anchorAt;
    return i;
}

mv::UiButton* button(mv::GameObject& parent, const std::string& name, glm::vec2 pos,
                     glm::vec2 anchorAt, glm::vec2 size, mv::UiShape icon, std::string label,
                     glm::vec4 color, std::function<void()> onClick) {
    mv::UiImage* back = image(parent, name, pos, anchorAt, size, mv::UiShape::RoundRect, color);
    back->outline = colors::kOutline;
    mv::GameObject& o = back->gameObject();
    auto* b = o.addComponent<mv::UiButton>();
    b->onClick = std::move(onClick);
    if (label.empty()) {
        image(o, name + " icon", {0.0f, 0.0f}, anchorAt, size * 0.5f, icon, colors::kWhite);
    } else {
        image(o, name + " icon", {-size.x * 0.5f + size.y * 0.5f, 0.0f}, anchorAt,
              glm::vec2(size.y * 0.5f), icon, colors::kWhite);
        text(o, name + " label", {size.y * 0.35f, 0.0f}, anchorAt, std::move(label), size.y * 0.42f,
             mv::FontFace::Title, mv::Align::Center, colors::kWhite);
    }
    return b;
}

mv::UiImage* shade(mv::GameObject& parent, std::string name, glm::vec4 color) {
    return image(parent, std::move(name), {0.0f, 0.0f}, anchor::kCentre, {4000.0f, 900.0f},
                 mv::UiShape::Rect, color);
}

} // namespace content
