#pragma once

class GradientPanel;
class GradientSplitter;
class QListWidget;
class QSplitterHandle;
class QToolButton;
class QTreeWidget;
class QWidget;
class TVekLabel;

// The controls of the main window that the music library drives: the add button, the two
// playlist panes with the splitter between them, the link label and the now-playing line. The
// window's layout makes them; the library's parts connect them.
struct LibraryControls {
    QToolButton* AddFiles = nullptr;
    TVekLabel* VekLabel1 = nullptr; // link label to the project's page
    QWidget* Panel = nullptr; // holds the splitter with the two panes
    GradientSplitter* PaneSplitter = nullptr;
    QListWidget* MusicLists = nullptr; // playlists
    QSplitterHandle* AdvSplitter = nullptr; // the handle between the panes
    QTreeWidget* FileList = nullptr; // the rows of the current playlist
    GradientPanel* RzPanel = nullptr; // status strip
    TVekLabel* NameLabel = nullptr; // now-playing line
};
