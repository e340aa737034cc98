#pragma once
// The "Recettes" sub-page of the kitchen assistant (AI recipes, saved
// recipes, recipe dialog, dish photos). It reaches the page's toast, busy
// state, background requests, AI configuration and language through `tab`.
#include <QWidget>

namespace cuivrane {

class AITab;

class AIRecipesPage : public QWidget {
    Q_OBJECT
public:
    // Built by AITab once its configuration is read; `tab` outlives this page.
    explicit AIRecipesPage(AITab* tab, QWidget* parent = nullptr);
    ~AIRecipesPage() override;

    // The page-wide busy state reaches this sub-page's buttons here.
    void set_busy(bool busy);

private:
    AITab* tab_;
};

}  // namespace cuivrane
