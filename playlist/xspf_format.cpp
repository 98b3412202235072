#include "playlist/xspf_format.h"

#include "platform/file_url.h"
#include "resources/texts.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString XSPF_NAMESPACE = QStringLiteral("http://xspf.org/ns/0/");

QByteArray bytesOf(std::string_view text)
{
    return QByteArray::fromRawData(text.data(), qsizetype(text.size()));
}

// The UTF-8 text as it stands: a leading U+FEFF stays a character of it
// (QString::fromUtf8 would drop it as a byte-order mark).
QString textOf(const std::string& utf8)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

// Characters XML 1.0 cannot carry at all: C0 controls other than tab, line
// feed and carriage return.
bool fitsXml(std::string_view text)
{
    if (!isValidUtf8(text))
        return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
    // U+FFFE and U+FFFF are no characters at all.
    return text.find("\xEF\xBF\xBE") == std::string_view::npos &&
           text.find("\xEF\xBF\xBF") == std::string_view::npos;
}

// A location's full path: a URI through the file-URL rules, a relative
// reference percent-decoded from the list's folder.
std::optional<std::string> locationPath(const std::string& location, const ListPlace& place,
                                        int& refusedUrls)
{
    if (location.empty())
        return std::nullopt;  // names nothing
    if (hasUriScheme(location))
        return entryPathOf(location, place, refusedUrls);
    const std::string base = place.folder == "/" ? "/" : place.folder + "/";
    const std::string url = location.front() == '/' ? "file://" + location : fileurl::encode(base) + location;
    std::optional<std::string> path = fileurl::decode(url, fileurl::Mode::Lenient);
    if (!path)
        ++refusedUrls;
    return path;
}

ListedEntry readTrack(QXmlStreamReader& xml, const ListPlace& place, int& refusedUrls, bool& hasPath)
{
    ListedEntry entry;
    hasPath = false;
    bool located = false;
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == u"location" && !located) {
            located = true;
            const std::string location = xml.readElementText().trimmed().toStdString();
            if (auto path = locationPath(location, place, refusedUrls)) {
                entry.path = std::move(*path);
                hasPath = true;
            }
        } else if (name == u"title") {
            entry.title = titleAsSongName(xml.readElementText().toStdString());
        } else if (name == u"duration") {
            bool ok = false;
            const qlonglong ms = xml.readElementText().trimmed().toLongLong(&ok);
            entry.seconds = ok && ms >= 0 && ms / 1000 <= INT32_MAX ? int(ms / 1000) : -1;
        } else {
            xml.skipCurrentElement();
        }
    }
    return entry;
}

}  // namespace

bool hasXspfRoot(std::string_view bytes)
{
    const std::string_view text = trimBlanks(withoutByteOrderMark(bytes));
    if (text.empty() || (text.front() != '<' && text.front() != '\r' && text.front() != '\n'))
        return false;
    QXmlStreamReader xml(bytesOf(text));
    return xml.readNextStartElement() && xml.name() == u"playlist" &&
           (xml.namespaceUri() == XSPF_NAMESPACE || xml.namespaceUri().isEmpty());
}

namespace {

// Skips the element the reader stands at, asking now and then whether to
// stop; false when it stopped.
bool skipElement(QXmlStreamReader& xml, EntryTaker& taker)
{
    int depth = 1;
    for (unsigned tokens = 1; depth > 0 && !xml.atEnd(); ++tokens) {
        if (tokens % 1024 == 0 && taker.stop())
            return false;
        xml.readNext();
        depth += xml.isStartElement() ? 1 : xml.isEndElement() ? -1 : 0;
    }
    return true;
}

}  // namespace

ListedEntries readXspf(QXmlStreamReader& xml, const ListPlace& place, const ListReadControl& control,
                       const bool* inputCut)
{
    ListedEntries listed;
    EntryTaker taker(control, listed);
    if (xml.readNextStartElement() && xml.name() == u"playlist") {
        while (!taker.stop() && xml.readNextStartElement()) {
            if (xml.name() != u"trackList") {
                skipElement(xml, taker);
                continue;
            }
            while (!taker.stop() && xml.readNextStartElement()) {
                if (xml.name() != u"track") {
                    skipElement(xml, taker);
                    continue;
                }
                bool hasPath = false;
                ListedEntry entry = readTrack(xml, place, listed.refusedUrls, hasPath);
                // A track the document ended inside is not whole.
                if (hasPath && !xml.hasError())
                    taker.offer(std::move(entry));
            }
        }
    } else if (!xml.hasError()) {
        xml.raiseError(QString::fromStdString(
            localText(QT_TRANSLATE_NOOP("Quaverly", "the root element is not an XSPF playlist"))));
    }
    if (taker.full() && !listed.cancelled && !xml.hasError()) {
        // Another track, or anything but the ends of the elements open, is
        // a rest that was not read.
        constexpr int LOOK_AHEAD_TOKENS = 16;
        int looked = 0;
        for (xml.readNext(); !xml.atEnd() && !xml.hasError(); xml.readNext()) {
            if (++looked <= LOOK_AHEAD_TOKENS && (xml.isEndElement() || xml.isWhitespace() || xml.isComment() || xml.isEndDocument()))
                continue;
            listed.restNotRead = true;
            break;
        }
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            listed.restNotRead = true;
        return listed;
    }
    // Read to the end, so that a fault behind the last track is found too.
    for (unsigned tokens = 1; !xml.atEnd() && !xml.hasError(); ++tokens) {
        if (tokens % 1024 == 0 && taker.stop())
            return listed;
        xml.readNext();
    }
    if (listed.cancelled)
        return listed;
    if (xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && inputCut && *inputCut) {
        listed.restNotRead = true;
        return listed;
    }
    if (xml.hasError()) {
        listed.entries.clear();
        listed.refusedUrls = 0;
        // The reader's own error text is in the user's language through Qt's
        // translations; the line it was found on is put in front of it.
        listed.error = fillIn(localText(QT_TRANSLATE_NOOP("Quaverly", "line %1: %2")),
                              {std::to_string(xml.lineNumber()), xml.errorString().toStdString()});
    }
    return listed;
}

ListedEntries readXspf(std::string_view bytes, const ListPlace& place)
{
    QXmlStreamReader xml(bytesOf(withoutByteOrderMark(bytes)));
    return readXspf(xml, place, {});
}

std::string writeXspf(const std::vector<ListedEntry>& entries)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeDefaultNamespace(XSPF_NAMESPACE);
    xml.writeStartElement(XSPF_NAMESPACE, QStringLiteral("playlist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(XSPF_NAMESPACE, QStringLiteral("trackList"));
    for (const ListedEntry& entry : entries) {
        xml.writeStartElement(XSPF_NAMESPACE, QStringLiteral("track"));
        xml.writeTextElement(XSPF_NAMESPACE, QStringLiteral("location"),
                             QString::fromLatin1(fileurl::encode(entry.path)));
        const std::string title = titleAsSongName(entry.title);
        if (!title.empty() && fitsXml(title))
            xml.writeTextElement(XSPF_NAMESPACE, QStringLiteral("title"), textOf(title));
        const std::string creator = titleAsSongName(entry.creator);
        if (!creator.empty() && fitsXml(creator))
            xml.writeTextElement(XSPF_NAMESPACE, QStringLiteral("creator"), textOf(creator));
        if (entry.seconds >= 0)
            xml.writeTextElement(XSPF_NAMESPACE, QStringLiteral("duration"),
                                 QString::number(qint64(entry.seconds) * 1000));
        xml.writeEndElement();
    }
    xml.writeEndDocument();
    return out.toStdString();
}
