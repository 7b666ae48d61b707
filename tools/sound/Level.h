// Level handling shared by the effects and the music: every file leaves the tools at a common
// loudness, without a DC offset and without clicks at its ends.
#pragma once

#include "Wav.h"

namespace sound {

struct LevelTarget {
    double loudestWindowRmsDb = -15.0;  // RMS of the loudest short window
    double peakCeilingDb = -1.0;        // never louder than this at any sample
    double windowSeconds = 0.1;
};

struct LevelReport {
    double peakDb = -200.0;
    double rmsDb = -200.0;            // over the whole file
    double loudestWindowDb = -200.0;  // RMS of the loudest window
};

LevelReport measureLevel(const Audio& audio, double windowSeconds = 0.1);

// Scales the audio so its loudest window reaches the target, unless the peak ceiling would be
// crossed first. Silence is left alone.
void normalise(Audio& audio, const LevelTarget& target, double extraDb = 0.0);

// A gentle high-pass that takes out any offset the noise sources or the renderer left behind.
void removeDc(Audio& audio, double cutoffHz = 20.0);

// Linear fades at both ends, so a file starts and stops at zero.
void fadeEdges(Audio& audio, double fadeInSeconds, double fadeOutSeconds);

double toDb(double gain);
double fromDb(double db);

}  // namespace sound
