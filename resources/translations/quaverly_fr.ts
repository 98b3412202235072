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
        <translation>Taille du fichier : 0 octet</translation>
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
        <translation>Erreur !</translation>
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
        <source>Playing "%1"...</source>
        <translation>Lecture de « %1 »…</translation>
    </message>
    <message>
        <source>Playing "%1" (%2)...</source>
        <translation>Lecture de « %1 » (%2)…</translation>
    </message>
    <message>
        <source>Paused: %1</source>
        <translation>En pause : %1</translation>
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
</context>
</TS>
