// The media-control object as the bus sees it, answered by hand. Qt's own
// export of adaptors answers property writes itself: a setter cannot refuse a
// value, and a value of the wrong type gets an internal error. This object
// answers instead, for every child object that names an interface with the
// "D-Bus Interface" class info: the child's Q_PROPERTYs are the interface's
// properties (readwrite when they have a WRITE), its public slots the
// methods and its signals the signals (sent on by relaySignals; the
// properties' change signal is the owner's to send). Property access, argument types and
// errors follow the standard Properties interface; a setter or a slot that
// cannot do what it is asked calls refuse(), and the caller gets that error
// instead of the plain reply.
#pragma once

#include <QDBusError>
#include <QDBusVirtualObject>
#include <QString>

class QDBusMessage;
class QDBusConnection;
class QMetaObject;

class MprisBusObject : public QDBusVirtualObject {
    Q_OBJECT
public:
    using QDBusVirtualObject::QDBusVirtualObject;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // Sends the serving children's signals to the bus from now on, as
    // signals of `path` (call once, after the children are made).
    void relaySignals(const QDBusConnection& connection, const QString& path);

    // While a call from the bus runs: answer it with this error. Outside a
    // call (a slot invoked directly) nothing happens.
    void refuse(QDBusError::ErrorType type, const QString& message);
    void replyError(const QString& message) { refuse(QDBusError::InvalidArgs, message); }
    // Whether a call from the bus is being answered now.
    bool fromBus() const { return call_ != nullptr; }

private:
    // The error a running call is to answer with, if any.
    struct Call {
        QString errorName;
        QString errorMessage;
    };
    QDBusMessage answerProperties(const QDBusMessage& message);
    QDBusMessage answerMethod(const QDBusMessage& message);
    QDBusMessage answerGet(const QDBusMessage& message);
    QDBusMessage answerGetAll(const QDBusMessage& message);
    QDBusMessage answerSet(const QDBusMessage& message);
    // The children that serve `interface`; every serving child when it is empty.
    QObjectList servers(const QString& interface) const;

    // Main thread: the record of the call being answered now; null outside one.
    Call* call_ = nullptr;
};

// The D-Bus interface a child serves, empty for none.
QString busInterfaceOf(const QMetaObject& type);
