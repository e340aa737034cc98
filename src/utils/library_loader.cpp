#include "utils/library_loader.h"
#include "utils/lazy_library.h"

#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
#include <stdexcept>
#include <string>

namespace cuivrane {

void* load_library_beside(const void* anchor, const char* file_name) {
    Dl_info info{};
    QString path = QString::fromUtf8(file_name);
    if (dladdr(anchor, &info) != 0 && info.dli_fname)
        path = QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + QLatin1Char('/') + path;
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw std::runtime_error(std::string(file_name) + " : " + (reason ? reason : "chargement impossible"));
    }
    return handle;
}

void* library_symbol(void* handle, const char* symbol) {
    void* address = dlsym(handle, symbol);
    if (!address) throw std::runtime_error(std::string("symbole absent : ") + symbol);
    return address;
}

void* module_symbol(const char* file_name, const char* symbol) {
    return library_symbol(load_library_beside(reinterpret_cast<const void*>(&module_symbol), file_name), symbol);
}

void* system_library_symbol(const char* soname, const char* symbol) {
    // Already opened (by an earlier call or as another library's dependency):
    // dlopen only counts one more reference.
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        throw std::runtime_error(std::string(soname) + " : " + (reason ? reason : "chargement impossible"));
    }
    return library_symbol(handle, symbol);
}

}  // namespace cuivrane
