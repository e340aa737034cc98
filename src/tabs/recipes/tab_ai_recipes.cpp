#include "tabs/recipes/tab_ai_recipes.h"

#include "tabs/recipes/tab_ai.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace cuivrane {

AIRecipesPage::AIRecipesPage(AITab* tab, QWidget* parent) : QWidget(parent), tab_(tab) {
    setObjectName(QStringLiteral("aiRecipesPage"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QCoreApplication::translate("AITab", "Recettes (IA)"), this);
    label->setObjectName(QStringLiteral("pageTitle"));
    layout->addWidget(label);
    layout->addStretch();
}

AIRecipesPage::~AIRecipesPage() = default;

void AIRecipesPage::set_busy(bool busy) { Q_UNUSED(busy); }

}  // namespace cuivrane
