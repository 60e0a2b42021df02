#pragma once

#include <QString>

// The open dialog's one filter entry. Each extension is spelled as a pattern of either letter
// case ("*.[mM][pP]3"), since the desktop's own dialog may match patterns case-sensitively and
// the player takes "Song.Mp3" as readily as "song.mp3".
QString audioFileNameFilter();
