/*
 * Runs the wheel's waiting time and keeps its entry button in step with it. A time message sets
 * the clock and the seconds since the last prize; the per-frame update then adds frame time,
 * redraws the countdown and swaps the button when the wait ends or starts. The label's visibility
 * doubles as the state flag: once the time is known, a visible label means the not-ready button is
 * up, so code that changes one must keep the other matching. A won prize restarts the wait through
 * didRollOver.
 */
#include "services/WheelManager.h"

#include <cstdio>

#include "Controls/MenuAdvance.h"
#include "Controls/MenuItemSpritePro.h"
#include "core/Global.h"
#include "core/NotificationNames.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/notify/NotificationCenter.h"
#include "engine/notify/TextObject.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteFrameCache.h"
#include "engine/store/Settings.h"
#include "persistence/Utility.h"
#include "persistence/ValueSystem.h"

namespace {

WheelManager* g_manager = nullptr;

constexpr float kLabelSize = 30;
constexpr eng::Color4B kLabelOutline{129, 132, 117, 240};
constexpr float kLabelOutlineWidth = 3;
constexpr eng::Vec2 kLabelPosition{0, -50};

eng::Scheduler& scheduler() {
    return eng::Director::getInstance()->getScheduler();
}

}  // namespace

WheelManager* WheelManager::getInstance() {
    if (!g_manager) g_manager = new WheelManager();
    return g_manager;
}

bool WheelManager::exists() {
    return g_manager != nullptr;
}

void WheelManager::destroyInstance() {
    if (!g_manager) return;
    g_manager->release();
    g_manager = nullptr;
}

// The observer and the label both exist before the time is requested, because onRevTime touches
// the label when the answer comes.
WheelManager::WheelManager() {
    eng::NotificationCenter::getInstance().addObserver(
        this, notification::kNetworkTime, [this](eng::Ref* object) { onRevTime(object); });
    wheelNode = eng::Node::create();
    label_ = Global::genSysLabel("", kLabelSize);
    label_->enableOutline(kLabelOutline, kLabelOutlineWidth);
    label_->setPosition(kLabelPosition);
    label_->setVisible(false);
    wheelNode->addChild(label_, kLabelTag, kLabelTag);
    Global::GetInstance()->netReq_time();
    // On the global scheduler: the wait runs on whether or not the entry is on screen.
    scheduler().scheduleUpdate(this, 0, [this](float dt) { update(dt); });
}

// The observer, the update and the button callbacks all capture this, so they are detached here.
// The director is checked first, since asking for its instance after it is gone would make a new
// one.
WheelManager::~WheelManager() {
    eng::NotificationCenter::getInstance().removeAllObservers(this);
    if (eng::Director::exists()) scheduler().unscheduleAllFor(this);
    if (wheelNode && wheelNode->getParent()) wheelNode->removeFromParent();
}

// The long interval applies while the stored counter equals the configured count, otherwise the
// short wait. Both settings are read on every call, so a changed value counts from the next frame.
int WheelManager::getWait() const {
    eng::Settings& settings = eng::Settings::getInstance();
    const int count = settings.getInt(kCountKey, kDefaultCount);
    if (ValueSystem::GetInstance()->getSecureData(ValueSystem::kWheelPrizes) == count)
        return settings.getInt(kIntervalKey, kDefaultInterval);
    return shortWait;
}

bool WheelManager::isReady() const {
    return hasNetworkTime && sinceSpin >= static_cast<float>(getWait());
}

void WheelManager::onRevTime(eng::Ref* object) {
    auto* text = dynamic_cast<eng::TextObject*>(object);
    if (!text) return;
    eng::log("onRevTime");
    eng::log("curDate %s", text->getText().c_str());
    networkTime = Utility::getSecondsByTimeString(text->getText());
    sinceSync = 0;
    // Recomputed from the stored prize time, which replaces the sum of frame times and also covers
    // time spent with the program closed.
    sinceSpin = static_cast<float>(Utility::getIntervalBetween(
        Utility::genTimeSeperateParaByString(ValueSystem::GetInstance()->rollOverTime),
        Utility::genTimeSeperateParaByString(text->getText())));
    // Until now the entry could only have the not-ready button. Showing the label marks that
    // state, so if the wait is already over, the next update sees a visible label and puts up the
    // ready button.
    if (!hasNetworkTime) label_->setVisible(true);
    hasNetworkTime = true;
}

void WheelManager::update(float dt) {
    sinceSync += dt;
    const int wait = getWait();
    if (!hasNetworkTime) {
        label_->setVisible(false);
        return;
    }
    if (sinceSpin < static_cast<float>(wait)) {
        sinceSpin += dt;
        // With a wait of 10800 and 3600.5 seconds gone, 7199 are left, shown as 01:59:59. The text
        // is rebuilt only when the whole second changes and the entry has a parent.
        const int left = static_cast<int>(static_cast<float>(wait) - sinceSpin);
        if (wheelNode->getParent() && left != shownSeconds) {
            const int shown = std::max(0, left);
            char text[32];
            std::snprintf(text, sizeof text, "%02d:%02d:%02d", shown / 3600, (shown / 60) % 60,
                          shown % 60);
            label_->setString(text);
            shownSeconds = left;
        }
        // A hidden label here means a new wait has begun after a ready state. The button is
        // swapped only if one was already built.
        if (!label_->isVisible()) {
            label_->setVisible(true);
            if (wheelNode->getChildByTag(kMenuTag)) replaceButton(false);
        }
    } else if (label_->isVisible()) {
        label_->setVisible(false);
        replaceButton(true);
    }
}

// The old menu goes before the picture is looked up, so a missing picture leaves the entry without
// a button. The new button keeps the action for the state it was built in.
void WheelManager::replaceButton(bool ready) {
    if (eng::Node* old = wheelNode->getChildByTag(kMenuTag)) old->removeFromParent();
    const std::string frame = Utility::genLanSpec(ready ? "mm_btn_wheel" : "mm_btn_wheelno", "png");
    if (!eng::SpriteFrameCache::getInstance().hasSpriteFrame(frame)) {
        eng::log("wheel: no picture %s for the entry", frame.c_str());
        return;
    }
    MenuItemSpritePro* button = MenuItemSpritePro::create(
        eng::Sprite::createWithSpriteFrameName(frame), [this, ready](eng::MenuItem*) {
            if (ready) {
                wheelCB();
            } else {
                notPrepareCB();
            }
        });
    button->setName(frame);
    MenuAdvance* menu = MenuAdvance::createWithItem(button);
    wheelNode->addChild(menu, kMenuTag, kMenuTag);
}

// Hands out the same node each time, detached first because a node has one parent. Resetting
// shownSeconds makes the next waiting frame write the countdown afresh.
eng::Node* WheelManager::getWheelNode() {
    if (wheelNode->getParent()) wheelNode->removeFromParent();
    const bool ready = isReady();
    label_->setVisible(hasNetworkTime && !ready);
    shownSeconds = -1;
    replaceButton(ready);
    return wheelNode.get();
}

void WheelManager::wheelCB() {
    Global* global = Global::GetInstance();
    global->showInGameLayer(kWheelKind, 0, global->dialogSide, "", "");
}

void WheelManager::notPrepareCB() {
    Global* global = Global::GetInstance();
    global->showInGameLayer(
        kMessageKind, 0, global->dialogSide, global->getString("Title_AICantChallenge"),
        global->getString(hasNetworkTime ? "Common_WheelUnavail" : "Common_WheelNotNetwork"));
}

void WheelManager::didRollOver() {
    Global* global = Global::GetInstance();
    ValueSystem* store = ValueSystem::GetInstance();
    // With a count of 3 the counter runs 1, 2, 3 and then back to 0, as 4 exceeds the count. The
    // long wait follows the prize that brings it to 3.
    global->addValueToSecureData(ValueSystem::kWheelPrizes, 1);
    if (store->getSecureData(ValueSystem::kWheelPrizes) >
        eng::Settings::getInstance().getInt(kCountKey, kDefaultCount))
        store->setSecureData(ValueSystem::kWheelPrizes, 0);
    // The fraction is cut off after adding one: network time 1000 and 12.7 seconds since give
    // 1013.
    store->rollOverTime =
        Utility::getTimeStringBySeconds(networkTime + static_cast<long>(sinceSync + 1));
    store->write();
    eng::log("rollover %s", store->rollOverTime.c_str());
    // The prize time lies a second ahead of the network time as we know it: the wait starts
    // now, not only once the server has answered again (it may never answer).
    sinceSpin = -1;
    global->netReq_time();
}
