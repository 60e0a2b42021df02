#pragma once

#include "canvas.h"

#include <QList>

// One picture of the main window's image list; index is its place in the list.
struct ToolIcon {
    int index;
    GlyphFunction draw;
};

// Every icon of the image list, in index order. Indices not listed stay empty.
QList<ToolIcon> toolIcons();
