#pragma once
// One page under test, built on its own in a private data folder: shown at a
// given size, found by the object names of its widgets, and destroyed before
// the folder (and the clock, where the test froze it) go back.
#include "base/db_init.h"
#include "support/gui/find_child.h"
#include "support/temp_env.h"
#include "utils/clock.h"

#include <QDateTime>
#include <QSize>
#include <QTest>
#include <QWidget>
#include <memory>

namespace cuivrane::test {

// A page that is never exposed is reported as a warning, and the test goes on.
template <class Page>
std::unique_ptr<Page> show_page(const QSize& size) {
    auto page = std::make_unique<Page>();
    page->resize(size);
    page->show();
    if (!QTest::qWaitForWindowExposed(page.get())) qWarning("page not exposed");
    return page;
}

template <class Page>
struct PageFixture {
    TempEnv env;
    std::unique_ptr<Page> page;

    template <class T>
    T* w(const char* name) { return find_child<T>(page.get(), name); }
};

// The same with the main database created and the clock frozen at `now`.
template <class Page>
struct DatedPageFixture : PageFixture<Page> {
    explicit DatedPageFixture(const QDateTime& now) {
        clock::testing::set(now);
        init_db();
    }
    ~DatedPageFixture() {
        this->page.reset();
        clock::testing::clear();
    }
};

}  // namespace cuivrane::test
