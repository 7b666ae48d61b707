/*
 * Turns the text of a particle file into settings. The parser takes a line's first word as a key,
 * finds that key's reader in a table, and lets the reader pull values from the rest of the line
 * straight into the result. Readers report failure but undo nothing; the parser puts back a copy
 * taken beforehand. A bad line thus costs a log entry and its own setting, not the rest of the
 * file.
 */
#include "engine/render/ParticleFile.h"

#include <functional>
#include <map>
#include <sstream>

#include "engine/base/Log.h"

namespace eng {

namespace {

using Reader = std::function<bool(std::istringstream&, ParticleFile&)>;

// The member pointer picks the field, so one reader serves the float settings. Words after the
// number stay unread: "duration 1.2 # short" gives 1.2.
Reader number(float ParticleSettings::*field) {
    return [field](std::istringstream& in, ParticleFile& file) {
        return static_cast<bool>(in >> file.settings.*field);
    };
}

// Both numbers are needed: "gravity 0" has stored x by the time y fails, and relies on the parser
// to undo it.
Reader vector(Vec2 ParticleSettings::*field) {
    return [field](std::istringstream& in, ParticleFile& file) {
        Vec2& v = file.settings.*field;
        return static_cast<bool>(in >> v.x >> v.y);
    };
}

Reader color(Color4F ParticleSettings::*field) {
    return [field](std::istringstream& in, ParticleFile& file) {
        Color4F& c = file.settings.*field;
        return static_cast<bool>(in >> c.r >> c.g >> c.b >> c.a);
    };
}

const std::map<std::string, Reader>& readers() {
    using S = ParticleSettings;
    // Built on the first call and shared from then on; a name missing here is reported as unknown.
    static const std::map<std::string, Reader> table = {
        {"totalParticles",
         [](std::istringstream& in, ParticleFile& file) {
             // Read into a local so that the range is checked before the setting changes: 0 and
             // 10000 pass, -1 and 10001 do not, and a number too big for an int already fails the
             // read.
             int total = 0;
             if (!(in >> total) || total < 0 || total > kMaxParticlesInAFile) return false;
             file.settings.totalParticles = total;
             return true;
         }},
        {"duration", number(&S::duration)},
        {"emissionRate", number(&S::emissionRate)},
        {"life", number(&S::life)},
        {"lifeVar", number(&S::lifeVar)},
        {"angle", number(&S::angle)},
        {"angleVar", number(&S::angleVar)},
        {"speed", number(&S::speed)},
        {"speedVar", number(&S::speedVar)},
        {"gravity", vector(&S::gravity)},
        {"radialAccel", number(&S::radialAccel)},
        {"radialAccelVar", number(&S::radialAccelVar)},
        {"tangentialAccel", number(&S::tangentialAccel)},
        {"tangentialAccelVar", number(&S::tangentialAccelVar)},
        {"startSize", number(&S::startSize)},
        {"startSizeVar", number(&S::startSizeVar)},
        {"endSize", number(&S::endSize)},
        {"endSizeVar", number(&S::endSizeVar)},
        {"startSpin", number(&S::startSpin)},
        {"startSpinVar", number(&S::startSpinVar)},
        {"endSpin", number(&S::endSpin)},
        {"endSpinVar", number(&S::endSpinVar)},
        {"startColor", color(&S::startColor)},
        {"startColorVar", color(&S::startColorVar)},
        {"endColor", color(&S::endColor)},
        {"endColorVar", color(&S::endColorVar)},
        {"positionVar", vector(&S::positionVar)},
        {"blend",
         [](std::istringstream& in, ParticleFile& file) {
             std::string mode;
             if (!(in >> mode) || (mode != "additive" && mode != "normal")) return false;
             file.settings.additive = mode == "additive";
             return true;
         }},
        {"positionType",
         [](std::istringstream& in, ParticleFile& file) {
             std::string type;
             if (!(in >> type) || (type != "free" && type != "relative")) return false;
             file.positionType =
                 type == "free" ? ParticlePositionType::Free : ParticlePositionType::Relative;
             return true;
         }},
        {"texture", [](std::istringstream& in,
                       ParticleFile& file) { return static_cast<bool>(in >> file.texture); }},
    };
    return table;
}

}  // namespace

ParticleFile parseParticleFile(const std::string& text, const std::string& nameForLog) {
    ParticleFile file;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        std::istringstream words(line);
        std::string key;
        // A blank line yields no word and is skipped, and so is one whose first word begins with
        // '#', indented or not.
        if (!(words >> key) || key[0] == '#') continue;
        auto reader = readers().find(key);
        if (reader == readers().end()) {
            log("particles %s line %d: unknown setting %s", nameForLog.c_str(), lineNumber,
                key.c_str());
            continue;
        }
        // Needed because a reader may fail halfway: "startColor 1 0.5 x" has already replaced red
        // and green when blue fails.
        ParticleFile before = file;
        if (!reader->second(words, file)) {
            log("particles %s line %d: bad value for %s", nameForLog.c_str(), lineNumber,
                key.c_str());
            file = before;
        }
    }
    return file;
}

}  // namespace eng
