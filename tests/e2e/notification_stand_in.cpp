// A stand-in desktop notification service for tests: takes the name
// org.freedesktop.Notifications on the session bus, says it reads the body
// as plain text, answers every Notify with a new id and notes it as one line
// in the log file: "REPLACES<TAB>ICON<TAB>SUMMARY<TAB>BODY", the body's line
// feeds shown as "|", and "<TAB>IMAGE" after it when an image-path is given. Writes "ready" first, once it has the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QVariantMap>
#include <QDBusVirtualObject>

#include <cstdio>

namespace {

class StandIn : public QDBusVirtualObject {
public:
    explicit StandIn(std::FILE* log) : log_(log) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(QStringList{QStringLiteral("body")})));
            return true;
        }
        if (message.member() == QLatin1String("Notify") && message.arguments().size() == 8) {
            const QList<QVariant> a = message.arguments();
            QString body = a[4].toString();
            body.replace(QLatin1Char('\n'), QLatin1Char('|'));
            // The image, when one is given, as a fifth field.
            const QString image = qdbus_cast<QVariantMap>(a[6]).value(QStringLiteral("image-path")).toString();
            std::fprintf(log_, "%u\t%s\t%s\t%s%s%s\n", a[1].toUInt(), a[2].toString().toUtf8().constData(),
                         a[3].toString().toUtf8().constData(), body.toUtf8().constData(), image.isEmpty() ? "" : "\t",
                         image.toUtf8().constData());
            std::fflush(log_);
            connection.send(message.createReply(QVariant::fromValue(++lastId_)));
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

private:
    std::FILE* log_;
    uint lastId_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    std::FILE* log = std::fopen(argv[1], "w");
    if (!log)
        return 2;
    StandIn standIn(log);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &standIn) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    std::fputs("ready\n", log);
    std::fflush(log);
    return app.exec();
}
