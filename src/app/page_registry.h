#pragma once
// The program's pages: which page class fills which place of the window.
// This is the one place that knows every page; the window and its side menu
// receive the list and know the pages only through the interfaces of
// ui/page_services.h.
#include "ui/pages.h"

namespace cuivrane {

PageList program_page_list();

}  // namespace cuivrane
