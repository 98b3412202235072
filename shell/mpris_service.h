// The two MPRIS 2 interfaces on the object /org/mpris/MediaPlayer2: the
// adaptors only translate between D-Bus and the media commands.
#pragma once

#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include "player/media_state.h"
#include "shell/mpris_bus_object.h"

// The object the adaptors hang on: it answers the bus for them, and a method
// or a property write can answer with an error through it.
using MprisObject = MprisBusObject;

class MprisRootAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ yes)
    Q_PROPERTY(bool CanRaise READ yes)
    Q_PROPERTY(bool HasTrackList READ no)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit MprisRootAdaptor(MprisObject* parent) : QObject(parent) {}
    bool yes() const { return true; }
    bool no() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const;
public Q_SLOTS:
    void Raise();
    void Quit();
};

class MprisPlayerAdaptor : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPause)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ yes)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
public:
    explicit MprisPlayerAdaptor(MprisObject* parent) : QObject(parent), object_(parent) {}
    QString playbackStatus() const;
    QVariantMap metadata() const;
    double one() const { return 1.0; }
    // Rate is writable by the interface's rules, but the player plays at one
    // rate: it stays 1.0, and a write that asks for another is refused (a
    // rate of 0 pauses, as the interface says).
    void setRate(double rate);
    // The volume of driven tracks: a value outside 0..1 is clamped; refused
    // while a player runs that no driver controls.
    double volume() const;
    void setVolume(double volume);
    bool canSeek() const;
    qlonglong position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    // The play modes, set at once: a Get right after a Set reads the new value.
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    bool shuffle() const;
    void setShuffle(bool on);
    bool yes() const { return true; }
    bool no() const { return false; }
public Q_SLOTS:
    void Next();
    void Previous();
    void Pause();
    void PlayPause();
    void Stop();
    void Play();
    void Seek(qlonglong offset);
    void SetPosition(const QDBusObjectPath& trackId, qlonglong position);
    void OpenUri(const QString& uri);
Q_SIGNALS:
    // Sent after every seek the player confirmed, with the position then.
    void Seeked(qlonglong position);

private:
    MprisObject* object_;
};

// The Metadata map of a track (empty for none).
QVariantMap mprisMetadata(const MediaState& state);
