<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>MainWindow</name>
    <message>
        <source>Cuivrane - Plateforme de gestion et de pilotage des établissements</source>
        <translation>Cuivrane - Management and steering platform for establishments</translation>
    </message>
    <message>
        <source>Accueil</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>Réservations</source>
        <translation>Bookings</translation>
    </message>
    <message>
        <source>HACCP</source>
        <translation>HACCP</translation>
    </message>
    <message>
        <source>Fournisseurs</source>
        <translation>Suppliers</translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation>Inventories</translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation>Orders</translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation>Schedules</translation>
    </message>
    <message>
        <source>Nos recettes</source>
        <translation>Our recipes</translation>
    </message>
    <message>
        <source>Fiches techniques</source>
        <translation>Recipe sheets</translation>
    </message>
    <message>
        <source>Gestion des données</source>
        <translation>Data management</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>⛔ Admin</source>
        <translation>⛔ Admin</translation>
    </message>
</context>
</TS>
