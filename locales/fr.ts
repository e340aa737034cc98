<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="fr_FR">
<context>
    <name>AITab</name>
    <message>
        <source>Liste de courses</source>
        <translation>Liste de courses</translation>
    </message>
    <message>
        <source>Recettes</source>
        <translation>Recettes</translation>
    </message>
    <message>
        <source>IA • Achats &amp; Recettes</source>
        <translation>IA • Achats &amp; Recettes</translation>
    </message>
    <message>
        <source>Liste de courses + recettes IA, sans ouvrir de navigateur.</source>
        <translation>Liste de courses + recettes IA, sans ouvrir de navigateur.</translation>
    </message>
    <message>
        <source>Générer une liste de courses</source>
        <translation>Générer une liste de courses</translation>
    </message>
    <message>
        <source>Période (réservations)</source>
        <translation>Période (réservations)</translation>
    </message>
    <message>
        <source>Arrondir au supérieur</source>
        <translation>Arrondir au supérieur</translation>
    </message>
    <message>
        <source>Générer</source>
        <translation>Générer</translation>
    </message>
    <message>
        <source>Exporter en Excel</source>
        <translation>Exporter en Excel</translation>
    </message>
    <message>
        <source>Du</source>
        <translation>Du</translation>
    </message>
    <message>
        <source>Au</source>
        <translation>Au</translation>
    </message>
    <message>
        <source>Nettoyer la liste</source>
        <translation>Nettoyer la liste</translation>
    </message>
    <message>
        <source>Supprimer doublons</source>
        <translation>Supprimer doublons</translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation>Catégorie</translation>
    </message>
    <message>
        <source>Article</source>
        <translation>Article</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantité</translation>
    </message>
    <message>
        <source>Unité</source>
        <translation>Unité</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Source</translation>
    </message>
    <message>
        <source>Mode IA (améliorer la liste)</source>
        <translation>Mode IA (améliorer la liste)</translation>
    </message>
    <message>
        <source>Classer &amp; regrouper</source>
        <translation>Classer &amp; regrouper</translation>
    </message>
    <message>
        <source>Normaliser unités</source>
        <translation>Normaliser unités</translation>
    </message>
    <message>
        <source>Version courte</source>
        <translation>Version courte</translation>
    </message>
    <message>
        <source>Version détaillée</source>
        <translation>Version détaillée</translation>
    </message>
    <message>
        <source>Appliquer l'amélioration IA</source>
        <translation>Appliquer l'amélioration IA</translation>
    </message>
    <message>
        <source>Objectif</source>
        <translation>Objectif</translation>
    </message>
    <message>
        <source>Notes IA</source>
        <translation>Notes IA</translation>
    </message>
    <message>
        <source>Astuce : tu peux garder la liste brute et activer le mode IA pour la “rendre restaurant”.</source>
        <translation>Astuce : tu peux garder la liste brute et activer le mode IA pour la “rendre restaurant”.</translation>
    </message>
    <message>
        <source>Base de données</source>
        <translation>Base de données</translation>
    </message>
    <message>
        <source>Table utilisée</source>
        <translation>Table utilisée</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Aucune réservation trouvée sur la période.</source>
        <translation>Aucune réservation trouvée sur la période.</translation>
    </message>
    <message>
        <source>Liste de courses générée.</source>
        <translation>Liste de courses générée.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Recettes (IA)</source>
        <translation>Recettes (IA)</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message>
        <source>Personnes</source>
        <translation>Personnes</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Rechercher l'image</source>
        <translation>Rechercher l'image</translation>
    </message>
    <message>
        <source>Favori</source>
        <translation>Favori</translation>
    </message>
    <message>
        <source>Retirer favori</source>
        <translation>Retirer favori</translation>
    </message>
    <message>
        <source>Sauvegarder</source>
        <translation>Sauvegarder</translation>
    </message>
    <message>
        <source>Assistant IA</source>
        <translation>Assistant IA</translation>
    </message>
    <message>
        <source>Question (ex: variantes, substitution, allergènes, mise en place…)</source>
        <translation>Question (ex: variantes, substitution, allergènes, mise en place…)</translation>
    </message>
    <message>
        <source>Demander</source>
        <translation>Demander</translation>
    </message>
    <message>
        <source>Réponse…</source>
        <translation>Réponse…</translation>
    </message>
    <message>
        <source>L'impression de la recette a échoué.</source>
        <translation>L'impression de la recette a échoué.</translation>
    </message>
    <message>
        <source>Préparation</source>
        <translation>Préparation</translation>
    </message>
    <message>
        <source>Cuisson</source>
        <translation>Cuisson</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation>Allergènes</translation>
    </message>
    <message>
        <source>Portions</source>
        <translation>Portions</translation>
    </message>
    <message>
        <source>Ingrédients</source>
        <translation>Ingrédients</translation>
    </message>
    <message>
        <source>Instructions</source>
        <translation>Instructions</translation>
    </message>
    <message>
        <source>Conseils</source>
        <translation>Conseils</translation>
    </message>
    <message>
        <source>Demande / thème</source>
        <translation>Demande / thème</translation>
    </message>
    <message>
        <source>Ex: menu séminaire poisson, entrée froide, dessert chocolat</source>
        <translation>Ex: menu séminaire poisson, entrée froide, dessert chocolat</translation>
    </message>
    <message>
        <source>Nombre de recettes</source>
        <translation>Nombre de recettes</translation>
    </message>
    <message>
        <source>Générer des recettes IA</source>
        <translation>Générer des recettes IA</translation>
    </message>
    <message>
        <source>Rechercher…</source>
        <translation>Rechercher…</translation>
    </message>
    <message>
        <source>Mes recettes</source>
        <translation>Mes recettes</translation>
    </message>
    <message>
        <source>Recettes générées</source>
        <translation>Recettes générées</translation>
    </message>
    <message>
        <source>Ouvrir la recette</source>
        <translation>Ouvrir la recette</translation>
    </message>
    <message>
        <source>Exporter recette</source>
        <translation>Exporter recette</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Aucune recette trouvée.</source>
        <translation>Aucune recette trouvée.</translation>
    </message>
    <message>
        <source>Le fichier des recettes sauvegardées était illisible. Il a été mis de côté sous :
%1</source>
        <translation>Le fichier des recettes sauvegardées était illisible. Il a été mis de côté sous :
%1</translation>
    </message>
    <message>
        <source>Recherche image…</source>
        <translation>Recherche image…</translation>
    </message>
    <message>
        <source>Erreur image</source>
        <translation>Erreur image</translation>
    </message>
    <message>
        <source>Aucune image trouvée, génération IA…</source>
        <translation>Aucune image trouvée, génération IA…</translation>
    </message>
</context>
<context>
    <name>AccueilTab</name>
    <message>
        <source>Aucun flux RSS détecté. Vérifie que </source>
        <translation>Aucun flux RSS détecté. Vérifie que </translation>
    </message>
    <message>
        <source> est accessible.</source>
        <translation> est accessible.</translation>
    </message>
    <message>
        <source>Flux RSS trouvé mais aucun contenu exploitable.</source>
        <translation>Flux RSS trouvé mais aucun contenu exploitable.</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation>Chargement…</translation>
    </message>
    <message>
        <source>Accueil</source>
        <translation>Accueil</translation>
    </message>
    <message>
        <source>News &amp; mises à jour</source>
        <translation>News &amp; mises à jour</translation>
    </message>
    <message>
        <source>Rafraîchir</source>
        <translation>Rafraîchir</translation>
    </message>
    <message>
        <source>Actualités</source>
        <translation>Actualités</translation>
    </message>
    <message>
        <source>Les dernières news publiées sur le site</source>
        <translation>Les dernières news publiées sur le site</translation>
    </message>
    <message>
        <source>Mises à jour</source>
        <translation>Mises à jour</translation>
    </message>
    <message>
        <source>Versions, changelog et évolutions prévues</source>
        <translation>Versions, changelog et évolutions prévues</translation>
    </message>
    <message>
        <source>Récupération des infos…</source>
        <translation>Récupération des infos…</translation>
    </message>
    <message>
        <source>Chargement des actualités…</source>
        <translation>Chargement des actualités…</translation>
    </message>
    <message>
        <source>Chargement des mises à jour…</source>
        <translation>Chargement des mises à jour…</translation>
    </message>
    <message>
        <source>Aucune actualité détectée pour l’instant.</source>
        <translation>Aucune actualité détectée pour l’instant.</translation>
    </message>
    <message>
        <source>Aucune mise à jour détectée.</source>
        <translation>Aucune mise à jour détectée.</translation>
    </message>
    <message>
        <source>Dernière mise à jour : </source>
        <translation>Dernière mise à jour : </translation>
    </message>
    <message>
        <source>Erreur inconnue</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>Impossible de charger les actualités.</source>
        <translation>Impossible de charger les actualités.</translation>
    </message>
    <message>
        <source>Impossible de charger les mises à jour.</source>
        <translation>Impossible de charger les mises à jour.</translation>
    </message>
    <message>
        <source>Erreur de synchronisation.</source>
        <translation>Erreur de synchronisation.</translation>
    </message>
    <message>
        <source>Erreur de synchronisation — nouvelle tentative dans </source>
        <translation>Erreur de synchronisation — nouvelle tentative dans </translation>
    </message>
    <message>
        <source>Résumé des mises à jour</source>
        <translation>Résumé des mises à jour</translation>
    </message>
</context>
<context>
    <name>AdminTab</name>
    <message>
        <source>Modifier notification</source>
        <translation>Modifier notification</translation>
    </message>
    <message>
        <source>Nouvelle notification</source>
        <translation>Nouvelle notification</translation>
    </message>
    <message>
        <source>Titre</source>
        <translation>Titre</translation>
    </message>
    <message>
        <source>Ex: Maintenance / Nouvelle fonctionnalité / Promo...</source>
        <translation>Ex: Maintenance / Nouvelle fonctionnalité / Promo...</translation>
    </message>
    <message>
        <source>Niveau</source>
        <translation>Niveau</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>Active</translation>
    </message>
    <message>
        <source>Se ferme au clic (client)</source>
        <translation>Se ferme au clic (client)</translation>
    </message>
    <message>
        <source>Persistante</source>
        <translation>Persistante</translation>
    </message>
    <message>
        <source>Clé (optionnel)</source>
        <translation>Clé (optionnel)</translation>
    </message>
    <message>
        <source>Ex: maintenance_fevrier / promo_2026 / update_1_2</source>
        <translation>Ex: maintenance_fevrier / promo_2026 / update_1_2</translation>
    </message>
    <message>
        <source>Si une notification avec la même clé existe déjà, elle sera remplacée automatiquement.</source>
        <translation>Si une notification avec la même clé existe déjà, elle sera remplacée automatiquement.</translation>
    </message>
    <message>
        <source>Date/heure</source>
        <translation>Date/heure</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Ton message… (multiligne)</source>
        <translation>Ton message… (multiligne)</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Publier</source>
        <translation>Publier</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Titre et message sont obligatoires.</source>
        <translation>Titre et message sont obligatoires.</translation>
    </message>
    <message>
        <source>Notifications globales</source>
        <translation>Notifications globales</translation>
    </message>
    <message>
        <source>Notifications globales (tous les utilisateurs)</source>
        <translation>Notifications globales (tous les utilisateurs)</translation>
    </message>
    <message>
        <source>Nouvelle</source>
        <translation>Nouvelle</translation>
    </message>
    <message>
        <source>Rafraîchir</source>
        <translation>Rafraîchir</translation>
    </message>
    <message>
        <source>Actif</source>
        <translation>Actif</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>Clé</source>
        <translation>Clé</translation>
    </message>
    <message>
        <source>Astuce : « Actif » allume/éteint une notification sans la supprimer. La « Clé » permet de remplacer une notif existante (ex: maintenance_fevrier).</source>
        <translation>Astuce : « Actif » allume/éteint une notification sans la supprimer. La « Clé » permet de remplacer une notif existante (ex: maintenance_fevrier).</translation>
    </message>
    <message>
        <source>Repo GitHub non configuré (owner/repo vide).</source>
        <translation>Repo GitHub non configuré (owner/repo vide).</translation>
    </message>
    <message>
        <source>Token GitHub manquant.</source>
        <translation>Token GitHub manquant.</translation>
    </message>
    <message>
        <source>Impossible de charger notifications.json depuis GitHub.</source>
        <translation>Impossible de charger notifications.json depuis GitHub.</translation>
    </message>
    <message>
        <source>Impossible d'enregistrer notifications.json sur GitHub.</source>
        <translation>Impossible d'enregistrer notifications.json sur GitHub.</translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Désactiver</source>
        <translation>Désactiver</translation>
    </message>
    <message>
        <source>Activer</source>
        <translation>Activer</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Copier l'ID</source>
        <translation>Copier l'ID</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Supprimer définitivement la notification {0} ?</source>
        <translation>Supprimer définitivement la notification {0} ?</translation>
    </message>
    <message>
        <source>Configuration GitHub manquante</source>
        <translation>Configuration GitHub manquante</translation>
    </message>
    <message>
        <source>Impossible d'accéder à GitHub car GITHUB_OWNER / GITHUB_REPO sont vides.
Vérifiez la configuration de l'installation.</source>
        <translation>Impossible d'accéder à GitHub car GITHUB_OWNER / GITHUB_REPO sont vides.
Vérifiez la configuration de l'installation.</translation>
    </message>
    <message>
        <source>Token GitHub manquant</source>
        <translation>Token GitHub manquant</translation>
    </message>
    <message>
        <source>Aucun token GitHub configuré.

✅ Solutions:
• Mets CUIVRANE_GITHUB_TOKEN en variable d’environnement
• ou ajoute dans app_settings.ini:
  [github]
  token=xxxx</source>
        <translation>Aucun token GitHub configuré.

✅ Solutions:
• Mets CUIVRANE_GITHUB_TOKEN en variable d’environnement
• ou ajoute dans app_settings.ini:
  [github]
  token=xxxx</translation>
    </message>
    <message>
        <source>Administration</source>
        <translation>Administration</translation>
    </message>
    <message>
        <source>Décrypter Logs</source>
        <translation>Décrypter Logs</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Notifications</translation>
    </message>
    <message>
        <source>Sélectionnez le fichier log</source>
        <translation>Sélectionnez le fichier log</translation>
    </message>
    <message>
        <source>Fichiers log (*.log);;Tous les fichiers (*)</source>
        <translation>Fichiers log (*.log);;Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Logs Décryptés</source>
        <translation>Logs Décryptés</translation>
    </message>
</context>
<context>
    <name>AutoBackupManager</name>
    <message>
        <source>Programmations de sauvegarde</source>
        <translation>Programmations de sauvegarde</translation>
    </message>
    <message>
        <source>Ajouter une programmation</source>
        <translation>Ajouter une programmation</translation>
    </message>
    <message>
        <source>Aucune programmation enregistrée.</source>
        <translation>Aucune programmation enregistrée.</translation>
    </message>
    <message>
        <source>Confirmer la suppression</source>
        <translation>Confirmer la suppression</translation>
    </message>
    <message>
        <source>Êtes-vous sûr de vouloir supprimer cette programmation ?</source>
        <translation>Êtes-vous sûr de vouloir supprimer cette programmation ?</translation>
    </message>
</context>
<context>
    <name>BackupTab</name>
    <message>
        <source>Complète</source>
        <translation>Complète</translation>
    </message>
    <message>
        <source>Sauvegarder l’application et les données</source>
        <translation>Sauvegarder l’application et les données</translation>
    </message>
    <message>
        <source>Sauvegarder l'application complète</source>
        <translation>Sauvegarder l'application complète</translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation>Inventaires</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les inventaires</source>
        <translation>Sauvegarder uniquement les inventaires</translation>
    </message>
    <message>
        <source>Sauvegarder Inventaires</source>
        <translation>Sauvegarder Inventaires</translation>
    </message>
    <message>
        <source>Séminaires</source>
        <translation>Séminaires</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les séminaires</source>
        <translation>Sauvegarder uniquement les séminaires</translation>
    </message>
    <message>
        <source>Sauvegarder Séminaires</source>
        <translation>Sauvegarder Séminaires</translation>
    </message>
    <message>
        <source>Commandes</source>
        <translation>Commandes</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les commandes</source>
        <translation>Sauvegarder uniquement les commandes</translation>
    </message>
    <message>
        <source>Sauvegarder Commandes</source>
        <translation>Sauvegarder Commandes</translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation>Plannings</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement les plannings</source>
        <translation>Sauvegarder uniquement les plannings</translation>
    </message>
    <message>
        <source>Sauvegarder Plannings</source>
        <translation>Sauvegarder Plannings</translation>
    </message>
    <message>
        <source>HACCP</source>
        <translation>HACCP</translation>
    </message>
    <message>
        <source>Sauvegarder uniquement la base HACCP</source>
        <translation>Sauvegarder uniquement la base HACCP</translation>
    </message>
    <message>
        <source>Sauvegarder HACCP</source>
        <translation>Sauvegarder HACCP</translation>
    </message>
    <message>
        <source>Gestion des Sauvegardes &amp; Restaurations</source>
        <translation>Gestion des Sauvegardes &amp; Restaurations</translation>
    </message>
    <message>
        <source>Gérez vos sauvegardes locales, distantes, restaurations et programmations.
Les sections ci-dessous vous permettent d’effectuer toutes ces opérations.</source>
        <translation>Gérez vos sauvegardes locales, distantes, restaurations et programmations.
Les sections ci-dessous vous permettent d’effectuer toutes ces opérations.</translation>
    </message>
    <message>
        <source>Sauvegardes Locales</source>
        <translation>Sauvegardes Locales</translation>
    </message>
    <message>
        <source>Sauvegardes Distantes</source>
        <translation>Sauvegardes Distantes</translation>
    </message>
    <message>
        <source>Restauration</source>
        <translation>Restauration</translation>
    </message>
    <message>
        <source>Programmation</source>
        <translation>Programmation</translation>
    </message>
    <message>
        <source>Réinitialisation</source>
        <translation>Réinitialisation</translation>
    </message>
    <message>
        <source>Sélectionnez une sauvegarde pour restaurer l'état de votre application.
Cela écrasera les données existantes.</source>
        <translation>Sélectionnez une sauvegarde pour restaurer l'état de votre application.
Cela écrasera les données existantes.</translation>
    </message>
    <message>
        <source>Restaurer locale</source>
        <translation>Restaurer locale</translation>
    </message>
    <message>
        <source>Restaurer distante</source>
        <translation>Restaurer distante</translation>
    </message>
    <message>
        <source>Programmation de Sauvegardes Automatiques</source>
        <translation>Programmation de Sauvegardes Automatiques</translation>
    </message>
    <message>
        <source>Attention : Toutes vos données seront supprimées définitivement.</source>
        <translation>Attention : Toutes vos données seront supprimées définitivement.</translation>
    </message>
    <message>
        <source>Réinitialiser local</source>
        <translation>Réinitialiser local</translation>
    </message>
    <message>
        <source>Réinitialiser paramètres</source>
        <translation>Réinitialiser paramètres</translation>
    </message>
    <message>
        <source>Fichier ZIP (*.zip)</source>
        <translation>Fichier ZIP (*.zip)</translation>
    </message>
    <message>
        <source>Inclure logs</source>
        <translation>Inclure logs</translation>
    </message>
    <message>
        <source>Voulez-vous inclure le dossier 'logs' dans la sauvegarde ?</source>
        <translation>Voulez-vous inclure le dossier 'logs' dans la sauvegarde ?</translation>
    </message>
    <message>
        <source>Sauvegarde complète réalisée avec succès dans :
</source>
        <translation>Sauvegarde complète réalisée avec succès dans :
</translation>
    </message>
    <message>
        <source>Sauvegarde %1 réalisée avec succès dans :
</source>
        <translation>Sauvegarde %1 réalisée avec succès dans :
</translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Erreur lors de la sauvegarde complète : </source>
        <translation>Erreur lors de la sauvegarde complète : </translation>
    </message>
    <message>
        <source>Erreur lors de la sauvegarde %1 : </source>
        <translation>Erreur lors de la sauvegarde %1 : </translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Restauration en cours...</source>
        <translation>Restauration en cours...</translation>
    </message>
    <message>
        <source>Sélectionner une sauvegarde à restaurer</source>
        <translation>Sélectionner une sauvegarde à restaurer</translation>
    </message>
    <message>
        <source>Confirmer la restauration</source>
        <translation>Confirmer la restauration</translation>
    </message>
    <message>
        <source>Êtes-vous sûr de vouloir restaurer la sauvegarde sélectionnée ?
Cette opération écrasera les données existantes.</source>
        <translation>Êtes-vous sûr de vouloir restaurer la sauvegarde sélectionnée ?
Cette opération écrasera les données existantes.</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Confirmer la réinitialisation</source>
        <translation>Confirmer la réinitialisation</translation>
    </message>
    <message>
        <source>Êtes-vous sûr de vouloir réinitialiser l’application ? Cette opération supprimera toutes les données existantes.</source>
        <translation>Êtes-vous sûr de vouloir réinitialiser l’application ? Cette opération supprimera toutes les données existantes.</translation>
    </message>
    <message>
        <source>La synchronisation est encore en cours : rien n’a été supprimé. Réessayez dans un instant.</source>
        <translation>La synchronisation est encore en cours : rien n’a été supprimé. Réessayez dans un instant.</translation>
    </message>
    <message>
        <source>L’application a été réinitialisée.
L’application va redémarrer.</source>
        <translation>L’application a été réinitialisée.
L’application va redémarrer.</translation>
    </message>
    <message>
        <source>Réinitialiser les paramètres</source>
        <translation>Réinitialiser les paramètres</translation>
    </message>
    <message>
        <source>Voulez-vous réinitialiser uniquement vos paramètres utilisateur ? Ceci ne supprimera pas vos données de base.</source>
        <translation>Voulez-vous réinitialiser uniquement vos paramètres utilisateur ? Ceci ne supprimera pas vos données de base.</translation>
    </message>
    <message>
        <source>Paramètres réinitialisés</source>
        <translation>Paramètres réinitialisés</translation>
    </message>
    <message>
        <source>Vos paramètres utilisateur ont été réinitialisés.</source>
        <translation>Vos paramètres utilisateur ont été réinitialisés.</translation>
    </message>
    <message>
        <source>Sauvegarde Distante (SERVEUR CUIVRANE)</source>
        <translation>Sauvegarde Distante (SERVEUR CUIVRANE)</translation>
    </message>
    <message>
        <source>Restauration distante</source>
        <translation>Restauration distante</translation>
    </message>
    <message>
        <source>Restauration distante en cours...</source>
        <translation>Restauration distante en cours...</translation>
    </message>
</context>
<context>
    <name>BuiltInUsersAdminDialog</name>
    <message>
        <source>⚙️ Gestion des utilisateurs HACCP</source>
        <translation>⚙️ Gestion des utilisateurs HACCP</translation>
    </message>
    <message>
        <source>Gestion des utilisateurs</source>
        <translation>Gestion des utilisateurs</translation>
    </message>
    <message>
        <source>Créer, sécuriser et supprimer des utilisateurs (fallback intégré).</source>
        <translation>Créer, sécuriser et supprimer des utilisateurs (fallback intégré).</translation>
    </message>
    <message>
        <source>↻ Actualiser</source>
        <translation>↻ Actualiser</translation>
    </message>
    <message>
        <source>Rechercher un utilisateur…</source>
        <translation>Rechercher un utilisateur…</translation>
    </message>
    <message>
        <source>➕ Créer un utilisateur</source>
        <translation>➕ Créer un utilisateur</translation>
    </message>
    <message>
        <source>🔒 Définir / modifier le code</source>
        <translation>🔒 Définir / modifier le code</translation>
    </message>
    <message>
        <source>🗑️ Supprimer l'utilisateur</source>
        <translation>🗑️ Supprimer l'utilisateur</translation>
    </message>
    <message>
        <source>Impossible de charger les utilisateurs.</source>
        <translation>Impossible de charger les utilisateurs.</translation>
    </message>
    <message>
        <source>Aucun utilisateur correspondant.</source>
        <translation>Aucun utilisateur correspondant.</translation>
    </message>
    <message>
        <source>Aucun utilisateur sélectionné</source>
        <translation>Aucun utilisateur sélectionné</translation>
    </message>
    <message>
        <source>Sélectionnez un utilisateur à gauche pour afficher les actions.</source>
        <translation>Sélectionnez un utilisateur à gauche pour afficher les actions.</translation>
    </message>
    <message>
        <source>Rôle (restauration) : %1
Dernière connexion : %2
Sécurité : %3</source>
        <translation>Rôle (restauration) : %1
Dernière connexion : %2
Sécurité : %3</translation>
    </message>
    <message>
        <source>Protégé (code)</source>
        <translation>Protégé (code)</translation>
    </message>
    <message>
        <source>Libre</source>
        <translation>Libre</translation>
    </message>
    <message>
        <source>Créer un utilisateur</source>
        <translation>Créer un utilisateur</translation>
    </message>
    <message>
        <source>Nom de l'utilisateur :</source>
        <translation>Nom de l'utilisateur :</translation>
    </message>
    <message>
        <source>Rôle (restauration) :
(ex: Chef, Second, Serveur, Pizzaiolo, Plongeur, Manager…)</source>
        <translation>Rôle (restauration) :
(ex: Chef, Second, Serveur, Pizzaiolo, Plongeur, Manager…)</translation>
    </message>
    <message>
        <source>Impossible de créer l'utilisateur.</source>
        <translation>Impossible de créer l'utilisateur.</translation>
    </message>
    <message>
        <source>cet utilisateur</source>
        <translation>cet utilisateur</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Supprimer %1 ?</source>
        <translation>Supprimer %1 ?</translation>
    </message>
    <message>
        <source>Impossible de supprimer l'utilisateur.</source>
        <translation>Impossible de supprimer l'utilisateur.</translation>
    </message>
    <message>
        <source>Impossible : dernier admin protégé.</source>
        <translation>Impossible : dernier admin protégé.</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Sélectionne d'abord un utilisateur.</source>
        <translation>Sélectionne d'abord un utilisateur.</translation>
    </message>
    <message>
        <source>Code invalide</source>
        <translation>Code invalide</translation>
    </message>
    <message>
        <source>Le code doit être composé de %1 à %2 chiffres.</source>
        <translation>Le code doit être composé de %1 à %2 chiffres.</translation>
    </message>
</context>
<context>
    <name>ClientsTab</name>
    <message>
        <source>&lt;h2&gt;Gestion des Clients&lt;/h2&gt;</source>
        <translation>&lt;h2&gt;Gestion des Clients&lt;/h2&gt;</translation>
    </message>
    <message>
        <source>Créer un client</source>
        <translation>Créer un client</translation>
    </message>
    <message>
        <source>Nom du groupe (obligatoire)</source>
        <translation>Nom du groupe (obligatoire)</translation>
    </message>
    <message>
        <source>Nom/Prénom du contact (facultatif)</source>
        <translation>Nom/Prénom du contact (facultatif)</translation>
    </message>
    <message>
        <source>Téléphone (optionnel)</source>
        <translation>Téléphone (optionnel)</translation>
    </message>
    <message>
        <source>Email (optionnel)</source>
        <translation>Email (optionnel)</translation>
    </message>
    <message>
        <source>Ajouter Client</source>
        <translation>Ajouter Client</translation>
    </message>
    <message>
        <source>Rechercher par groupe, contact, téléphone ou email...</source>
        <translation>Rechercher par groupe, contact, téléphone ou email...</translation>
    </message>
    <message>
        <source>Nom du groupe</source>
        <translation>Nom du groupe</translation>
    </message>
    <message>
        <source>Nom/Prénom du contact</source>
        <translation>Nom/Prénom du contact</translation>
    </message>
    <message>
        <source>Téléphone</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Erreur lors du chargement des clients : </source>
        <translation>Erreur lors du chargement des clients : </translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Veuillez entrer le nom du groupe (obligatoire).</source>
        <translation>Veuillez entrer le nom du groupe (obligatoire).</translation>
    </message>
    <message>
        <source>Erreur lors de l'insertion en base de données : </source>
        <translation>Erreur lors de l'insertion en base de données : </translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Client ajouté avec succès.</source>
        <translation>Client ajouté avec succès.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Voulez-vous vraiment supprimer le client '{0}' ?</source>
        <translation>Voulez-vous vraiment supprimer le client '{0}' ?</translation>
    </message>
    <message>
        <source>Erreur lors de la suppression en base de données : </source>
        <translation>Erreur lors de la suppression en base de données : </translation>
    </message>
    <message>
        <source>Client supprimé avec succès.</source>
        <translation>Client supprimé avec succès.</translation>
    </message>
</context>
<context>
    <name>CommandeFields</name>
    <message>
        <source>Veuillez choisir un fournisseur.</source>
        <translation>Veuillez choisir un fournisseur.</translation>
    </message>
    <message>
        <source>Le produit est obligatoire.</source>
        <translation>Le produit est obligatoire.</translation>
    </message>
    <message>
        <source>Veuillez choisir un jour (Cmd -&gt; Liv).</source>
        <translation>Veuillez choisir un jour (Cmd -&gt; Liv).</translation>
    </message>
    <message>
        <source>Nom du produit</source>
        <translation>Nom du produit</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantité</translation>
    </message>
    <message>
        <source>Fournisseur :</source>
        <translation>Fournisseur :</translation>
    </message>
    <message>
        <source>Produit :</source>
        <translation>Produit :</translation>
    </message>
    <message>
        <source>Quantité :</source>
        <translation>Quantité :</translation>
    </message>
    <message>
        <source>Jours de commande/livraison :</source>
        <translation>Jours de commande/livraison :</translation>
    </message>
</context>
<context>
    <name>DockMenuSide</name>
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
        <source>Menu épinglé</source>
        <translation>Menu épinglé</translation>
    </message>
</context>
<context>
    <name>EditClientDialog</name>
    <message>
        <source>Modifier Client</source>
        <translation>Modifier Client</translation>
    </message>
    <message>
        <source>Nom du groupe (obligatoire)</source>
        <translation>Nom du groupe (obligatoire)</translation>
    </message>
    <message>
        <source>Nom/Prénom du contact (facultatif)</source>
        <translation>Nom/Prénom du contact (facultatif)</translation>
    </message>
    <message>
        <source>Téléphone (optionnel)</source>
        <translation>Téléphone (optionnel)</translation>
    </message>
    <message>
        <source>Email (optionnel)</source>
        <translation>Email (optionnel)</translation>
    </message>
    <message>
        <source>Groupe :</source>
        <translation>Groupe :</translation>
    </message>
    <message>
        <source>Nom/Prénom du contact :</source>
        <translation>Nom/Prénom du contact :</translation>
    </message>
    <message>
        <source>Téléphone :</source>
        <translation>Téléphone :</translation>
    </message>
    <message>
        <source>Email :</source>
        <translation>Email :</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Le nom du groupe est obligatoire.</source>
        <translation>Le nom du groupe est obligatoire.</translation>
    </message>
    <message>
        <source>Erreur lors de la mise à jour en base de données : </source>
        <translation>Erreur lors de la mise à jour en base de données : </translation>
    </message>
</context>
<context>
    <name>EditMenuDialog</name>
    <message>
        <source>Menu :</source>
        <translation>Menu :</translation>
    </message>
    <message>
        <source>Entrée :</source>
        <translation>Entrée :</translation>
    </message>
    <message>
        <source>Plat :</source>
        <translation>Plat :</translation>
    </message>
    <message>
        <source>Dessert :</source>
        <translation>Dessert :</translation>
    </message>
    <message>
        <source>Fromages :</source>
        <translation>Fromages :</translation>
    </message>
    <message>
        <source>Supplément :</source>
        <translation>Supplément :</translation>
    </message>
    <message>
        <source>Catégorie :</source>
        <translation>Catégorie :</translation>
    </message>
    <message>
        <source>Modifier Menu</source>
        <translation>Modifier Menu</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !</source>
        <translation>Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !</translation>
    </message>
    <message>
        <source>Erreur lors de la mise à jour en base de données : </source>
        <translation>Erreur lors de la mise à jour en base de données : </translation>
    </message>
</context>
<context>
    <name>EditSeminarDialog</name>
    <message>
        <source>Modifier Séminaire / Réservation</source>
        <translation>Modifier Séminaire / Réservation</translation>
    </message>
    <message>
        <source>Nom du groupe :</source>
        <translation>Nom du groupe :</translation>
    </message>
    <message>
        <source>Date :</source>
        <translation>Date :</translation>
    </message>
    <message>
        <source>Créneau :</source>
        <translation>Créneau :</translation>
    </message>
    <message>
        <source>Heure :</source>
        <translation>Heure :</translation>
    </message>
    <message>
        <source>Nombre de personnes :</source>
        <translation>Nombre de personnes :</translation>
    </message>
    <message>
        <source>Aucun menu</source>
        <translation>Aucun menu</translation>
    </message>
    <message>
        <source>Menu :</source>
        <translation>Menu :</translation>
    </message>
    <message>
        <source>Allergènes :</source>
        <translation>Allergènes :</translation>
    </message>
    <message>
        <source>Remarques :</source>
        <translation>Remarques :</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Veuillez sélectionner un client valide.</source>
        <translation>Veuillez sélectionner un client valide.</translation>
    </message>
    <message>
        <source>Erreur lors de la mise à jour en base de données : </source>
        <translation>Erreur lors de la mise à jour en base de données : </translation>
    </message>
</context>
<context>
    <name>EtablissementDialog</name>
    <message>
        <source>Nom établissement</source>
        <translation>Nom établissement</translation>
    </message>
    <message>
        <source>Contact</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>Adresse</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>Code postal</source>
        <translation>Code postal</translation>
    </message>
    <message>
        <source>Ville</source>
        <translation>Ville</translation>
    </message>
    <message>
        <source>Téléphone</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>SIRET</source>
        <translation>SIRET</translation>
    </message>
</context>
<context>
    <name>FicheDocument</name>
    <message>
        <source>Ingrédient</source>
        <translation>Ingrédient</translation>
    </message>
    <message>
        <source>Qté</source>
        <translation>Qté</translation>
    </message>
    <message>
        <source>Unité</source>
        <translation>Unité</translation>
    </message>
    <message>
        <source>Prix</source>
        <translation>Prix</translation>
    </message>
    <message>
        <source>Rdt%</source>
        <translation>Rdt%</translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation>Fournisseur</translation>
    </message>
    <message>
        <source>Aucune photo</source>
        <translation>Aucune photo</translation>
    </message>
    <message>
        <source>Édité le </source>
        <translation>Édité le </translation>
    </message>
    <message>
        <source>Portions</source>
        <translation>Portions</translation>
    </message>
    <message>
        <source>Difficulté</source>
        <translation>Difficulté</translation>
    </message>
    <message>
        <source>Chef</source>
        <translation>Chef</translation>
    </message>
    <message>
        <source>Prépa</source>
        <translation>Prépa</translation>
    </message>
    <message>
        <source>Cuisson</source>
        <translation>Cuisson</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Total</translation>
    </message>
    <message>
        <source>Coût matière</source>
        <translation>Coût matière</translation>
    </message>
    <message>
        <source>Coût / portion</source>
        <translation>Coût / portion</translation>
    </message>
    <message>
        <source>Marge (approx)</source>
        <translation>Marge (approx)</translation>
    </message>
    <message>
        <source>Prix TTC</source>
        <translation>Prix TTC</translation>
    </message>
    <message>
        <source>TVA</source>
        <translation>TVA</translation>
    </message>
    <message>
        <source>Température service</source>
        <translation>Température service</translation>
    </message>
    <message>
        <source>Résumé :</source>
        <translation>Résumé :</translation>
    </message>
    <message>
        <source>Ingrédients</source>
        <translation>Ingrédients</translation>
    </message>
    <message>
        <source>Procédé</source>
        <translation>Procédé</translation>
    </message>
    <message>
        <source>Dressage</source>
        <translation>Dressage</translation>
    </message>
    <message>
        <source>Infos cuisine / HACCP</source>
        <translation>Infos cuisine / HACCP</translation>
    </message>
    <message>
        <source>Matériel</source>
        <translation>Matériel</translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation>Allergènes</translation>
    </message>
    <message>
        <source>Conservation</source>
        <translation>Conservation</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
</context>
<context>
    <name>FichesTechniquesTab</name>
    <message>
        <source>Impossible de démarrer l'impression/PDF.</source>
        <translation>Impossible de démarrer l'impression/PDF.</translation>
    </message>
    <message>
        <source>Impossible d'ajouter une page.</source>
        <translation>Impossible d'ajouter une page.</translation>
    </message>
    <message>
        <source>Impossible de terminer l'impression/PDF.</source>
        <translation>Impossible de terminer l'impression/PDF.</translation>
    </message>
    <message>
        <source>le fichier PDF n'a pas pu être écrit.</source>
        <translation>le fichier PDF n'a pas pu être écrit.</translation>
    </message>
</context>
<context>
    <name>GestionPlanningsWidget</name>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>HaccpAvatar</name>
    <message>
        <source>Utilisateur</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Dernière connexion • </source>
        <translation>Dernière connexion • </translation>
    </message>
    <message>
        <source>Compte protégé (code)</source>
        <translation>Compte protégé (code)</translation>
    </message>
    <message>
        <source>Compte libre (sans code)</source>
        <translation>Compte libre (sans code)</translation>
    </message>
</context>
<context>
    <name>HaccpDashboard</name>
    <message>
        <source>Planning</source>
        <translation>Planning</translation>
    </message>
    <message>
        <source>Gestion des plannings HACCP (tâches / retards).</source>
        <translation>Gestion des plannings HACCP (tâches / retards).</translation>
    </message>
    <message>
        <source>Analyses microbiologiques</source>
        <translation>Analyses microbiologiques</translation>
    </message>
    <message>
        <source>Suivi des analyses et résultats (journal, pièces jointes).</source>
        <translation>Suivi des analyses et résultats (journal, pièces jointes).</translation>
    </message>
    <message>
        <source>Températures frigos</source>
        <translation>Températures frigos</translation>
    </message>
    <message>
        <source>Relevés frigos, alertes, historiques &amp; export.</source>
        <translation>Relevés frigos, alertes, historiques &amp; export.</translation>
    </message>
    <message>
        <source>Plan de nettoyage</source>
        <translation>Plan de nettoyage</translation>
    </message>
    <message>
        <source>Planification + journal nettoyage / désinfection.</source>
        <translation>Planification + journal nettoyage / désinfection.</translation>
    </message>
    <message>
        <source>Température de service</source>
        <translation>Température de service</translation>
    </message>
    <message>
        <source>Températures de service (chaud/froid) + actions correctives.</source>
        <translation>Températures de service (chaud/froid) + actions correctives.</translation>
    </message>
    <message>
        <source>Réception marchandises</source>
        <translation>Réception marchandises</translation>
    </message>
    <message>
        <source>Contrôles réception, DLC/DDM, température, non-conformités.</source>
        <translation>Contrôles réception, DLC/DDM, température, non-conformités.</translation>
    </message>
    <message>
        <source>Traçabilité produits</source>
        <translation>Traçabilité produits</translation>
    </message>
    <message>
        <source>Lots, origines, DLC, retraits/rappels.</source>
        <translation>Lots, origines, DLC, retraits/rappels.</translation>
    </message>
    <message>
        <source>Changement huile</source>
        <translation>Changement huile</translation>
    </message>
    <message>
        <source>Suivi des changements d'huile (friteuses).</source>
        <translation>Suivi des changements d'huile (friteuses).</translation>
    </message>
    <message>
        <source>Suivi de température</source>
        <translation>Suivi de température</translation>
    </message>
    <message>
        <source>Suivis ponctuels (cellule, congélation, etc.).</source>
        <translation>Suivis ponctuels (cellule, congélation, etc.).</translation>
    </message>
    <message>
        <source>Livraison de plats</source>
        <translation>Livraison de plats</translation>
    </message>
    <message>
        <source>Contrôle livraisons, température, délais, signature.</source>
        <translation>Contrôle livraisons, température, délais, signature.</translation>
    </message>
    <message>
        <source>Documents</source>
        <translation>Documents</translation>
    </message>
    <message>
        <source>Tous vos documents HACCP (procédures, audits, PDF, preuves).</source>
        <translation>Tous vos documents HACCP (procédures, audits, PDF, preuves).</translation>
    </message>
    <message>
        <source>Utilisateurs &amp; permissions</source>
        <translation>Utilisateurs &amp; permissions</translation>
    </message>
    <message>
        <source>Créer/modifier/supprimer des utilisateurs, droits, mots de passe.</source>
        <translation>Créer/modifier/supprimer des utilisateurs, droits, mots de passe.</translation>
    </message>
    <message>
        <source>Paramètres HACCP</source>
        <translation>Paramètres HACCP</translation>
    </message>
    <message>
        <source>Notifications, auto-déconnexion, options HACCP.</source>
        <translation>Notifications, auto-déconnexion, options HACCP.</translation>
    </message>
    <message>
        <source>Retour</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Sélectionnez un module pour commencer.</source>
        <translation>Sélectionnez un module pour commencer.</translation>
    </message>
    <message>
        <source>Accès refusé : ce module n'est pas autorisé pour cet utilisateur.</source>
        <translation>Accès refusé : ce module n'est pas autorisé pour cet utilisateur.</translation>
    </message>
    <message>
        <source>Module en cours d’extension (UI + DB + exports à venir).</source>
        <translation>Module en cours d’extension (UI + DB + exports à venir).</translation>
    </message>
    <message>
        <source>Module : %1</source>
        <translation>Module : %1</translation>
    </message>
    <message>
        <source>Impossible de charger le module '%1' : %2</source>
        <translation>Impossible de charger le module '%1' : %2</translation>
    </message>
    <message>
        <source>Erreur d'initialisation du module '%1' : %2</source>
        <translation>Erreur d'initialisation du module '%1' : %2</translation>
    </message>
    <message>
        <source>Module indisponible</source>
        <translation>Module indisponible</translation>
    </message>
    <message>
        <source>Aucun fichier correspondant pour le module : %1

Astuce : vérifie le nom du fichier dans tabs/temperatures/modules (ex: frigos).</source>
        <translation>Aucun fichier correspondant pour le module : %1

Astuce : vérifie le nom du fichier dans tabs/temperatures/modules (ex: frigos).</translation>
    </message>
    <message>
        <source>Erreur d'import du module</source>
        <translation>Erreur d'import du module</translation>
    </message>
    <message>
        <source>Module : %1
Fichier : %2

%3</source>
        <translation>Module : %1
Fichier : %2

%3</translation>
    </message>
    <message>
        <source>Erreur d'initialisation</source>
        <translation>Erreur d'initialisation</translation>
    </message>
    <message>
        <source>Module en cours d’extension</source>
        <translation>Module en cours d’extension</translation>
    </message>
    <message>
        <source>Module : %1

Aucun point d'entrée trouvé (create_widget / ModuleWidget / *Module).</source>
        <translation>Module : %1

Aucun point d'entrée trouvé (create_widget / ModuleWidget / *Module).</translation>
    </message>
</context>
<context>
    <name>HaccpSettingsWidget</name>
    <message>
        <source>Paramètres HACCP</source>
        <translation>Paramètres HACCP</translation>
    </message>
    <message>
        <source>Retour</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Jamais</source>
        <translation>Jamais</translation>
    </message>
    <message>
        <source>Déconnexion automatique après inactivité</source>
        <translation>Déconnexion automatique après inactivité</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
</context>
<context>
    <name>HelpTab</name>
    <message>
        <source>Non disponible</source>
        <translation>Non disponible</translation>
    </message>
</context>
<context>
    <name>ImpressionExportTabWidget</name>
    <message>
        <source>PLANNING GLOBAL – </source>
        <translation>PLANNING GLOBAL – </translation>
    </message>
    <message>
        <source> - SEMAINE N° </source>
        <translation> - SEMAINE N° </translation>
    </message>
    <message>
        <source>LUNDI</source>
        <translation>LUNDI</translation>
    </message>
    <message>
        <source>MARDI</source>
        <translation>MARDI</translation>
    </message>
    <message>
        <source>MERCREDI</source>
        <translation>MERCREDI</translation>
    </message>
    <message>
        <source>JEUDI</source>
        <translation>JEUDI</translation>
    </message>
    <message>
        <source>VENDREDI</source>
        <translation>VENDREDI</translation>
    </message>
    <message>
        <source>SAMEDI</source>
        <translation>SAMEDI</translation>
    </message>
    <message>
        <source>DIMANCHE</source>
        <translation>DIMANCHE</translation>
    </message>
    <message>
        <source>HORAIRES</source>
        <translation>HORAIRES</translation>
    </message>
    <message>
        <source>PERSONNEL</source>
        <translation>PERSONNEL</translation>
    </message>
    <message>
        <source>TOTAL PAUSE</source>
        <translation>TOTAL PAUSE</translation>
    </message>
    <message>
        <source>TOTAL NET</source>
        <translation>TOTAL NET</translation>
    </message>
    <message>
        <source>HEURES SUP.</source>
        <translation>HEURES SUP.</translation>
    </message>
    <message>
        <source>HEURES À RATTRAP</source>
        <translation>HEURES À RATTRAP</translation>
    </message>
    <message>
        <source>RÉCAPITULATIF DES HEURES</source>
        <translation>RÉCAPITULATIF DES HEURES</translation>
    </message>
    <message>
        <source>Générée par l'application CUIVRANE</source>
        <translation>Générée par l'application CUIVRANE</translation>
    </message>
</context>
<context>
    <name>ImpressionTab</name>
    <message>
        <source>Impression &amp; Export</source>
        <translation>Impression &amp; Export</translation>
    </message>
    <message>
        <source>Filtrer l'export</source>
        <translation>Filtrer l'export</translation>
    </message>
    <message>
        <source>Tous</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>Par semaine</source>
        <translation>Par semaine</translation>
    </message>
    <message>
        <source>Par date</source>
        <translation>Par date</translation>
    </message>
    <message>
        <source>Semaine :</source>
        <translation>Semaine :</translation>
    </message>
    <message>
        <source>Date :</source>
        <translation>Date :</translation>
    </message>
    <message>
        <source>Exporter Excel</source>
        <translation>Exporter Excel</translation>
    </message>
    <message>
        <source>Exporter PDF</source>
        <translation>Exporter PDF</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Imprimer</translation>
    </message>
</context>
<context>
    <name>InventairesTab</name>
    <message>
        <source>Gestion des inventaires</source>
        <translation>Gestion des inventaires</translation>
    </message>
</context>
<context>
    <name>JobDialog</name>
    <message>
        <source>Programmation de sauvegarde automatique</source>
        <translation>Programmation de sauvegarde automatique</translation>
    </message>
    <message>
        <source>Répertoire de sauvegarde :</source>
        <translation>Répertoire de sauvegarde :</translation>
    </message>
    <message>
        <source>Parcourir</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Heure (HH:MM) :</source>
        <translation>Heure (HH:MM) :</translation>
    </message>
    <message>
        <source>Fréquence :</source>
        <translation>Fréquence :</translation>
    </message>
    <message>
        <source>Unique</source>
        <translation>Unique</translation>
    </message>
    <message>
        <source>Quotidien</source>
        <translation>Quotidien</translation>
    </message>
    <message>
        <source>Mensuel</source>
        <translation>Mensuel</translation>
    </message>
    <message>
        <source>Activer cette programmation</source>
        <translation>Activer cette programmation</translation>
    </message>
    <message>
        <source>Sélectionnez ce qu'il faut sauvegarder :</source>
        <translation>Sélectionnez ce qu'il faut sauvegarder :</translation>
    </message>
    <message>
        <source>Application complète</source>
        <translation>Application complète</translation>
    </message>
    <message>
        <source>Inventaires</source>
        <translation>Inventaires</translation>
    </message>
    <message>
        <source>Séminaires</source>
        <translation>Séminaires</translation>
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
        <source>HACCP</source>
        <translation>HACCP</translation>
    </message>
    <message>
        <source>Inclure logs</source>
        <translation>Inclure logs</translation>
    </message>
    <message>
        <source>Nom de sauvegarde :</source>
        <translation>Nom de sauvegarde :</translation>
    </message>
    <message>
        <source>ex : backup_Cuivrane</source>
        <translation>ex : backup_Cuivrane</translation>
    </message>
    <message>
        <source>Sauvegarde Distante (SERVEUR CUIVRANE)</source>
        <translation>Sauvegarde Distante (SERVEUR CUIVRANE)</translation>
    </message>
    <message>
        <source>Sélectionner le répertoire de sauvegarde</source>
        <translation>Sélectionner le répertoire de sauvegarde</translation>
    </message>
</context>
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
    <message>
        <source>L’application continue de tourner dans la barre d’icônes.</source>
        <translation>L’application continue de tourner dans la barre d’icônes.</translation>
    </message>
    <message>
        <source>Clients</source>
        <translation>Clients</translation>
    </message>
    <message>
        <source>Menus</source>
        <translation>Menus</translation>
    </message>
    <message>
        <source>Impression/Export</source>
        <translation>Impression/Export</translation>
    </message>
    <message>
        <source>Catégories</source>
        <translation>Catégories</translation>
    </message>
    <message>
        <source>Barre d’outils</source>
        <translation>Barre d’outils</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Ouvrir / fermer le menu</source>
        <translation>Ouvrir / fermer le menu</translation>
    </message>
    <message>
        <source>Envoyer un rapport de bug ou une suggestion</source>
        <translation>Envoyer un rapport de bug ou une suggestion</translation>
    </message>
    <message>
        <source>Vérification de la connexion…</source>
        <translation>Vérification de la connexion…</translation>
    </message>
    <message>
        <source>Fermer le menu</source>
        <translation>Fermer le menu</translation>
    </message>
    <message>
        <source>Ouvrir le menu</source>
        <translation>Ouvrir le menu</translation>
    </message>
    <message>
        <source>Cliquez pour désactiver la synchronisation automatique.</source>
        <translation>Cliquez pour désactiver la synchronisation automatique.</translation>
    </message>
    <message>
        <source>Cliquez pour activer la synchronisation automatique.</source>
        <translation>Cliquez pour activer la synchronisation automatique.</translation>
    </message>
    <message>
        <source>❌ Pas d’Internet : impossible de modifier la synchronisation.</source>
        <translation>❌ Pas d’Internet : impossible de modifier la synchronisation.</translation>
    </message>
    <message>
        <source>🔄 Synchronisation activée.</source>
        <translation>🔄 Synchronisation activée.</translation>
    </message>
    <message>
        <source>⏸️ Synchronisation désactivée.</source>
        <translation>⏸️ Synchronisation désactivée.</translation>
    </message>
    <message>
        <source>Connecté à Internet</source>
        <translation>Connecté à Internet</translation>
    </message>
    <message>
        <source>🌐 Connexion restaurée : synchronisation réactivée.</source>
        <translation>🌐 Connexion restaurée : synchronisation réactivée.</translation>
    </message>
    <message>
        <source>🔁 Réseau changé (LAN: </source>
        <translation>🔁 Réseau changé (LAN: </translation>
    </message>
    <message>
        <source>Non connecté à Internet</source>
        <translation>Non connecté à Internet</translation>
    </message>
    <message>
        <source>❌ Pas d’Internet : synchronisation désactivée temporairement.</source>
        <translation>❌ Pas d’Internet : synchronisation désactivée temporairement.</translation>
    </message>
    <message>
        <source>Bienvenue sur Cuivrane</source>
        <translation>Bienvenue sur Cuivrane</translation>
    </message>
    <message>
        <source>Ne plus afficher ce message</source>
        <translation>Ne plus afficher ce message</translation>
    </message>
    <message>
        <source>Si coché, cette fenêtre ne s'affichera plus tant que la version ne change pas</source>
        <translation>Si coché, cette fenêtre ne s'affichera plus tant que la version ne change pas</translation>
    </message>
    <message>
        <source>Continuer</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>NON LUES</source>
        <translation>NON LUES</translation>
    </message>
    <message>
        <source>LUES</source>
        <translation>LUES</translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation>Mise à jour</translation>
    </message>
</context>
<context>
    <name>MenusTab</name>
    <message>
        <source>Menu:</source>
        <translation>Menu:</translation>
    </message>
    <message>
        <source>Nom du menu (optionnel)</source>
        <translation>Nom du menu (optionnel)</translation>
    </message>
    <message>
        <source>Entrée:</source>
        <translation>Entrée:</translation>
    </message>
    <message>
        <source>Entrée</source>
        <translation>Entrée</translation>
    </message>
    <message>
        <source>Plat:</source>
        <translation>Plat:</translation>
    </message>
    <message>
        <source>Plat</source>
        <translation>Plat</translation>
    </message>
    <message>
        <source>Dessert:</source>
        <translation>Dessert:</translation>
    </message>
    <message>
        <source>Dessert</source>
        <translation>Dessert</translation>
    </message>
    <message>
        <source>Fromages:</source>
        <translation>Fromages:</translation>
    </message>
    <message>
        <source>Fromages (optionnel)</source>
        <translation>Fromages (optionnel)</translation>
    </message>
    <message>
        <source>Supplément:</source>
        <translation>Supplément:</translation>
    </message>
    <message>
        <source>Supplément (optionnel)</source>
        <translation>Supplément (optionnel)</translation>
    </message>
    <message>
        <source>Catégorie:</source>
        <translation>Catégorie:</translation>
    </message>
    <message>
        <source>Catégorie (optionnel)</source>
        <translation>Catégorie (optionnel)</translation>
    </message>
    <message>
        <source>Créer un menu</source>
        <translation>Créer un menu</translation>
    </message>
    <message>
        <source>Gestion des Menus</source>
        <translation>Gestion des Menus</translation>
    </message>
    <message>
        <source>Rechercher par menu, entrée, plat, dessert, fromages, supplément ou catégorie...</source>
        <translation>Rechercher par menu, entrée, plat, dessert, fromages, supplément ou catégorie...</translation>
    </message>
    <message>
        <source>Rechercher</source>
        <translation>Rechercher</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Fromages</source>
        <translation>Fromages</translation>
    </message>
    <message>
        <source>Supplément</source>
        <translation>Supplément</translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation>Catégorie</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Ajouter Menu</source>
        <translation>Ajouter Menu</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Erreur lors du chargement des menus : </source>
        <translation>Erreur lors du chargement des menus : </translation>
    </message>
    <message>
        <source>Modifier ce menu</source>
        <translation>Modifier ce menu</translation>
    </message>
    <message>
        <source>Supprimer ce menu</source>
        <translation>Supprimer ce menu</translation>
    </message>
    <message>
        <source>Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !</source>
        <translation>Il faut renseigner au moins un des champs : Entrée, Plat ou Dessert !</translation>
    </message>
    <message>
        <source>Erreur lors de l'insertion en base de données : </source>
        <translation>Erreur lors de l'insertion en base de données : </translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Menu ajouté avec succès.</source>
        <translation>Menu ajouté avec succès.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Voulez-vous vraiment supprimer le menu</source>
        <translation>Voulez-vous vraiment supprimer le menu</translation>
    </message>
    <message>
        <source>Erreur lors de la suppression en base de données : </source>
        <translation>Erreur lors de la suppression en base de données : </translation>
    </message>
    <message>
        <source>Menu supprimé avec succès.</source>
        <translation>Menu supprimé avec succès.</translation>
    </message>
</context>
<context>
    <name>PinKeypad</name>
    <message>
        <source>Le code doit contenir entre %1 et %2 chiffres.</source>
        <translation>Le code doit contenir entre %1 et %2 chiffres.</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Valider</source>
        <translation>Valider</translation>
    </message>
    <message>
        <source>Connexion — %1</source>
        <translation>Connexion — %1</translation>
    </message>
    <message>
        <source>Saisissez votre code (chiffres uniquement) • %1 à %2 chiffres.</source>
        <translation>Saisissez votre code (chiffres uniquement) • %1 à %2 chiffres.</translation>
    </message>
    <message>
        <source>Entrez votre nouveau code (%1 à %2 chiffres).</source>
        <translation>Entrez votre nouveau code (%1 à %2 chiffres).</translation>
    </message>
    <message>
        <source>Sécurité — %1</source>
        <translation>Sécurité — %1</translation>
    </message>
    <message>
        <source>Confirmez le code.</source>
        <translation>Confirmez le code.</translation>
    </message>
    <message>
        <source>Les codes ne correspondent pas. Recommencez.</source>
        <translation>Les codes ne correspondent pas. Recommencez.</translation>
    </message>
    <message>
        <source>Migration sécurité</source>
        <translation>Migration sécurité</translation>
    </message>
    <message>
        <source>Migration — %1</source>
        <translation>Migration — %1</translation>
    </message>
    <message>
        <source>Ancien mot de passe</source>
        <translation>Ancien mot de passe</translation>
    </message>
    <message>
        <source>Continuer</source>
        <translation>Continuer</translation>
    </message>
    <message>
        <source>Veuillez saisir l'ancien mot de passe.</source>
        <translation>Veuillez saisir l'ancien mot de passe.</translation>
    </message>
    <message>
        <source>Mot de passe incorrect.</source>
        <translation>Mot de passe incorrect.</translation>
    </message>
    <message>
        <source>Migration annulée</source>
        <translation>Migration annulée</translation>
    </message>
    <message>
        <source>Vous devez définir un code numérique pour continuer.</source>
        <translation>Vous devez définir un code numérique pour continuer.</translation>
    </message>
    <message>
        <source>Impossible d'enregistrer le code.</source>
        <translation>Impossible d'enregistrer le code.</translation>
    </message>
</context>
<context>
    <name>PreviewDialog</name>
    <message>
        <source>Chargement de l’article…</source>
        <translation>Chargement de l’article…</translation>
    </message>
    <message>
        <source>Mise à jour</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>Actualité</source>
        <translation>Actualité</translation>
    </message>
    <message>
        <source>Publié le</source>
        <translation>Publié le</translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation>Catégorie</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Aperçu — CUIVRANE</source>
        <translation>Aperçu — CUIVRANE</translation>
    </message>
    <message>
        <source>Chargement de l’image…</source>
        <translation>Chargement de l’image…</translation>
    </message>
    <message>
        <source>Lire l’article sur le site</source>
        <translation>Lire l’article sur le site</translation>
    </message>
    <message>
        <source>Fermer</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Timeout aperçu (watchdog)</source>
        <translation>Timeout aperçu (watchdog)</translation>
    </message>
    <message>
        <source>Aperçu indisponible.</source>
        <translation>Aperçu indisponible.</translation>
    </message>
    <message>
        <source>Lien article manquant</source>
        <translation>Lien article manquant</translation>
    </message>
    <message>
        <source>Impossible de récupérer la page (réseau)</source>
        <translation>Impossible de récupérer la page (réseau)</translation>
    </message>
    <message>
        <source>Exception aperçu: </source>
        <translation>Exception aperçu: </translation>
    </message>
</context>
<context>
    <name>RecapPlanningsTab</name>
    <message>
        <source>Personnel</source>
        <translation>Personnel</translation>
    </message>
    <message>
        <source>Grade</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>Nb Semaines</source>
        <translation>Nb Semaines</translation>
    </message>
    <message>
        <source>Total Heures</source>
        <translation>Total Heures</translation>
    </message>
    <message>
        <source>Total Pause</source>
        <translation>Total Pause</translation>
    </message>
    <message>
        <source>Total Net</source>
        <translation>Total Net</translation>
    </message>
    <message>
        <source>Heures Sup.</source>
        <translation>Heures Sup.</translation>
    </message>
    <message>
        <source>Heures à rattrap.</source>
        <translation>Heures à rattrap.</translation>
    </message>
    <message>
        <source>Récapitulatif des plannings par personne</source>
        <translation>Récapitulatif des plannings par personne</translation>
    </message>
    <message>
        <source>Généré par l'application CUIVRANE</source>
        <translation>Généré par l'application CUIVRANE</translation>
    </message>
</context>
<context>
    <name>ReservationsTab</name>
    <message>
        <source>Gestion des réservations</source>
        <translation>Gestion des réservations</translation>
    </message>
</context>
<context>
    <name>SeminarsTab</name>
    <message>
        <source>Entrée: </source>
        <translation>Entrée: </translation>
    </message>
    <message>
        <source>Plat: </source>
        <translation>Plat: </translation>
    </message>
    <message>
        <source>Dessert: </source>
        <translation>Dessert: </translation>
    </message>
    <message>
        <source>Fromages: </source>
        <translation>Fromages: </translation>
    </message>
    <message>
        <source>Supplément: </source>
        <translation>Supplément: </translation>
    </message>
    <message>
        <source>Modifier ce séminaire / réservation</source>
        <translation>Modifier ce séminaire / réservation</translation>
    </message>
    <message>
        <source>Supprimer ce séminaire / réservation</source>
        <translation>Supprimer ce séminaire / réservation</translation>
    </message>
    <message>
        <source>Dupliquer ce séminaire / réservation</source>
        <translation>Dupliquer ce séminaire / réservation</translation>
    </message>
    <message>
        <source>Inconnu</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Semaine :</source>
        <translation>Semaine :</translation>
    </message>
    <message>
        <source>Date :</source>
        <translation>Date :</translation>
    </message>
    <message>
        <source>Nom du groupe :</source>
        <translation>Nom du groupe :</translation>
    </message>
    <message>
        <source>Créneau :</source>
        <translation>Créneau :</translation>
    </message>
    <message>
        <source>Heure :</source>
        <translation>Heure :</translation>
    </message>
    <message>
        <source>Nombre de personnes :</source>
        <translation>Nombre de personnes :</translation>
    </message>
    <message>
        <source>Menu :</source>
        <translation>Menu :</translation>
    </message>
    <message>
        <source>Allergènes (optionnel)</source>
        <translation>Allergènes (optionnel)</translation>
    </message>
    <message>
        <source>Allergènes :</source>
        <translation>Allergènes :</translation>
    </message>
    <message>
        <source>Remarques (optionnel)</source>
        <translation>Remarques (optionnel)</translation>
    </message>
    <message>
        <source>Remarques :</source>
        <translation>Remarques :</translation>
    </message>
    <message>
        <source>Gestion des Séminaires / Réservations</source>
        <translation>Gestion des Séminaires / Réservations</translation>
    </message>
    <message>
        <source>Filtrer les Séminaires / Réservations</source>
        <translation>Filtrer les Séminaires / Réservations</translation>
    </message>
    <message>
        <source>Ajouter un Séminaire / Réservation</source>
        <translation>Ajouter un Séminaire / Réservation</translation>
    </message>
    <message>
        <source>Filtrer Semaine</source>
        <translation>Filtrer Semaine</translation>
    </message>
    <message>
        <source>Filtrer Date</source>
        <translation>Filtrer Date</translation>
    </message>
    <message>
        <source>Réinitialiser Filtre</source>
        <translation>Réinitialiser Filtre</translation>
    </message>
    <message>
        <source>Ajouter Séminaire / Réservation</source>
        <translation>Ajouter Séminaire / Réservation</translation>
    </message>
    <message>
        <source>Semaine</source>
        <translation>Semaine</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Créneau</source>
        <translation>Créneau</translation>
    </message>
    <message>
        <source>Nom du groupe</source>
        <translation>Nom du groupe</translation>
    </message>
    <message>
        <source>Nombre de personnes</source>
        <translation>Nombre de personnes</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation>Allergènes</translation>
    </message>
    <message>
        <source>Remarques</source>
        <translation>Remarques</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Oui</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>Non</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Erreur lors du chargement des clients : </source>
        <translation>Erreur lors du chargement des clients : </translation>
    </message>
    <message>
        <source>Aucun menu</source>
        <translation>Aucun menu</translation>
    </message>
    <message>
        <source>Erreur lors du chargement des menus : </source>
        <translation>Erreur lors du chargement des menus : </translation>
    </message>
    <message>
        <source>Veuillez saisir un nom de groupe valide.</source>
        <translation>Veuillez saisir un nom de groupe valide.</translation>
    </message>
    <message>
        <source>Doublon détecté</source>
        <translation>Doublon détecté</translation>
    </message>
    <message>
        <source>Ce nom de groupe existe déjà ; sélectionnez-le dans la liste.</source>
        <translation>Ce nom de groupe existe déjà ; sélectionnez-le dans la liste.</translation>
    </message>
    <message>
        <source>Un séminaire avec le même menu pour ce groupe existe déjà cette semaine.</source>
        <translation>Un séminaire avec le même menu pour ce groupe existe déjà cette semaine.</translation>
    </message>
    <message>
        <source>Voulez-vous quand même ajouter ce nouveau séminaire ?</source>
        <translation>Voulez-vous quand même ajouter ce nouveau séminaire ?</translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Séminaire / Réservation ajouté avec succès.</source>
        <translation>Séminaire / Réservation ajouté avec succès.</translation>
    </message>
    <message>
        <source>Erreur lors de l'ajout du séminaire / réservation : </source>
        <translation>Erreur lors de l'ajout du séminaire / réservation : </translation>
    </message>
    <message>
        <source>Erreur lors du chargement des séminaires / réservations : </source>
        <translation>Erreur lors du chargement des séminaires / réservations : </translation>
    </message>
    <message>
        <source>Séminaire / Réservation dupliqué avec succès.</source>
        <translation>Séminaire / Réservation dupliqué avec succès.</translation>
    </message>
    <message>
        <source>Erreur lors de la duplication du séminaire / réservation : </source>
        <translation>Erreur lors de la duplication du séminaire / réservation : </translation>
    </message>
    <message>
        <source>Supprimer le séminaire / réservation du</source>
        <translation>Supprimer le séminaire / réservation du</translation>
    </message>
    <message>
        <source>Groupe</source>
        <translation>Groupe</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Séminaire / Réservation supprimé avec succès.</source>
        <translation>Séminaire / Réservation supprimé avec succès.</translation>
    </message>
    <message>
        <source>Erreur lors de la suppression du séminaire / réservation : </source>
        <translation>Erreur lors de la suppression du séminaire / réservation : </translation>
    </message>
    <message>
        <source>Erreur lors de la modification du séminaire / réservation : </source>
        <translation>Erreur lors de la modification du séminaire / réservation : </translation>
    </message>
    <message>
        <source>Heure de fin</source>
        <translation>Heure de fin</translation>
    </message>
</context>
<context>
    <name>TemperaturesTab</name>
    <message>
        <source>Gérer les utilisateurs</source>
        <translation>Gérer les utilisateurs</translation>
    </message>
    <message>
        <source>Changer d'utilisateur</source>
        <translation>Changer d'utilisateur</translation>
    </message>
    <message>
        <source>Déconnexion</source>
        <translation>Déconnexion</translation>
    </message>
    <message>
        <source>Paramètres</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Utilisateur</source>
        <translation>Utilisateur</translation>
    </message>
    <message>
        <source>Session active</source>
        <translation>Session active</translation>
    </message>
    <message>
        <source> • Dernière connexion : </source>
        <translation> • Dernière connexion : </translation>
    </message>
    <message>
        <source>Connecté</source>
        <translation>Connecté</translation>
    </message>
    <message>
        <source>Non connecté</source>
        <translation>Non connecté</translation>
    </message>
    <message>
        <source>Sélectionnez un utilisateur pour enregistrer vos actions.</source>
        <translation>Sélectionnez un utilisateur pour enregistrer vos actions.</translation>
    </message>
    <message>
        <source>Accès refusé : paramètres réservés aux administrateurs.</source>
        <translation>Accès refusé : paramètres réservés aux administrateurs.</translation>
    </message>
    <message>
        <source>Veuillez vous connecter pour accéder à ce module.</source>
        <translation>Veuillez vous connecter pour accéder à ce module.</translation>
    </message>
    <message>
        <source>Erreur lors de l'ouverture du module '%1' :
%2</source>
        <translation>Erreur lors de l'ouverture du module '%1' :
%2</translation>
    </message>
    <message>
        <source>Les paramètres HACCP n'ont pas pu être enregistrés.</source>
        <translation>Les paramètres HACCP n'ont pas pu être enregistrés.</translation>
    </message>
</context>
<context>
    <name>UserSelectorWidget</name>
    <message>
        <source>Erreur lors de l'authentification HACCP.</source>
        <translation>Erreur lors de l'authentification HACCP.</translation>
    </message>
    <message>
        <source>👤 Sélectionnez un utilisateur</source>
        <translation>👤 Sélectionnez un utilisateur</translation>
    </message>
    <message>
        <source>Vos actions seront enregistrées dans les rapports HACCP.</source>
        <translation>Vos actions seront enregistrées dans les rapports HACCP.</translation>
    </message>
    <message>
        <source>Dernière connexion • </source>
        <translation>Dernière connexion • </translation>
    </message>
    <message>
        <source>Compte protégé (code)</source>
        <translation>Compte protégé (code)</translation>
    </message>
    <message>
        <source>Compte libre (sans code)</source>
        <translation>Compte libre (sans code)</translation>
    </message>
    <message>
        <source>Cliquez sur un profil pour continuer.</source>
        <translation>Cliquez sur un profil pour continuer.</translation>
    </message>
    <message>
        <source>Accès refusé</source>
        <translation>Accès refusé</translation>
    </message>
    <message>
        <source>Impossible de connecter cet utilisateur.</source>
        <translation>Impossible de connecter cet utilisateur.</translation>
    </message>
    <message>
        <source>Code incorrect</source>
        <translation>Code incorrect</translation>
    </message>
    <message>
        <source>Code incorrect.</source>
        <translation>Code incorrect.</translation>
    </message>
    <message>
        <source>Aucun utilisateur.</source>
        <translation>Aucun utilisateur.</translation>
    </message>
    <message>
        <source>Accès refusé : droits administrateur requis.</source>
        <translation>Accès refusé : droits administrateur requis.</translation>
    </message>
    <message>
        <source>Impossible d'ouvrir la gestion des utilisateurs.</source>
        <translation>Impossible d'ouvrir la gestion des utilisateurs.</translation>
    </message>
    <message>
        <source>Connexion HACCP</source>
        <translation>Connexion HACCP</translation>
    </message>
    <message>
        <source>Aucun utilisateur. Veuillez créer un utilisateur via l'administration.</source>
        <translation>Aucun utilisateur. Veuillez créer un utilisateur via l'administration.</translation>
    </message>
</context>
<context>
    <name>UsersAdminWidget</name>
    <message>
        <source>ex : marie</source>
        <translation>ex : marie</translation>
    </message>
    <message>
        <source>ex : Marie Dupont</source>
        <translation>ex : Marie Dupont</translation>
    </message>
    <message>
        <source>Nom d'utilisateur</source>
        <translation>Nom d'utilisateur</translation>
    </message>
    <message>
        <source>Nom affiché</source>
        <translation>Nom affiché</translation>
    </message>
    <message>
        <source>Choisir…</source>
        <translation>Choisir…</translation>
    </message>
    <message>
        <source>Icône</source>
        <translation>Icône</translation>
    </message>
    <message>
        <source>Aucune</source>
        <translation>Aucune</translation>
    </message>
    <message>
        <source>Choisir une icône</source>
        <translation>Choisir une icône</translation>
    </message>
    <message>
        <source>Icône utilisateur</source>
        <translation>Icône utilisateur</translation>
    </message>
    <message>
        <source>Icônes détectées automatiquement dans ressources/icones (PNG).</source>
        <translation>Icônes détectées automatiquement dans ressources/icones (PNG).</translation>
    </message>
    <message>
        <source>Aucune icône PNG trouvée dans ressources/icones ou ressources/haccp_icons.</source>
        <translation>Aucune icône PNG trouvée dans ressources/icones ou ressources/haccp_icons.</translation>
    </message>
    <message>
        <source>Importer une icône…</source>
        <translation>Importer une icône…</translation>
    </message>
    <message>
        <source>Aucune icône sélectionnée.</source>
        <translation>Aucune icône sélectionnée.</translation>
    </message>
    <message>
        <source>Sélection : </source>
        <translation>Sélection : </translation>
    </message>
    <message>
        <source>Choisir une image</source>
        <translation>Choisir une image</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.webp)</source>
        <translation>Images (*.png *.jpg *.jpeg *.webp)</translation>
    </message>
    <message>
        <source>Impossible d'importer cette image.</source>
        <translation>Impossible d'importer cette image.</translation>
    </message>
    <message>
        <source>Jamais connecté</source>
        <translation>Jamais connecté</translation>
    </message>
    <message>
        <source>Actif</source>
        <translation>Actif</translation>
    </message>
    <message>
        <source>Désactivé</source>
        <translation>Désactivé</translation>
    </message>
    <message>
        <source>Utilisateurs HACCP</source>
        <translation>Utilisateurs HACCP</translation>
    </message>
    <message>
        <source>Rechercher… (nom, @username)</source>
        <translation>Rechercher… (nom, @username)</translation>
    </message>
    <message>
        <source>Retour</source>
        <translation>Retour</translation>
    </message>
    <message>
        <source>Nouvel utilisateur</source>
        <translation>Nouvel utilisateur</translation>
    </message>
    <message>
        <source>Liste des utilisateurs</source>
        <translation>Liste des utilisateurs</translation>
    </message>
    <message>
        <source>Sélectionnez un utilisateur</source>
        <translation>Sélectionnez un utilisateur</translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Désactiver</source>
        <translation>Désactiver</translation>
    </message>
    <message>
        <source>Permissions</source>
        <translation>Permissions</translation>
    </message>
    <message>
        <source>Compte admin créé automatiquement (username: admin).</source>
        <translation>Compte admin créé automatiquement (username: admin).</translation>
    </message>
    <message>
        <source>Aucun admin détecté : permission Admin attribuée automatiquement au premier compte.</source>
        <translation>Aucun admin détecté : permission Admin attribuée automatiquement au premier compte.</translation>
    </message>
    <message>
        <source>Dernière connexion : </source>
        <translation>Dernière connexion : </translation>
    </message>
    <message>
        <source>Erreur interne lors de la lecture des permissions.</source>
        <translation>Erreur interne lors de la lecture des permissions.</translation>
    </message>
    <message>
        <source>Réactiver</source>
        <translation>Réactiver</translation>
    </message>
    <message>
        <source>Dernier admin (protégé)</source>
        <translation>Dernier admin (protégé)</translation>
    </message>
    <message>
        <source>Impossible : il faut au moins 1 admin actif.</source>
        <translation>Impossible : il faut au moins 1 admin actif.</translation>
    </message>
    <message>
        <source>Erreur interne lors de la mise à jour des permissions.</source>
        <translation>Erreur interne lors de la mise à jour des permissions.</translation>
    </message>
    <message>
        <source>Nom d'utilisateur requis.</source>
        <translation>Nom d'utilisateur requis.</translation>
    </message>
    <message>
        <source>Impossible de créer l'utilisateur.</source>
        <translation>Impossible de créer l'utilisateur.</translation>
    </message>
    <message>
        <source>Modifier utilisateur</source>
        <translation>Modifier utilisateur</translation>
    </message>
    <message>
        <source>Impossible de modifier l'utilisateur.</source>
        <translation>Impossible de modifier l'utilisateur.</translation>
    </message>
    <message>
        <source>Impossible : dernier admin protégé.</source>
        <translation>Impossible : dernier admin protégé.</translation>
    </message>
    <message>
        <source>État non appliqué (DB inchangée). Vérifie que tu pointes le bon haccp.db.</source>
        <translation>État non appliqué (DB inchangée). Vérifie que tu pointes le bon haccp.db.</translation>
    </message>
    <message>
        <source>Erreur interne lors du changement d'état.</source>
        <translation>Erreur interne lors du changement d'état.</translation>
    </message>
</context>
<context>
    <name>WelcomeDialog</name>
    <message>
        <source>Version locale : </source>
        <translation>Version locale : </translation>
    </message>
    <message>
        <source> • Plateforme de gestion premium</source>
        <translation> • Plateforme de gestion premium</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>Cuivrane centralise vos outils : gestion, planning, inventaires, HACCP et bien plus.</source>
        <translation>Cuivrane centralise vos outils : gestion, planning, inventaires, HACCP et bien plus.</translation>
    </message>
    <message>
        <source>Voici les dernières informations publiées sur </source>
        <translation>Voici les dernières informations publiées sur </translation>
    </message>
    <message>
        <source>Chargement…</source>
        <translation>Chargement…</translation>
    </message>
    <message>
        <source>Dernière actualité</source>
        <translation>Dernière actualité</translation>
    </message>
    <message>
        <source>Récupération de la dernière actualité…</source>
        <translation>Récupération de la dernière actualité…</translation>
    </message>
    <message>
        <source>Dernière mise à jour</source>
        <translation>Dernière mise à jour</translation>
    </message>
    <message>
        <source>Récupération de la dernière mise à jour…</source>
        <translation>Récupération de la dernière mise à jour…</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Indisponible pour le moment.</source>
        <translation>Indisponible pour le moment.</translation>
    </message>
</context>
<context>
    <name>cuivrane::AddCategorieDialog</name>
    <message>
        <source>Ajouter une Catégorie</source>
        <translation>Ajouter une Catégorie</translation>
    </message>
    <message>
        <source>Nom de la catégorie (obligatoire)</source>
        <translation>Nom de la catégorie (obligatoire)</translation>
    </message>
    <message>
        <source>Description (optionnel)</source>
        <translation>Description (optionnel)</translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Catégorie ajoutée.</source>
        <translation>Catégorie ajoutée.</translation>
    </message>
</context>
<context>
    <name>cuivrane::AddCommandeDialog</name>
    <message>
        <source>Nouveau produit dans une commande</source>
        <translation>Nouveau produit dans une commande</translation>
    </message>
    <message>
        <source>Ajouter/Modifier une commande</source>
        <translation>Ajouter/Modifier une commande</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
</context>
<context>
    <name>cuivrane::AddFournisseurDialog</name>
    <message>
        <source>Ajouter un nouveau fournisseur</source>
        <translation>Ajouter un nouveau fournisseur</translation>
    </message>
    <message>
        <source>Nom (obligatoire) :</source>
        <translation>Nom (obligatoire) :</translation>
    </message>
    <message>
        <source>Référence :</source>
        <translation>Référence :</translation>
    </message>
    <message>
        <source>Téléphone :</source>
        <translation>Téléphone :</translation>
    </message>
    <message>
        <source>Email :</source>
        <translation>Email :</translation>
    </message>
    <message>
        <source>Choisir le jour de commande / livraison :</source>
        <translation>Choisir le jour de commande / livraison :</translation>
    </message>
    <message>
        <source>Valider</source>
        <translation>Valider</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>cuivrane::CategoriesTab</name>
    <message>
        <source>Gestion des Catégories</source>
        <translation>Gestion des Catégories</translation>
    </message>
    <message>
        <source>Recherche :</source>
        <translation>Recherche :</translation>
    </message>
    <message>
        <source>Rechercher par nom ou description...</source>
        <translation>Rechercher par nom ou description...</translation>
    </message>
    <message>
        <source>Créer une catégorie</source>
        <translation>Créer une catégorie</translation>
    </message>
    <message>
        <source>Ajouter une catégorie</source>
        <translation>Ajouter une catégorie</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Fournisseurs</source>
        <translation>Fournisseurs</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Aucun fournisseur</source>
        <translation>Aucun fournisseur</translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Supprimer cette catégorie ?</source>
        <translation>Supprimer cette catégorie ?</translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Catégorie supprimée.</source>
        <translation>Catégorie supprimée.</translation>
    </message>
</context>
<context>
    <name>cuivrane::CommandesTab</name>
    <message>
        <source>Gestion des commandes</source>
        <translation>Gestion des commandes</translation>
    </message>
    <message>
        <source>Commandes passées</source>
        <translation>Commandes passées</translation>
    </message>
    <message>
        <source>Filtrer par fournisseur (ex: Primeurs) ou laisser vide</source>
        <translation>Filtrer par fournisseur (ex: Primeurs) ou laisser vide</translation>
    </message>
    <message>
        <source>Recharger / Filtrer</source>
        <translation>Recharger / Filtrer</translation>
    </message>
    <message>
        <source>Gérer Fournisseurs</source>
        <translation>Gérer Fournisseurs</translation>
    </message>
    <message>
        <source>Ajouter/Modifier une commande</source>
        <translation>Ajouter/Modifier une commande</translation>
    </message>
    <message>
        <source>Nom du produit</source>
        <translation>Nom du produit</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantité</translation>
    </message>
    <message>
        <source>Ajouter un produit dans une commande</source>
        <translation>Ajouter un produit dans une commande</translation>
    </message>
    <message>
        <source>Ajouter plusieurs commandes</source>
        <translation>Ajouter plusieurs commandes</translation>
    </message>
    <message>
        <source>Produit</source>
        <translation>Produit</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Exporter en PDF</source>
        <translation>Exporter en PDF</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Envoyer au fournisseur…</source>
        <translation>Envoyer au fournisseur…</translation>
    </message>
    <message>
        <source>COMMANDE : %1 - LIVRAISON : %2</source>
        <translation>COMMANDE : %1 - LIVRAISON : %2</translation>
    </message>
    <message>
        <source>FOURNISSEUR : %1</source>
        <translation>FOURNISSEUR : %1</translation>
    </message>
    <message>
        <source>Modifier cette commande</source>
        <translation>Modifier cette commande</translation>
    </message>
    <message>
        <source>Supprimer cette commande ?</source>
        <translation>Supprimer cette commande ?</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Veuillez choisir un fournisseur dans la liste.</source>
        <translation>Veuillez choisir un fournisseur dans la liste.</translation>
    </message>
    <message>
        <source>Le produit est obligatoire.</source>
        <translation>Le produit est obligatoire.</translation>
    </message>
    <message>
        <source>Veuillez choisir un jour (commande -&gt; livraison).</source>
        <translation>Veuillez choisir un jour (commande -&gt; livraison).</translation>
    </message>
    <message>
        <source>Le fournisseur '%1' est introuvable.</source>
        <translation>Le fournisseur '%1' est introuvable.</translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Commande ajoutée.</source>
        <translation>Commande ajoutée.</translation>
    </message>
    <message>
        <source>Commande mise à jour.</source>
        <translation>Commande mise à jour.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Commande supprimée.</source>
        <translation>Commande supprimée.</translation>
    </message>
    <message>
        <source>Export PDF réalisé.</source>
        <translation>Export PDF réalisé.</translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation>Fournisseur</translation>
    </message>
    <message>
        <source>Date envoi</source>
        <translation>Date envoi</translation>
    </message>
    <message>
        <source>Statut</source>
        <translation>Statut</translation>
    </message>
    <message>
        <source>Sujet</source>
        <translation>Sujet</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Choisir le fournisseur.</source>
        <translation>Choisir le fournisseur.</translation>
    </message>
    <message>
        <source>Aucun fournisseur sélectionné.</source>
        <translation>Aucun fournisseur sélectionné.</translation>
    </message>
    <message>
        <source>Email manquant pour ce fournisseur.</source>
        <translation>Email manquant pour ce fournisseur.</translation>
    </message>
    <message>
        <source>Aucune commande à envoyer.</source>
        <translation>Aucune commande à envoyer.</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Cette commande est déjà en cours d’envoi ou a déjà été envoyée.</source>
        <translation>Cette commande est déjà en cours d’envoi ou a déjà été envoyée.</translation>
    </message>
    <message>
        <source>Commande envoyée et enregistrée.</source>
        <translation>Commande envoyée et enregistrée.</translation>
    </message>
    <message>
        <source>SMTP non configuré : un brouillon (.eml) a été ouvert avec le PDF joint.</source>
        <translation>SMTP non configuré : un brouillon (.eml) a été ouvert avec le PDF joint.</translation>
    </message>
    <message>
        <source>Brouillon .eml généré : %1</source>
        <translation>Brouillon .eml généré : %1</translation>
    </message>
    <message>
        <source>Envoi email échoué : %1</source>
        <translation>Envoi email échoué : %1</translation>
    </message>
    <message>
        <source>Envoi en cours...</source>
        <translation>Envoi en cours...</translation>
    </message>
    <message>
        <source>Voir la commande</source>
        <translation>Voir la commande</translation>
    </message>
    <message>
        <source>Ouvrir le PDF</source>
        <translation>Ouvrir le PDF</translation>
    </message>
    <message>
        <source>Renvoyer la commande</source>
        <translation>Renvoyer la commande</translation>
    </message>
    <message>
        <source>Reprendre / modifier la commande</source>
        <translation>Reprendre / modifier la commande</translation>
    </message>
    <message>
        <source>Supprimer l'historique</source>
        <translation>Supprimer l'historique</translation>
    </message>
    <message>
        <source>Aucune donnée de commande à reprendre.</source>
        <translation>Aucune donnée de commande à reprendre.</translation>
    </message>
    <message>
        <source>Reprendre cette commande va remplacer les lignes en cours pour ce fournisseur. Continuer ?</source>
        <translation>Reprendre cette commande va remplacer les lignes en cours pour ce fournisseur. Continuer ?</translation>
    </message>
    <message>
        <source>Commande reprise dans la gestion des commandes.</source>
        <translation>Commande reprise dans la gestion des commandes.</translation>
    </message>
    <message>
        <source>Supprimer cette entrée d'historique ?</source>
        <translation>Supprimer cette entrée d'historique ?</translation>
    </message>
    <message>
        <source>Lundi</source>
        <translation>Lundi</translation>
    </message>
    <message>
        <source>Mardi</source>
        <translation>Mardi</translation>
    </message>
    <message>
        <source>Mercredi</source>
        <translation>Mercredi</translation>
    </message>
    <message>
        <source>Jeudi</source>
        <translation>Jeudi</translation>
    </message>
    <message>
        <source>Vendredi</source>
        <translation>Vendredi</translation>
    </message>
    <message>
        <source>Samedi</source>
        <translation>Samedi</translation>
    </message>
    <message>
        <source>Dimanche</source>
        <translation>Dimanche</translation>
    </message>
    <message>
        <source>Tous</source>
        <translation>Tous</translation>
    </message>
    <message>
        <source>Commande :</source>
        <translation>Commande :</translation>
    </message>
    <message>
        <source>Livraison :</source>
        <translation>Livraison :</translation>
    </message>
    <message>
        <source>Jours de commande/livraison</source>
        <translation>Jours de commande/livraison</translation>
    </message>
</context>
<context>
    <name>cuivrane::DayPairsWidget</name>
    <message>
        <source>Ajouter le jour</source>
        <translation>Ajouter le jour</translation>
    </message>
    <message>
        <source>Retirer le jour sélectionnée</source>
        <translation>Retirer le jour sélectionnée</translation>
    </message>
    <message>
        <source>Doublon</source>
        <translation>Doublon</translation>
    </message>
    <message>
        <source>Cette paire de jours est déjà ajoutée.</source>
        <translation>Cette paire de jours est déjà ajoutée.</translation>
    </message>
    <message>
        <source>Avertissement</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Aucun jour n'est sélectionné.</source>
        <translation>Aucun jour n'est sélectionné.</translation>
    </message>
    <message>
        <source>Veuillez sélectionner un jour avant de cliquer sur « Retirer ».</source>
        <translation>Veuillez sélectionner un jour avant de cliquer sur « Retirer ».</translation>
    </message>
</context>
<context>
    <name>cuivrane::DayScheduleWidget</name>
    <message>
        <source>Ajouter créneau</source>
        <translation>Ajouter créneau</translation>
    </message>
    <message>
        <source>Supprimer créneau</source>
        <translation>Supprimer créneau</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source> est marqué comme </source>
        <translation> est marqué comme </translation>
    </message>
    <message>
        <source>Modifier statut</source>
        <translation>Modifier statut</translation>
    </message>
    <message>
        <source>Supprimer le statut actuel et activer les créneaux ?</source>
        <translation>Supprimer le statut actuel et activer les créneaux ?</translation>
    </message>
</context>
<context>
    <name>cuivrane::EditCategorieDialog</name>
    <message>
        <source>Modifier Catégorie</source>
        <translation>Modifier Catégorie</translation>
    </message>
</context>
<context>
    <name>cuivrane::EditCommandeDialog</name>
    <message>
        <source>Modifier la commande</source>
        <translation>Modifier la commande</translation>
    </message>
    <message>
        <source>Produit :</source>
        <translation>Produit :</translation>
    </message>
    <message>
        <source>Quantité :</source>
        <translation>Quantité :</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Le produit est obligatoire.</source>
        <translation>Le produit est obligatoire.</translation>
    </message>
</context>
<context>
    <name>cuivrane::EditDayScheduleDialog</name>
    <message>
        <source>Modifier l'horaire pour %1</source>
        <translation>Modifier l'horaire pour %1</translation>
    </message>
</context>
<context>
    <name>cuivrane::EditFournisseurDialog</name>
    <message>
        <source>Modifier Fournisseur</source>
        <translation>Modifier Fournisseur</translation>
    </message>
    <message>
        <source>Nom du fournisseur :</source>
        <translation>Nom du fournisseur :</translation>
    </message>
    <message>
        <source>Référence client :</source>
        <translation>Référence client :</translation>
    </message>
    <message>
        <source>Téléphone :</source>
        <translation>Téléphone :</translation>
    </message>
    <message>
        <source>Email :</source>
        <translation>Email :</translation>
    </message>
    <message>
        <source>Choisir le jour de commande / livraison :</source>
        <translation>Choisir le jour de commande / livraison :</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Le nom du fournisseur est obligatoire.</source>
        <translation>Le nom du fournisseur est obligatoire.</translation>
    </message>
    <message>
        <source>Doublon</source>
        <translation>Doublon</translation>
    </message>
    <message>
        <source>Ce fournisseur existe déjà.</source>
        <translation>Ce fournisseur existe déjà.</translation>
    </message>
</context>
<context>
    <name>cuivrane::FichesTechniquesTab</name>
    <message>
        <source>📋 Fiches techniques</source>
        <translation>📋 Fiches techniques</translation>
    </message>
    <message>
        <source>➕ Ajouter une fiche</source>
        <translation>➕ Ajouter une fiche</translation>
    </message>
    <message>
        <source>Rechercher (nom / catégorie / type)…</source>
        <translation>Rechercher (nom / catégorie / type)…</translation>
    </message>
    <message>
        <source>← Retour</source>
        <translation>← Retour</translation>
    </message>
    <message>
        <source>💾 Enregistrer</source>
        <translation>💾 Enregistrer</translation>
    </message>
    <message>
        <source>📄 PDF</source>
        <translation>📄 PDF</translation>
    </message>
    <message>
        <source>🖨️ Imprimer</source>
        <translation>🖨️ Imprimer</translation>
    </message>
    <message>
        <source>✨ Remplissage IA</source>
        <translation>✨ Remplissage IA</translation>
    </message>
    <message>
        <source>🗑️ Supprimer</source>
        <translation>🗑️ Supprimer</translation>
    </message>
    <message>
        <source>🧾 Informations générales</source>
        <translation>🧾 Informations générales</translation>
    </message>
    <message>
        <source>🥕 Ingrédients &amp; coût</source>
        <translation>🥕 Ingrédients &amp; coût</translation>
    </message>
    <message>
        <source>Procédé &amp; dressage</source>
        <translation>Procédé &amp; dressage</translation>
    </message>
    <message>
        <source>📸 Photos</source>
        <translation>📸 Photos</translation>
    </message>
    <message>
        <source>🧊 Infos cuisine / HACCP</source>
        <translation>🧊 Infos cuisine / HACCP</translation>
    </message>
    <message>
        <source>Nom de la recette…</source>
        <translation>Nom de la recette…</translation>
    </message>
    <message>
        <source>Catégorie (rôtisserie, sauce, à partager…)</source>
        <translation>Catégorie (rôtisserie, sauce, à partager…)</translation>
    </message>
    <message>
        <source>Optionnel</source>
        <translation>Optionnel</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Catégorie</source>
        <translation>Catégorie</translation>
    </message>
    <message>
        <source>Chef</source>
        <translation>Chef</translation>
    </message>
    <message>
        <source>Portions</source>
        <translation>Portions</translation>
    </message>
    <message>
        <source>Difficulté</source>
        <translation>Difficulté</translation>
    </message>
    <message>
        <source>Prépa (min)</source>
        <translation>Prépa (min)</translation>
    </message>
    <message>
        <source>Cuisson (min)</source>
        <translation>Cuisson (min)</translation>
    </message>
    <message>
        <source>Total (auto)</source>
        <translation>Total (auto)</translation>
    </message>
    <message>
        <source>Prix vente TTC (€)</source>
        <translation>Prix vente TTC (€)</translation>
    </message>
    <message>
        <source>TVA (%)</source>
        <translation>TVA (%)</translation>
    </message>
    <message>
        <source>Coût matière total</source>
        <translation>Coût matière total</translation>
    </message>
    <message>
        <source>Marge brute (approx)</source>
        <translation>Marge brute (approx)</translation>
    </message>
    <message>
        <source>Coût / portion</source>
        <translation>Coût / portion</translation>
    </message>
    <message>
        <source>Ingrédient</source>
        <translation>Ingrédient</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantité</translation>
    </message>
    <message>
        <source>Unité</source>
        <translation>Unité</translation>
    </message>
    <message>
        <source>Prix unitaire (€)</source>
        <translation>Prix unitaire (€)</translation>
    </message>
    <message>
        <source>Unité prix</source>
        <translation>Unité prix</translation>
    </message>
    <message>
        <source>Rendement %</source>
        <translation>Rendement %</translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation>Fournisseur</translation>
    </message>
    <message>
        <source>Notes</source>
        <translation>Notes</translation>
    </message>
    <message>
        <source>➕ Ajouter</source>
        <translation>➕ Ajouter</translation>
    </message>
    <message>
        <source>➖ Retirer</source>
        <translation>➖ Retirer</translation>
    </message>
    <message>
        <source>🧮 Recalculer</source>
        <translation>🧮 Recalculer</translation>
    </message>
    <message>
        <source>Décris le plat en 2-3 lignes (concept, goût, style rôtisserie)…</source>
        <translation>Décris le plat en 2-3 lignes (concept, goût, style rôtisserie)…</translation>
    </message>
    <message>
        <source>Conseils de dressage / service…</source>
        <translation>Conseils de dressage / service…</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Étapes (auto numérotées)</source>
        <translation>Étapes (auto numérotées)</translation>
    </message>
    <message>
        <source>Dressage</source>
        <translation>Dressage</translation>
    </message>
    <message>
        <source>Aperçu</source>
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>📷 Ajouter</source>
        <translation>📷 Ajouter</translation>
    </message>
    <message>
        <source>🗑️ Retirer</source>
        <translation>🗑️ Retirer</translation>
    </message>
    <message>
        <source>Matériel : plaque, gastro, thermo, bac GN, mixeur…</source>
        <translation>Matériel : plaque, gastro, thermo, bac GN, mixeur…</translation>
    </message>
    <message>
        <source>Allergènes : gluten, lait, œuf, moutarde…</source>
        <translation>Allergènes : gluten, lait, œuf, moutarde…</translation>
    </message>
    <message>
        <source>Conservation : DLC, frigo 0-3°C, remise en température…</source>
        <translation>Conservation : DLC, frigo 0-3°C, remise en température…</translation>
    </message>
    <message>
        <source>Ex: 63°C (chaud) / 4°C (froid)</source>
        <translation>Ex: 63°C (chaud) / 4°C (froid)</translation>
    </message>
    <message>
        <source>Notes internes : variantes, points de vigilance, coût, astuces…</source>
        <translation>Notes internes : variantes, points de vigilance, coût, astuces…</translation>
    </message>
    <message>
        <source>Matériel</source>
        <translation>Matériel</translation>
    </message>
    <message>
        <source>Allergènes</source>
        <translation>Allergènes</translation>
    </message>
    <message>
        <source>Conservation</source>
        <translation>Conservation</translation>
    </message>
    <message>
        <source>Température service</source>
        <translation>Température service</translation>
    </message>
    <message>
        <source>Erreur base de données : %1</source>
        <translation>Erreur base de données : %1</translation>
    </message>
    <message>
        <source>Aucune fiche technique pour le moment. Clique sur “Ajouter une fiche”.</source>
        <translation>Aucune fiche technique pour le moment. Clique sur “Ajouter une fiche”.</translation>
    </message>
    <message>
        <source> fiche(s) trouvée(s).</source>
        <translation> fiche(s) trouvée(s).</translation>
    </message>
    <message>
        <source>Ajouter une fiche</source>
        <translation>Ajouter une fiche</translation>
    </message>
    <message>
        <source>Ouvrir</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Enregistrer</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>Aucune fiche sélectionnée.</source>
        <translation>Aucune fiche sélectionnée.</translation>
    </message>
    <message>
        <source>Le nom de la fiche est obligatoire.</source>
        <translation>Le nom de la fiche est obligatoire.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Fiche technique enregistrée ✅</source>
        <translation>Fiche technique enregistrée ✅</translation>
    </message>
    <message>
        <source>Suppression</source>
        <translation>Suppression</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Supprimer cette fiche technique (ingrédients + photos inclus) ?</source>
        <translation>Supprimer cette fiche technique (ingrédients + photos inclus) ?</translation>
    </message>
    <message>
        <source>Photos</source>
        <translation>Photos</translation>
    </message>
    <message>
        <source>Fichier introuvable</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>Impossible de charger l'image</source>
        <translation>Impossible de charger l'image</translation>
    </message>
    <message>
        <source>Crée ou sélectionne une fiche d'abord.</source>
        <translation>Crée ou sélectionne une fiche d'abord.</translation>
    </message>
    <message>
        <source>Ajouter une photo</source>
        <translation>Ajouter une photo</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg *.jpeg *.webp)</source>
        <translation>Images (*.png *.jpg *.jpeg *.webp)</translation>
    </message>
    <message>
        <source>Copie impossible : %1</source>
        <translation>Copie impossible : %1</translation>
    </message>
    <message>
        <source>PDF</source>
        <translation>PDF</translation>
    </message>
    <message>
        <source>Exporter en PDF</source>
        <translation>Exporter en PDF</translation>
    </message>
    <message>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <source>Erreur PDF : %1</source>
        <translation>Erreur PDF : %1</translation>
    </message>
    <message>
        <source>PDF créé ✅</source>
        <translation>PDF créé ✅</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Imprimer la fiche technique</source>
        <translation>Imprimer la fiche technique</translation>
    </message>
    <message>
        <source>Erreur impression : %1</source>
        <translation>Erreur impression : %1</translation>
    </message>
</context>
<context>
    <name>cuivrane::FournisseursTab</name>
    <message>
        <source>Gestion des fournisseurs</source>
        <translation>Gestion des fournisseurs</translation>
    </message>
    <message>
        <source>Recherche :</source>
        <translation>Recherche :</translation>
    </message>
    <message>
        <source>Rechercher par nom, référence ou téléphone...</source>
        <translation>Rechercher par nom, référence ou téléphone...</translation>
    </message>
    <message>
        <source>Créer un fournisseur</source>
        <translation>Créer un fournisseur</translation>
    </message>
    <message>
        <source>Ajouter un Fournisseur</source>
        <translation>Ajouter un Fournisseur</translation>
    </message>
    <message>
        <source>Nom du fournisseur</source>
        <translation>Nom du fournisseur</translation>
    </message>
    <message>
        <source>Référence client</source>
        <translation>Référence client</translation>
    </message>
    <message>
        <source>Téléphone</source>
        <translation>Téléphone</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>Email</translation>
    </message>
    <message>
        <source>Catégorie(s)</source>
        <translation>Catégorie(s)</translation>
    </message>
    <message>
        <source>Jour(s) commande(s)</source>
        <translation>Jour(s) commande(s)</translation>
    </message>
    <message>
        <source>Jour(s) livraison(s)</source>
        <translation>Jour(s) livraison(s)</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Exporter en PDF</source>
        <translation>Exporter en PDF</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Ces fournisseurs ne diffèrent que par les majuscules : %1. Aucun n’a été supprimé ; renommez ou supprimez l’un d’eux.</source>
        <translation>Ces fournisseurs ne diffèrent que par les majuscules : %1. Aucun n’a été supprimé ; renommez ou supprimez l’un d’eux.</translation>
    </message>
    <message>
        <source>Aucune catégorie</source>
        <translation>Aucune catégorie</translation>
    </message>
    <message>
        <source>Modifier (catégories non modifiables ici)</source>
        <translation>Modifier (catégories non modifiables ici)</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Le nom du fournisseur est obligatoire.</source>
        <translation>Le nom du fournisseur est obligatoire.</translation>
    </message>
    <message>
        <source>Doublon</source>
        <translation>Doublon</translation>
    </message>
    <message>
        <source>Ce fournisseur existe déjà.</source>
        <translation>Ce fournisseur existe déjà.</translation>
    </message>
    <message>
        <source>Impossible d'ajouter ce fournisseur.</source>
        <translation>Impossible d'ajouter ce fournisseur.</translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Fournisseur ajouté.</source>
        <translation>Fournisseur ajouté.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>Supprimer ce fournisseur ?</source>
        <translation>Supprimer ce fournisseur ?</translation>
    </message>
    <message>
        <source>Fournisseur supprimé.</source>
        <translation>Fournisseur supprimé.</translation>
    </message>
    <message>
        <source>Export PDF réalisé.</source>
        <translation>Export PDF réalisé.</translation>
    </message>
    <message>
        <source>Erreur lors de l'impression : %1</source>
        <translation>Erreur lors de l'impression : %1</translation>
    </message>
    <message>
        <source>Avertissement</source>
        <translation>Avertissement</translation>
    </message>
    <message>
        <source>Erreur lors de la rotation Paysage : %1</source>
        <translation>Erreur lors de la rotation Paysage : %1</translation>
    </message>
</context>
<context>
    <name>cuivrane::GestionPlanningsWidget</name>
    <message>
        <source>Gestion des plannings</source>
        <translation>Gestion des plannings</translation>
    </message>
    <message>
        <source>Plannings</source>
        <translation>Plannings</translation>
    </message>
    <message>
        <source>Personnel</source>
        <translation>Personnel</translation>
    </message>
    <message>
        <source>Récapitulatif</source>
        <translation>Récapitulatif</translation>
    </message>
    <message>
        <source>Impression/Export</source>
        <translation>Impression/Export</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source> a été ajouté(e) au planning '</source>
        <translation> a été ajouté(e) au planning '</translation>
    </message>
    <message>
        <source>Alerte</source>
        <translation>Alerte</translation>
    </message>
    <message>
        <source>Aucun planning 'Salle' ou 'Cuisine' n'a été trouvé pour y ajouter cette personne.</source>
        <translation>Aucun planning 'Salle' ou 'Cuisine' n'a été trouvé pour y ajouter cette personne.</translation>
    </message>
</context>
<context>
    <name>cuivrane::ImpressionExportTabWidget</name>
    <message>
        <source>IMPRESSION &amp; EXPORT PLANNINGS</source>
        <translation>IMPRESSION &amp; EXPORT PLANNINGS</translation>
    </message>
    <message>
        <source>PLANNING :</source>
        <translation>PLANNING :</translation>
    </message>
    <message>
        <source>SEMAINE N° :</source>
        <translation>SEMAINE N° :</translation>
    </message>
    <message>
        <source>Orientation :</source>
        <translation>Orientation :</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>Paysage</source>
        <translation>Paysage</translation>
    </message>
    <message>
        <source>Afficher le récapitulatif</source>
        <translation>Afficher le récapitulatif</translation>
    </message>
    <message>
        <source>Afficher les horaires</source>
        <translation>Afficher les horaires</translation>
    </message>
    <message>
        <source>EXPORTER PDF</source>
        <translation>EXPORTER PDF</translation>
    </message>
    <message>
        <source>IMPRIMER</source>
        <translation>IMPRIMER</translation>
    </message>
    <message>
        <source>ZOOM +</source>
        <translation>ZOOM +</translation>
    </message>
    <message>
        <source>ZOOM -</source>
        <translation>ZOOM -</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Impossible de lire les plannings.</source>
        <translation>Impossible de lire les plannings.</translation>
    </message>
    <message>
        <source>Attention</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Au moins un tableau (horaires ou récapitulatif) doit être affiché.</source>
        <translation>Au moins un tableau (horaires ou récapitulatif) doit être affiché.</translation>
    </message>
    <message>
        <source>Exporter PDF</source>
        <translation>Exporter PDF</translation>
    </message>
    <message>
        <source>Erreur lors de l'enregistrement du PDF : %1</source>
        <translation>Erreur lors de l'enregistrement du PDF : %1</translation>
    </message>
    <message>
        <source>Le chargement de la page a échoué pour l'impression.</source>
        <translation>Le chargement de la page a échoué pour l'impression.</translation>
    </message>
    <message>
        <source>Impossible d'enregistrer le PDF temporaire : %1</source>
        <translation>Impossible d'enregistrer le PDF temporaire : %1</translation>
    </message>
    <message>
        <source>Erreur lors de la rotation des pages en paysage : %1</source>
        <translation>Erreur lors de la rotation des pages en paysage : %1</translation>
    </message>
    <message>
        <source>Erreur lors de l'impression via PDF : %1</source>
        <translation>Erreur lors de l'impression via PDF : %1</translation>
    </message>
</context>
<context>
    <name>cuivrane::MultiCommandeDialog</name>
    <message>
        <source>Ajouter plusieurs commandes</source>
        <translation>Ajouter plusieurs commandes</translation>
    </message>
    <message>
        <source>Ajouter ligne</source>
        <translation>Ajouter ligne</translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation>Fournisseur</translation>
    </message>
    <message>
        <source>Produit</source>
        <translation>Produit</translation>
    </message>
    <message>
        <source>Quantité</source>
        <translation>Quantité</translation>
    </message>
    <message>
        <source>Jours (Cmd -&gt; Liv)</source>
        <translation>Jours (Cmd -&gt; Liv)</translation>
    </message>
    <message>
        <source>Enregistrer Commandes</source>
        <translation>Enregistrer Commandes</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Aucune commande à enregistrer.</source>
        <translation>Aucune commande à enregistrer.</translation>
    </message>
    <message>
        <source>Succès</source>
        <translation>Succès</translation>
    </message>
    <message>
        <source>Commandes ajoutées.</source>
        <translation>Commandes ajoutées.</translation>
    </message>
</context>
<context>
    <name>cuivrane::OrderPreviewDialog</name>
    <message>
        <source>Voir la commande</source>
        <translation>Voir la commande</translation>
    </message>
    <message>
        <source>Ouvrir le PDF</source>
        <translation>Ouvrir le PDF</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>cuivrane::PersonnelDialog</name>
    <message>
        <source>Ajouter/Modifier Personnel</source>
        <translation>Ajouter/Modifier Personnel</translation>
    </message>
    <message>
        <source>Nom &amp; Prénom :</source>
        <translation>Nom &amp; Prénom :</translation>
    </message>
    <message>
        <source>Grade :</source>
        <translation>Grade :</translation>
    </message>
    <message>
        <source>Heures contractuelles :</source>
        <translation>Heures contractuelles :</translation>
    </message>
</context>
<context>
    <name>cuivrane::PersonnelTab</name>
    <message>
        <source>Gestion du Personnel</source>
        <translation>Gestion du Personnel</translation>
    </message>
    <message>
        <source>Nom</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Grade</source>
        <translation>Grade</translation>
    </message>
    <message>
        <source>Heures contractuelles</source>
        <translation>Heures contractuelles</translation>
    </message>
    <message>
        <source>Actions</source>
        <translation>Actions</translation>
    </message>
    <message>
        <source>Ajouter</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Modifier</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Ajouter au planning</source>
        <translation>Ajouter au planning</translation>
    </message>
    <message>
        <source>Confirmez-vous la suppression de ce personnel ?</source>
        <translation>Confirmez-vous la suppression de ce personnel ?</translation>
    </message>
</context>
<context>
    <name>cuivrane::PlanningDialog</name>
    <message>
        <source>Ajouter/Modifier planning</source>
        <translation>Ajouter/Modifier planning</translation>
    </message>
    <message>
        <source>Personnel :</source>
        <translation>Personnel :</translation>
    </message>
    <message>
        <source>Semaine : </source>
        <translation>Semaine : </translation>
    </message>
    <message>
        <source>Semaine :</source>
        <translation>Semaine :</translation>
    </message>
    <message>
        <source>Aucun personnel enregistré : ajoutez d'abord une personne dans l'onglet « Personnel ».</source>
        <translation>Aucun personnel enregistré : ajoutez d'abord une personne dans l'onglet « Personnel ».</translation>
    </message>
</context>
<context>
    <name>cuivrane::PlanningTableWidget</name>
    <message>
        <source>Semaine précédente</source>
        <translation>Semaine précédente</translation>
    </message>
    <message>
        <source>Semaine suivante</source>
        <translation>Semaine suivante</translation>
    </message>
    <message>
        <source>Recopier semaine précédente</source>
        <translation>Recopier semaine précédente</translation>
    </message>
    <message>
        <source>Charger semaine précédente</source>
        <translation>Charger semaine précédente</translation>
    </message>
    <message>
        <source>➕ Ajouter personne</source>
        <translation>➕ Ajouter personne</translation>
    </message>
    <message>
        <source>Semaine : %1 (%2 %3)</source>
        <translation>Semaine : %1 (%2 %3)</translation>
    </message>
    <message>
        <source>Supprimer de planning</source>
        <translation>Supprimer de planning</translation>
    </message>
    <message>
        <source>Supprimer</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Confirmez-vous la suppression de cette personne du planning ?</source>
        <translation>Confirmez-vous la suppression de cette personne du planning ?</translation>
    </message>
    <message>
        <source>Modifier horaire</source>
        <translation>Modifier horaire</translation>
    </message>
    <message>
        <source>Confirmez-vous la suppression de ce planning ?</source>
        <translation>Confirmez-vous la suppression de ce planning ?</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Aucune semaine précédente disponible.</source>
        <translation>Aucune semaine précédente disponible.</translation>
    </message>
    <message>
        <source>Confirmation</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>La semaine courante contient déjà des données. Voulez-vous les écraser avec celles de la semaine précédente ?</source>
        <translation>La semaine courante contient déjà des données. Voulez-vous les écraser avec celles de la semaine précédente ?</translation>
    </message>
</context>
<context>
    <name>cuivrane::PlanningsTab</name>
    <message>
        <source>Créer nouveau planning</source>
        <translation>Créer nouveau planning</translation>
    </message>
    <message>
        <source>Modifier planning actif</source>
        <translation>Modifier planning actif</translation>
    </message>
    <message>
        <source>Supprimer planning actif</source>
        <translation>Supprimer planning actif</translation>
    </message>
    <message>
        <source>Créer planning</source>
        <translation>Créer planning</translation>
    </message>
    <message>
        <source>Nom du nouveau planning:</source>
        <translation>Nom du nouveau planning:</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Un planning avec ce nom existe déjà.</source>
        <translation>Un planning avec ce nom existe déjà.</translation>
    </message>
    <message>
        <source>Nouveau nom du planning :</source>
        <translation>Nouveau nom du planning :</translation>
    </message>
    <message>
        <source>Supprimer planning</source>
        <translation>Supprimer planning</translation>
    </message>
    <message>
        <source>Voulez-vous vraiment supprimer le planning '%1' ?</source>
        <translation>Voulez-vous vraiment supprimer le planning '%1' ?</translation>
    </message>
    <message>
        <source>Toutes les données associées seront perdues.</source>
        <translation>Toutes les données associées seront perdues.</translation>
    </message>
</context>
<context>
    <name>cuivrane::RecapPlanningsTab</name>
    <message>
        <source>Récapitulatif des plannings par personne</source>
        <translation>Récapitulatif des plannings par personne</translation>
    </message>
    <message>
        <source>Filtrer par :</source>
        <translation>Filtrer par :</translation>
    </message>
    <message>
        <source>Semaine</source>
        <translation>Semaine</translation>
    </message>
    <message>
        <source>Mois</source>
        <translation>Mois</translation>
    </message>
    <message>
        <source>Année</source>
        <translation>Année</translation>
    </message>
    <message>
        <source>Filtrer</source>
        <translation>Filtrer</translation>
    </message>
    <message>
        <source>Exporter PDF</source>
        <translation>Exporter PDF</translation>
    </message>
    <message>
        <source>Imprimer</source>
        <translation>Imprimer</translation>
    </message>
    <message>
        <source>Erreur</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Aucune donnée trouvée pour le filtre sélectionné.</source>
        <translation>Aucune donnée trouvée pour le filtre sélectionné.</translation>
    </message>
    <message>
        <source>Erreur lors de l'enregistrement du PDF : %1</source>
        <translation>Erreur lors de l'enregistrement du PDF : %1</translation>
    </message>
    <message>
        <source>Le chargement de la page a échoué pour l'impression.</source>
        <translation>Le chargement de la page a échoué pour l'impression.</translation>
    </message>
    <message>
        <source>Impossible d'enregistrer le PDF temporaire : %1</source>
        <translation>Impossible d'enregistrer le PDF temporaire : %1</translation>
    </message>
    <message>
        <source>Erreur lors de la rotation des pages : %1</source>
        <translation>Erreur lors de la rotation des pages : %1</translation>
    </message>
    <message>
        <source>Erreur lors de l'impression : %1</source>
        <translation>Erreur lors de l'impression : %1</translation>
    </message>
</context>
<context>
    <name>cuivrane::RecipeCardWidget</name>
    <message>
        <source>Aucune photo</source>
        <translation>Aucune photo</translation>
    </message>
    <message>
        <source>🖊 Modifier</source>
        <translation>🖊 Modifier</translation>
    </message>
    <message>
        <source>Sans nom</source>
        <translation>Sans nom</translation>
    </message>
    <message>
        <source>Coût / portion : %1 €</source>
        <translation>Coût / portion : %1 €</translation>
    </message>
    <message>
        <source>Coût / portion : —</source>
        <translation>Coût / portion : —</translation>
    </message>
</context>
<context>
    <name>cuivrane::SendOneSupplierDialog</name>
    <message>
        <source>Envoyer au fournisseur</source>
        <translation>Envoyer au fournisseur</translation>
    </message>
    <message>
        <source>Fournisseur</source>
        <translation>Fournisseur</translation>
    </message>
    <message>
        <source>Générer PDF</source>
        <translation>Générer PDF</translation>
    </message>
    <message>
        <source>Joindre le PDF</source>
        <translation>Joindre le PDF</translation>
    </message>
    <message>
        <source>Marquer comme “commandé”</source>
        <translation>Marquer comme “commandé”</translation>
    </message>
    <message>
        <source>Envoyer</source>
        <translation>Envoyer</translation>
    </message>
    <message>
        <source>Annuler</source>
        <translation>Annuler</translation>
    </message>
</context>
<context>
    <name>cuivrane::StepsEditor</name>
    <message>
        <source>➕ Ajouter</source>
        <translation>➕ Ajouter</translation>
    </message>
    <message>
        <source>🗑️ Supprimer</source>
        <translation>🗑️ Supprimer</translation>
    </message>
    <message>
        <source>⬆ Monter</source>
        <translation>⬆ Monter</translation>
    </message>
    <message>
        <source>⬇ Descendre</source>
        <translation>⬇ Descendre</translation>
    </message>
    <message>
        <source>Nouvelle étape…</source>
        <translation>Nouvelle étape…</translation>
    </message>
</context>
<context>
    <name>cuivrane::TimeSlotDialog</name>
    <message>
        <source>Ajouter créneau</source>
        <translation>Ajouter créneau</translation>
    </message>
    <message>
        <source>Début :</source>
        <translation>Début :</translation>
    </message>
    <message>
        <source>Fin :</source>
        <translation>Fin :</translation>
    </message>
    <message>
        <source>Pause (min) :</source>
        <translation>Pause (min) :</translation>
    </message>
    <message>
        <source>Créneau invalide</source>
        <translation>Créneau invalide</translation>
    </message>
    <message>
        <source>La pause ne peut pas dépasser la durée du créneau.</source>
        <translation>La pause ne peut pas dépasser la durée du créneau.</translation>
    </message>
    <message>
        <source>fin le lendemain</source>
        <translation>fin le lendemain</translation>
    </message>
    <message>
        <source>L'heure de fin doit être différente de l'heure de début.</source>
        <translation>L'heure de fin doit être différente de l'heure de début.</translation>
    </message>
</context>
</TS>
