<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="fr_FR">
<context>
    <name>AITab</name>
    <message>
        <source>Liste de courses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recettes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IA • Achats &amp; Recettes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liste de courses + recettes IA, sans ouvrir de navigateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Générer une liste de courses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Période (réservations)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrondir au supérieur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Générer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter en Excel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Du</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Au</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nettoyer la liste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer doublons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Article</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mode IA (améliorer la liste)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Classer &amp; regrouper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normaliser unités</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version courte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version détaillée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Appliquer l&apos;amélioration IA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Objectif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes IA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Astuce : tu peux garder la liste brute et activer le mode IA pour la “rendre restaurant”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base de données</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Table utilisée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune réservation trouvée sur la période.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liste de courses générée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recettes (IA)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Personnes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher l&apos;image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Favori</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retirer favori</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Assistant IA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Question (ex: variantes, substitution, allergènes, mise en place…)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Demander</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réponse…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L&apos;impression de la recette a échoué.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Préparation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cuisson</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ingrédients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conseils</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Demande / thème</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ex: menu séminaire poisson, entrée froide, dessert chocolat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nombre de recettes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Générer des recettes IA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mes recettes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recettes générées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir la recette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter recette</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune recette trouvée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le fichier des recettes sauvegardées était illisible. Il a été mis de côté sous :
%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recherche image…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune image trouvée, génération IA…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AccueilTab</name>
    <message>
        <source>Aucun flux RSS détecté. Vérifie que </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> est accessible.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flux RSS trouvé mais aucun contenu exploitable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accueil</source>
        <translation type="unfinished">Home</translation>
    </message>
    <message>
        <source>News &amp; mises à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rafraîchir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actualités</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les dernières news publiées sur le site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mises à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Versions, changelog et évolutions prévues</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Récupération des infos…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chargement des actualités…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chargement des mises à jour…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune actualité détectée pour l’instant.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune mise à jour détectée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dernière mise à jour : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur inconnue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de charger les actualités.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de charger les mises à jour.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur de synchronisation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur de synchronisation — nouvelle tentative dans </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Résumé des mises à jour</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AdminTab</name>
    <message>
        <source>Modifier notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nouvelle notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Titre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ex: Maintenance / Nouvelle fonctionnalité / Promo...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Niveau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Se ferme au clic (client)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Persistante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clé (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ex: maintenance_fevrier / promo_2026 / update_1_2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Si une notification avec la même clé existe déjà, elle sera remplacée automatiquement.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date/heure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ton message… (multiligne)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Titre et message sont obligatoires.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications globales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications globales (tous les utilisateurs)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nouvelle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rafraîchir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Astuce : « Actif » allume/éteint une notification sans la supprimer. La « Clé » permet de remplacer une notif existante (ex: maintenance_fevrier).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Repo GitHub non configuré (owner/repo vide).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token GitHub manquant.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de charger notifications.json depuis GitHub.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer notifications.json sur GitHub.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Désactiver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copier l&apos;ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer définitivement la notification {0} ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration GitHub manquante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;accéder à GitHub car GITHUB_OWNER / GITHUB_REPO sont vides.
Vérifiez la configuration de l&apos;installation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Token GitHub manquant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun token GitHub configuré.

✅ Solutions:
• Mets CUIVRANE_GITHUB_TOKEN en variable d’environnement
• ou ajoute dans app_settings.ini:
  [github]
  token=xxxx</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Administration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Décrypter Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez le fichier log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichiers log (*.log);;Tous les fichiers (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs Décryptés</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AutoBackupManager</name>
    <message>
        <source>Programmations de sauvegarde</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter une programmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune programmation enregistrée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmer la suppression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Êtes-vous sûr de vouloir supprimer cette programmation ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BackupTab</name>
    <message>
        <source>Complète</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder l’application et les données</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder l&apos;application complète</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation type="unfinished">Inventories</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les inventaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder Inventaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Séminaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les séminaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder Séminaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation type="unfinished">Orders</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les commandes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder Commandes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation type="unfinished">Schedules</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les plannings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder Plannings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HACCP</source>
        <translation type="unfinished">HACCP</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement la base HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarder HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gestion des Sauvegardes &amp; Restaurations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gérez vos sauvegardes locales, distantes, restaurations et programmations.
Les sections ci-dessous vous permettent d’effectuer toutes ces opérations.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegardes Locales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegardes Distantes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restauration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Programmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réinitialisation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez une sauvegarde pour restaurer l&apos;état de votre application.
Cela écrasera les données existantes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restaurer locale</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restaurer distante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Programmation de Sauvegardes Automatiques</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attention : Toutes vos données seront supprimées définitivement.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réinitialiser local</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réinitialiser paramètres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier ZIP (*.zip)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inclure logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voulez-vous inclure le dossier &apos;logs&apos; dans la sauvegarde ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarde complète réalisée avec succès dans :
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarde %1 réalisée avec succès dans :
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la sauvegarde complète : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la sauvegarde %1 : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restauration en cours...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionner une sauvegarde à restaurer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmer la restauration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Êtes-vous sûr de vouloir restaurer la sauvegarde sélectionnée ?
Cette opération écrasera les données existantes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmer la réinitialisation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Êtes-vous sûr de vouloir réinitialiser l’application ? Cette opération supprimera toutes les données existantes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La synchronisation est encore en cours : rien n’a été supprimé. Réessayez dans un instant.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L’application a été réinitialisée.
L’application va redémarrer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réinitialiser les paramètres</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voulez-vous réinitialiser uniquement vos paramètres utilisateur ? Ceci ne supprimera pas vos données de base.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paramètres réinitialisés</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vos paramètres utilisateur ont été réinitialisés.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarde Distante (SERVEUR CUIVRANE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restauration distante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restauration distante en cours...</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BuiltInUsersAdminDialog</name>
    <message>
        <source>⚙️ Gestion des utilisateurs HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gestion des utilisateurs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer, sécuriser et supprimer des utilisateurs (fallback intégré).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>↻ Actualiser</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher un utilisateur…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>➕ Créer un utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🔒 Définir / modifier le code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🗑️ Supprimer l&apos;utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de charger les utilisateurs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun utilisateur correspondant.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun utilisateur sélectionné</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez un utilisateur à gauche pour afficher les actions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rôle (restauration) : %1
Dernière connexion : %2
Sécurité : %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protégé (code)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Libre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer un utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom de l&apos;utilisateur :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rôle (restauration) :
(ex: Chef, Second, Serveur, Pizzaiolo, Plongeur, Manager…)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de créer l&apos;utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cet utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer %1 ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de supprimer l&apos;utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible : dernier admin protégé.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionne d&apos;abord un utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code invalide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le code doit être composé de %1 à %2 chiffres.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ClientsTab</name>
    <message>
        <source>&lt;h2&gt;Gestion des Clients&lt;/h2&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer un client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du groupe (obligatoire)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom/Prénom du contact (facultatif)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher par groupe, contact, téléphone ou email...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du groupe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom/Prénom du contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors du chargement des clients : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez entrer le nom du groupe (obligatoire).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;insertion en base de données : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client ajouté avec succès.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voulez-vous vraiment supprimer le client &apos;{0}&apos; ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la suppression en base de données : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client supprimé avec succès.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CommandeFields</name>
    <message>
        <source>Veuillez choisir un fournisseur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le produit est obligatoire.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez choisir un jour (Cmd -&gt; Liv).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du produit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produit :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantité :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jours de commande/livraison :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DockMenuSide</name>
    <message>
        <source>Accueil</source>
        <translation type="unfinished">Home</translation>
    </message>
    <message>
        <source>Réservations</source>
        <translation type="unfinished">Bookings</translation>
    </message>
    <message>
        <source>HACCP</source>
        <translation type="unfinished">HACCP</translation>
    </message>
    <message>
        <source>Fournisseurs</source>
        <translation type="unfinished">Suppliers</translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation type="unfinished">Inventories</translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation type="unfinished">Orders</translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation type="unfinished">Schedules</translation>
    </message>
    <message>
        <source>Nos recettes</source>
        <translation type="unfinished">Our recipes</translation>
    </message>
    <message>
        <source>Fiches techniques</source>
        <translation type="unfinished">Recipe sheets</translation>
    </message>
    <message>
        <source>Gestion des données</source>
        <translation type="unfinished">Data management</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation type="unfinished">Settings</translation>
    </message>
    <message>
        <source>Menu épinglé</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditClientDialog</name>
    <message>
        <source>Modifier Client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du groupe (obligatoire)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom/Prénom du contact (facultatif)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groupe :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom/Prénom du contact :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le nom du groupe est obligatoire.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la mise à jour en base de données : </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditMenuDialog</name>
    <message>
        <source>Menu :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entrée :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plat :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dessert :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fromages :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supplément :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la mise à jour en base de données : </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EditSeminarDialog</name>
    <message>
        <source>Modifier Séminaire / Réservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du groupe :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créneau :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heure :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nombre de personnes :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remarques :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez sélectionner un client valide.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la mise à jour en base de données : </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EtablissementDialog</name>
    <message>
        <source>Nom établissement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code postal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ville</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SIRET</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FicheDocument</name>
    <message>
        <source>Ingrédient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Qté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rdt%</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Édité le </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Difficulté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chef</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prépa</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cuisson</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coût matière</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coût / portion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marge (approx)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prix TTC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TVA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Température service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Résumé :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ingrédients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Procédé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dressage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Infos cuisine / HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Matériel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FichesTechniquesTab</name>
    <message>
        <source>Impossible de démarrer l&apos;impression/PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;ajouter une page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de terminer l&apos;impression/PDF.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>le fichier PDF n&apos;a pas pu être écrit.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GestionPlanningsWidget</name>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HaccpAvatar</name>
    <message>
        <source>Utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dernière connexion • </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compte protégé (code)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compte libre (sans code)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HaccpDashboard</name>
    <message>
        <source>Planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gestion des plannings HACCP (tâches / retards).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analyses microbiologiques</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suivi des analyses et résultats (journal, pièces jointes).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Températures frigos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Relevés frigos, alertes, historiques &amp; export.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plan de nettoyage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Planification + journal nettoyage / désinfection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Température de service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Températures de service (chaud/froid) + actions correctives.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réception marchandises</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrôles réception, DLC/DDM, température, non-conformités.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traçabilité produits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lots, origines, DLC, retraits/rappels.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changement huile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suivi des changements d&apos;huile (friteuses).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suivi de température</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suivis ponctuels (cellule, congélation, etc.).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Livraison de plats</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contrôle livraisons, température, délais, signature.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tous vos documents HACCP (procédures, audits, PDF, preuves).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utilisateurs &amp; permissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer/modifier/supprimer des utilisateurs, droits, mots de passe.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paramètres HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications, auto-déconnexion, options HACCP.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez un module pour commencer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accès refusé : ce module n&apos;est pas autorisé pour cet utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module en cours d’extension (UI + DB + exports à venir).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de charger le module &apos;%1&apos; : %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur d&apos;initialisation du module &apos;%1&apos; : %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module indisponible</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun fichier correspondant pour le module : %1

Astuce : vérifie le nom du fichier dans tabs/temperatures/modules (ex: frigos).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur d&apos;import du module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module : %1
Fichier : %2

%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur d&apos;initialisation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module en cours d’extension</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Module : %1

Aucun point d&apos;entrée trouvé (create_widget / ModuleWidget / *Module).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HaccpSettingsWidget</name>
    <message>
        <source>Paramètres HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jamais</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déconnexion automatique après inactivité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HelpTab</name>
    <message>
        <source>Non disponible</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImpressionExportTabWidget</name>
    <message>
        <source>PLANNING GLOBAL – </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> - SEMAINE N° </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUNDI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MARDI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MERCREDI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JEUDI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VENDREDI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SAMEDI</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DIMANCHE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HORAIRES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PERSONNEL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOTAL PAUSE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TOTAL NET</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEURES SUP.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>HEURES À RATTRAP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RÉCAPITULATIF DES HEURES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Générée par l&apos;application CUIVRANE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImpressionTab</name>
    <message>
        <source>Impression &amp; Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrer l&apos;export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Par semaine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Par date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter Excel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InventairesTab</name>
    <message>
        <source>Gestion des inventaires</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>JobDialog</name>
    <message>
        <source>Programmation de sauvegarde automatique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Répertoire de sauvegarde :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parcourir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heure (HH:MM) :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fréquence :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quotidien</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mensuel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Activer cette programmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez ce qu&apos;il faut sauvegarder :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application complète</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation type="unfinished">Inventories</translation>
    </message>
    <message>
        <source>Séminaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation type="unfinished">Orders</translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation type="unfinished">Schedules</translation>
    </message>
    <message>
        <source>HACCP</source>
        <translation type="unfinished">HACCP</translation>
    </message>
    <message>
        <source>Inclure logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom de sauvegarde :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ex : backup_Cuivrane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sauvegarde Distante (SERVEUR CUIVRANE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionner le répertoire de sauvegarde</source>
        <translation type="unfinished"></translation>
    </message>
</context>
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
    <message>
        <source>L’application continue de tourner dans la barre d’icônes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clients</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impression/Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Barre d’outils</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir / fermer le menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoyer un rapport de bug ou une suggestion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vérification de la connexion…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer le menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir le menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cliquez pour désactiver la synchronisation automatique.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cliquez pour activer la synchronisation automatique.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>❌ Pas d’Internet : impossible de modifier la synchronisation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🔄 Synchronisation activée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⏸️ Synchronisation désactivée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecté à Internet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🌐 Connexion restaurée : synchronisation réactivée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🔁 Réseau changé (LAN: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Non connecté à Internet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>❌ Pas d’Internet : synchronisation désactivée temporairement.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bienvenue sur Cuivrane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ne plus afficher ce message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Si coché, cette fenêtre ne s&apos;affichera plus tant que la version ne change pas</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continuer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NON LUES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LUES</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MenusTab</name>
    <message>
        <source>Menu:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du menu (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entrée:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entrée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plat:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dessert:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dessert</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fromages:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fromages (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supplément:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supplément (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer un menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gestion des Menus</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher par menu, entrée, plat, dessert, fromages, supplément ou catégorie...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fromages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supplément</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors du chargement des menus : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier ce menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer ce menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;insertion en base de données : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu ajouté avec succès.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voulez-vous vraiment supprimer le menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la suppression en base de données : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu supprimé avec succès.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PinKeypad</name>
    <message>
        <source>Le code doit contenir entre %1 et %2 chiffres.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connexion — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saisissez votre code (chiffres uniquement) • %1 à %2 chiffres.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Entrez votre nouveau code (%1 à %2 chiffres).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sécurité — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmez le code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les codes ne correspondent pas. Recommencez.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migration sécurité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migration — %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ancien mot de passe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continuer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez saisir l&apos;ancien mot de passe.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mot de passe incorrect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Migration annulée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vous devez définir un code numérique pour continuer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer le code.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreviewDialog</name>
    <message>
        <source>Chargement de l’article…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actualité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Publié le</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aperçu — CUIVRANE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chargement de l’image…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lire l’article sur le site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Timeout aperçu (watchdog)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aperçu indisponible.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lien article manquant</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de récupérer la page (réseau)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exception aperçu: </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecapPlanningsTab</name>
    <message>
        <source>Personnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nb Semaines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Heures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total Net</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heures Sup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heures à rattrap.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Récapitulatif des plannings par personne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Généré par l&apos;application CUIVRANE</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReservationsTab</name>
    <message>
        <source>Gestion des réservations</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SeminarsTab</name>
    <message>
        <source>Entrée: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plat: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dessert: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fromages: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supplément: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier ce séminaire / réservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer ce séminaire / réservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dupliquer ce séminaire / réservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inconnu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du groupe :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créneau :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heure :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nombre de personnes :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remarques (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remarques :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gestion des Séminaires / Réservations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrer les Séminaires / Réservations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter un Séminaire / Réservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrer Semaine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrer Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réinitialiser Filtre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter Séminaire / Réservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créneau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du groupe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nombre de personnes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remarques</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Oui</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Non</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors du chargement des clients : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun menu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors du chargement des menus : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez saisir un nom de groupe valide.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doublon détecté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ce nom de groupe existe déjà ; sélectionnez-le dans la liste.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Un séminaire avec le même menu pour ce groupe existe déjà cette semaine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voulez-vous quand même ajouter ce nouveau séminaire ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Séminaire / Réservation ajouté avec succès.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;ajout du séminaire / réservation : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors du chargement des séminaires / réservations : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Séminaire / Réservation dupliqué avec succès.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la duplication du séminaire / réservation : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer le séminaire / réservation du</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Groupe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Séminaire / Réservation supprimé avec succès.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la suppression du séminaire / réservation : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la modification du séminaire / réservation : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heure de fin</source>
        <translation>End time</translation>
    </message>
</context>
<context>
    <name>TemperaturesTab</name>
    <message>
        <source>Gérer les utilisateurs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changer d&apos;utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Déconnexion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation type="unfinished">Settings</translation>
    </message>
    <message>
        <source>Utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Session active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> • Dernière connexion : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Non connecté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez un utilisateur pour enregistrer vos actions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accès refusé : paramètres réservés aux administrateurs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez vous connecter pour accéder à ce module.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;ouverture du module &apos;%1&apos; :
%2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Les paramètres HACCP n&apos;ont pas pu être enregistrés.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UserSelectorWidget</name>
    <message>
        <source>Erreur lors de l&apos;authentification HACCP.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>👤 Sélectionnez un utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vos actions seront enregistrées dans les rapports HACCP.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dernière connexion • </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compte protégé (code)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compte libre (sans code)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cliquez sur un profil pour continuer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accès refusé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de connecter cet utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code incorrect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Code incorrect.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accès refusé : droits administrateur requis.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;ouvrir la gestion des utilisateurs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connexion HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun utilisateur. Veuillez créer un utilisateur via l&apos;administration.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UsersAdminWidget</name>
    <message>
        <source>ex : marie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ex : Marie Dupont</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom d&apos;utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom affiché</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisir…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icône</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisir une icône</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icône utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Icônes détectées automatiquement dans ressources/icones (PNG).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune icône PNG trouvée dans ressources/icones ou ressources/haccp_icons.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Importer une icône…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune icône sélectionnée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélection : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisir une image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.webp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;importer cette image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jamais connecté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Désactivé</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Utilisateurs HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher… (nom, @username)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nouvel utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Liste des utilisateurs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sélectionnez un utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Désactiver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compte admin créé automatiquement (username: admin).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun admin détecté : permission Admin attribuée automatiquement au premier compte.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dernière connexion : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur interne lors de la lecture des permissions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Réactiver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dernier admin (protégé)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible : il faut au moins 1 admin actif.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur interne lors de la mise à jour des permissions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom d&apos;utilisateur requis.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de créer l&apos;utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier utilisateur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de modifier l&apos;utilisateur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible : dernier admin protégé.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>État non appliqué (DB inchangée). Vérifie que tu pointes le bon haccp.db.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur interne lors du changement d&apos;état.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WelcomeDialog</name>
    <message>
        <source>Version locale : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> • Plateforme de gestion premium</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cuivrane centralise vos outils : gestion, planning, inventaires, HACCP et bien plus.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voici les dernières informations publiées sur </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dernière actualité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Récupération de la dernière actualité…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dernière mise à jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Récupération de la dernière mise à jour…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indisponible pour le moment.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::AddCategorieDialog</name>
    <message>
        <source>Ajouter une Catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom de la catégorie (obligatoire)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description (optionnel)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie ajoutée.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::AddCommandeDialog</name>
    <message>
        <source>Nouveau produit dans une commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter/Modifier une commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::AddFournisseurDialog</name>
    <message>
        <source>Ajouter un nouveau fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom (obligatoire) :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Référence :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisir le jour de commande / livraison :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Valider</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::CategoriesTab</name>
    <message>
        <source>Gestion des Catégories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recherche :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher par nom ou description...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer une catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter une catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseurs</source>
        <translation type="unfinished">Suppliers</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer cette catégorie ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie supprimée.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::CommandesTab</name>
    <message>
        <source>Gestion des commandes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commandes passées</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrer par fournisseur (ex: Primeurs) ou laisser vide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recharger / Filtrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gérer Fournisseurs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter/Modifier une commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du produit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter un produit dans une commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter plusieurs commandes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter en PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoyer au fournisseur…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>COMMANDE : %1 - LIVRAISON : %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FOURNISSEUR : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier cette commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer cette commande ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez choisir un fournisseur dans la liste.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le produit est obligatoire.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez choisir un jour (commande -&gt; livraison).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le fournisseur &apos;%1&apos; est introuvable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commande ajoutée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commande mise à jour.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commande supprimée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export PDF réalisé.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date envoi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Statut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sujet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisir le fournisseur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun fournisseur sélectionné.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email manquant pour ce fournisseur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune commande à envoyer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cette commande est déjà en cours d’envoi ou a déjà été envoyée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commande envoyée et enregistrée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMTP non configuré : un brouillon (.eml) a été ouvert avec le PDF joint.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brouillon .eml généré : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoi email échoué : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoi en cours...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voir la commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir le PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Renvoyer la commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reprendre / modifier la commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer l&apos;historique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune donnée de commande à reprendre.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reprendre cette commande va remplacer les lignes en cours pour ce fournisseur. Continuer ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commande reprise dans la gestion des commandes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer cette entrée d&apos;historique ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lundi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mardi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mercredi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jeudi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vendredi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Samedi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dimanche</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commande :</source>
        <translation>Order:</translation>
    </message>
    <message>
        <source>Livraison :</source>
        <translation>Delivery:</translation>
    </message>
    <message>
        <source>Jours de commande/livraison</source>
        <translation>Order/delivery days</translation>
    </message>
</context>
<context>
    <name>cuivrane::DayPairsWidget</name>
    <message>
        <source>Ajouter le jour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retirer le jour sélectionnée</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doublon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cette paire de jours est déjà ajoutée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avertissement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun jour n&apos;est sélectionné.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Veuillez sélectionner un jour avant de cliquer sur « Retirer ».</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::DayScheduleWidget</name>
    <message>
        <source>Ajouter créneau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer créneau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> est marqué comme </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier statut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer le statut actuel et activer les créneaux ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::EditCategorieDialog</name>
    <message>
        <source>Modifier Catégorie</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::EditCommandeDialog</name>
    <message>
        <source>Modifier la commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produit :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantité :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le produit est obligatoire.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::EditDayScheduleDialog</name>
    <message>
        <source>Modifier l&apos;horaire pour %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::EditFournisseurDialog</name>
    <message>
        <source>Modifier Fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du fournisseur :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Référence client :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choisir le jour de commande / livraison :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le nom du fournisseur est obligatoire.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doublon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ce fournisseur existe déjà.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::FichesTechniquesTab</name>
    <message>
        <source>📋 Fiches techniques</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>➕ Ajouter une fiche</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher (nom / catégorie / type)…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>← Retour</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>💾 Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📄 PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🖨️ Imprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>✨ Remplissage IA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🗑️ Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🧾 Informations générales</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🥕 Ingrédients &amp; coût</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Procédé &amp; dressage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📸 Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🧊 Infos cuisine / HACCP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom de la recette…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie (rôtisserie, sauce, à partager…)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Optionnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chef</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Difficulté</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prépa (min)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cuisson (min)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total (auto)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prix vente TTC (€)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TVA (%)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coût matière total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marge brute (approx)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coût / portion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ingrédient</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Prix unitaire (€)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unité prix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rendement %</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>➕ Ajouter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>➖ Retirer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🧮 Recalculer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Décris le plat en 2-3 lignes (concept, goût, style rôtisserie)…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conseils de dressage / service…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Description</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Étapes (auto numérotées)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dressage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aperçu</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>📷 Ajouter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🗑️ Retirer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Matériel : plaque, gastro, thermo, bac GN, mixeur…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes : gluten, lait, œuf, moutarde…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conservation : DLC, frigo 0-3°C, remise en température…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ex: 63°C (chaud) / 4°C (froid)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notes internes : variantes, points de vigilance, coût, astuces…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Matériel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conservation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Température service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur base de données : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune fiche technique pour le moment. Clique sur “Ajouter une fiche”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> fiche(s) trouvée(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter une fiche</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune fiche sélectionnée.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le nom de la fiche est obligatoire.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fiche technique enregistrée ✅</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Suppression</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer cette fiche technique (ingrédients + photos inclus) ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fichier introuvable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de charger l&apos;image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crée ou sélectionne une fiche d&apos;abord.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter une photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.webp)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copie impossible : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter en PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur PDF : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PDF créé ✅</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimer la fiche technique</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur impression : %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::FournisseursTab</name>
    <message>
        <source>Gestion des fournisseurs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recherche :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rechercher par nom, référence ou téléphone...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer un fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter un Fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Référence client</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Téléphone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Catégorie(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jour(s) commande(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jour(s) livraison(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter en PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ces fournisseurs ne diffèrent que par les majuscules : %1. Aucun n’a été supprimé ; renommez ou supprimez l’un d’eux.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune catégorie</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier (catégories non modifiables ici)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le nom du fournisseur est obligatoire.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doublon</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ce fournisseur existe déjà.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;ajouter ce fournisseur.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur ajouté.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer ce fournisseur ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur supprimé.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export PDF réalisé.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;impression : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Avertissement</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la rotation Paysage : %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::GestionPlanningsWidget</name>
    <message>
        <source>Gestion des plannings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation type="unfinished">Schedules</translation>
    </message>
    <message>
        <source>Personnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Récapitulatif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impression/Export</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> a été ajouté(e) au planning &apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alerte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun planning &apos;Salle&apos; ou &apos;Cuisine&apos; n&apos;a été trouvé pour y ajouter cette personne.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::ImpressionExportTabWidget</name>
    <message>
        <source>IMPRESSION &amp; EXPORT PLANNINGS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PLANNING :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SEMAINE N° :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orientation :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paysage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher le récapitulatif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Afficher les horaires</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EXPORTER PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>IMPRIMER</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZOOM +</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZOOM -</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible de lire les plannings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attention</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Au moins un tableau (horaires ou récapitulatif) doit être affiché.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;enregistrement du PDF : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le chargement de la page a échoué pour l&apos;impression.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer le PDF temporaire : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la rotation des pages en paysage : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;impression via PDF : %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::MultiCommandeDialog</name>
    <message>
        <source>Ajouter plusieurs commandes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter ligne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Produit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jours (Cmd -&gt; Liv)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enregistrer Commandes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune commande à enregistrer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Succès</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commandes ajoutées.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::OrderPreviewDialog</name>
    <message>
        <source>Voir la commande</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ouvrir le PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::PersonnelDialog</name>
    <message>
        <source>Ajouter/Modifier Personnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom &amp; Prénom :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grade :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heures contractuelles :</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::PersonnelTab</name>
    <message>
        <source>Gestion du Personnel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Heures contractuelles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Actions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ajouter au planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmez-vous la suppression de ce personnel ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::PlanningDialog</name>
    <message>
        <source>Ajouter/Modifier planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Personnel :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine : </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucun personnel enregistré : ajoutez d&apos;abord une personne dans l&apos;onglet « Personnel ».</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::PlanningTableWidget</name>
    <message>
        <source>Semaine précédente</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine suivante</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recopier semaine précédente</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Charger semaine précédente</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>➕ Ajouter personne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine : %1 (%2 %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer de planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmez-vous la suppression de cette personne du planning ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier horaire</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmez-vous la suppression de ce planning ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune semaine précédente disponible.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La semaine courante contient déjà des données. Voulez-vous les écraser avec celles de la semaine précédente ?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::PlanningsTab</name>
    <message>
        <source>Créer nouveau planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modifier planning actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer planning actif</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créer planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nom du nouveau planning:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Un planning avec ce nom existe déjà.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nouveau nom du planning :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Supprimer planning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voulez-vous vraiment supprimer le planning &apos;%1&apos; ?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toutes les données associées seront perdues.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::RecapPlanningsTab</name>
    <message>
        <source>Récapitulatif des plannings par personne</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrer par :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Semaine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mois</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Année</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filtrer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exporter PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aucune donnée trouvée pour le filtre sélectionné.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;enregistrement du PDF : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Le chargement de la page a échoué pour l&apos;impression.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Impossible d&apos;enregistrer le PDF temporaire : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de la rotation des pages : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erreur lors de l&apos;impression : %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::RecipeCardWidget</name>
    <message>
        <source>Aucune photo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🖊 Modifier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sans nom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coût / portion : %1 €</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Coût / portion : —</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::SendOneSupplierDialog</name>
    <message>
        <source>Envoyer au fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Générer PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Joindre le PDF</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Marquer comme “commandé”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Envoyer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::StepsEditor</name>
    <message>
        <source>➕ Ajouter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>🗑️ Supprimer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⬆ Monter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⬇ Descendre</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nouvelle étape…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>cuivrane::TimeSlotDialog</name>
    <message>
        <source>Ajouter créneau</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Début :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fin :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pause (min) :</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Créneau invalide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>La pause ne peut pas dépasser la durée du créneau.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fin le lendemain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>L&apos;heure de fin doit être différente de l&apos;heure de début.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
