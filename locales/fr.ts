<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="fr_FR">
<context>
    <name>MainWindow</name>
    <message>
        <source>Cuivrane - Plateforme de gestion et de pilotage des établissements</source>
        <translation>Cuivrane - Plateforme de gestion et de pilotage des établissements</translation>
    </message>
    <message>
        <source>Accueil</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>Réservations</source>
        <translation>Réservations</translation>
    </message>
    <message>
        <source>HACCP</source>
        <translation>HACCP</translation>
    </message>
    <message>
        <source>Fournisseurs</source>
        <translation>Fournisseurs</translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation>Inventaires</translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation>Commandes</translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation>Plannings</translation>
    </message>
    <message>
        <source>Nos recettes</source>
        <translation>Nos recettes</translation>
    </message>
    <message>
        <source>Fiches techniques</source>
        <translation>Fiches techniques</translation>
    </message>
    <message>
        <source>Gestion des données</source>
        <translation>Gestion des données</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>⛔ Admin</source>
        <translation>⛔ Admin</translation>
    </message>
</context>
</TS>
