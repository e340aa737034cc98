/*
 * Holds eight fixed menus as plain string lists and stores them through add_menu, giving back the
 * new ids.
 */
#include "support/long_menus.h"

#include "support/reservation_data.h"

namespace cuivrane::test {

// Each inner list has exactly six strings, name first, because add_long_menus reads m[0] to m[5]
// by position; a shorter list would index out of range. The header's counts of menus and of
// characters per course describe these strings, so changing a dish can make them untrue.
QList<QStringList> long_menus() {
    // The texts carry accented letters, the œ ligature, apostrophes, commas and a colon, so what
    // gets stored is non-ASCII, punctuated text. QStringLiteral builds each string at compile time
    // from the source bytes, so the file must stay UTF-8 for the accents to survive.
    return {
        {QStringLiteral("Menu Gastronomique"),
         QStringLiteral("Foie gras de canard mi-cuit au torchon, chutney de figues au porto et brioche tiède de la maison"),
         QStringLiteral("Filet de bœuf Rossini, escalope de foie gras poêlée, sauce Périgueux aux truffes noires et pommes fondantes au thym"),
         QStringLiteral("Soufflé chaud au Grand Marnier, glace vanille Bourbon et tuile aux amandes"),
         QStringLiteral("Plateau de fromages affinés de nos régions, confiture de cerises noires"),
         QStringLiteral("Café ou thé accompagné de mignardises, macarons et pâtes de fruits de la maison")},
        {QStringLiteral("Menu Mer"),
         QStringLiteral("Tartare de saumon et Saint-Jacques à l'aneth, crème citronnée au raifort et blinis à la ciboulette"),
         QStringLiteral("Dos de cabillaud rôti sur peau, beurre blanc nantais au safran, risotto d'épeautre et petits légumes glacés au miel"),
         QStringLiteral("Tarte fine aux poires caramélisées, crème d'amandes et sorbet au citron vert"),
         QStringLiteral("Sélection de trois fromages de chèvre du Poitou et salade de mesclun"),
         QStringLiteral("Coupe de champagne brut et amuse-bouches iodés servis à l'apéritif")},
        {QStringLiteral("Menu Terroir"),
         QStringLiteral("Œuf parfait cuit à basse température, crème de cèpes, lardons croustillants et mouillettes beurrées"),
         QStringLiteral("Suprême de volaille fermière farci aux morilles, sauce au vin jaune, gratin dauphinois et fagot de haricots verts"),
         QStringLiteral("Île flottante aux pralines roses et crème anglaise à la vanille de Tahiti"),
         QStringLiteral("Assiette de Comté 24 mois, Morbier et Bleu de Gex, noix et pain aux figues"),
         QStringLiteral("Digestif du terroir au choix : Chartreuse verte, poire Williams ou vieux marc")},
        {QStringLiteral("Menu Printemps"),
         QStringLiteral("Velouté d'asperges vertes, œuf mollet pané, copeaux de parmesan et huile d'olive vierge extra"),
         QStringLiteral("Carré d'agneau en croûte d'herbes fraîches, jus corsé au romarin, purée de petits pois à la menthe et carottes fanes"),
         QStringLiteral("Fraisier revisité, crémeux à la pistache de Sicile et coulis de fraises"),
         QStringLiteral("Fromage blanc fermier à la crème, coulis de fruits rouges ou miel de fleurs"),
         QStringLiteral("Infusion de verveine du jardin et petits sablés au beurre salé")},
        {QStringLiteral("Menu Affaires"),
         QStringLiteral("Salade de chèvre chaud au miel de lavande, crème fouettée à la noisette, croûtons dorés et mesclun"),
         QStringLiteral("Pavé de veau rôti, sauce crémeuse aux champignons des bois, écrasé de pommes de terre à l'huile d'olive, ciboulette"),
         QStringLiteral("Mille-feuille à la vanille de Madagascar et caramel au beurre salé doux"),
         QStringLiteral("Plateau de trois fromages affinés de la Mère Lucienne, confiture de cerises"),
         QStringLiteral("Café gourmand, mignardises et chocolats fins de la maison")},
        {QStringLiteral("Menu Automne"),
         QStringLiteral("Velouté de potimarron aux éclats de châtaignes grillées, crème fouettée au lard fumé et pain de mie"),
         QStringLiteral("Filet de canette rôti au miel d'acacia et aux épices douces, poêlée de cèpes des bois et purée de céleri truffée"),
         QStringLiteral("Tarte Tatin tiède aux pommes reinettes, crème fraîche d'Isigny et caramel"),
         QStringLiteral("Brie de Meaux, Coulommiers et Pont-l'Évêque affinés sur paille de seigle"),
         QStringLiteral("Vin chaud aux épices de Noël et marrons glacés pour accompagner le café")},
        {QStringLiteral("Menu Provence"),
         QStringLiteral("Tian de légumes du soleil confits à l'huile d'olive, tapenade noire, anchoïade et croûtons aillés"),
         QStringLiteral("Daube de bœuf à la provençale mijotée au vin rouge et aux olives de Nyons, polenta crémeuse et tomates confites"),
         QStringLiteral("Nougat glacé au miel de lavande, coulis de framboises et tuiles aux amandes"),
         QStringLiteral("Banon affiné dans sa feuille de châtaignier et tomme de brebis des Alpilles"),
         QStringLiteral("Pastis ou rosé de Provence offert à l'apéritif, avec olives et panisses frites")},
        {QStringLiteral("Menu Montagne"),
         QStringLiteral("Salade savoyarde, lardons fumés, reblochon fondu au four, noix du Dauphiné et vinaigrette au cidre"),
         QStringLiteral("Filet de truite du Léman poêlé au beurre noisette, sauce aux écrevisses, crozets de Savoie et fondue de poireaux"),
         QStringLiteral("Tarte aux myrtilles sauvages, crème glacée au génépi et chantilly maison"),
         QStringLiteral("Beaufort d'alpage, Abondance et tomme de Savoie, confiture de myrtilles"),
         QStringLiteral("Génépi ou vin de noix maison servi avec le café et des bugnes lyonnaises")},
    };
}

// Ids come back in the order of long_menus(), so ids[i] belongs to long_menus()[i]. Nothing here
// checks for menus already stored, so each call passes all eight to add_menu again.
QList<qint64> add_long_menus() {
    QList<qint64> ids;
    for (const QStringList& m : long_menus()) ids << add_menu(m[0], m[1], m[2], m[3], m[4], m[5]);
    return ids;
}

}  // namespace cuivrane::test
