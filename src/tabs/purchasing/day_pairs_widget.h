#pragma once
// Editor of a supplier's (order day, delivery day) pairs.
#include "tabs/purchasing/fournisseurs_store.h"

#include <QWidget>

class QComboBox;
class QListWidget;

namespace cuivrane {

class DayPairsWidget : public QWidget {
    Q_OBJECT
public:
    explicit DayPairsWidget(QWidget* parent = nullptr);
    QList<DayPair> pairs() const;
    void set_pairs(const QList<DayPair>& pairs);

public slots:
    void add_pair();
    void remove_selected();

private:
    QComboBox* commande_ = nullptr;
    QComboBox* livraison_ = nullptr;
    QListWidget* list_ = nullptr;
};

}  // namespace cuivrane
