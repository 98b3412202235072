<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Quaverly</name>
    <message>
        <source>DosStartSession error, rc=</source>
        <translation>Erreur de DosStartSession, rc=</translation>
    </message>
    <message>
        <source>DosReadQueue error, rc=</source>
        <translation>Erreur de DosReadQueue, rc=</translation>
    </message>
    <message>
        <source>DosCreateThread, rc=</source>
        <translation>Erreur de DosCreateThread, rc=</translation>
    </message>
    <message>
        <source> Playlist / files</source>
        <translation> Liste de lecture / fichiers</translation>
    </message>
    <message>
        <source>Play list</source>
        <translation>Lire la liste</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Randomize</source>
        <translation>Mélanger</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Settings...</source>
        <translation>Réglages…</translation>
    </message>
    <message>
        <source>No file selected</source>
        <translation>Aucun fichier choisi</translation>
    </message>
    <message>
        <source>No songname entered</source>
        <translation>Aucun titre saisi</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Précédent</translation>
    </message>
    <message>
        <source>Play file</source>
        <translation>Lire le fichier</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Add file(s)</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source> MPEG-audio player settings</source>
        <translation> Réglages du lecteur audio MPEG</translation>
    </message>
    <message>
        <source>Player path and executable </source>
        <translation>Chemin et programme du lecteur </translation>
    </message>
    <message>
        <source>Player parameters</source>
        <translation>Paramètres du lecteur</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Editing the song database</source>
        <translation>Modifier la base des titres</translation>
    </message>
    <message>
        <source>File size: 0 bytes</source>
        <translation>Taille du fichier&#xa0;: 0&#xa0;octet</translation>
    </message>
    <message>
        <source>No songname found in the database</source>
        <translation>Aucun titre trouvé dans la base</translation>
    </message>
    <message>
        <source>~Play this file</source>
        <translation>~Lire ce fichier</translation>
    </message>
    <message>
        <source>~Stop playing</source>
        <translation>~Arrêter la lecture</translation>
    </message>
    <message>
        <source>S~ettings...</source>
        <translation>Ré~glages…</translation>
    </message>
    <message>
        <source>~Remove from list</source>
        <translation>~Retirer de la liste</translation>
    </message>
    <message>
        <source>~Clear list</source>
        <translation>~Vider la liste</translation>
    </message>
    <message>
        <source>~Save list...</source>
        <translation>~Enregistrer la liste…</translation>
    </message>
    <message>
        <source>~Load list...</source>
        <translation>~Charger une liste…</translation>
    </message>
    <message>
        <source>~About Quaverly...</source>
        <translation>À ~propos de Quaverly…</translation>
    </message>
    <message>
        <source>Quaverly v0.5 - (c) 2026 the Quaverly developers, free software</source>
        <translation>Quaverly v0.5 – © 2026 les développeurs de Quaverly, logiciel libre</translation>
    </message>
    <message>
        <source>Error!</source>
        <translation>Erreur&#x202f;!</translation>
    </message>
    <message>
        <source>Add file...</source>
        <translation>Ajouter des fichiers…</translation>
    </message>
    <message>
        <source>Save a playlist...</source>
        <translation>Enregistrer une liste de lecture…</translation>
    </message>
    <message>
        <source>Load a playlist...</source>
        <translation>Charger une liste de lecture…</translation>
    </message>
    <message>
        <source>Song name</source>
        <translation>Titre du morceau</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abandonner</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>Réessayer</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>Ignorer</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot;...</source>
        <translation>Lecture de «&#x202f;%1&#x202f;»…</translation>
    </message>
    <message>
        <source>Playing &quot;%1&quot; (%2)...</source>
        <translation>Lecture de «&#x202f;%1&#x202f;» (%2)…</translation>
    </message>
    <message>
        <source>Could not play &quot;%1&quot;: %2</source>
        <translation>Impossible de lire «&#x202f;%1&#x202f;»&#xa0;: %2</translation>
    </message>
    <message>
        <source>Could not play &quot;%1&quot; (exit status %2).</source>
        <translation>Impossible de lire «&#x202f;%1&#x202f;» (code de sortie %2).</translation>
    </message>
    <message>
        <source>the file&apos;s name cannot be given to the player</source>
        <translation>le nom du fichier ne peut pas être transmis au lecteur</translation>
    </message>
    <message>
        <source>the player floods its output</source>
        <translation>le lecteur inonde sa sortie</translation>
    </message>
    <message>
        <source>the player stopped answering</source>
        <translation>le lecteur ne répond plus</translation>
    </message>
    <message>
        <source>the player&apos;s answers cannot be understood</source>
        <translation>les réponses du lecteur sont incompréhensibles</translation>
    </message>
    <message>
        <source>not an MPEG audio file</source>
        <translation>pas un fichier audio MPEG</translation>
    </message>
    <message>
        <source>the file cannot be found</source>
        <translation>le fichier est introuvable</translation>
    </message>
    <message>
        <source>no audio output could be opened</source>
        <translation>aucune sortie audio n’a pu être ouverte</translation>
    </message>
    <message>
        <source>the player ended before the end of the track</source>
        <translation>le lecteur s’est arrêté avant la fin du morceau</translation>
    </message>
    <message>
        <source>(the player parameters do not work with mpg123 -R: no seeking, no volume)</source>
        <translation>(les paramètres du lecteur ne fonctionnent pas avec mpg123 -R&#xa0;: ni déplacement, ni volume)</translation>
    </message>
    <message>
        <source>Paused: %1</source>
        <translation>En pause&#xa0;: %1</translation>
    </message>
    <message>
        <source>Quaverly v0.5
A playlist front end for a command-line audio player

(c) 2026 the Quaverly developers, free software

</source>
        <translation>Quaverly v0.5
Une interface de listes de lecture pour un lecteur audio en ligne de commande

© 2026 les développeurs de Quaverly, logiciel libre

</translation>
    </message>
    <message>
        <source>The player &quot;%1&quot; is not executable, rc=</source>
        <translation>Le lecteur «&#x202f;%1&#x202f;» n’est pas exécutable, rc=</translation>
    </message>
    <message>
        <source>The player &quot;%1&quot; was not found, rc=</source>
        <translation>Le lecteur «&#x202f;%1&#x202f;» est introuvable, rc=</translation>
    </message>
    <message>
        <source>The player &quot;%1&quot; could not be run, exit status </source>
        <translation>Le lecteur «&#x202f;%1&#x202f;» n’a pas pu être lancé, code de sortie </translation>
    </message>
    <message>
        <source>The song name was not stored:
%1.</source>
        <translation>Le titre n’a pas été enregistré&#xa0;:
%1.</translation>
    </message>
    <message>
        <source>%1 could not be written (%2)</source>
        <translation>%1 n’a pas pu être écrit (%2)</translation>
    </message>
    <message>
        <source>quaverly.db could not be replaced (%1).
The database was left as it was; the new name shows only until Quaverly ends</source>
        <translation>quaverly.db n’a pas pu être remplacé (%1).
La base est restée telle quelle&#xa0;; le nouveau titre ne s’affiche que jusqu’à la fermeture de Quaverly</translation>
    </message>
    <message>
        <source>it holds a character the database cannot keep</source>
        <translation>il contient un caractère que la base ne peut pas conserver</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 n’a pas pu être écrit (%2)</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1
(%2).
The file was left as it was.</source>
        <translation>Les réglages n’ont pas pu être enregistrés dans %1
(%2).
Le fichier est resté tel quel.</translation>
    </message>
    <message>
        <source>The playlist is full (%1 entries); the rest of %2 was not read</source>
        <translation>La liste de lecture est pleine (%1 entrées) ; le reste de %2 n’a pas été lu</translation>
    </message>
    <message>
        <source>Reading %1 - entries found: %2 (Esc cancels)</source>
        <translation>Lecture de %1 - entrées trouvées : %2 (Échap annule)</translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation>%1 fichiers</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>et %1 de plus</translation>
    </message>
    <message>
        <source>The playlist is full (%1 entries); these files were not added:</source>
        <translation>La liste de lecture est pleine (%1 entrées)&#x202f;; ces fichiers n’ont pas été ajoutés&#x202f;:</translation>
    </message>
    <message>
        <source>These paths are longer than %1 characters and were not added:</source>
        <translation>Ces chemins dépassent %1 caractères et n’ont pas été ajoutés&#x202f;:</translation>
    </message>
    <message>
        <source>These names hold a line break, a Ctrl-Z or a NUL character and were not added:</source>
        <translation>Ces noms contiennent un saut de ligne, un Ctrl-Z ou un caractère NUL et n’ont pas été ajoutés&#x202f;:</translation>
    </message>
    <message>
        <source>These files are missing or cannot be read and were not added:</source>
        <translation>Ces fichiers sont introuvables ou illisibles et n’ont pas été ajoutés&#x202f;:</translation>
    </message>
    <message>
        <source>These folders hold no audio files:</source>
        <translation>Ces dossiers ne contiennent aucun fichier audio&#x202f;:</translation>
    </message>
    <message>
        <source>%1 entry was an address of no local file (such as http:) and was skipped.</source>
        <translation>%1 entrée était l’adresse d’un fichier non local (comme http:) et a été ignorée.</translation>
    </message>
    <message>
        <source>%1 entries were addresses of no local file (such as http:) and were skipped.</source>
        <translation>%1 entrées étaient des adresses de fichiers non locaux (comme http:) et ont été ignorées.</translation>
    </message>
    <message>
        <source>%1 line was longer than %2 characters and skipped.</source>
        <translation>%1 ligne dépassait %2 caractères et a été ignorée.</translation>
    </message>
    <message>
        <source>%1 lines were longer than %2 characters and skipped.</source>
        <translation>%1 lignes dépassaient %2 caractères et ont été ignorées.</translation>
    </message>
    <message>
        <source>Playlists (*.LST *.m3u *.m3u8 *.pls *.xspf)</source>
        <translation>Listes de lecture (*.LST *.m3u *.m3u8 *.pls *.xspf)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>The playlist could not be saved to
%1
(%2).
The file was left as it was.</source>
        <translation>La liste de lecture n’a pas pu être enregistrée dans
%1
(%2).
Le fichier est resté tel quel.</translation>
    </message>
    <message>
        <source>The playlist could not be read from
%1
(%2).
The playlist was left as it was.</source>
        <translation>La liste de lecture n’a pas pu être lue depuis
%1
(%2).
La liste de lecture est restée telle quelle.</translation>
    </message>
    <message>
        <source>Couldn&apos;t open file quaverly.i$$ for w+t.
</source>
        <translation>Impossible d’ouvrir le fichier quaverly.i$$ en écriture (w+t).
</translation>
    </message>
    <message>
        <source>cannot hand the files to the running Quaverly: %1</source>
        <translation>impossible de transmettre les fichiers au Quaverly en cours d’exécution&#x202f;: %1</translation>
    </message>
    <message>
        <source>the running Quaverly refused the files: %1</source>
        <translation>le Quaverly en cours d’exécution a refusé les fichiers&#x202f;: %1</translation>
    </message>
    <message>
        <source>the running Quaverly does not answer (%1)</source>
        <translation>le Quaverly en cours d’exécution ne répond pas (%1)</translation>
    </message>
    <message>
        <source>the running Quaverly is busy with other launches; the files were not added</source>
        <translation>le Quaverly en cours d’exécution est occupé par d’autres lancements ; les fichiers n’ont pas été ajoutés</translation>
    </message>
    <message>
        <source>the running Quaverly keeps closing the connection</source>
        <translation>le Quaverly en cours d’exécution ferme sans cesse la connexion</translation>
    </message>
    <message>
        <source>cannot keep its files: %1</source>
        <translation>ne peut pas conserver ses fichiers&#x202f;: %1</translation>
    </message>
    <message>
        <source>the root element is not an XSPF playlist</source>
        <translation>l’élément racine n’est pas une liste de lecture XSPF</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>ligne %1&#x202f;: %2</translation>
    </message>
    <message>
        <source>The position can be set while a track plays</source>
        <translation>La position se règle pendant la lecture d’un morceau</translation>
    </message>
    <message>
        <source>Quaverly cannot move this player in its track (it can with mpg123 and mpv)</source>
        <translation>Quaverly ne peut pas déplacer ce lecteur dans le morceau (il le peut avec mpg123 et mpv)</translation>
    </message>
    <message>
        <source>The track&apos;s length is not known: Left and Right seek 5 seconds</source>
        <translation>La durée du morceau est inconnue&#x202f;: Gauche et Droite avancent ou reculent de 5 secondes</translation>
    </message>
    <message>
        <source>Drag to move in the track; Left and Right seek 5 seconds</source>
        <translation>Faites glisser pour vous déplacer dans le morceau&#x202f;; Gauche et Droite avancent ou reculent de 5 secondes</translation>
    </message>
    <message>
        <source>The volume can be set while a track plays</source>
        <translation>Le volume se règle pendant la lecture d’un morceau</translation>
    </message>
    <message>
        <source>Quaverly cannot set this player&apos;s volume (it can with mpg123 and mpv)</source>
        <translation>Quaverly ne peut pas régler le volume de ce lecteur (il le peut avec mpg123 et mpv)</translation>
    </message>
    <message>
        <source>Volume %1 % (Ctrl+Up and Ctrl+Down change it)</source>
        <translation>Volume %1&#xa0;% (Ctrl+Haut et Ctrl+Bas le changent)</translation>
    </message>
    <message>
        <source>Position in the track</source>
        <translation>Position dans le morceau</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>En pause</translation>
    </message>
    <message>
        <source>Playing</source>
        <translation>En lecture</translation>
    </message>
    <message>
        <source>The saved session was damaged and is set aside as &quot;%1&quot;.</source>
        <translation>La session enregistrée était endommagée&#x202f;; elle est mise de côté sous le nom «&#x202f;%1&#x202f;».</translation>
    </message>
    <message>
        <source>The saved session cannot be read: %1</source>
        <translation>La session enregistrée ne peut pas être lue&#xa0;: %1</translation>
    </message>
    <message>
        <source>missing</source>
        <translation>absent</translation>
    </message>
    <message>
        <source>Repeat l~ist</source>
        <translation>Répé~ter la liste</translation>
    </message>
    <message>
        <source>Repeat ~track</source>
        <translation>Répéter le ~morceau</translation>
    </message>
    <message>
        <source>S~huffle</source>
        <translation>Lecture aléato~ire</translation>
    </message>
    <message>
        <source>Repeat list</source>
        <translation>Répéter la liste</translation>
    </message>
    <message>
        <source>Repeat track</source>
        <translation>Répéter le morceau</translation>
    </message>
    <message>
        <source>Shuffle</source>
        <translation>Lecture aléatoire</translation>
    </message>
    <message>
        <source>No track of the list could be played; the repeat has stopped.</source>
        <translation>Aucun morceau de la liste n’a pu être lu&#xa0;; la répétition s’est arrêtée.</translation>
    </message>
</context>
</TS>
