#include "state/statics.h"

#include "ads/AdsCotroller.h"
#include "audio/soundManager.h"
#include "blade/Controller.h"
#include "blade/timeController.h"
#include "rules/downCol.h"
#include "screens/cutmanager.h"
#include "spawn/bombss.h"
#include "spawn/singleBomb.h"
#include "spawn/singleDBObj.h"
#include "spawn/singleObj.h"
#include "state/globalValue.h"

void resetProcessState() {
    globalValue::gameIsOver = false;
    globalValue::trailStopper = false;
    globalValue::isMusic = true;
    globalValue::isVibrate = true;
    cutmanager::Score = 0;
    cutmanager::timerScore = 0;
    cutmanager::relaxScore = 0;
    Controller::hitDetect = false;
    Controller::rayDetect = false;
    Controller::dbClassicIsEnable = false;
    timeController::hitDetect = false;
    timeController::TimerRayDetect = false;
    timeController::relaxRayDetect = false;
    timeController::dbIsEnable = false;
    timeController::isFreezy = false;
    timeController::isFrenzy = false;
    timeController::isDouble = false;
    downCol::invokeCancel = false;
    soundManager::instance.reset();
    bombss::bss.reset();
    singleBomb::instance.reset();
    singleObj::instance.reset();
    singleDBObj::instance.reset();
    resetAdsController();
}
