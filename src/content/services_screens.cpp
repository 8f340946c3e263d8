/*
 * Builds the leaderboard and achievement overlays, with their Watch buttons for replays. Each show
 * function opens a fresh canvas, which replaces the one already up, and fills it from the game
 * services. Nothing is edited in place: a switch changes the file-wide view state, or a periodic
 * check finds that the online data differs from what was drawn, and the show function runs again
 * from the start. The view state and the replay hooks are static, so they outlast the screens.
 * Handlers hold a Ref to the root canvas and test it before use.
 */
#include "content/services_screens.h"

#include "content/ui_kit.h"
#include "engine/game_services.h"
#include "engine/ui.h"
#include "engine/world.h"
#include "state/modes.h"
#include "state/names.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace mv {

namespace {

// One shared set of hooks, made on the first call. Click handlers call this again when pressed
// instead of keeping a copy, so they use the hooks set at that moment.
ReplayWatch& replayWatch() {
    static ReplayWatch hooks;
    return hooks;
}

// The leaderboard screen shows everyone's boards rather than this device's, of this period.
bool gEveryone = false;
// Kept while the screen shows this device's boards, so going back to Everyone returns to the
// period chosen last.
BoardPeriod gPeriod = BoardPeriod::All;

// A row of the period switch. The order in the table is the order of the buttons from left to
// right.
struct PeriodChoice {
    BoardPeriod period;
    const char* label;
    float width; // of its button, for its label
};
constexpr PeriodChoice kPeriods[] = {{BoardPeriod::All, "All time", 124.0f},
                                     {BoardPeriod::Week, "This week", 140.0f},
                                     {BoardPeriod::Day, "Today", 112.0f}};

// The scene of the mode whose leaderboard is `board`; 0 when none.
int sceneOfBoard(const std::string& board) {
    // The board name is a std::string, so this compares the characters and not pointers.
    for (const ModeInfo* m = modesBegin(); m != modesEnd(); ++m)
        if (board == m->leaderboard) return m->scene;
    // 0 can stand for "none" because scene 0 is the title screen, not a mode that is played.
    return 0;
}

using content::colors::kCream;
using content::colors::kDim;
using content::colors::kGold;
// It also colours the player's own rows in the Everyone view and the progress bar of an
// achievement still locked.
const glm::vec4 kNew{0.45f, 0.9f, 0.35f, 1.0f};        // the mark of the newest game
const glm::vec4 kSwitchOff{0.36f, 0.25f, 0.16f, 1.0f}; // a switch's unchosen buttons

// "leaderboard_mervola_classic" -> "Classic"
std::string boardTitle(const std::string& name) {
    // Without an underscore rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    // A name that ends in an underscore gives an empty title, hence the test below.
    std::string t = name.substr(name.rfind('_') + 1);
    // toupper is undefined for negative values, which a plain char can hold, so the character goes
    // through unsigned char first.
    if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    return t;
}

// Keeps the first ten characters, the length of a YYYY-MM-DD date, and drops the time after it. A
// shorter or empty string comes back whole.
std::string dateOnly(const std::string& when) {
    return when.substr(0, 10);
}

// The back key closes the overlay, as its Close button does.
class CloseOnBack final : public Component {
  public:
    // The component sits on the root canvas, so destroying its own object takes down the whole
    // screen.
    void onUpdate() override {
        if (world().input().backReleased) world().destroy(&gameObject());
    }
};

// The most recently reported of the entries (two games can end in the same minute, so not by
// the date shown); -1 when empty.
int newest(const std::vector<LeaderboardEntry>& entries) {
    // The at < 0 test has to come first, as it keeps -1 from being used as an index. The
    // comparison is strict, so of two equal orders the earlier entry stays.
    int at = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (at < 0 || entries[i].order > entries[static_cast<size_t>(at)].order)
            at = static_cast<int>(i);
    return at;
}

// Puts up the empty panel with its title and Close button, and returns the root for the caller to
// fill. Both screens use the same object name, so opening either one replaces whichever is up.
GameObject* open(World& w, const std::string& title) {
    if (GameObject* old = w.find(names::kServicesScreen)) w.destroy(old);
    GameObject* root = nullptr;
    // root is assigned inside the callback and returned below, so this counts on build running the
    // callback before it returns.
    w.build([&] {
        root = content::canvas(w, names::kServicesScreen, 5);
        root->addComponent<CloseOnBack>();
        content::shade(*root, "servicesShade", {0.03f, 0.02f, 0.01f, 0.92f});
        content::image(*root, {.name = "servicesPanel",
                               .size = {1180.0f, 720.0f},
                               .shape = UiShape::RoundRect,
                               .color = {0.22f, 0.13f, 0.07f, 1.0f}});
        content::text(*root, {.name = "servicesTitle",
                              .pos = {0.0f, 300.0f},
                              .value = title,
                              .size = 76.0f,
                              .color = kGold,
                              .width = 800.0f});
        // The handler keeps a Ref, not the raw pointer, so that a press after the screen has gone
        // does nothing.
        Ref<GameObject> self(root);
        content::button(*root, {.name = "Close",
                                .pos = {0.0f, -318.0f},
                                .size = {260.0f, 72.0f},
                                .icon = UiShape::LifeIcon,
                                .label = "Close",
                                .onClick = [self] {
                                    if (self) self->world().destroy(self.get());
                                }});
    });
    return root;
}

} // namespace

// Replaces the whole set, so a hook left empty in the argument is cleared too. Screens built
// afterwards then leave out the Watch buttons that need it; a screen already up is not rebuilt,
// which is why its handlers test the hook again when pressed.
void setReplayWatch(ReplayWatch hooks) {
    replayWatch() = std::move(hooks);
}

namespace {

// The switches of the view and of the period, and the line about the online boards.
void onlineHeader(GameObject& root, GameServices& services, const OnlineBoard& first) {
    // Shared by the switch handlers below, which need the world of the screen to build it anew.
    Ref<GameObject> self(&root);
    // One button of a switch: the chosen one lit, the others dim; choosing redraws the screen.
    auto choice = [&](const char* label, glm::vec2 pos, float width, bool chosen, auto pick) {
        content::button(root, {.name = label,
                               .pos = pos,
                               .size = {width, 46.0f},
                               .icon = UiShape::Circle,
                               .label = label,
                               .color = chosen ? content::colors::kButton : kSwitchOff,
                               .onClick = [self, pick] {
                                   // The choice has to be stored before the redraw, because
                                   // showLeaderboardScreen reads gEveryone and gPeriod while it
                                   // builds.
                                   pick();
                                   if (self) showLeaderboardScreen(self->world());
                               }});
    };
    // Along the bottom, with Close in the middle: which boards at the left (this device's or
    // everyone's), and for everyone's which period at the right.
    if (services.takesGames()) {
        // Offered only with a server that takes games. Without one, showLeaderboardScreen has
        // already set gEveryone back to false, so nobody is left in the Everyone view with no
        // switch to leave it.
        choice("This device", {-452.0f, -318.0f}, 180.0f, !gEveryone, [] { gEveryone = false; });
        choice("Everyone", {-262.0f, -318.0f}, 180.0f, gEveryone, [] { gEveryone = true; });
    }
    if (gEveryone) {
        // Left edge of the next button; a button's position is its centre, so half its width is
        // added. With the widths 124, 140 and 112 and gaps of 8, the buttons start at 160, 292 and
        // 440 and end at 552, inside the panel's edge at 590.
        float left = 160.0f;
        for (const PeriodChoice& p : kPeriods) {
            choice(p.label, {left + p.width / 2.0f, -318.0f}, p.width, p.period == gPeriod,
                   [period = p.period] { gPeriod = period; });
            left += p.width + 8.0f;
        }
    }
    // In this device's view the line appears only when the server cannot be reached; in the
    // Everyone view it is there in either case. The first board's status speaks for all of them.
    if (!first.reachable || gEveryone)
        content::text(root, {.name = "onlineStatus",
                             .pos = {0.0f, 247.0f},
                             .value = first.status,
                             .size = 22.0f,
                             .color = kDim,
                             .width = 1000.0f});
}

// What the screen shows of the online boards; the screen is built again when it changes (a
// fetch came in, the server went away or came back).
std::string onlineShown(GameServices& services, const std::vector<std::string>& boards) {
    // The result is only compared with an earlier one, never shown or parsed. Whatever should
    // cause a redraw when it changes has to be part of this text: now the status, whether the
    // board is reachable, and the rank, game and score of each top row.
    std::string shown;
    for (const std::string& b : boards) {
        OnlineBoard ob = services.onlineBoard(b, gPeriod);
        shown += ob.status + (ob.reachable ? "+" : "-");
        for (const OnlineRow& r : ob.top)
            shown += std::to_string(r.rank) + r.game + std::to_string(r.score);
        shown += "|";
    }
    return shown;
}

// Keeps a services screen in step with the server: twice a second it asks what the screen
// would show now, and builds the screen again when that is not what it shows.
class OnlineRefresh final : public Component {
  public:
    // The text as it was when the screen was built. It is not updated here, since a rebuild makes
    // a new component with the new text.
    std::string shown;
    std::function<std::string(GameServices&)> shownNow;
    void (*rebuild)(World&) = nullptr;
    void onUpdate() override {
        // Counts updates, not time: the first check comes at the 30th update, and 60 updates a
        // second give two checks a second.
        if (++frames_ % 30 != 0) return;
        GameServices* services = world().services().gameServices;
        // rebuild comes last because it destroys the screen that this component belongs to.
        if (services && shownNow(*services) != shown) rebuild(world());
    }

  private:
    int frames_ = 0;
};

// On an object of the screen's own build: a component added to an object of an earlier build
// would not start.
void keepInStep(GameObject& root, std::string shown,
                std::function<std::string(GameServices&)> shownNow, void (*rebuild)(World&)) {
    // The text element is there to give the component an object of its own under root, so that it
    // goes away with the screen.
    UiText* holder = content::text(root, {.name = "onlineRefresh", .value = ""});
    auto* refresh = holder->gameObject().addComponent<OnlineRefresh>();
    refresh->shown = std::move(shown);
    refresh->shownNow = std::move(shownNow);
    refresh->rebuild = rebuild;
}

// One column of the Everyone view: the top ten, the player's own row in place of the tenth when
// it is further down, and Watch for the leader's game once its replay is here.
void everyoneColumn(GameObject& root, GameServices& services, const OnlineBoard& board, float x,
                    int scene) {
    // A copy, because the list may be cut and extended below while the board itself stays as it
    // came.
    std::vector<OnlineRow> rows = board.top;
    const bool listed =
        std::any_of(rows.begin(), rows.end(), [](const OnlineRow& r) { return r.mine; });
    if (!listed)
        for (const OnlineRow& r : board.around)
            if (r.mine) {
                // With ten rows the tenth is dropped, so a player at rank 37 appears on the last
                // line right under rank 9. A shorter list simply gets the row added at its end.
                if (rows.size() >= 10) rows.resize(9);
                rows.push_back(r);
            }
    const char* none = gPeriod == BoardPeriod::Day    ? "no scores today"
                       : gPeriod == BoardPeriod::Week ? "no scores this week"
                                                      : "no scores yet";
    // An empty list has two meanings: the server answered and nobody has a score in this period,
    // or it could not be reached.
    if (rows.empty())
        content::text(root, {.name = "empty",
                             .pos = {x, 140.0f},
                             .value = board.reachable ? none : "offline",
                             .size = 28.0f,
                             .color = kDim,
                             .width = 400.0f});
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows are 38 apart: the first is at 150 and the tenth at -192, just above the Watch
        // button, whose top edge is at -200.
        const float y = 150.0f - 38.0f * static_cast<float>(i);
        // The rank printed below comes from the row and not from the loop index, since the
        // player's own row may not follow on from the one above it.
        const OnlineRow& r = rows[i];
        content::text(root, {.name = "everyone",
                             .pos = {x - 40.0f, y},
                             .value = std::to_string(r.rank) + ".  " + r.name.substr(0, 20),
                             .size = 24.0f,
                             .align = Align::Left,
                             .color = r.mine ? kNew : (r.rank == 1 ? kGold : kCream),
                             .width = 250.0f});
        content::text(root, {.name = "everyoneScore",
                             .pos = {x + 110.0f, y},
                             .value = std::to_string(r.score),
                             .size = 26.0f,
                             .font = FontFace::Number,
                             .align = Align::Right,
                             .color = r.mine ? kNew : kCream,
                             .width = 110.0f});
    }
    const ReplayWatch& hooks = replayWatch();
    // Tests board.top and not rows: when the top list is empty, rows may still hold the player's
    // own row, which is not the leader's game.
    if (board.top.empty() || !hooks.watchText) return;
    std::optional<std::string> replay = services.onlineReplay(board.top[0].game);
    if (!replay) return;
    Ref<GameObject> self(&root);
    // The scene number in the object name tells the columns' buttons apart, as in "Watch best 2".
    // The replay text is moved into the handler, so a press does not have to ask the services for
    // it again.
    content::button(root, {.name = std::pmr::string("Watch best " + std::to_string(scene)),
                           .pos = {x, -232.0f},
                           .size = {230.0f, 64.0f},
                           .icon = UiShape::PlayIcon,
                           .label = "Watch",
                           .color = content::colors::kButtonAlt,
                           .onClick = [self, scene, text = std::move(*replay)] {
                               // The overlay is closed before the replay is started, so that it
                               // does not stay up over it.
                               if (self) self->world().destroy(self.get());
                               if (replayWatch().watchText) replayWatch().watchText(scene, text);
                           }});
}

} // namespace

// Opens the screen and draws the Everyone view or this device's view, as gEveryone says. It is
// also the rebuild function given to the refresh component, so it must work when a leaderboard
// screen is already up.
void showLeaderboardScreen(World& w) {
    GameServices* services = w.services().gameServices;
    GameObject* root = open(w, "Leaderboards");
    // Without game services the panel stays up with its title and Close button only.
    if (!services) return;
    std::vector<std::string> boards = services->leaderboardNames();
    // The max keeps an empty list from dividing by zero. Three boards give columns about 367 wide,
    // with centres near -367, 0 and 367.
    float columnWidth = 1100.0f / static_cast<float>(std::max<size_t>(boards.size(), 1));
    // Must come before the header and the choice of view below, which both read the flag.
    if (!services->takesGames()) gEveryone = false;
    // Fetched once and used for both the header and the first column, so the two agree. boards[0]
    // is read only when there is a board.
    const OnlineBoard first = services->onlineBoard(
        boards.empty() ? std::string_view() : std::string_view(boards[0]), gPeriod);
    w.build([&] {
        onlineHeader(*root, *services, first);
        // Without a server that takes games there is no online data to follow, so no refresh
        // component is added.
        if (services->takesGames())
            keepInStep(
                *root, onlineShown(*services, boards),
                [](GameServices& s) { return onlineShown(s, s.leaderboardNames()); },
                showLeaderboardScreen);
    });
    // The Everyone view returns at the end of this block, so nothing of this device's view is
    // built over it.
    if (gEveryone) {
        w.build([&] {
            for (size_t b = 0; b < boards.size(); ++b) {
                const float x = -550.0f + columnWidth * (static_cast<float>(b) + 0.5f);
                content::text(*root, {.name = "board",
                                      .pos = {x, 210.0f},
                                      .value = boardTitle(boards[b]),
                                      .size = 50.0f,
                                      .width = 400.0f});
                // The first board was already fetched for the header; the others are asked for
                // here, for the same period.
                everyoneColumn(*root, *services,
                               b == 0 ? first : services->onlineBoard(boards[b], gPeriod), x,
                               sceneOfBoard(boards[b]));
            }
        });
        return;
    }
    w.build([&] {
        // The key to the green dot stands where the Everyone view has its period buttons; the two
        // are never built together.
        content::image(*root, {.name = "newestKey",
                               .pos = {300.0f, -318.0f},
                               .size = {16.0f, 16.0f},
                               .shape = UiShape::Circle,
                               .color = kNew});
        content::text(*root, {.name = "newestNote",
                              .pos = {430.0f, -318.0f},
                              .value = "your newest game",
                              .size = 26.0f,
                              .color = kDim,
                              .width = 240.0f});
        for (size_t b = 0; b < boards.size(); ++b) {
            float x = -550.0f + columnWidth * (static_cast<float>(b) + 0.5f);
            content::text(*root, {.name = "board",
                                  .pos = {x, 210.0f},
                                  .value = boardTitle(boards[b]),
                                  .size = 50.0f,
                                  .width = 400.0f});
            const int scene = sceneOfBoard(boards[b]);
            const ReplayWatch& hooks = replayWatch();
            // A Watch button needs a mode that owns the board, both hooks set, and a replay that
            // the available hook reports for that scene. The order matters: an empty std::function
            // throws when called, so available is tested before it is used.
            if (scene && hooks.available && hooks.watch && hooks.available(scene)) {
                Ref<GameObject> self(root);
                // Named after the board, for example "Watch Classic", so that each column's button
                // has its own name.
                content::button(*root,
                                {.name = std::pmr::string("Watch ").append(boardTitle(boards[b])),
                                 .pos = {x, -232.0f},
                                 .size = {230.0f, 64.0f},
                                 .icon = UiShape::PlayIcon,
                                 .label = "Watch",
                                 .color = content::colors::kButtonAlt,
                                 .onClick = [self, scene] {
                                     if (self) self->world().destroy(self.get());
                                     // The hook is looked up and tested again, since it may have
                                     // been replaced or cleared after the screen was built.
                                     if (replayWatch().watch) replayWatch().watch(scene);
                                 }});
            }
            std::vector<LeaderboardEntry> best = services->best(boards[b], 10);
            if (best.empty())
                content::text(*root, {.name = "empty",
                                      .pos = {x, 140.0f},
                                      .value = "no scores yet",
                                      .size = 28.0f,
                                      .color = kDim,
                                      .width = 400.0f});
            // An index into the rows shown, not a rank. It stays an int because an empty list
            // gives -1.
            const int latest = newest(best);
            for (size_t i = 0; i < best.size(); ++i) {
                const bool isNew = static_cast<int>(i) == latest;
                // The same spacing as in the Everyone view, so ten rows end above the Watch button
                // here too.
                float y = 150.0f - 38.0f * static_cast<float>(i);
                content::text(
                    *root, {.name = "score",
                            .pos = {x - 60.0f, y},
                            .value = std::to_string(i + 1) + ".  " + std::to_string(best[i].score),
                            .size = 30.0f,
                            .font = FontFace::Number,
                            .align = Align::Left,
                            .color = i == 0 ? kGold : kCream,
                            .width = 200.0f});
                content::text(*root, {.name = "date",
                                      .pos = {x + 90.0f, y},
                                      .value = dateOnly(best[i].date),
                                      .size = 22.0f,
                                      .font = FontFace::Number,
                                      .align = Align::Right,
                                      .color = isNew ? kCream : kDim,
                                      .width = 150.0f});
                // The dot stands left of the row: the score's box starts at x - 160 and the dot
                // ends at x - 164.
                if (isNew)
                    content::image(*root, {.name = "newest",
                                           .pos = {x - 172.0f, y},
                                           .size = {16.0f, 16.0f},
                                           .shape = UiShape::Circle,
                                           .color = kNew});
            }
        }
    });
}

namespace {

// What an achievement asks, from the mode table: the mode whose stored best it watches and the
// score it waits for. Null when no mode names it.
struct Goal {
    // Callers must test this for null before using the threshold, which is then just 0.
    const ModeInfo* mode = nullptr;
    int threshold = 0;
};

// A mode can name two achievements, each with its own threshold. The first match in table order
// wins, so an achievement name should appear only once in the table.
Goal goalOf(const std::string& achievement) {
    for (const ModeInfo* m = modesBegin(); m != modesEnd(); ++m) {
        if (achievement == m->firstAchievement) return {m, m->firstThreshold};
        if (achievement == m->secondAchievement) return {m, m->secondThreshold};
    }
    return {};
}

// What the achievement screen shows of the server's verdicts; the screen is built again when it
// changes (an answer came, the server went away or came back).
std::string onlineShown(const OnlineAchievements& online) {
    // Like its namesake for the boards, this text is only compared. The entries go in as the
    // server lists them, so a changed order counts as a change too.
    std::string shown = online.known ? "+" : "-";
    for (const AchievementState& a : online.unlocked)
        shown += a.name + "=" + a.date + "|";
    return shown;
}

// The server's verdict on one achievement, in the Online column: a gold badge and the date
// when the server has unlocked it, a dim ring when not.
void onlineVerdict(GameObject& root, const OnlineAchievements& online, const std::string& name,
                   float x, float y) {
    // The server's list holds only what is unlocked, so a name missing from it means locked. The
    // iterator is read below only when something was found.
    const auto it = std::find_if(online.unlocked.begin(), online.unlocked.end(),
                                 [&](const AchievementState& a) { return a.name == name; });
    const bool unlocked = it != online.unlocked.end();
    content::image(root, {.name = "onlineBadge",
                          .pos = {x, y + 14.0f},
                          .size = {34.0f, 34.0f},
                          .shape = unlocked ? UiShape::BestBadge : UiShape::Circle,
                          .color = unlocked ? kGold : glm::vec4(0.4f, 0.35f, 0.3f, 1.0f)});
    content::text(root, {.name = "onlineVerdict",
                         .pos = {x, y - 22.0f},
                         .value = unlocked ? dateOnly(it->date) : "locked",
                         .size = 20.0f,
                         .font = FontFace::Number,
                         .color = unlocked ? kGold : kDim,
                         .width = 140.0f});
}

} // namespace

// Each achievement in a row: its badge and name, what it asks, and how far the player's best
// has come towards it (a bar and "best N / goal"), or the date it was unlocked.
void showAchievementScreen(World& w) {
    // This too is its own rebuild function, so it runs again in full whenever the server's
    // verdicts change.
    GameServices* services = w.services().gameServices;
    GameObject* root = open(w, "Achievements");
    if (!services) return;
    std::vector<AchievementState> all = services->achievements();
    // With a board server that answers, a column of its verdicts at the right: the bars make
    // room for it. Without one the screen is this device's alone.
    const OnlineAchievements online = services->onlineAchievements();
    // The bars start at 40 and end at 460, or at 400 beside the Online column. That column's dates
    // are 140 wide around 505, so they take 435 to 575 and stay inside the panel's edge at 590.
    constexpr float kBarLeft = 40.0f, kOnlineX = 505.0f;
    const float kBarWidth = online.known ? 360.0f : 420.0f;
    const glm::vec4 kLockedBadge(0.4f, 0.35f, 0.3f, 1.0f);
    w.build([&] {
        // Depends on takesGames and not on online.known: a server that has not answered yet must
        // still be asked, so that the Online column can appear once it does.
        if (services->takesGames())
            keepInStep(
                *root, onlineShown(online),
                [](GameServices& s) { return onlineShown(s.onlineAchievements()); },
                showAchievementScreen);
        if (online.known) {
            content::text(*root, {.name = "deviceHeading",
                                  .pos = {kBarLeft + kBarWidth / 2.0f, 247.0f},
                                  .value = "This device",
                                  .size = 24.0f,
                                  .color = kDim,
                                  .width = kBarWidth});
            content::text(*root, {.name = "onlineHeading",
                                  .pos = {kOnlineX, 247.0f},
                                  .value = "Online",
                                  .size = 24.0f,
                                  .color = kDim,
                                  .width = 150.0f});
        }
        for (size_t i = 0; i < all.size(); ++i) {
            // Rows are 84 apart, so six of them reach from 205 down to -215. A seventh, at -299,
            // would run into the Close button, whose top edge is at -282.
            const float y = 205.0f - 84.0f * static_cast<float>(i);
            const AchievementState& a = all[i];
            const Goal goal = goalOf(a.name);
            content::image(*root, {.name = "badge",
                                   .pos = {-480.0f, y},
                                   .size = {52.0f, 52.0f},
                                   .shape = a.unlocked ? UiShape::BestBadge : UiShape::Circle,
                                   .color = a.unlocked ? kGold : kLockedBadge});
            // Only this copy is capitalised. goalOf and onlineVerdict match on a.name exactly as
            // the services give it.
            std::string name = a.name;
            if (!name.empty())
                name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
            content::text(*root, {.name = "achievement",
                                  .pos = {-230.0f, y + 18.0f},
                                  .value = name,
                                  .size = 40.0f,
                                  .align = Align::Left,
                                  .color = a.unlocked ? kCream : kDim,
                                  .width = 440.0f});
            if (goal.mode)
                content::text(*root, {.name = "goal",
                                      .pos = {-230.0f, y - 24.0f},
                                      .value = "Reach " + std::to_string(goal.threshold) +
                                               " points in " + boardTitle(goal.mode->leaderboard),
                                      .size = 24.0f,
                                      .align = Align::Left,
                                      .color = kDim,
                                      .width = 440.0f});
            // The best so far against the goal; an unlocked one shows its date on a full bar.
            const int best = goal.mode ? std::max(w.getInt(goal.mode->bestKey), 0) : 0;
            // An unlocked achievement shows its date whether or not a mode names it. A locked one
            // shows, say, "best 150 / 200", and just "locked" when no mode says what it asks.
            std::string progress = a.unlocked  ? "unlocked " + a.date
                                   : goal.mode ? "best " + std::to_string(best) + " / " +
                                                     std::to_string(goal.threshold)
                                               : "locked";
            content::text(*root, {.name = "progress",
                                  .pos = {kBarLeft + kBarWidth / 2.0f, y + 14.0f},
                                  .value = std::move(progress),
                                  .size = 26.0f,
                                  .font = FontFace::Number,
                                  .align = Align::Right,
                                  .color = a.unlocked ? kGold : kCream,
                                  .width = kBarWidth});
            // Drawn before the continue below, so that a row without a bar still gets the server's
            // verdict.
            if (online.known) onlineVerdict(*root, online, a.name, kOnlineX, y);
            // Locked and with no known goal, there is nothing to measure, so the row has no bar.
            // An unlocked one goes on and gets a full bar even without a goal.
            if (!goal.mode && !a.unlocked) continue;
            content::image(*root, {.name = "progressBar",
                                   .pos = {kBarLeft + kBarWidth / 2.0f, y - 20.0f},
                                   .size = {kBarWidth, 14.0f},
                                   .shape = UiShape::RoundRect,
                                   .color = {0.12f, 0.07f, 0.04f, 1.0f}});
            // A best of 150 towards 200 gives 0.75. The max avoids dividing by a zero threshold,
            // and the min keeps the fill inside the bar when the best is past the goal but the
            // achievement is still locked.
            const float share =
                a.unlocked ? 1.0f
                           : std::min(1.0f, static_cast<float>(best) /
                                                static_cast<float>(std::max(goal.threshold, 1)));
            // The fill is placed by its centre, so the centre moves with the width to hold the
            // left edge at 40: a share of 0.75 of a 420 bar is 315 wide and centred at 197.5. A
            // share of zero draws nothing.
            if (share > 0.0f)
                content::image(*root, {.name = "progressFill",
                                       .pos = {kBarLeft + kBarWidth * share / 2.0f, y - 20.0f},
                                       .size = {kBarWidth * share, 14.0f},
                                       .shape = UiShape::RoundRect,
                                       .color = a.unlocked ? kGold : kNew});
        }
    });
}

} // namespace mv
