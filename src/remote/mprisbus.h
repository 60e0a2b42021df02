#pragma once

class MediaRemote;

// Puts the media remote on the session bus: its MPRIS adaptors on /org/mpris/MediaPlayer2, its
// changes sent as PropertiesChanged, under the name org.mpris.MediaPlayer2.lurimo (or, when that
// is held, org.mpris.MediaPlayer2.lurimo.instance<pid>, as the desktop expects of a second
// player of a name). Without a session bus, or when the bus refuses, the player runs on without
// it and says so in one line on standard error; false then. Once registered, the remote stays on
// the bus: its own connection takes calls of any size the protocol allows, and is checked every
// 10 s and registered anew when the bus dropped it (a restart) or it stopped reading (a flood of
// huge calls). GUI thread, once.
bool registerMediaRemote(MediaRemote& remote);
