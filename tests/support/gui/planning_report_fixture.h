#pragma once
// A planning report page (the printed sheet, the hours recapitulation) in a
// private data folder under a clock frozen on Monday 5 January 2026 (week 2):
// the plannings database created, the page shown without a native window (the
// offscreen platform has no OpenGL for a web view), its exports quick and
// waited for.
#include "support/gui/page_fixture.h"
#include "tabs/planning/plannings_store.h"
#include "ui/report_output.h"

#include <QPushButton>
#include <QSignalSpy>

namespace cuivrane::test {

template <class Page>
struct PlanningReportFixture : PageFixture<Page> {
    PlanningReportFixture() {
        clock::testing::set(QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
        planning::init_plannings_db();
    }
    ~PlanningReportFixture() {
        this->page.reset();
        clock::testing::clear();
    }
    Page* open(const QSize& size) {
        this->page = std::make_unique<Page>();
        this->page->resize(size);
        this->page->setAttribute(Qt::WA_DontShowOnScreen);
        this->page->show();
        this->page->report_output()->set_export_wait_ms(20);
        this->page->report_output()->set_temp_removal_delay_ms(100);
        return this->page.get();
    }
    // Clicks an export or print button and waits for its outcome.
    bool click_and_wait(const char* button) {
        QSignalSpy done(this->page->report_output(), &ui::ReportOutput::finished);
        this->template w<QPushButton>(button)->click();
        return done.count() > 0 || QTest::qWaitFor([&] { return done.count() > 0; }, 60000);
    }
};

// `name` in `area` for `week`, one text per day from Monday; returns its row.
inline qint64 plan_week(const QString& area, qint64 id, const QString& name, const planning::IsoWeek& week,
                        const QStringList& days) {
    const qint64 row = planning::add_person_row(area, id, name, QStringLiteral("Serveuse"), week);
    for (int d = 0; d < days.size(); ++d) planning::set_day_text(row, d, days.at(d));
    return row;
}

}  // namespace cuivrane::test
