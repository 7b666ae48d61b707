#pragma once

// Everything game code needs to animate nodes: composition (sequence, spawn, repeat, delay,
// call, speed), property actions, instant actions and eases.
#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/ActionsBasic.h"
#include "engine/actions/ActionsInstant.h"
#include "engine/actions/ActionsInterval.h"
#include "engine/actions/Ease.h"
