#pragma once

#include <QString>

class HandOffs;

// What the launcher hands the player module at start.
struct PlayerStart {
    // The executable's folder, ending with "/".
    QString executableFolder;
    // The file named on the command line, made absolute; empty for none.
    QString startFile;
    // The single-instance channel, owned by the launcher; hand-offs arrive through it.
    HandOffs* handOffs = nullptr;
    // Prints a start-up trace point ("<point> <microseconds>"); null when nobody asked for the
    // trace. The launcher's own, so that the module needs no copy of it.
    void (*tracePoint)(const char* point) = nullptr;
};

// The player proper, in a module of its own (lurimo_player.so beside the executable) that only the
// first instance loads: the toolkit's widgets, the audio library and the decoders take most of a
// start's time, and a later start that only hands its file over needs none of them.
//
// Makes the program-wide objects, the application object and the main window, wires the
// hand-offs to the window and runs the event loop; returns the exit code. Everything it makes is
// gone when it returns.
extern "C" int lurimoRunPlayer(const PlayerStart& start, int& argc, char** argv);
using RunPlayerFunction = int (*)(const PlayerStart&, int&, char**);
