#include "player/playback.h"

PlaybackState playback;
