#pragma once
// Movie playback in the game's own display and window (PlayMovie, declared with the other sound
// and movie entry points in media/sound_driver.h): a VKM player in message mode with four
// callbacks, the subtitles of media/video/movie_subtitles.h, and a message loop of its own while
// the movie plays. One movie at a time; PlayMovie runs on the main thread.
//
// The player's presentation thread decodes each frame; the frame callback hands it to the main
// thread, which copies it scaled onto the back buffer, draws the current subtitle and flips, and
// then lets the presentation thread go on. So the display, the fonts and the window are only ever
// used by the main thread, and a headless run flips once per frame whatever the threads do.
#include "media/video/vkm_player.h"

#include <cstdint>
#include <functional>

// The player's set-up for a movie in the game's display, built by PrepareMovieSettings and freed
// by FreeMovieSettings.
extern CVkmPlayParams MoviePlayParams;
extern CVkmSettings MovieSettings;

// Play parameters on the game's window and back buffer (with its display object), with the sound
// device when the sound driver is open; the player's defaults with sound as the driver is open,
// late frames kept, and full screen as the game's display is.
void PrepareMovieSettings();
// Releases the back buffer's and the display object's references PrepareMovieSettings took.
void FreeMovieSettings();

// The player's four callbacks. Each takes the playback lock for its whole work and catches every
// failure (nothing thrown reaches the player's threads); they return 0.
int MovieFinishedCallback(CWindowRecord *window, int32_t messageId, int32_t code, void *record);
int MovieShowCallback(CWindowRecord *window, int32_t messageId, int32_t code, void *record);
int MovieFrameCallback(CWindowRecord *window, int32_t messageId, int32_t code, void *record);
int MovieClearCallback(CWindowRecord *window, int32_t messageId, int32_t code, void *record);

// True while PlayMovie has a player: the window procedure then leaves the display to the movie.
bool MovieIsPlaying();

// Tests and tools: called on the main thread after every flip a movie makes (0 for the first of a
// PlayMovie call), while the back buffer still holds the picture flipped. An empty function
// removes it.
void SetMovieFlipObserver(std::function<void(int32_t flip)> observer);
