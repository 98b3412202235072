<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Quaverly</name>
    <message>
        <source>DosStartSession error, rc=</source>
        <translation>Fehler bei DosStartSession, rc=</translation>
    </message>
    <message>
        <source>DosReadQueue error, rc=</source>
        <translation>Fehler bei DosReadQueue, rc=</translation>
    </message>
    <message>
        <source>DosCreateThread, rc=</source>
        <translation>Fehler bei DosCreateThread, rc=</translation>
    </message>
    <message>
        <source> Playlist / files</source>
        <translation> Wiedergabeliste / Dateien</translation>
    </message>
    <message>
        <source>Play list</source>
        <translation>Alle spielen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Randomize</source>
        <translation>Mischen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation>Optionen…</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Keine Datei ausgewählt</translation>
    </message>
    <message>
        <source>No songname entered</source>
        <translation>Kein Titel eingetragen</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Play file</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Add file(s)</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source> MPEG-audio player settings</source>
        <translation> Einstellungen des MPEG-Audio-Players</translation>
    </message>
    <message>
        <source>Player path and executable </source>
        <translation>Pfad und Programmdatei des Players </translation>
    </message>
    <message>
        <source>Player parameters</source>
        <translation>Parameter des Players</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Editing the song database</source>
        <translation>Titeldatenbank bearbeiten</translation>
    </message>
    <message>
        <source>File size: 0 bytes</source>
        <translation>Dateigröße: 0 Byte</translation>
    </message>
    <message>
        <source>No songname found in the database</source>
        <translation>Kein Titel in der Datenbank gefunden</translation>
    </message>
    <message>
        <source>~Play this file</source>
        <translation>Diese Datei ~abspielen</translation>
    </message>
    <message>
        <source>~Stop playing</source>
        <translation>Wiedergabe ~beenden</translation>
    </message>
    <message>
        <source>S~ettings...</source>
        <translation>~Optionen…</translation>
    </message>
    <message>
        <source>~Remove from list</source>
        <translation>Aus der Liste ent~fernen</translation>
    </message>
    <message>
        <source>~Clear list</source>
        <translation>Liste lee~ren</translation>
    </message>
    <message>
        <source>~Save list...</source>
        <translation>Liste ~speichern…</translation>
    </message>
    <message>
        <source>~Load list...</source>
        <translation>Liste ~laden…</translation>
    </message>
    <message>
        <source>~About Quaverly...</source>
        <translation>~Über Quaverly…</translation>
    </message>
    <message>
        <source>Quaverly v0.5 - (c) 2026 the Quaverly developers, free software</source>
        <translation>Quaverly v0.5 – © 2026 die Entwickler von Quaverly, freie Software</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Fehler!</translation>
    </message>
    <message>
        <source>Add file...</source>
        <translation>Dateien hinzufügen…</translation>
    </message>
    <message>
        <source>Save a playlist...</source>
        <translation>Wiedergabeliste speichern…</translation>
    </message>
    <message>
        <source>Load a playlist...</source>
        <translation>Wiedergabeliste laden…</translation>
    </message>
    <message>
        <source>Song name</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Wiederholen</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorieren</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot;...</source>
        <translation>Wiedergabe von „%1“ …</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot; (%2)...</source>
        <translation>Wiedergabe von „%1“ (%2) …</translation>
    </message>
    <message>
        <source>Could not play &quot;%1&quot;: %2</source>
        <translation>Fehler beim Abspielen von „%1“: %2</translation>
    </message>
    <message>
        <source>Could not play &quot;%1&quot; (exit status %2).</source>
        <translation>Fehler beim Abspielen von „%1“ (Exit-Status %2).</translation>
    </message>
    <message>
        <source>the file&apos;s name cannot be given to the player</source>
        <translation>der Dateiname kann dem Player nicht übergeben werden</translation>
    </message>
    <message>
        <source>the player floods its output</source>
        <translation>der Player überflutet seine Ausgabe</translation>
    </message>
    <message>
        <source>the player stopped answering</source>
        <translation>der Player antwortet nicht mehr</translation>
    </message>
    <message>
        <source>the player&apos;s answers cannot be understood</source>
        <translation>die Antworten des Players sind unverständlich</translation>
    </message>
    <message>
        <source>not an MPEG audio file</source>
        <translation>keine MPEG-Audiodatei</translation>
    </message>
    <message>
        <source>the file cannot be found</source>
        <translation>die Datei wurde nicht gefunden</translation>
    </message>
    <message>
        <source>no audio output could be opened</source>
        <translation>keine Audioausgabe konnte geöffnet werden</translation>
    </message>
    <message>
        <source>the player ended before the end of the track</source>
        <translation>der Player hat vor dem Ende des Titels aufgehört</translation>
    </message>
    <message>
        <source>(the player parameters do not work with mpg123 -R: no seeking, no volume)</source>
        <translation>(die Player-Parameter funktionieren nicht mit mpg123 -R: kein Spulen, keine Lautstärke)</translation>
    </message>
    <message>
        <source>Paused: %1</source>
        <translation>Angehalten: %1</translation>
    </message>
    <message>
        <source>Quaverly v0.5
A playlist front end for a command-line audio player

(c) 2026 the Quaverly developers, free software

</source>
        <translation>Quaverly v0.5
Eine Oberfläche für Wiedergabelisten zu einem Audio-Player für die Kommandozeile

© 2026 die Entwickler von Quaverly, freie Software

</translation>
    </message>
    <message>
        <source>The player &quot;%1&quot; is not executable, rc=</source>
        <translation>Der Player „%1“ ist nicht ausführbar, rc=</translation>
    </message>
    <message>
        <source>The player &quot;%1&quot; was not found, rc=</source>
        <translation>Der Player „%1“ wurde nicht gefunden, rc=</translation>
    </message>
    <message>
        <source>The player &quot;%1&quot; could not be run, exit status </source>
        <translation>Der Player „%1“ konnte nicht gestartet werden, Exit-Status </translation>
    </message>
    <message>
        <source>The song name was not stored:
%1.</source>
        <translation>Der Titel wurde nicht gespeichert:
%1.</translation>
    </message>
    <message>
        <source>%1 could not be written (%2)</source>
        <translation>%1 konnte nicht geschrieben werden (%2)</translation>
    </message>
    <message>
        <source>quaverly.db could not be replaced (%1).
The database was left as it was; the new name shows only until Quaverly ends</source>
        <translation>quaverly.db konnte nicht ersetzt werden (%1).
Die Datenbank blieb unverändert; der neue Titel wird nur bis zum Ende von Quaverly angezeigt</translation>
    </message>
    <message>
        <source>it holds a character the database cannot keep</source>
        <translation>er enthält ein Zeichen, das die Datenbank nicht aufnehmen kann</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1
(%2).
The file was left as it was.</source>
        <translation>Die Einstellungen konnten nicht in %1 gespeichert werden
(%2).
Die Datei blieb unverändert.</translation>
    </message>
    <message>
        <source>The playlist is full (%1 entries); the rest of %2 was not read</source>
        <translation>Die Wiedergabeliste ist voll (%1 Einträge); der Rest von %2 wurde nicht gelesen</translation>
    </message>
    <message>
        <source>Reading %1 - entries found: %2 (Esc cancels)</source>
        <translation>Lese %1 - gefundene Einträge: %2 (Esc bricht ab)</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 Dateien</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>The playlist is full (%1 entries); these files were not added:</source>
        <translation>Die Wiedergabeliste ist voll (%1 Einträge); diese Dateien wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These paths are longer than %1 characters and were not added:</source>
        <translation>Diese Pfade sind länger als %1 Zeichen und wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These names hold a line break, a Ctrl-Z or a NUL character and were not added:</source>
        <translation>Diese Namen enthalten einen Zeilenumbruch, ein Strg-Z oder ein NUL-Zeichen und wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These files are missing or cannot be read and were not added:</source>
        <translation>Diese Dateien fehlen oder sind nicht lesbar und wurden nicht hinzugefügt:</translation>
    </message>
    <message>
        <source>These folders hold no audio files:</source>
        <translation>Diese Ordner enthalten keine Audiodateien:</translation>
    </message>
    <message>
        <source>%1 entry was an address of no local file (such as http:) and was skipped.</source>
        <translation>%1 Eintrag war die Adresse keiner lokalen Datei (etwa http:) und wurde übersprungen.</translation>
    </message>
    <message>
        <source>%1 entries were addresses of no local file (such as http:) and were skipped.</source>
        <translation>%1 Einträge waren Adressen keiner lokalen Dateien (etwa http:) und wurden übersprungen.</translation>
    </message>
    <message>
        <source>%1 line was longer than %2 characters and skipped.</source>
        <translation>%1 Zeile war länger als %2 Zeichen und wurde übersprungen.</translation>
    </message>
    <message>
        <source>%1 lines were longer than %2 characters and skipped.</source>
        <translation>%1 Zeilen waren länger als %2 Zeichen und wurden übersprungen.</translation>
    </message>
    <message>
        <source>Playlists (*.LST *.m3u *.m3u8 *.pls *.xspf)</source>
        <translation>Wiedergabelisten (*.LST *.m3u *.m3u8 *.pls *.xspf)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>The playlist could not be saved to
%1
(%2).
The file was left as it was.</source>
        <translation>Die Wiedergabeliste konnte nicht gespeichert werden in
%1
(%2).
Die Datei blieb unverändert.</translation>
    </message>
    <message>
        <source>The playlist could not be read from
%1
(%2).
The playlist was left as it was.</source>
        <translation>Die Wiedergabeliste konnte nicht gelesen werden aus
%1
(%2).
Die Wiedergabeliste blieb unverändert.</translation>
    </message>
    <message>
        <source>Couldn&apos;t open file quaverly.i$$ for w+t.
</source>
        <translation>Die Datei quaverly.i$$ konnte nicht zum Schreiben geöffnet werden (w+t).
</translation>
    </message>
    <message>
        <source>cannot hand the files to the running Quaverly: %1</source>
        <translation>kann die Dateien nicht an das laufende Quaverly übergeben: %1</translation>
    </message>
    <message>
        <source>the running Quaverly refused the files: %1</source>
        <translation>das laufende Quaverly hat die Dateien abgelehnt: %1</translation>
    </message>
    <message>
        <source>the running Quaverly does not answer (%1)</source>
        <translation>das laufende Quaverly antwortet nicht (%1)</translation>
    </message>
    <message>
        <source>the running Quaverly is busy with other launches; the files were not added</source>
        <translation>das laufende Quaverly ist mit anderen Starts beschäftigt; die Dateien wurden nicht hinzugefügt</translation>
    </message>
    <message>
        <source>the running Quaverly keeps closing the connection</source>
        <translation>das laufende Quaverly schließt immer wieder die Verbindung</translation>
    </message>
    <message>
        <source>cannot keep its files: %1</source>
        <translation>kann seine Dateien nicht ablegen: %1</translation>
    </message>
    <message>
        <source>the root element is not an XSPF playlist</source>
        <translation>das Wurzelelement ist keine XSPF-Wiedergabeliste</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>The position can be set while a track plays</source>
        <translation>Die Position lässt sich einstellen, während ein Titel spielt</translation>
    </message>
    <message>
        <source>Quaverly cannot move this player in its track (it can with mpg123 and mpv)</source>
        <translation>Quaverly kann in diesem Player nicht im Titel springen (mit mpg123 und mpv geht es)</translation>
    </message>
    <message>
        <source>The track&apos;s length is not known: Left and Right seek 5 seconds</source>
        <translation>Die Länge des Titels ist unbekannt: Links und Rechts springen 5 Sekunden</translation>
    </message>
    <message>
        <source>Drag to move in the track; Left and Right seek 5 seconds</source>
        <translation>Ziehen springt im Titel; Links und Rechts springen 5 Sekunden</translation>
    </message>
    <message>
        <source>The volume can be set while a track plays</source>
        <translation>Die Lautstärke lässt sich einstellen, während ein Titel spielt</translation>
    </message>
    <message>
        <source>Quaverly cannot set this player&apos;s volume (it can with mpg123 and mpv)</source>
        <translation>Quaverly kann die Lautstärke dieses Players nicht einstellen (mit mpg123 und mpv geht es)</translation>
    </message>
    <message>
        <source>Volume %1 % (Ctrl+Up and Ctrl+Down change it)</source>
        <translation>Lautstärke %1&#xa0;% (Strg+Hoch und Strg+Runter ändern sie)</translation>
    </message>
    <message>
        <source>Position in the track</source>
        <translation>Position im Titel</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>Angehalten</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>Wird gespielt</translation>
    </message>
    <message>
        <source>The saved session was damaged and is set aside as &quot;%1&quot;.</source>
        <translation>Die gespeicherte Sitzung war beschädigt und wurde als „%1“ beiseitegelegt.</translation>
    </message>
    <message>
        <source>The saved session cannot be read: %1</source>
        <translation>Die gespeicherte Sitzung kann nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>fehlt</translation>
    </message>
    <message>
        <source>Repeat l~ist</source>
        <translation>Liste ~wiederholen</translation>
    </message>
    <message>
        <source>Repeat ~track</source>
        <translation>~Titel wiederholen</translation>
    </message>
    <message>
        <source>S~huffle</source>
        <translation>~Zufallswiedergabe</translation>
    </message>
    <message>
        <source>Repeat list</source>
        <translation>Liste wiederholen</translation>
    </message>
    <message>
        <source>Repeat track</source>
        <translation>Titel wiederholen</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Zufallswiedergabe</translation>
    </message>
    <message>
        <source>No track of the list could be played; the repeat has stopped.</source>
        <translation>Kein Titel der Liste ließ sich abspielen; die Wiederholung wurde beendet.</translation>
    </message>
</context>
</TS>
