#pragma once
// A page built on its own, at a given size, shown and exposed by the window
// system before the test drives it.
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

}  // namespace cuivrane::test
