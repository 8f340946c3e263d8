/*
 * Runs the menu's switches, services buttons and back key. The switches are flags in globalValue:
 * a click flips the flag first and then paints the button from it, and onStart paints both buttons
 * from the same flags, so picture and state agree after the scene is loaded anew. Initialising the
 * game services is asked for at start, and again by a click that finds them not ready.
 */
#include "screens/basicUI.h"

#include "ads/AdsCotroller.h"
#include "engine/game_services.h"
#include "engine/world.h"
#include "state/globalValue.h"
#include "state/names.h"

void setButtonPicture(mv::UiButton* button, const ButtonPicture& picture) {
    if (!button) return;
    mv::GameObject& o = button->gameObject();
    if (auto* back = o.getComponent<mv::UiImage>()) back->color = picture.color;
    for (mv::GameObject* c : o.transform().children())
        if (auto* t = c->getComponent<mv::UiText>()) t->text = picture.label;
}

bool servicesScreenOpen(mv::World& w) {
    return w.find(names::kServicesScreen) != nullptr;
}

void basicUI::onStart() {
    mv::World& w = world();
    // The screen is kept awake by the blade's follower, every frame of every scene.
    startRoutine(iswaitads());
    if (mv::GameServices* gs = w.services().gameServices) gs->initialise();
    setButtonPicture(musicButton.get(), globalValue::isMusic ? aMusic : bMusic);
    setButtonPicture(VibrateButton.get(), globalValue::isVibrate ? aVibrate : bVibrate);
}

mv::Routine basicUI::iswaitads() {
    co_await mv::seconds(0.5);
    AdsCotroller::ShowAdsbanner();
}

void basicUI::onUpdate() {
    mv::World& w = world();
    // With no selection canvas set this is false: the back key quits and the back button stays
    // hidden.
    const bool selection = selectionCanvas && selectionCanvas->activeInHierarchy();
    if (!selection) {
        // On the start screen the back key leaves the game, unless a services screen is open:
        // then it closes that screen.
        if (w.input().backReleased && !servicesScreenOpen(w) && w.services().quit)
            w.services().quit();
    }
    // setActive is called only when the state differs, as this runs in every frame.
    if (backButton && backButton->activeSelf() != selection) backButton->setActive(selection);
}

void basicUI::musicManager() {
    globalValue::isMusic = !globalValue::isMusic;
    setButtonPicture(musicButton.get(), globalValue::isMusic ? aMusic : bMusic);
}

void basicUI::vibrateManager() {
    globalValue::isVibrate = !globalValue::isVibrate;
    setButtonPicture(VibrateButton.get(), globalValue::isVibrate ? aVibrate : bVibrate);
}

void basicUI::onShowLeaderBoardClick() {
    mv::World& w = world();
    mv::GameServices* gs = w.services().gameServices;
    if (!gs) return;
    if (gs->isInitialised()) {
        if (screens.leaderboards) screens.leaderboards(w);
    } else {
        // This click opens nothing; a later one opens the screen once isInitialised() holds.
        gs->initialise();
    }
}

void basicUI::onShowAchivmentClick() {
    mv::World& w = world();
    mv::GameServices* gs = w.services().gameServices;
    if (!gs) return;
    if (gs->isInitialised()) {
        if (screens.achievements) screens.achievements(w);
    } else {
        gs->initialise();
    }
}
