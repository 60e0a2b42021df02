#pragma once

class SingleInstance;
struct ProgramObjects;

// The player proper, in a module of its own (lurimo_player.so beside the executable) that only the
// first instance loads: the toolkit's widgets, the audio library and the decoders take most of a
// start's time, and a later start that only hands its file over needs none of them.
//
// Makes the application object and the main window, wires the hand-offs of instance to the
// window and runs the event loop; returns the exit code. The objects outlive the call.
extern "C" int lurimoRunPlayer(
    ProgramObjects& objects, SingleInstance& instance, int& argc, char** argv);
using RunPlayerFunction = int (*)(ProgramObjects&, SingleInstance&, int&, char**);
