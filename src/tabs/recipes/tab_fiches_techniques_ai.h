#pragma once
// The "✨ Remplissage IA" of the technical sheets page: asks the AI service to
// complete the open sheet from its name and fills the editor with the answer.
// An answer fills only the sheet it was asked for; leaving that sheet stops
// the request. Nothing is stored: the user reviews and saves as usual.
#include "tabs/recipes/ai_client.h"
#include "tabs/recipes/tab_fiches_techniques.h"
#include "utils/background_request.h"

#include <QObject>
#include <QPointer>
#include <optional>

namespace cuivrane {

// The answer's keys turned into the editor's values (missing or null keys
// leave their fields alone).
FicheFill fiche_fill_from_answer(const ai::Json& answer);

class FicheAiFill : public QObject {
    Q_OBJECT
public:
    // Attaches itself to `page` (its parent) and reads the AI configuration once.
    explicit FicheAiFill(FichesTechniquesTab* page);
    ~FicheAiFill() override;

    bool busy() const { return busy_for_.has_value(); }
    const ai::AiConfig& config() const { return cfg_; }

public slots:
    void _ai_autofill_clicked(qint64 fiche_id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _on_ai_done(qint64 fiche_id, const ai::Json& answer);
    void _on_ai_failed(const QString& message);
    void set_busy(std::optional<qint64> fiche_id);
    void on_current_changed(std::optional<qint64> fiche_id);

    QPointer<FichesTechniquesTab> page_;
    ai::AiConfig cfg_;
    std::optional<qint64> busy_for_;
    WorkerSlot worker_;
};

}  // namespace cuivrane
