#pragma once
// The menu's settings panel: the music and vibration switches (each a button whose picture shows
// its state; they last for the run, not across launches), the leaderboard and achievement
// buttons, the on-screen back button shown exactly while the selection screen is up, and the
// back key quitting the program from the start screen.

#include "engine/object.h"
#include "engine/ui.h"

#include <glm/glm.hpp>
#include <string>

// What a switch button shows: its label and its colour.
struct ButtonPicture {
    std::string label;
    glm::vec4 color{1.0f};
};

// The services' screens the panel opens. The content builds them and sets these when it builds
// the panel; a button whose screen is not set does nothing.
struct ServicesScreens {
    void (*leaderboards)(mv::World&) = nullptr;
    void (*achievements)(mv::World&) = nullptr;
};

class basicUI final : public mv::Component {
  public:
    mv::Ref<mv::UiButton> musicButton;
    mv::Ref<mv::UiButton> VibrateButton;
    ButtonPicture aMusic, bMusic;     // music on, music off
    ButtonPicture aVibrate, bVibrate; // vibration on, vibration off
    mv::Ref<mv::GameObject> selectionCanvas;
    mv::Ref<mv::GameObject> backButton;
    ServicesScreens screens;

    void musicManager();
    void vibrateManager();
    void onShowLeaderBoardClick();
    void onShowAchivmentClick();

    void onStart() override;
    void onUpdate() override;

  private:
    mv::Routine iswaitads();
};

// Shows a picture on a button made by the content kit (its colour and its label's text).
void setButtonPicture(mv::UiButton* button, const ButtonPicture& picture);

// Whether a services screen (the overlay named names::kServicesScreen) is open.
bool servicesScreenOpen(mv::World& w);
