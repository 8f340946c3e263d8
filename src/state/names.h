/*
 * Gives the strings shared by code and content one place each, grouped by use into namespaces. One
 * word can serve in two groups: "cross" is both an object name and a resource path, while the tag
 * "bomb" and the name "Bomb" differ in case. The constants are plain C strings, so == between two
 * of them compares addresses; one side has to be a string or string_view.
 */
#pragma once
// The fixed tags, object names, animation triggers, stored-settings keys and resource paths
// that the game's code compares or loads. Content uses the same constants.

namespace tags {
// fruitBehave gives an object with this tag 5.0 s to live instead of 3.5 s.
inline constexpr const char* kBomb = "bomb";
// isBonusTag tests this tag and the next two; a bonus tag added here alone would be renamed and
// thrown like a regular fruit.
inline constexpr const char* kDoubleScore = "2xScore";
inline constexpr const char* kFreezeBanana = "freezeBanana";
inline constexpr const char* kFrenzyBanana = "frenzyBanana";
inline constexpr const char* kPieceOne = "1";
inline constexpr const char* kPieceTwo = "2";
inline constexpr const char* kClassic = "classic";
inline constexpr const char* kTime = "time";
inline constexpr const char* kRelax = "relax";
inline constexpr const char* kZoneOne = "one";
inline constexpr const char* kZoneTwo = "two";
inline constexpr const char* kZoneThree = "three";
inline constexpr const char* kRespawn = "Respawn";
inline constexpr const char* kBorder = "border";
} // namespace tags

namespace names {
inline constexpr const char* kBomb = "Bomb";
inline constexpr const char* kMinus10 = "minus10";
inline constexpr const char* kCross = "cross";
// Equals paths::kGoodJob plus the "(Clone)" suffix, so the two have to change together.
inline constexpr const char* kGoodJobClone = "goodJob(Clone)";
inline constexpr const char* kFruitSpawner = "fruitSpawner";
inline constexpr const char* kBombSpawnerClone = "bombSpawner(Clone)";
inline constexpr const char* kStartSound = "startSound";
inline constexpr const char* kBGPlay = "BGPlay";
inline constexpr const char* kSixtySeconds = "60seconds"; // reveal their child
inline constexpr const char* kHundredTwentySeconds = "120seconds";
inline constexpr const char* kServicesScreen = "servicesScreen"; // the services' overlay, when open
inline constexpr const char* kTrailMaterials[] = {
    "trailMaterial (Instance)", "trailMaterial 1 (Instance)", "trailMaterial 2 (Instance)",
    "trailMaterial 3 (Instance)", "trailMaterial 4 (Instance)"};
} // namespace names

namespace triggers {
inline constexpr const char* kOnce = "once";
inline constexpr const char* kLastAnim = "lastAnim";
inline constexpr const char* kTimeAnim = "timeAnim";
} // namespace triggers

namespace keys {
// Stored values are found by these strings: after a change, what was saved under the old key is no
// longer read.
inline constexpr const char* kClassicScore = "classicScore";
inline constexpr const char* kTimerScore = "timerScore";
inline constexpr const char* kRelaxScore = "relaxScore";
inline constexpr const char* kDownAds = "down_ads";
inline constexpr const char* kTimeCounterAds = "timecounter_ads";
} // namespace keys

namespace paths {
// bombSpawner names a bomb after the part behind the last slash: "Bomb/minus10" gives "minus10",
// which equals names::kMinus10.
inline constexpr const char* kClassicBomb = "Bomb/Bomb";
inline constexpr const char* kTimedBomb = "Bomb/minus10";
inline constexpr const char* kExplode = "Bomb/ExplodeAnim";
inline constexpr const char* kDoubleFruit = "ComboFruits/2x";
inline constexpr const char* kPowerParticle = "ComboFruits/powerParticle";
inline constexpr const char* kFreezer = "ComboFruits/freezer";
inline constexpr const char* kFrenzyObj = "ComboFruits/frenzyObj";
inline constexpr const char* kStars[] = {"Stars/pinkStar", "Stars/purpleStar", "Stars/greenStar",
                                         "Stars/blueStar", "Stars/redStar"};
inline constexpr const char* kGoodJob = "goodJob";
inline constexpr const char* kPerfect = "perfect";
inline constexpr const char* kLeftCheer = "leftCheer";
inline constexpr const char* kRightCheer = "rightCheer";
inline constexpr const char* kCross = "cross";
inline constexpr const char* kFadeIn = "fdIn";
inline constexpr const char* kBombSpawner = "bombSpawner";
inline constexpr const char* kWhiteSquare = "WhiteSquare";
inline constexpr const char* kMinusTen = "minusTen";
} // namespace paths

// The blade's rays see the cuttable layer only.
inline constexpr int kCuttableLayer = 10;
// Derived from the layer, so the two cannot drift apart.
inline constexpr unsigned kCuttableMask = 1u << kCuttableLayer; // 1024
