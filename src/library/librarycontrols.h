#pragma once

class GradientPanel;
class GradientSplitter;
class QLabel;
class QListWidget;
class QSplitterHandle;
class QToolButton;
class QTreeWidget;
class QWidget;

// The controls of the main window that the music library drives: the add button, the two
// playlist panes with the splitter between them, the link label and the now-playing line. The
// window's layout makes them; the library's parts connect them.
struct LibraryControls {
    QToolButton* AddFiles = nullptr;
    QLabel* VekLabel1 = nullptr; // link label
    QWidget* Panel = nullptr; // holds the splitter with the two panes
    GradientSplitter* PaneSplitter = nullptr;
    QListWidget* MusicLists = nullptr; // playlists
    QSplitterHandle* AdvSplitter = nullptr; // the handle between the panes
    QTreeWidget* FileList = nullptr; // the rows of the current playlist
    GradientPanel* RzPanel = nullptr; // status strip
    QLabel* NameLabel = nullptr; // now-playing line
};
