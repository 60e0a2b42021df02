#include "transport.h"

#include "audio/audiolibrary.h"
#include "i18n/languagetexts.h"
#include "playback/engine.h"
#include "playback/equalizer.h"
#include "playback/playrows.h"
#include "widgets/imagelist.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <utility>

namespace {

// A row's path loses the blanks and control characters around it, as a path typed into a
// playlist file may carry them.
QString trimmedPath(const QString& path)
{
    qsizetype start = 0;
    qsizetype end = path.size();
    while (start < end && path.at(start) <= u' ')
        ++start;
    while (end > start && path.at(end - 1) <= u' ')
        --end;
    return path.sliced(start, end - start);
}

// Milliseconds of a time in seconds, truncated toward zero and held inside an int.
int millisecondsOf(double seconds)
{
    const double ms = std::trunc(seconds * 1000.0);
    if (!std::isfinite(ms))
        return 0;
    return int(std::clamp(ms, double(INT_MIN), double(INT_MAX)));
}

// Like enabling a timer that already runs, this leaves its phase alone.
void switchOn(QTimer* timer)
{
    if (!timer->isActive())
        timer->start();
}

bool fileExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

std::mt19937::result_type clockSeed()
{
    return std::mt19937::result_type(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

} // namespace

Transport::Transport(const TransportControls& controls, PlayRows& rows, Equalizer& equalizer,
    const LanguageTexts& texts, QObject* parent)
    : QObject(parent)
    , m_controls(controls)
    , m_rows(rows)
    , m_equalizer(equalizer)
    , m_texts(texts)
    // Seeded once: seeding again from the clock at every pick, whose reading may not have changed
    // since the last one, could draw the same row again and again.
    , m_generator(clockSeed())
{
    m_randomRow = [this](int rowCount) {
        return std::uniform_int_distribution<int>(0, rowCount - 1)(m_generator);
    };

    m_progressTimer = new QTimer(this);
    m_progressTimer->setObjectName(QStringLiteral("MPTime"));
    m_progressTimer->setInterval(kProgressIntervalMs);
    m_paintTimer = new QTimer(this);
    m_paintTimer->setObjectName(QStringLiteral("TimerPaint"));
    m_paintTimer->setInterval(kPaintIntervalMs);
    // Drawing at 37 ms wants the timer to keep its pace, not be bunched with others.
    m_paintTimer->setTimerType(Qt::PreciseTimer);
    // Only a playing stream is drawn (the last frame stays otherwise), so the timer rests from
    // the first tick that finds none until a play command starts it again: an idle player does
    // not wake 27 times a second, and nothing on screen differs.
    connect(m_paintTimer, &QTimer::timeout, this, [this] {
        // Between a join and the tick that shows it, the queued stream is the one that plays.
        if (audio::state(CurrentStream) != audio::ActiveState::Playing
            && audio::state(m_queuedStream) != audio::ActiveState::Playing)
            m_paintTimer->stop();
    });
    connect(m_progressTimer, &QTimer::timeout, this, &Transport::MPTimeTimer);

    connect(m_controls.PlayBtn, &QToolButton::clicked, this, &Transport::PlayBtnClick);
    connect(m_controls.PauseBtn, &QToolButton::clicked, this, &Transport::PauseBtnClick);
    connect(m_controls.StopBtn, &QToolButton::clicked, this, &Transport::StopBtnClick);
    connect(m_controls.BackBtn, &QToolButton::clicked, this, &Transport::BackBtnClick);
    connect(m_controls.NextBtn, &QToolButton::clicked, this, &Transport::NextBtnClick);
    connect(m_controls.VOLTRACK, &QSlider::valueChanged, this, &Transport::VOLTRACKChange);
    connect(m_controls.volumeBtn, &QToolButton::clicked, this, &Transport::volumeBtnClick);
    // The slider's own pressed and released signals come only for the button that drags the
    // thumb; the seek bar pauses and resumes for every button.
    m_controls.TrackBar->installEventFilter(this);
}

Transport::~Transport() { DropQueuedStream(m_queuedStream); }

void Transport::setRandomRowSource(RandomRowSource source) { m_randomRow = std::move(source); }

void Transport::addModeItems(QAction* repeatOne, QAction* repeatAll, QAction* random)
{
    connect(repeatOne, &QAction::triggered, this, &Transport::REPLAYONEClick);
    connect(repeatAll, &QAction::triggered, this, &Transport::REPLAYALLClick);
    connect(random, &QAction::triggered, this, &Transport::RandompLayClick);
    m_modeItems.append({ repeatOne, repeatAll, random });
    markModeItems(m_modeItems.constLast());
}

void Transport::PlayRow(int row)
{
    if (row < 0 || row > m_rows.rowCount() - 1)
        return;
    settleQueue(Settle::Drop);
    const QString path = m_rows.rowPath(row);
    m_currentPath = trimmedPath(path);
    startTrack(path);
    setNowPlaying(path);
}

int Transport::NextRow(int row, RowOrder order)
{
    const int next = nextRowIndex(row, order);
    PlayRow(next);
    return next;
}

int Transport::nextRowIndex(int row, RowOrder order)
{
    const int count = m_rows.rowCount();
    if (order == RowOrder::Sequential)
        return row + 1 > count - 1 ? 0 : row + 1;
    return count > 0 ? m_randomRow(count) : 0;
}

int Transport::volumeLevel() const { return m_controls.VOLTRACK->value(); }

int Transport::volumeMaximum() const { return m_controls.VOLTRACK->maximum(); }

void Transport::setVolumeLevel(int level) { m_controls.VOLTRACK->setValue(level); }

void Transport::seekTo(int positionMs)
{
    if (CurrentStream == 0)
        return;
    settleQueue(Settle::KeepJoined);
    SeekStream(CurrentStream, positionMs);
    const double position = StreamSeconds(CurrentStream, StreamTime::Position);
    m_controls.LEGLAB->setText(timeTextOf(float(position)));
    setSeekPosition(position);
    emit positionJumped();
}

void Transport::showIdleLength()
{
    if (CurrentStream == 0)
        m_controls.POSLAB->setText(QStringLiteral("00:00"));
}

void Transport::playAddedRow(int row)
{
    PlayRow(row);
    m_advanceRow = row;
}

void Transport::PlayBtnClick()
{
    if (CurrentStream != 0) {
        StartStream(CurrentStream, QString(), m_equalizer);
        switchOn(m_progressTimer);
    } else if (fileExists(m_currentPath)) {
        // After Stop the track starts afresh, set up as any started row is, so that it plays
        // with its length, its loop and the slider's volume.
        startTrack(m_currentPath);
    }
    setNowPlaying(m_currentPath);
    switchOn(m_paintTimer);
    emit stateChanged();
}

void Transport::PauseBtnClick()
{
    settleQueue(Settle::KeepJoined);
    m_progressTimer->stop();
    PauseStream(CurrentStream);
    emit frameCleared();
    clearNowPlaying();
    m_paintTimer->stop();
    emit stateChanged();
}

void Transport::StopBtnClick()
{
    settleQueue(Settle::Drop);
    StopStream(CurrentStream);
    m_openFailed = false;
    m_progressTimer->stop();
    m_controls.LEGLAB->setText(QStringLiteral("00:00"));
    m_controls.POSLAB->setText(QStringLiteral("00:00"));
    emit frameCleared();
    clearNowPlaying();
    m_paintTimer->stop();
    emit stateChanged();
}

void Transport::BackBtnClick()
{
    --m_stepRow;
    if (m_stepRow >= 0)
        PlayRow(m_stepRow);
    else
        m_stepRow = 0;
}

void Transport::NextBtnClick()
{
    ++m_stepRow;
    const int count = m_rows.rowCount();
    if (m_stepRow < count)
        PlayRow(m_stepRow);
    else
        m_stepRow = count - 1;
}

void Transport::FileListDblClick()
{
    const int row = m_rows.selectedRow();
    if (row < 0)
        return;
    m_stepRow = row;
    PlayRow(row);
    m_advanceRow = row;
}

void Transport::MPTimeTimer()
{
    followJoin();
    if (trackEnded()) {
        // Repeat-one needs nothing: the loop flag starts the stream again by itself.
        if (m_playMode == kRepeatAll)
            m_advanceRow = NextRow(m_advanceRow, RowOrder::Sequential);
        else if (m_playMode == kRandom)
            NextRow(0, RowOrder::Random);
        // With no row to go on to, the stream stays stopped at its end.
        emit stateChanged();
    }

    const double position = StreamSeconds(CurrentStream, StreamTime::Position);
    m_controls.LEGLAB->setText(timeTextOf(float(position)));
    setSeekPosition(position);
    queueNextRow();

    QLabel* name = m_controls.NameLabel;
    const int left
        = name->x() < -name->width() ? m_controls.RzPanel->width() : name->x() - kScrollStep;
    name->move(left, name->y());
}

void Transport::TrackBarMouseDown()
{
    // Paused while held, so that the progress timer cannot move the thumb under the pointer.
    PauseBtnClick();
}

void Transport::TrackBarMouseUp()
{
    SeekStream(CurrentStream, m_controls.TrackBar->value());
    StartStream(CurrentStream, QString(), m_equalizer);
    switchOn(m_progressTimer);
    switchOn(m_paintTimer);
    setNowPlaying(m_currentPath);
    emit positionJumped();
    emit stateChanged();
}

void Transport::VOLTRACKChange()
{
    const float volume = sliderVolume();
    const QString label = m_texts.text(QStringLiteral("VCLUME"));
    const QString text = SetStreamVolume(CurrentStream, volume);
    audio::setVolume(m_queuedStream, volume);
    m_controls.VOLTRACK->setToolTip(label + QStringLiteral(" → ") + text);
    emit stateChanged();
}

float Transport::sliderVolume() const
{
    const QSlider* slider = m_controls.VOLTRACK;
    return slider->maximum() > 0 ? float(slider->value()) / float(slider->maximum()) : 0.0f;
}

void Transport::volumeBtnClick()
{
    // The mute acts on the whole output, so the volume slider goes on setting the stream's own
    // volume underneath it.
    m_muted = !m_muted;
    m_controls.volumeBtn->setIcon(
        ImageList::icon(m_muted ? ImageList::kMuted : ImageList::kSoundOn));
    SetOutputVolume(m_muted ? 0 : 1);
    emit stateChanged();
}

void Transport::REPLAYONEClick() { setPlayMode(kRepeatOne); }

void Transport::REPLAYALLClick() { setPlayMode(kRepeatAll); }

void Transport::RandompLayClick() { setPlayMode(kRandom); }

void Transport::rowsChanged()
{
    if (m_queuedStream != 0 && audio::joinState(CurrentStream) == audio::JoinState::Queued
        && m_rows.rowPath(m_queuedRow) != m_queuedPath)
        settleQueue(Settle::Drop);
}

bool Transport::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_controls.TrackBar) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            TrackBarMouseDown();
            break;
        case QEvent::MouseButtonRelease:
            TrackBarMouseUp();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void Transport::startTrack(const QString& path)
{
    StartStream(CurrentStream, path, m_equalizer);
    m_openFailed = CurrentStream == 0;
    showStartedTrack(path);
}

void Transport::showStartedTrack(const QString& path)
{
    m_controls.POSLAB->setText(TimeText(CurrentStream, StreamTime::Length));
    setSeekRange(StreamSeconds(CurrentStream, StreamTime::Length));
    switchOn(m_progressTimer);
    VOLTRACKChange();
    if (m_playMode == kRepeatOne)
        SetStreamLoop(CurrentStream, true);
    switchOn(m_paintTimer);
    emit trackStarted(path);
}

bool Transport::trackEnded() const
{
    // A row that could not be opened is passed over as if it had played.
    if (CurrentStream == 0)
        return m_openFailed;
    // Gone on to the queued row: the tick after the join is heard shows it.
    if (m_queuedStream != 0 && audio::joinState(CurrentStream) == audio::JoinState::Joined)
        return false;
    // Only a stream that has played to its last byte has ended: the time texts meet up to a
    // second earlier, and a paused stream is not at its end.
    if (audio::state(CurrentStream) != audio::ActiveState::Stopped)
        return false;
    const std::int64_t length = audio::lengthBytes(CurrentStream);
    return length >= 0 && audio::positionBytes(CurrentStream) >= length;
}

void Transport::queueNextRow()
{
    if (m_queuedStream != 0 || m_queueTried || m_playMode == kRepeatOne
        || audio::state(CurrentStream) != audio::ActiveState::Playing)
        return;
    const double remaining = StreamSeconds(CurrentStream, StreamTime::Length)
        - StreamSeconds(CurrentStream, StreamTime::Position);
    if (remaining * 1000.0 > kQueueAheadMs)
        return;
    m_queueTried = true;
    if (m_rows.rowCount() == 0)
        return;
    const bool sequential = m_playMode == kRepeatAll;
    const int row = nextRowIndex(
        sequential ? m_advanceRow : 0, sequential ? RowOrder::Sequential : RowOrder::Random);
    const QString path = m_rows.rowPath(row);
    // A row that does not open is left to the end of the track, which passes it over as ever.
    if (!QueueStream(CurrentStream, m_queuedStream, path, m_equalizer))
        return;
    m_queuedRow = row;
    m_queuedPath = path;
    m_queuedAdvances = sequential;
    audio::setVolume(m_queuedStream, sliderVolume());
}

void Transport::followJoin()
{
    if (m_queuedStream == 0)
        return;
    switch (audio::joinState(CurrentStream)) {
    case audio::JoinState::Heard:
        adoptQueued();
        emit stateChanged();
        break;
    case audio::JoinState::Queued:
        rowsChanged();
        break;
    case audio::JoinState::Joined:
        break;
    case audio::JoinState::None:
        // Taken back from below (the playing stream was released or played anew): forgotten.
        settleQueue(Settle::Drop);
        break;
    }
}

void Transport::adoptQueued()
{
    audio::release(CurrentStream);
    CurrentStream = std::exchange(m_queuedStream, 0);
    if (m_queuedAdvances)
        m_advanceRow = m_queuedRow;
    m_currentPath = trimmedPath(m_queuedPath);
    m_openFailed = false;
    m_queueTried = false;
    m_equalizer.followOn(CurrentStream);
    showStartedTrack(m_queuedPath);
    setNowPlaying(m_queuedPath);
}

void Transport::settleQueue(Settle how)
{
    m_queueTried = false;
    if (m_queuedStream == 0)
        return;
    const audio::JoinState join = audio::joinState(CurrentStream);
    if (how == Settle::KeepJoined
        && (join == audio::JoinState::Joined || join == audio::JoinState::Heard))
        adoptQueued();
    else
        DropQueuedStream(m_queuedStream);
}

void Transport::setSeekRange(double lengthSeconds)
{
    QSlider* bar = m_controls.TrackBar;
    // A failed opening gives a length of -1 s; the bar still keeps a range to stand in.
    bar->setMaximum(std::max(millisecondsOf(lengthSeconds), bar->minimum() + 1));
    bar->setValue(0);
}

void Transport::setSeekPosition(double seconds)
{
    // QSlider keeps the value inside its range: no stream (-1 s) leaves the thumb at the start.
    m_controls.TrackBar->setValue(millisecondsOf(seconds));
}

void Transport::setNowPlaying(const QString& text)
{
    m_controls.NameLabel->setText(text);
    // The line's width decides when it has scrolled out of sight.
    m_controls.NameLabel->adjustSize();
}

void Transport::clearNowPlaying()
{
    setNowPlaying(QString());
    m_controls.NameLabel->move(kNameLabelLeft, m_controls.NameLabel->y());
}

void Transport::setPlayMode(quint8 mode)
{
    settleQueue(Settle::KeepJoined);
    m_playMode = mode;
    // Takes effect on the playing stream at once.
    SetStreamLoop(CurrentStream, mode == kRepeatOne);
    for (const ModeItems& items : std::as_const(m_modeItems))
        markModeItems(items);
    emit stateChanged();
}

void Transport::markModeItems(const ModeItems& items) const
{
    const QIcon checkMark = ImageList::icon(ImageList::kCheckMark);
    const auto mark = [&](QAction* item, quint8 mode) {
        if (item)
            item->setIcon(mode == m_playMode ? checkMark : QIcon());
    };
    mark(items.repeatOne, kRepeatOne);
    mark(items.repeatAll, kRepeatAll);
    mark(items.random, kRandom);
}
