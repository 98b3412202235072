/*
 * Reads one line of mpv's JSON IPC output into an MpvMessage and builds the one-line command text
 * sent back; text fields pass through withControlsAsSpaces so they stay on one line.
 */
#include "player/mpv_replies.h"

#include "player/one_line.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// A text field of outside origin, on one line.
std::string textOf(const QJsonValue& value)
{
    return withControlsAsSpaces(value.toString().toStdString());
}

}  // namespace

MpvMessage parseMpvLine(std::string_view line)
{
    MpvMessage message;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(line.data(), qsizetype(line.size())), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return message;
    const QJsonObject object = document.object();
    // An object with a string "event" is taken as an event even if it also has a request_id; a
    // missing reason or file_error becomes empty text.
    if (const QJsonValue event = object.value(QLatin1String("event")); event.isString()) {
        message.kind = MpvMessage::Kind::Event;
        message.event = textOf(event);
        message.reason = textOf(object.value(QLatin1String("reason")));
        message.fileError = textOf(object.value(QLatin1String("file_error")));
        return message;
    }
    const QJsonValue id = object.value(QLatin1String("request_id"));
    const QJsonValue status = object.value(QLatin1String("error"));
    // A reply needs a numeric request_id and a string error; anything else stays Garbage.
    if (!id.isDouble() || !status.isString())
        return message;
    message.kind = MpvMessage::Kind::Reply;
    // A non-integral id such as 1.5 reads as -1.
    message.requestId = id.toInteger(-1);
    message.success = status.toString() == QLatin1String("success");
    const QJsonValue data = object.value(QLatin1String("data"));
    // A string, array or object data sets neither number nor flag.
    if (data.isDouble())
        message.number = data.toDouble();
    else if (data.isBool())
        message.flag = data.toBool();
    return message;
}

std::string mpvCommandLine(std::int64_t requestId, const QJsonArray& command)
{
    QJsonObject object;
    object.insert(QLatin1String("command"), command);
    object.insert(QLatin1String("request_id"), qint64(requestId));
    // Compact output holds no line breaks, so the appended newline is the only one and ends the
    // command.
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    text.append('\n');
    return text.toStdString();
}
