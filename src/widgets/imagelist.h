#pragma once

#include <QIcon>
#include <QString>

// The main window's image list `Icon`: the pictures of menus and buttons by index, from the
// application's resources. A missing picture gives an empty icon, which shows nothing.
class ImageList {
public:
    // Indexes the window gives meaning to.
    static constexpr int kAddFile = 0;
    static constexpr int kAddFolder = 1;
    static constexpr int kBack = 2;
    static constexpr int kPause = 3;
    static constexpr int kNext = 4;
    static constexpr int kPlay = 5;
    static constexpr int kNewPlaylist = 6;
    static constexpr int kStop = 7;
    static constexpr int kSoundOn = 8;
    static constexpr int kMuted = 9;
    static constexpr int kDelete = 10;
    static constexpr int kClearAll = 11;
    static constexpr int kEqualizer = 12;
    static constexpr int kPlaylist = 13;
    static constexpr int kOpenFolder = 17;
    static constexpr int kColour = 18;
    static constexpr int kAbout = 19;
    static constexpr int kPicture = 25;
    // Marks the chosen item of a menu.
    static constexpr int kCheckMark = 26;
    static constexpr int kVisualization = 27;
    static constexpr int kDrawMode = 28;
    static constexpr int kOptions = 31;
    static constexpr int kExit = 33;
    static constexpr int kShowHide = 34;

    // ":/icons/NN.png", NN the index in two digits.
    static QString path(int index);
    // Loads nothing until the icon is first painted; the pictures are made available first.
    static QIcon icon(int index);
};

// Makes the compiled-in pictures available; idempotent. Called before the first window is built.
void initImageResources();
