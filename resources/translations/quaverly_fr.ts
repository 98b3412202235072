<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Quaverly</name>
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
        <translation>%1 n’a pas pu être écrit : %2</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1
(%2).
The file was left as it was.</source>
        <translation>Les réglages n’ont pas pu être enregistrés dans %1
(%2).
Le fichier est resté tel quel.</translation>
    </message>
</context>
</TS>
