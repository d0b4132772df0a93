// Everything a plugin may include from the host SDK.
#pragma once
#include "travenor/ActorWrapper.h"
#include "travenor/CVarWrapper.h"
#include "travenor/CanvasWrapper.h"
#include "travenor/GameWrapper.h"
#include "travenor/PluginAbi.h"
#include "travenor/PriWrapper.h"
#include "travenor/ServerWrapper.h"
#include "travenor/ValueTypes.h"
