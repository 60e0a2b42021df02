#pragma once

#include "audio/audiolibrary.h"
#include "playback/transportcontrols.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <random>

class Equalizer;
class LanguageTexts;
class PlayRows;
class QAction;
class QTimer;

// How NextRow picks the row after the one it is given.
enum class RowOrder {
    Sequential, // the next row, the first after the last
    Random, // any row, the one given included
};

// Turns the user's transport commands into playback of the rows of the file pane: play, pause,
// stop, back, next, the seek bar, the time labels, the volume slider and its hint, the mute button
// and the three play modes. The 200 ms progress timer moves the time display and the seek bar,
// starts the next row when a track has played to its end and scrolls the now-playing line.
//
// Gapless: in repeat-all and random mode, once the playing track has kQueueAheadMs or less to go,
// the row that the mode would start next is opened and queued to follow it in the mixer, and the
// first tick after that join is heard shows the new track as PlayRow would. Whatever the user does
// to the playing track or the play mode drops the queued row (or, once the join has been mixed,
// makes the new track current); so does a change of rows that takes it away (rowsChanged).
//
// It connects its own controls; the window connects the file pane's double-click and the menu's
// play item to FileListDblClick, an added row to playAddedRow, the paint timer to the
// visualization panel and frameCleared to the panel's clearFrame. Controls, rows, equalizer and
// texts must outlive it.
//
// GUI thread only.
class Transport : public QObject {
    Q_OBJECT

public:
    // Draws a row for random play: 0..rowCount-1, called with a rowCount above 0.
    using RandomRowSource = std::function<int(int rowCount)>;

    // The values of PlayMode.
    static constexpr quint8 kRepeatOne = 1;
    static constexpr quint8 kRepeatAll = 2;
    static constexpr quint8 kRandom = 3;

    static constexpr int kProgressIntervalMs = 200;
    // How long before a track's end the next row is queued: decoding its first frames takes
    // milliseconds (tens for APE, or when the decoder module is loaded first), so this leaves
    // room for a busy machine and a late progress tick.
    static constexpr int kQueueAheadMs = 2000;
    static constexpr int kPaintIntervalMs = 37;
    // Where the now-playing line stands while nothing plays.
    static constexpr int kNameLabelLeft = 4;
    // How far the now-playing line moves at each progress tick.
    static constexpr int kScrollStep = 3;

    Transport(const TransportControls& controls, PlayRows& rows, Equalizer& equalizer,
        const LanguageTexts& texts, QObject* parent = nullptr);
    ~Transport() override;

    QTimer* MPTime() const { return m_progressTimer; }
    QTimer* TimerPaint() const { return m_paintTimer; }

    quint8 PlayMode() const { return m_playMode; }
    int StepRow() const { return m_stepRow; }
    void setStepRow(int row) { m_stepRow = row; }
    int AdvanceRow() const { return m_advanceRow; }
    // The trimmed path of the row PlayRow started last.
    const QString& CurrentPath() const { return m_currentPath; }
    // The stream queued to follow the playing one and its row; 0 and -1 when none.
    audio::Handle queuedStream() const { return m_queuedStream; }
    int queuedRow() const { return m_queuedStream != 0 ? m_queuedRow : -1; }
    // The mute button's state: the whole output is silenced.
    bool isMuted() const { return m_muted; }
    // The volume slider's position and range end.
    int volumeLevel() const;
    int volumeMaximum() const;
    // Moves the volume slider as the user would, VOLTRACKChange following.
    void setVolumeLevel(int level);

    // Replaces the clock-seeded generator, so that tests choose the random rows.
    void setRandomRowSource(RandomRowSource source);

    // Registers one menu's three play-mode items: their triggering chooses the mode, and the
    // chosen mode's items carry the check mark on every menu registered, this one at once.
    void addModeItems(QAction* repeatOne, QAction* repeatAll, QAction* random);

    // Starts the row of the file pane; an index out of range starts nothing.
    void PlayRow(int row);
    // Plays the row after the given one in that order and returns it.
    int NextRow(int row, RowOrder order);

    // Moves the current stream to a place in it, the time label and the seek bar with it, and
    // leaves it playing or paused as it was (the seek bar's release resumes). No stream, nothing.
    void seekTo(int positionMs);

public slots:
    // Loading a playlist leaves the playing track alone, so its length stays on show; only
    // without a stream does the length label go back to "00:00".
    void showIdleLength();
    // A file added to the file pane plays, and its row becomes the one that repeat-all mode goes
    // on from.
    void playAddedRow(int row);
    void PlayBtnClick();
    void PauseBtnClick();
    void StopBtnClick();
    void BackBtnClick();
    void NextBtnClick();
    // Plays the file pane's selected row, if any, and makes it the row that Back, Next and the
    // repeat-all advance go on from.
    void FileListDblClick();
    void MPTimeTimer();
    void TrackBarMouseDown();
    void TrackBarMouseUp();
    void VOLTRACKChange();
    void volumeBtnClick();
    void REPLAYONEClick();
    void REPLAYALLClick();
    void RandompLayClick();
    // The rows were loaded, removed or cleared: a queued row that is no longer where it was is
    // dropped (the next tick queues the row now due).
    void rowsChanged();

signals:
    // The visualization's last frame is to go: playback paused or stopped.
    void frameCleared();
    // A track was started from its beginning (a row, or the last row again after Stop); path as
    // the row stores it. The stream may have failed to open.
    void trackStarted(const QString& path);
    // Play, pause or stop, the play mode, the volume slider or the mute changed: for the desktop's
    // media controls, which read the state again.
    void stateChanged();
    // The stream was moved to another place: the seek bar let go, or seekTo.
    void positionJumped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct ModeItems {
        QPointer<QAction> repeatOne;
        QPointer<QAction> repeatAll;
        QPointer<QAction> random;
    };

    // Opens and plays the file into CurrentStream and sets everything up for it.
    void startTrack(const QString& path);
    // What PlayRow and the join to a queued row show of the track now in CurrentStream.
    void showStartedTrack(const QString& path);
    int nextRowIndex(int row, RowOrder order);
    bool trackEnded() const;
    // The volume slider's position as a stream volume 0..1.
    float sliderVolume() const;
    // Queues the row the play mode goes to next once the playing track is near its end.
    void queueNextRow();
    // Shows the queued row once its join is heard; drops it when its row has gone.
    void followJoin();
    void adoptQueued();
    enum class Settle {
        Drop, // the queued stream goes, joined or not (a new row or Stop follows)
        KeepJoined, // a stream the mixer has gone on to becomes the current track; otherwise drop
    };
    void settleQueue(Settle how);
    void setSeekRange(double lengthSeconds);
    void setSeekPosition(double seconds);
    void setNowPlaying(const QString& text);
    void clearNowPlaying();
    void setPlayMode(quint8 mode);
    void markModeItems(const ModeItems& items) const;

    TransportControls m_controls;
    PlayRows& m_rows;
    Equalizer& m_equalizer;
    const LanguageTexts& m_texts;
    QTimer* m_progressTimer = nullptr;
    QTimer* m_paintTimer = nullptr;

    quint8 m_playMode = kRepeatOne;
    int m_stepRow = 0;
    int m_advanceRow = 0;
    QString m_currentPath;
    bool m_muted = false;
    // The last track started could not be opened; the progress timer then moves on as if it had
    // ended.
    bool m_openFailed = false;
    // The row queued to follow the playing track, as it stood when queued.
    audio::Handle m_queuedStream = 0;
    int m_queuedRow = -1;
    QString m_queuedPath;
    bool m_queuedAdvances = false; // it moves AdvanceRow on when it starts (repeat-all)
    // The queueing has been tried for the playing track (a row that does not open is tried once).
    bool m_queueTried = false;

    std::mt19937 m_generator;
    RandomRowSource m_randomRow;
    QList<ModeItems> m_modeItems;
};
