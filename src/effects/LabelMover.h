#pragma once
// Slides a banner's label (its first child) down from the top edge when the banner is switched
// on, rests it at a height chosen by the screen size, and 6.5 s of real time later lets it rise
// again, without end, until the banner's owner switches the banner off. The label is never seen
// cut by the edge: it comes in whole, its top on the edge, and fades as it rises away.
//
// In Arcade and Relax several banners can be on at once; they sit side by side at x = 0, 270
// and -270 in the order they came, which the mover reads from `labels`. In Classic (scene 1)
// every banner sits at x = 0.

#include "engine/object.h"
#include "engine/pool.h"
#include "engine/routine.h"

// The banners on screen, oldest first. Pooled: every timed game's scene makes a new list, and
// its first banner would otherwise take a new block in the middle of play.
using BannerList = mv::PoolVector<mv::Ref<mv::GameObject>>;

class LabelMover final : public mv::Component {
  public:
    // The banners already on screen, in the order they were switched on: the scene points this
    // at its timeController's `labels` (a banner is switched on first and added right after, so
    // while it is being enabled the list holds only the banners before it). May stay null: no
    // banner before this one. The list must outlive the banner; both belong to the scene.
    const BannerList* labels = nullptr;

    // Canvas height (local y of the label, canvas units) at which the slide stops.
    static float stopLine(int screenWidth, int screenHeight);
    static constexpr float kStartHeight = 400.0f; // the canvas's top edge
    // Where the label comes in: the height at which its top meets the top edge.
    static float topInside(const mv::GameObject& label);
    static constexpr float kSideX = 270.0f;  // second and third banners' places
    static constexpr double kRestTime = 6.5; // real seconds before the label rises

    LabelMover();
    void onEnable() override;
    void onUpdate() override;
    void onDisable() override;

    // Scheduled by name every 0.01 s of game time while the label slides down.
    void downMove();

  private:
    float moveSpeed = 1.0f;
    bool rising = false; // the rise has begun: the label fades near the edge

    mv::GameObject* label() const;
    void fadeAtEdge(mv::GameObject& label, float stop);
    mv::Routine backWait();
    mv::Routine moveUp();
};
