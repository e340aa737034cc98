#pragma once
// The data-management page's background archive operations (backup, restore,
// reset): a ThreadJob under the name the page and the logs use.
#include "utils/thread_job.h"

namespace cuivrane {

class BackupWorker : public ThreadJob {
    Q_OBJECT
public:
    using ThreadJob::ThreadJob;
};

}  // namespace cuivrane
