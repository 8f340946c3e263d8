#include "content/services_screens.h"

#include "engine/game_services.h"
#include "engine/ui.h"
#include "engine/world.h"

#include <cctype>

namespace mv {

namespace {

constexpr const char* kScreenName = "servicesScreen";
const glm::vec4 kCream{1.0f, 0.95f, 0.82f, 1.0f};
const glm::vec4 kGold{1.0f, 0.80f, 0.25f, 1.0f};
const glm::vec4 kDim{0.75f, 0.68f, 0.58f, 1.0f};

GameObject* add(GameObject& parent, const std::string& name, glm::vec2 at) {
    GameObject* o = parent.world().createObject(name);
    o->transform().setLocalPosition({at, 0.0f});
    o->transform().setParent(&parent);
    return o;
}

UiText* label(GameObject& parent, glm::vec2 at, std::string text, float size, glm::vec4 color,
              FontFace font = FontFace::Title, Align align = Align::Center, float width = 400.0f) {
    auto* t = add(parent, "text", at)->addComponent<UiText>();
    t->text = std::move(text);
    t->fontSize = size;
    t->color = color;
    t->font = font;
    t->align = align;
    t->size = {width, size * 1.3f};
    t->outline = {0.1f, 0.05f, 0.02f, 1.0f};
    return t;
}

UiImage* box(GameObject& parent, glm::vec2 at, glm::vec2 size, UiShape shape, glm::vec4 color) {
    auto* i = add(parent, "box", at)->addComponent<UiImage>();
    i->size = size;
    i->shape = shape;
    i->color = color;
    return i;
}

// "leaderboard_mervola_classic" -> "Classic"
std::string boardTitle(const std::string& name) {
    std::string t = name.substr(name.rfind('_') + 1);
    if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}

std::string dateOnly(const std::string& when) {
    return when.substr(0, 10);
}

GameObject* open(World& w, const std::string& title) {
    if (GameObject* old = w.find(kScreenName)) w.destroy(old);
    GameObject* root = nullptr;
    w.build([&] {
        root = w.createObject(kScreenName);
        root->addComponent<Canvas>()->order = 5;
        root->transform().setLocalScale(glm::vec3(kCanvasUnit));
        box(*root, {0, 0}, {4000, 900}, UiShape::Rect, {0.03f, 0.02f, 0.01f, 0.78f});
        box(*root, {0, 0}, {1180, 720}, UiShape::RoundRect, {0.22f, 0.13f, 0.07f, 0.96f});
        label(*root, {0, 300}, title, 76, kGold, FontFace::Title, Align::Center, 800);
        UiImage* close =
            box(*root, {0, -300}, {260, 80}, UiShape::RoundRect, {0.92f, 0.45f, 0.12f, 1.0f});
        close->gameObject().name = "Close";
        Ref<GameObject> self(root);
        close->gameObject().addComponent<UiButton>()->onClick = [self] {
            if (self) self->world().destroy(self.get());
        };
        label(close->gameObject(), {0, 0}, "Close", 40, kCream);
    });
    return root;
}

} // namespace

bool servicesScreenOpen(World& w) {
    return w.find(kScreenName) != nullptr;
}

void showLeaderboardScreen(World& w) {
    GameServices* services = w.services().gameServices;
    GameObject* root = open(w, "Leaderboards");
    if (!services) return;
    std::vector<std::string> boards = services->leaderboardNames();
    float columnWidth = 1100.0f / static_cast<float>(std::max<size_t>(boards.size(), 1));
    w.build([&] {
        for (size_t b = 0; b < boards.size(); ++b) {
            float x = -550.0f + columnWidth * (static_cast<float>(b) + 0.5f);
            label(*root, {x, 210}, boardTitle(boards[b]), 50, kCream);
            std::vector<LeaderboardEntry> best = services->best(boards[b], 10);
            if (best.empty()) label(*root, {x, 140}, "no scores yet", 28, kDim);
            for (size_t i = 0; i < best.size(); ++i) {
                float y = 150.0f - 38.0f * static_cast<float>(i);
                label(*root, {x - 60, y},
                      std::to_string(i + 1) + ".  " + std::to_string(best[i].score), 30,
                      i == 0 ? kGold : kCream, FontFace::Number, Align::Left, 200);
                label(*root, {x + 90, y}, dateOnly(best[i].date), 22, kDim, FontFace::Number,
                      Align::Right, 150);
            }
        }
    });
}

void showAchievementScreen(World& w) {
    GameServices* services = w.services().gameServices;
    GameObject* root = open(w, "Achievements");
    if (!services) return;
    std::vector<AchievementState> all = services->achievements();
    w.build([&] {
        for (size_t i = 0; i < all.size(); ++i) {
            float y = 200.0f - 72.0f * static_cast<float>(i);
            const AchievementState& a = all[i];
            box(*root, {-420, y}, {48, 48}, a.unlocked ? UiShape::BestBadge : UiShape::Circle,
                a.unlocked ? kGold : glm::vec4(0.4f, 0.35f, 0.3f, 1.0f));
            std::string name = a.name;
            if (!name.empty())
                name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            label(*root, {-160, y}, name, 44, a.unlocked ? kCream : kDim, FontFace::Title,
                  Align::Left, 420);
            label(*root, {300, y}, a.unlocked ? "unlocked " + a.date : "locked", 28,
                  a.unlocked ? kGold : kDim, FontFace::Number, Align::Right, 420);
        }
    });
}

} // namespace mv
