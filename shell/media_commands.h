// The desktop's media commands, carried out through the same commands as
// the main dialog's buttons, and the state the media controls show. All on
// the main thread.
#pragma once

#include "player/media_state.h"

#include <chrono>
#include <cstdint>
#include <string>

class EntryRefusals;

// The state the media controls show, drawn from the transport record and
// the number of entries (mediaStateOf).
MediaState currentMediaState();

// Resumes a paused track; otherwise, when nothing plays and the list has
// entries, plays the whole list as Play list does.
void mediaPlay();
// Pauses the track that plays; nothing else.
void mediaPause();
// Pauses what plays, resumes what is paused, plays when stopped.
void mediaPlayPause();
// As the Stop, Next and Prev buttons, and only while the record says the
// button can act.
void mediaStop();
void mediaNext();
void mediaPrevious();

// Moves the track by an offset from its shown position (clamped at its
// start; past its end it goes on to the next track as Next does), or to a
// position of the track with this entry id (nothing when another track
// plays or the position lies outside the track). Only while a driven player
// runs; otherwise nothing happens.
void mediaSeekBy(std::chrono::microseconds offset);
void mediaSetPosition(std::uint64_t entryId, std::chrono::microseconds position);

// Sets the volume of driven tracks, clamped to 0..1. Refused (false) while
// a player runs that no driver controls: its volume cannot be set.
bool mediaSetVolume(double volume);

// Adds the file a local file URL names as a drop does and selects it; the
// caller then plays it with mediaPlayEntry. Returns an empty text and sets
// entryId on success, else why nothing was added (what the playlist refused
// is also noted in refusals, for the user).
std::string mediaOpenUri(const std::string& url, EntryRefusals& refusals, std::uint64_t& entryId);

// Plays the entry with this id as Play file does; nothing when it has been
// removed since.
void mediaPlayEntry(std::uint64_t entryId);

// Brings the main dialog to the front.
void mediaRaise();
// Ends Quaverly as closing the main dialog does.
void mediaQuit();
