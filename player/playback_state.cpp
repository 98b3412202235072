/*
 * Defines the single playback record that the commands and the worker share.
 */
#include "player/playback_state.h"

PlaybackState playback;
