/*
 * Counts main menu entries and decides when one of them should ask for a rating. The event count
 * and the growing threshold last for one run, while the refusal date, rated version, interval and
 * prompt total come from the settings.
 */
#include "services/TevroRate.h"

#include "engine/base/Log.h"
#include "engine/store/Settings.h"
#include "persistence/Utility.h"

namespace {
TevroRate* g_rate = nullptr;
}

TevroRate* TevroRate::getInstance() {
    if (!g_rate) g_rate = new TevroRate();
    return g_rate;
}

void TevroRate::destroyInstance() {
    delete g_rate;
    g_rate = nullptr;
}

void TevroRate::addEvent() {
    eng::Settings& settings = eng::Settings::getInstance();
    const long sinceRefusal = Utility::getIntervalBetween(
        Utility::genTimeSeperateParaByString(settings.getString(kDeclineDate, "")),
        Utility::genTimeSeperateParaByString(Utility::getCurTime()));
    // Both checks come before the count, so entries in the quiet time or for a rated version do
    // not add up towards a prompt.
    if (sinceRefusal <= kQuietSeconds) return;
    if (settings.getInt(kRatedVersion, 0) == Utility::getAppVersion()) return;

    ++eventCount;
    if (eventCount < threshold + settings.getInt(kInterval, kDefaultInterval)) return;
    const int prompts = settings.getInt(kPromptTotal, 0);
    settings.setInt(kPromptTotal, prompts + 1);
    settings.flush();
    // prompts is the total before this one, so urgency begins with the 202nd.
    promptForRating(prompts > kUrgentAfter);
    eventCount = 0;
    ++promptsThisRun;
    threshold += promptsThisRun;
}

void TevroRate::promptForRating(bool urgent) {
    eng::log("rate: a good moment to ask for a rating%s (no store to rate in here)",
             urgent ? ", urgently" : "");
}
