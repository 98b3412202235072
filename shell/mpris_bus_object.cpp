/*
 * Serves the Qt properties, public slots and signals of this object's children on one D-Bus object
 * path, each child standing for the interface named by its "D-Bus Interface" class info.
 * handleMessage takes method calls, leaves introspection and Peer to Qt, and sends Properties
 * calls to Get, GetAll or Set and every other call to answerMethod, which finds a public slot by
 * name and signature and invokes it through the meta-object. While a call runs, a slot may call
 * refuse, and the first refusal becomes the error reply in place of the computed one. introspect
 * describes the same members as XML, and relaySignals forwards the children's signals to the bus.
 */
#include "shell/mpris_bus_object.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QVariantMap>

#include <array>
#include <vector>
#include <utility>

namespace {

const QString PROPERTIES_INTERFACE = QStringLiteral("org.freedesktop.DBus.Properties");

// The D-Bus signature of a Qt type; empty when the type has none.
QString signatureOf(QMetaType type)
{
    // typeToSignature gives null for a type with no D-Bus mapping, which becomes the empty string
    // every caller tests for.
    const char* signature = QDBusMetaType::typeToSignature(type);
    return signature ? QString::fromLatin1(signature) : QString();
}

// The D-Bus signature of a value as it came from the bus: a basic type
// arrives as itself, anything else still marshalled.
QString signatureOf(const QVariant& value)
{
    // A QDBusArgument is still marshalled, so its signature comes from the data at its current
    // position, for example "as" for an array of strings, not from its Qt type.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        return value.value<QDBusArgument>().currentSignature();
    return signatureOf(value.metaType());
}

// `value` from the bus as a Qt value of `type`; its signature has been
// checked against the type's. Invalid when it cannot be made one.
QVariant toType(const QVariant& value, QMetaType type)
{
    // A value that already has the wanted type passes unchanged; a plain value of another type,
    // such as an int where a double is wanted, is not converted and gives an invalid result.
    if (value.metaType() == type)
        return value;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return {};
    QVariant result(type);
    if (!QDBusMetaType::demarshall(value.value<QDBusArgument>(), type, result.data()))
        return {};
    return result;
}

// The properties, public slots and signals a serving child declares itself
// (not those of its base classes).
template <typename Visit>
void forEachOwnMethod(const QMetaObject& type, Visit visit)
{
    // Starting at methodOffset skips QObject's and every base class's methods, so inherited slots
    // such as deleteLater never reach the bus.
    for (int i = type.methodOffset(); i < type.methodCount(); ++i)
        visit(type.method(i));
}

bool isBusMethod(const QMetaMethod& method)
{
    // Only public slots count, so private or protected slots and other invokable methods stay off
    // the bus.
    return method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Public;
}

// The input signature of a method; empty with `ok` false when a parameter
// has no D-Bus type.
QString inSignature(const QMetaMethod& method, bool& ok)
{
    QString signature;
    ok = true;
    // Concatenates the parameters' signatures, for example "xs" for a qlonglong and a QString; one
    // unmappable parameter makes ok false, but the loop still finishes the string.
    for (int i = 0; i < method.parameterCount(); ++i) {
        const QString part = signatureOf(method.parameterMetaType(i));
        ok = ok && !part.isEmpty();
        signature += part;
    }
    return signature;
}

QString xmlArguments(const QMetaMethod& method, const char* direction)
{
    QString xml;
    // names.value gives an empty name when a parameter has none, so the arg element then carries
    // an empty name.
    const QList<QByteArray> names = method.parameterNames();
    for (int i = 0; i < method.parameterCount(); ++i) {
        xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"%3\"/>\n")
                   .arg(QString::fromLatin1(names.value(i)).toHtmlEscaped(),
                        signatureOf(method.parameterMetaType(i)).toHtmlEscaped(),
                        QString::fromLatin1(direction));
    }
    return xml;
}

QString interfaceXml(const QMetaObject& type, const QString& interface)
{
    QString xml = QStringLiteral("  <interface name=\"%1\">\n").arg(interface.toHtmlEscaped());
    // The same filter as GetAll: only the child's own properties that are readable and have a
    // D-Bus type are described.
    for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
        const QMetaProperty property = type.property(i);
        const QString signature = signatureOf(property.metaType());
        if (signature.isEmpty() || !property.isReadable())
            continue;
        xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                   .arg(QString::fromLatin1(property.name()).toHtmlEscaped(), signature.toHtmlEscaped(),
                        property.isWritable() ? QStringLiteral("readwrite") : QStringLiteral("read"));
    }
    // ok is reset by each inSignature call, so sharing it between both lambdas carries nothing
    // from one method to the next.
    bool ok = true;
    forEachOwnMethod(type, [&](const QMetaMethod& method) {
        // The comma operator runs inSignature only for its ok, so signals with an unmappable
        // parameter are left out, just as the relay leaves them unconnected.
        if (method.methodType() == QMetaMethod::Signal && (inSignature(method, ok), ok))
            xml += QStringLiteral("    <signal name=\"%1\">\n%2    </signal>\n")
                       .arg(QString::fromLatin1(method.name()).toHtmlEscaped(), xmlArguments(method, "out"));
    });
    forEachOwnMethod(type, [&](const QMetaMethod& method) {
        // Lists the public slots whose parameters all map, the ones answerMethod can match by
        // signature.
        if (isBusMethod(method) && (inSignature(method, ok), ok))
            xml += QStringLiteral("    <method name=\"%1\">\n%2    </method>\n")
                       .arg(QString::fromLatin1(method.name()).toHtmlEscaped(), xmlArguments(method, "in"));
    });
    return xml + QStringLiteral("  </interface>\n");
}

// The readable property `name` of a serving child, or an invalid one.
QMetaProperty findProperty(const QObject* server, const QString& name)
{
    const QMetaObject& type = *server->metaObject();
    const int index = type.indexOfProperty(name.toLatin1().constData());
    // indexOfProperty also finds inherited properties such as objectName; an index below
    // propertyOffset rejects those, and a missing name's -1 falls below it too.
    if (index < type.propertyOffset() || signatureOf(type.property(index).metaType()).isEmpty())
        return {};
    return type.property(index);
}

QDBusMessage noInterface(const QDBusMessage& message, const QString& interface)
{
    return message.createErrorReply(QDBusError::UnknownInterface,
                                    QStringLiteral("Interface %1 was not found in object %2")
                                        .arg(interface, message.path()));
}

QDBusMessage noProperty(const QDBusMessage& message, const QString& interface, const QString& name)
{
    return message.createErrorReply(QDBusError::UnknownProperty,
                                    QStringLiteral("Property %1.%2 was not found in object %3")
                                        .arg(interface, name, message.path()));
}

// Sends a serving child's signals to the bus. Each is connected to a
// method index of its own past QObject's, which qt_metacall receives with
// the signal's arguments (no moc'd slot can take any signal's arguments).
class SignalRelay : public QObject {
public:
    // Parented to the bus object, so the relay and its connections go when that object is deleted.
    SignalRelay(QObject* parent, const QDBusConnection& connection, QString path)
        : QObject(parent), connection_(connection), path_(std::move(path))
    {
    }

    void relay(QObject* server, const QString& interface)
    {
        forEachOwnMethod(*server->metaObject(), [&](const QMetaMethod& signal) {
            bool ok = true;
            if (signal.methodType() != QMetaMethod::Signal || (inSignature(signal, ok), !ok))
                return;
            // The n-th relayed signal gets QObject's method count plus n, an index past every real
            // method that qt_metacall maps back to signals_[n]; a failed connect pushes nothing,
            // so the next signal reuses the index and the indexes stay dense.
            const int slot = QObject::staticMetaObject.methodCount() + int(signals_.size());
            // A direct connection sends the bus signal on the emitting thread, at the moment of
            // the emit.
            if (QMetaObject::connect(server, signal.methodIndex(), this, slot, Qt::DirectConnection))
                signals_.push_back({interface, signal});
        });
    }

    int qt_metacall(QMetaObject::Call call, int id, void** arguments) override
    {
        // QObject's own qt_metacall handles its methods and subtracts its method count, so a
        // relayed signal's id is its index into signals_, and a negative id means QObject handled
        // the call.
        id = QObject::qt_metacall(call, id, arguments);
        if (id < 0 || call != QMetaObject::InvokeMetaMethod)
            return id;
        if (size_t(id) < signals_.size()) {
            const auto& [interface, signal] = signals_[size_t(id)];
            QDBusMessage message =
                QDBusMessage::createSignal(path_, interface, QString::fromLatin1(signal.name()));
            for (int i = 0; i < signal.parameterCount(); ++i)
                message << QVariant(signal.parameterMetaType(i), arguments[i + 1]);
            connection_.send(message);
        }
        // -1 tells the meta-object system that the call has been consumed.
        return -1;
    }

private:
    QDBusConnection connection_;
    QString path_;
    std::vector<std::pair<QString, QMetaMethod>> signals_;
};

}  // namespace

void MprisBusObject::relaySignals(const QDBusConnection& connection, const QString& path)
{
    auto* relay = new SignalRelay(this, connection, path);
    // An empty interface selects every serving child, and only children present at this call are
    // relayed, so the children must be added first.
    for (QObject* server : servers({}))
        relay->relay(server, busInterfaceOf(*server->metaObject()));
}

QString busInterfaceOf(const QMetaObject& type)
{
    const int index = type.indexOfClassInfo("D-Bus Interface");
    return index < 0 ? QString() : QString::fromLatin1(type.classInfo(index).value());
}

QObjectList MprisBusObject::servers(const QString& interface) const
{
    QObjectList found;
    for (QObject* child : children()) {
        const QString served = busInterfaceOf(*child->metaObject());
        // Children without the class info never serve; an empty interface matches all the others.
        if (!served.isEmpty() && (interface.isEmpty() || served == interface))
            found.append(child);
    }
    return found;
}

QString MprisBusObject::introspect(const QString&) const
{
    // Qt adds the Properties, Introspectable and Peer interfaces around it.
    QString xml;
    // The path argument is ignored: every object path answers with the same interfaces.
    for (QObject* server : servers({}))
        xml += interfaceXml(*server->metaObject(), busInterfaceOf(*server->metaObject()));
    return xml;
}

void MprisBusObject::refuse(QDBusError::ErrorType type, const QString& message)
{
    // A refusal made while no call runs is dropped, and a later refusal during the same call never
    // overwrites the first.
    if (!call_ || !call_->errorName.isEmpty())
        return;  // the first refusal of a call is its answer
    call_->errorName = QDBusError::errorString(type);
    call_->errorMessage = message;
}

bool MprisBusObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    // Returning false leaves the message to Qt's own handling.
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    // Introspection and Peer are Qt's, with introspect() for our part.
    const QString interface = message.interface();
    // An Introspect call without an interface name is also left to Qt, which asks introspect() for
    // this object's part.
    if (interface == QLatin1String("org.freedesktop.DBus.Introspectable") ||
        interface == QLatin1String("org.freedesktop.DBus.Peer") ||
        (interface.isEmpty() && message.member() == QLatin1String("Introspect")))
        return false;

    // A nested call (a slot that runs an event loop) has its own record.
    Call call;
    // The outer record is saved and restored, so refusals in a nested call land in the nested
    // record and do not touch the outer call's answer.
    Call* outer = std::exchange(call_, &call);
    const QDBusMessage reply =
        interface == PROPERTIES_INTERFACE ? answerProperties(message) : answerMethod(message);
    call_ = outer;
    // A recorded refusal replaces even a successful reply; a call that wants no reply is still
    // reported as handled.
    if (message.isReplyRequired())
        connection.send(call.errorName.isEmpty() ? reply
                                                 : message.createErrorReply(call.errorName, call.errorMessage));
    return true;
}

QDBusMessage MprisBusObject::answerProperties(const QDBusMessage& message)
{
    const QString member = message.member();
    const QString signature = message.signature();
    // Matching the exact signature guarantees the argument reads below find strings at each
    // position; for example Get with only "s" gets InvalidArgs rather than a read past the
    // arguments.
    if (member == QLatin1String("Get") && signature == QLatin1String("ss"))
        return answerGet(message);
    if (member == QLatin1String("GetAll") && signature == QLatin1String("s"))
        return answerGetAll(message);
    if (member == QLatin1String("Set") && signature == QLatin1String("ssv"))
        return answerSet(message);
    if (member == QLatin1String("Get") || member == QLatin1String("GetAll") || member == QLatin1String("Set"))
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("Wrong arguments (%1) for %2").arg(signature, member));
    return message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("No such method '%1' in interface '%2'")
                                        .arg(member, PROPERTIES_INTERFACE));
}

QDBusMessage MprisBusObject::answerGet(const QDBusMessage& message)
{
    const QString interface = message.arguments().at(0).toString();
    const QString name = message.arguments().at(1).toString();
    // Several children may serve one interface; the first with the property answers.
    const QObjectList found = servers(interface);
    if (found.isEmpty())
        return noInterface(message, interface);
    for (QObject* server : found) {
        const QMetaProperty property = findProperty(server, name);
        if (property.isValid() && property.isReadable())
            return message.createReply(QVariant::fromValue(QDBusVariant(property.read(server))));
    }
    return noProperty(message, interface, name);
}

QDBusMessage MprisBusObject::answerGetAll(const QDBusMessage& message)
{
    const QString interface = message.arguments().at(0).toString();
    const QObjectList found = servers(interface);
    if (found.isEmpty())
        return noInterface(message, interface);
    QVariantMap values;
    // The map is keyed by property name, so a name served by two children keeps the later child's
    // value.
    for (QObject* server : found) {
        const QMetaObject& type = *server->metaObject();
        for (int i = type.propertyOffset(); i < type.propertyCount(); ++i) {
            const QMetaProperty property = type.property(i);
            if (property.isReadable() && !signatureOf(property.metaType()).isEmpty())
                values.insert(QString::fromLatin1(property.name()), property.read(server));
        }
    }
    // A QVariantMap goes out as a{sv}.
    return message.createReply(QVariant::fromValue(values));
}

QDBusMessage MprisBusObject::answerSet(const QDBusMessage& message)
{
    const QString interface = message.arguments().at(0).toString();
    const QString name = message.arguments().at(1).toString();
    // The third argument arrives as a QDBusVariant; it is unwrapped to the value it holds.
    const QVariant given = message.arguments().at(2).value<QDBusVariant>().variant();
    const QObjectList found = servers(interface);
    if (found.isEmpty())
        return noInterface(message, interface);
    for (QObject* server : found) {
        const QMetaProperty property = findProperty(server, name);
        // This child lacks the property, but another child serving the same interface may own it.
        if (!property.isValid())
            continue;
        if (!property.isWritable())
            return message.createErrorReply(QDBusError::PropertyReadOnly,
                                            QStringLiteral("Property %1.%2 is read-only").arg(interface, name));
        const QString wanted = signatureOf(property.metaType());
        const QString came = signatureOf(given);
        // The signature is compared before any conversion: for example, a double property ("d")
        // given an int32 ("i") is refused with "takes a value of type d, not i".
        const QVariant value = wanted == came ? toType(given, property.metaType()) : QVariant();
        if (!value.isValid())
            return message.createErrorReply(
                QDBusError::InvalidArgs,
                QStringLiteral("Property %1.%2 takes a value of type %3, not %4").arg(interface, name, wanted, came));
        if (!property.write(server, value))
            return message.createErrorReply(QDBusError::Failed,
                                            QStringLiteral("Property %1.%2 was not written").arg(interface, name));
        return message.createReply();
    }
    return noProperty(message, interface, name);
}

QDBusMessage MprisBusObject::answerMethod(const QDBusMessage& message)
{
    const QString interface = message.interface();
    const QString member = message.member();
    const QObjectList found = servers(interface);
    if (found.isEmpty())
        return message.createErrorReply(QDBusError::UnknownInterface,
                                        QStringLiteral("No such interface '%1' at object path '%2'")
                                            .arg(interface, message.path()));
    // Records whether any public slot had the member's name, so a wrong signature gets InvalidArgs
    // rather than UnknownMethod.
    bool named = false;
    for (QObject* server : found) {
        QMetaMethod match;
        forEachOwnMethod(*server->metaObject(), [&](const QMetaMethod& method) {
            // Within one child, the first slot with the right name and signature wins; overloads
            // with other signatures are passed over.
            if (match.isValid() || !isBusMethod(method) || QLatin1String(method.name()) != member)
                return;
            named = true;
            bool ok = true;
            // Ten is the most arguments QMetaMethod::invoke takes, so slots with more parameters
            // are never matched.
            if (inSignature(method, ok) == message.signature() && ok && method.parameterCount() <= 10)
                match = method;
        });
        if (!match.isValid())
            continue;

        QVariantList values = message.arguments();
        std::array<QGenericArgument, 10> arguments{};
        for (int i = 0; i < match.parameterCount(); ++i) {
            values[i] = toType(values[i], match.parameterMetaType(i));
            if (!values[i].isValid())
                return message.createErrorReply(QDBusError::InvalidArgs,
                                                QStringLiteral("Argument %1 of %2 cannot be read").arg(i).arg(member));
            // Each QGenericArgument points into values, which must stay alive until invoke
            // returns.
            arguments[size_t(i)] = QGenericArgument(match.parameterMetaType(i).name(), values[i].constData());
        }
        QVariant result;
        QGenericReturnArgument returned;
        // A void slot gets no return argument; result stays invalid, and the reply is empty.
        if (match.returnMetaType().id() != QMetaType::Void) {
            result = QVariant(match.returnMetaType());
            returned = QGenericReturnArgument(match.returnMetaType().name(), result.data());
        }
        if (!match.invoke(server, Qt::DirectConnection, returned, arguments[0], arguments[1], arguments[2],
                          arguments[3], arguments[4], arguments[5], arguments[6], arguments[7], arguments[8],
                          arguments[9]))
            return message.createErrorReply(QDBusError::Failed, QStringLiteral("%1 could not be called").arg(member));
        return result.isValid() ? message.createReply(result) : message.createReply();
    }
    // Some slot bore the name, but none had the message's signature.
    if (named)
        return message.createErrorReply(QDBusError::InvalidArgs,
                                        QStringLiteral("Wrong arguments (%1) for %2").arg(message.signature(), member));
    return message.createErrorReply(QDBusError::UnknownMethod,
                                    QStringLiteral("No such method '%1' in interface '%2' at object path '%3' "
                                                   "(signature '%4')")
                                        .arg(member, interface, message.path(), message.signature()));
}
