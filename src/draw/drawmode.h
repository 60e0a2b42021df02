#pragma once

// The draw modes shared by the three visualizers. The mode stays a plain number because the
// settings file stores it as one; a number outside these draws nothing.
constexpr int kDrawModeLine = 0;
constexpr int kDrawModeSolid = 1;
constexpr int kDrawModePixel = 2;
